// emu OPLL engine: a sample-by-sample model of the Yamaha YM2413 (OPLL).
//
// Nine two-operator FM channels, or six channels and the five rhythm voices
// (bass drum, hi-hat, snare drum, tom-tom, top cymbal), built-in instrument
// sets, the envelope, phase, tremolo (AM) and vibrato (PM) generators, and a
// rate converter from the chip rate (clock / 72) to the output rate.
//
// Units: a phase is 19 bits, its top 10 bits (the phase output) index the
// 1024-entry waveforms. Envelope and attenuation values are 7 bits, 0 loudest
// and 127 silent, in steps of 0.375 dB. Waveform values and attenuations sum
// in a log domain of 1/256 octave, which the exponent table turns back into
// a linear amplitude of at most 4092 per operator.
//
// Slots: slot 2c is channel c's modulator and 2c + 1 its carrier. In rhythm
// mode channel 6's two slots are the bass drum, slot 14 the hi-hat, 15 the
// snare drum, 16 the tom-tom and 17 the top cymbal.
//
// C-style module over one engine record per chip. The tables are process
// wide, built once by the first emuopll_new and never freed. No locks: one
// engine is used by one thread at a time.
#pragma once

#include <cstdint>

constexpr int kEmuopllSlots = 18;
constexpr int kEmuopllChannels = 9;
constexpr int kEmuopllOutputs = 14;      // nine melody channels, then BD, HH, SD, TOM, TC
constexpr int kEmuopllInstruments = 19;  // 0 user, 1-15 melody, 16-18 rhythm
constexpr int kEmuopllInstrumentSets = 3;
constexpr int kEmuopllRomBytes = 8;      // ROM bytes of one instrument
constexpr int kEmuopllWaveSize = 1024;
constexpr int kEmuopllConverterTaps = 17;
constexpr uint32_t kEmuopllStillAge = 64;  // chip samples between two looks at the resting slots
constexpr int kEmuopllSincSize = 2176;   // 8.5 sample distances in steps of 1/256

// Engine mask bits (a set bit silences the channel or voice).
enum : uint32_t {
  EMUOPLL_MASK_HH = 1u << 9,
  EMUOPLL_MASK_TC = 1u << 10,
  EMUOPLL_MASK_TOM = 1u << 11,
  EMUOPLL_MASK_SD = 1u << 12,
  EMUOPLL_MASK_BD = 1u << 13,
};

// Entries of emuopll::ch_out after the nine melody channels.
enum : int { EMUOPLL_OUT_BD = 9, EMUOPLL_OUT_HH, EMUOPLL_OUT_SD, EMUOPLL_OUT_TOM, EMUOPLL_OUT_TC };

// Slot types.
enum : uint8_t { EMUOPLL_MODULATOR = 0, EMUOPLL_CARRIER = 1, EMUOPLL_RHYTHM = 3 };

// Envelope states.
enum : uint8_t { EMUOPLL_ATTACK = 0, EMUOPLL_DECAY, EMUOPLL_SUSTAIN, EMUOPLL_RELEASE, EMUOPLL_DAMP };

// Update requests of a slot, applied at the start of the next sample.
enum : uint8_t {
  EMUOPLL_UPDATE_WAVE = 1,
  EMUOPLL_UPDATE_TL = 2,
  EMUOPLL_UPDATE_RKS = 4,
  EMUOPLL_UPDATE_EG = 8,
  EMUOPLL_UPDATE_ALL = 15,
};

// Test register (0x0F) bits.
enum : uint8_t {
  EMUOPLL_TEST_EG_ZERO = 1,    // envelope outputs forced to 0
  EMUOPLL_TEST_LFO_HOLD = 2,   // AM and PM phases held at 0
  EMUOPLL_TEST_PG_RESET = 4,   // phases held at 0
  EMUOPLL_TEST_LFO_FAST = 8,   // AM and PM phases run 64 and 1024 times faster
};

// One operator's instrument parameters.
struct emuopll_patch {
  uint8_t tl;  // total level, 6 bits (modulator only)
  uint8_t fb;  // feedback, 3 bits (modulator only)
  uint8_t eg;  // sustained tone
  uint8_t ml;  // frequency multiplier index, 4 bits
  uint8_t ar, dr, sl, rr;  // 4 bits each
  uint8_t kr;  // key-scale rate
  uint8_t kl;  // key-scale level, 2 bits
  uint8_t am, pm;
  uint8_t ws;  // waveform: 0 full sine, 1 half sine
};

