#include "sound/chips/msm5232.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/chip_level.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Periods of one octave from C (506) to the next C (253).
constexpr uint16_t kOctave[13] = {506, 478, 451, 426, 402, 379, 358, 338, 319, 301, 284, 268, 253};

// Codes 0-12 are the lowest octave (shift 7) from 506; codes 13-84 repeat
// 478-253 in groups of twelve with shifts 6 down to 1; codes 85 and 86 stay
// at the top note, and code 87 is period 13 at shift 7.
constexpr auto make_pitch_table() {
  struct {
    ssMSM5232::Pitch v[ssMSM5232::kPitchCodes];
  } t{};
  for (int i = 0; i < 13; ++i) t.v[i] = {kOctave[i], 7};
  for (int g = 0; g < 6; ++g)
    for (int i = 0; i < 12; ++i) t.v[13 + 12 * g + i] = {kOctave[i + 1], uint8_t(6 - g)};
  t.v[85] = t.v[86] = {253, 1};
  t.v[87] = {13, 7};
  return t;
}
constexpr auto kPitch = make_pitch_table();

// Capacitor time constants: the attack charges in 1400, the decay
// discharges in 28750 (x 6.25 for rates 8-15) times 2^rate, relative to
// the reference clock.
constexpr double kAttackBase = 1400.0;
constexpr double kDecayBase = 28750.0;
constexpr double kSlowDecay = 6.25;

constexpr uint32_t kFrameUnits = 65536;  // one output frame in tone-counter units
constexpr int kHalfFrame = 32768;
// Shortest tone period: keeps the per-frame step loop bounded for any clock
// (real clocks give periods of well over a thousand).
constexpr int kMinPeriod = 256;

constexpr uint32_t kNoiseTaps = 0x24000;
constexpr uint32_t kNoiseOut = 1u << 16;

// The counter decrement of one envelope frame: x / rate, kept in a range
// where the arithmetic below stays exact.
int64_t envelope_drop(double x, double rate) {
  const double d = std::trunc(x / rate);
  if (!(d > 0)) return 0;  // also a zero or negative rate's NaN
  return int64_t(std::min(d, 1e12));
}

}  // namespace

ssMSM5232::Pitch ssMSM5232::PitchOf(int code) { return kPitch.v[std::clamp(code, 0, kPitchCodes - 1)]; }

ssMSM5232::ssMSM5232() { register_area_size_ = kRegisters; }

// ---- set-up --------------------------------------------------------------------------

bool ssMSM5232::Init(uint32_t clock, int output_rate, const double capacitors[kChannels]) {
  rate_ = uint32_t(output_rate);
  clock_ = clock;
  name_ = "MSM5232";
  BuildTables();
  for (int c = 0; c < kChannels; ++c) {
    capacitors_[c] = capacitors ? capacitors[c] : 0.0;
    Channel& ch = channels_[c];
    ch.env.attack_rate = attack_table_[0] * capacitors_[c];
    ch.env.decay_rate = ch.env.release_rate = decay_table_[0] * capacitors_[c];
    ch.env.section = kIdle;
    ch.env.value = 0;
    ch.pitch = -1;
    chip_init_channel(info_[c], "MSM5232", c, "%s Ch%d", 1, 0);
  }
  for (int c = 0; c < kChannels; ++c) {
    Write(c, 0x80);
    Write(c, 0x00);
  }
  noise_ = Noise{};
  for (Group& g : groups_) g = Group{};
  ssSoundChip::SetMuteMask(0);
  return true;
}

void ssMSM5232::SetClock(uint32_t clock) {
  clock_ = clock;
  BuildTables();
}

void ssMSM5232::BuildTables() {
  const double tone = clock_ ? std::trunc(double(rate_) * kFrameUnits / clock_) : 0.0;
  tone_step_ = int(std::min(tone, 1e9));
  noise_step_ = int(std::min(std::trunc(double(clock_) / rate_ * 512.0), 1e9));
  const double scale = clock_ / kReferenceClock;
  for (int i = 0; i < 8; ++i) {
    attack_table_[i] = std::ldexp(1.0, i) / scale * kAttackBase;
    decay_table_[i] = std::ldexp(1.0, i) / scale * kDecayBase;
    decay_table_[i + 8] = kSlowDecay * std::ldexp(1.0, i) / scale * kDecayBase;
  }
}

// ---- registers -----------------------------------------------------------------------

void ssMSM5232::KeyTone(int c, uint8_t data) {
  Channel& ch = channels_[c];
  const int code = data & 0x7F;
  if (code != ch.pitch) {
    ch.pitch = code;
    const Pitch p = PitchOf(code);
    ch.period = std::max(kMinPeriod, int((uint32_t(p.period) * uint32_t(tone_step_)) >> 1));
    int shift = p.shift;
    for (int f = 0; f < kFootages; ++f) {
      ch.mask[f] = uint8_t(1u << shift);
      shift = std::max(0, shift - 1);
    }
  }
  ch.mode = 0;
  ch.env.section = kAttack;
  info_[c].SetLevel(127);
  info_[c].note = uint8_t(code - 1);
  info_[c].KeyOn();
}

