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

// emupsg_calc_block with the quality flag: every update is one PSG tick. A
// tick changes the state only through events (a tone edge, a noise shift a
// channel hears, an envelope step); between them each channel's running
// output follows x -> (x + a) >> 1 with a fixed input a, so q quiet ticks
// give (x + (2^q - 1) a) >> q, settled after at most 16. The block runs
// the quiet stretches that way, its counters moved on when an event comes,
// and the event ticks as emupsg_update runs them.
struct Block {
  uint32_t env_counter, noise_counter, noise_register;
  uint32_t counter[3], edge[3];
  // The tone periods and the noise shift's counter step (no register
  // write comes during a block), held here so that the loop need not read
  // them back from the chip after each output store.
  uint32_t period[3], noise_decrement;
  int32_t channel_output[3];
  // Fixed for the block: 1 where the tone or the noise is disabled (that
  // gate always open), the channels on the envelope, the muted channels.
  uint32_t tone_open[3], noise_open[3];
  bool env_level[3], muted[3];
  // The table level of each channel (it follows the envelope) and the
  // running outputs' input until the next event.
  int32_t level[3], input[3];
  // Some playing channel listens to the noise now (its noise is enabled
  // and its tone disabled or high): the shifts are events. While none does
  // they wait, and run at once when one starts to listen.
  bool noise_heard;
  // Quiet ticks not yet added to the tone and envelope counters and to the
  // noise (a shift of a heard noise alone adds only the noise's), and ticks
  // of a noise no channel hears, run when one does or at the end of the
  // block.
  uint32_t pending, noise_pending, unheard_noise;
};

