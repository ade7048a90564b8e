// Operator logic the OPL family core (opl.*) and the YMF262 core (ymf262.*)
// share: key sources, rate selection, the operator register fields, the
// rhythm register, the envelope step, the LFO, the phase step with vibrato,
// the noise generator, the owner's handlers and the timer reports. The two
// cores keep operator and chip states of their own with these fields of the
// same names, so the pieces are templates over them; only the two cores
// include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "classic/sound/opl.h"
#include "classic/sound/opl_tables.h"

namespace opl_common {

// ---- key on and key off ------------------------------------------------------------

// The first key source restarts the phase and the attack.
template <typename Slot>
inline void key_on(Slot* slot, uint32_t source) {
  if (!slot->key_sources) {
    slot->phase = 0;
    slot->env_state = OPL_EG_ATTACK;
  }
  slot->key_sources |= source;
}

// The last key source gone starts the release.
template <typename Slot>
inline void key_off(Slot* slot, uint32_t source) {
  if (!slot->key_sources) return;
  slot->key_sources &= ~source;
  if (!slot->key_sources && slot->env_state > OPL_EG_RELEASE) slot->env_state = OPL_EG_RELEASE;
}

template <typename Slot>
inline void key_slot(Slot* slot, bool on, uint32_t source) {
  if (on) key_on(slot, source);
  else key_off(slot, source);
}

// ---- rates ------------------------------------------------------------------------------

// 0 for a rate field of 0, else 16 + 4 x the field.
inline uint32_t rate_value(int field) { return field ? uint32_t(16 + 4 * field) : 0; }

// Attack shift and row at rate + key scale; instant from `instant` on.
template <typename Slot>
inline void set_attack(Slot* slot, uint32_t instant) {
  const uint32_t i = slot->attack_rate + slot->key_scale;
  if (i < instant) {
    slot->attack_shift = opl_rate_shifts[i];
    slot->attack_row = opl_rate_rows[i];
  } else {
    slot->attack_shift = 0;
    slot->attack_row = OPL_ROW_INSTANT;
  }
}

template <typename Slot>
inline void set_decay(Slot* slot) {
  const uint32_t i = slot->decay_rate + slot->key_scale;
  slot->decay_shift = opl_rate_shifts[i];
  slot->decay_row = opl_rate_rows[i];
}

template <typename Slot>
inline void set_release(Slot* slot) {
  const uint32_t i = slot->release_rate + slot->key_scale;
  slot->release_shift = opl_rate_shifts[i];
  slot->release_row = opl_rate_rows[i];
}

// Phase step from the channel that gives the frequency; the three rates
// again when the key scale moved.
template <typename Channel, typename Slot>
inline void calc_slot_rates(const Channel* freq, Slot* slot, uint32_t instant) {
  slot->phase_step = freq->base_step * slot->multiple;
  const uint8_t k = uint8_t(freq->key_code >> slot->ksr_shift);
  if (k == slot->key_scale) return;
  slot->key_scale = k;
  set_attack(slot, instant);
  set_decay(slot);
  set_release(slot);
}

template <typename Channel, typename Slot>
inline void update_ksl(const Channel* freq, Slot* slot) {
  slot->level_with_ksl = int32_t(slot->total_level + (freq->ksl_attenuation >> slot->ksl_scale));
}

// A new F-number or block (freq_word) of a channel: its key-scale level,
// phase step and key code, the note-select bit (6 of note_select)
// choosing the F-number bit the key code takes. False, nothing changed,
// when the word is the channel's already; the caller updates the slots.
template <typename Chip, typename Channel>
inline bool set_channel_freq(const Chip* chip, Channel* ch, uint32_t freq_word, uint8_t note_select) {
  if (freq_word == ch->freq_word) return false;
  ch->freq_word = freq_word;
  const uint32_t block = freq_word >> 10;
  ch->ksl_attenuation = opl_ksl_table[freq_word >> 6];
  ch->base_step = chip->step_table[freq_word & 0x3FF] >> (7 - block);
  const uint32_t note_bit = (note_select & 0x40) ? (freq_word >> 8) & 1 : (freq_word >> 9) & 1;
  ch->key_code = uint8_t(block * 2 + note_bit);
  return true;
}

// ---- operator registers -------------------------------------------------------------------

// 0x20: AM, VIB, EG-TYP, KSR, MULT.
template <typename Channel, typename Slot>
inline void write_mode_multiple(const Channel* freq, Slot* slot, int value, uint32_t instant) {
  slot->multiple = opl_multiplier_table[value & 0x0F];
  slot->ksr_shift = (value & 0x10) ? 0 : 2;
  slot->sustained = uint8_t(value & 0x20);
  slot->vibrato = uint8_t(value & 0x40);
  slot->tremolo_mask = (value & 0x80) ? ~0u : 0u;
  calc_slot_rates(freq, slot, instant);
}

// 0x40: KSL, TL.
template <typename Channel, typename Slot>
inline void write_level(const Channel* freq, Slot* slot, int value) {
  static constexpr uint8_t kKslShift[4] = {31, 2, 1, 0};
  slot->ksl_scale = kKslShift[(value >> 6) & 3];
  slot->total_level = uint32_t(value & 0x3F) * 4;
  update_ksl(freq, slot);
}

// 0x60: AR, DR.
template <typename Slot>
inline void write_attack_decay(Slot* slot, int value, uint32_t instant) {
  slot->attack_rate = rate_value(value >> 4);
  slot->decay_rate = rate_value(value & 0x0F);
  set_attack(slot, instant);
  set_decay(slot);
}

// 0x80: SL, RR.
template <typename Slot>
inline void write_sustain_release(Slot* slot, int value) {
  slot->sustain_level = opl_sustain_table[(value >> 4) & 0x0F];
  slot->release_rate = rate_value(value & 0x0F);
  set_release(slot);
}

// ---- rhythm -----------------------------------------------------------------------------------

// 0xBD: tremolo and vibrato depth, rhythm mode and the five rhythm keys of
// channels 6-8 (BD both slots of 6, HH and SD those of 7, TOM and TC of 8).
// Leaving rhythm mode releases all six.
template <typename Chip>
inline void write_rhythm(Chip* chip, int value) {
  chip->tremolo_deep = uint8_t(value & 0x80);
  chip->vibrato_deep = (value & 0x40) ? 8 : 0;
  chip->rhythm = uint8_t(value & 0x3F);
  auto* ch = chip->channels;
  auto *bd_m = &ch[6].slots[0], *bd_c = &ch[6].slots[1], *hh = &ch[7].slots[0], *sd = &ch[7].slots[1],
       *tom = &ch[8].slots[0], *tc = &ch[8].slots[1];
  if (value & 0x20) {
    key_slot(bd_m, value & 0x10, OPL_KEY_RHYTHM);
    key_slot(bd_c, value & 0x10, OPL_KEY_RHYTHM);
    key_slot(sd, value & 0x08, OPL_KEY_RHYTHM);
    key_slot(tom, value & 0x04, OPL_KEY_RHYTHM);
    key_slot(tc, value & 0x02, OPL_KEY_RHYTHM);
    key_slot(hh, value & 0x01, OPL_KEY_RHYTHM);
  } else {
    for (auto* s : {bd_m, bd_c, hh, sd, tom, tc}) key_off(s, OPL_KEY_RHYTHM);
  }
}

// ---- timers -----------------------------------------------------------------------------------

// The owner's timer handler, told of each start, stop and overflow.
template <typename Chip>
inline void set_timer_handler(Chip* chip, opl_timer_handler_fn handler, void* param) {
  chip->timer_handler = handler;
  chip->timer_param = param;
}

// The owner's interrupt handler, told of each change of the IRQ output.
template <typename Chip>
inline void set_irq_handler(Chip* chip, opl_irq_handler_fn handler, void* param) {
  chip->irq_handler = handler;
  chip->irq_param = param;
}

// An overflow of `timer`: the owner runs it for one more period.
template <typename Chip>
inline void report_overflow(Chip* chip, int timer) {
  if (chip->timer_handler)
    chip->timer_handler(chip->timer_param, timer, chip->timer_count[timer] * chip->timer_tick);
}

// Timer 2 first, then timer 1: each start bit that changed is reported with
// its period, or 0 when it stops.
template <typename Chip>
inline void report_timers(Chip* chip, int value) {
  for (int t : {1, 0}) {
    const uint8_t start = uint8_t((value >> t) & 1);
    if (start == chip->timer_running[t]) continue;
    chip->timer_running[t] = start;
    if (chip->timer_handler)
      chip->timer_handler(chip->timer_param, t, start ? chip->timer_count[t] * chip->timer_tick : 0.0);
  }
}

// ---- per-sample advance --------------------------------------------------------------------------

template <typename Chip>
inline void lfo_step(Chip* chip) {
  chip->tremolo_counter += chip->tremolo_step;
  if (chip->tremolo_counter >= OPL_TREMOLO_PERIOD) chip->tremolo_counter -= OPL_TREMOLO_PERIOD;
  const uint32_t a = opl_tremolo_table[chip->tremolo_counter >> 24];
  chip->tremolo_level = chip->tremolo_deep ? a : a >> 2;
  chip->vibrato_counter += chip->vibrato_step;
  chip->vibrato_column = int32_t((chip->vibrato_counter >> 24) & 7) | chip->vibrato_deep;
}

// Envelope value of a slot: level, key scale, envelope and tremolo.
template <typename Chip, typename Slot>
inline uint32_t slot_env(const Chip* chip, const Slot* slot) {
  return uint32_t(slot->level_with_ksl + slot->attenuation) + (chip->tremolo_level & slot->tremolo_mask);
}

// ---- operator output -------------------------------------------------------------------------

// A core's operators read its own wave and level tables, and are silent
// from an envelope value of its own: output_tables names the three.
template <const auto& Wave, const auto& Level, int Quiet>
struct output_tables {
  static constexpr const uint32_t* wave = Wave;
  static constexpr const int32_t* level = Level;
  static constexpr int level_len = int(std::size(Level));
  static constexpr int quiet = Quiet;
};

// Level of envelope value env (< Tables::quiet) at wave position w.
template <typename Tables, typename Slot>
inline int32_t level(const Slot* slot, uint32_t env, uint32_t w) {
  const uint32_t p = env * 16 + Tables::wave[slot->wave_offset + (w & 0x3FF)];
  return p < uint32_t(Tables::level_len) ? Tables::level[p] : 0;
}

// An operator's output at wave position w (silent envelopes give 0).
template <typename Tables, typename Chip, typename Slot>
inline int32_t at_position(const Chip* chip, const Slot* s, uint32_t w) {
  const uint32_t env = slot_env(chip, s);
  return env < uint32_t(Tables::quiet) ? level<Tables>(s, env, w) : 0;
}

// An operator without feedback, phase-modulated by `input`.
template <typename Tables, typename Chip, typename Slot>
inline int32_t operator_out(const Chip* chip, const Slot* s, int32_t input) {
  return at_position<Tables>(chip, s, (s->phase >> 16) + uint32_t(input));
}

// A first slot with feedback from the sum of its last two outputs: the
// older leaves, and the output computed now (mod_out[1]) is returned.
template <typename Tables, typename Chip, typename Slot>
inline int32_t modulator_step(const Chip* chip, Slot* m) {
  const int32_t out = m->mod_out[0] + m->mod_out[1];
  m->mod_out[0] = m->mod_out[1];
  m->mod_out[1] = 0;
  const uint32_t env = slot_env(chip, m);
  if (env < uint32_t(Tables::quiet)) {
    const uint32_t modulation = m->feedback_shift ? uint32_t(out) << m->feedback_shift : 0;
    const uint32_t w = ((m->phase & 0xFFFF0000u) + modulation) >> 16;
    m->mod_out[1] = level<Tables>(m, env, w);
  }
  return m->mod_out[1];
}

inline uint32_t bit(uint32_t v, int n) { return (v >> n) & 1; }

// The rhythm voices but the bass drum (a two-operator voice of channel 6),
// unscaled: hi-hat and snare drum are channel 7's slots, tom-tom and top
// cymbal channel 8's. Hi-hat, snare and cymbal take their wave positions
// from phase bits of the hi-hat and cymbal slots and from the noise bit;
// the tom-tom plays its own phase, unmodulated.
struct rhythm_levels {
  int32_t hh, sd, tom, tc;
};

template <typename Tables, typename Chip>
inline rhythm_levels rhythm_voices(const Chip* chip) {
  const auto *hh = &chip->channels[7].slots[0], *sd = &chip->channels[7].slots[1];
  const auto *tom = &chip->channels[8].slots[0], *tc = &chip->channels[8].slots[1];
  const uint32_t noise = chip->noise_shift & 1;
  const uint32_t p7 = hh->phase >> 16, p8 = tc->phase >> 16;
  const uint32_t r1 = (bit(p7, 2) ^ bit(p7, 7)) | bit(p7, 3);
  const uint32_t r2 = bit(p8, 5) ^ bit(p8, 3);
  rhythm_levels out;

  uint32_t w = r1 ? 0x234 : 0xD0;  // hi-hat
  if (r2) w = 0x234;
  if (noise) w = (w & 0x200) ? 0x2D0 : 0x34;
  out.hh = at_position<Tables>(chip, hh, w);

  w = bit(p7, 8) ? 0x200 : 0x100;  // snare drum
  if (noise) w ^= 0x100;
  out.sd = at_position<Tables>(chip, sd, w);

  out.tom = operator_out<Tables>(chip, tom, 0);

  w = r1 ? 0x300 : 0x100;  // top cymbal
  if (r2) w = 0x300;
  out.tc = at_position<Tables>(chip, tc, w);
  return out;
}

inline bool due(uint32_t ticks, uint8_t shift) { return (ticks & ((1u << shift) - 1)) == 0; }

inline int32_t increment(uint32_t ticks, uint8_t shift, uint8_t row) {
  return opl_step_patterns[std::size_t(row + ((ticks >> shift) & 7))];
}

// One envelope tick of a slot.
template <typename Slot>
void envelope_tick(Slot* s, uint32_t ticks) {
  switch (s->env_state) {
    case OPL_EG_ATTACK:
      if (due(ticks, s->attack_shift)) {
        s->attenuation += (~s->attenuation * increment(ticks, s->attack_shift, s->attack_row)) >> 3;
        if (s->attenuation <= 0) {
          s->attenuation = 0;
          s->env_state = OPL_EG_DECAY;
        }
      }
      break;
    case OPL_EG_DECAY:
      if (due(ticks, s->decay_shift)) {
        s->attenuation += increment(ticks, s->decay_shift, s->decay_row);
        if (uint32_t(s->attenuation) >= s->sustain_level) s->env_state = OPL_EG_SUSTAIN;
      }
      break;
    case OPL_EG_SUSTAIN:
      // A percussive tone keeps releasing while keyed.
      if (!s->sustained && due(ticks, s->release_shift)) {
        s->attenuation += increment(ticks, s->release_shift, s->release_row);
        if (s->attenuation >= OPL_ENV_MAX) s->attenuation = OPL_ENV_MAX;
      }
      break;
    case OPL_EG_RELEASE:
      if (due(ticks, s->release_shift)) {
        s->attenuation += increment(ticks, s->release_shift, s->release_row);
        if (s->attenuation >= OPL_ENV_MAX) {
          s->attenuation = OPL_ENV_MAX;
          s->env_state = OPL_EG_OFF;
        }
      }
      break;
    default: break;
  }
}

// Phase of a slot whose frequency comes from channel `freq`, with vibrato.
template <typename Chip, typename Channel, typename Slot>
inline void phase_step(const Chip* chip, const Channel* freq, Slot* s) {
  if (s->vibrato) {
    const int32_t d =
        opl_vibrato_table[std::size_t(((freq->freq_word >> 7) & 7) * 16 + uint32_t(chip->vibrato_column))];
    if (d) {
      const uint32_t f = freq->freq_word + uint32_t(d);
      s->phase += (chip->step_table[f & 0x3FF] >> (7 - ((f >> 10) & 7))) * s->multiple;
      return;
    }
  }
  s->phase += s->phase_step;
}

// The 23-bit noise generator, clocked at the chip rate.
template <typename Chip>
inline void noise_step(Chip* chip) {
  chip->noise_clock += chip->noise_clock_step;
  uint32_t c = chip->noise_clock >> 16;
  chip->noise_clock &= 0xFFFF;
  while (c--) {
    if (chip->noise_shift & 1) chip->noise_shift ^= 0x800302;
    chip->noise_shift >>= 1;
  }
}

// The envelope clock, one sample on: tick(ticks) at each envelope tick it
// passes, with the new tick count.
template <typename Chip, typename Tick>
inline void envelope_clock(Chip* chip, Tick tick) {
  chip->env_clock += chip->env_clock_step;
  while (chip->env_clock >= chip->env_clock_period) {
    chip->env_clock -= chip->env_clock_period;
    tick(++chip->env_ticks);
  }
}

// Every slot's envelope, one tick on, in fixed loops.
template <typename Chip>
inline void envelope_tick_all(Chip* chip, uint32_t ticks) {
  for (auto& ch : chip->channels)
    for (auto& s : ch.slots) envelope_tick(&s, ticks);
}

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// Rates of a chip whose sample is `divider` clocks, at the output rate.
template <typename Chip>
inline void init_rates(Chip* chip, double divider) {
  const double rs = chip->rate > 0 ? chip->clock / divider / chip->rate : 0.0;
  chip->rate_scale = rs;
  chip->timer_tick = chip->clock > 0 ? divider / chip->clock : 0.0;
  for (int i = 0; i < 1024; ++i) chip->step_table[i] = uint32_t(i * 64 * rs * 64);
  chip->env_clock_period = 1u << 16;
  chip->env_clock_step = uint32_t(rs * 65536.0);
  chip->tremolo_step = uint32_t(rs * 262144.0);  // one table entry per 64 chip samples
  chip->vibrato_step = uint32_t(rs * 16384.0);   // one step per 1024 chip samples
  chip->noise_clock_step = uint32_t(rs * 65536.0);
}

}  // namespace opl_common
