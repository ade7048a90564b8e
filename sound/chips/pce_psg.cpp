/*
 * Mixes the PSG channels into a 32-bit stereo block, choosing noise, direct samples (DDA), the
 * LFO-modulated wave or the plain wave for each channel. Write decodes registers into Channel
 * state, with register 0 selecting the channel that registers 2 to 7 then reach, and keeps a
 * register image that the period decoding reads back. Levels are held as attenuations: main
 * balance, channel balance and channel volume add up to one index into the volume table. Init
 * builds the tables and the phase step from clock and output rate, so it has to run before Render.
 */
#include "sound/chips/pce_psg.h"

#include <algorithm>
#include <cmath>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace pce_psg {

// Each step divides the amplitude by 10^0.065, about 1.16: entry 0 is 32768, entry 10 is 7336, and
// entries from 75 on are 0.
void build_volume_table(int table[kVolumeSteps]) {
  // 0.65 dB per step; the last entries round to 0.
  for (int k = 0; k < kVolumeSteps; ++k)
    table[k] = static_cast<int>(32768.0 / std::pow(10.0, 0.065 * k) + 0.5);
}

// A shift register runs with feedback 0xC000, and the output b flips whenever its two lowest bits
// differ. Each entry takes b before the flip, so entries 0 to 7 are 2, entry 8 is 20 and entry 9
// is 2 again.
void build_noise_table(int table[kNoiseLength]) {
  uint32_t a = 0x100;
  int b = 0;
  for (int i = 0; i < kNoiseLength; ++i) {
    table[i] = b ? 20 : 2;
    if ((a + 1) & 2) b ^= 1;
    if (a & 1) a ^= 0xC000;
    a >>= 1;
  }
}

// A 32-sample wave at period i repeats clock / 32 / i times a second: clock 3579545 and period 254
// give about 440 Hz. Entry 0 is done apart because period 0 counts as 4096.
void build_note_table(uint8_t table[4096], uint32_t clock) {
  const double base = double(clock) / 32.0;
  table[0] = note_from_frequency(base / 4096.0);
  for (int i = 1; i < 4096; ++i) table[i] = note_from_frequency(base / i);
}

}  // namespace pce_psg

namespace {

using namespace pce_psg;

// A balance nibble of 15 is full level; each step down is two table steps.
constexpr int balance_attenuation(int nibble) { return 2 * (15 - nibble); }

// Level bytes of the meter: four per attenuation step below the 31 cap.
constexpr int meter_level(int sum) { return std::min((31 - sum) * 4, 127); }

constexpr uint8_t kChannelOn = 0x80;
constexpr uint8_t kDda = 0x40;
constexpr uint8_t kLfoReset = 0x80;  // LFO control bit 7: LFO on, channel 2 silent

}  // namespace

// The noise sequence is the same for every chip: built once, shared.
const int* ssPCEPSG::NoiseTable() {
  // The static initializer runs once even with several threads, and the array is never freed, so
  // each chip can keep the plain pointer.
  static const auto* const table = [] {
    auto* t = new int[kNoiseLength];
    build_noise_table(t);
    return t;
  }();
  return table;
}

ssPCEPSG::ssPCEPSG() : noise_table_(NoiseTable()) {
  name_ = "HuC6280";
  register_area_size_ = kImageSize;
}

bool ssPCEPSG::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  rate_ = output_rate;
  if (rate_ <= 0) rate_ = 44100;
  main_left_ = main_right_ = 0;
  lfo_control_ = 0;
  // The phase advance per output frame for period 1; the wave renderers divide it by the period.
  // Clock 3579545 at 44100 Hz gives 10638959, so period 254 advances 41885 a frame.
  step_ = static_cast<int>(double(clock) * 131072.0 / double(rate_));
  for (int c = 0; c < kChannels; ++c) {
    ResetChannel(channel_[c]);
    chip_init_channel(channels_[c], "HuC6280", c + 1, "%s Ch%d", 1);
  }
  build_note_table(note_table_, clock);
  // The LFO depth scales channel 2's signed sample by 0, 1, 4 or 16.
  for (int j = 0; j < 256; ++j) {
    // The index is the sample's byte pattern, so the cast restores the sign: 0xF0 is -16 and gives
    // -256 at depth 3.
    const int s = static_cast<int8_t>(j);
    lfo_depth_[0][j] = 0;
    lfo_depth_[1][j] = s;
    lfo_depth_[2][j] = 4 * s;
    lfo_depth_[3][j] = 16 * s;
  }
  build_volume_table(volume_table_);
  SetMuteMask(0);
  return true;
}

