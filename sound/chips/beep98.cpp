/*
 * Turns an 8253 divider into a phase step and renders the resulting square wave by adding up 32
 * sub-steps per output frame. Init sets the clock and the phase scale, and SetDivider derives the
 * step from them, so Init has to come first. The two off flags decide whether the tone sounds, and
 * the setters copy their values into the register image and the channel view.
 */
#include "sound/chips/beep98.h"

#include <algorithm>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

// One wave period is 2^20 phase units, low for the first half and high for the second.
constexpr uint32_t kWaveBit = 1u << 19;
constexpr int16_t kSubStepLevel = 64;  // 32 sub-steps: -2048 to +2048
constexpr uint32_t kFullCount = 65536;  // the 8253 counts a divider of 0 as 65536

}  // namespace

ssBEEP98::ssBEEP98() { channel_.Reset(); }

int ssBEEP98::Init(uint32_t clock, int output_rate, int i8253) {
  const int rate = output_rate;
  // 32768 is 2^20 / 32, one period spread over the sub-steps. A rate of 0 keeps the default scale.
  if (rate != 0) scale_ = 32768.0 / double(rate);
  clock_hz_ = clock;
  clock_ = clock;
  name_ = i8253 ? "I8253 BEEP #0" : "uPD8253C BEEP #0";
  chip_init_channel_label(channel_, name_.c_str(), 0, 0);
  SetMuteMask(0);
  return 1;
}

void ssBEEP98::SetDivider(uint32_t divider) {
  divider &= 0xFFFF;
  if (uint32_t(image_[0] | image_[1] << 8) == divider) return;
  image_[0] = uint8_t(divider);
  image_[1] = uint8_t(divider >> 8);
  // At 2457600 Hz a divider of 2400 gives 1024 Hz, and at 44100 frames per second a step of 760.
  const double hz = double(clock_hz_) / double(divider ? divider : kFullCount);
  step_ = uint32_t(hz * scale_);
  channel_.note = note_from_frequency(hz);
  channel_.SetLevel(Sounding() ? 127 : 0);
}

void ssBEEP98::ShowKey() {
  if (Sounding()) {
    channel_.KeyOn();
    channel_.SetLevel(127);
  } else {
    channel_.KeyOff();
    channel_.SetLevel(0);
  }
}

void ssBEEP98::SetGateOff(uint8_t value) {
  gate_off_ = value != 0;
  image_[3] = value;
  ShowKey();
}

void ssBEEP98::SetBeepOff(uint8_t value) {
  beep_off_ = value != 0;
  image_[2] = value;
  ShowKey();
}

int ssBEEP98::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kImageSize, dest, max_len, start);
}

void ssBEEP98::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  if (gate_off_) return;  // the counter stands still
  // A muted or switched-off beep still advances its phase, unlike a closed gate.
  const bool audible = !beep_off_ && !(GetMuteMask() & 1);
  for (unsigned i = 0; i < frames; ++i) {
    int sample = 0;
    for (int k = 0; k < kOversampling; ++k)
      sample += ((phase_ + uint32_t(k) * step_) & kWaveBit) ? kSubStepLevel : -kSubStepLevel;
    // The 32-bit wrap is a whole number of periods, so it causes no jump in the wave.
    phase_ += kOversampling * step_;
    if (audible) out[i] = int16_t(sample);
  }
}
