// Calorie Kun's sound board: a Z80 at 3 MHz with two AY-3-8910 on ports
// 0x00-0x01 and 0x10-0x11. A 64 Hz timer asserts the interrupt line, which
// stays up until the program reads the latch at 0xC000; that read also
// empties the latch. Play only stores the code.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class CalorieDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x4000;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr int kRamSize = 0x800;
  static constexpr uint16_t kLatchAddress = 0xC000;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kPsgLevel = 256;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr int kBootCycles = 30000;
  static constexpr int kStopCode = 22;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 64;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t LatchRead(uint32_t address);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // Leaves the line alone: the latch read clears it.
  static int AcknowledgeIrq(int line);

  // State, for the tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  CalorieDriver();

  static inline CalorieDriver* instance_ = nullptr;

  uint8_t latch_ = 0;
  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};
