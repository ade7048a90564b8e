// Sesame's Vastar sound board: a Z80 at 3.072 MHz with one AY-3-8910 on I/O
// ports 0-2. The code waits in a RAM byte at 0x4000; an interrupt comes 242
// times a second.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssTimer;

class VastarDriver : public Z80VectorBoard<VastarDriver> {
 public:
  static constexpr int kAreaSize = 0x10000;
  static constexpr uint16_t kRamStart = 0x4000;
  static constexpr uint16_t kRamEnd = 0x47FF;
  static constexpr uint16_t kCommandAddress = 0x4000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr double kIrqPeriod = 1.0 / 242.0;
  static constexpr int kIrqTimerId = 1;
  static constexpr int kDefaultStopCode = 242;

  SS_BOARD_FACTORY_DECL;
  static VastarDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetArea() const { return area_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssTimer* GetIrqTimer() const { return irq_timer_; }
  int GetPsgMix() const { return psg_mix_; }

 private:
  VastarDriver();


  ssAY8910* psg_;
  ssTimer* irq_timer_ = nullptr;
  int stop_code_ = kDefaultStopCode;
  int psg_mix_ = 64;
  uint8_t area_[kAreaSize] = {};
  uint8_t ports_[256] = {};
};
