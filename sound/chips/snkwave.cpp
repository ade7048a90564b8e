/*
 * Turns register writes into a stepped 16-entry waveform and brings it to the output rate. Write
 * keeps the register image, the frequency and the wave; Render counts native samples in 32.32
 * fixed point, pushes one NextSample result into the resampler for each that falls due, then reads
 * one output per frame. Init has to run first, since Render gives silence while there is no
 * resampler.
 */
#include "sound/chips/snkwave.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/resampler.h"

namespace {

constexpr uint64_t kOneSample = uint64_t(1) << 32;

}  // namespace

ssSNKWave::ssSNKWave() { register_area_size_ = kRegisters; }

ssSNKWave::~ssSNKWave() { resampler_free(resampler_); }

bool ssSNKWave::Init(uint32_t clock, int output_rate) {
  const uint32_t rate = uint32_t(output_rate);
  name_ = "SNKWave";
  native_rate_ = clock >> 8;
  frequency_ = counter_ = position_ = 0;
  chip_init_channel_label(info_, "SNKWave", 0, 0);
  info_.levels[0] = info_.levels[1] = 127;
  clock_ = clock;
  ssSoundChip::SetMuteMask(0);
  // Native samples per output frame with 32 fractional bits, so output_rate must not be zero;
  // 22050 Hz native at 44100 Hz gives one half, 2^31.
  step_ = (uint64_t(native_rate_) << 32) / rate;
  resampler_free(resampler_);
  resampler_ = resampler_create(native_rate_, rate, 1);
  resampler_reset(resampler_);
  return true;
}

void ssSNKWave::Write(int reg, uint8_t value) {
  image_[reg & (kRegisters - 1)] = value;
  switch (reg) {
    case 0:
      frequency_ = (frequency_ & 0x03F) | ((value >> 2) << 6);
      break;
    case 1:
      frequency_ = (frequency_ & 0xFC0) | (value & 0x3F);
      break;
    case 2: case 3: case 4: case 5: {
      // Two 3-bit samples; the second half of the wave is the first half
      // mirrored and inverted.
      const int k = reg - 2;
      // Writing 0x2B to register 2 gives 5 and 3: entries 0 and 1 become 80 and 48, entries 15 and
      // 14 become -81 and -49.
      wave_[2 * k] = int16_t(((value >> 3) & 7) * 16);
      wave_[2 * k + 1] = int16_t((value & 7) * 16);
      wave_[15 - 2 * k] = int16_t(~wave_[2 * k]);
      wave_[14 - 2 * k] = int16_t(~wave_[2 * k + 1]);
      return;
    }
    default:
      break;
  }
  if (reg >= 0 && reg < kRegisters) UpdateView();
}

// Frequency 0 shows a key-on with the note left as it is; 4095 is the
// generator switched off.
void ssSNKWave::UpdateView() {
  if (frequency_ == kOff) {
    info_.KeyOff();
    return;
  }
  if (frequency_ != 0) {
    const int64_t hz = (int64_t(frequency_) * native_rate_) >> 20;
    info_.note = note_from_frequency(double(std::max<int64_t>(hz, 0)));
  }
  info_.KeyOn();
}

int ssSNKWave::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kRegisters, dest, max_len, start);
}

// The waveform summed over 256 ticks, stepping on whenever the step's
// 4096 - frequency ticks run out.
int32_t ssSNKWave::NextSample() {
  if (frequency_ == kOff) return 0;
  int t = kTicksPerSample;
  int16_t sum = 0;
  for (;;) {
    const int r = kSteps - counter_;
    // At frequency 4000 a step lasts 96 ticks, so a sample that begins on a fresh step takes 96,
    // 96 and 64 ticks from three entries and leaves counter_ at 4064.
    if (t < r) {
      counter_ += t;
      sum = int16_t(sum + wave_[position_] * t);
      break;
    }
    const int old = position_;
    // A new frequency is picked up only here, so the step in progress keeps its length.
    counter_ = frequency_;
    position_ = (position_ + 1) & 15;
    sum = int16_t(sum + r * wave_[old]);
    if (r == t) break;
    t -= r;
  }
  // Muting comes after the stepping, so the wave keeps its phase while muted.
  return (GetMuteMask() & 1) ? 0 : sum;
}

void ssSNKWave::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + frames, 0);
  if (!resampler_) return;
  for (unsigned i = 0; i < frames; ++i) {
    accumulator_ += step_;
    while (accumulator_ > kOneSample - 1) {
      accumulator_ -= kOneSample;
      resampler_push(resampler_, 0, NextSample());
    }
    out[i] = int32_t(resampler_output(resampler_, 0));
  }
}
