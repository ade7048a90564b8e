// OKI MSM6295: four ADPCM voices playing phrases from a table at the start
// of its ROM, driven by a two-byte command (phrase number, then voices and
// attenuation) and a one-byte stop command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/chips/adpcm_voice.h"

class ssMSM6295 : public ssADPCM {
 public:
  static constexpr int kVoices = 4;
  static constexpr int kPhrases = 128;

  ssMSM6295();

  // `rom` holds rom_size bytes: the phrase table and the samples (not owned).
  // Every read stays inside them.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size);

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Mask applied to the 24-bit phrase addresses (0x3FFFF by default).
  void SetRomMask(uint32_t mask) { mask_ = mask; }
  uint32_t GetRomMask() const { return mask_; }
  // Offset added for phrase numbers first..last (banked ROMs).
  void SetBank(int first, int last, uint32_t offset);
  void SetRate(uint32_t sample_rate);
  void Write(int port, uint8_t value);
  // 0xF0 with bit n set while voice n plays.
  uint8_t ReadStatus() const;
  uint32_t GetSampleRate() const { return sample_rate_; }

 private:
  void StartPhrase(int voice, int phrase, int attenuation);

  uint32_t sample_rate_ = 0;
  const uint8_t* rom_ = nullptr;
  size_t rom_size_ = 0;
  uint32_t mask_ = 0x3FFFF;
  uint32_t bank_[kPhrases] = {};
  int latched_phrase_ = -1;
  ssChannelInfo info_[kVoices];
};
