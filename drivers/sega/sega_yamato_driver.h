// Yamato's sound board: a Z80 at 1.5 MHz with two AY-3-8910 on ports 0-1
// and 2-3. The code waits in port 4 (codes with bit 8 set) or port 8 for the
// program to poll; each code is followed by a short run. No interrupts: the
// program runs only in Update slices and after each code.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class YamatoDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr uint16_t kCodeEnd = 0x07FF;
  static constexpr uint16_t kRamStart = 0x5000;
  static constexpr uint16_t kRamEnd = 0x53FF;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kCpuClock = 1500000.0;
  static constexpr int kRunCycles = 3000;  // the boot run and the run after each code
  static constexpr int kHighCodePort = 0x04;
  static constexpr int kLowCodePort = 0x08;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 240;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }
  ssTimer* GetTick() const { return tick_; }

 private:
  YamatoDriver() : ssBoardDriver(kCpuClock) {}

  static inline YamatoDriver* instance_ = nullptr;

  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};
