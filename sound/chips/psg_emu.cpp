#include "sound/chips/psg_emu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/chips/chip_levels.h"

namespace {

constexpr uint32_t kTable32[32] = {0,  1,  1,  2,  2,  3,  3,   4,   5,   6,   7,
                                   9,  11, 13, 15, 18, 22, 26,  31,  37,  45,  53,
                                   63, 76, 90, 106, 127, 151, 180, 210, 235, 255};
constexpr uint32_t kTable16[32] = {0,   0,   3,   3,   5,   5,   7,   7,   11,  11,  16,
                                   16,  22,  22,  32,  32,  43,  43,  67,  67,  98,  98,
                                   115, 115, 145, 145, 175, 175, 216, 216, 255, 255};
constexpr uint8_t kRegMask[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F,
                                  0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
constexpr uint32_t kToneEdgeBit = 1u << 12;
constexpr uint32_t kNoiseStepBit = 1u << 6;
constexpr uint32_t kEnvelopeWrap = 0x10000;
constexpr int64_t kOutputDivisor = 32640;  // three channels at 255 x gain -> 32,767

int32_t gain_for(int half_db) {
  return int32_t(std::trunc(half_db_gain(half_db) * 5461.333333333333 * 256.0));
}

void compute_steps(emupsg* psg) {
  uint32_t psg_rate = psg->clock / 16;
  if (psg->quality) {
    psg->psg_time = 0;
    psg->real_step = uint32_t((1ull << 31) / psg->rate);
    psg->psg_step = psg_rate ? uint32_t((1ull << 31) / psg_rate) : 0xFFFFFFFFu;
    psg->base_increment = 1u << 24;
  } else {
    psg->base_increment =
        uint32_t(std::min<uint64_t>((uint64_t(psg->clock) << 24) / (uint64_t(psg->rate) * 16),
                                    0xFFFFFFFFull));
  }
}

void restart_envelope(emupsg* psg) {
  psg->env_counter = kEnvelopeWrap - psg->env_period;
}

void step_envelope(emupsg* psg, uint32_t ticks) {
  psg->env_counter += ticks;
  const uint32_t period = psg->env_period ? psg->env_period : 1;
  while (psg->env_counter >= kEnvelopeWrap) {
    if (!psg->env_paused) {
      psg->env_step = (psg->env_step + (psg->env_up ? 1 : -1)) & 0x3F;
      if (psg->env_step & 0x20) {
        if (psg->env_continue) {
          if (psg->env_hold != psg->env_alternate) psg->env_up = !psg->env_up;
          if (psg->env_hold) psg->env_paused = 1;
          psg->env_step = psg->env_up ? 0 : 31;
        } else {
          psg->env_step = 0;
          psg->env_paused = 1;
        }
      }
    }
    psg->env_counter -= period;
  }
}

}  // namespace

emupsg* emupsg_new(uint32_t clock, uint32_t rate) {
  auto* psg = static_cast<emupsg*>(std::calloc(1, sizeof(emupsg)));
  if (!psg) return nullptr;
  psg->volume_table = kTable16;
  psg->gain = gain_for(0);
  psg->clock = clock;
  psg->rate = rate ? rate : 44100;
  psg->quality = 0;
  compute_steps(psg);
  return psg;
}

void emupsg_delete(emupsg* psg) { std::free(psg); }

void emupsg_reset(emupsg* psg) {
  if (!psg) return;
  psg->mute_mask = 0;
  psg->base_counter = 0;
  for (int c = 0; c < 3; ++c) {
    psg->counter[c] = kToneEdgeBit;
    psg->period[c] = 0;
    psg->edge[c] = 0;
    psg->volume[c] = 0;
    psg->channel_output[c] = 0;
  }
  std::memset(psg->regs, 0, sizeof(psg->regs));
  psg->latch = 0;
  psg->noise_register = 0xFFFF;
  psg->noise_counter = kNoiseStepBit;
  psg->noise_period = 0;
  psg->env_step = 0;
  psg->env_period = 0;
  psg->env_counter = 0;
  psg->env_paused = 1;
  psg->output = 0;
}

void emupsg_set_quality(emupsg* psg, uint32_t on) {
  if (!psg) return;
  psg->quality = on;
  compute_steps(psg);
}

void emupsg_set_clock(emupsg* psg, uint32_t clock) {
  if (!psg) return;
  psg->clock = clock;
  compute_steps(psg);
}

void emupsg_set_rate(emupsg* psg, uint32_t rate) {
  if (!psg) return;
  psg->rate = rate ? rate : 44100;
  compute_steps(psg);
}

void emupsg_set_volume_mode(emupsg* psg, int mode) {
  if (psg) psg->volume_table = mode == 1 ? kTable32 : kTable16;
}

void emupsg_set_volume(emupsg* psg, int half_db) {
  if (psg) psg->gain = gain_for(half_db);
}

uint32_t emupsg_set_mask(emupsg* psg, uint32_t mask) {
  if (!psg) return 0;
  uint32_t previous = psg->mute_mask;
  psg->mute_mask = mask & 7;
  return previous;
}

void emupsg_write_io(emupsg* psg, uint32_t port, uint32_t data) {
  if (!psg) return;
  if (port & 1) {
    if (psg->latch < 16) emupsg_write_reg(psg, psg->latch, data);
  } else {
    psg->latch = data & 0x1F;
  }
}

uint8_t emupsg_read_reg(const emupsg* psg, uint32_t reg) {
  return psg && reg < 16 ? psg->regs[reg] : 0;
}

void emupsg_write_reg(emupsg* psg, uint32_t reg, uint32_t data) {
  if (!psg || reg >= 16) return;
  const uint32_t v = data & kRegMask[reg];
  psg->regs[reg] = uint8_t(v);
  switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      uint32_t c = reg / 2;
      psg->period[c] = (psg->regs[2 * c + 1] & 0x0F) * 256u + psg->regs[2 * c];
      break;
    }
    case 6:
      psg->noise_period = (v & 0x1F) * 2;
      break;
    case 7:
      for (int c = 0; c < 3; ++c) {
        psg->tone_mask[c] = v & (1u << c);
        psg->noise_mask[c] = v & (8u << c);
      }
      break;
    case 8: case 9: case 10:
      psg->volume[reg - 8] = v * 2;
      break;
    case 11: case 12:
      psg->env_period = psg->regs[12] * 256u + psg->regs[11];
      restart_envelope(psg);
      break;
    case 13:
      psg->env_paused = 0;
      psg->env_continue = (v >> 3) & 1;
      psg->env_attack = (v >> 2) & 1;
      psg->env_alternate = (v >> 1) & 1;
      psg->env_hold = v & 1;
      psg->env_up = psg->env_attack;
      restart_envelope(psg);
      psg->env_step = psg->env_attack ? 0 : 31;
      break;
    default:
      break;
  }
}

