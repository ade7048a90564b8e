// Tehkan Swimmer: a Z80 at 2 MHz with two AY-3-8910s on I/O ports. Play
// writes the code at 0x3000 and pulses the IRQ with vector 0; a timer of
// 4.096 ms pulses the NMI.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/tehkan/tehkan_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class SwimmerDriver : public TehkanPsgBoard<SwimmerDriver> {
 public:
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kTimerPeriod = 0.004096;
  static constexpr uint16_t kLatch = 0x3000;
  static constexpr int kStopCode = 160;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  static uint32_t LatchRead(uint32_t address);

  // State, for tests.
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }

 private:
  friend class TehkanPsgBoard<SwimmerDriver>;
  SwimmerDriver();
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
};
