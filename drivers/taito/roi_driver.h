// Return of the Invaders: a Z80 at 3.072 MHz with two SN76496s. The code is
// latched at 0x4000 with a pulse of line 0 (vector 0 once a code has been
// played, 0xFF before); a 122 Hz board timer pulses the NMI.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class ROIDriver : public Z80VectorBoard<ROIDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 3072000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 122.0;
  static constexpr int kBootCycles = 2000000;
  static constexpr uint16_t kLatch = 0x4000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  // The interrupt acknowledge: a held line 0 cleared, the vector answered.
  using Z80VectorBoard::AcknowledgeIrq;

  const uint8_t* GetImage() const { return image_; }
  ssSN76496* GetPsg(int n) const { return psg_[n & 1]; }
  ssTimer* GetTick() const { return tick_; }

 private:
  ROIDriver();

  uint32_t latch_ = 0;
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
