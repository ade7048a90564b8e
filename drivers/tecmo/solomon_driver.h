// Solomon no Kagi: a Z80 at 3.072 MHz with three AY-3-8910s on I/O ports and
// a 120 Hz interrupt with vector 2. The code lands in the memory image at
// 0x8000.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class SolomonDriver : public TecmoBoardOf<SolomonDriver> {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kPsgs = 3;
  static constexpr int kTickId = 0;
  static constexpr double kTickPeriod = 1.0 / 120;
  static constexpr int kTickVector = 2;
  static constexpr int kBootCycles = 1000;
  static constexpr uint16_t kLatch = 0x8000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;

  // The Z80's ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  ssAY8910* GetPsg(int i) const { return psg_[i]; }
  ssTimer* GetTick() const { return tick_; }

 private:
  friend class TecmoBoardOf<SolomonDriver>;
  SolomonDriver();
  void StoreCode(uint8_t code) override { memory_[kLatch] = code; }

  ssAY8910* psg_[kPsgs];
  ssTimer* tick_;
  uint8_t ports_[256] = {};
  uint8_t memory_[kSize] = {};
};
