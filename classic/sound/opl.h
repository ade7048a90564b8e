// Yamaha OPL family core: the YM3526 (OPL), the YM3812 (OPL2: the YM3526
// plus four selectable waveforms) and the Y8950 (the YM3526 plus a delta-T
// ADPCM unit, a keyboard port and a 4-bit I/O port).
//
// Nine two-operator channels (slot 0 of a channel is its modulator, slot 1
// its carrier); rhythm mode turns channels 6-8 into five percussion voices
// (bass drum, snare drum, tom-tom, top cymbal, hi-hat). A global LFO gives
// tremolo and vibrato, a 23-bit noise generator feeds the hi-hat and snare
// drum, and two timers raise status flags and the interrupt line.
//
// The core runs at the output rate: every chip rate (phase steps, envelope
// clock, LFO, noise) is scaled by rate_scale = clock / 72 / output rate, so
// one rendered sample is one chip sample. Output is mono, one signed 32-bit
// word per frame limited to the 16-bit range. Rendering is integer only.
//
// The core counts no time of its own: it hands timer periods to its owner
// through the timer handler (opl_timer_handler_fn) and the owner reports
// expiries with opl_timer_over. The interrupt line is reported through the
// interrupt handler.
//
// Constant tables are built once per process (thread-safe) and shared by all
// instances. No locks: one instance is used by one thread at a time.
#pragma once

#include <cstdint>

#include "classic/sound/deltat.h"

// Chip type bits (opl_chip_state::type).
enum : uint8_t {
  OPL_TYPE_WAVESEL = 0x01,   // waveform select (YM3812)
  OPL_TYPE_ADPCM = 0x02,     // delta-T unit (Y8950)
  OPL_TYPE_KEYBOARD = 0x04,  // keyboard port (Y8950)
  OPL_TYPE_IO = 0x08,        // I/O port (Y8950)
  OPL_TYPE_YM3526 = 0x00,
  OPL_TYPE_YM3812 = OPL_TYPE_WAVESEL,
  OPL_TYPE_Y8950 = OPL_TYPE_ADPCM | OPL_TYPE_KEYBOARD | OPL_TYPE_IO,
};

// Envelope phases (opl_slot_state::env_state).
enum : uint8_t {
  OPL_EG_OFF = 0,
  OPL_EG_RELEASE = 1,
  OPL_EG_SUSTAIN = 2,
  OPL_EG_DECAY = 3,
  OPL_EG_ATTACK = 4,
};

// Key-on sources (opl_slot_state::key_sources).
enum : uint32_t {
  OPL_KEY_CHANNEL = 1,  // register 0xB0-0xB8 bit 5
  OPL_KEY_RHYTHM = 2,   // register 0xBD
  OPL_KEY_CSM = 4,      // timer 1 in CSM mode
};

// Status bits (opl_chip_state::status).
enum : uint8_t {
  OPL_STATUS_IRQ = 0x80,
  OPL_STATUS_TIMER1 = 0x40,
  OPL_STATUS_TIMER2 = 0x20,
  OPL_STATUS_EOS = 0x10,   // delta-T end of sample
  OPL_STATUS_BRDY = 0x08,  // delta-T buffer ready
};

// Mute mask bits (opl_chip_state::mute_mask).
enum : uint32_t {
  OPL_MUTE_BD = 1u << 9,
  OPL_MUTE_SD = 1u << 10,
  OPL_MUTE_TOM = 1u << 11,
  OPL_MUTE_TC = 1u << 12,
  OPL_MUTE_HH = 1u << 13,
  OPL_MUTE_ADPCM = 1u << 14,
};

constexpr int OPL_ENV_QUIET = 384;   // envelope value at or above which an operator is silent
constexpr int OPL_ENV_MAX = 511;     // attenuation of a silent envelope
constexpr int OPL_LEVEL_TAB_LEN = 12 * 512;  // level table rows of 512 (sign in bit 0)
constexpr int OPL_WAVE_LEN = 1024;   // positions of one wave period

