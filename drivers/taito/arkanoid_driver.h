// Arkanoid: no sound processor. The game's main Z80 program runs at 6 MHz
// with its YM2149 at 1.5 MHz, patched into an idle loop that polls a mailbox
// at 0xD080 (0xFF: nothing) and writes 0xD081, which ends the slice, while
// it waits. A 60 Hz tick pulses line 0 for the patched interrupt entry.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class ArkanoidDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 60.0;
  static constexpr int kBootCycles = 600000;
  static constexpr uint16_t kMailbox = 0xD080;
  static constexpr uint16_t kIdle = 0xD081;
  static constexpr uint8_t kNoRequest = 0xFF;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetData() const { return data_; }
  ssAY8910* GetPsg() const { return psg_.get(); }

 private:
  ArkanoidDriver();
  static inline ArkanoidDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  void Patch();

  std::unique_ptr<ssAY8910> psg_;
  std::unique_ptr<ssTimer> tick_;
  uint8_t program_[kMemorySize] = {};
  uint8_t data_[kMemorySize] = {};
};
