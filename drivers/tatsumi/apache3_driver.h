// Tatsumi Apache 3 sound board: an 80286 at 8 MHz, driven directly with
// the board's own memory callbacks, with a YM2151 at 4 MHz and an MSM6295.
// The code is written into two bytes of the sound program's RAM; the
// program's status polls at a few known places are answered as the board's
// timing would answer them.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class Apache3Driver : public ssSoundDriver {
 public:
  static constexpr uint32_t kImageSize = 0x100000;
  static constexpr uint32_t kPcmSize = 0x30000;
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kOkiRate = 18939;
  static constexpr uint32_t kCodeLow = 0x1A15, kCodeHigh = 0x1A0A;
  static constexpr int kStopCode = 47;
  static constexpr int kTimerVector = 2;

  SS_BOARD_FACTORY_DECL;
  static Apache3Driver* Instance() { return instance_; }

  ~Apache3Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The processor's bus (also reached by the tests).
  static uint8_t Read8(uint32_t address);
  static uint16_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint8_t value);
  static void Write16(uint32_t address, uint16_t value);

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  Apache3Driver();
  uint8_t OpmStatus();
  uint8_t OkiStatus();

  static inline Apache3Driver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  bool opened_ = false;
  uint8_t image_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
