// Sega/Yamaha SCSP (YMF292) core: 32 slots playing 8- or 16-bit PCM from the
// chip's sound RAM with a loop controller, a four-stage envelope, pitch and
// amplitude LFOs and FM modulation through a 64-entry sound stack; a direct
// stereo mix through total-level, pan and send tables; the effect DSP
// (classic/sound/scsp_dsp.h) with its sixteen effect returns; three timers
// with a prioritised interrupt line; a MIDI input FIFO; and a DMA between
// sound RAM and registers.
//
// The core renders at a fixed 44,100 samples per second; the chip class
// (sound/chips/scsp.*) pulls it one sample at a time and converts to the
// output rate. Started through the sound-info protocol (chip type 4), two
// instances at most. Instance 0 is the master: only it runs the timers, the
// interrupt levels, the interrupt checks on register writes and the DMA.
//
// Sound RAM holds 16-bit words in host order; an 8-bit sample at byte
// address a is the host byte a XOR 1. A board whose sound CPU keeps the RAM
// as a big-endian byte array (a 68000 bus of the CPU environment) switches
// the slots to that order instead (scsp_set_big_endian_ram): a 16-bit sample
// at a is byte a high, byte a + 1 low, an 8-bit one byte a. Slot addresses
// wrap at 512 KB; reads beyond the RAM that the board has give 0.
//
// The DMA moves words through the 16-bit memory access of the active CPU
// environment (cpu/env/cpumem.h), where the driver maps sound RAM at 0 and
// the registers at 0x100000.
//
// Fixed point: slot addresses and steps carry 12 fractional bits (samples);
// envelope levels 16 (full scale 0x3FF << 16); level, pan, send and envelope
// factors 12; LFO scales 8.
#pragma once

#include <cstdint>

#include "classic/sound/scsp_dsp.h"
#include "classic/sound/sound_core.h"

inline constexpr int SCSP_SLOTS = 32;
inline constexpr int SCSP_STACK_WORDS = 128;  // slots use entries 0-63
inline constexpr int SCSP_RATE = 44100;       // the core's own output rate
inline constexpr uint32_t SCSP_ADDRESS_SPACE = 0x80000;  // 512 KB of slot addresses
inline constexpr uint32_t SCSP_TIMER_EXPIRED = 0xFFFF;
inline constexpr uint32_t SCSP_DMA_REGISTERS = 0x100000;  // registers on the DMA's bus

// Interrupt line to the sound CPU: level 0-7, 0 = none pending.
using scsp_irq_fn = void (*)(int level);

struct scsp_start_config {
  int32_t region;   // chip_region slot of the sound RAM
  int32_t offset;   // byte offset of the slots' RAM into the region
  scsp_irq_fn irq;  // may be null
};

enum scsp_envelope_stage : int32_t {
  SCSP_ATTACK = 0,
  SCSP_DECAY1 = 1,
  SCSP_DECAY2 = 2,
  SCSP_RELEASE = 3,
};

struct scsp_envelope {
  int32_t level;  // 16 fractional bits, full scale 0x3FF << 16
  int32_t state;  // scsp_envelope_stage
  int32_t attack_step, decay1_step, decay2_step, release_step;
  int32_t decay_level;  // 5 bits: decay 1 ends once level >> 21 reaches it
  int32_t hold;         // attack output held at full scale
};

struct scsp_lfo {
  uint16_t phase;
  uint16_t phase_step;
  const int32_t* waveform;  // 256 entries, by phase >> 8
  const int32_t* scale;     // 256 entries
};

struct scsp_slot_state {
  uint16_t regs[16];  // the slot's register words 0x00-0x1E
  uint8_t backwards;
  uint8_t active;
  uint32_t current;  // 12 fractional bits, samples from the start address
  uint32_t next;
  uint32_t step;  // 12 fractional bits
  scsp_envelope eg;
  scsp_lfo pitch_lfo;
  scsp_lfo amplitude_lfo;
};

