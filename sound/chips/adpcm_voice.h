// Voice engine of the OKI-style ADPCM chips and of the X68000 PCM8 mixer:
// a fixed number of voices, each playing 4-bit ADPCM (the Dialogic/OKI
// scheme, 12-bit output), 8-bit signed PCM or 16-bit big-endian PCM from
// memory the caller owns, at its own rate, with a volume, left/right gains
// and an end-of-data callback. All voices render into one 32-bit
// interleaved stereo output. The engine shows no channels: the chip classes
// built on it keep their own display records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

// Step table of the OKI ADPCM decoder: for step index n (0-48) the step is
// floor(16 x 1.1^n), and nibble k (sign bit 3, magnitude bits 2-0) adds
// step x b2 + step/2 x b1 + step/4 x b0 + step/8, negated with the sign.
// Built once per process.
using ssADPCMDiffTable = int32_t[49][16];
const ssADPCMDiffTable& adpcm_difference_table();
// Step index change per nibble magnitude (bits 0-2).
inline constexpr int kADPCMIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

class ssADPCM;

// Called when a playing voice runs out of data: (engine, voice, byte
// position reached, previous signal, nibble count). Answering true means the
// callback took care of the voice (as a rule by starting the next block with
// Play); false lets the voice fall silent or start its decay pattern. Runs on
// the sound thread inside Render, or inside Play when the block is empty.
using ssADPCMEndCallback = std::function<bool(ssADPCM& engine, int voice, uint32_t byte_position,
                                              int32_t previous_signal, uint32_t nibble_count)>;

class ssADPCM : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  enum VolumeTable : int {
    kVolume3dB = 0,     // 256 / 1.4125^i: 256, 181, 128, ... 1
    kVolume2dB = 1,     // 256 x 10^((i - 8) / 10): 40 .. 1283, unity at 8
    kVolumeLinear = 2,  // 16 x i
  };
  enum Format : int {
    kFormatADPCM = 0,
    kFormatPCM8 = 1,   // signed bytes
    kFormatPCM16 = 2,  // signed big-endian words
  };
  static constexpr int kDecayLength = 26;  // bytes of the stop pattern

  ssADPCM(int voices, int volume_table);
  ~ssADPCM() override;

  // output_rate: the mixer's rate (Hz) the voices are stepped to (1 when
  // smaller); mute mask 0.
  void Init(int output_rate);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Rate step = rate x 4096 / output rate.
  void SetRate(int voice, uint32_t rate);
  void SetFormat(int voice, int format);
  void SetLowNibbleFirst(bool on) { nibble_shift_ = on ? 0 : 4; }
  void SetDecayOnStop(bool on) { decay_on_stop_ = on; }
  void SetEndCallback(ssADPCMEndCallback callback) { end_callback_ = std::move(callback); }

  using ssSoundChip::SetVolume;
  // Volume = entry `index` (0-15) of the volume table.
  void SetVolume(int voice, int index);
  // Volume 1; right gain from the first index, left gain from the second.
  void SetVolumeLR(int voice, int first, int second);
  // Bit 0 left, bit 1 right. ADPCM: gains 0/1. PCM: gains volume >> 3, so the
  // volume must be set first.
  void SetPan(int voice, int bits);

  // Starts `data` (length bytes) from the beginning; for ADPCM the first
  // nibble is decoded at once. A playing voice restarts.
  void Play(int voice, const uint8_t* data, uint32_t length);
  // Without decay on stop the voice falls silent; with it the decay pattern
  // plays out from the present signal.
  void Stop(int voice);
  void ResetVoices();
  bool IsPlaying(int voice) const;
  bool IsDecaying(int voice) const;
  // ADPCM: nibble count / 4096; PCM: the input sample index.
  uint32_t GetPosition(int voice) const;

  int GetVoiceCount() const { return voice_count_; }
  int32_t GetVolumeTableEntry(int index) const { return volume_table_[index & 15]; }
  int32_t GetSignal(int voice) const;
  int GetStepIndex(int voice) const;
  int32_t GetRateStep(int voice) const;
  int32_t GetVoiceVolume(int voice) const;
  int32_t GetLeftGain(int voice) const;
  int32_t GetRightGain(int voice) const;
  uint32_t GetOutputRate() const { return output_rate_; }

 protected:
  struct Voice {
    uint8_t playing = 0;
    uint8_t decaying = 0;
    uint8_t in_callback = 0;  // the end callback is running for this voice
    uint8_t format = kFormatADPCM;
    const uint8_t* data = nullptr;
    uint64_t position = 0;  // ADPCM: nibbles decoded; PCM: input position, 20.12
    int32_t signal = 0;     // newest decoded value, -2048..2047
    int32_t previous = 0;   // the value before it: what sounds
    int32_t step_index = 0;
    uint32_t length = 0;  // bytes
    int32_t volume = 0;
    int32_t phase = 0;      // 4096 = one input sample
    int32_t rate_step = 0;  // input rate x 4096 / output rate
    int32_t left_gain = 1;
    int32_t right_gain = 1;
  };

  bool ValidVoice(int voice) const { return voice >= 0 && voice < voice_count_; }
  void DecodeStep(int index);
  // Returns the frame at which the voice stopped sounding ADPCM.
  unsigned RenderADPCM(int index, int32_t* out, unsigned frames, bool muted);
  void RenderPCM8(Voice& v, int32_t* out, unsigned frames, bool muted);
  void RenderPCM16(Voice& v, int32_t* out, unsigned frames, bool muted);

  int32_t volume_table_[16] = {};
  int voice_count_ = 0;
  std::unique_ptr<Voice[]> voices_;
  uint32_t output_rate_ = 44100;
  int nibble_shift_ = 4;
  bool decay_on_stop_ = false;
  ssADPCMEndCallback end_callback_;
};
