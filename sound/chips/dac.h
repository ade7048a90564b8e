// Small chips for boards whose sound is not a synthesizer: a stereo sample
// DAC written one value at a time, one wavetable voice with a 4-bit volume,
// and a player of ready-made 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssDAC : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  ssDAC();
  bool Init();

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Bits 7 (left) and 6 (right), the layout of the YM2612 register 0xB6.
  void SetPan(int value);
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }
  void WriteSample(int32_t value);
  void WriteUnsigned8(int v) { WriteSample(unsigned8_[v & 0xFF]); }
  void WriteOffset8(int v) { WriteSample(offset8_[v & 0xFF]); }
  void WriteBit(int bit) { WriteSample(bit ? 8192 : 0); }

  // The writer's time: `cycles(context)` answers the cycles the writer has
  // run since it started (never going back, also in the middle of its
  // slice), at `clock` Hz, the chip rendering at `output_rate` Hz. From then
  // on each write sounds from the first output frame at or after its cycle,
  // instead of the slice's writes being spread evenly over the slice. The
  // frames rendered are counted from the first render on, so that the
  // writes of one slice after another never drift from the output: the
  // writer is to keep to its clock over the slices. Cycles it runs beside
  // them (a start-up run, a run with no render) are caught up with.
  using CycleSource = uint64_t (*)(const void* context);
  void SetWriteClock(CycleSource cycles, const void* context, double clock, int output_rate);
  bool HasWriteClock() const { return cycles_ != nullptr; }

  // The writes taken since the last render (8 bits: the spread ring's count).
  uint8_t GetPendingCount() const { return cycles_ ? uint8_t(timed_.size()) : count_; }
  // Timed writes not yet rendered.
  size_t GetTimedPendingCount() const { return timed_.size(); }

  // How far (output frames) a timed writer may run past a render before the
  // render catches up with it at once; a lead of more than
  // kLeadSlackFrames that each of kLeadRound renders in a row keeps is
  // caught up with after them.
  static constexpr double kMaxLeadFrames = 4096.0;
  static constexpr double kLeadSlackFrames = 2.0;
  static constexpr int kLeadRound = 8;
  // Timed writes kept at most between two renders; past that each write
  // replaces the last one kept.
  static constexpr size_t kMaxTimedWrites = 65536;

 private:
  struct Pair {
    int32_t left, right;
  };
  struct Timed {
    uint64_t cycle;
    Pair value;
  };
  void RenderTimed(int16_t* out, unsigned frames, bool muted);
  void EmitFrame(int16_t* out, unsigned i);

  Pair ring_[256] = {};
  uint8_t count_ = 0;  // entries written during the current slice
  Pair held_{0, 0}, previous_{0, 0};
  // The writer's time (null: writes are spread over the slice).
  CycleSource cycles_ = nullptr;
  const void* cycles_context_ = nullptr;
  double cycles_per_frame_ = 0.0;
  double origin_ = 0.0;       // the writer's cycle of rendered frame 0
  uint64_t rendered_ = 0;     // frames rendered since the clock was set
  int round_ = 0;             // renders since the lead was last looked at
  double least_lead_ = 0.0;   // the writer's least lead (cycles) in them
  std::vector<Timed> timed_;  // in the order written
  bool enabled_ = true;
  int pan_bits_ = 3;  // bit 1 left, bit 0 right
  int32_t unsigned8_[256] = {};
  int32_t offset8_[256] = {};
  ssChannelInfo info_;
};

class ssSingleTone : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* waveform);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  void SetPeriod(int period);
  // A loop over all 32 waveform bytes instead of the first 16 (a board
  // whose counter steps through the whole waveform ROM); the pitch for a
  // period is then half.
  void SetWholeWaveform(bool on) { phase_mask_ = on ? 0x1FFFFF : 0xFFFFF; }
  // The 4-bit volume the sound program writes (not the mixing level).
  void SetToneVolume(int level);
  using ssSoundChip::SetVolume;
  void SetVolume(int level) { SetToneVolume(level); }

  uint32_t GetStep() const { return step_; }

 private:
  uint32_t rate_ = 0;
  uint8_t notes_[4096] = {};
  uint8_t waveform_[32] = {};
  uint8_t period_ = 0;
  uint16_t volume_level_ = 0;  // 0-60
  uint32_t step_ = 0;
  uint32_t phase_ = 0;  // 20 bits (21 over the whole waveform)
  uint32_t phase_mask_ = 0xFFFFF;
  ssChannelInfo info_;
};

class ssSamples : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  explicit ssSamples(int type) : type_(type) {}
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Starts `data` (owned by the driver, `length` samples at `sample_rate`)
  // from the beginning, replacing a sample already playing.
  void Play(const int16_t* data, uint32_t length, uint32_t sample_rate, bool loop);
  void Stop();
  bool IsPlaying() const { return data_ != nullptr; }

 private:
  int type_;
  uint32_t rate_ = 0;
  const int16_t* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  uint32_t fraction_ = 0;  // 24 bits
  uint64_t step_ = 0;      // 8.24
  bool loop_ = false;
  ssChannelInfo info_;
};
