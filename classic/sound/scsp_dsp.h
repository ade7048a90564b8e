// Effect DSP of the SCSP: a microprogram of up to 128 steps that runs once
// per output sample over a 24-bit data path. The slots feed sixteen mixer
// inputs; the program reads and writes a delay ring in the chip's sound RAM
// and produces sixteen effect returns that the slot mixer adds to the output.
//
// Only the SCSP core (classic/sound/scsp.*) calls it; its state lives inside
// the core's chip state.
#pragma once

#include <cstdint>

inline constexpr int SCSP_DSP_STEPS = 128;
inline constexpr int SCSP_DSP_COEFFICIENTS = 64;
inline constexpr int SCSP_DSP_ADDRESSES = 32;
inline constexpr int SCSP_DSP_TEMPS = 128;
inline constexpr int SCSP_DSP_MEMORY_REGISTERS = 32;
inline constexpr int SCSP_DSP_MIXER_INPUTS = 16;
inline constexpr int SCSP_DSP_RETURNS = 16;
// The DSP addresses sound RAM with 19-bit word addresses; anything at or
// above this many words is taken as address 0.
inline constexpr uint32_t SCSP_DSP_ADDRESS_LIMIT = 0x80000;

// A program step as the run loop reads it: decoded from its four words, and
// decoded again whenever they differ from the words it was decoded from.
struct scsp_effect_step {
  uint16_t words[4];
  uint8_t temp_read, temp_write_address, input_read, input_write_address;
  uint8_t y_select, effect_address, shift_mode, coefficient, address_number;
  uint8_t temp_write, x_from_input, input_write, table, memory_write, memory_read;
  uint8_t effect_write, address_latch, fraction_latch, y_latch, negate_b, b_zero;
  uint8_t b_from_accumulator, no_float, add_address_register, next_address;
};

struct scsp_effect_state {
  uint16_t* ram;       // sound RAM (the region base, without the slots' offset)
  uint32_t ram_words;  // sound RAM length in words: accesses at or beyond it read 0 and write nothing
  uint32_t ring_base;    // register 0x402 bits 0-5; the ring starts at ring_base x 4096 words
  uint32_t ring_length;  // words: 8192, 16384, 32768 or 65536

  int16_t coefficients[SCSP_DSP_COEFFICIENTS];           // registers 0x700-0x77F
  uint16_t memory_addresses[SCSP_DSP_ADDRESSES];         // registers 0x780-0x7BF (mirrored at 0x7C0)
  uint16_t program[SCSP_DSP_STEPS][4];                   // registers 0x800-0xBFF

  int32_t temp[SCSP_DSP_TEMPS];                          // 24-bit, addressed relative to the step counter
  int32_t memory_registers[SCSP_DSP_MEMORY_REGISTERS];   // 24-bit, loaded by memory reads
  uint32_t step_counter;                                 // decremented after every sample
  int32_t mixer_inputs[SCSP_DSP_MIXER_INPUTS];           // slot sums (20 significant bits)
  int16_t external_inputs[2];                            // not fed
  int16_t effect_returns[SCSP_DSP_RETURNS];              // read by the slot mixer

  int32_t stopped;         // no processing while set
  int32_t program_length;  // steps run per sample

  scsp_effect_step decoded[SCSP_DSP_STEPS];
};

// Program step words.
// word 0: 8-14 temp read address, 7 temp write, 0-6 temp write address
// word 1: 15 X from input, 13-14 Y select, 6-11 input read address,
//         5 input write, 0-4 input write address
// word 2: 15 table addressing, 14 memory write, 13 memory read,
//         12 effect write, 8-11 effect write address, 7 address latch,
//         6 fraction latch, 4-5 shift mode, 3 Y latch, 2 negate B,
//         1 B is zero, 0 B from accumulator
// word 3: 15 no float, 9-14 coefficient number, 2-6 memory address number,
//         1 add address register, 0 next address

// Clears everything; ring length 0x8000 words; stopped.
void scsp_effect_init(scsp_effect_state* dsp);
// Counts the program (1 + the last step with a non-zero word, 0 for an empty
// program) and lets it run. The chip calls it when program word 0xBF0 is
// written.
void scsp_effect_start(scsp_effect_state* dsp);
// Adds a slot's contribution to mixer input 0-15 (32-bit wrap-around sum).
void scsp_effect_input_add(scsp_effect_state* dsp, int32_t value, int input);
// One sample of processing, after all slots have been mixed.
void scsp_effect_run(scsp_effect_state* dsp);

// The 16-bit float format of the delay ring: sign in bit 15, exponent in
// bits 11-14, mantissa in bits 0-10 (the leading bit implied).
int32_t scsp_effect_unpack(uint16_t word);  // -> 24-bit value, sign-extended
uint16_t scsp_effect_pack(int32_t value);   // 24-bit value -> word
