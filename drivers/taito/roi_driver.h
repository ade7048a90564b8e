// Return of the Invaders: a Z80 at 3.072 MHz with two SN76496s. The code is
// latched at 0x4000 with a pulse of line 0 (vector 0 once a code has been
// played, 0xFF before); a 122 Hz board timer pulses the NMI.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class ROIDriver : public ssSoundDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 3072000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 122.0;
  static constexpr int kBootCycles = 2000000;
  static constexpr uint16_t kLatch = 0x4000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  ~ROIDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  // The interrupt acknowledge: a held line 0 cleared, the vector answered.
  static int AcknowledgeIrq(int line);

  const uint8_t* GetImage() const { return image_; }
  ssSN76496* GetPsg(int n) const { return psg_[n & 1].get(); }
  ssTimer* GetTick() const { return tick_.get(); }
  ssBoardCpu& GetCpu() { return cpu_; }

 private:
  ROIDriver();
  static inline ROIDriver* instance_ = nullptr;

  bool opened_ = false;
  uint32_t latch_ = 0;
  int vector_ = 0xFF;
  ssBoardCpu cpu_;
  std::unique_ptr<ssSN76496> psg_[2];
  std::unique_ptr<ssTimer> tick_;
  uint8_t image_[kImageSize] = {};
};
