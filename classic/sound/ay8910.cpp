#include "classic/sound/ay8910.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classic/sound/sound_core.h"

namespace {

constexpr int32_t kStep = 32768;  // time units per output sample
constexpr int64_t kMaxPeriod = 0x3FFFFFFF;  // keeps counter arithmetic inside 32 bits
constexpr double kStepRatio = 1.188502227;  // 1.5 dB between level steps

enum Reg {
  kFineA = 0, kCoarseA = 1, kFineB = 2, kCoarseB = 3, kFineC = 4, kCoarseC = 5,
  kNoisePeriod = 6, kEnable = 7, kLevelA = 8, kLevelB = 9, kLevelC = 10,
  kEnvFine = 11, kEnvCoarse = 12, kEnvShape = 13, kPortA = 14, kPortB = 15,
};

int32_t clamp_period(int64_t p) { return static_cast<int32_t>(std::min(p, kMaxPeriod)); }

// A latched period change keeps the phase: the counter moves by the change.
void retime(int32_t& count, int32_t& period, int32_t new_period) {
  int32_t old = period;
  period = new_period;
  int64_t c = int64_t(count) + new_period - old;
  count = c <= 0 ? 1 : clamp_period(c);
}

void build_mixer_table(ay8910_state* ay, double full_scale) {
  double x = full_scale;
  for (int i = 31; i > 0; --i) {
    ay->vol_table[i] = static_cast<uint32_t>(std::max(0.0, std::trunc(x + 0.5)));
    x /= kStepRatio;
  }
  ay->vol_table[0] = 0;
}

uint32_t fixed_level(const ay8910_state* ay, int value) {
  int v = value & 0x0F;
  return v ? ay->vol_table[2 * v + 1] : ay->vol_table[0];
}

void compute_update_step(ay8910_state* ay, uint32_t clock) {
  if (clock == 0) clock = 1;
  double half = double(clock / 2);
  double step = std::trunc((double(ay->sample_rate) * kStep * 8 + half) / clock);
  ay->update_step = static_cast<int32_t>(std::clamp(step, 1.0, double(kMaxPeriod / 4096)));
}

void announce_port(ay8910_port_write_fn out, uint8_t value) {
  if (out) out(0, value);
}

void apply_envelope_level(ay8910_state* ay) {
  for (int c = 0; c < 3; ++c) {
    if (ay->env[c]) ay->vol[c] = ay->vol_e;
  }
}

// Pre-pass: a counter that the slice will not wrap keeps its phase. A
// disabled tone stays high, so tone and noise off plays the level as DC.
void hold_counter(int32_t& count, int64_t span) {
  if (count <= span) count = clamp_period(count + span);
}

ay8910_state* instance_state(int n) {
  return static_cast<ay8910_state*>(chip_token(CHIP_TYPE_AY8910, n));
}

void write_address(int n, int data) {
  if (ay8910_state* ay = instance_state(n)) ay->register_latch = data & 15;
}

void write_data(int n, int data) {
  if (ay8910_state* ay = instance_state(n)) ay8910_write_reg(ay, ay->register_latch, data & 0xFF);
}

}  // namespace

ay8910_state* ay8910_start(void*, int instance, uint32_t clock, int output_count,
                           ay8910_port_read_fn port_a_in, ay8910_port_read_fn port_b_in,
                           ay8910_port_write_fn port_a_out, ay8910_port_write_fn port_b_out) {
  auto* ay = static_cast<ay8910_state*>(chip_mem_alloc(sizeof(ay8910_state)));
  if (!ay) return nullptr;
  std::memset(ay, 0, sizeof(*ay));
  ay->instance = instance;
  ay->output_count = output_count;
  ay->sample_rate = chip_current_context()->sample_rate;
  ay->port_a_in = port_a_in;
  ay->port_b_in = port_b_in;
  ay->port_a_out = port_a_out;
  ay->port_b_out = port_b_out;
  chip_stream_register(0, output_count, ay->sample_rate, ay, ay8910_update);
  for (int& p : ay->pan) p = 100;
  compute_update_step(ay, clock);
  build_mixer_table(ay, 0x7FFF);
  return ay;
}

void ay8910_reset(int instance) {
  ay8910_state* ay = instance_state(instance);
  if (!ay) return;
  ay->register_latch = 0;
  ay->rng = 1;
  ay->out[0] = ay->out[1] = ay->out[2] = 0;
  ay->out_n = 0xFF;
  ay->last_enable = -1;
  for (int r = 0; r <= kEnvShape; ++r) ay8910_write_reg(ay, r, 0);
  ay->ready = 1;
}

