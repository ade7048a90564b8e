// Toaplan's Snow Bros sound board: a Z80 at 6 MHz with one YM3812 on ports
// 2/3. A code is latched on port 4 and announced by an NMI; the chip's
// timers raise INT until it releases its interrupt. No boot run: the
// program first runs in Update.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM3812;

class SnowBrosDriver : public Z80VectorBoard<SnowBrosDriver> {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kCodePort = 4;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;
  static SnowBrosDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }
  ssYM3812* GetOpl() const { return opl_; }

 private:
  SnowBrosDriver();



  ssYM3812* opl_;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
