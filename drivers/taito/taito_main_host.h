// What the Taito boards share whose own 68EC020 main program the player runs
// over the F3 sound section (Galactic Storm, Grid Seeker and its kin): the
// main processor at 16 MHz in memory-map slot 0 with its program from the
// four "main" ROMs and 128 KB of RAM, the sound section (TaitoEnsoniqSound)
// in slot 1, the slice that runs both, and Open's phases around the board's
// own patches.
//
// A board derived from TaitoMainHostBoard<Board> names its layout in
// constants (`kMainSize`, `kRamBase`, `kSharedBase`, `kSampleSize`,
// `kBankMask`), answers the words of its command block in its RAM handlers
// (the rest of the RAM through RamWord and SetRamWord), and keeps its
// patches, Play and timers.
#pragma once
#include <cstdint>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/sound_driver.h"
#include "drivers/taito/taito_ensoniq_sound.h"
#include "dsp/es5510/es5510.h"
#include "titles/driver_config.h"

template <typename Board>
class TaitoMainHostBoard : public ssSoundDriver {
 public:
  static constexpr uint32_t kRamSize = 0x20000;
  static constexpr double kMainClock = 16000000.0;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kMixDefault = 256;

  static Board* Instance() { return instance_; }

  // The main processor leaves first, then the sound section with its own.
  ~TaitoMainHostBoard() override {
    if (opened_) main_cpu_.Exit();
    instance_ = nullptr;
  }

  void Update(double step_seconds, double) override {
    sound_.RunWith(main_cpu_, step_seconds, kMainClock);
  }
  bool Stop() override { return Play(0); }

  const std::vector<uint8_t>& GetMain() const { return main_; }
  const std::vector<uint8_t>& GetRam() const { return ram_; }
  ssBoardCpu& GetMainCpu() { return main_cpu_; }
  TaitoEnsoniqSound& GetSound() { return sound_; }

 protected:
  TaitoMainHostBoard() : sound_(Board::kSampleSize, Board::kBankMask), main_(Board::kMainSize) {
    main_cpu_.SetSlot(0);
  }

  // The panel, the ES5505's level (`mix`) and the main and sound ROMs
  // (`split`: the "pcms" items too): false when Open must fail.
  bool LoadHost(ssIfDriverConfig* config, const char* title, bool split, int* mix) {
    if (ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo()) {
      info->SetCpuView(sound_.Esp(), 0);
      info->SetChipNames("ES5505", "ES5510", "");
      info->SetTitle(title);
    }
    *mix = ssBoardOptionOr(config, "es5505_mix", kMixDefault);
    if (!TaitoLoadMainLanes(*this, config, main_.data(), Board::kMainSize)) return false;
    return sound_.Load(*this, config, split);
  }
  // The main processor selected on its map; the board patches its program
  // next.
  void MapHost() {
    main_cpu_.InitWithAck(&m68ec020_info, nullptr);
    main_cpu_.Select();
    TaitoMapMain({main_.data(), Board::kMainSize, ram_.data(), Board::kRamBase, kRamSize, &Board::RamRead16,
                  &Board::RamWrite16, sound_.Shared(), Board::kSharedBase});
  }
  // The main processor reset, the sound section started at `mix`, both
  // booted.
  void StartHost(int mix) {
    main_cpu_.Reset();
    opened_ = true;
    sound_.StartCpu();
    sound_.StartChips(mix);
    sound_.BootWith(main_cpu_, kBootCycles);
  }

  // A word of the main RAM at main-processor address `address`.
  uint32_t RamWord(uint32_t address) const {
    return cpumem_load16_be(ram_.data() + ((address - Board::kRamBase) & (kRamSize - 2)));
  }
  void SetRamWord(uint32_t address, uint32_t value) {
    cpumem_store16_be(ram_.data() + ((address - Board::kRamBase) & (kRamSize - 2)), value);
  }

  static inline Board* instance_ = nullptr;
  ssBoardCpu main_cpu_;
  TaitoEnsoniqSound sound_;
  bool opened_ = false;
  std::vector<uint8_t> main_;
  std::vector<uint8_t> ram_ = std::vector<uint8_t>(kRamSize);
};