// Only the step changes: periods already latched keep the old step until
// their registers are written again.
void ay8910_set_clock(ay8910_state* ay, uint32_t clock) {
  if (ay) compute_update_step(ay, clock);
}

void ay8910_write_reg(ay8910_state* ay, int reg, int value) {
  reg &= 15;
  value &= 0xFF;
  ay->regs[reg] = uint8_t(value);
  switch (reg) {
    case kFineA: case kCoarseA: case kFineB: case kCoarseB: case kFineC: case kCoarseC: {
      int c = reg / 2;
      ay->regs[2 * c + 1] &= 0x0F;
      int64_t p = int64_t(ay->update_step) * (ay->regs[2 * c] + 256 * ay->regs[2 * c + 1]);
      retime(ay->count[c], ay->period[c], p ? clamp_period(p) : ay->update_step);
      break;
    }
    case kNoisePeriod: {
      // One shift per N period counts (8 N input clocks), period 0 as 1.
      ay->regs[reg] &= 0x1F;
      const int64_t p = int64_t(ay->update_step) * ay->regs[reg];
      retime(ay->count_n, ay->period_n, p ? clamp_period(p) : ay->update_step);
      break;
    }
    case kEnable:
      if (ay->last_enable == -1 || ((ay->last_enable ^ value) & 0x40))
        announce_port(ay->port_a_out, (value & 0x40) ? ay->regs[kPortA] : 0xFF);
      if (ay->last_enable == -1 || ((ay->last_enable ^ value) & 0x80))
        announce_port(ay->port_b_out, (value & 0x80) ? ay->regs[kPortB] : 0xFF);
      ay->last_enable = value;
      break;
    case kLevelA: case kLevelB: case kLevelC: {
      int c = reg - kLevelA;
      ay->regs[reg] &= 0x1F;
      ay->env[c] = ay->regs[reg] & 0x10;
      ay->vol[c] = ay->env[c] ? ay->vol_e : fixed_level(ay, ay->regs[reg]);
      break;
    }
    case kEnvFine: case kEnvCoarse: {
      int64_t p = int64_t(ay->update_step) * (ay->regs[kEnvFine] + 256 * ay->regs[kEnvCoarse]);
      retime(ay->count_e, ay->period_e, p ? clamp_period(p) : std::max(1, ay->update_step / 2));
      break;
    }
    case kEnvShape:
      ay->regs[reg] &= 0x0F;
      ay->attack = (ay->regs[reg] & 0x04) ? 31 : 0;
      if (!(ay->regs[reg] & 0x08)) {
        // Shapes 0-7 behave as the continue shapes with hold.
        ay->hold = 1;
        ay->alternate = ay->attack;
      } else {
        ay->hold = ay->regs[reg] & 0x01;
        ay->alternate = ay->regs[reg] & 0x02;
      }
      ay->count_e = ay->period_e > 0 ? ay->period_e : 1;
      ay->count_env = 31;
      ay->holding = 0;
      ay->vol_e = ay->vol_table[31 ^ ay->attack];
      apply_envelope_level(ay);
      break;
    case kPortA:
      if (ay->regs[kEnable] & 0x40) announce_port(ay->port_a_out, uint8_t(value));
      break;
    case kPortB:
      if (ay->regs[kEnable] & 0x80) announce_port(ay->port_b_out, uint8_t(value));
      break;
    default:
      break;
  }
}

void ay8910_set_mute_mask(ay8910_state* ay, int32_t mask) {
  if (ay) ay->mute_mask = mask;
}

void ay8910_set_pan(ay8910_state* ay, int left_a, int right_a, int left_b, int right_b, int left_c,
                    int right_c) {
  if (!ay) return;
  const int pans[6] = {left_a, right_a, left_b, right_b, left_c, right_c};
  std::copy(pans, pans + 6, ay->pan);
}

void ay8910_set_volume(ay8910_state* ay, double full_scale) {
  if (!ay) return;
  // The channels take the new levels at their next level write or
  // envelope step.
  build_mixer_table(ay, std::clamp(full_scale, 0.0, 2147483647.0 / 32768.0));
}

namespace {
void update_chunk(ay8910_state* ay, int32_t** outputs, int samples);
constexpr int kMaxChunk = 16384;  // keeps the pre-pass span inside the counter range
}  // namespace

