// The Game Boy sound chip front end: binds one GBS or GBR image to the
// process-wide NES and Game Boy music engine (players/nesgb), which runs the
// image's LR35902 program and renders the DMG's two squares, wave and noise
// channels in stereo. This class starts and stops songs, renders under its
// own lock at the player's speed, passes the mute mask on and fills the
// channel and register views from the engine's sound-register hook.
//
// The engine has one state for the process: one ssNESAPU or ssDMG exists at a
// time. Register image: sound register 0xFF10 + k at byte k.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "platform/sync.h"
#include "players/nesgb/nsf_engine.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/speed_source.h"

namespace dmg_chip {
inline constexpr int kChannels = 4;
inline constexpr int kImageSize = 512;
inline constexpr int kUnitDmg = 10;
}  // namespace dmg_chip

class ssDMG : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  ssDMG();
  ~ssDMG() override;

  // Loads the image into the engine at `rate` output frames a second; false
  // when the engine rejects it (no hook is installed then).
  bool Init(const uint8_t* image, uint32_t size, int rate);
  // Where Render reads the play speed (none: normal speed).
  void SetSpeedSource(ssSpeedSource source) { speed_ = std::move(source); }
  // Only unit 10, taken as a signed 16-bit value.
  void SetMixVolume(int unit, int value);
  // n counts from 0.
  void StartSong(int n);
  void StopSong();

  int GetChannelCount() override { return dmg_chip::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;

  bool IsPlaying() const { return playing_ != 0; }
  const uint8_t* GetImage() const { return image_; }

  // The engine's sound-register hook: (address - 0xFF10, value, this chip).
  static void Hook(uint32_t index, uint32_t value, void* user);

 private:
  void OnWrite(uint32_t k, uint8_t v);

  ssChannelInfo channels_[dmg_chip::kChannels];
  int32_t volumes_[8] = {};  // NsfVolumes units 0-6, then unit 10
  int rate_ = 44100;
  ssSpeedSource speed_;
  double clock_hz_ = 4194304.0;
  uint8_t image_[dmg_chip::kImageSize] = {};
  uint32_t mute_ = 0;
  uint8_t playing_ = 0;
  plat::CriticalSection lock_;
};
