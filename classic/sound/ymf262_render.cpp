// Synthesis of the YMF262 core: LFO, operators, two- and four-operator
// channels, rhythm voices, the four outputs and the per-sample advance of
// envelopes, phases and noise.
#include <algorithm>

#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"
#include "classic/sound/ymf262.h"

namespace {

using Tables = opl_common::output_tables<ymf262_wave_table, ymf262_level_table, YMF262_ENV_QUIET>;

// ---- operators -----------------------------------------------------------------

inline int32_t operator_out(const ymf262_chip_state* chip, const ymf262_slot_state* s, int32_t input) {
  return opl_common::operator_out<Tables>(chip, s, input);
}

// A two-operator channel, or the first half of a joined pair.
inline void calc_channel(ymf262_chip_state* chip, ymf262_channel_state* ch) {
  chip->mod_input = 0;
  chip->mod_input2 = 0;
  ymf262_slot_state* m = &ch->slots[0];
  *m->output_target += opl_common::modulator_step<Tables>(chip, m);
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

// The five rhythm voices of channels 6-8, each added twice: the bass drum to
// channel 6, hi-hat and snare drum to 7, tom-tom and top cymbal to 8.
void calc_rhythm(ymf262_chip_state* chip) {
  ymf262_slot_state *bd_m = &chip->channels[6].slots[0], *bd_c = &chip->channels[6].slots[1];
  const uint32_t mute = chip->mute_mask;

  // Bass drum: the modulator reaches only the carrier, and only with CNT 0.
  chip->mod_input = 0;
  const int32_t m = opl_common::modulator_step<Tables>(chip, bd_m);
  if (!bd_m->connection) chip->mod_input = m;
  const int32_t bd = operator_out(chip, bd_c, chip->mod_input);
  if (!(mute & YMF262_MUTE_BD)) chip->channel_sum[6] += 2 * bd;

  const opl_common::rhythm_levels v = opl_common::rhythm_voices<Tables>(chip);
  if (!(mute & YMF262_MUTE_HH)) chip->channel_sum[7] += 2 * v.hh;
  if (!(mute & YMF262_MUTE_SD)) chip->channel_sum[7] += 2 * v.sd;
  if (!(mute & YMF262_MUTE_TOM)) chip->channel_sum[8] += 2 * v.tom;
  if (!(mute & YMF262_MUTE_TC)) chip->channel_sum[8] += 2 * v.tc;
}

// ---- advance ---------------------------------------------------------------------

void advance(ymf262_chip_state* chip) {
  opl_common::envelope_clock(chip, [chip](uint32_t ticks) { opl_common::envelope_tick_all(chip, ticks); });
  for (int c = 0; c < YMF262_CHANNELS; ++c) {
    ymf262_channel_state* ch = &chip->channels[c];
    const bool second = (c % 9) >= 3 && (c % 9) < 6 && chip->channels[c - 3].four_op;
    const ymf262_channel_state* freq = second ? &chip->channels[c - 3] : ch;
    for (ymf262_slot_state& s : ch->slots) opl_common::phase_step(chip, freq, &s);
  }
  opl_common::noise_step(chip);
}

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

// True when no slot sounds now or can until a register write: every
// envelope off (at full attenuation, silent whatever the level and tremolo)
// and no feedback left in the modulators.
bool silent(const ymf262_chip_state* chip) {
  for (const ymf262_channel_state& ch : chip->channels)
    for (const ymf262_slot_state& s : ch.slots)
      if (s.env_state != OPL_EG_OFF || s.mod_out[0] || s.mod_out[1]) return false;
  return true;
}

// A silent chip's frames: zero outputs, and the state the full path leaves
// (sums and inputs cleared, the LFO, envelope clock, phases and noise on).
// Slots without vibrato take their frames' phase steps in one product.
void render_silent(ymf262_chip_state* chip, int32_t** buffers, int frames) {
  for (int k = 0; k < YMF262_OUTPUTS; ++k) std::fill(buffers[k], buffers[k] + frames, 0);
  for (int32_t& s : chip->channel_sum) s = 0;
  chip->mod_input = chip->mod_input2 = 0;
  const ymf262_channel_state* freq[YMF262_CHANNELS];
  bool any_vibrato = false;
  for (int c = 0; c < YMF262_CHANNELS; ++c) {
    ymf262_channel_state* ch = &chip->channels[c];
    const bool second = (c % 9) >= 3 && (c % 9) < 6 && chip->channels[c - 3].four_op;
    freq[c] = second ? &chip->channels[c - 3] : ch;
    for (ymf262_slot_state& s : ch->slots) {
      if (s.vibrato) any_vibrato = true;
      else s.phase += s.phase_step * uint32_t(frames);
    }
  }
  for (int i = 0; i < frames; ++i) {
    opl_common::lfo_step(chip);
    opl_common::envelope_clock(chip, [](uint32_t) {});
    if (any_vibrato)
      for (int c = 0; c < YMF262_CHANNELS; ++c)
        for (ymf262_slot_state& s : chip->channels[c].slots)
          if (s.vibrato) opl_common::phase_step(chip, freq[c], &s);
    opl_common::noise_step(chip);
  }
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
    for (int k = 0; k < YMF262_OUTPUTS; ++k) buffers[k][i] = opl_common::clamp16(out[k]);
    advance(chip);
  }
}

}  // namespace

void ymf262_update(ymf262_chip_state* chip, int32_t** buffers, int frames) {
  if (frames < 1) return;
  if (silent(chip)) render_silent(chip, buffers, frames);
  else ymf262_update_every_slot(chip, buffers, frames);
}

void ymf262_update_every_slot(ymf262_chip_state* chip, int32_t** buffers, int frames) {
  if (frames < 1) return;
  if (chip->rhythm & 0x20) render<true>(chip, buffers, frames);
  else render<false>(chip, buffers, frames);
}