void emupsg_update(emupsg* psg) {
  psg->base_counter += psg->base_increment;
  const uint32_t ticks = psg->base_counter >> 24;
  psg->base_counter &= 0xFFFFFF;

  step_envelope(psg, ticks);

  psg->noise_counter += ticks;
  if (psg->noise_counter & kNoiseStepBit) {
    if (psg->noise_register & 1) psg->noise_register ^= 0x24000;
    psg->noise_register >>= 1;
    psg->noise_counter -= psg->noise_period ? psg->noise_period : 2;
  }
  const uint32_t noise = psg->noise_register & 1;

  for (int c = 0; c < 3; ++c) {
    psg->counter[c] += ticks;
    if (psg->counter[c] & kToneEdgeBit) {
      if (psg->period[c] > 1) {
        psg->edge[c] = !psg->edge[c];
        psg->counter[c] -= psg->period[c];
      } else {
        psg->edge[c] = 1;
      }
    }
    if (psg->mute_mask & (1u << c)) continue;
    if ((psg->tone_mask[c] || psg->edge[c]) && (psg->noise_mask[c] || noise)) {
      const uint32_t vol = psg->volume[c];
      psg->channel_output[c] +=
          int32_t(psg->volume_table[(vol & 0x20) ? (psg->env_step & 31) : (vol & 31)]);
    }
    psg->channel_output[c] >>= 1;
  }
}

