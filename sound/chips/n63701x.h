// Namco 63701X voice chip: one or two voices that play 8-bit sample streams
// from a ROM of up to eight 64 KB banks. Each bank starts with a table of
// sample starts; a stream byte 0 is followed by the length of a silence,
// 0xFF ends the sample. The chip takes one stream byte per step of its own
// rate and holds it for the step.
//
// The ROM belongs to the driver; reads outside the size it is given give 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sample_memory.h"

class ssN63701X : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  static constexpr int kMaxVoices = 2;
  static constexpr uint8_t kEndMark = 0xFF;
  static constexpr uint8_t kSilenceMark = 0x00;
  // Output level per volume index (bits 6-7 of the trigger byte).
  static constexpr int kVolume[4] = {26, 84, 200, 258};

  // Type 1 has one voice; every other type has two.
  explicit ssN63701X(int type);

  // The chip takes clock / 1000 stream bytes per second per voice.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  // Address bits 10-12 pick the voice; with bit 9 the data is latched as
  // the voice's parameter (bits 0-4 sample number from 1, bits 5-7 bank),
  // without it the data (bits 6-7 volume) triggers the latched sample.
  void Write(uint32_t address, uint8_t data);

  int GetChannelCount() override { return voices_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t*, int, int) override { return 0; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;

  bool IsPlaying(int voice) const { return voice_[voice % kMaxVoices].playing; }
  uint32_t GetPosition(int voice) const { return voice_[voice % kMaxVoices].position; }
  unsigned GetStepFrames() const { return step_frames_; }

 private:
  struct Voice {
    int parameter = 0;
    bool playing = false;
    uint32_t bank = 0;      // bank x 65536
    uint32_t position = 0;  // the low 16 bits address the bank
    int volume_index = 0;
    int silence = 0;        // silent steps still to come
    bool muted = false;
  };

  void Trigger(int v, uint8_t data);
  void RenderVoice(int v, int16_t* out, unsigned frames);

  int voices_;
  int output_rate_ = 44100;
  int chip_rate_ = 0;
  unsigned step_frames_ = 1;
  ssSampleMemory rom_;
  Voice voice_[kMaxVoices];
  ssChannelInfo info_[kMaxVoices];
};