// Fields of a slot's register words (word index = byte offset / 2).
namespace scsp_field {
inline bool key_on_execute(const scsp_slot_state& s) { return s.regs[0] & 0x1000; }
inline bool key_on(const scsp_slot_state& s) { return s.regs[0] & 0x0800; }
inline unsigned inversion(const scsp_slot_state& s) { return (s.regs[0] >> 9) & 3; }
inline unsigned source_select(const scsp_slot_state& s) { return (s.regs[0] >> 7) & 3; }
inline unsigned loop_mode(const scsp_slot_state& s) { return (s.regs[0] >> 5) & 3; }
inline bool pcm8(const scsp_slot_state& s) { return s.regs[0] & 0x0010; }
inline uint32_t start_address(const scsp_slot_state& s) {
  return (uint32_t(s.regs[0]) << 16) + s.regs[1];
}
inline uint32_t loop_start(const scsp_slot_state& s) { return s.regs[2]; }
inline uint32_t loop_end(const scsp_slot_state& s) { return s.regs[3]; }
inline unsigned decay2_rate(const scsp_slot_state& s) { return (s.regs[4] >> 11) & 0x1F; }
inline unsigned decay1_rate(const scsp_slot_state& s) { return (s.regs[4] >> 6) & 0x1F; }
inline bool envelope_hold(const scsp_slot_state& s) { return s.regs[4] & 0x0020; }
inline unsigned attack_rate(const scsp_slot_state& s) { return s.regs[4] & 0x1F; }
inline bool loop_start_link(const scsp_slot_state& s) { return s.regs[5] & 0x4000; }
inline unsigned key_rate_scaling(const scsp_slot_state& s) { return (s.regs[5] >> 10) & 0xF; }
inline unsigned decay_level(const scsp_slot_state& s) { return (s.regs[5] >> 5) & 0x1F; }
inline unsigned release_rate(const scsp_slot_state& s) { return s.regs[5] & 0x1F; }
inline bool no_stack_write(const scsp_slot_state& s) { return s.regs[6] & 0x0200; }
inline bool direct(const scsp_slot_state& s) { return s.regs[6] & 0x0100; }
inline unsigned total_level(const scsp_slot_state& s) { return s.regs[6] & 0xFF; }
inline unsigned modulation_level(const scsp_slot_state& s) { return (s.regs[7] >> 12) & 0xF; }
inline unsigned modulation_x(const scsp_slot_state& s) { return (s.regs[7] >> 6) & 0x3F; }
inline unsigned modulation_y(const scsp_slot_state& s) { return s.regs[7] & 0x3F; }
inline int octave(const scsp_slot_state& s) { return int32_t(uint32_t(s.regs[8]) << 17) >> 28; }
inline unsigned frequency_number(const scsp_slot_state& s) { return s.regs[8] & 0x3FF; }
inline unsigned lfo_frequency(const scsp_slot_state& s) { return (s.regs[9] >> 10) & 0x1F; }
inline unsigned pitch_lfo_wave(const scsp_slot_state& s) { return (s.regs[9] >> 8) & 3; }
inline unsigned pitch_lfo_depth(const scsp_slot_state& s) { return (s.regs[9] >> 5) & 7; }
inline unsigned amplitude_lfo_wave(const scsp_slot_state& s) { return (s.regs[9] >> 3) & 3; }
inline unsigned amplitude_lfo_depth(const scsp_slot_state& s) { return s.regs[9] & 7; }
inline unsigned dsp_input_select(const scsp_slot_state& s) { return (s.regs[10] >> 3) & 0xF; }
inline unsigned dsp_input_level(const scsp_slot_state& s) { return s.regs[10] & 7; }
inline unsigned effect_send(const scsp_slot_state& s) { return (s.regs[11] >> 5) & 7; }
}  // namespace scsp_field

struct scsp_timers {
  uint32_t counter[3];  // 8 fractional bits; SCSP_TIMER_EXPIRED = stopped
};

struct scsp_dma {
  uint32_t memory_address;    // 20 bits
  uint32_t register_address;  // 12 bits
  uint32_t length;            // 12 bits, bytes
  uint16_t words[3];          // registers 0x412, 0x414, 0x416
  uint16_t saved[3];
  int32_t busy;  // a transfer is running: its own writes start none
};