// (param, timer 0 = the chip's timer 1 / 1 = timer 2, period in seconds; 0 stops it)
using opl_timer_handler_fn = void (*)(void* param, int timer, double period);
// (param, 1 when the interrupt line goes active, 0 when it is released)
using opl_irq_handler_fn = void (*)(void* param, int state);

// One operator.
struct opl_slot_state {
  uint32_t attack_rate;   // 0 when AR is 0, else 16 + 4 x AR
  uint32_t decay_rate;    // the same for DR
  uint32_t release_rate;  // the same for RR
  uint8_t ksr_shift;      // 0 with the KSR bit set, else 2: applied to the key code
  uint8_t ksl_scale;      // right shift of the channel's ksl_attenuation: 31, 2, 1, 0
  uint8_t key_scale;      // key code >> ksr_shift, cached
  uint8_t multiple;       // twice the frequency multiple
  uint32_t phase;         // 16.16; bits 16-25 select one of 1024 wave positions
  uint32_t phase_step;    // base_step x multiple

  uint8_t feedback_shift;  // (modulator) 0 without feedback, else FB + 7
  int32_t mod_out[2];      // (modulator) its two latest outputs, older first
  uint8_t connection;      // (modulator) the CON bit: its output beside the carrier's, not into it

  uint8_t sustained;     // 0x20 with EG-TYP set; 0 percussive
  uint8_t env_state;     // OPL_EG_*
  uint32_t total_level;  // TL x 4
  int32_t level_with_ksl;  // total_level + (ksl_attenuation >> ksl_scale)
  int32_t attenuation;   // envelope output: 0 full level .. 511 silent
  uint32_t sustain_level;
  uint8_t attack_shift, attack_row;    // rate shift and step-pattern row (row x 8)
  uint8_t decay_shift, decay_row;
  uint8_t release_shift, release_row;  // also percussive sustain

  uint32_t key_sources;   // OPL_KEY_*
  uint32_t tremolo_mask;  // all ones with the AM bit set
  uint8_t vibrato;        // non-zero with the VIB bit set
  uint16_t wave_offset;   // waveform x 1024
};

struct opl_channel_state {
  opl_slot_state slots[2];
  uint32_t freq_word;        // F-number bits 0-9, block bits 10-12
  uint32_t base_step;        // step_table[F-number] >> (7 - block)
  uint32_t ksl_attenuation;  // from opl_ksl_table
  uint8_t key_code;          // 0-15: block x 2 + the note-select bit
};

struct opl_chip_state {
  opl_channel_state channels[9];

  // Envelope clock: one tick per overflow of env_clock past env_clock_period.
  uint32_t env_ticks;
  uint32_t env_clock;
  uint32_t env_clock_step;
  uint32_t env_clock_period;

  uint8_t rhythm;  // register 0xBD bits 5-0: rhythm mode, BD, SD, TOM, TC, HH
  uint32_t step_table[1024];  // phase step of each F-number at block 7

  // LFO.
  uint32_t tremolo_level;   // current tremolo attenuation
  int32_t vibrato_column;   // 0-7, plus 8 for the deep setting
  uint8_t tremolo_deep;     // register 0xBD bit 7
  uint8_t vibrato_deep;     // 8 with register 0xBD bit 6, else 0
  uint32_t tremolo_counter, tremolo_step;  // table index in bits 24-31
  uint32_t vibrato_counter, vibrato_step;  // step in bits 24-26

  // Noise.
  uint32_t noise_shift;  // 23-bit shift register
  uint32_t noise_clock, noise_clock_step;  // 16.16

  uint8_t wave_select_enable;  // register 0x01 bit 5 (YM3812)

  // Timers, in chip timer ticks; running: last start state reported (0xFF after reset).
  uint32_t timer_count[2];  // timer 1: (256 - value) x 4; timer 2: (256 - value) x 16
  uint8_t timer_running[2];

  deltat_state* delta_t;  // Y8950: its unit, allocated right behind this state
  uint8_t port_direction, port_latch;  // Y8950 I/O port (low 4 bits), last data

