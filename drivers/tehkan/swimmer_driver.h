// Tehkan Swimmer: a Z80 at 2 MHz with two AY-3-8910s on I/O ports. Play
// writes the code at 0x3000 and pulses the IRQ with vector 0; a timer of
// 4.096 ms pulses the NMI.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class SwimmerDriver : public Z80VectorBoard<SwimmerDriver> {
 public:
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kTimerPeriod = 0.004096;
  static constexpr int kTimerId = 1;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint32_t kViewSize = 512;
  static constexpr uint16_t kLatch = 0x3000;
  static constexpr int kStopCode = 160;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t LatchRead(uint32_t address);
  static void LatchWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  int GetStopCode() const { return stop_code_; }

 private:
  SwimmerDriver();
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);


  ssAY8910* psg_[2] = {};
  ssMemoryDump* view_ = nullptr;
  ssTimer* timer_ = nullptr;
  int stop_code_ = kStopCode;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
};
