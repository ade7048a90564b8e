// Toaplan's Snow Bros sound board: a Z80 at 6 MHz with one YM3812 on ports
// 2/3. A code is latched on port 4 and announced by an NMI; the chip's
// timers raise INT until it releases its interrupt. No boot run: the
// program first runs in Update.
#pragma once
#include <cstdint>

#include "drivers/toaplan/toaplan_opl_board.h"

class ssDriverRegistry;

class SnowBrosDriver : public ToaplanOplBoard<SnowBrosDriver> {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kCodePort = 4;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;
  static SnowBrosDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }

 private:
  friend class ToaplanOplBoard<SnowBrosDriver>;
  SnowBrosDriver();
  // The chip on ports 2 (status) and 2/3 (address, data).
  static int OplReadPort(uint8_t p) { return p == 2 ? 2 : -1; }
  static int OplWritePort(uint8_t p) { return p == 2 || p == 3 ? p & 1 : -1; }

  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
