// OKI MSM5205: one ADPCM voice whose data the driver points at, phrase by
// phrase (arcade boards often refill it from the end callback).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/chips/adpcm_voice.h"

class ssMSM5205 : public ssADPCM {
 public:
  explicit ssMSM5205(ssADPCMEndCallback end_callback = nullptr);

  // `rom` holds rom_size bytes that Play offsets point into (not owned).
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Plays rom + offset for length bytes, both limited to the ROM.
  void Play(uint32_t offset, uint32_t length);
  void Stop();
  void SetRate(uint32_t sample_rate);
  using ssADPCM::SetVolume;
  // Linear volume: an ADPCM value s sounds as s x index.
  void SetVolume(int index);
  // Right gain from the first index, left gain from the second.
  void SetVolumeLR(int first, int second);
  uint32_t GetPosition() const { return ssADPCM::GetPosition(0); }
  uint32_t GetSampleRate() const { return sample_rate_; }

 private:
  uint32_t sample_rate_ = 0;
  const uint8_t* rom_ = nullptr;
  size_t rom_size_ = 0;
  ssChannelInfo info_;
};
