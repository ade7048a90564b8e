// Konami Track & Field, Hyper Sports and Super Basketball: a Z80 at
// 3.579545 MHz with an SN76489, an 8-bit DAC and a VLM5030. The program
// reads a timer that the board derives from the Z80's clock.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;
class ssVLM5030;

class TrackFieldDriver : public ssBoardDriver {
 public:
  enum Variant : int { kTrackField = 0, kHyperSports = 1, kSuperBasketball = 2 };
  static constexpr double kCpuClock = 3579545.25;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kSpeechClock = 3579545;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPcmSize = 0x2000;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kLongCodeCycles = 1000;
  static constexpr int kPaceId = 1;
  static constexpr double kPacePeriod = 1.25e-4;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80 cycles the board's timer has counted: those of Update slices
  // (and the boot run), not those Play runs for a long code.
  uint64_t GetTimerCycles() const;
  // What 0x8000 reads after `cycles` timer cycles.
  static uint8_t TimerValue(int variant, uint64_t cycles, bool speech_busy);
  // The address bits last written to the VLM5030's pins.
  uint32_t GetSpeechPins() const { return last_pins_; }
  int GetVariant() const { return variant_; }
  int GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_; }
  ssVLM5030* GetSpeech() const { return speech_; }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

 private:
  explicit TrackFieldDriver(int variant);
  static inline TrackFieldDriver* instance_ = nullptr;
  static uint8_t PortRead(uint16_t port);
  void SpeechPins(uint32_t pins, uint32_t start_bit, uint32_t reset_bit);

  int variant_;
  int latch_ = 0;
  uint8_t sn_latch_ = 0;
  uint32_t last_pins_ = 0;
  uint64_t uncounted_ = 0;  // cycles Play ran
  ssSN76496* psg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssVLM5030* speech_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
