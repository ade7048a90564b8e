// Emerald Hall: no sound processor. The game's main Z80 program runs at
// 4 MHz with its YM2149 at 2 MHz, unpatched; a sound request is written
// into the game's work RAM (0xEA80-0xEA98), where its own 120 Hz interrupt
// code takes it.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class EmeraldHallDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x8000;
  static constexpr int kRamSize = 0x2000;
  static constexpr uint16_t kRamStart = 0xE000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 120.0;
  static constexpr int kBootCycles = 60000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // The RAM byte at a Z80 address of 0xE000-0xFFFF.
  uint8_t RamAt(uint16_t address) const { return ram_[(address - kRamStart) & (kRamSize - 1)]; }
  ssAY8910* GetPsg() const { return psg_.get(); }

 private:
  EmeraldHallDriver();
  static inline EmeraldHallDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);

  int ssg_mix_ = 128;
  std::unique_ptr<ssAY8910> psg_;
  std::unique_ptr<ssTimer> tick_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