void ssMSM5232::Write(int address, uint8_t data) {
  const int reg = address & 0x0F;
  if (reg >= 14) return;
  mirror_[reg] = data;
  if (reg < kChannels) {
    Channel& ch = channels_[reg];
    if (!(data & 0x80)) {
      ch.env.section = ch.env.arm ? kDecay : kRelease;
      info_[reg].KeyOff();
    } else if (data >= kNoiseCode) {
      ch.mode = 1;
      ch.env.section = kAttack;
      info_[reg].SetLevel(127);
      info_[reg].note = ssChannelInfo::kDefaultNote;
      info_[reg].KeyOn();
    } else {
      KeyTone(reg, data);
    }
    return;
  }
  const int g = reg & 1;
  Channel* group = &channels_[4 * g];
  switch (reg) {
    case 8:
    case 9:
      for (int k = 0; k < 4; ++k) group[k].env.attack_rate = attack_table_[data & 7] * capacitors_[4 * g + k];
      break;
    case 10:
    case 11:
      for (int k = 0; k < 4; ++k) group[k].env.decay_rate = decay_table_[data & 15] * capacitors_[4 * g + k];
      break;
    default:  // 12, 13
      groups_[g].control = data;
      for (int k = 0; k < 4; ++k) group[k].env.arm = data & 0x10;
      for (int f = 0; f < kFootages; ++f) groups_[g].enable[f] = (data >> f) & 1 ? -1 : 0;
      break;
  }
}

// ---- ssSoundChip -------------------------------------------------------------------

void ssMSM5232::SetVolume(int output, int gain, int level) {
  if (output == 0 || output == 1) output_volume_[output] = ssChipLevel(level);
  else ssSoundChip::SetVolume(output, gain, level);
}

int16_t ssMSM5232::GetVolume(int output, int gain) {
  if (output == 0 || output == 1) return output_volume_[output];
  return ssSoundChip::GetVolume(output, gain);
}

ssChannelInfo* ssMSM5232::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

int ssMSM5232::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisters, dest, max_len, start);
}

// ---- rendering -----------------------------------------------------------------------

// The capacitor charges towards full level and discharges towards 0, each
// frame by (distance / rate) counter units; the value moves one step per
// output rate's worth of counter.
void ssMSM5232::StepEnvelope(Envelope& e) {
  const int64_t r = rate_;
  switch (e.section) {
    case kAttack:
      if (e.value < kEnvelopeFull) {
        int64_t counter = e.counter - envelope_drop(kEnvelopeFull - e.value, e.attack_rate);
        if (counter <= 0) {
          const int64_t n = 1 - counter / r;
          counter += n * r;
          e.value = int(std::min<int64_t>(e.value + n, kEnvelopeFull));
        }
        e.counter = int(counter);
      }
      if (!e.arm && e.value >= kDecayThreshold) e.section = kDecay;
      break;
    case kDecay:
    case kRelease:
      if (e.value <= 0) {
        e.section = kIdle;
        break;
      } else {
        int64_t counter =
            e.counter - envelope_drop(e.value, e.section == kDecay ? e.decay_rate : e.release_rate);
        if (counter <= 0) {
          const int64_t n = 1 - counter / r;
          counter += n * r;
          e.value = int(std::max<int64_t>(e.value - n, 0));
        }
        e.counter = int(counter);
      }
      break;
    default:
      return;  // idle: the volume keeps its last value
  }
  if (e.section != kIdle) e.volume = e.value / 16;
}

// A group's four channels: each footage's high time within the frame, centred
// and scaled by the envelope, summed over the enabled footages.
int32_t ssMSM5232::MixGroup(int g, uint64_t muted) {
  const Group& group = groups_[g];
  int32_t total = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = 4 * g + k;
    Channel& ch = channels_[c];
    // A muted channel, or one at volume 0, adds nothing: only its tone
    // counters run on.
    if (((muted >> c) & 1) || ch.env.volume == 0) {
      if (ch.mode == 0) {
        ch.count -= int(kFrameUnits);
        while (ch.count <= 0) {
          ch.count += ch.period;
          ++ch.step;
        }
      }
      continue;
    }
    int32_t out[kFootages];
    if (ch.mode == 0) {
      for (int f = 0; f < kFootages; ++f) out[f] = (ch.step & ch.mask[f]) ? ch.count : 0;
      ch.count -= int(kFrameUnits);
      while (ch.count <= 0) {
        ch.count += ch.period;
        ++ch.step;
        for (int f = 0; f < kFootages; ++f)
          if (ch.step & ch.mask[f]) out[f] += ch.period;
      }
      for (int f = 0; f < kFootages; ++f)
        if (ch.step & ch.mask[f]) out[f] -= ch.count;
    } else {
      for (int f = 0; f < kFootages; ++f) out[f] = (noise_.clocks >> (3 - f)) & 1 ? int32_t(kFrameUnits) : 0;
    }
    const int32_t volume = ch.env.volume;
    for (int f = 0; f < kFootages; ++f)
      if (group.enable[f]) total += ((out[f] - kHalfFrame) * volume) >> 16;
  }
  return std::clamp(total * 2, -32768, 32767);
}

void ssMSM5232::StepNoise() {
  noise_.counter += uint32_t(noise_step_);
  uint32_t n = noise_.counter >> 16;
  noise_.counter &= 0xFFFF;
  while (n--) {
    const uint32_t old = noise_.reg & kNoiseOut;
    if (noise_.reg & 1) noise_.reg ^= kNoiseTaps;
    noise_.reg >>= 1;
    if ((noise_.reg & kNoiseOut) != old) ++noise_.clocks;
  }
}

void ssMSM5232::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs) return;
  int16_t* out[kGroups] = {};
  for (unsigned g = 0; g < kGroups && g < output_count; ++g) out[g] = static_cast<int16_t*>(outputs[g]);
  const uint64_t muted = GetMuteMask();
  for (unsigned i = 0; i < frames; ++i) {
    for (Channel& ch : channels_) StepEnvelope(ch.env);
    for (int g = 0; g < kGroups; ++g) {
      const int16_t v = int16_t(MixGroup(g, muted));
      if (out[g]) out[g][i] = v;
    }
    StepNoise();
  }
}
