// Yamaha YMF262 (OPL3) core: eighteen two-operator channels in two register
// banks (0x000-0x0FF channels 0-8, 0x100-0x1FF channels 9-17), six pairs of
// which (0+3, 1+4, 2+5 of each bank) can be joined into four-operator
// channels through register 0x104, eight waveforms, the OPL rhythm voices on
// channels 6-8, two timers with status and interrupt line, and four outputs
// (A, B, C, D) with a per-channel enable for each.
//
// With the NEW bit (register 0x105 bit 0) clear the chip behaves as an
// OPL2: waveforms 0-3 only, every 0xC0 write enables all four outputs, keys
// and connections are those of two-operator channels, and the second address
// port reaches bank 0 (except for register 0x105 itself).
//
// Operators, envelopes, LFO, noise and rhythm follow the OPL family core
// (opl.h) and share its rule-made tables (opl_tables.h); this core adds its
// own 13-row level table (odd entries the bitwise complement, so a negative
// half peaks one below the positive one) and eight waveforms, and its
// modulators feed their targets in the same sample. Every chip rate is
// scaled by rate_scale = clock / 288 / output rate: one rendered sample is
// one chip sample. Rendering fills four buffers of signed 32-bit words, each
// limited to the 16-bit range; integer only.
//
// Timers as in the OPL core: periods go to the owner through the timer
// handler, the owner reports expiries with ymf262_timer_over. No CSM mode.
// No locks: one instance is used by one thread at a time.
#pragma once

#include <cstdint>

#include "classic/sound/opl.h"

constexpr int YMF262_CHANNELS = 18;
constexpr int YMF262_OUTPUTS = 4;             // A, B, C, D
constexpr int YMF262_ENV_QUIET = 416;         // envelope value from which an operator is silent
constexpr int YMF262_LEVEL_TAB_LEN = 13 * 512;  // level rows of 512 (6 dB each); 6656 is silence
constexpr int YMF262_WAVES = 8;
constexpr uint32_t YMF262_ATTACK_INSTANT = 76;  // attack rate + key scale from which the attack is instant

// Mute mask bits (ymf262_chip_state::mute_mask); bits 0-17 are the channels.
enum : uint32_t {
  YMF262_MUTE_BD = 1u << 18,
  YMF262_MUTE_SD = 1u << 19,
  YMF262_MUTE_TOM = 1u << 20,
  YMF262_MUTE_TC = 1u << 21,
  YMF262_MUTE_HH = 1u << 22,
};

// Level of attenuation index p (16 per envelope unit) plus a wave entry.
extern int32_t ymf262_level_table[YMF262_LEVEL_TAB_LEN];
// Eight waveforms x 1024 positions: level-table offsets with the sign in bit 0.
extern uint32_t ymf262_wave_table[YMF262_WAVES * OPL_WAVE_LEN];

// One operator: the OPL operator with a target on both slots.
struct ymf262_slot_state {
  uint32_t attack_rate, decay_rate, release_rate;  // 0, or 16 + 4 x the field
  uint8_t ksr_shift;   // 0 with KSR set, else 2
  uint8_t ksl_scale;   // 31, 2, 1, 0 by the KSL field
  uint8_t key_scale;   // key code >> ksr_shift, cached
  uint8_t multiple;    // twice the frequency multiple
  uint32_t phase;      // 16.16; bits 16-25 select one of 1024 wave positions
  uint32_t phase_step;

  uint8_t feedback_shift;  // (first slot) 0 without feedback, else FB + 7
  uint8_t connection;      // (first slot) the CNT bit
  int32_t* output_target;  // where this operator's output is added
  int32_t mod_out[2];      // (first slot) its two latest outputs, older first

  uint8_t sustained;       // 0x20 with EG-TYP set
  uint8_t env_state;       // OPL_EG_*
  uint32_t total_level;    // TL x 4
  int32_t level_with_ksl;  // total_level + (ksl_attenuation >> ksl_scale)
  int32_t attenuation;     // 0 full level .. 511 silent
  uint32_t sustain_level;
  uint8_t attack_shift, attack_row;
  uint8_t decay_shift, decay_row;
  uint8_t release_shift, release_row;

  uint32_t key_sources;   // OPL_KEY_CHANNEL, OPL_KEY_RHYTHM
  uint32_t tremolo_mask;  // all ones with AM
  uint8_t vibrato;        // non-zero with VIB
  uint32_t wave_offset;   // waveform x 1024
};

