// Tinkle Tinkle: no sound processor. The game's main Z80 program runs at
// 4 MHz with two YM2149s at 1 MHz, three bytes patched; a sound request is
// written into the game's work RAM (0x8F00-0x8F1B), where its own 120 Hz
// interrupt code takes it.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class Tinkle2Driver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x8000;
  static constexpr int kRamSize = 0x2000;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 1000000;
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

  // The RAM byte at a Z80 address of 0x8000-0x9FFF.
  uint8_t RamAt(uint16_t address) const { return ram_[(address - kRamStart) & (kRamSize - 1)]; }
  const uint8_t* GetProgram() const { return program_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1].get(); }

 private:
  Tinkle2Driver();
  static inline Tinkle2Driver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  // The YM2149 of a handler address (0xA000/0xA001, 0xB000/0xB001), or null.
  ssAY8910* PsgAt(uint32_t address) const;

  int ssg_mix_ = 128;
  std::unique_ptr<ssAY8910> psg_[2];
  std::unique_ptr<ssTimer> tick_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
