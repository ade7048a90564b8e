// Synthesis of the YM2413 core: LFO, operators, channels, rhythm voices and
// the per-sample advance of envelopes, phases and noise.
#include "classic/sound/ym2413.h"
#include "classic/sound/ym2413_tables.h"

namespace {

// Level of envelope value env (< YM2413_ENV_QUIET) at wave position w.
inline int32_t lookup(const ym2413_slot_state* s, uint32_t env, uint32_t w) {
  // Adding env * 32 leaves bit 0 of the wave entry alone, and that bit carries the sign. Sixteen
  // envelope units move p by 512, one row of the level table, which is 6 dB.
  const uint32_t p = env * 32 + ym2413_wave_table[s->wave_offset + (w & 0x3FF)];
  return p < uint32_t(YM2413_LEVEL_TAB_LEN) ? ym2413_level_table[p] : 0;
}

// Attenuations simply add up, larger meaning quieter. A zero tremolo_mask takes the slot out of
// the shared tremolo.
inline uint32_t slot_env(const ym2413_state* chip, const ym2413_slot_state* s) {
  return uint32_t(s->level_with_ksl + s->attenuation) + (chip->tremolo_level & s->tremolo_mask);
}

// Wave position of a phase plus a modulation held in 16.16.
inline uint32_t wave_position(uint32_t phase, uint32_t modulation) {
  // The phase fraction is dropped before the sum, so it cannot carry into the position: phase
  // 0x1FFFF with modulation 0x8000 gives 1, not 2. Negative modulation works through unsigned
  // wraparound, and the mask folds the result into 1024 positions.
  return uint32_t(int32_t((phase & 0xFFFF0000u) + modulation) >> 16) & 0x3FF;
}

inline void lfo_step(ym2413_state* chip) {
  chip->tremolo_counter += chip->tremolo_step;
  // One subtraction is enough only while tremolo_step stays below the period; the counter must
  // stay in range because its top bits index the tremolo table.
  if (chip->tremolo_counter >= OPL_TREMOLO_PERIOD) chip->tremolo_counter -= OPL_TREMOLO_PERIOD;
  chip->tremolo_level = opl_tremolo_table[chip->tremolo_counter >> 24] >> 1;
  chip->vibrato_counter += chip->vibrato_step;
  chip->vibrato_column = int32_t((chip->vibrato_counter >> 24) & 7);
}

// The modulator's previous output moves out and modulates the carrier; its
// new output (with feedback from the sum of its last two) waits one sample.
inline int32_t modulator(const ym2413_state* chip, ym2413_slot_state* m) {
  const int32_t out = m->mod_out[0] + m->mod_out[1];
  m->mod_out[0] = m->mod_out[1];
  // Cleared first, so that a modulator too quiet to compute leaves 0 for the next sample instead
  // of repeating an old value.
  m->mod_out[1] = 0;
  const uint32_t env = slot_env(chip, m);
  if (env < uint32_t(YM2413_ENV_QUIET)) {
    // A shift of 0 means no feedback at all, not feedback at unit strength. The cast lets a
    // negative sum be shifted as plain bits.
    const uint32_t feedback = m->feedback_shift ? uint32_t(out) << m->feedback_shift : 0;
    m->mod_out[1] = lookup(m, env, wave_position(m->phase, feedback));
  }
  return m->mod_out[0];
}

inline int32_t carrier(const ym2413_state* chip, const ym2413_slot_state* c, int32_t modulation) {
  const uint32_t env = slot_env(chip, c);
  if (env >= uint32_t(YM2413_ENV_QUIET)) return 0;
  // Shifting by 17 rather than 16 makes each unit of modulation move the carrier two wave
  // positions, so 512 units are one full cycle.
  return lookup(c, env, wave_position(c->phase, uint32_t(modulation) << 17));
}

// Run this at most once per sample and channel, because modulator() shifts the feedback history
// each time.
inline int32_t calc_channel(ym2413_state* chip, ym2413_channel_state* ch) {
  const int32_t modulation = modulator(chip, &ch->slots[0]);
  return carrier(chip, &ch->slots[1], modulation);
}

inline int32_t rhythm_level(const ym2413_state* chip, const ym2413_slot_state* s, uint32_t w) {
  const uint32_t env = slot_env(chip, s);
  return env < uint32_t(YM2413_ENV_QUIET) ? lookup(s, env, w) : 0;
}

inline uint32_t bit(uint32_t v, int n) { return (v >> n) & 1; }

// The five rhythm voices, each at twice a channel's level. The hi-hat and
// top cymbal gates take the OR of channel 8's phase bits 5 and 3, where the
// OPL family takes their exclusive or.
void calc_rhythm(ym2413_state* chip, uint32_t mute) {
  ym2413_channel_state* ch = chip->channels;
  const uint32_t noise = chip->noise_shift & 1;
  int32_t out = 0;

  // Computed even when muted, so the modulator history keeps moving; the mute bit only keeps the
  // result out of the mix.
  const int32_t bd = calc_channel(chip, &ch[6]);
  if (!(mute & YM2413_MUTE_BD)) out += 2 * bd;

  const ym2413_slot_state* hh = &ch[7].slots[0];
  const ym2413_slot_state* sd = &ch[7].slots[1];
  const ym2413_slot_state* tom = &ch[8].slots[0];
  const ym2413_slot_state* tc = &ch[8].slots[1];
  const uint32_t p7 = hh->phase >> 16, p8 = tc->phase >> 16;
  const uint32_t r1 = (bit(p7, 2) ^ bit(p7, 7)) | bit(p7, 3);
  const uint32_t r2 = bit(p8, 5) | bit(p8, 3);

  // Four positions are possible: 0x234 with either gate set and 0xD0 with neither; noise turns
  // these into 0x2D0 and 0x34.
  uint32_t w = r1 ? 0x234 : 0xD0;
  if (r2) w = 0x234;
  if (noise) w = (w & 0x200) ? 0x2D0 : 0x34;
  const int32_t h = rhythm_level(chip, hh, w);
  if (!(mute & YM2413_MUTE_HH)) out += 2 * h;

  // Phase bit 8 picks 0x200 or 0x100, and noise changes those to 0x300 or 0x000.
  w = bit(p7, 8) ? 0x200 : 0x100;
  if (noise) w ^= 0x100;
  const int32_t s = rhythm_level(chip, sd, w);
  if (!(mute & YM2413_MUTE_SD)) out += 2 * s;

  const int32_t t = rhythm_level(chip, tom, (tom->phase >> 16) & 0x3FF);
  if (!(mute & YM2413_MUTE_TOM)) out += 2 * t;

  w = r1 ? 0x300 : 0x100;
  if (bit(p8, 3) && !bit(p8, 5)) w = 0x300;
  const int32_t c = rhythm_level(chip, tc, w);
  if (!(mute & YM2413_MUTE_TC)) out += 2 * c;

  chip->rhythm_out += out;
}

// ---- advance ---------------------------------------------------------------------

inline bool due(uint32_t ticks, uint8_t shift) { return (ticks & ((1u << shift) - 1)) == 0; }

// The pattern column moves on once per 2^shift ticks and repeats after eight. With shift 2, tick
// 12 is due and reads column 3 of the row.
inline int32_t increment(uint32_t ticks, uint8_t shift, uint8_t row) {
  return opl_step_patterns[std::size_t(row + ((ticks >> shift) & 7))];
}

// Percussive tones and sustain-on channels release at their fixed rate.
inline void release_pair(const ym2413_channel_state* ch, const ym2413_slot_state* s, uint8_t& shift,
                         uint8_t& row) {
  if (!s->sustained || ch->sustain_on) {
    shift = s->sus_release_shift;
    row = s->sus_release_row;
  } else {
    shift = s->release_shift;
    row = s->release_row;
  }
}

// Moves one slot's envelope by one tick; attenuation 0 is loudest. A new note runs dump, attack,
// decay and sustain in turn, each stage testing its own rate first.
void envelope_tick(const ym2413_channel_state* ch, ym2413_slot_state* s, uint32_t ticks, bool releases) {
  switch (s->env_state) {
    case YM2413_EG_DUMP:
      if (due(ticks, s->dump_shift)) {
        s->attenuation += increment(ticks, s->dump_shift, s->dump_row);
        if (s->attenuation >= YM2413_ENV_MAX) {
          s->env_state = YM2413_EG_ATTACK;
          // The phase restarts only once the dump has faded the old note to full attenuation,
          // which hides the jump in the waveform.
          s->phase = 0;
          s->attenuation = YM2413_ENV_MAX;
        }
      }
      break;
    case YM2413_EG_ATTACK:
      if (due(ticks, s->attack_shift)) {
        // ~a equals -(a + 1), so the steps shrink as the level rises: from 100 with increment 1,
        // -101 >> 2 is -26 and leaves 74. At 0 the result is -1, hence the clamp below.
        s->attenuation += (~s->attenuation * increment(ticks, s->attack_shift, s->attack_row)) >> 2;
        if (s->attenuation <= 0) {
          s->attenuation = 0;
          s->env_state = YM2413_EG_DECAY;
        }
      }
      break;
    case YM2413_EG_DECAY:
      if (due(ticks, s->decay_shift)) {
        s->attenuation += increment(ticks, s->decay_shift, s->decay_row);
        // Tested with >= because an increment can step over the sustain level; the overshoot is
        // kept.
        if (uint32_t(s->attenuation) >= s->sustain_level) s->env_state = YM2413_EG_SUSTAIN;
      }
      break;
    case YM2413_EG_SUSTAIN:
      // A sustained tone holds here, while a percussive one keeps fading at its release rate and
      // stays in this state even at full attenuation.
      if (!s->sustained && due(ticks, s->release_shift)) {
        s->attenuation += increment(ticks, s->release_shift, s->release_row);
        if (s->attenuation >= YM2413_ENV_MAX) s->attenuation = YM2413_ENV_MAX;
      }
      break;
    case YM2413_EG_RELEASE: {
      if (!releases) break;
      uint8_t shift, row;
      release_pair(ch, s, shift, row);
      if (due(ticks, shift)) {
        s->attenuation += increment(ticks, shift, row);
        if (s->attenuation >= YM2413_ENV_MAX) {
          s->attenuation = YM2413_ENV_MAX;
          s->env_state = YM2413_EG_OFF;
        }
      }
      break;
    }
    default: break;
  }
}

inline void phase_step(const ym2413_state* chip, const ym2413_channel_state* ch, ym2413_slot_state* s) {
  if (s->vibrato) {
    const int32_t d = ym2413_vibrato_table[std::size_t(chip->vibrato_column + 8 * ((ch->freq_word >> 6) & 7))];
    if (d) {
      // Doubling makes room for half-step offsets and puts the block at bits 10-12. F-number 0x100
      // in column 0 has offset 4, giving 0x204; a carry out of the low ten bits runs into the
      // block.
      const uint32_t f = ch->freq_word * 2 + uint32_t(d);
      s->phase += (chip->step_table[f & 0x3FF] >> (7 - ((f >> 10) & 7))) * s->multiple;
      return;
    }
  }
  s->phase += s->phase_step;
}

void advance(ym2413_state* chip, bool rhythm) {
  chip->env_clock += chip->env_clock_step;
  // A sample may bring no tick, one or several, depending on the ratio of step to period; the
  // remainder carries over. All slots share the one tick count.
  while (chip->env_clock >= chip->env_clock_period) {
    chip->env_clock -= chip->env_clock_period;
    const uint32_t ticks = ++chip->env_ticks;
    for (int c = 0; c < 9; ++c) {
      ym2413_channel_state* ch = &chip->channels[c];
      // Melodic modulators hold their level through the release.
      const bool rhythm_channel = rhythm && c >= 6;
      envelope_tick(ch, &ch->slots[0], ticks, rhythm_channel);
      envelope_tick(ch, &ch->slots[1], ticks, true);
    }
  }

  // Phases step after the envelopes, so a slot whose dump has just ended enters the next sample
  // one step past zero.
  for (ym2413_channel_state& ch : chip->channels)
    for (ym2413_slot_state& s : ch.slots) phase_step(chip, &ch, &s);

  chip->noise_clock += chip->noise_clock_step;
  uint32_t n = chip->noise_clock >> 16;
  chip->noise_clock &= 0xFFFF;
  while (n--) {
    // A set low bit folds the taps in before the shift: 1 becomes 0x800303, then 0x400181. A
    // register of 0 would stay 0 for good, so it must start nonzero.
    if (chip->noise_shift & 1) chip->noise_shift ^= 0x800302;
    chip->noise_shift >>= 1;
  }
}

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

template <bool Rhythm>
void render(ym2413_state* chip, int32_t* buffer, int frames) {
  for (int i = 0; i < frames; ++i) {
    const uint32_t mute = chip->mute_mask;
    chip->melody_out = chip->rhythm_out = 0;
    lfo_step(chip);
    const int melodic = Rhythm ? 6 : 9;
    // A muted melodic channel is skipped entirely, so its feedback history stands still while its
    // envelope and phase go on.
    for (int c = 0; c < melodic; ++c)
      if (!((mute >> c) & 1)) chip->melody_out += calc_channel(chip, &chip->channels[c]);
    if (Rhythm) calc_rhythm(chip, mute);
    // Each part is clamped on its own, so loud melody cannot eat into the rhythm's range; the sum
    // can exceed 16 bits.
    buffer[i] = clamp16(chip->melody_out) + clamp16(chip->rhythm_out);
    advance(chip, Rhythm);
  }
}

}  // namespace

void ym2413_update(ym2413_state* chip, int32_t* buffer, int frames) {
  if (!chip || frames < 1) return;
  // The rhythm bit is read once per call, so a change takes effect with the next call, not within
  // a buffer.
  if (chip->rhythm & 0x20) render<true>(chip, buffer, frames);
  else render<false>(chip, buffer, frames);
}