int32_t emupsg_calc(emupsg* psg) {
  if (psg->quality) {
    while (psg->psg_time < psg->real_step) {
      psg->psg_time += psg->psg_step;
      emupsg_update(psg);
    }
    psg->psg_time -= psg->real_step;
  } else {
    emupsg_update(psg);
  }
  const int64_t sum = int64_t(psg->channel_output[0]) + psg->channel_output[1] +
                      psg->channel_output[2];
  psg->output = int32_t(sum);
  return int32_t(sum * psg->gain / kOutputDivisor);
}

namespace {

// emupsg_calc_block with the quality flag: every update is one PSG tick, and
// each tick moves a channel's running output x to (x + a) >> 1, a its level
// while its gates are open, else 0. Over t ticks with inputs a1 .. at that
// is exactly (x + a1 + 2 a2 + 4 a3 + ... + 2^(t-1) at) >> t, so a run of
// ticks needs only the sum: the level times a mask of the ticks whose gates
// were open (bit k for the run's tick k + 1), piece by piece where the
// envelope steps inside it. Ticks count from the block's start; a counter
// that gains one per tick is kept as a base, its value after tick t being
// base + t. The ticks of a sample go in runs of at most kMaxRun (the sums
// stay within 32 bits).
constexpr uint32_t kMaxRun = 16;
constexpr uint32_t kNever = 0xFFFFFFFFu;

#define EMUPSG_INLINE [[gnu::always_inline]] inline

// Ticks from now to the first tick after which bit `bit` (a power of two)
// of a counter that gains one per tick is set.
EMUPSG_INLINE uint32_t ticks_to_bit(uint32_t counter, uint32_t bit) {
  const uint32_t next = counter + 1;
  return (next & bit) ? 1 : 1 + bit - (next & (bit - 1));
}

// The noise register after n shifts. A shift is linear over GF(2) (the
// register moves right and bit 0 feeds 0x12000 back), so n shifts apply the
// matrices of 2^j shifts for the bits j of n; each matrix is kept as the
// images of the 17 register bits.
using NoiseMatrix = std::array<uint32_t, 17>;

uint32_t apply_matrix(const NoiseMatrix& m, uint32_t reg) {
  uint32_t out = 0;
  for (size_t i = 0; i < m.size(); ++i) out ^= m[i] & -((reg >> i) & 1);
  return out;
}

uint32_t noise_jump(uint32_t reg, uint32_t n) {
  static const std::array<NoiseMatrix, 32> powers = [] {
    std::array<NoiseMatrix, 32> p{};
    for (size_t i = 0; i < 17; ++i) {
      const uint32_t r = 1u << i;
      p[0][i] = (r & 1) ? (r ^ 0x24000) >> 1 : r >> 1;
    }
    for (size_t j = 1; j < p.size(); ++j)
      for (size_t i = 0; i < 17; ++i) p[j][i] = apply_matrix(p[j - 1], p[j - 1][i]);
    return p;
  }();
  for (size_t j = 0; n; ++j, n >>= 1)
    if (n & 1) reg = apply_matrix(powers[j], reg);
  return reg;
}

// A noise shift; the counter drops by the noise period (2 for period 0).
EMUPSG_INLINE void noise_shift(uint32_t decrement, uint32_t& counter, uint32_t& reg) {
  reg = (reg >> 1) ^ (-(reg & 1) & 0x12000);
  counter -= decrement;
}

// n ticks of a noise no channel hears: its counter and register move, in
// one jump over each run of shifts a period apart.
void advance_noise(const emupsg* psg, uint32_t& counter, uint32_t& reg, uint32_t n) {
  const uint32_t period = psg->noise_period ? psg->noise_period : 2;
  for (;;) {
    const uint32_t k = ticks_to_bit(counter, kNoiseStepBit);
    if (k > n) break;
    const bool at_step = counter + k == kNoiseStepBit;
    counter += k;
    noise_shift(period, counter, reg);
    n -= k;
    if (at_step) {
      // A shift at exactly the step bit leaves the counter a period below
      // it: from here on a shift every period, the counter back where it
      // was after each.
      const uint32_t shifts = n / period;
      reg = noise_jump(reg, shifts);
      n -= shifts * period;
    }
  }
  counter += n;
}

// A heard noise inside a block: its register, its counter's base, and the
// tick of its next shift.
struct Noise {
  uint32_t reg, base, decrement, next_shift;
};

// The mask of the ticks first .. end (bits 0 .., `full` the run's bits)
// with the noise bit set, the shifts among them made. A shift changes the
// bit when register bits 0 and 1 differ; branch-free, the bits being random.
EMUPSG_INLINE uint32_t noise_mask(Noise& z, uint32_t first, uint32_t end, uint32_t full) {
  uint32_t mask = -(z.reg & 1) & full;
  while (z.next_shift <= end) {
    mask ^= -((z.reg ^ (z.reg >> 1)) & 1) & full & (full << (z.next_shift - first));
    noise_shift(z.decrement, z.base, z.reg);
    z.next_shift += ticks_to_bit(z.base + z.next_shift, kNoiseStepBit);
  }
  return mask;
}

// A block's state. The quiet and noise stretches run on copies of `x`,
// `input` and `now` in registers; the runs holding a tone edge or an
// envelope step take this record.
struct Block {
  uint32_t now = 0;
  uint32_t next_event = 0;  // the earliest tone edge or envelope step
  uint32_t base[3], period[3], edge[3], next_edge[3];
  // Fixed for the block: all ones where the tone or the noise is disabled
  // (that gate always open); muted; on the envelope.
  uint32_t tone_open[3], noise_open[3];
  bool muted[3], on_env[3];
  int32_t level[3], x[3];
  int32_t input[3];    // the level while the tone gate is open, else 0
  bool heard = false;  // a playing channel has its noise enabled
  Noise noise;
  uint32_t env_base;
  uint32_t next_step = kNever;  // kNever for a paused envelope
};

inline uint32_t next_tone_edge(const Block& b, int c, uint32_t tick) {
  return (b.period[c] > 1 || !b.edge[c]) ? tick + ticks_to_bit(b.base[c] + tick, kToneEdgeBit) : kNever;
}

// The quiet stretches' inputs (read only where no channel hears the noise,
// so that every playing channel's noise gate is open) and the next event.
inline void set_inputs(Block& b) {
  for (int c = 0; c < 3; ++c) b.input[c] = b.level[c] & -int32_t((b.tone_open[c] | -b.edge[c]) & 1);
  b.next_event = std::min({b.next_edge[0], b.next_edge[1], b.next_edge[2], b.next_step});
}

// A run of t (1 to kMaxRun) ticks from b.now holding a tone edge or an
// envelope step (or, where a channel hears the noise, any run the samples
// do not take): the masks of the ticks with each gate open, and the sums
// over them, piece by piece where the envelope steps.
[[gnu::noinline]] void event_run(emupsg* psg, Block& b, uint32_t t) {
  const uint32_t first = b.now + 1, end = b.now + t, full = (1u << t) - 1;
  const uint32_t noise = b.heard ? noise_mask(b.noise, first, end, full) : 0;
  uint32_t open[3];
  for (int c = 0; c < 3; ++c) {
    uint32_t tone = -b.edge[c] & full;
    while (b.next_edge[c] <= end) {
      const uint32_t from = full & (full << (b.next_edge[c] - first));
      if (b.period[c] > 1) {
        tone ^= from;
        b.edge[c] ^= 1;
        b.base[c] -= b.period[c];
      } else {
        tone |= from;
        b.edge[c] = 1;
      }
      b.next_edge[c] = next_tone_edge(b, c, b.next_edge[c]);
    }
    open[c] = (tone | b.tone_open[c]) & (noise | b.noise_open[c]) & full;
  }
  int32_t sum[3] = {};
  uint32_t rest = full;
  while (b.next_step <= end) {
    // The envelope steps at this tick: the ticks before it take the old level.
    const uint32_t before = rest & ~(full & (full << (b.next_step - first)));
    for (int c = 0; c < 3; ++c)
      if (b.on_env[c]) sum[c] += b.level[c] * int32_t(open[c] & before);
    rest &= ~before;
    psg->env_counter = b.env_base + b.next_step - 1;
    step_envelope(psg, 1);
    b.env_base = psg->env_counter - b.next_step;
    b.next_step += psg->env_counter + 1 >= kEnvelopeWrap ? 1 : kEnvelopeWrap - psg->env_counter;
    const int32_t level = int32_t(psg->volume_table[psg->env_step & 31]);
    for (int c = 0; c < 3; ++c)
      if (b.on_env[c]) b.level[c] = level;
  }
  for (int c = 0; c < 3; ++c) {
    if (b.muted[c]) continue;
    sum[c] += b.level[c] * int32_t(open[c] & (b.on_env[c] ? rest : full));
    b.x[c] = (b.x[c] + sum[c]) >> t;
  }
  b.now = end;
  set_inputs(b);
}

// The ticks a sample takes: those that bring the PSG time to the sample's
// end. From the second sample on the time starts below one tick, so that
// is the whole ticks per sample or one more; where no addition can wrap the
// count is taken at once instead of tick by tick.
struct SampleTicks {
  uint32_t real_step, psg_step;
  bool direct;
  uint32_t whole, short_start, whole_time;
  // Below `short_start` the sample takes one tick more; each sample moves
  // the time on by its ticks' worth less the sample.
  SampleTicks(uint32_t real, uint32_t step) : real_step(real), psg_step(step) {
    direct = step <= 0x80000000u && uint64_t(real) + step <= 0xFFFFFFFFu;
    whole = direct ? real / step : 0;
    short_start = real - whole * step;
    whole_time = whole * step;
  }
  EMUPSG_INLINE uint32_t next(uint32_t& time) const {
    uint32_t ticks = 0;
    if (direct && time < psg_step) {
      const bool more = time < short_start;
      ticks = whole + more;
      time += whole_time + (psg_step & -uint32_t(more));
    } else {
      while (time < real_step) {
        time += psg_step;
        ++ticks;
      }
    }
    time -= real_step;
    return ticks;
  }
  // The ticks of the next k samples: after them the time has taken
  // ceil((k real_step - time) / psg_step), none below 0.
  uint64_t ticks_of(uint64_t k, uint32_t time) const {
    const uint64_t span = k * real_step;
    return span > time ? (span - time + psg_step - 1) / psg_step : 0;
  }
};

}  // namespace

