// The Taito main programs that take their sound codes from work RAM
// (Emerald Hall, Tinkle Tinkle): no sound processor, the game's own Z80
// program at 4 MHz with 32 KB of program and 8 KB of work RAM, its YM2149s,
// and a 120 Hz tick that pulses line 0 for the game's interrupt code, which
// picks up the request Play leaves in the work RAM.
//
// A board derived from TaitoRequestBoard<Board, Psgs> names `kRamStart`,
// `kPsgClock`, `kRequest` and `kRequestFlag`, answers its chips' addresses
// in its handlers, opens with OpenRequestBoard, patches what it patches and
// ends Open with BootRequestBoard.
#pragma once
#include <cstdint>
#include <iterator>
#include <memory>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

// At `request` the bytes 0x00, 0x0F and the code, and 0x01 at `flag`, for
// the game's own interrupt code to pick up. `ram` holds the Z80 addresses
// from `ram_start` on.
inline void TaitoWriteSoundRequest(uint8_t* ram, uint16_t ram_start, uint16_t request, uint16_t flag, int code) {
  ram[request - ram_start] = 0x00;
  ram[request + 1 - ram_start] = 0x0F;
  ram[request + 2 - ram_start] = static_cast<uint8_t>(code);
  ram[flag - ram_start] = 0x01;
}

template <typename Board, int Psgs>
class TaitoRequestBoard : public Z80VectorBoard<Board> {
 public:
  static constexpr int kProgramSize = 0x8000;
  static constexpr int kRamSize = 0x2000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 120.0;
  static constexpr int kBootCycles = 60000;
  static constexpr int kSsgMix = 176;

  void OnTimer(int id) override {
    if (id == kTickId) this->cpu_.PulseLine(0);
  }
  bool Play(int code) override {
    TaitoWriteSoundRequest(ram_, Board::kRamStart, Board::kRequest, Board::kRequestFlag, code);
    return true;
  }
  bool Stop() override {
    return Play(0);
  }

  // The RAM byte at a Z80 address of the work RAM.
  uint8_t RamAt(uint16_t address) const { return ram_[(address - Board::kRamStart) & (kRamSize - 1)]; }

 protected:
  TaitoRequestBoard() : Z80VectorBoard<Board>(kCpuClock), tick_(std::make_unique<ssTimer>(kTickId)) {
    for (auto& psg : psg_) psg.reset(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()));
  }

  // The panel, the program, the map (program, the work RAM up to
  // `ram_end`, the board's handlers over `io_start`-`io_end`) with the
  // processor started, and the YM2149s at one level ("ssg_mix"): false when
  // Open must fail.
  bool OpenRequestBoard(ssIfDriverConfig* config, const char* title, const char* chips, uint16_t ram_end,
                        uint16_t io_start, uint16_t io_end) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    ssBoardDescribe(task.GetDriverInfo(), title, driver_cpu::kZ80, driver_cpu::kNone, chips);
    ssg_mix_ = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
    const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
    if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

    const Z80MapRow rows[] = {
        {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
        {Board::kRamStart, ram_end, Z80MapRow::kData, ram_},
        {io_start, io_end, Z80MapRow::kNone, nullptr, &Board::ReadHandler, &Board::WriteHandler},
    };
    this->StartZ80(rows);
    this->cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

    for (auto& psg : psg_) {
      psg->Init(Board::kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
      psg->SetVolume(0, 0, ssg_mix_);
      task.AddChip(psg.get());
    }
    return true;
  }
  // The tick started and the program booted.
  void BootRequestBoard() {
    ssBoardArmTimer(*tick_, kTickPeriod);
    this->cpu_.Execute(kBootCycles);
  }

  int ssg_mix_ = 128;
  std::unique_ptr<ssAY8910> psg_[Psgs];
  std::unique_ptr<ssTimer> tick_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
