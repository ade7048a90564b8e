// fmx YM2151 adaptor: register writes to fmx::ym2151, rendering through the
// ring of frames made at write time, resampled to the output rate.
#include "sound/fm/ym2151_fmx.h"

#include <algorithm>

#include "core/sound_task.h"

ssym2151_fmx::ssym2151_fmx(int timer_a_id, int timer_b_id, int real_chip)
    : ssYM2151(timer_a_id, timer_b_id, real_chip) {}

bool ssym2151_fmx::Init(uint32_t clock) {
  ssYM2151::Init(clock);
  const ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  clock_ = clock;
  output_rate_ = uint32_t(s.effective_sampling_rate());
  native_rate_ = clock / (chip_.Engine().ClockPrescale() * 32);
  step_ = native_rate_ ? uint32_t((uint64_t(output_rate_) * 65536) / native_rate_) : 65536;
  if (step_ == 0) step_ = 1;
  native_pos_ = output_pos_ = 0;
  last_[0] = last_[1] = 0;
  chip_.Reset();
  ClearRing();
  interpolation_ = s.ym2151_interpolation > 0;
  SetMuteMask(0);
  return true;
}

void ssym2151_fmx::WriteEngine(int reg, int data) {
  chip_.WriteAddress(uint8_t(reg));
  chip_.WriteData(uint8_t(data));
}

void ssym2151_fmx::SetMuteMask(uint64_t mask) {
  ssYM2151::SetMuteMask(mask);
  chip_.SetOutputMask(uint32_t(~mask) & 0xFF);
}

void ssym2151_fmx::Fetch() {
  frame f;
  NextFrame(f);
  last_[0] = f.data[0];
  last_[1] = f.data[1];
  native_pos_ += step_;
}

void ssym2151_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  const int32_t gain = fm_gain_;
  for (unsigned i = 0; i < frames; ++i) {
    int64_t left, right;
    if (!interpolation_) {
      output_pos_ += 65536;
      while (int32_t(output_pos_ - native_pos_) > 0) Fetch();
      left = last_[0];
      right = last_[1];
    } else {
      // Each output frame is the average of the native samples over its
      // span, each weighted by the part of the span it covers.
      const int64_t w = std::min<int64_t>(int32_t(native_pos_ - output_pos_), 65536);
      int64_t acc_l = w * last_[0], acc_r = w * last_[1];
      output_pos_ += 65536;
      int64_t f = int32_t(output_pos_ - native_pos_);
      while (f > 0) {
        Fetch();
        const int64_t part = std::min<int64_t>(step_, f);
        acc_l += part * last_[0];
        acc_r += part * last_[1];
        f -= step_;
      }
      left = acc_l / 65536;
      right = acc_r / 65536;
    }
    out[2 * i] = int32_t(left * gain / 4096);
    out[2 * i + 1] = int32_t(right * gain / 4096);
  }
}