struct ymf262_channel_state {
  ymf262_slot_state slots[2];
  uint32_t freq_word;        // F-number bits 0-9, block bits 10-12
  uint32_t base_step;        // step_table[F-number] >> (7 - block)
  uint32_t ksl_attenuation;  // from opl_ksl_table
  uint8_t key_code;          // block x 2 + the note-select bit
  uint8_t four_op;           // channels 0-2 and 9-11: joined with the channel three above
};

struct ymf262_chip_state {
  ymf262_channel_state channels[YMF262_CHANNELS];
  uint32_t output_enable[YMF262_CHANNELS * YMF262_OUTPUTS];  // all ones: heard on A, B, C, D

  uint32_t env_ticks, env_clock, env_clock_step, env_clock_period;
  uint32_t step_table[1024];  // phase step of each F-number at block 7

  uint8_t tremolo_deep;  // register 0xBD bit 7
  uint8_t vibrato_deep;  // 8 with register 0xBD bit 6
  uint32_t tremolo_counter, tremolo_step;
  uint32_t vibrato_counter, vibrato_step;
  uint32_t noise_shift, noise_clock, noise_clock_step;

  uint8_t new_mode;  // register 0x105 bit 0: OPL3 mode
  uint8_t rhythm;    // register 0xBD bits 5-0

  int32_t timer_count[2];  // (256 - value) x 4 and (256 - value) x 16 ticks
  uint8_t timer_running[2];

  uint32_t address;        // latched register, 0x000-0x1FF
  uint8_t status;          // bit 7 interrupt, 6 timer 1, 5 timer 2
  uint8_t irq_enable_mask;  // flags that may be set: ~value & 0x60 of register 0x04
  uint8_t note_select;     // register 0x08 (bit 6)

  opl_timer_handler_fn timer_handler;
  void* timer_param;
  opl_irq_handler_fn irq_handler;
  void* irq_param;

  int32_t clock, rate;  // Hz
  double rate_scale;    // clock / 288 / rate (0 when rate is 0)
  double timer_tick;    // 288 / clock seconds

  int32_t mod_input;   // input of a channel's second operator
  int32_t mod_input2;  // input of the first operator of a pair's second channel
  int32_t channel_sum[YMF262_CHANNELS];
  uint32_t tremolo_level;
  int32_t vibrato_column;
  uint32_t mute_mask;         // bits 0-17 channels, YMF262_MUTE_*
  uint8_t four_op_register;   // last value taken for register 0x104
};

// ---- ymf262.cpp: creation, registers, status and timers ---------------------
// A new reset chip of `clock` Hz rendered at `rate` samples per second; null
// when the allocation fails. Free with ymf262_shutdown.
ymf262_chip_state* ymf262_init(int32_t clock, int32_t rate);
void ymf262_shutdown(ymf262_chip_state* chip);
// Timer flags cleared, every register but 0x104 and 0x105 written with 0,
// every operator silent, the four-operator pairs parted, voices unmuted.
void ymf262_reset(ymf262_chip_state* chip);
void ymf262_set_timer_handler(ymf262_chip_state* chip, opl_timer_handler_fn handler, void* param);
void ymf262_set_irq_handler(ymf262_chip_state* chip, opl_irq_handler_fn handler, void* param);
void ymf262_set_mute_mask(ymf262_chip_state* chip, uint32_t mask);
// Port & 3: 0 latches a bank-0 register, 2 a bank-1 register (in OPL2 mode
// bank 0, but 0x105 for the value 5); 1 and 3 write the latched register.
// Returns the interrupt bit.
int ymf262_write(ymf262_chip_state* chip, int port, int value);
void ymf262_write_reg(ymf262_chip_state* chip, int reg, int value);
// Status on port 0; 0 on the others.
uint8_t ymf262_read(ymf262_chip_state* chip, int port);
// An armed timer (0 or 1) ran out: sets its flag where enabled and re-arms
// it. Returns the interrupt bit.
int ymf262_timer_over(ymf262_chip_state* chip, int timer);

// ---- ymf262_render.cpp: synthesis -----------------------------------------------
// Renders `frames` samples into buffers[0..3] (A, B, C, D); nothing below 1.
void ymf262_update(ymf262_chip_state* chip, int32_t** buffers, int frames);
// The same with every slot computed even while none can sound (ymf262_update
// takes such frames in a shorter path): the reference that path is held to.
void ymf262_update_every_slot(ymf262_chip_state* chip, int32_t** buffers, int frames);
