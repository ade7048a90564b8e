#include "sound/chips/dac.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

// ---- ssDAC ------------------------------------------------------------------

ssDAC::ssDAC() = default;

bool ssDAC::Init() {
  for (int i = 0; i < 256; ++i) {
    unsigned8_[i] = i * 257 / 2;      // 0 .. 32767
    offset8_[i] = i * 257 - 32768;    // -32768 .. 32767
  }
  chip_init_channel_label(info_, "DAC", 1, 0);
  SetMuteMask(0);
  return true;
}

void ssDAC::SetPan(int value) {
  const bool left = value & 0x80, right = value & 0x40;
  pan_bits_ = (left ? 2 : 0) | (right ? 1 : 0);
  chip_set_pan_bits(info_, left, right);
}

void ssDAC::SetWriteClock(CycleSource cycles, const void* context, double clock, int output_rate) {
  timed_.clear();
  count_ = 0;
  if (!cycles || !(clock > 0.0) || output_rate <= 0) {
    cycles_ = nullptr;
    cycles_context_ = nullptr;
    return;
  }
  cycles_ = cycles;
  cycles_context_ = context;
  cycles_per_frame_ = clock / output_rate;
  origin_ = double(cycles(context));
  rendered_ = 0;
  round_ = 0;
  least_lead_ = kMaxLeadFrames * cycles_per_frame_;
  timed_.reserve(1024);
}

void ssDAC::WriteSample(int32_t value) {
  const Pair v{(pan_bits_ & 2) ? value : 0, (pan_bits_ & 1) ? value : 0};
  if (cycles_) {
    if (timed_.size() < kMaxTimedWrites)
      timed_.push_back({cycles_(cycles_context_), v});
    else
      timed_.back() = {cycles_(cycles_context_), v};
  } else {
    ring_[count_] = v;
    count_ = uint8_t(count_ + 1);  // more than 256 writes in a slice wrap
  }
  info_.SetLevel(100);
  info_.status = 255;
  info_.note = 57;
  info_.pan = chip_pan_from_bits(pan_bits_ & 2, pan_bits_ & 1);
}

// One frame of the held value, eased from the previous one.
void ssDAC::EmitFrame(int16_t* out, unsigned i) {
  out[2 * i] = int16_t((held_.left + (((previous_.left - held_.left) * 257 / 2) >> 16)) >> 1);
  out[2 * i + 1] = int16_t((held_.right + (((previous_.right - held_.right) * 257 / 2) >> 16)) >> 1);
  previous_ = held_;
}

// Each timed write takes hold at the first frame at or after its cycle: the
// frame samples the level the writer has set by then.
void ssDAC::RenderTimed(int16_t* out, unsigned frames, bool muted) {
  // The first render, and any that finds the writer far ahead of its frames
  // (a run with no render, as the start-up run), is caught up with at once:
  // its frames end where the writer stands, and what it wrote before them
  // takes hold at their start.
  const double now = double(cycles_(cycles_context_));
  const double end = origin_ + double(rendered_ + frames) * cycles_per_frame_;
  const double far = kMaxLeadFrames * cycles_per_frame_;
  if (now - end > far || (rendered_ == 0 && now > end)) origin_ += now - end;

  const double start = origin_ + double(rendered_) * cycles_per_frame_;
  size_t next = 0;
  for (unsigned i = 0; i < frames; ++i) {
    const double at = start + double(i) * cycles_per_frame_;
    while (next < timed_.size() && double(timed_[next].cycle) <= at) held_ = timed_[next++].value;
    if (muted)
      previous_ = held_;
    else
      EmitFrame(out, i);
  }
  timed_.erase(timed_.begin(), timed_.begin() + ptrdiff_t(next));
  rendered_ += frames;

  // The writer leads the output by what it ran past the render (a step cut
  // at the end of a request, whose frames follow in the next one) and falls
  // behind it by less than a frame. A lead that every render of a round
  // keeps (cycles run outside the slices) is caught up with at the round's
  // end; a writer behind the output (frames rendered while it stood still)
  // at once.
  const double lead = now - (origin_ + double(rendered_) * cycles_per_frame_);
  if (lead < -cycles_per_frame_) origin_ += lead + cycles_per_frame_;
  least_lead_ = std::min(least_lead_, lead);
  if (++round_ >= kLeadRound) {
    const double slack = kLeadSlackFrames * cycles_per_frame_;
    if (least_lead_ > slack) origin_ += least_lead_ - slack;
    round_ = 0;
    least_lead_ = far;
  }
}