  opl_timer_handler_fn timer_handler;
  void* timer_param;
  opl_irq_handler_fn irq_handler;
  void* irq_param;

  uint8_t type;     // OPL_TYPE_*
  uint8_t address;  // latched register number
  uint8_t status;   // OPL_STATUS_*
  uint8_t irq_enable_mask;  // flags that may raise the interrupt
  uint8_t mode;     // register 0x08: bit 7 CSM, bit 6 note select, low bits ADPCM control

  uint32_t clock, rate;  // Hz
  double rate_scale;     // clock / 72 / rate (0 when rate is 0)
  double timer_tick;     // one timer tick in seconds: 72 / clock

  int32_t mod_input;  // carrier input of the channel being computed
  int32_t output;     // sum of the current sample
  int32_t delta_t_output[4];  // Y8950: the delta-T unit adds into element 0
  uint32_t mute_mask;  // bits 0-8 channels, OPL_MUTE_* voices
};

// The six operators of the rhythm voices: the bass drum is both operators
// of channel 6, hi-hat and snare drum the modulator and carrier of channel
// 7, tom-tom and top cymbal those of channel 8.
struct opl_rhythm_slots {
  opl_slot_state *bd_m, *bd_c, *hh, *sd, *tom, *tc;
};
inline opl_rhythm_slots opl_rhythm_operators(opl_chip_state* chip) {
  opl_channel_state* ch = chip->channels;
  return {&ch[6].slots[0], &ch[6].slots[1], &ch[7].slots[0], &ch[7].slots[1], &ch[8].slots[0], &ch[8].slots[1]};
}

// ---- opl.cpp: creation, registers, status and timers ----------------------
// New reset states for `clock` Hz rendered at `rate` samples per second; null
// when the allocation fails. Free with opl_destroy.
opl_chip_state* ym3526_init(uint32_t clock, uint32_t rate);
opl_chip_state* ym3812_init(uint32_t clock, uint32_t rate);
// With its delta-T unit, whose end-of-sample and buffer-ready reports set
// status flags 0x10 and 0x08 of this chip.
opl_chip_state* y8950_init(uint32_t clock, uint32_t rate);
// The delta-T unit's sample memory (not copied; the caller keeps it alive).
void y8950_set_delta_t_memory(opl_chip_state* chip, uint8_t* memory, uint32_t size);
void opl_destroy(opl_chip_state* chip);

void opl_set_timer_handler(opl_chip_state* chip, opl_timer_handler_fn handler, void* param);
void opl_set_irq_handler(opl_chip_state* chip, opl_irq_handler_fn handler, void* param);
void opl_set_mute_mask(opl_chip_state* chip, uint32_t mask);
void opl_reset(opl_chip_state* chip);

// Even port latches the register number, odd port writes it. Returns the
// interrupt bit (1 while the line is active).
int opl_write(opl_chip_state* chip, int port, int value);
void opl_write_reg(opl_chip_state* chip, int reg, int value);
// Status (even port) or data (odd port) with bits 1 and 2 always set.
uint8_t ym3526_read(opl_chip_state* chip, int port);
// Status or data unchanged: keyboard, ADPCM data, I/O port, A/D converter.
uint8_t y8950_read(opl_chip_state* chip, int port);
// An armed timer ran out: sets its flag, keys every channel for timer 1 in
// CSM mode and re-arms it with the programmed period. Returns the interrupt bit.
int opl_timer_over(opl_chip_state* chip, int timer);
// Status flag operations that also drive the interrupt line; the delta-T unit
// reports through them (chip is the opl_chip_state).
void opl_set_status_flags(void* chip, uint8_t flags);
void opl_clear_status_flags(void* chip, uint8_t flags);

// ---- opl_render.cpp: synthesis ---------------------------------------------
// Renders `frames` samples into `buffer` (overwritten); nothing for 0 or less.
void ym3526_update(opl_chip_state* chip, int32_t* buffer, int frames);
void y8950_update(opl_chip_state* chip, int32_t* buffer, int frames);
