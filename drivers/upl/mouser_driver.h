// Mouser: a sound Z80 at 4 MHz with two AY-3-8910s on I/O ports. The code
// waits in a latch at 0x3000, announced by a held IRQ; a 240 Hz timer raises
// the NMI, which stays high until the program writes 0x4000.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class MouserDriver : public UplBoardOf<MouserDriver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 1.0 / 240;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t LatchRead(uint32_t address);
  static void NmiClear(uint32_t address, uint32_t value);
  static void PortWrite(uint16_t port, uint8_t value);

  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  MouserDriver() : UplBoardOf(kCpuClock) {}

  ssAY8910* psg_[2] = {};
  ssTimer* nmi_timer_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t image_[kMemorySize] = {};
};