void ssDAC::Render(void** outputs, unsigned frames, unsigned) {
  auto* out = static_cast<int16_t*>(outputs[0]);
  // A timed DAC keeps its time while muted: the writes of the muted frames
  // pass unheard.
  if (cycles_) {
    const bool muted = GetMuteMask() != 0;
    if (muted) std::fill(out, out + 2 * size_t(frames), int16_t(0));
    return RenderTimed(out, frames, muted);
  }
  if (GetMuteMask() != 0) {
    std::fill(out, out + 2 * size_t(frames), int16_t(0));
    return;
  }

  // No write in the slice: after its first frame the held value alone, the
  // second frame copied to the rest.
  if (count_ == 0 && frames > 0) {
    EmitFrame(out, 0);
    if (frames > 1) EmitFrame(out, 1);
    for (unsigned i = 2; i < frames; ++i) {
      out[2 * i] = out[2];
      out[2 * i + 1] = out[3];
    }
    return;
  }
  // The slice's writes are spread evenly over the slice.
  const uint32_t step = uint32_t(count_) * 65536u / (frames ? frames : 1);
  uint32_t position = 0;
  int last = -1;
  for (unsigned i = 0; i < frames; ++i) {
    if (count_) {
      const int index = int(position >> 16);
      if (index != last) {
        held_ = ring_[index];
        last = index;
      }
    }
    EmitFrame(out, i);
    position += step;
  }
  previous_ = held_;
  if (count_) held_ = ring_[count_ - 1];
  count_ = 0;
}

// ---- ssSingleTone -----------------------------------------------------------

bool ssSingleTone::Init(uint32_t clock, int output_rate, const uint8_t* waveform) {
  clock_ = clock;
  rate_ = uint32_t(std::max(0, output_rate));
  volume_level_ = 0;
  period_ = 0;
  step_ = 0;
  phase_ = 0;
  if (waveform)
    std::memcpy(waveform_, waveform, sizeof(waveform_));
  else
    std::memset(waveform_, 0, sizeof(waveform_));
  build_period_note_table(notes_, 4096, [clock](int p) { return double(clock) / (8.0 * p); });
  chip_init_channel_label(info_, "CUSTOM", 0, 0);
  SetMuteMask(0);
  return true;
}

void ssSingleTone::SetPeriod(int period) {
  period &= 0xFF;
  if (period == 0 || clock_ == 0 || rate_ == 0) {
    step_ = 0;
  } else if (period != 1 && period != period_) {
    step_ = uint32_t(std::trunc(65536.0 / (double(period) * rate_ / clock_)));
  }
  period_ = uint8_t(period);
  info_.note = notes_[period];
}

void ssSingleTone::SetToneVolume(int level) {
  volume_level_ = uint16_t((level & 15) * 4);
  if (level & 15) {
    info_.SetLevel((level & 15) * 8);
    info_.status = 255;  // every non-zero volume write is a key-on event
  } else {
    for (auto& l : info_.levels) l = 0;
    info_.KeyOff();
  }
}

void ssSingleTone::Render(void** outputs, unsigned frames, unsigned) {
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  if (step_ == 0) return;
  const int v = (GetMuteMask() & 1) ? 0 : volume_level_;
  // A 20-bit phase indexes the first 16 waveform bytes: one cycle (a 21-bit
  // one all 32).
  for (unsigned i = 0; i < frames; ++i) {
    out[i] = int16_t(v * waveform_[phase_ >> 16]);
    phase_ = (phase_ + step_) & phase_mask_;
  }
}

// ---- ssSamples --------------------------------------------------------------

bool ssSamples::Init(int output_rate) {
  rate_ = uint32_t(std::max(0, output_rate));
  data_ = nullptr;
  length_ = position_ = fraction_ = 0;
  step_ = 0;
  loop_ = false;
  const char* name = type_ == 0 ? "SAMPLES" : type_ == 1 ? "YM3014" : "";
  chip_init_channel_label(info_, name, 1, 0);
  SetMuteMask(0);
  return true;
}

void ssSamples::Play(const int16_t* data, uint32_t length, uint32_t sample_rate, bool loop) {
  data_ = length ? data : nullptr;
  length_ = length;
  position_ = 0;
  fraction_ = 0;
  step_ = rate_ ? (uint64_t(sample_rate) << 24) / rate_ : 0;
  loop_ = loop;
  info_.note = 57;
  info_.flags = ssChannelInfo::kDefaultFlags;
  info_.pan = 10;
  info_.levels[0] = 100;
  info_.levels[1] = 100;
  info_.levels[2] = 0;
  info_.levels[3] = 0;
  info_.decay = 1;
  info_.status = data_ ? 255 : info_.status & 0x80;
}

void ssSamples::Stop() {
  info_.KeyOff();
  data_ = nullptr;
}

void ssSamples::Render(void** outputs, unsigned frames, unsigned) {
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  if (!data_) return;
  const bool muted = GetMuteMask() & 1;
  for (unsigned i = 0; i < frames; ++i) {
    if (!muted) {
      const int32_t f = int32_t(fraction_ / 1024);
      const int32_t a = data_[position_];
      const int32_t b = data_[(position_ + 1) % length_];
      out[i] = int16_t((a * (16384 - f) + f * b) >> 14);
    }
    const uint64_t frac = uint64_t(fraction_) + step_;
    const uint64_t pos = uint64_t(position_) + (frac >> 24);
    fraction_ = uint32_t(frac & 0xFFFFFF);
    if (pos >= length_) {
      if (!loop_) {
        data_ = nullptr;
        info_.KeyOff();
        return;
      }
      position_ = uint32_t(pos % length_);
    } else {
      position_ = uint32_t(pos);
    }
  }
}