struct scsp_midi_fifo {
  uint8_t data[256];
  uint8_t write_position;
  uint8_t read_position;
};

struct scsp_chip_state {
  uint16_t common[24];  // registers 0x400-0x42F
  scsp_slot_state slots[SCSP_SLOTS];
  int16_t stack[SCSP_STACK_WORDS];
  uint32_t stack_position;  // 6 bits

  uint16_t* ram;       // region base plus offset
  uint32_t ram_bytes;  // what the slots may read
  int32_t ram_big_endian;  // slots read the RAM as a big-endian byte array

  int32_t master;
  scsp_irq_fn irq;
  int32_t level_timer_a, level_timer_bc, level_midi;  // 3 bits each
  uint16_t main_enable, main_pending;

  scsp_midi_fifo midi;
  int32_t level_left[65536];  // by total level | pan << 8 | send << 13
  int32_t level_right[65536];
  scsp_timers timers;
  scsp_dma dma;
  int32_t attack_table[64];
  int32_t decay_table[64];
  scsp_effect_state dsp;
  uint32_t mute_mask;  // bit n silences slot n
};

// ---- scsp.cpp: protocol, start and reset -------------------------------------
void scsp_info(void* token, uint32_t code, sound_info_value* out);
void* scsp_start(int index, uint32_t clock, const void* config);  // scsp_start_config
void scsp_reset(void* state);
void scsp_reset_chip(scsp_chip_state* chip);
void scsp_set_mute_mask(void* state, uint32_t mask);
// Sample byte order of the slots (see above); 0 after every start.
void scsp_set_big_endian_ram(void* state, int big_endian);

// ---- scsp_regs.cpp: registers, timers, interrupts, MIDI and DMA ---------------
uint16_t scsp_reg_read(scsp_chip_state* chip, uint32_t address);  // byte address
void scsp_reg_write(scsp_chip_state* chip, uint32_t address, uint16_t data);
// Word register access of instance 0 / 1 (byte address = 2 x offset). A
// write keeps the bits named by the mask from the current word, read with
// its side effects; instance 0 also runs the DMA. Reads take the mask for
// the bus's sake and answer the whole word.
uint16_t scsp_read_0(uint32_t offset, uint16_t mask = 0);
uint16_t scsp_read_1(uint32_t offset, uint16_t mask = 0);
void scsp_write_0(uint32_t offset, uint16_t data, uint16_t mask);
void scsp_write_1(uint32_t offset, uint16_t data, uint16_t mask);
// Pushes a byte into instance 0's MIDI input FIFO.
void scsp_midi_in(uint8_t byte);
// Counts the timers on by one sample and raises their pending bits.
void scsp_step_timers(scsp_chip_state* chip);
void scsp_check_interrupts(scsp_chip_state* chip);

// ---- scsp_slot.cpp: slots, envelopes, LFOs and the mix -------------------------
void scsp_key_on(scsp_chip_state* chip, scsp_slot_state* slot);
void scsp_update_step(scsp_slot_state* slot);
void scsp_update_lfos(scsp_slot_state* slot);
int32_t scsp_envelope_update(scsp_chip_state* chip, scsp_slot_state* slot);
int32_t scsp_slot_sample(scsp_chip_state* chip, scsp_slot_state* slot);
// Writes `samples` interleaved (left, right) pairs into outputs[0].
void scsp_update_stream(void* state, int stream, int32_t** outputs, int samples);

// ---- scsp_tables.cpp: tables --------------------------------------------------
void scsp_build_tables(scsp_chip_state* chip);
// Shared by both instances, rebuilt at every start.
extern int32_t scsp_envelope_curve[1024];
extern int32_t scsp_lfo_amplitude_waves[4][256];
extern int32_t scsp_lfo_pitch_waves[4][256];
extern int32_t scsp_lfo_amplitude_scales[8][256];
extern int32_t scsp_lfo_pitch_scales[8][256];
extern const float scsp_lfo_frequencies[32];