struct emuopll_slot {
  uint8_t number;
  uint8_t type;        // EMUOPLL_MODULATOR, _CARRIER or _RHYTHM
  uint8_t keep_phase;  // the phase runs on through a key-on (hi-hat, top cymbal)
  const uint16_t* wave;
  uint32_t phase;      // 19 bits
  uint32_t pg_out;     // phase >> 9, 10 bits
  uint32_t pg_step;    // phase step at the chip's steps_pm
  uint32_t blk_fnum;   // block x 512 + 9-bit F-number
  int16_t output[2];   // latest output, the one before
  uint8_t eg_state;    // EMUOPLL_ATTACK .. EMUOPLL_DAMP
  int32_t eg_out;      // 0-127
  uint32_t tll;        // total-level attenuation
  uint32_t rks;        // key-scale rate
  uint32_t eg_rate_h;  // 0-15
  uint32_t eg_rate_l;  // 0-3
  uint32_t eg_shift;
  uint32_t volume;     // channel volume x 4, 0-60
  uint8_t key_flag;
  uint8_t sus_flag;
  const emuopll_patch* patch;
  uint8_t update_requests;  // EMUOPLL_UPDATE_*
};

// Windowed-sinc converter from the chip rate to the output rate.
struct emuopll_converter {
  double ratio;  // chip rate / output rate
  double timer;  // fractional position of the next output
  int16_t history[kEmuopllConverterTaps];  // oldest first
  int16_t sinc[kEmuopllSincSize];           // weights x 4096
  int16_t weights[256][kEmuopllConverterTaps];  // each tap's sinc weight at a timer of step / 256
};

struct emuopll {
  uint32_t clock;  // Hz
  uint32_t rate;   // output rate, Hz
  uint8_t reg[64];
  emuopll_patch patch[kEmuopllInstruments * 2];  // modulator, carrier; pair 0 the user instrument
  emuopll_slot slot[kEmuopllSlots];
  uint8_t patch_number[kEmuopllChannels];
  uint8_t rhythm_mode;
  uint32_t slot_key_status;  // bit n: slot n keyed
  uint32_t pm_phase;
  uint32_t am_phase;
  uint32_t lfo_am;           // current AM attenuation
  uint32_t eg_counter;
  uint32_t steps_pm;         // vibrato step the slots' pg_step are for; kEmuopllStepsStale after a write
  uint32_t noise;            // 23 bits
  uint8_t short_noise;
  uint8_t test_flag;         // register 0x0F
  uint32_t mask;             // EMUOPLL_MASK_* and bits 0-8 for the melody channels
  int16_t ch_out[kEmuopllOutputs];
  int16_t mix_out;
  // What emuopll_render steps: the slots not at rest, and the melody
  // channels whose two slots are at rest and silent (their output stays 0).
  // A write or reset wakes what it may move; both are found again every
  // kEmuopllStillAge chip samples.
  uint32_t still_age;
  uint32_t live_slots;
  uint32_t quiet_channels;
  double out_time;
  double out_step;           // chip rate
  double inp_step;           // output rate
  emuopll_converter* conv;   // null when the rates match
};

// emuopll::steps_pm when the slots' phase steps must be taken again.
constexpr uint32_t kEmuopllStepsStale = ~0u;

// ---- emuopll.cpp: life cycle, registers, output ----------------------------
// Builds the tables on first use, makes a zeroed record for the clock and
// output rate, resets it and loads instrument set 0. Null when memory runs
// out.
emuopll* emuopll_new(uint32_t clock, uint32_t rate);
void emuopll_delete(emuopll* opll);
// Back to the power-on state; the instrument set stays as it is.
void emuopll_reset(emuopll* opll);
// Decodes instrument set (set mod 3) into the 19 patch pairs.
void emuopll_reset_patch(emuopll* opll, int set);
void emuopll_write_reg(emuopll* opll, uint32_t reg, uint8_t data);
// One output sample.
int16_t emuopll_calc(emuopll* opll);
// `frames` output samples, as that many calls of emuopll_calc make them.
void emuopll_render(emuopll* opll, int16_t* out, unsigned frames);
// Sets the mask and returns the previous one (0 for no engine).
uint32_t emuopll_set_mask(emuopll* opll, uint32_t mask);
// The converter's distance of each history entry from the output at
// `timer` (0 <= timer < 1), in 1/256 sample steps: |trunc((k - 7 - timer) x
// 256)| for entry k.
void emuopll_tap_distances(double timer, int distance[kEmuopllConverterTaps]);
// The timer's 1/256 step (its integer part x 256); false where the timer
// lies so near a step that the double expression's rounding decides.
bool emuopll_tap_step(double timer, int& step);
// The distances at a timer inside `step` away from its edges.
void emuopll_step_distances(int step, int distance[kEmuopllConverterTaps]);
// Whether the rate converter runs (the chip rate is not the output rate).
inline bool emuopll_converts(const emuopll* opll) { return opll && opll->conv; }

