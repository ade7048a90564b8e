// Synthesis of the OPL family core: LFO, operators, channels, rhythm voices
// and the per-sample advance of envelopes, phases and noise.
#include "classic/sound/opl.h"
#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"

namespace {

using Tables = opl_common::output_tables<opl_wave_table, opl_level_table, OPL_ENV_QUIET>;

// ---- operators -----------------------------------------------------------------

// The modulator's output of the previous sample goes out now; its new output
// (with feedback from the sum of its last two) waits one sample. Returns the
// delayed output.
inline int32_t modulator(const opl_chip_state* chip, opl_slot_state* m) {
  opl_common::modulator_step<Tables>(chip, m);
  return m->mod_out[0];
}

inline int32_t carrier(const opl_chip_state* chip, const opl_slot_state* c, int32_t input) {
  return opl_common::operator_out<Tables>(chip, c, input);
}

// A channel whose two slots are silent (their envelopes alone at the quiet
// level) and whose modulator has nothing left to give: computing it would
// change nothing.
inline bool channel_idle(const opl_channel_state* ch) {
  const opl_slot_state& m = ch->slots[0];
  return m.mod_out[0] == 0 && m.mod_out[1] == 0 && m.attenuation >= OPL_ENV_QUIET &&
         ch->slots[1].attenuation >= OPL_ENV_QUIET;
}

// A melodic channel's part of the frame: the modulator's delayed output
// goes to the carrier, or with the CON bit to the output beside it.
inline int32_t calc_channel(const opl_chip_state* chip, opl_channel_state* ch) {
  opl_slot_state* m = &ch->slots[0];
  const int32_t delayed = modulator(chip, m);
  const bool additive = m->connection != 0;
  return (additive ? delayed : 0) + carrier(chip, &ch->slots[1], additive ? 0 : delayed);
}

// The five rhythm voices of channels 6-8, each at twice a channel's level.
void opl_calc_rhythm(opl_chip_state* chip) {
  const auto [bd_m, bd_c, hh, sd, tom, tc] = opl_rhythm_operators(chip);
  const uint32_t mute = chip->mute_mask;

  // Bass drum: a two-operator voice whose modulator only reaches the carrier.
  chip->mod_input = 0;
  const int32_t delayed = modulator(chip, bd_m);
  if (!bd_m->connection) chip->mod_input = delayed;
  const int32_t bd = carrier(chip, bd_c, chip->mod_input);
  if (!(mute & OPL_MUTE_BD)) chip->output += 2 * bd;

  const opl_common::rhythm_levels v = opl_common::rhythm_voices<Tables>(chip);
  if (!(mute & OPL_MUTE_HH)) chip->output += 2 * v.hh;
  if (!(mute & OPL_MUTE_SD)) chip->output += 2 * v.sd;
  if (!(mute & OPL_MUTE_TOM)) chip->output += 2 * v.tom;
  if (!(mute & OPL_MUTE_TC)) chip->output += 2 * v.tc;
}

// ---- advance -------------------------------------------------------------------

// The slots the render steps, found again after a write (between renders) or
// when a slot goes off. A slot that is off and not keyed has no envelope to
// step and nothing to sound, and starts again from phase 0 when keyed, so
// its phase need not move; but the rhythm voices read the phases of the
// channel 7 modulator (hi-hat) and channel 8 carrier (top cymbal) whether
// those are on or not, so those two always move. A channel with a slot on
// or keyed moves.
struct Moving {
  uint32_t channels = 0;  // bit c: channel c moves
  int envelopes = 0, phases = 0;
  opl_slot_state* envelope[18];                // slots on
  opl_slot_state* phase[18];                   // slots whose phase moves
  const opl_channel_state* phase_channel[18];  // and their channels
};

void find_moving(opl_chip_state* chip, Moving& m) {
  static_assert(OPL_EG_OFF == 0);
  m.channels = 0;
  m.envelopes = m.phases = 0;
  for (int c = 0; c < 9; ++c) {
    opl_channel_state& ch = chip->channels[c];
    for (int k = 0; k < 2; ++k) {
      opl_slot_state& s = ch.slots[k];
      const bool on = s.env_state != OPL_EG_OFF;
      const bool keyed = s.key_sources != 0;
      if (on || keyed) m.channels |= 1u << c;
      if (on) m.envelope[m.envelopes++] = &s;
      if (on || keyed || (c == 7 && k == 0) || (c == 8 && k == 1)) {
        m.phase[m.phases] = &s;
        m.phase_channel[m.phases++] = &ch;
      }
    }
  }
}

// The envelopes (at the envelope clock), the phases and the noise, one
// sample on. True when a slot went off.
inline bool opl_advance(opl_chip_state* chip, const Moving& m) {
  bool went_off = false;
  chip->env_clock += chip->env_clock_step;
  while (chip->env_clock >= chip->env_clock_period) {
    chip->env_clock -= chip->env_clock_period;
    const uint32_t ticks = ++chip->env_ticks;
    for (int i = 0; i < m.envelopes; ++i) {
      opl_slot_state* s = m.envelope[i];
      opl_common::envelope_tick(s, ticks);
      went_off |= s->env_state == OPL_EG_OFF;
    }
  }
  for (int i = 0; i < m.phases; ++i) opl_common::phase_step(chip, m.phase_channel[i], m.phase[i]);
  opl_common::noise_step(chip);
  return went_off;
}

// The same for every slot, in fixed loops: cheaper than the lists when most
// slots move. Stepping a slot at rest changes nothing that is heard.
inline void opl_advance_all(opl_chip_state* chip) {
  opl_common::envelope_clock(chip, [chip](uint32_t ticks) { opl_common::envelope_tick_all(chip, ticks); });
  for (opl_channel_state& ch : chip->channels)
    for (opl_slot_state& s : ch.slots) opl_common::phase_step(chip, &ch, &s);
  opl_common::noise_step(chip);
}

// From this many slots whose phases move, all are stepped.
constexpr int kAllSlotsFrom = 12;

// One frame's FM part into chip->output, over the channels of `computed`
// (the melodic channels not muted). A channel that does not move is
// computed until it is idle, which it then stays while it does not move:
// it leaves `computed`.
template <bool Rhythm>
inline void calc_fm(opl_chip_state* chip, uint32_t moving, uint32_t& computed) {
  int32_t out = 0;
  for (uint32_t m = computed; m != 0; m &= m - 1) {
    const int c = __builtin_ctz(m);
    opl_channel_state* ch = &chip->channels[c];
    if (!((moving >> c) & 1) && channel_idle(ch)) {
      computed &= ~(1u << c);
      continue;
    }
    out += calc_channel(chip, ch);
  }
  chip->output = out;
  if (Rhythm) opl_calc_rhythm(chip);
}

template <bool Rhythm, bool Adpcm>
void render(opl_chip_state* chip, int32_t* buffer, int frames) {
  deltat_state* dt = chip->delta_t;
  Moving moving;
  find_moving(chip, moving);
  uint32_t computed = (Rhythm ? 0x3Fu : 0x1FFu) & ~chip->mute_mask;
  const auto frame = [&](int i) {
    opl_common::lfo_step(chip);
    if (Adpcm) {
      chip->delta_t_output[0] = 0;
      if (dt->portstate & 0x80) deltat_adpcm_calc(dt);
    }
    calc_fm<Rhythm>(chip, moving.channels, computed);
    int32_t out = chip->output;
    if (Adpcm && !(chip->mute_mask & OPL_MUTE_ADPCM)) out += chip->delta_t_output[0] >> 11;
    buffer[i] = opl_common::clamp16(out);
  };
  int i = 0;
  if (moving.phases >= kAllSlotsFrom) {
    // Slots that go off on the way stay in `moving`: their channels are
    // computed to the end, as they would be with no list at all.
    for (; i < frames; ++i) {
      frame(i);
      opl_advance_all(chip);
    }
    return;
  }
  for (; i < frames; ++i) {
    frame(i);
    if (opl_advance(chip, moving)) find_moving(chip, moving);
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