void ay8910_update(void* state, int, int32_t** outputs, int samples) {
  auto* ay = static_cast<ay8910_state*>(state);
  if (samples <= kMaxChunk) {
    update_chunk(ay, outputs, samples);
    return;
  }
  const int buffers = ay->output_count == 3 ? 6 : 1;
  int32_t* at[6];
  for (int done = 0; done < samples; done += kMaxChunk) {
    for (int b = 0; b < buffers; ++b) at[b] = outputs[b] + done;
    update_chunk(ay, at, std::min(kMaxChunk, samples - done));
  }
}

namespace {

// One tone channel's counter, half period and square-wave state, held in
// locals through an update.
struct ToneLane {
  int32_t count, period;
  uint8_t out;
};

// One interval of `next` units of a tone channel: the counter runs through
// its wraps, toggling the square wave, and with the channel's gate open v
// gains the time the wave is high. Most intervals do not wrap: the wave
// keeps its state all through them.
inline void tone_interval(ToneLane& t, int32_t next, bool open, int64_t& v) {
  const int32_t count = t.count;
  t.count = count - next;
  if (t.count > 0) {
    v += next & -int32_t(open & (t.out != 0));
    return;
  }
  if (open && t.out) v += count;
  while (t.count <= 0) {
    t.count += t.period;
    if (t.count > 0) {
      t.out ^= 1;
      if (open && t.out) v += t.period;
      break;
    }
    t.count += t.period;
    if (open) v += t.period;
  }
  if (open && t.out) v -= t.count;
}

// The envelope generator's state through an update.
struct EnvelopeLane {
  int32_t count_e, period_e, count_env;
  uint8_t hold, alternate, attack, holding;
  uint32_t vol_e;
};

// One sample of the envelope; true when it moved to a new level.
inline bool envelope_sample(EnvelopeLane& e, const uint32_t* vol_table) {
  if (e.holding) return false;
  e.count_e -= kStep;
  if (e.count_e > 0) return false;
  do {
    e.count_env -= 1;
    e.count_e += e.period_e;
  } while (e.count_e <= 0);
  if (e.count_env < 0) {
    if (e.hold) {
      if (e.alternate) e.attack ^= 31;
      e.holding = 1;
      e.count_env = 0;
    } else {
      if (e.alternate && (e.count_env & 0x20)) e.attack ^= 31;
      e.count_env &= 31;
    }
  }
  e.vol_e = vol_table[(e.count_env ^ e.attack) & 31];
  return true;
}

// A noise period has passed: the output flips when bit 0 of the shift
// register differs from bit 1, then the register shifts with bit 0 feeding
// the taps. Both bits are random, so neither is a branch.
inline void noise_shift(uint8_t& out_n, int32_t& rng, int32_t& count_n, int32_t period_n) {
  out_n ^= uint8_t(-(((rng + 1) >> 1) & 1));
  rng = (rng ^ (-(rng & 1) & 0x24000)) >> 1;
  count_n += period_n;
}

// One sample of the noise alone: the time its output is high.
inline int32_t noise_sample(uint8_t& out_n, int32_t& rng, int32_t& count_n, int32_t period_n) {
  int32_t high = 0;
  int32_t left = kStep;
  do {
    const int32_t next = count_n < left ? count_n : left;
    high += next & -int32_t(out_n & 1);
    count_n -= next;
    if (count_n <= 0) noise_shift(out_n, rng, count_n, period_n);
    left -= next;
  } while (left > 0);
  return high;
}

// Samples from now on in which a counter that loses kStep per sample stays
// above 0 (no event falls into them).
inline int32_t quiet_samples(int32_t count) { return count > 0 ? (count - 1) / kStep : 0; }

// Sample i of every buffer repeated through sample i + run - 1. Whole
// vectors of four are written, past the run too (those samples come later
// and are written again) but not past the buffers' end.
template <int kBuffers>
inline void repeat_sample(int32_t* const* out, int i, int run, int samples) {
  typedef int32_t v4i __attribute__((vector_size(16)));
  v4i v[kBuffers];
  for (int b = 0; b < kBuffers; ++b) v[b] = v4i{} + out[b][i];
  int j = i + 1;
  const int end = i + run;
  for (; j < end && j + 4 <= samples; j += 4)
    for (int b = 0; b < kBuffers; ++b) std::memcpy(out[b] + j, &v[b], sizeof v[b]);
  for (; j < end; ++j)
    for (int b = 0; b < kBuffers; ++b) out[b][j] = out[b][i];
}

// A pan percentage applied to a non-negative level (100 keeps it).
inline int32_t pan_level(int64_t level, int32_t pan) {
  return pan == 100 ? int32_t(level) : int32_t(level * pan / 100);
}

// The sample loop. kSix: six pan outputs, else one mixed output; kPanned:
// some pan is not 100 %; kNoise: some channel has its noise enabled, so the
// noise divides samples into intervals and gates the channels. Between
// events (a tone wrap, a noise shift, an envelope step) every sample is the
// same, so such runs are filled at once and the counters moved on by the
// run.
template <bool kSix, bool kPanned, bool kNoise>
void render(ay8910_state* ay, int32_t** outputs, int samples) {
  constexpr int kBuffers = kSix ? 6 : 1;
  const uint8_t enable = ay->regs[kEnable];
  const uint32_t* vol_table = ay->vol_table;
  ToneLane tone[3];
  uint32_t vol[3];
  bool env[3], running[3];
  // All ones for a channel that sounds (not muted), which keeps its level;
  // all ones for a channel whose noise is off, which then sounds the whole
  // sample while its tone is high.
  uint32_t live[3];
  int32_t noise_off[3];
  for (int c = 0; c < 3; ++c) {
    tone[c] = {ay->count[c], ay->period[c], ay->out[c]};
    vol[c] = ay->vol[c];
    env[c] = ay->env[c] != 0;
    live[c] = (ay->mute_mask & (1 << c)) ? 0 : ~0u;
    noise_off[c] = (enable & (0x08 << c)) ? -1 : 0;
    // Disabled tones and channels with level register 0 were kept from
    // wrapping by the pre-pass.
    running[c] = !(enable & (1 << c)) && ay->regs[kLevelA + c] != 0;
  }
  EnvelopeLane e = {ay->count_e, ay->period_e, ay->count_env, ay->hold,
                    ay->alternate, ay->attack,  ay->holding,  ay->vol_e};
  int32_t count_n = ay->count_n;
  const int32_t period_n = ay->period_n;
  uint8_t out_n = ay->out_n;
  int32_t rng = ay->rng;
  int32_t pan[6];
  std::copy(ay->pan, ay->pan + 6, pan);
  int32_t* out[kBuffers];
  for (int b = 0; b < kBuffers; ++b) out[b] = outputs[b];

  // The output words of sample i.
  auto put = [&](int i, const int64_t v[3]) {
    if constexpr (kSix) {
      for (int c = 0; c < 3; ++c) {
        const int64_t level = (v[c] * (vol[c] & live[c])) >> 15;
        if constexpr (kPanned) {
          out[2 * c][i] = pan_level(level, pan[2 * c]);
          out[2 * c + 1][i] = pan_level(level, pan[2 * c + 1]);
        } else {
          out[2 * c][i] = out[2 * c + 1][i] = int32_t(level);
        }
      }
    } else {
      int64_t sum = 0;
      for (int c = 0; c < 3; ++c)
        sum += v[c] * (vol[c] & live[c]);
      out[0][i] = int32_t(std::min<int64_t>(sum / kStep, 65535));
    }
  };

  for (int i = 0; i < samples;) {
    // Samples before the next tone wrap or envelope step: the waves and the
    // levels hold. Without noise every such sample is the same; with noise
    // a channel whose noise is enabled sounds while the noise is high.
    int32_t run = samples - i;
    for (int c = 0; c < 3; ++c)
      if (running[c]) run = std::min(run, quiet_samples(tone[c].count));
    if (!e.holding) run = std::min(run, quiet_samples(e.count_e));
    if (run > 0) {
      int64_t v[3];
      if constexpr (!kNoise) {
        for (int c = 0; c < 3; ++c) v[c] = tone[c].out ? kStep : 0;
        put(i, v);
        repeat_sample<kBuffers>(out, i, run, samples);
        count_n -= run * kStep;
      } else {
        // Through the run a channel with its tone high sounds the whole
        // sample (noise off) or while the noise is high.
        int32_t whole[3], gated[3];
        for (int c = 0; c < 3; ++c) {
          const int32_t high_tone = -int32_t(tone[c].out);
          whole[c] = kStep & noise_off[c] & high_tone;
          gated[c] = ~noise_off[c] & high_tone;
        }
        if ((gated[0] | gated[1] | gated[2]) == 0) {
          // No channel that listens to the noise has its tone high: the
          // samples repeat, and the noise shifts through the run at once.
          for (int c = 0; c < 3; ++c) v[c] = whole[c];
          put(i, v);
          repeat_sample<kBuffers>(out, i, run, samples);
          count_n -= run * kStep;
          while (count_n <= 0) noise_shift(out_n, rng, count_n, period_n);
        } else {
          for (int k = 0; k < run; ++k) {
            const int32_t high = noise_sample(out_n, rng, count_n, period_n);
            for (int c = 0; c < 3; ++c) v[c] = whole[c] | (high & gated[c]);
            put(i + k, v);
          }
        }
      }
      for (int c = 0; c < 3; ++c) tone[c].count -= run * kStep;
      if (!e.holding) e.count_e -= run * kStep;
      i += run;
      continue;
    }

    // One sample with a tone wrap or an envelope step in it: the noise
    // divides it into intervals that gate the channels.
    int64_t v[3] = {0, 0, 0};
    uint8_t gate = out_n | enable;
    int32_t left = kStep;
    do {
      const int32_t next = kNoise && count_n < left ? count_n : left;
      tone_interval(tone[0], next, gate & 0x08, v[0]);
      tone_interval(tone[1], next, gate & 0x10, v[1]);
      tone_interval(tone[2], next, gate & 0x20, v[2]);
      count_n -= next;
      if (kNoise && count_n <= 0) {
        noise_shift(out_n, rng, count_n, period_n);
        gate = out_n | enable;
      }
      left -= next;
    } while (left > 0);
    if (envelope_sample(e, vol_table)) {
      for (int c = 0; c < 3; ++c)
        if (env[c]) vol[c] = e.vol_e;
    }
    put(i, v);
    ++i;
  }

  for (int c = 0; c < 3; ++c) {
    ay->count[c] = tone[c].count;
    ay->out[c] = tone[c].out;
    ay->vol[c] = vol[c];
  }
  ay->count_n = count_n;
  ay->out_n = out_n;
  ay->rng = rng;
  ay->count_e = e.count_e;
  ay->count_env = e.count_env;
  ay->attack = e.attack;
  ay->holding = e.holding;
  ay->vol_e = e.vol_e;
}

void update_chunk(ay8910_state* ay, int32_t** outputs, int samples) {
  const bool six = ay->output_count == 3;
  const int buffers = six ? 6 : 1;
  if (samples <= 0) samples = 0;
  if (!ay->ready) {
    for (int b = 0; b < buffers; ++b) std::fill(outputs[b], outputs[b] + samples, 0);
    return;
  }

  const uint8_t enable = ay->regs[kEnable];
  const int64_t span = int64_t(samples) * kStep;
  for (int c = 0; c < 3; ++c) {
    if (enable & (1 << c)) {
      hold_counter(ay->count[c], span);
      ay->out[c] = 1;
    } else if (ay->regs[kLevelA + c] == 0) {
      hold_counter(ay->count[c], span);
    }
  }
  const bool noise = (enable & 0x38) != 0x38;
  if (!noise) hold_counter(ay->count_n, span);
  if (samples == 0) return;

  bool panned = false;
  for (int p : ay->pan) panned |= p != 100;
  if (six && panned)
    noise ? render<true, true, true>(ay, outputs, samples) : render<true, true, false>(ay, outputs, samples);
  else if (six)
    noise ? render<true, false, true>(ay, outputs, samples) : render<true, false, false>(ay, outputs, samples);
  else
    noise ? render<false, false, true>(ay, outputs, samples) : render<false, false, false>(ay, outputs, samples);
}

}  // namespace

void ay8910_write_address_0(int, int data) { write_address(0, data); }
void ay8910_write_address_1(int, int data) { write_address(1, data); }
void ay8910_write_address_2(int, int data) { write_address(2, data); }
void ay8910_write_address_3(int, int data) { write_address(3, data); }
void ay8910_write_address_4(int, int data) { write_address(4, data); }
void ay8910_write_data_0(int, int data) { write_data(0, data); }
void ay8910_write_data_1(int, int data) { write_data(1, data); }
void ay8910_write_data_2(int, int data) { write_data(2, data); }
void ay8910_write_data_3(int, int data) { write_data(3, data); }
void ay8910_write_data_4(int, int data) { write_data(4, data); }

const ay8910_bus_fn ay8910_address_writers[AY8910_MAX_INSTANCES] = {
    ay8910_write_address_0, ay8910_write_address_1, ay8910_write_address_2,
    ay8910_write_address_3, ay8910_write_address_4};
const ay8910_bus_fn ay8910_data_writers[AY8910_MAX_INSTANCES] = {
    ay8910_write_data_0, ay8910_write_data_1, ay8910_write_data_2, ay8910_write_data_3,
    ay8910_write_data_4};
