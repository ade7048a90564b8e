// Classic-engine Yamaha YM2413 (OPLL) core, also serving the Konami VRC7
// and the Yamaha YMZ281B, which share the engine and carry another
// instrument ROM.
//
// Nine two-operator channels in a fixed modulator-to-carrier connection play
// one of fifteen built-in instruments or the user instrument (registers
// 0x00-0x07); rhythm mode turns channels 6-8 into five percussion voices with
// three more built-in settings. The core follows the OPL family core
// (opl.h): the same level and wave table construction, step patterns, LFO
// and noise generator, and it shares that core's constant tables. It differs
// in its own level units (attenuation 0-255, 16 units per 6 dB row), a dump
// phase before every attack, envelope rates at half the OPL's speed below
// effective rate 13 and a sustain/release pair of its own.
//
// C-style module over one state per chip. Port 0 of ym2413_write latches a
// register number, port 1 writes the data; nothing can be read back.
// ym2413_update renders frames at the output rate into 32-bit mono words:
// the melody sum and the rhythm sum, each limited to the 16-bit range, then
// added (so samples lie within -65536..65534). The mute mask has bits 0-8 for
// the melody channels, 9 hi-hat, 10 top cymbal, 11 tom-tom, 12 snare drum and
// 13 bass drum. No locks: one instance is used by one thread at a time.
#pragma once

#include <cstdint>

// Instrument-set variants.
enum : int {
  YM2413_VARIANT_YM2413 = 0,
  YM2413_VARIANT_VRC7 = 1,
  YM2413_VARIANT_YMZ281B = 2,
};
constexpr int YM2413_INSTRUMENTS = 19;  // 0 user, 1-15 melody, 16-18 rhythm

// Envelope phases (ym2413_slot_state::env_state).
enum : uint8_t {
  YM2413_EG_OFF = 0,
  YM2413_EG_RELEASE = 1,
  YM2413_EG_SUSTAIN = 2,
  YM2413_EG_DECAY = 3,
  YM2413_EG_ATTACK = 4,
  YM2413_EG_DUMP = 5,  // the fall to silence before an attack
};

// Key-on sources.
enum : uint32_t {
  YM2413_KEY_CHANNEL = 1,  // register 0x20-0x28 bit 4
  YM2413_KEY_RHYTHM = 2,   // register 0x0E
};

// Mute mask bits of the rhythm voices (bits 0-8 are the melody channels).
enum : uint32_t {
  YM2413_MUTE_HH = 1u << 9,
  YM2413_MUTE_TC = 1u << 10,
  YM2413_MUTE_TOM = 1u << 11,
  YM2413_MUTE_SD = 1u << 12,
  YM2413_MUTE_BD = 1u << 13,
};

constexpr int YM2413_ENV_QUIET = 176;  // envelope value at or above which an operator is silent
constexpr int YM2413_ENV_MAX = 255;
constexpr int YM2413_LEVEL_TAB_LEN = 11 * 512;

// One operator.
struct ym2413_slot_state {
  uint32_t attack_rate;   // 0 when AR is 0, else 16 + 4 x AR
  uint32_t decay_rate;
  uint32_t release_rate;
  uint8_t ksr_shift;      // 0 with the KSR bit set, else 2
  uint8_t ksl_scale;      // right shift of the channel's ksl_attenuation: 31, 2, 1, 0
  uint8_t key_scale;      // key code >> ksr_shift, cached
  uint8_t multiple;       // twice the frequency multiple
  uint32_t phase;         // 16.16; bits 16-25 select one of 1024 wave positions
  uint32_t phase_step;

  uint8_t feedback_shift;  // (modulator) 0 without feedback, else FB + 8
  int32_t mod_out[2];      // (modulator) its two latest outputs, older first

  uint8_t sustained;       // 0x20 with EG-TYP set; 0 percussive
  uint8_t env_state;       // YM2413_EG_*
  uint32_t total_level;    // modulator TL x 2, carrier volume x 8
  int32_t level_with_ksl;  // total_level + (ksl_attenuation >> ksl_scale)
  int32_t attenuation;     // 0 full level .. 255 silent
  uint32_t sustain_level;  // SL x 8
  uint8_t attack_shift, attack_row;  // rate shift and step-pattern row (row x 8)
  uint8_t decay_shift, decay_row;
  uint8_t release_shift, release_row;          // also percussive sustain
  uint8_t dump_shift, dump_row;                // the dump phase
  uint8_t sus_release_shift, sus_release_row;  // release of percussive or sustain-on tones

  uint32_t key_sources;   // YM2413_KEY_*
  uint32_t tremolo_mask;  // all ones with the AM bit set
  uint8_t vibrato;        // non-zero with the VIB bit set
  uint32_t wave_offset;   // 0 sine, 1024 half sine
};

struct ym2413_channel_state {
  ym2413_slot_state slots[2];  // modulator, carrier
  uint32_t freq_word;          // F-number bits 0-8, block bits 9-11
  uint32_t base_step;
  uint32_t ksl_attenuation;
  uint8_t key_code;    // freq_word >> 8 (0-15)
  uint8_t sustain_on;  // register 0x20-0x28 bit 5 (0x20)
};

struct ym2413_state {
  ym2413_channel_state channels[9];
  uint8_t inst_volume[9];  // last value written to 0x30-0x38: instrument << 4 | volume

  uint32_t env_ticks, env_clock, env_clock_step, env_clock_period;
  uint8_t rhythm;  // register 0x0E bits 5-0: rhythm mode, BD, SD, TOM, TC, HH

  uint32_t tremolo_level;
  int32_t vibrato_column;  // 0-7
  uint32_t tremolo_counter, tremolo_step;
  uint32_t vibrato_counter, vibrato_step;

  uint32_t noise_shift;
  uint32_t noise_clock, noise_clock_step;

  uint8_t instruments[YM2413_INSTRUMENTS][8];  // working copy; row 0 follows 0x00-0x07
  uint32_t step_table[1024];
  uint8_t address;
  int32_t clock, rate;
  double rate_scale;  // clock / 72 / rate (0 when rate is 0)
  int32_t melody_out, rhythm_out;
  uint32_t mute_mask;
  int32_t variant;
};

// ---- ym2413.cpp: creation, registers -----------------------------------------
// A new reset instance; null when allocation fails. Variants outside 0-2 play
// the YM2413 set.
ym2413_state* ym2413_init(uint32_t clock, uint32_t rate, int variant);
ym2413_state* ym2413_create(uint32_t clock, uint32_t rate, int variant);
// Rhythm mode and the rhythm keys (register 0x0E) survive a reset.
void ym2413_reset(ym2413_state* state);
void ym2413_write(ym2413_state* state, int port, int data);
void ym2413_write_reg(ym2413_state* state, int reg, int value);
void ym2413_set_mute_mask(ym2413_state* state, uint32_t mask);
void ym2413_shutdown(ym2413_state* state);
// Live instances (the module's reference count).
int ym2413_instance_count();
// The 19 instruments of a variant, 8 register images each.
const uint8_t (*ym2413_instrument_set(int variant))[8];

// ---- ym2413_render.cpp: synthesis ----------------------------------------------
// Renders `frames` samples into `buffer` (overwritten); nothing below 1.
void ym2413_update(ym2413_state* state, int32_t* buffer, int frames);
