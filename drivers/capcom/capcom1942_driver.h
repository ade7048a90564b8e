// Capcom 1942 sound board: a Z80 at 3 MHz polling the sound code at 0x6000
// and driving two AY-3-8910 at 1.5 MHz, interrupted 239.6 times a second.
// Each code restarts the sound program and gives it one second before the
// code reaches the latch.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class Capcom1942Driver : public Z80VectorBoard<Capcom1942Driver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kIrqRate = 239.6;  // interrupts a second
  static constexpr int kRestartCycles = 3000000;  // one second before the code
  static constexpr uint16_t kLatch = 0x6000;

  SS_BOARD_FACTORY_DECL;
  static Capcom1942Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  Capcom1942Driver();

  ssAY8910* psg_[2] = {};  // written at 0x8000 and 0xC000
  ssTimer* timer_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
};
