// Halley's Comet: a Z80 at 3 MHz with three YM2149s at 1.5 MHz. The code is
// left at 0x5000 with an NMI; a 36.621 Hz tick holds line 0 for 5,000
// cycles. Handler addresses keep every byte written in the image.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class HalleysCometDriver : public Z80VectorBoard<HalleysCometDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPsgs = 3;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kTickId = 0;
  static constexpr double kTickPeriod = 1.0 / 36.621;
  static constexpr int kTickCycles = 5000;
  static constexpr int kBootCycles = 80000;
  static constexpr uint16_t kLatch = 0x5000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n].get(); }
  // Ticks taken since Open.
  uint32_t GetTicks() const { return ticks_; }

 private:
  HalleysCometDriver();

  uint32_t ticks_ = 0;
  std::unique_ptr<ssAY8910> psg_[kPsgs];
  std::unique_ptr<ssTimer> tick_;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[0x100] = {};
};
