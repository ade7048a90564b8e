// The FDS sound device: the wavetable channel of the disk system's sound
// unit ("RP2C33"). A 64-step waveform of 6-bit samples (0x4040-0x407F) with
// a volume envelope, frequency modulation from a second 64-step table of
// steps with its own envelope, and a master volume; registers 0x4080-0x408A.
//
// Fixed point: the cycle unit is processor cycles (master / 12) per output
// sample with 10 fraction bits and a unit's frequency step is frequency x
// cycle unit. The wave moves one table entry per 16 steps of 0x400000 (2^26
// per entry, 2^32 per waveform), the modulation one entry per 0x4000000.
// The envelope accumulator counts cycles with 9 fraction bits against the
// period register x 4096.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

namespace nesfds {

inline constexpr int kTableSize = 64;

// The wave unit (volume envelope) and the modulation unit (depth envelope).
struct Unit {
  uint32_t envelope_speed;    // 6 bits
  uint32_t envelope_counter;
  uint8_t mode;               // bit 7 direct gain, bit 6 increase
  uint32_t gain;              // wave: volume; modulation: depth (0-63)
  uint32_t frequency;         // 12 bits
  uint32_t frequency_step;    // frequency x cycle unit
  uint32_t position;
  uint32_t phase;
  int32_t table[kTableSize];  // wave: samples -32..31; modulation: step codes
  bool halt;
};

struct Device {
  Unit wave, mod;
  uint32_t modulated_step;  // the wave's step with the modulation applied
  int32_t sample;           // current wave sample
  int32_t dac;              // its output-table value
  bool write_enable;
  uint32_t mod_write_index;
  uint32_t mod_counter;     // 7 bits, read as -64..63
  uint32_t envelope_accumulator;
  uint32_t envelope_period;  // 0x408A x 4096
  uint32_t envelope_step;    // cycles per sample, 9 fraction bits
  bool envelope_disable;
  uint32_t master_index;     // 0-3
  int32_t master_levels[4];
  uint32_t cycle_unit;       // cycles per sample, 10 fraction bits
  int32_t output_table[kTableSize];
  int32_t lowpass_divisor;
  int32_t lowpass_state;
  uint8_t regs[16];          // 0x4080-0x408F as written
  bool muted;
  int real_mode;             // bit 0 low-pass, bit 1 non-linear table (at reset)
  NsfWriteHook hook;
  void* hook_user;
};

}  // namespace nesfds

inline constexpr int NSF_FDS_REAL_MODE_DEFAULT = 3;
inline constexpr int32_t NSF_FDS_MOD_RESET = 0x40;  // modulation code that clears the counter

// ---- fds.cpp
// Builds the shared log tables and registers the render (sound only), the
// volume (kind 3), reads of 0x4040-0x409F, writes of 0x4040-0x408F and the
// reset (priority 8).
void nsf_fds_install();
int32_t nsf_fds_render();
void nsf_fds_set_volume(uint32_t value);
void nsf_fds_write(uint32_t address, uint8_t value);
uint8_t nsf_fds_read(uint32_t address);
void nsf_fds_reset();
void nsf_fds_set_mute_mask(uint32_t mask);
void nsf_fds_set_real_mode(int value);
// The hook hears every write to 0x4080-0x408F as (address - 0x4080, value).
void nsf_fds_set_write_hook(NsfWriteHook hook, void* user);
const nesfds::Device& nsf_fds_state();