// Ticks from now to the first tick after which bit `bit` (a power of two)
// of a counter that gains one per tick is set.
inline uint32_t ticks_to_bit(uint32_t counter, uint32_t bit) {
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
inline void noise_shift(uint32_t decrement, uint32_t& counter, uint32_t& reg) {
  if (reg & 1) reg ^= 0x24000;
  reg >>= 1;
  counter -= decrement;
}

// The running outputs' inputs for the present edges, noise bit and levels.
inline void set_inputs(Block& b) {
  const uint32_t noise = b.noise_register & 1;
  for (int c = 0; c < 3; ++c) {
    const uint32_t sounding = (b.tone_open[c] | b.edge[c]) & (b.noise_open[c] | noise);
    b.input[c] = b.level[c] & -int32_t(sounding);
  }
}

// Whether a playing channel listens to the noise with the present edges.
inline bool hears_noise(const Block& b) {
  bool heard = false;
  for (int c = 0; c < 3; ++c) heard |= !b.muted[c] && !b.noise_open[c] && (b.tone_open[c] | b.edge[c]);
  return heard;
}

// n ticks of a noise no channel hears: its counter and register move, in
// one jump over each run of shifts a period apart.
// Counter and register are passed apart from the block, which keeps the
// block itself in registers.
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

// Adds the pending quiet ticks to the counters. A noise no channel hears
// waits for the end of the block.
template <bool kEnvelope>
void catch_up(Block& b) {
  const uint32_t n = b.pending;
  b.pending = 0;
  if (kEnvelope) b.env_counter += n;
  for (int c = 0; c < 3; ++c) b.counter[c] += n;
  if (b.noise_heard)
    b.noise_counter += b.noise_pending;
  else
    b.unheard_noise += b.noise_pending;
  b.noise_pending = 0;
}

// q ticks without an event: the running outputs move, the counters wait.
inline void quiet_ticks(Block& b, uint32_t q) {
  b.pending += q;
  b.noise_pending += q;
  const uint32_t settle = std::min(q, 16u);
  const int32_t weight = (1 << settle) - 1;
  for (int c = 0; c < 3; ++c)
    if (!b.muted[c]) b.channel_output[c] = (b.channel_output[c] + weight * b.input[c]) >> settle;
}

// Whether quiet ticks leave every running output as it is: x -> (x + (2^q
// - 1) a) >> q keeps x for every q exactly when a - x is 0 or 1.
inline bool is_settled(const Block& b) {
  for (int c = 0; c < 3; ++c)
    if (!b.muted[c] && uint32_t(b.input[c] - b.channel_output[c]) > 1) return false;
  return true;
}

// One tick with its events, in emupsg_update's order.
template <bool kEnvelope>
void event_tick(emupsg* psg, Block& b) {
  catch_up<kEnvelope>(b);
  if (kEnvelope && ++b.env_counter >= kEnvelopeWrap) {
    psg->env_counter = b.env_counter - 1;
    step_envelope(psg, 1);
    b.env_counter = psg->env_counter;
    for (int c = 0; c < 3; ++c)
      if (b.env_level[c]) b.level[c] = int32_t(psg->volume_table[psg->env_step & 31]);
  }
  if (!b.noise_heard)
    ++b.unheard_noise;
  else if (++b.noise_counter & kNoiseStepBit)
    noise_shift(b.noise_decrement, b.noise_counter, b.noise_register);
  for (int c = 0; c < 3; ++c) {
    if (++b.counter[c] & kToneEdgeBit) {
      if (b.period[c] > 1) {
        b.edge[c] = !b.edge[c];
        b.counter[c] -= b.period[c];
      } else {
        b.edge[c] = 1;
      }
    }
  }
  const bool heard = hears_noise(b);
  if (heard && !b.noise_heard) {
    // The shifts that waited, this tick's included, before the bit is heard.
    uint32_t noise_counter = b.noise_counter, noise_register = b.noise_register;
    advance_noise(psg, noise_counter, noise_register, b.unheard_noise);
    b.noise_counter = noise_counter;
    b.noise_register = noise_register;
    b.unheard_noise = 0;
  }
  b.noise_heard = heard;
  set_inputs(b);
  for (int c = 0; c < 3; ++c)
    if (!b.muted[c]) b.channel_output[c] = (b.channel_output[c] + b.input[c]) >> 1;
}

// A tick whose only event is a shift of the heard noise: the edges stay,
// so only the noise counter catches up and the tones and the envelope
// keep waiting.
inline void noise_event_tick(Block& b) {
  b.noise_counter += b.noise_pending + 1;
  b.noise_pending = 0;
  ++b.pending;
  if (b.noise_counter & kNoiseStepBit) noise_shift(b.noise_decrement, b.noise_counter, b.noise_register);
  set_inputs(b);
  for (int c = 0; c < 3; ++c)
    if (!b.muted[c]) b.channel_output[c] = (b.channel_output[c] + b.input[c]) >> 1;
}

// Ticks from now to the next tick that holds an envelope step or a tone
// edge that changes something; the counters are up to date.
template <bool kEnvelope>
[[gnu::always_inline]] inline uint32_t ticks_to_edge(const Block& b) {
  uint32_t k = UINT32_MAX;
  if (kEnvelope) k = b.env_counter + 1 >= kEnvelopeWrap ? 1 : kEnvelopeWrap - b.env_counter;
  for (int c = 0; c < 3; ++c)
    if (b.period[c] > 1 || !b.edge[c]) k = std::min(k, ticks_to_bit(b.counter[c], kToneEdgeBit));
  return k;
}

// The same for a shift of a heard noise; its counter is up to date.
[[gnu::always_inline]] inline uint32_t ticks_to_shift(const Block& b) {
  return b.noise_heard ? ticks_to_bit(b.noise_counter, kNoiseStepBit) : UINT32_MAX;
}

template <bool kEnvelope>
void render_block(emupsg* psg, Block& b, int32_t* out, uint32_t n) {
  uint32_t psg_time = psg->psg_time;
  const uint32_t real_step = psg->real_step, psg_step = psg->psg_step;
  const int64_t gain = psg->gain;
  int32_t sum = psg->output;
  uint64_t total = 0;
  set_inputs(b);
  uint32_t to_edge = ticks_to_edge<kEnvelope>(b), to_shift = ticks_to_shift(b);
  uint32_t to_event = std::min(to_edge, to_shift);
  // A sample takes the ticks that bring the PSG time to the sample's end.
  // From the second sample on the time starts below one tick, so that is
  // the whole ticks per sample or one more; where no addition can wrap the
  // count is taken at once instead of tick by tick.
  const bool direct = psg_step <= 0x80000000u && uint64_t(real_step) + psg_step <= 0xFFFFFFFFu;
  const uint32_t whole = direct ? real_step / psg_step : 0;
  // Below `short_start` the sample takes one tick more; each sample moves
  // the time on by its ticks' worth less the sample.
  const uint32_t short_start = real_step - whole * psg_step;
  const uint32_t whole_time = whole * psg_step;
  bool settled = false;
  int32_t last = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t ticks = 0;
    if (direct && psg_time < psg_step) {
      const bool more = psg_time < short_start;
      ticks = whole + more;
      psg_time += whole_time + (psg_step & -uint32_t(more));
    } else {
      while (psg_time < real_step) {
        psg_time += psg_step;
        ++ticks;
      }
    }
    psg_time -= real_step;
    total += ticks;
    if (ticks < to_event && settled) {
      // No event and every running output settled: the sample repeats.
      b.pending += ticks;
      b.noise_pending += ticks;
      to_edge -= ticks;
      to_shift -= ticks;
      to_event -= ticks;
      out[i] = last;
      continue;
    }
    while (ticks >= to_event) {
      if (to_event > 1) quiet_ticks(b, to_event - 1);
      ticks -= to_event;
      if (to_shift < to_edge) {
        noise_event_tick(b);
        to_edge -= to_shift;
      } else {
        event_tick<kEnvelope>(psg, b);
        to_edge = ticks_to_edge<kEnvelope>(b);
      }
      to_shift = ticks_to_shift(b);
      to_event = std::min(to_edge, to_shift);
    }
    if (ticks) {
      quiet_ticks(b, ticks);
      to_edge -= ticks;
      to_shift -= ticks;
      to_event -= ticks;
    }
    sum = b.channel_output[0] + b.channel_output[1] + b.channel_output[2];
    last = out[i] = int32_t(int64_t(sum) * gain / kOutputDivisor);
    settled = is_settled(b);
  }
  catch_up<kEnvelope>(b);
  uint32_t noise_counter = b.noise_counter, noise_register = b.noise_register;
  advance_noise(psg, noise_counter, noise_register, b.unheard_noise);
  b.noise_counter = noise_counter;
  b.noise_register = noise_register;
  if (!kEnvelope) {
    // A paused envelope stays paused until a register write; only its
    // counter moves. Each tick adds one and takes the period off while the
    // counter is at the wrap or above: as many periods as bring the sum
    // below the wrap.
    const uint64_t period = psg->env_period ? psg->env_period : 1;
    uint64_t e = b.env_counter + total;
    if (e >= kEnvelopeWrap) e -= period * ((e - kEnvelopeWrap) / period + 1);
    b.env_counter = uint32_t(e);
  }
  psg->psg_time = psg_time;
  psg->output = sum;
}

}  // namespace

