/*
 * A control write copies the chosen waveform out of the channel's ROM, and Render loops that copy
 * at a speed set by the period, adding both channels into one mono buffer. A new period is heard
 * only after two calls in order, SetLatchedPeriod and then Trigger.
 */
#include "sound/chips/k005289.h"

#include <algorithm>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

using namespace k005289;

ss005289::ss005289() {
  name_ = "005289";
  register_area_size_ = 0;
}

bool ss005289::Init(uint32_t clock, int output_rate, const uint8_t* rom_a, size_t size_a, const uint8_t* rom_b,
                    size_t size_b) {
  clock_ = clock;
  rate_ = uint32_t(output_rate);
  internal_clock_ = clock + 1000;
  rom_[0] = ssRomView(rom_a, size_a);
  rom_[1] = ssRomView(rom_b, size_b);
  for (int c = 0; c < kChannels; ++c) {
    channels_[c] = Channel{};
    chip_init_channel(info_[c], "0005289", c + 1, "%s #%d", 0, 0);
  }
  const double f = double(internal_clock_);
  build_period_note_table(note_table_, 4096, [f](int p) { return f / (32.0 * p); });
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ss005289::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

void ss005289::WriteControl(int channel, uint8_t value) {
  if (channel < 0 || channel >= kChannels) return;
  Channel& ch = channels_[channel];
  ch.volume = kVolumeCurve[value & 15];
  ch.waveform = uint8_t(value >> 5);
  const uint64_t base = uint64_t(ch.waveform) * kWaveSteps;
  // Value 0x60 selects waveform 3, bytes 96-127. Render reads only this copy, so a channel plays
  // zeros until its first control write.
  for (int i = 0; i < kWaveSteps; ++i) ch.wave[i] = rom_[channel].At(base + i);
  ssChannelInfo& info = info_[channel];
  if (ch.volume) {
    info.SetLevel((value & 15) * 8);
    info.KeyOn();
  } else {
    for (auto& l : info.levels) l = 0;
    info.KeyOff();
  }
}

void ss005289::SetLatchedPeriod(int channel, uint32_t period) {
  // A period of 4096 is stored as 0, which Render treats as silence. The mask also keeps Trigger's
  // index inside the 4096-entry note table.
  if (channel >= 0 && channel < kChannels) channels_[channel].latched = uint16_t(period & 0xFFF);
}

void ss005289::Trigger(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  Channel& ch = channels_[channel];
  // The phase is left alone, so the waveform carries on from its current step at the new pitch.
  ch.period = ch.latched;
  info_[channel].note = note_table_[ch.period];
}

void ss005289::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0]) return;
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  const uint64_t mute = mute_mask_.load(std::memory_order_relaxed);
  // Dividing by a 32nd of the output rate accounts for the 32 steps per waveform. At 48000 Hz this
  // is 1500; an internal clock of 1536000 and period 128 give 375 Hz, hence a step of 16384, a
  // quarter waveform step per frame.
  const float rate = float(rate_ / 32);
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channels_[c];
    // A zero period must not reach the division below.
    if (!ch.volume || !ch.period) continue;
    // Steps of 1/65536 waveform step per output frame; the waveform runs at
    // internal clock / (32 x period) Hz.
    const uint32_t step =
        uint32_t(float(internal_clock_) / float(ch.period * kWaveSteps) * 65536.0f / rate);
    if (mute & (uint64_t(1) << c)) {
      // Equals stepping frame by frame; 32-bit wrap is harmless because 65536 steps are a whole
      // number of waveforms.
      ch.phase += step * frames;
      continue;
    }
    const int volume = ch.volume;
    for (unsigned f = 0; f < frames; ++f) {
      // Both channels at full level reach 2 x 255 x 15 = 7650, so the sum needs no clamp.
      out[f] = int16_t(out[f] + volume * (ch.wave[(ch.phase >> 16) & 31] & 15));
      ch.phase += step;
    }
  }
}
