// Namco wavetable boards on the HD63701 (Pac-Land, Metro-Cross and others):
// an HD63701 at 1.538 MHz runs the game's sound program with a mono C30
// whose wave and register area lies in the processor's memory from 0x1000.
// The main processor's request flags sit at 0x1285 onwards.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssC30;
class ssTimer;

class WSG63701Driver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 1538461.5384615385;
  static constexpr double kIrqPeriod = 0.016500000165;
  static constexpr int kIrqTimerId = 1;
  static constexpr int kBootCycles = 10000;
  static constexpr int kBaradukeRuns = 256;
  static constexpr uint32_t kWaveClock = 48000;
  static constexpr uint16_t kWaveArea = 0x1000;
  static constexpr uint16_t kWaveRegisters = 0x1100;
  static constexpr uint16_t kRequestFlags = 0x1285;
  static constexpr uint16_t kRequestPartners = 0x12A5;
  static constexpr int kStopFlags = 32;
  // Sequence types whose Stop leaves the partner bytes 0.
  static constexpr int32_t kSeqDragon = 0x44524147;
  static constexpr int32_t kSeqPacLand = 0x5041434C;

  SS_BOARD_FACTORY_DECL;
  static WSG63701Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static void WaveWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  const uint8_t* GetImage() const { return image_; }
  int32_t GetSeqType() const { return seq_type_; }
  ssC30* GetWave() const { return wave_; }

 private:
  WSG63701Driver();

  static inline WSG63701Driver* instance_ = nullptr;

  ssC30* wave_ = nullptr;
  ssTimer* timer_ = nullptr;
  int32_t seq_type_ = 0;
  uint8_t image_[kImageSize] = {};
};