void ssPCEPSG::ResetChannel(Channel& ch) {
  ch = Channel{};
  std::fill(std::begin(ch.wave), std::end(ch.wave), int8_t(16));
}

ssChannelInfo* ssPCEPSG::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssPCEPSG::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kImageSize, dest, max_len, start);
}

uint8_t ssPCEPSG::Read(int reg) const { return reg >= 0 && reg < kRegisters ? mirror_[reg] : 0xFF; }

void ssPCEPSG::Write(int reg, uint8_t data) {
  if (reg < 0 || reg >= kRegisters) return;
  mirror_[reg] = data;
  switch (reg) {
    case 0: {
      const int c = data & 7;
      selected_ = c >= kChannels ? c - 2 : c;  // 6 and 7 reach channels 5 and 6
      image_[0] = data;
      return;
    }
    case 1:
      main_left_ = balance_attenuation(data >> 4);
      main_right_ = balance_attenuation(data & 15);
      image_[1] = data;
      return;
    case 8:
      lfo_frequency_ = data;
      image_[8] = data;
      return;
    case 9:
      if (data & kLfoReset) lfo_phase_ = 0;
      lfo_control_ = data;
      image_[9] = data;
      return;
    default:
      // The image is stored first because WriteChannel joins the two period halves from it.
      image_[16 * selected_ + reg] = data;
      WriteChannel(channel_[selected_], selected_, reg, data);
      return;
  }
}

void ssPCEPSG::WriteChannel(Channel& ch, int c, int reg, uint8_t data) {
  switch (reg) {
    case 2:
    case 3: {
      // Either half takes effect at once, combined with the other half's last value: 0xFE in
      // register 2 and 0 in register 3 make 254.
      const int x = ((image_[16 * c + 3] & 15) << 8) | image_[16 * c + 2];
      // 0 counts as 4096; 1 stops the channel's phase.
      ch.period = x == 0 ? 4096 : (x == 1 ? 0 : x);
      channels_[c].note = note_table_[x];
      break;
    }
    case 4:
      // This compares with the old control byte, so it has to come before the assignment below.
      // Leaving DDA restarts waveform writing at sample 0.
      if ((ch.control & kDda) && !(data & kDda)) ch.write_index = 0;
      ch.control = data & 0xC0;
      ch.volume = 31 - (data & 31);
      if ((data & 0xC0) == kDda) ch.write_index = 0;
      break;
    case 5: {
      const int l = data >> 4, r = data & 15;
      ch.balance_left = balance_attenuation(l);
      ch.balance_right = balance_attenuation(r);
      channels_[c].pan = chip_pan_from_levels(l, r, 16);
      break;
    }
    case 6: {
      // DDA on with the channel off: the first write after it clears the
      // waveform to the mid level.
      if ((ch.control & 0xC0) == kDda && ch.write_index == 0)
        std::fill(std::begin(ch.wave), std::end(ch.wave), int8_t(16));
      const int8_t h = static_cast<int8_t>((data & 31) - 16);
      // Waveform writes land only while the channel is off; a running channel keeps its wave and
      // write index. The 5-bit value is stored signed, 0 to 31 becoming -16 to 15.
      if (!(ch.control & kChannelOn)) {
        ch.wave[ch.write_index] = h;
        image_[kWaveImage + 32 * c + ch.write_index] = data;
        ch.write_index = (ch.write_index + 1) & 31;
      }
      if (ch.control & kDda) {
        ch.dda = h;
        image_[kWaveImage + 32 * c] = data;
      }
      break;
    }
    case 7:
      // Only the last two channels have noise. A value of 31 gives frequency 0, which RenderNoise
      // treats as no division.
      if (c >= 4) {
        ch.noise_enable = data & 0x80;
        ch.noise_frequency = 31 - (data & 31);
      }
      break;
    default:
      break;
  }
}

void ssPCEPSG::ShowLevels(int c, int left_sum, int right_sum) {
  ssChannelInfo& info = channels_[c];
  const int l = std::min(left_sum, 31), r = std::min(right_sum, 31);
  // Sums of 31 or more show as silence in the view, though Render still mixes the channel at its
  // table level. Sum 0 shows 124 and sum 30 shows 4.
  if (l == 31 && r == 31) {
    info.levels[0] = 0;
    info.levels[1] = 0;
    info.KeyOff();
    return;
  }
  info.levels[0] = uint8_t(meter_level(l));
  info.levels[1] = uint8_t(meter_level(r));
  info.KeyOn();
}

