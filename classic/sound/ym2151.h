// Yamaha YM2151 (OPM) core: eight four-operator FM channels with eight
// connection algorithms and feedback on M1, an envelope generator per
// operator, a global LFO (saw, square, triangle, noise) with separate AM and
// PM depths, a noise generator that can replace C2 of channel 8, timers A and
// B with CSM (composite sine) key-on, and left/right enables per channel.
//
// C-style module. The lookup tables (total level, sine) are module-level and
// built once; everything else lives in ym2151_state. While a call works on a
// chip it keeps a module-level "current chip" pointer through which the
// per-sample steps reach their state, so calls for all YM2151 instances must
// come from one thread at a time.
//
// The state comes from the C heap: free it with sound_core_free (or free()).
// The core has no interrupt or port callbacks; the owner runs the real
// timers. Rendering is at the output rate, integer, signed 32-bit samples.
#pragma once

#include <cstdint>

constexpr int YM2151_FREQ_SH = 16;   // phase 16.16 over a 1024-entry sine
constexpr int YM2151_EG_SH = 16;     // envelope timer 16.16
constexpr int YM2151_LFO_SH = 10;    // LFO timer, 10 fraction bits
constexpr int YM2151_TIMER_SH = 16;  // internal timers 16.16
constexpr int YM2151_ENV_QUIET = 832;
constexpr int YM2151_TL_TAB_LEN = 13 * 2 * 256;
constexpr int YM2151_SIN_LEN = 1024;

// The chip's phase increments of its reference octave (octave 2 at
// clock / 64), one per 1/64 semitone from C#: 1299 to 2593.
extern const uint16_t ym2151_freq_rom[768];

// Envelope phases.
enum : uint32_t {
  YM2151_EG_OFF = 0,
  YM2151_EG_REL = 1,
  YM2151_EG_SUS = 2,
  YM2151_EG_DEC = 3,
  YM2151_EG_ATT = 4,
};

// Operator 4c + k belongs to channel c; k = 0 M1, 1 M2, 2 C1, 3 C2 (register
// offsets +0x00, +0x08, +0x10, +0x18).
struct ym2151_operator {
  uint32_t phase;
  uint32_t freq;  // phase increment ((freq table + dt1) * mul) >> 1
  int32_t dt1;    // detune-1 increment for the current key code
  uint32_t mul;   // 2 * MUL, or 1 for MUL 0
  uint32_t dt1_i; // DT1 * 32, row of the detune table
  uint32_t dt2;   // detune-2 offset in 1/64 semitones: 0, 384, 500, 608

  int32_t* connect;      // accumulator receiving this operator's output
  int32_t* mem_connect;  // (M1) accumulator receiving the delayed value
  int32_t mem_value;     // (M1) delayed value

  uint32_t fb_shift;     // (M1) FB + 6, or 0 for no feedback
  int32_t fb_out_curr;   // (M1) last two outputs
  int32_t fb_out_prev;
  uint32_t kc;    // key code, 7 bits
  uint32_t kc_i;  // frequency-table index, key fraction in the low 6 bits
  uint32_t pms;   // (M1) phase modulation sensitivity 0-7
  uint32_t ams;   // (M1) amplitude modulation sensitivity 0-3

  uint32_t am_mask;  // all ones when AM is enabled for the operator
  uint32_t state;    // YM2151_EG_*
  uint8_t eg_sh_ar, eg_sel_ar;
  uint32_t tl;      // total level * 8
  int32_t volume;   // attenuation 0 (loudest) - 1023 (silent)
  uint8_t eg_sh_d1r, eg_sel_d1r;
  uint32_t d1l;     // first decay level
  uint8_t eg_sh_d2r, eg_sel_d2r;
  uint8_t eg_sh_rr, eg_sel_rr;

  uint32_t key;  // bit 0 keyed by register 0x08, bit 1 keyed by CSM
  uint32_t ks;   // key-scale shift 5 - KS
  uint32_t ar, d1r, d2r;  // 32 + 2 * rate, or 0
  uint32_t rr;            // 34 + 4 * RR
};

struct ym2151_state {
  ym2151_operator oper[32];
  uint32_t pan[16];  // per channel: left mask, right mask

  uint32_t eg_cnt;
  uint32_t eg_timer;
  uint32_t eg_timer_add;
  uint32_t eg_timer_overflow;

  uint32_t lfo_phase;  // 0-255
  uint32_t lfo_timer;
  uint32_t lfo_timer_add;
  uint32_t lfo_overflow;
  uint32_t lfo_counter;
  uint32_t lfo_counter_add;
  uint8_t lfo_wsel;
  uint8_t amd;
  int8_t pmd;
  uint32_t lfa;  // current AM value
  int32_t lfp;   // current PM value

  uint8_t test;  // register 0x01
  uint8_t ct;    // register 0x1B bits 7-6 (output pins CT1, CT2)

  uint32_t noise;      // register 0x0F
  uint32_t noise_rng;  // 17-bit shift register
  uint32_t noise_p;    // 16.16 noise step accumulator
  uint32_t noise_f;    // noise step per output sample

  uint32_t csm_req;     // 2: key on in this sample, 1: key off at next tick
  uint32_t irq_enable;  // register 0x14
  uint32_t status;      // bit 0 timer A overflow, bit 1 timer B overflow

  uint8_t connect[8];  // algorithm per channel

  uint8_t tim_a, tim_b;  // running flags
  int32_t tim_a_val, tim_b_val;  // remaining time, output samples 16.16
  uint32_t tim_a_tab[1024];      // timer A period by TA, output samples 16.16
  uint32_t tim_b_tab[256];       // timer B period by TB, output samples 16.16
  uint32_t timer_a_index;
  uint32_t timer_b_index;
  uint32_t timer_a_index_old;
  uint32_t timer_b_index_old;

  uint32_t freq[11 * 768];    // phase increments: one octave below, 8, two above
  int32_t dt1_freq[8 * 32];   // detune-1 increments by DT1 and key code
  uint32_t noise_tab[32];     // noise step by NFRQ

  uint32_t clock;        // chip clock, Hz
  uint32_t sample_rate;  // output rate, Hz

  int32_t chanout[8];
  int32_t m2, c1, c2;  // modulation accumulators of M2, C1, C2
  int32_t mem;         // one-sample delay accumulator

  int32_t mute_mask;  // bit n mutes channel n
};

// New chip state for `clock` Hz rendered at `rate` samples per second (0 means
// 44100), reset. Null when the allocation fails.
ym2151_state* ym2151_init(uint32_t clock, uint32_t rate);
void ym2151_reset_chip(ym2151_state* chip);
void ym2151_write_reg(ym2151_state* chip, int r, int v);
// Renders `count` samples: outputs[0] left, outputs[1] right (overwritten).
void ym2151_update(ym2151_state* chip, int32_t** outputs, int count);
void ym2151_set_mute_mask(ym2151_state* chip, int32_t mask);

// Inspection for the owner's register view and tests; the rendering does not
// depend on these.
uint32_t ym2151_status(const ym2151_state* chip);        // timer flags, bits 0-1
uint8_t ym2151_ct_bits(const ym2151_state* chip);        // register 0x1B bits 7-6
double ym2151_timer_a_period(const ym2151_state* chip);  // seconds: 64 * (1024 - TA) / clock
double ym2151_timer_b_period(const ym2151_state* chip);  // seconds: 1024 * (256 - TB) / clock
