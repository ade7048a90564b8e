// Synthesis of the YMF262 core: LFO, operators, two- and four-operator
// channels, rhythm voices, the four outputs and the per-sample advance of
// envelopes, phases and noise.
#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"
#include "classic/sound/ymf262.h"

namespace {

// Level of envelope value env (< YMF262_ENV_QUIET) at wave position w.
inline int32_t level(const ymf262_slot_state* slot, uint32_t env, uint32_t w) {
  const uint32_t p = env * 16 + ymf262_wave_table[slot->wave_offset + (w & 0x3FF)];
  return p < uint32_t(YMF262_LEVEL_TAB_LEN) ? ymf262_level_table[p] : 0;
}

using opl_common::slot_env;

// ---- operators -----------------------------------------------------------------

// A first slot with feedback from the sum of its last two outputs; returns
// the output it computed now.
inline int32_t modulator(const ymf262_chip_state* chip, ymf262_slot_state* m) {
  const int32_t out = m->mod_out[0] + m->mod_out[1];
  m->mod_out[0] = m->mod_out[1];
  m->mod_out[1] = 0;
  const uint32_t env = slot_env(chip, m);
  if (env < uint32_t(YMF262_ENV_QUIET)) {
    const uint32_t modulation = m->feedback_shift ? uint32_t(out) << m->feedback_shift : 0;
    const uint32_t w = ((m->phase & 0xFFFF0000u) + modulation) >> 16;
    m->mod_out[1] = level(m, env, w);
  }
  return m->mod_out[1];
}

// An operator's output at wave position w (silent envelopes give 0).
inline int32_t at_position(const ymf262_chip_state* chip, const ymf262_slot_state* s, uint32_t w) {
  const uint32_t env = slot_env(chip, s);
  return env < uint32_t(YMF262_ENV_QUIET) ? level(s, env, w) : 0;
}

// An operator without feedback, phase-modulated by `input`.
inline int32_t operator_out(const ymf262_chip_state* chip, const ymf262_slot_state* s, int32_t input) {
  return at_position(chip, s, (s->phase >> 16) + uint32_t(input));
}

// A two-operator channel, or the first half of a joined pair.
inline void calc_channel(ymf262_chip_state* chip, ymf262_channel_state* ch) {
  chip->mod_input = 0;
  chip->mod_input2 = 0;
  ymf262_slot_state* m = &ch->slots[0];
  *m->output_target += modulator(chip, m);
  const ymf262_slot_state* c = &ch->slots[1];
  *c->output_target += operator_out(chip, c, chip->mod_input);
}

// The second half of a joined pair: its first slot takes the first half's
// second slot (mod_input2), its second slot its own first.
inline void calc_channel_ext(ymf262_chip_state* chip, ymf262_channel_state* ch) {
  chip->mod_input = 0;
  const ymf262_slot_state* s0 = &ch->slots[0];
  *s0->output_target += operator_out(chip, s0, chip->mod_input2);
  const ymf262_slot_state* s1 = &ch->slots[1];
  *s1->output_target += operator_out(chip, s1, chip->mod_input);
}

inline uint32_t bit(uint32_t v, int n) { return (v >> n) & 1; }

// The five rhythm voices of channels 6-8, each added twice: the bass drum to
// channel 6, hi-hat and snare drum to 7, tom-tom and top cymbal to 8.
void calc_rhythm(ymf262_chip_state* chip) {
  ymf262_channel_state* ch = chip->channels;
  ymf262_slot_state *bd_m = &ch[6].slots[0], *bd_c = &ch[6].slots[1], *hh = &ch[7].slots[0],
                    *sd = &ch[7].slots[1], *tom = &ch[8].slots[0], *tc = &ch[8].slots[1];
  const uint32_t mute = chip->mute_mask;
  const uint32_t noise = chip->noise_shift & 1;

  // Bass drum: the modulator reaches only the carrier, and only with CNT 0.
  chip->mod_input = 0;
  const int32_t m = modulator(chip, bd_m);
  if (!bd_m->connection) chip->mod_input = m;
  const int32_t bd = operator_out(chip, bd_c, chip->mod_input);
  if (!(mute & YMF262_MUTE_BD)) chip->channel_sum[6] += 2 * bd;

  const uint32_t p7 = hh->phase >> 16, p8 = tc->phase >> 16;
  const uint32_t r1 = (bit(p7, 2) ^ bit(p7, 7)) | bit(p7, 3);
  const uint32_t r2 = bit(p8, 5) ^ bit(p8, 3);

  uint32_t w = r1 ? 0x234 : 0xD0;  // hi-hat
  if (r2) w = 0x234;
  if (noise) w = (w & 0x200) ? 0x2D0 : 0x34;
  const int32_t h = at_position(chip, hh, w);
  if (!(mute & YMF262_MUTE_HH)) chip->channel_sum[7] += 2 * h;

  w = bit(p7, 8) ? 0x200 : 0x100;  // snare drum
  if (noise) w ^= 0x100;
  const int32_t s = at_position(chip, sd, w);
  if (!(mute & YMF262_MUTE_SD)) chip->channel_sum[7] += 2 * s;

  const int32_t t = operator_out(chip, tom, 0);  // tom-tom: its own phase
  if (!(mute & YMF262_MUTE_TOM)) chip->channel_sum[8] += 2 * t;

  w = r1 ? 0x300 : 0x100;  // top cymbal
  if (r2) w = 0x300;
  const int32_t c = at_position(chip, tc, w);
  if (!(mute & YMF262_MUTE_TC)) chip->channel_sum[8] += 2 * c;
}

// ---- advance ---------------------------------------------------------------------

void advance(ymf262_chip_state* chip) {
  chip->env_clock += chip->env_clock_step;
  while (chip->env_clock >= chip->env_clock_period) {
    chip->env_clock -= chip->env_clock_period;
    const uint32_t ticks = ++chip->env_ticks;
    for (ymf262_channel_state& ch : chip->channels)
      for (ymf262_slot_state& s : ch.slots) opl_common::envelope_tick(&s, ticks);
  }

  for (int c = 0; c < YMF262_CHANNELS; ++c) {
    ymf262_channel_state* ch = &chip->channels[c];
    const bool second = (c % 9) >= 3 && (c % 9) < 6 && chip->channels[c - 3].four_op;
    const ymf262_channel_state* freq = second ? &chip->channels[c - 3] : ch;
    for (ymf262_slot_state& s : ch->slots) opl_common::phase_step(chip, freq, &s);
  }
  opl_common::noise_step(chip);
}

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// One bank: channels k and k + 3 in turn (the latter as the second half of a
// pair when k has four_op), then 6-8 (or the rhythm voices in bank 0).
template <bool Rhythm>
inline void calc_bank(ymf262_chip_state* chip, int offset) {
  ymf262_channel_state* ch = chip->channels + offset;
  for (int k = 0; k < 3; ++k) {
    calc_channel(chip, &ch[k]);
    if (ch[k].four_op) calc_channel_ext(chip, &ch[k + 3]);
    else calc_channel(chip, &ch[k + 3]);
  }
  if (Rhythm) {
    calc_rhythm(chip);
  } else {
    for (int k = 6; k < 9; ++k) calc_channel(chip, &ch[k]);
  }
}

// Channels left out of the outputs: a pair's second half by its first
// half's bit; channels 6-8 never in rhythm mode (their voices have bits of
// their own).
uint32_t silenced_channels(const ymf262_chip_state* chip, bool rhythm) {
  uint32_t out = 0;
  for (int c = 0; c < YMF262_CHANNELS; ++c) {
    int bit_of = c;
    if ((c % 9) >= 3 && (c % 9) < 6 && chip->channels[c - 3].four_op) bit_of = c - 3;
    if ((chip->mute_mask >> bit_of) & 1) out |= 1u << c;
  }
  if (rhythm) out &= ~(7u << 6);
  return out;
}

template <bool Rhythm>
void render(ymf262_chip_state* chip, int32_t** buffers, int frames) {
  const uint32_t silenced = silenced_channels(chip, Rhythm);
  for (int i = 0; i < frames; ++i) {
    opl_common::lfo_step(chip);
    for (int32_t& s : chip->channel_sum) s = 0;
    chip->mod_input = chip->mod_input2 = 0;
    calc_bank<Rhythm>(chip, 0);
    calc_bank<false>(chip, 9);
    int32_t out[YMF262_OUTPUTS] = {};
    for (int c = 0; c < YMF262_CHANNELS; ++c) {
      if ((silenced >> c) & 1) continue;
      const int32_t v = chip->channel_sum[c];
      const uint32_t* enable = &chip->output_enable[4 * c];
      for (int k = 0; k < YMF262_OUTPUTS; ++k) out[k] += int32_t(uint32_t(v) & enable[k]);
    }
    for (int k = 0; k < YMF262_OUTPUTS; ++k) buffers[k][i] = clamp16(out[k]);
    advance(chip);
  }
}

}  // namespace

void ymf262_update(ymf262_chip_state* chip, int32_t** buffers, int frames) {
  if (frames < 1) return;
  if (chip->rhythm & 0x20) render<true>(chip, buffers, frames);
  else render<false>(chip, buffers, frames);
}
