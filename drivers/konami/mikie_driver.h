// Konami Mikie: a Z80 at 3.579545 MHz with two SN76489As; the program reads
// a timer that the board derives from the Z80's clock.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class MikieDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsg1Clock = 1789772;
  // Half the CPU clock with the fraction dropped: 3579545 / 2 = 1789772.5.
  static constexpr uint32_t kPsg2Clock = 3579545;
  static constexpr size_t kImageSize = 0x20000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr int kPaceId = 0;
  static constexpr double kPacePeriod = 1.0 / 3000.0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_.get(); }
  // Just the low bit of the index counts, so 2 gives the first chip again and no value runs past
  // the array.
  ssSN76496* GetPsg(int index) const { return psg_[index & 1]; }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

 private:
  MikieDriver();
  // The CPU callbacks are static and have no object of their own. While this is null, HandlerRead
  // returns 0 and HandlerWrite does nothing.
  static inline MikieDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);

  // Keeps the low byte of the last code given to Play; the program's read does not clear it.
  uint8_t latch_ = 0;
  ssSN76496* psg_[2] = {};
  ssTimer* pace_ = nullptr;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> ram_;
};
