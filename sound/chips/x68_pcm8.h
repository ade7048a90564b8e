// X68000 PCM8: the resident software mixer that plays eight ADPCM or PCM
// voices through the machine's one ADPCM output. Each voice keeps a 16-byte
// status block in the driver's own (big-endian) byte order, which the
// register view shows.
#pragma once

#include <cstdint>

#include "sound/chips/adpcm_voice.h"

class ssPCM8 : public ssADPCM {
 public:
  static constexpr int kVoices = 8;
  static constexpr int kBlockSize = 16;
  static constexpr uint32_t kDefaultFrequency = 15600;
  static constexpr int kDefaultVolume = 8;  // 0 dB on the 2 dB table

  ssPCM8();

  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);
  void Reset();

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // The first voice not playing; 0 when all eight play.
  int FindFreeChannel() const;
  void Play(int voice, const uint8_t* data, uint32_t length);
  // Plays base + offset for length bytes and notes the region in the block.
  void PlayRegion(int voice, const uint8_t* base, uint32_t offset, uint32_t length);
  void Stop(int voice);
  void SetFrequency(int voice, uint32_t hz);
  void SetFormat(int voice, int format);
  // 0 off, 1 left, 2 right, 3 both.
  void SetPan(int voice, int pan);
  using ssADPCM::SetVolume;
  void SetVolume(int voice, int index);

  const uint8_t* GetStatusBlock(int voice) const { return blocks_[voice & 7]; }

 private:
  static void PutBE32(uint8_t* p, uint32_t v);
  void SetDefaults(int voice);

  ssChannelInfo info_[kVoices];
  uint8_t blocks_[kVoices][kBlockSize] = {};
};