void emupsg_calc_block(emupsg* psg, int32_t* out, uint32_t n) {
  if (!psg->quality || psg->base_increment != (1u << 24)) {
    for (uint32_t i = 0; i < n; ++i) out[i] = emupsg_calc(psg);
    return;
  }
  // With quality every update is one tick and leaves the base counter as
  // it is.
  const SampleTicks sample(psg->real_step, psg->psg_step);
  uint32_t psg_time = psg->psg_time;
  Block b;
  for (int c = 0; c < 3; ++c) {
    b.base[c] = psg->counter[c];
    b.period[c] = psg->period[c];
    b.edge[c] = psg->edge[c];
    b.next_edge[c] = next_tone_edge(b, c, 0);
    b.x[c] = psg->channel_output[c];
    b.tone_open[c] = psg->tone_mask[c] ? ~0u : 0;
    b.noise_open[c] = psg->noise_mask[c] ? ~0u : 0;
    b.muted[c] = (psg->mute_mask & (1u << c)) != 0;
    b.on_env[c] = (psg->volume[c] & 0x20) != 0;
    b.level[c] = int32_t(psg->volume_table[b.on_env[c] ? (psg->env_step & 31) : (psg->volume[c] & 31)]);
    b.heard |= !b.muted[c] && !b.noise_open[c];
  }
  // A noise no channel hears waits for the block's end.
  b.noise.reg = psg->noise_register;
  b.noise.base = psg->noise_counter;
  b.noise.decrement = psg->noise_period ? psg->noise_period : 2;
  b.noise.next_shift = ticks_to_bit(b.noise.base, kNoiseStepBit);
  const bool env_running = !psg->env_paused;
  b.env_base = psg->env_counter;
  if (env_running) b.next_step = b.env_base + 1 >= kEnvelopeWrap ? 1 : kEnvelopeWrap - b.env_base;
  set_inputs(b);

  const int64_t gain = psg->gain;
  // The running outputs (0-255 each) and the gain are never negative: up
  // to +12 dB the product and the division fit 32 bits.
  const bool narrow = gain >= 0 && gain <= int64_t(0xFFFFFFFFu / 765);
  auto scaled = [gain, narrow](int32_t v) {
    return narrow && uint32_t(v) <= 765 ? int32_t(uint32_t(v) * uint32_t(gain) / uint32_t(kOutputDivisor))
                                        : int32_t(int64_t(v) * gain / kOutputDivisor);
  };
  const bool muted_a = b.muted[0], muted_b = b.muted[1], muted_c = b.muted[2];
  const uint32_t open_a = b.noise_open[0], open_b = b.noise_open[1], open_c = b.noise_open[2];
  int32_t sum = psg->output;
  int32_t value = scaled(sum);
  // Settled: quiet ticks leave every running output as it is (x -> (x +
  // (2^t - 1) a) >> t keeps x exactly when a - x is 0 or 1).
  bool settled = false;
  uint32_t i = 0;
  while (i < n) {
    // The samples up to the next tone edge or envelope step, on copies in
    // registers.
    uint32_t now = b.now, ticks = 0;
    const uint32_t next_event = b.next_event;
    int32_t xa = b.x[0], xb = b.x[1], xc = b.x[2];
    if (b.heard) {
      // Each channel's level where its tone gate is open, else 0; the
      // noise gate by the tick.
      const int32_t ga = b.level[0] & -int32_t((b.tone_open[0] | -b.edge[0]) & 1);
      const int32_t gb = b.level[1] & -int32_t((b.tone_open[1] | -b.edge[1]) & 1);
      const int32_t gc = b.level[2] & -int32_t((b.tone_open[2] | -b.edge[2]) & 1);
      Noise noise = b.noise;
      for (; i < n; ++i) {
        ticks = sample.next(psg_time);
        const uint32_t end = now + ticks;
        if (end >= next_event || ticks > kMaxRun) break;
        const uint32_t full = (1u << ticks) - 1;
        const uint32_t mask = end < noise.next_shift ? -(noise.reg & 1) & full : noise_mask(noise, now + 1, end, full);
        if (!muted_a) xa = (xa + ga * int32_t((mask | open_a) & full)) >> ticks;
        if (!muted_b) xb = (xb + gb * int32_t((mask | open_b) & full)) >> ticks;
        if (!muted_c) xc = (xc + gc * int32_t((mask | open_c) & full)) >> ticks;
        now = end;
        sum = xa + xb + xc;
        value = scaled(sum);
        out[i] = value;
      }
      b.noise = noise;
      b.now = now;
      b.x[0] = xa, b.x[1] = xb, b.x[2] = xc;
    } else {
      const int32_t ia = b.input[0], ib = b.input[1], ic = b.input[2];
      for (; i < n; ++i) {
        if (settled && sample.direct && psg_time < sample.psg_step) {
          // Settled until the next event: the samples whose ticks all fall
          // before it repeat the output.
          uint64_t k = n - i;
          if (next_event != kNever)
            k = std::min<uint64_t>(k, (uint64_t(next_event - now - 1) * sample.psg_step + psg_time) / sample.real_step);
          if (k) {
            const uint64_t taken = sample.ticks_of(k, psg_time);
            std::fill(out + i, out + i + k, value);
            i += uint32_t(k);
            now += uint32_t(taken);
            psg_time = uint32_t(psg_time + taken * sample.psg_step - k * sample.real_step);
            if (i == n) break;
          }
        }
        ticks = sample.next(psg_time);
        const uint32_t end = now + ticks;
        if (end >= next_event || ticks > kMaxRun) break;
        if (!settled) {
          if (!muted_a) xa = (xa + (ia << ticks) - ia) >> ticks;
          if (!muted_b) xb = (xb + (ib << ticks) - ib) >> ticks;
          if (!muted_c) xc = (xc + (ic << ticks) - ic) >> ticks;
          settled = (muted_a || uint32_t(ia - xa) <= 1) && (muted_b || uint32_t(ib - xb) <= 1) &&
                    (muted_c || uint32_t(ic - xc) <= 1);
          if (xa + xb + xc != sum) {
            sum = xa + xb + xc;
            value = scaled(sum);
          }
        }
        now = end;
        out[i] = value;
      }
      b.now = now;
      b.x[0] = xa, b.x[1] = xb, b.x[2] = xc;
    }
    if (i == n) break;
    // Sample i holds a tone edge or an envelope step (or more ticks than a
    // run): its ticks in runs.
    while (ticks) {
      const uint32_t t = std::min(ticks, kMaxRun);
      ticks -= t;
      if (b.now + t < b.next_event && !b.heard) {
        for (int c = 0; c < 3; ++c)
          if (!b.muted[c]) b.x[c] = (b.x[c] + (b.input[c] << t) - b.input[c]) >> t;
        b.now += t;
      } else {
        event_run(psg, b, t);
      }
    }
    settled = false;
    sum = b.x[0] + b.x[1] + b.x[2];
    value = scaled(sum);
    out[i++] = value;
  }

  const uint32_t end = b.now;
  for (int c = 0; c < 3; ++c) {
    psg->counter[c] = b.base[c] + end;
    psg->edge[c] = b.edge[c];
    psg->channel_output[c] = b.x[c];
  }
  uint32_t noise_counter = b.noise.base + end, noise_register = b.noise.reg;
  if (!b.heard) {
    noise_counter = b.noise.base;
    advance_noise(psg, noise_counter, noise_register, end);
  }
  psg->noise_counter = noise_counter;
  psg->noise_register = noise_register;
  if (env_running) {
    psg->env_counter = b.env_base + end;
  } else {
    // A paused envelope stays paused until a register write; only its
    // counter moves. Each tick adds one and takes the period off while the
    // counter is at the wrap or above: as many periods as bring the sum
    // below the wrap.
    const uint64_t env_period = psg->env_period ? psg->env_period : 1;
    uint64_t e = uint64_t(b.env_base) + end;
    if (e >= kEnvelopeWrap) e -= env_period * ((e - kEnvelopeWrap) / env_period + 1);
    psg->env_counter = uint32_t(e);
  }
  psg->psg_time = psg_time;
  psg->output = sum;
}
