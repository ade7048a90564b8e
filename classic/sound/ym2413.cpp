// The YM2413 core: instrument ROMs, tables, creation, reset and the register
// file.
#include "classic/sound/ym2413.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "classic/sound/ym2413_tables.h"

// Entries come in pairs, the positive level at an even index and its negative right after it, in
// 11 rows of 512. All instances share both tables, which ym2413_init_tables has to fill before
// anything is rendered.
int32_t ym2413_level_table[YM2413_LEVEL_TAB_LEN];
uint32_t ym2413_wave_table[2 * OPL_WAVE_LEN];

namespace {

// Instrument ROMs: 0 the user instrument's initial bytes, 1-15 the melody
// instruments, 16-18 bass drum, hi-hat/snare drum and tom-tom/top cymbal.
// Bytes: modulator and carrier AM/VIB/EG-TYP/KSR/MULT, modulator KSL/TL,
// carrier KSL, waveforms and feedback, AR/DR and SL/RR of each.
constexpr uint8_t kInstrumentSets[3][YM2413_INSTRUMENTS][8] = {
    {
        // YM2413
        {0x49, 0x4C, 0x4C, 0x32, 0x00, 0x00, 0x00, 0x00},
        {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x00, 0x17},
        {0x13, 0x41, 0x16, 0x0E, 0xFD, 0xF4, 0x23, 0x23},
        {0x03, 0x01, 0x9A, 0x04, 0xF3, 0xF3, 0x13, 0xF3},
        {0x11, 0x61, 0x0E, 0x07, 0xFA, 0x64, 0x70, 0x17},
        {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x00, 0x28},
        {0x21, 0x22, 0x16, 0x05, 0xF0, 0x71, 0x00, 0x18},
        {0x21, 0x61, 0x1D, 0x07, 0x82, 0x80, 0x17, 0x17},
        {0x23, 0x21, 0x2D, 0x16, 0x90, 0x90, 0x00, 0x07},
        {0x21, 0x21, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17},
        {0x21, 0x21, 0x0B, 0x1A, 0x85, 0xA0, 0x70, 0x07},
        {0x23, 0x01, 0x83, 0x10, 0xFF, 0xB4, 0x10, 0xF4},
        {0x97, 0xC1, 0x20, 0x07, 0xFF, 0xF4, 0x22, 0x22},
        {0x61, 0x00, 0x0C, 0x05, 0xC2, 0xF6, 0x40, 0x44},
        {0x01, 0x01, 0x56, 0x03, 0x94, 0xC2, 0x03, 0x12},
        {0x21, 0x01, 0x89, 0x03, 0xF1, 0xE4, 0xF0, 0x23},
        {0x01, 0x01, 0x06, 0x00, 0xEF, 0xF8, 0x2F, 0x6D},
        {0x01, 0x21, 0x08, 0x00, 0xD8, 0xD8, 0xF9, 0xF8},
        {0x05, 0x01, 0x00, 0x00, 0xF8, 0xBA, 0x49, 0x55},
    },
    {
        // VRC7
        {0x49, 0x4C, 0x4C, 0x32, 0x00, 0x00, 0x00, 0x00},
        {0x03, 0x21, 0x04, 0x06, 0x8D, 0xF2, 0x42, 0x17},
        {0x13, 0x41, 0x05, 0x0E, 0x99, 0x96, 0x63, 0x12},
        {0x31, 0x11, 0x10, 0x0A, 0xF0, 0x9C, 0x32, 0x02},
        {0x21, 0x61, 0x1D, 0x07, 0x9F, 0x64, 0x20, 0x27},
        {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x08, 0x28},
        {0x02, 0x01, 0x06, 0x00, 0xF0, 0xF2, 0x03, 0x95},
        {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x16, 0x07},
        {0x23, 0x21, 0x1A, 0x17, 0xEF, 0x72, 0x27, 0x17},
        {0x35, 0x11, 0x25, 0x00, 0x46, 0x71, 0x00, 0x11},
        {0x85, 0x01, 0x1F, 0x0F, 0xE4, 0xA2, 0x11, 0x12},
        {0x07, 0xC1, 0x2B, 0x45, 0xB4, 0xF1, 0x24, 0xF4},
        {0x61, 0x23, 0x11, 0x06, 0x96, 0x76, 0x13, 0x16},
        {0x01, 0x02, 0xD3, 0x05, 0x83, 0xA2, 0x51, 0x51},
        {0x61, 0x63, 0x0C, 0x00, 0x84, 0x8F, 0x34, 0x06},
        {0x21, 0x62, 0x0D, 0x00, 0xA1, 0xA0, 0x44, 0x18},
        {0x01, 0x01, 0x16, 0x00, 0xFD, 0xF8, 0x2F, 0x6D},
        {0x01, 0x21, 0x00, 0x00, 0xD8, 0xD8, 0xF9, 0xF8},
        {0x05, 0x01, 0x00, 0x00, 0xF8, 0xBA, 0x49, 0x55},
    },
    {
        // YMZ281B
        {0x49, 0x4C, 0x4C, 0x32, 0x00, 0x00, 0x00, 0x00},
        {0x62, 0x21, 0x1A, 0x07, 0xF0, 0x6F, 0x00, 0x16},
        {0x00, 0x10, 0x44, 0x02, 0xF6, 0xF4, 0x54, 0x23},
        {0x03, 0x01, 0x97, 0x04, 0xF3, 0xF3, 0x13, 0xF3},
        {0x01, 0x61, 0x0A, 0x0F, 0xFA, 0x64, 0x70, 0x17},
        {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x00, 0x28},
        {0x00, 0x61, 0x8A, 0x0E, 0xC0, 0x61, 0x00, 0x07},
        {0x21, 0x61, 0x1B, 0x07, 0x84, 0x80, 0x17, 0x17},
        {0x37, 0x32, 0xC9, 0x01, 0x66, 0x64, 0x40, 0x28},
        {0x01, 0x21, 0x06, 0x03, 0xA5, 0x71, 0x51, 0x07},
        {0x06, 0x11, 0x5E, 0x07, 0xF3, 0xF2, 0xF6, 0x11},
        {0x00, 0x20, 0x18, 0x06, 0xF5, 0xF3, 0x20, 0x26},
        {0x97, 0x41, 0x20, 0x07, 0xFF, 0xF4, 0x22, 0x22},
        {0x65, 0x61, 0x15, 0x00, 0xF7, 0xF3, 0x16, 0xF4},
        {0x01, 0x31, 0x0E, 0x07, 0xFA, 0xF3, 0xFF, 0xFF},
        {0x48, 0x61, 0x09, 0x07, 0xF1, 0x94, 0xF0, 0xF5},
        {0x07, 0x21, 0x14, 0x00, 0xEE, 0xF8, 0xFF, 0xF8},
        {0x01, 0x31, 0x00, 0x00, 0xF8, 0xF7, 0xF8, 0xF7},
        {0x25, 0x11, 0x00, 0x00, 0xF8, 0xFA, 0xF8, 0x55},
    },
};

constexpr int kBassDrumInstrument = 16;
constexpr uint8_t kRhythmModeBit = 0x20;
// One past the last level index (5632), so a wave entry with this value stays outside the level
// table whatever attenuation is added to it.
constexpr uint32_t kSilentWave = YM2413_LEVEL_TAB_LEN;

int instance_count = 0;

// ---- tables --------------------------------------------------------------------

// The OPL family's tables at this chip's scale: row 0 of the level table
// without the OPL's final doubling (2042 at the top), 11 rows of 6 dB; the
// OPL's sine, and a half sine whose silent half holds this table's length.
void build_level_table() {
  for (int x = 0; x < 256; ++x) {
    // Only the even, positive entries of the OPL table are read. Shifting before negating keeps
    // both signs equal in size: 2042 gives 510 and -510 in row 2, where shifting -2042 itself
    // would give -511.
    const int n = opl_level_table[2 * x] / 2;
    for (int i = 0; i < 11; ++i) {
      ym2413_level_table[2 * x + 512 * i] = n >> i;
      ym2413_level_table[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
}

void build_wave_table() {
  for (int i = 0; i < OPL_WAVE_LEN; ++i) {
    ym2413_wave_table[i] = opl_wave_table[i];
    // The second copy is the half sine that wave_offset selects. Bit 9 of the position marks the
    // second half of the period, positions 512-1023, which is silent.
    ym2413_wave_table[OPL_WAVE_LEN + i] = (i & 0x200) ? kSilentWave : opl_wave_table[i];
  }
}

// The OPL tables must exist first, because both builders below derive their values from them.
void build_tables() {
  opl_init_tables();
  build_level_table();
  build_wave_table();
}

int valid_variant(int variant) { return variant >= 0 && variant <= 2 ? variant : 0; }

// ---- key on and key off ----------------------------------------------------------

// The first key source starts the dump; the phase restarts when it ends.
void key_on(ym2413_slot_state* slot, uint32_t source) {
  // The test has to come before the new bit is set. A slot already held by the other source
  // carries on with its envelope and is not struck again.
  if (!slot->key_sources) slot->env_state = YM2413_EG_DUMP;
  slot->key_sources |= source;
}

// The slot releases only when its last source lets go, so a note held by both the channel key and
// a rhythm key survives the loss of either. A slot that is off or already releasing keeps its
// phase, while a key-off during the dump goes straight to release and the attack never happens.
void key_off(ym2413_slot_state* slot, uint32_t source) {
  if (!slot->key_sources) return;
  slot->key_sources &= ~source;
  if (!slot->key_sources && slot->env_state > YM2413_EG_RELEASE) slot->env_state = YM2413_EG_RELEASE;
}

void key_slot(ym2413_slot_state* slot, bool on, uint32_t source) {
  if (on) key_on(slot, source);
  else key_off(slot, source);
}

// ---- rates -----------------------------------------------------------------------

inline void rate_pair(uint32_t index, uint8_t& shift, uint8_t& row) {
  // The index is a rate value plus the key scale (0-15), and both tables must cover the whole sum:
  // a rate field of 15 gives 76, so up to 91.
  shift = ym2413_rate_shifts[index];
  row = opl_rate_rows[index];
}

void set_attack(ym2413_slot_state* s) {
  const uint32_t i = s->attack_rate + s->key_scale;
  // Past the threshold the attack no longer follows the rate tables but takes a pattern row of its
  // own, stepping at shift 0.
  if (i < OPL_ATTACK_INSTANT) {
    rate_pair(i, s->attack_shift, s->attack_row);
  } else {
    s->attack_shift = 0;
    s->attack_row = OPL_ROW_INSTANT;
  }
}

void set_decay(ym2413_slot_state* s) { rate_pair(s->decay_rate + s->key_scale, s->decay_shift, s->decay_row); }
void set_release(ym2413_slot_state* s) {
  rate_pair(s->release_rate + s->key_scale, s->release_shift, s->release_row);
}

// Field 1 gives 20 and field 15 gives 76. Field 0 stays at 0, and as key scaling adds at most 15,
// a zero rate never reaches the index of a real one.
inline uint32_t rate_value(int field) { return field ? uint32_t(16 + 4 * field) : 0; }

// Brings everything in a slot that depends on the channel's pitch up to date. It has to run after
// a change of base_step, key_code, multiple or ksr_shift.
void calc_slot_rates(const ym2413_channel_state* ch, ym2413_slot_state* s) {
  s->phase_step = ch->base_step * s->multiple;
  const uint8_t k = uint8_t(ch->key_code >> s->ksr_shift);
  // Key code 13 gives a key scale of 13 with the KSR bit set and 13 >> 2 = 3 without it. The three
  // instrument rates are looked up again only when this value changes; whoever changes a rate
  // itself calls the matching setter.
  if (k != s->key_scale) {
    s->key_scale = k;
    set_attack(s);
    set_decay(s);
    set_release(s);
  }
  // This pair is looked up on each call, outside the key-scale test, because sustain_on can change
  // while the key scale stays the same.
  const uint32_t release = ch->sustain_on ? YM2413_SUSTAIN_ON_RELEASE_RATE : YM2413_PERCUSSIVE_RELEASE_RATE;
  rate_pair(release + k, s->sus_release_shift, s->sus_release_row);
  rate_pair(YM2413_DUMP_RATE + k, s->dump_shift, s->dump_row);
}

inline void update_ksl(const ym2413_channel_state* ch, ym2413_slot_state* s) {
  // A cached sum: call this after any change to total_level, ksl_scale or the channel's
  // ksl_attenuation, or the slot keeps its old loudness.
  s->level_with_ksl = int32_t(s->total_level + (ch->ksl_attenuation >> s->ksl_scale));
}

// ---- instruments -------------------------------------------------------------------

// AM, VIB, EG-TYP, KSR, MULT.
void apply_mode_multiple(ym2413_channel_state* ch, ym2413_slot_state* s, uint8_t b) {
  s->multiple = opl_multiplier_table[b & 0x0F];
  s->ksr_shift = (b & 0x10) ? 0 : 2;
  s->sustained = uint8_t(b & 0x20);
  s->vibrato = uint8_t(b & 0x40);
  s->tremolo_mask = (b & 0x80) ? ~0u : 0u;
  // Comes last because it reads the multiple and ksr_shift just stored.
  calc_slot_rates(ch, s);
}

void apply_attack_decay(ym2413_slot_state* s, uint8_t b) {
  // The raw rates are kept beside the looked-up pairs so that calc_slot_rates can redo the lookup
  // when the key scale moves.
  s->attack_rate = rate_value(b >> 4);
  s->decay_rate = rate_value(b & 0x0F);
  set_attack(s);
  set_decay(s);
}

void apply_sustain_release(ym2413_slot_state* s, uint8_t b) {
  s->sustain_level = ym2413_sustain_table[b >> 4];
  s->release_rate = rate_value(b & 0x0F);
  set_release(s);
}

// One byte of an instrument into a channel.
void apply_instrument_byte(ym2413_channel_state* ch, int index, uint8_t b) {
  ym2413_slot_state* m = &ch->slots[0];
  ym2413_slot_state* c = &ch->slots[1];
  switch (index) {
    case 0: apply_mode_multiple(ch, m, b); break;
    case 1: apply_mode_multiple(ch, c, b); break;
    case 2:
      m->ksl_scale = ym2413_ksl_shift[b >> 6];
      m->total_level = uint32_t(b & 0x3F) * 2;
      update_ksl(ch, m);
      break;
    case 3:
      // This byte serves both operators. For example 0x15 gives the modulator a full sine with
      // feedback shift 5 + 8 = 13 and the carrier a half sine with KSL field 0. The carrier's
      // total_level is not touched, since it comes from the channel's volume register.
      m->wave_offset = (b & 0x08) ? OPL_WAVE_LEN : 0;
      m->feedback_shift = (b & 7) ? uint8_t((b & 7) + 8) : 0;
      c->ksl_scale = ym2413_ksl_shift[b >> 6];
      update_ksl(ch, c);
      c->wave_offset = (b & 0x10) ? OPL_WAVE_LEN : 0;
      break;
    case 4: apply_attack_decay(m, b); break;
    case 5: apply_attack_decay(c, b); break;
    case 6: apply_sustain_release(m, b); break;
    case 7: apply_sustain_release(c, b); break;
    default: break;
  }
}

void apply_instrument(ym2413_state* chip, int channel, int instrument) {
  ym2413_channel_state* ch = &chip->channels[channel];
  // Reads the chip's working copy, not the ROM, so that instrument 0 brings in the bytes last
  // written to registers 0x00-0x07. The modulo keeps the row inside the table.
  const uint8_t* bytes = chip->instruments[instrument % YM2413_INSTRUMENTS];
  for (int i = 0; i < 8; ++i) apply_instrument_byte(ch, i, bytes[i]);
}

// A rhythm voice's level from a volume nibble, on a modulator.
void set_modulator_volume(ym2413_state* chip, int channel, int nibble) {
  ym2413_channel_state* ch = &chip->channels[channel];
  // Replaces the level that the instrument's byte 2 put there, so it must run after
  // apply_instrument. Nibble 15 gives 120.
  ch->slots[0].total_level = uint32_t(nibble) * 8;
  update_ksl(ch, &ch->slots[0]);
}

bool rhythm_mode(const ym2413_state* chip) { return (chip->rhythm & kRhythmModeBit) != 0; }

// ---- register groups -----------------------------------------------------------------

// 0x00-0x07: the user instrument, for the channels playing it.
void write_user_instrument(ym2413_state* chip, int reg, uint8_t value) {
  const int index = reg & 7;
  chip->instruments[0][index] = value;
  // In rhythm mode channels 6-8 hold the percussion settings, which a user byte must not overwrite
  // even if their stored instrument number is 0. They pick up the new bytes when the mode ends.
  const int last = rhythm_mode(chip) ? 5 : 8;
  for (int c = 0; c <= last; ++c) {
    if ((chip->inst_volume[c] >> 4) == 0) apply_instrument_byte(&chip->channels[c], index, value);
  }
}

// 0x0E: rhythm mode and the five rhythm keys.
void write_rhythm(ym2413_state* chip, uint8_t value) {
  ym2413_channel_state* ch = chip->channels;
  if (value & kRhythmModeBit) {
    // The settings are loaded only on entering the mode. Later writes with the bit still set just
    // work the keys, leaving the operators' parameters alone.
    if (!rhythm_mode(chip)) {
      apply_instrument(chip, 6, kBassDrumInstrument);
      apply_instrument(chip, 7, kBassDrumInstrument + 1);
      set_modulator_volume(chip, 7, chip->inst_volume[7] >> 4);
      apply_instrument(chip, 8, kBassDrumInstrument + 2);
      set_modulator_volume(chip, 8, chip->inst_volume[8] >> 4);
    }
    // The bass drum uses both operators of channel 6, while each operator of channels 7 and 8 is a
    // voice with its own key bit. For example 0x28 keys only the carrier of channel 7.
    key_slot(&ch[6].slots[0], value & 0x10, YM2413_KEY_RHYTHM);
    key_slot(&ch[6].slots[1], value & 0x10, YM2413_KEY_RHYTHM);
    key_slot(&ch[7].slots[0], value & 0x01, YM2413_KEY_RHYTHM);
    key_slot(&ch[7].slots[1], value & 0x08, YM2413_KEY_RHYTHM);
    key_slot(&ch[8].slots[0], value & 0x04, YM2413_KEY_RHYTHM);
    key_slot(&ch[8].slots[1], value & 0x02, YM2413_KEY_RHYTHM);
  } else {
    if (rhythm_mode(chip)) {
      // Writes to 0x36-0x38 during rhythm mode stored the instrument number without loading it, so
      // leaving the mode loads the stored instruments now.
      for (int c = 6; c <= 8; ++c) apply_instrument(chip, c, chip->inst_volume[c] >> 4);
    }
    for (int c = 6; c <= 8; ++c)
      for (ym2413_slot_state& s : ch[c].slots) key_off(&s, YM2413_KEY_RHYTHM);
  }
  // Stored last, because rhythm_mode must still report the previous mode in the tests above.
  chip->rhythm = uint8_t(value & 0x3F);
}

void set_freq_word(ym2413_state* chip, ym2413_channel_state* ch, uint32_t freq_word) {
  // An unchanged word needs no work, as everything derived from it is still valid.
  if (freq_word == ch->freq_word) return;
  ch->freq_word = freq_word;
  ch->key_code = uint8_t(freq_word >> 8);
  ch->ksl_attenuation = ym2413_ksl_table[freq_word >> 5];
  // Doubling moves the block to bits 10-12 and leaves F-number x 2 as the table index. Word 0x920
  // is block 4 with F-number 288: index 576, shift 3. With clock / 72 equal to the output rate the
  // entry is 2359296 and base_step 294912; a slot multiple of 2 then makes 589824, or 9 of the
  // 1024 wave positions per sample.
  const uint32_t f = freq_word * 2;
  ch->base_step = chip->step_table[f & 0x3FF] >> (7 - (f >> 10));
  for (ym2413_slot_state& s : ch->slots) {
    // Both calls read the channel values stored above, so the loop has to follow them.
    update_ksl(ch, &s);
    calc_slot_rates(ch, &s);
  }
}

// 0x30-0x38: instrument and volume.
void write_instrument_volume(ym2413_state* chip, int c, uint8_t value) {
  ym2413_channel_state* ch = &chip->channels[c];
  const uint8_t old = chip->inst_volume[c];
  chip->inst_volume[c] = value;
  // The low nibble always sets the carrier's level, in rhythm mode too.
  ch->slots[1].total_level = uint32_t(value & 0x0F) * 8;
  update_ksl(ch, &ch->slots[1]);
  if (c >= 6 && rhythm_mode(chip)) {
    // For channels 7 and 8 in rhythm mode the high nibble is the volume of the voice on the
    // modulator. Channel 6 has no such voice, so its high nibble is only remembered.
    if (c >= 7) set_modulator_volume(chip, c, value >> 4);
  } else if ((old ^ value) & 0xF0) {
    apply_instrument(chip, c, value >> 4);
  }
}

void init_rates(ym2413_state* chip) {
  // Chip samples (72 clocks each) per output sample. A rate of 0 gives 0, so every step below is 0
  // and nothing advances, instead of dividing by zero.
  const double rs = chip->rate ? double(chip->clock) / 72.0 / chip->rate : 0.0;
  chip->rate_scale = rs;
  for (int i = 0; i < 1024; ++i) chip->step_table[i] = uint32_t(i * 64 * rs * 64);
  chip->env_clock_period = 1u << 16;
  // In 16.16, where the period above is one chip sample. At 3579545 Hz and 44100 samples per
  // second the step is 73881, so the envelope clock passes its period once in most output samples
  // and twice in some.
  chip->env_clock_step = uint32_t(rs * 65536.0);
  chip->tremolo_step = uint32_t(rs * 262144.0);
  chip->vibrato_step = uint32_t(rs * 16384.0);
  chip->noise_clock_step = uint32_t(rs * 65536.0);
}

}  // namespace

void ym2413_init_tables() {
  // Repeated calls do nothing, and a caller arriving during the first build waits until it is
  // finished.
  static std::once_flag once;
  std::call_once(once, build_tables);
}

const uint8_t (*ym2413_instrument_set(int variant))[8] { return kInstrumentSets[valid_variant(variant)]; }

int ym2413_instance_count() { return instance_count; }

// ---- creation ------------------------------------------------------------------------

ym2413_state* ym2413_create(uint32_t clock, uint32_t rate, int variant) {
  if (instance_count++ == 0) ym2413_init_tables();
  // The memory must be zeroed: the reset below goes through the register writes, which compare new
  // values with the old frequency words, instrument bytes and key sources.
  auto* chip = static_cast<ym2413_state*>(std::calloc(1, sizeof(ym2413_state)));
  if (!chip) return nullptr;
  chip->clock = int32_t(clock);
  chip->rate = int32_t(rate);
  chip->variant = valid_variant(variant);
  // The reset needs both the variant, to choose the instrument ROM, and the step table, which
  // set_freq_word reads.
  init_rates(chip);
  ym2413_reset(chip);
  return chip;
}

ym2413_state* ym2413_init(uint32_t clock, uint32_t rate, int variant) {
  return ym2413_create(clock, rate, variant);
}

void ym2413_reset(ym2413_state* chip) {
  if (!chip) return;
  chip->env_ticks = 0;
  chip->env_clock = 0;
  chip->noise_shift = 1;
  // Restores the whole working copy, discarding whatever was written to the user instrument.
  std::memcpy(chip->instruments, kInstrumentSets[chip->variant], sizeof chip->instruments);
  ym2413_write_reg(chip, 0x0F, 0);
  // Clears volumes, then keys and blocks, then the low F-number bits. The writes to 0x20-0x28 drop
  // the channel key source.
  for (int reg = 0x3F; reg >= 0x10; --reg) ym2413_write_reg(chip, reg, 0);
  for (ym2413_channel_state& ch : chip->channels)
    for (ym2413_slot_state& s : ch.slots) {
      s.wave_offset = 0;
      // A key-off alone would leave a sounding slot fading in its release; these two lines cut it
      // to silence at once.
      s.env_state = YM2413_EG_OFF;
      s.attenuation = YM2413_ENV_MAX;
    }
  // The owner has to set its mute mask again after a reset.
  chip->mute_mask = 0;
}

void ym2413_shutdown(ym2413_state* chip) {
  // The count never goes below zero. The shared tables remain built after the last instance is
  // gone.
  if (instance_count > 0) --instance_count;
  std::free(chip);
}

void ym2413_set_mute_mask(ym2413_state* chip, uint32_t mask) {
  if (chip) chip->mute_mask = mask;
}

// ---- registers -------------------------------------------------------------------------

void ym2413_write(ym2413_state* chip, int port, int data) {
  if (!chip) return;
  if (!(port & 1)) chip->address = uint8_t(data);
  else ym2413_write_reg(chip, chip->address, data);
}

void ym2413_write_reg(ym2413_state* chip, int reg, int data) {
  // Needs a valid chip, as only ym2413_write checks for null. Register numbers wrap at 256, and
  // those from 0x40 up are ignored.
  reg &= 0xFF;
  const uint8_t value = uint8_t(data);
  const int group = reg & 0xF0;
  if (group == 0x00) {
    if (reg < 0x08) write_user_instrument(chip, reg, value);
    else if (reg == 0x0E) write_rhythm(chip, value);
    return;
  }
  if (group > 0x30) return;
  int c = reg & 0x0F;
  if (c >= 9) c -= 9;  // 0x19-0x1F act on channels 0-6, and so on
  ym2413_channel_state* ch = &chip->channels[c];
  switch (group) {
    // Replaces the low eight bits only. A pitch change that needs both registers takes effect in
    // two steps, each recalculating the channel.
    case 0x10: set_freq_word(chip, ch, (ch->freq_word & 0x0F00) | value); break;
    case 0x20: {
      const bool on = (value & 0x10) != 0;
      // Writing the register again with the key bit still set does not restart the note, so the
      // pitch of a held note can be changed here.
      key_slot(&ch->slots[0], on, YM2413_KEY_CHANNEL);
      key_slot(&ch->slots[1], on, YM2413_KEY_CHANNEL);
      // Stored before the frequency word is set, because calc_slot_rates picks the release rate
      // from it.
      ch->sustain_on = uint8_t(value & 0x20);
      set_freq_word(chip, ch, (uint32_t(value & 0x0F) << 8) | (ch->freq_word & 0xFF));
      break;
    }
    case 0x30: write_instrument_volume(chip, c, value); break;
    default: break;
  }
}
