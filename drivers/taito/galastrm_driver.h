// Galactic Storm: the F3 sound section (a 68000 with an ES5505 feeding an
// ES5510 and a DUART timer) driven by the game's own 68EC020 main program.
// Open patches the main program into a command loop that polls a pending
// flag and a code in main RAM and ends its slice while idle; Play only sets
// the two words, and the game's own routines then talk to the sound program
// through the shared RAM.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_ensoniq_sound.h"

class ssDriverRegistry;

class GalacticStormDriver : public ssSoundDriver {
 public:
  static constexpr uint32_t kMainSize = 0x100000;
  static constexpr uint32_t kRamBase = 0x200000;
  static constexpr uint32_t kRamSize = 0x20000;
  static constexpr uint32_t kSharedBase = 0x600000;
  static constexpr uint32_t kPendingAddress = 0x207000;
  static constexpr uint32_t kCodeAddress = 0x207002;
  static constexpr uint32_t kIdleAddress = 0x207FF0;
  static constexpr uint32_t kSampleSize = 0x1000000;
  static constexpr uint32_t kBankMask = 7;
  static constexpr double kMainClock = 16000000.0;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kMixDefault = 256;

  SS_BOARD_FACTORY_DECL;
  static GalacticStormDriver* Instance() { return instance_; }

  ~GalacticStormDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t RamRead16(uint32_t address);
  static void RamWrite16(uint32_t address, uint32_t value);

  const std::vector<uint8_t>& GetMain() const { return main_; }
  const std::vector<uint8_t>& GetRam() const { return ram_; }
  uint16_t GetPending() const { return pending_; }
  uint16_t GetCode() const { return code_; }
  ssBoardCpu& GetMainCpu() { return main_cpu_; }
  TaitoEnsoniqSound& GetSound() { return sound_; }

 private:
  GalacticStormDriver();

  static GalacticStormDriver* instance_;

  ssBoardCpu main_cpu_;
  TaitoEnsoniqSound sound_{kSampleSize, kBankMask};
  bool opened_ = false;
  uint16_t pending_ = 0;
  uint16_t code_ = 0;
  std::vector<uint8_t> main_ = std::vector<uint8_t>(kMainSize);
  std::vector<uint8_t> ram_ = std::vector<uint8_t>(kRamSize);
};
