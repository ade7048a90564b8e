// The first UFO Catcher's sound board: a Z80 at 4 MHz with two SN76489A
// written at 0x4000 and 0x6000. The program reads the code at 0xE000 (Play
// only stores it); every other address from 0x4000 up is the I/O space,
// which keeps what the program wrote. A 240 Hz interrupt on line 0 is held
// until the Z80 acknowledges it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class UfoCatcherDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kIoSize = 0x10000;
  static constexpr uint16_t kCodeEnd = 0x1FFF;
  static constexpr uint16_t kRamStart = 0x2000;
  static constexpr uint16_t kRamEnd = 0x27FF;
  static constexpr uint16_t kIoStart = 0x4000;
  static constexpr uint16_t kPsg1Address = 0x4000;
  static constexpr uint16_t kPsg2Address = 0x6000;
  static constexpr uint16_t kLatchAddress = 0xE000;
  static constexpr uint32_t kPsg1Clock = 2000000;
  static constexpr uint32_t kPsg2Clock = 4000000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kBootCycles = 400000;
  static constexpr int kStopCycles = 4000000;  // a second of Z80 time
  static constexpr uint8_t kStopLatch = 0xFF;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 240;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t IoRead(uint32_t address);
  static void IoWrite(uint32_t address, uint32_t value);

  // State, for the tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetIo() const { return io_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  UfoCatcherDriver();

  static inline UfoCatcherDriver* instance_ = nullptr;

  uint8_t latch_ = 0;
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t io_[kIoSize] = {};
};