void ssPCEPSG::RenderNoise(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible) {
  const uint32_t inc = uint32_t((ch.noise_frequency ? step_ / ch.noise_frequency : step_) / 64);
  uint32_t phase = ch.noise_phase;
  for (unsigned i = 0; i < frames; ++i) {
    if (audible) {
      // The index has no mask: the phase wraps at 32 bits, so the table must cover every value the
      // shift can yield.
      const int v = noise_table_[phase >> kPhaseShift];
      out[2 * i] += v * t / 44;
      out[2 * i + 1] += v * u / 44;
    }
    phase += inc;
  }
  ch.noise_phase = phase;
}

void ssPCEPSG::RenderDda(const Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible) {
  // DDA has no phase to keep moving, so a muted channel needs no work. The level is constant for
  // the whole block.
  if (!audible) return;
  const int l = ch.dda * t / 64, r = ch.dda * u / 64;
  for (unsigned i = 0; i < frames; ++i) {
    out[2 * i] += l;
    out[2 * i + 1] += r;
  }
}

void ssPCEPSG::RenderWave(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible) {
  const uint32_t inc = ch.period ? uint32_t(step_ / ch.period) : 0;
  uint32_t phase = ch.phase;
  if (audible) {
    for (unsigned i = 0; i < frames; ++i) {
      const int s = ch.wave[(phase >> kPhaseShift) & 31];
      out[2 * i] += s * t / 64;
      out[2 * i + 1] += s * u / 64;
      phase += inc;
    }
  } else {
    // Equals the loop's repeated additions, since unsigned arithmetic wraps alike; the wave
    // resumes in step after unmuting.
    phase += inc * frames;
  }
  ch.phase = phase;
}

// Channel 1 under the LFO: its period moves with channel 2's waveform, read
// at the LFO's own rate (channel 2's period times the LFO frequency).
void ssPCEPSG::RenderModulated(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible) {
  const Channel& lfo = channel_[1];
  const int* depth = lfo_depth_[lfo_control_ & 3];
  // A zero period or LFO frequency stops the LFO phase instead of dividing by zero.
  const int lfo_divisor = lfo.period * lfo_frequency_;
  const uint32_t lfo_inc = lfo_divisor ? uint32_t(step_ / lfo_divisor) : 0;
  uint32_t phase = ch.phase;
  for (unsigned i = 0; i < frames; ++i) {
    const int s = ch.wave[(phase >> kPhaseShift) & 31];
    if (audible) {
      out[2 * i] += s * t / 64;
      out[2 * i + 1] += s * u / 64;
    }
    // Muted frames run this too, because each step depends on the LFO sample at that frame. The
    // sum can reach 0, as with period 16, depth 1 and sample -16, and the phase then stands still
    // for that frame.
    const int m = ch.period + depth[uint8_t(lfo.wave[(lfo_phase_ >> kPhaseShift) & 31])];
    phase += m ? uint32_t(step_ / m) : 0;
    lfo_phase_ += lfo_inc;
  }
  ch.phase = phase;
}

void ssPCEPSG::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  // Channels add up unclamped: a wave sample of -16 at full level is -8192, so six of them pass
  // the 16-bit range.
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t muted = mute_mask_.load();
  // Modulation needs a nonzero depth and bit 2 clear; bit 7 separately silences channel 2.
  const bool lfo_on = (lfo_control_ & 3) && !(lfo_control_ & 4);
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channel_[c];
    ssChannelInfo& info = channels_[c];
    // Off, or channel 2 while the LFO takes it over: silent and frozen.
    if (!(ch.control & kChannelOn) || (c == 1 && (lfo_control_ & kLfoReset))) {
      info.levels[0] = 0;
      info.levels[1] = 0;
      info.KeyOff();
      continue;
    }
    const int left_sum = main_left_ + ch.balance_left + ch.volume;
    const int right_sum = main_right_ + ch.balance_right + ch.volume;
    ShowLevels(c, left_sum, right_sum);
    // Each balance adds at most 30 and the volume at most 31, so the index stays within 0 to 91.
    const int t = volume_table_[left_sum], u = volume_table_[right_sum];
    const bool audible = !((muted >> c) & 1);
    if (ch.noise_enable)
      RenderNoise(ch, out, frames, t, u, audible);
    else if (ch.control & kDda)
      RenderDda(ch, out, frames, t, u, audible);
    else if (c == 0 && lfo_on)
      RenderModulated(ch, out, frames, t, u, audible);
    else
      RenderWave(ch, out, frames, t, u, audible);
  }
}