void emupsg_calc_block(emupsg* psg, int32_t* out, uint32_t n) {
  if (!psg->quality || psg->base_increment != (1u << 24)) {
    for (uint32_t i = 0; i < n; ++i) out[i] = emupsg_calc(psg);
    return;
  }
  // With quality every update is one tick and leaves the base counter as
  // it is.
  Block b;
  b.env_counter = psg->env_counter;
  b.noise_counter = psg->noise_counter;
  b.noise_register = psg->noise_register;
  b.noise_heard = false;
  b.pending = b.noise_pending = b.unheard_noise = 0;
  b.noise_decrement = psg->noise_period ? psg->noise_period : 2;
  for (int c = 0; c < 3; ++c) {
    b.period[c] = psg->period[c];
    b.counter[c] = psg->counter[c];
    b.edge[c] = psg->edge[c];
    b.channel_output[c] = psg->channel_output[c];
    b.tone_open[c] = psg->tone_mask[c] ? 1 : 0;
    b.noise_open[c] = psg->noise_mask[c] ? 1 : 0;
    b.env_level[c] = (psg->volume[c] & 0x20) != 0;
    b.level[c] = int32_t(
        psg->volume_table[b.env_level[c] ? (psg->env_step & 31) : (psg->volume[c] & 31)]);
    b.muted[c] = (psg->mute_mask & (1u << c)) != 0;
  }
  b.noise_heard = hears_noise(b);
  if (psg->env_paused)
    render_block<false>(psg, b, out, n);
  else
    render_block<true>(psg, b, out, n);
  psg->env_counter = b.env_counter;
  psg->noise_counter = b.noise_counter;
  psg->noise_register = b.noise_register;
  for (int c = 0; c < 3; ++c) {
    psg->counter[c] = b.counter[c];
    psg->edge[c] = b.edge[c];
    psg->channel_output[c] = b.channel_output[c];
  }
}
