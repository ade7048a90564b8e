/*
 * Feeds speech data to the core and converts the core's samples to the output rate by
 * interpolating between two neighbours. Render pulls core samples into buffer_ and moves
 * previous_, current_ and position_ along them; these three carry over between calls, so slices
 * join without a gap.
 */
#include "sound/chips/tms5220.h"

#include <algorithm>

#include "sound/chips/channel_view.h"

ssTMS5220::ssTMS5220() : core_(tms5220_create()) {}

ssTMS5220::~ssTMS5220() { tms5220_destroy(core_); }

bool ssTMS5220::Init(uint32_t clock, int output_rate) {
  name_ = "TMS5220";
  output_rate_ = output_rate;
  tms5220_reset(core_);
  SetClock(clock);
  chip_init_channel_label(channel_, "TMS5220", 1, 0);
  channel_.SetLevels(64, 64);
  position_ = 0;
  previous_ = current_ = 0;
  return core_ != nullptr;
}

void ssTMS5220::SetClock(uint32_t clock) {
  clock_ = clock;
  // Init stores the output rate before calling SetClock, because the step stays as it was without
  // one. A 640,000 Hz clock at 44,100 Hz gives 8000 x 16384 / 44100 = 2972.
  if (output_rate_ > 0)
    step_ = uint32_t(double(clock / TMS5220_CLOCK_DIVIDER) * double(kOne) / double(output_rate_));
}

void ssTMS5220::Write(uint32_t, uint8_t data) {
  tms5220_data_write(core_, data);
  // The display lights here and goes out in UpdateDisplay once the core has emptied its buffer.
  if (!tms5220_buffer_empty(core_)) channel_.status = 255;
}

uint8_t ssTMS5220::ReadStatus() { return tms5220_status_read(core_); }
bool ssTMS5220::IsReady() const { return tms5220_ready_read(core_) != 0; }
bool ssTMS5220::GetIrq() const { return tms5220_int_read(core_) != 0; }

void ssTMS5220::Reset() {
  channel_.status &= ssChannelInfo::kKeyOnEvent;
  tms5220_reset(core_);
}

void ssTMS5220::UpdateDisplay() {
  if (tms5220_buffer_empty(core_)) channel_.status &= ssChannelInfo::kKeyOnEvent;
}

void ssTMS5220::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  if (frames == 0) return;
  const bool muted = GetMuteMask() & 1;
  unsigned i = 0;
  const auto emit = [&] {
    // Position 4096 mixes a quarter of current_ with three quarters of previous_. Call it only
    // while position_ is below kOne, or the unsigned subtraction wraps.
    if (!muted) out[i] = int16_t((current_ * int32_t(position_) + previous_ * int32_t(kOne - position_)) >> 14);
    ++i;
    position_ += step_;
  };

  // Finish the pair of core samples the last slice ended in.
  if (position_ > 0) {
    while (i < frames && position_ < kOne) emit();
    // The slice ended inside this pair, so no new core sample is due and position_ carries over.
    if (position_ < kOne) {
      tms5220_process(core_, buffer_, 0);
      UpdateDisplay();
      return;
    }
    position_ -= kOne;
  }
  for (;;) {
    // Core samples needed, rounded up: 100 frames at step 2972 from position 0 span 18.1, so 19
    // are pulled. The lower limit of 1 keeps buffer_[0] valid and the upper one is the buffer's
    // size.
    const uint64_t needed = (uint64_t(position_) + uint64_t(frames - i) * step_ + kOne - 1) >> 14;
    const int n = int(std::clamp<uint64_t>(needed, 1, kCoreSamples));
    tms5220_process(core_, buffer_, n);
    UpdateDisplay();
    previous_ = current_;
    current_ = int16_t(buffer_[0]);
    int next = 1;
    for (;;) {
      while (i < frames && position_ < kOne) emit();
      if (position_ < kOne || next >= n) break;
      position_ -= kOne;
      previous_ = current_;
      current_ = int16_t(buffer_[next++]);
    }
    // Core samples used up with frames left: pull the next piece.
    if (i >= frames || position_ < kOne) break;
    position_ -= kOne;
  }
}
