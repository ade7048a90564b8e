// Konami test board: a Z80 at 3 MHz with two SN76489As, one on the left and
// one on the right. It takes no codes: every Play restarts the program,
// which runs from its NMI, pointed at 0x3000 of the program.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class KonamiTestDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kStartCycles = 3000;
  static constexpr int kFrameId = 0;
  static constexpr double kFramePeriod = 1.0 / 60.0;
  static constexpr int kPaceId = 1;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  ssSN76496* GetPsg(int index) const { return psg_[index & 1]; }
  ssTimer* GetPaceTimer() const { return pace_; }

 private:
  KonamiTestDriver();
  static inline KonamiTestDriver* instance_ = nullptr;
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  ssSN76496* psg_[2] = {};
  ssTimer* frame_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
