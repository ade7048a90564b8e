// City Connection: a 6809 at 625 kHz with an AY-3-8910 at 0x4000 and a
// YM2203 at 0x6000, both at 1.25 MHz. The code sits on the YM2203's two SSG
// ports (low byte on port A, high byte on port B); a 60 Hz interrupt is held
// on the IRQ line until taken.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class CityConnectionDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 625000.0;
  static constexpr uint32_t kChipClock = 1250000;
  static constexpr int kBootCycles = 625000;
  static constexpr int kTickId = 1;
  static constexpr int kStopCode = 0xFFFF;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  uint32_t GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  CityConnectionDriver();
  static inline CityConnectionDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  static uint8_t LatchLow();
  static uint8_t LatchHigh();

  uint32_t latch_ = 0;
  ssAY8910* psg_ = nullptr;
  ssYM2203* opn_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
