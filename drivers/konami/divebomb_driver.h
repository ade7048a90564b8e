// Konami Dive Bomber Squad: the game's Z80 sound program at 6 MHz with six
// SN76489A, started by a boot loop of the driver's own that polls the sound
// latch at port 0x80 and idles by writing that port, which ends the slice.
// A 60 Hz NMI drives the game's sound update.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssSN76496;
class ssTimer;

class DiveBombDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kPsgClock = 3000000;
  static constexpr int kPsgs = 6;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr int kTimerId = 1;
  static constexpr double kTimerPeriod = 1.0 / 60.0;
  static constexpr uint8_t kLatchPort = 0x80;

  SS_BOARD_FACTORY_DECL;
  static DiveBombDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  const uint8_t* GetImage() const { return image_; }
  uint8_t GetLatch() const { return latch_; }
  ssSN76496* GetPsg(int n) const { return psg_[n % kPsgs]; }

 private:
  explicit DiveBombDriver(int variant);
  void WritePort(uint8_t port, uint8_t value);

  static inline DiveBombDriver* instance_ = nullptr;

  int variant_;
  ssSN76496* psg_[kPsgs] = {};
  ssTimer* timer_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
