// X68000 MPCM: the resident mixer with sixteen voices, per-voice pitch in
// 1/64-semitone steps, loop points and loop counts, 4-bit ADPCM or 8-/16-bit
// PCM, and two selectable 128-step volume curves. Every per-voice operation
// takes voice 255 as all sixteen voices.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

// A sample as the music program hands it to the mixer. The host bounds
// `length` to the memory behind `data`.
struct ssMPCMSample {
  uint8_t type = 0;  // 0xFF ADPCM, 1 16-bit big-endian PCM, 2 8-bit signed PCM
  uint8_t key = 0;   // the sample's own key (semitones); bit 7: none
  const uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;    // 0: the length
  uint32_t loop_count = 0;  // 0: loop forever
};

class ssMPCM : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kVoices = 16;
  static constexpr int kAllVoices = 255;
  static constexpr int kKeyOfNote57 = 57 * 64;

  ssMPCM();

  // clock: the input rate the samples were made for.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void Reset();

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  void SetSample(int voice, const ssMPCMSample& sample);
  // key: 64 per semitone; the sample's own key plays at the input rate.
  void SetPitch(int voice, int16_t key);
  using ssSoundChip::SetVolume;
  void SetVolume(int voice, int volume);  // 0-127
  void SetPan(int voice, int pan);        // 0 off, 1 left, 2 right, 3 both
  // 1 selects the stepped curve, anything else the smooth one.
  void SelectVolumeTable(int type);
  void KeyOn(int voice);
  void KeyOff(int voice);

  // Volume curves and the pitch table, for tests and the register view.
  static int32_t CurveGain(int curve, int volume);
  static uint16_t PitchTable(int index);  // 0..768
  bool IsActive(int voice) const;
  uint64_t GetPitchStep(int voice) const;
  int32_t GetGain(int voice) const;
  int32_t GetSignal(int voice) const;
  double GetRatio() const { return ratio_; }

 private:
  struct Voice {
    bool active = false;
    int32_t gain = 0;
    int volume = 0;
    int type = 0;  // -1 ADPCM, 1 16-bit, 2 8-bit, other silent
    int32_t left_on = 1, right_on = 1;
    int32_t key = 0;  // the sample's own key, x 64
    const uint8_t* data = nullptr;
    uint64_t length = 0;  // in samples (nibbles for ADPCM)
    uint64_t loop_start = 0, loop_end = 0;
    uint32_t loop_count = 0, loops_done = 0;
    uint64_t step = 0x10000;  // 16.16 per output frame
    uint64_t position = 0;    // 16.16
    int64_t decoded = -1;     // next nibble to decode; -1 none
    int step_index = 0;
    int32_t signal = 0;
    int32_t loop_signal = 0;
    int loop_step_index = 0;
  };

  template <typename F>
  void ForVoices(int voice, F f);
  void ShowLevel(int voice);
  int32_t VoiceValue(Voice& v, uint64_t p);
  void EndVoice(int index);

  ssChannelInfo info_[kVoices];
  Voice voices_[kVoices];
  uint32_t output_rate_ = 44100;
  float ratio_ = 1.0f;
  int curve_ = 0;
};