// ---- emuopll_render.cpp: one chip sample -----------------------------------
// Advances the LFOs, envelopes and phases by one chip sample and mixes the
// 14 channel outputs into mix_out.
void emuopll_update_output(emuopll* opll);
// The same, stepping the envelopes of the slots of `live` (bit n slot n)
// only, and taking the melody channels of `quiet` (bit c channel c) as
// silent: a slot left out must be at rest (emuopll_slot_at_rest), a quiet
// channel's two slots at rest and silent.
void emuopll_update_output_live(emuopll* opll, uint32_t live, uint32_t quiet);
// Finds emuopll::live_slots and quiet_channels again.
void emuopll_find_still(emuopll* opll);
// Every slot live and no channel quiet.
void emuopll_wake_all(emuopll* opll);
// A slot whose envelope does not move until a register write: released or
// sustained at the bottom or at rate 0, with nothing to apply.
bool emuopll_slot_at_rest(const emuopll* opll, const emuopll_slot& slot);
// Applies the slot's update requests.
void emuopll_update_slot(emuopll_slot* slot);

// ---- emuopll_tables.cpp: constant tables and the instrument ROMs -----------
struct emuopll_tables {
  uint16_t exp[256];                        // (2^(i/256) - 1) x 1024
  uint16_t wave[2][kEmuopllWaveSize];       // full and half sine, log domain, bit 15 the sign
  uint8_t tll[8 * 16][64][4];               // [block x 16 + F-number bits 5-8][TL][KL]
  uint8_t rks[8 * 2][2];                    // [block x 2 + F-number bit 8][KR]
  int8_t pm[8][8];                          // [F-number bits 6-8][PM phase step]
  // The noise register after 14 and after 2 steps, by byte: the steps are
  // linear, so the XOR of the four bytes' entries is the register's value.
  uint32_t noise_after[2][4][256];
};
// The tables, built on the first call.
const emuopll_tables& emuopll_get_tables();
// The 8 ROM bytes of an instrument (set 0-2, instrument 0-18).
const uint8_t* emuopll_rom(int set, int instrument);
// The modulator and carrier patches of 8 instrument bytes.
void emuopll_decode_patch(const uint8_t rom[kEmuopllRomBytes], emuopll_patch* modulator,
                          emuopll_patch* carrier);

// Tremolo: a 210-step triangle of 0-13 attenuation steps (up to 4.875 dB):
// 0-12 eight times each, 13 three times, 12 down to 1 eight times each and
// 0 seven times.
constexpr int kEmuopllAmSteps = 210;
struct emuopll_am_table {
  uint8_t v[kEmuopllAmSteps];
};
constexpr emuopll_am_table emuopll_make_am_table() {
  emuopll_am_table t{};
  int i = 0;
  for (int level = 0; level <= 12; ++level)
    for (int k = 0; k < 8; ++k) t.v[i++] = uint8_t(level);
  for (int k = 0; k < 3; ++k) t.v[i++] = 13;
  for (int level = 12; level >= 0; --level)
    for (int k = 0; k < (level ? 8 : 7); ++k) t.v[i++] = uint8_t(level);
  return t;
}
inline constexpr emuopll_am_table kEmuopllAm = emuopll_make_am_table();

// ML 0-15 as twice the multiple: 1/2, 1, 2, ... 10, 10, 12, 12, 15, 15.
inline constexpr uint8_t kEmuopllMultiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Envelope steps over eight counter phases, by the rate's low two bits.
inline constexpr uint8_t kEmuopllEgStep[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};
