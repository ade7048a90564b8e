/*
 * Turns address and data port writes into channel, noise and envelope settings, and renders them
 * by counting down in units of the output rate. WriteAddress picks the register that the next
 * WriteData changes, and can itself clock an envelope. In Render each channel's counter toggles
 * its square wave, and channels 1 and 4 also step the envelope of their group of three.
 * StepEnvelope leaves its result in the channels, where the mixing loop multiplies it with the
 * amplitude.
 */
#include "sound/chips/saa1099.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

using EnvelopeTable = std::array<std::array<uint8_t, 64>, 8>;

// The eight envelope shapes over 64 steps: silence, maximum, single decay,
// repeated decay, single triangle, repeated triangle, single attack,
// repeated attack.
constexpr EnvelopeTable build_envelopes() {
  EnvelopeTable t{};
  for (int i = 0; i < 64; ++i) {
    const int up = i & 15, down = 15 - (i & 15);
    // The triangle has a period of 32 steps: step 5 gives 5, step 20 gives 15 - 4 = 11, and the
    // peak of 15 stands for steps 15 and 16.
    const int tri = (i & 31) < 16 ? (i & 15) : 15 - (i & 15);
    t[0][i] = 0;
    t[1][i] = 15;
    t[2][i] = uint8_t(i < 16 ? down : 0);
    t[3][i] = uint8_t(down);
    t[4][i] = uint8_t(i < 32 ? tri : 0);
    t[5][i] = uint8_t(tri);
    t[6][i] = uint8_t(i < 16 ? up : 0);
    t[7][i] = uint8_t(up);
  }
  return t;
}
constexpr EnvelopeTable kEnvelopes = build_envelopes();

// Register nibble to amplitude: 2048 n - 1 from n = 1.
constexpr int amplitude(int n) { return n ? 2048 * n - 1 : 0; }

// Display pitch: (31250 << octave) / (511 - frequency) Hz.
constexpr double kNoteBase = 31250.0;

}  // namespace

ssSAA1099::ssSAA1099() = default;

bool ssSAA1099::Init(uint32_t clock, int output_rate) {
  master_clock_ = clock;
  clock_ = clock;
  output_rate_ = output_rate;
  name_ = "SAA1099";
  std::memset(mirror_, 0, sizeof(mirror_));
  for (int c = 0; c < kChannels; ++c) chip_init_channel(channels_[c], "SAA1099", c, "%s #%d", 1, 0);
  ssSoundChip::SetMuteMask(0);
  return true;
}

double ssSAA1099::ChannelFrequency(int c) const {
  const Channel& ch = ch_[c];
  // This is the number of level toggles per second, twice the frequency of the square wave. The
  // divisor stays within 256-511 because frequency is a byte. At the default clock, octave 4 and
  // frequency 0 give 27964 * 16 / 511, about 875 toggles.
  return double((int64_t(2 * master_clock_) / 512) << ch.octave) / (511.0 - ch.frequency);
}

void ssSAA1099::UpdateNote(int c) {
  channels_[c].note = note_from_frequency(double(int64_t(kNoteBase) << ch_[c].octave) / (511.0 - ch_[c].frequency));
}

void ssSAA1099::UpdateStatus(int c) {
  if (ch_[c].frequency_enable && (ch_[c].amplitude[0] || ch_[c].amplitude[1]))
    channels_[c].KeyOn();
  else
    channels_[c].KeyOff();
}

// One envelope step: 0 to 63 once, then 32 to 63 over and over.
void ssSAA1099::StepEnvelope(int n) {
  EnvelopeGenerator& e = env_[n];
  if (!e.enabled) {
    // The mix divides by 16, so this value passes the amplitude unchanged, while a running
    // envelope reaches 15/16 at most.
    for (int c = 3 * n; c < 3 * n + 3; ++c) ch_[c].envelope[0] = ch_[c].envelope[1] = kNoEnvelope;
    return;
  }
  // Keeping bit 5 makes step 63 go to 32 instead of 0. The single shapes are 0 from there on, and
  // the repeated ones join up without a jump.
  e.step = uint8_t(((e.step + 1) & 0x3F) | (e.step & 0x20));
  const int v = kEnvelopes[e.mode][e.step];
  const int mask = e.three_bit ? 0xE : 0xF;
  const uint8_t left = uint8_t(v & mask);
  // The right side mirrors the left: level 13 in 3-bit mode gives 12 on the left and 2 on the
  // right.
  const uint8_t right = e.reverse_right ? uint8_t(mask & (15 - v)) : left;
  for (int c = 3 * n; c < 3 * n + 3; ++c) {
    ch_[c].envelope[0] = left;
    ch_[c].envelope[1] = right;
  }
}

void ssSAA1099::WriteAddress(uint8_t data) {
  selected_ = data & 0x1F;
  // Selecting either envelope register is the external clock, and it steps both generators that
  // use it, whichever address was written.
  if (selected_ == 0x18 || selected_ == 0x19) {
    for (int n = 0; n < 2; ++n)
      if (env_[n].external_clock) StepEnvelope(n);
  }
}

