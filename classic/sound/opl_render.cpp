// Synthesis of the OPL family core: LFO, operators, channels, rhythm voices
// and the per-sample advance of envelopes, phases and noise.
#include "classic/sound/opl.h"
#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"

namespace {

// Level of envelope value env (< OPL_ENV_QUIET) at wave position w.
inline int32_t opl_level(const opl_slot_state* slot, uint32_t env, uint32_t w) {
  const uint32_t p = env * 16 + opl_wave_table[slot->wave_offset + (w & 0x3FF)];
  return p < uint32_t(OPL_LEVEL_TAB_LEN) ? opl_level_table[p] : 0;
}

using opl_common::slot_env;

// ---- operators -----------------------------------------------------------------

// The modulator's output of the previous sample goes out now; its new output
// (with feedback from the sum of its last two) waits one sample. Returns the
// delayed output.
inline int32_t modulator(const opl_chip_state* chip, opl_slot_state* m) {
  const int32_t out = m->mod_out[0] + m->mod_out[1];
  m->mod_out[0] = m->mod_out[1];
  m->mod_out[1] = 0;
  const uint32_t env = slot_env(chip, m);
  if (env < uint32_t(OPL_ENV_QUIET)) {
    const uint32_t modulation = m->feedback_shift ? uint32_t(out) << m->feedback_shift : 0;
    const uint32_t w = ((m->phase & 0xFFFF0000u) + modulation) >> 16;
    m->mod_out[1] = opl_level(m, env, w);
  }
  return m->mod_out[0];
}

inline int32_t carrier(const opl_chip_state* chip, const opl_slot_state* c, int32_t input) {
  const uint32_t env = slot_env(chip, c);
  if (env >= uint32_t(OPL_ENV_QUIET)) return 0;
  return opl_level(c, env, (c->phase >> 16) + uint32_t(input));
}

inline void calc_channel(opl_chip_state* chip, opl_channel_state* ch) {
  chip->mod_input = 0;
  opl_slot_state* m = &ch->slots[0];
  const int32_t delayed = modulator(chip, m);
  *m->output_target += delayed;
  chip->output += carrier(chip, &ch->slots[1], chip->mod_input);
}

// Rhythm voice level of a slot at wave position w (silent envelopes give 0).
inline int32_t rhythm_level(const opl_chip_state* chip, const opl_slot_state* slot, uint32_t w) {
  const uint32_t env = slot_env(chip, slot);
  return env < uint32_t(OPL_ENV_QUIET) ? opl_level(slot, env, w) : 0;
}

inline uint32_t bit(uint32_t v, int n) { return (v >> n) & 1; }

// The five rhythm voices of channels 6-8, each at twice a channel's level.
// Hi-hat, snare and cymbal take their wave positions from phase bits of the
// channel 7 modulator and channel 8 carrier and from the noise bit.
void opl_calc_rhythm(opl_chip_state* chip) {
  const auto [bd_m, bd_c, hh, sd, tom, tc] = opl_rhythm_operators(chip);
  const uint32_t mute = chip->mute_mask;
  const uint32_t noise = chip->noise_shift & 1;

  // Bass drum: a two-operator voice whose modulator only reaches the carrier.
  chip->mod_input = 0;
  const int32_t delayed = modulator(chip, bd_m);
  if (!bd_m->connection) chip->mod_input = delayed;
  const int32_t bd = carrier(chip, bd_c, chip->mod_input);
  if (!(mute & OPL_MUTE_BD)) chip->output += 2 * bd;

  const uint32_t p7 = hh->phase >> 16, p8 = tc->phase >> 16;
  const uint32_t r1 = (bit(p7, 2) ^ bit(p7, 7)) | bit(p7, 3);
  const uint32_t r2 = bit(p8, 5) ^ bit(p8, 3);

  // Hi-hat.
  uint32_t w = r1 ? 0x234 : 0xD0;
  if (r2) w = 0x234;
  if (noise) w = (w & 0x200) ? 0x2D0 : 0x34;
  const int32_t h = rhythm_level(chip, hh, w);
  if (!(mute & OPL_MUTE_HH)) chip->output += 2 * h;

  // Snare drum.
  w = bit(p7, 8) ? 0x200 : 0x100;
  if (noise) w ^= 0x100;
  const int32_t s = rhythm_level(chip, sd, w);
  if (!(mute & OPL_MUTE_SD)) chip->output += 2 * s;

  // Tom-tom: its own phase, unmodulated.
  const int32_t t = rhythm_level(chip, tom, tom->phase >> 16);
  if (!(mute & OPL_MUTE_TOM)) chip->output += 2 * t;

  // Top cymbal.
  w = r1 ? 0x300 : 0x100;
  if (r2) w = 0x300;
  const int32_t c = rhythm_level(chip, tc, w);
  if (!(mute & OPL_MUTE_TC)) chip->output += 2 * c;
}

// ---- advance -------------------------------------------------------------------

void opl_advance(opl_chip_state* chip) {
  chip->env_clock += chip->env_clock_step;
  while (chip->env_clock >= chip->env_clock_period) {
    chip->env_clock -= chip->env_clock_period;
    const uint32_t ticks = ++chip->env_ticks;
    for (opl_channel_state& ch : chip->channels)
      for (opl_slot_state& s : ch.slots) opl_common::envelope_tick(&s, ticks);
  }

  for (opl_channel_state& ch : chip->channels)
    for (opl_slot_state& s : ch.slots) opl_common::phase_step(chip, &ch, &s);
  opl_common::noise_step(chip);
}

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// One frame's FM part into chip->output.
template <bool Rhythm>
inline void calc_fm(opl_chip_state* chip) {
  const uint32_t mute = chip->mute_mask;
  const int melodic = Rhythm ? 6 : 9;
  for (int c = 0; c < melodic; ++c)
    if (!((mute >> c) & 1)) calc_channel(chip, &chip->channels[c]);
  if (Rhythm) opl_calc_rhythm(chip);
}

template <bool Rhythm, bool Adpcm>
void render(opl_chip_state* chip, int32_t* buffer, int frames) {
  deltat_state* dt = chip->delta_t;
  for (int i = 0; i < frames; ++i) {
    chip->output = 0;
    opl_common::lfo_step(chip);
    if (Adpcm) {
      chip->delta_t_output[0] = 0;
      if (dt->portstate & 0x80) deltat_adpcm_calc(dt);
    }
    calc_fm<Rhythm>(chip);
    int32_t out = chip->output;
    if (Adpcm && !(chip->mute_mask & OPL_MUTE_ADPCM)) out += chip->delta_t_output[0] >> 11;
    buffer[i] = clamp16(out);
    opl_advance(chip);
  }
}

}  // namespace

void ym3526_update(opl_chip_state* chip, int32_t* buffer, int frames) {
  if (frames <= 0) return;
  if (chip->rhythm & 0x20) render<true, false>(chip, buffer, frames);
  else render<false, false>(chip, buffer, frames);
}

void y8950_update(opl_chip_state* chip, int32_t* buffer, int frames) {
  if (frames <= 0) return;
  if (!chip->delta_t) {
    ym3526_update(chip, buffer, frames);
    return;
  }
  if (chip->rhythm & 0x20) render<true, true>(chip, buffer, frames);
  else render<false, true>(chip, buffer, frames);
}
