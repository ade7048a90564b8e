// Ensoniq ES5505 / ES5506 wavetable core: 32 voices playing 16-bit (or, on
// the ES5506, compressed 8-bit) samples from up to four banks with linear
// interpolation, a four-pole filter per voice, left and right volumes and
// (ES5506) volume and filter ramps. Renders 32-bit sums into up to eight
// stereo output pairs at the chip's own rate, master clock / (16 x (ACT + 1)).
//
// Started through the sound-info protocol (chip types 1 and 2) by the chip
// classes in sound/chips/es5505.*. Sample positions are 21.11 fixed point
// (word index in bits 11 and up). A sample fetch past the end of its bank's
// region reads 0.
//
// No locks: the callers serialise every call.
#pragma once

#include <cstdint>

#include "classic/sound/sound_core.h"

inline constexpr int ES5506_VOICES = 32;
inline constexpr int ES5506_MAX_PAIRS = 8;      // output pairs the control word can select
inline constexpr int ES5506_BLOCK = 10000;      // samples per rendering block
inline constexpr int ES5506_BANKS = 4;

enum es5506_kind : int { ES5506_KIND_5505 = 1, ES5506_KIND_5506 = 2 };

// Internal control word.
enum : uint32_t {
  ES5506_CTRL_STOP0 = 0x0001,    // stopped by the chip at the end of a sample
  ES5506_CTRL_STOP1 = 0x0002,    // stopped by the host
  ES5506_CTRL_STOPS = 0x0003,
  ES5506_CTRL_LEI = 0x0004,      // loop end ignored (after a one-pass loop)
  ES5506_CTRL_LPE = 0x0008,      // loop
  ES5506_CTRL_BLE = 0x0010,      // one pass; with LPE bidirectional
  ES5506_CTRL_LOOPS = 0x0018,
  ES5506_CTRL_IRQE = 0x0020,     // interrupt enable
  ES5506_CTRL_DIR = 0x0040,      // backwards
  ES5506_CTRL_IRQ = 0x0080,      // interrupt request of this voice
  ES5506_CTRL_LP_SHIFT = 8,      // bits 8-9: filter mode of poles 3 and 4
  ES5506_CTRL_CA_SHIFT = 10,     // bits 10-12: output pair
  ES5506_CTRL_CMPD = 0x2000,     // compressed samples
  ES5506_CTRL_BS_SHIFT = 14,     // bits 14-15: bank select
};

using es5506_irq_fn = void (*)(int state);
using es5506_port_fn = int (*)();

struct es5505_start_config {
  uint32_t region0;  // region slot of bank 0
  uint32_t region1;  // region slot of bank 1
  es5506_irq_fn irq_callback;
  es5506_port_fn port_read;
  uint32_t output_pairs;
};

struct es5506_start_config {
  uint32_t regions[ES5506_BANKS];
  es5506_irq_fn irq_callback;
  es5506_port_fn port_read;
  uint32_t output_pairs;
};

struct es5506_voice_state {
  uint32_t control;         // control word, bits above
  uint32_t step;            // position increment per sample (17 bits, 11 fractional)
  uint32_t start;           // loop start, position format
  uint32_t volume_left;     // 16 bits
  uint32_t end;             // loop end, position format
  uint32_t ramp_left;       // signed 8-bit left-volume ramp (ES5506)
  uint32_t position;        // word index in bits 11 and up, 11-bit fraction
  uint32_t volume_right;    // 16 bits
  uint32_t ramp_right;      // signed 8-bit
  uint32_t envelope_count;  // samples still to ramp (9 bits when written)
  uint32_t k2;              // 16-bit filter coefficient K2
  uint32_t k2_ramp;         // signed 8-bit ramp in bits 0-7, slow flag in bit 31
  uint32_t k1;              // 16-bit filter coefficient K1
  uint32_t k1_ramp;         // as k2_ramp
  int32_t pole4, pole3, pole3_prev, pole2, pole2_prev, pole1;  // filter memories
  uint32_t bank_offset;     // word offset added to the bank base (ES5505 voice banks)
  uint8_t filter_count;     // ramped samples, wraps at 256
  uint32_t position_mask;   // 0x7FFFFFFF (ES5505) or 0xFFFFFFFF (ES5506)
};

struct es5506_chip_state {
  void* stream;
  double sample_rate;                         // master_clock / (16 (active_voices + 1))
  const int16_t* bank_base[ES5506_BANKS];     // null: bank without memory
  uint32_t bank_words[ES5506_BANKS];          // words of each bank's region
  uint32_t write_latch;                       // ES5506: bytes of the register being written
  uint32_t read_latch;                        // ES5506: last register read, handed out bytewise
  double master_clock;
  es5506_irq_fn irq_callback;
  es5506_port_fn port_read;
  uint8_t page;           // 0-127
  uint8_t active_voices;  // ACT: voices 0..ACT run
  uint8_t mode;
  uint8_t wst, wend, lrend;  // ES5506, stored only
  uint8_t irqv;           // bit 7 set: no voice interrupt latched, else the voice
  int32_t resample_step;  // sample_rate x 16384 / output rate
  es5506_voice_state voices[ES5506_VOICES];
  int16_t* ulaw_table;       // 256 entries
  uint16_t* volume_table;    // 4096 entries
  uint32_t mute_mask;        // bit n: voice n renders nothing (it still advances)
  int32_t output_pairs;
  int32_t output_rate;
  int32_t kind;              // es5506_kind
};

// ---- es5506.cpp: start, tables, rendering -----------------------------------
void es5505_info(void* token, uint32_t code, sound_info_value* out);
void es5506_info(void* token, uint32_t code, sound_info_value* out);
void* es5505_start(int index, uint32_t clock, const void* config);  // es5505_start_config
void* es5506_start(int index, uint32_t clock, const void* config);  // es5506_start_config
void* es5506_start_common(int kind, int index, uint32_t clock, const es5506_start_config* config);
void es5506_stop(void* chip);
// outputs: 2 x output_pairs buffers (left and right of pair 0, then pair 1 ...).
void es5506_update(void* chip, int stream, int32_t** outputs, int samples);
void es5506_set_mute_mask(void* chip, uint32_t mask);
int32_t es5506_resample_step(void* chip);
// ACT: sets the chip rate and the resample step.
void es5506_set_active_voices(es5506_chip_state* chip, uint32_t act);

// ---- es5506_regs.cpp: register interfaces -----------------------------------
// ES5505: offset 0-15; a set mask bit leaves that data bit unwritten (a byte
// lane is written only when its eight mask bits are all clear).
uint16_t es5505_reg_read(void* chip, uint32_t offset);
void es5505_reg_write(void* chip, uint32_t offset, uint16_t data, uint16_t mask);
// ES5506: offset = register x 4 + byte lane (lane 0 the most significant).
uint8_t es5506_reg_read(void* chip, uint32_t offset);
void es5506_reg_write(void* chip, uint32_t offset, uint8_t data);

// Shortcuts on the instance 0 token.
uint16_t es5505_read_0(uint32_t offset);
void es5505_write_0(uint32_t offset, uint16_t data, uint16_t mask);
uint32_t es5506_read_0(uint32_t offset);
void es5506_write_0(uint32_t offset, uint32_t data, uint32_t skip);
// Bank offset (in words) of one voice of the ES5505 instance 0.
void es5505_set_voice_bank(int voice, uint32_t offset);