void ssSAA1099::WriteData(uint8_t data) {
  const uint8_t r = selected_;
  mirror_[r] = data;
  if (r <= 0x05) {
    Channel& ch = ch_[r];
    const int l = data & 0xF, rt = data >> 4;
    ch.amplitude[0] = amplitude(l);
    ch.amplitude[1] = amplitude(rt);
    ssChannelInfo& info = channels_[r];
    info.SetLevels(l * 8, rt * 8);
    UpdateStatus(r);
    // The display pan runs from 1 (left) over 10 (centre) to 19 (right). Left 9 and right 2 give 7
    // / 0.8 = 8.75, cut to 8, so pan 2. Two silent sides count as equal and show the centre.
    if (l == rt)
      info.pan = 10;
    else if (rt == 0)
      info.pan = 1;
    else if (l == 0)
      info.pan = 19;
    else
      info.pan = uint8_t(10 - std::clamp(int(std::trunc((l - rt) / 0.8)), -9, 9));
  } else if (r >= 0x08 && r <= 0x0D) {
    ch_[r - 8].frequency = data;
    UpdateNote(r - 8);
  } else if (r >= 0x10 && r <= 0x12) {
    // One register holds two octaves: 0x53 in register 0x11 sets channel 2 to octave 3 and channel
    // 3 to octave 5.
    const int c = 2 * (r - 0x10);
    ch_[c].octave = data & 7;
    ch_[c + 1].octave = (data >> 4) & 7;
    UpdateNote(c);
    UpdateNote(c + 1);
  } else if (r == 0x14) {
    for (int c = 0; c < kChannels; ++c) {
      ch_[c].frequency_enable = (data >> c) & 1;
      UpdateStatus(c);
    }
  } else if (r == 0x15) {
    for (int c = 0; c < kChannels; ++c) ch_[c].noise_enable = (data >> c) & 1;
  } else if (r == 0x16) {
    noise_params_[0] = data & 3;
    noise_params_[1] = (data >> 4) & 3;
  } else if (r == 0x18 || r == 0x19) {
    EnvelopeGenerator& e = env_[r - 0x18];
    e.reverse_right = data & 1;
    e.mode = (data >> 1) & 7;
    e.three_bit = (data >> 4) & 1;
    e.external_clock = (data >> 5) & 1;
    e.enabled = (data >> 7) & 1;
    e.step = 0;
  } else if (r == 0x1C) {
    all_enable_ = data & 1;
    if (!all_enable_)
      for (auto& info : channels_) info.KeyOff();
    sync_ = (data >> 1) & 1;
    if (sync_)
      for (auto& ch : ch_) ch.level = 0, ch.counter = 0;
  }
}

ssChannelInfo* ssSAA1099::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssSAA1099::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

void ssSAA1099::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  // While the chip is disabled no counter moves, so tones, noise and envelopes hold their state.
  if (!all_enable_) return;

  for (int n = 0; n < 2; ++n) {
    switch (noise_params_[n]) {
      case 0: noise_[n].freq = 2.0 * master_clock_ / 256; break;
      case 1: noise_[n].freq = 2.0 * master_clock_ / 512; break;
      case 2: noise_[n].freq = 2.0 * master_clock_ / 1024; break;
      // Noise generator 0 follows channel 0 and generator 1 follows channel 3. The rate is taken
      // once per call, so a pitch change during the block reaches the noise in the next one.
      default: noise_[n].freq = ch_[3 * n].freq; break;
    }
  }
  const uint64_t mute = GetMuteMask();
  for (unsigned i = 0; i < frames; ++i) {
    int left = 0, right = 0;
    for (int c = 0; c < kChannels; ++c) {
      Channel& ch = ch_[c];
      if (ch.freq == 0.0) ch.freq = ChannelFrequency(c);
      ch.counter -= ch.freq;
      while (ch.counter < 0) {
        // A new pitch is taken over only at a toggle, so the half wave under way keeps its old
        // length.
        ch.freq = ChannelFrequency(c);
        ch.counter += output_rate_;
        ch.level ^= 1;
        // Channels 1 and 4 clock their group's envelope.
        if ((c == 1 || c == 4) && !env_[c / 3].external_clock) StepEnvelope(c / 3);
      }
      // Muting skips only the mix; a muted channel 1 or 4 must still clock its group's envelope.
      if ((mute >> c) & 1) continue;
      const int q = ch.level & 1;
      const int noise = int(noise_[c / 3].shift & 1);
      // t is a divisor: 0 is silence, 1 full level and 2 half level. With tone and noise both on,
      // the high half of the square drops to half level whenever the noise bit is set.
      int t = 0;
      if (ch.noise_enable && ch.frequency_enable)
        t = q * (noise ? 2 : 1);
      else if (ch.noise_enable)
        t = noise;
      else if (ch.frequency_enable)
        t = q;
      if (t) {
        left += (ch.amplitude[0] * ch.envelope[0] / 16) / t;
        right += (ch.amplitude[1] * ch.envelope[1] / 16) / t;
      }
    }
    for (Noise& nz : noise_) {
      nz.counter -= nz.freq;
      while (nz.counter < 0) {
        nz.counter += output_rate_;
        // A register of all zeros would feed back zeros for ever; the start value of all ones
        // avoids that.
        nz.shift = (nz.shift << 1) | (((nz.shift >> 17) ^ (nz.shift >> 10)) & 1);
      }
    }
    // A channel gives at most 30719, so dividing the sum of six by 6 keeps the output within 16
    // bits without a clamp.
    out[2 * i] = left / 6;
    out[2 * i + 1] = right / 6;
  }
}
