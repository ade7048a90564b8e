// Yamaha YMF278B (OPL4) wavetable core: 24 slots that play 8-, 12- or
// 16-bit samples from wave memory. Each slot loads its start, loop and end
// addresses and its envelope rates from a 12-byte wave header when its wave
// number is written; a four-stage envelope without attack, a total level and
// pan in 0.375 dB steps and a global PCM mix level shape the output.
//
// The FM half of the chip is the YMF262 core, owned by the chip class
// (sound/fm/ymf278b.*), which mirrors the FM high-bank register 5 here: the
// wavetable registers respond only while its bit 1 (the OPL4 enable) is set.
// The core renders stereo at the output rate, treating the chip's native
// rate as 44,100 Hz.
//
// Wave memory is the region given at start; header loads, sample fetches
// and register-6 accesses outside it read 0 and write nothing.
//
// Started through the sound-info protocol (chip type 7). Every instance
// keeps its state in its own block; the port functions that take no state
// reach the instance started with index 0.
#pragma once

#include <cstdint>

#include "classic/sound/sound_core.h"

inline constexpr int YMF278B_SLOTS = 24;
inline constexpr int YMF278B_MAX_SAMPLES = 44100;  // frames of one ymf278b_update call
inline constexpr uint32_t YMF278B_ADDRESS_MASK = 0x7FFFFF;  // 23-bit memory addresses
inline constexpr uint32_t YMF278B_SILENT = 256u << 23;      // envelope attenuation of silence

using ymf278b_memory_write_fn = void (*)(uint32_t address, uint8_t data);
using ymf278b_memory_read_fn = uint8_t (*)(uint32_t address);

struct ymf278b_start_config {
  int32_t region;                        // chip_region slot of the wave memory
  uint64_t unused;
  ymf278b_memory_write_fn memory_write;  // register-6 writes; may be null
  ymf278b_memory_read_fn memory_read;    // register-6 reads; may be null
};

// Envelope stages (ymf278b_slot_state::env_stage): the step the next advance
// takes. After a key-on decay 1 runs in stage 2 (decay 2 in stage 3 when the
// decay level is 0); a key-off runs the release in stage 5.
enum : uint8_t {
  YMF278B_ENV_ATTACK = 0,
  YMF278B_ENV_DECAY1 = 1,
  YMF278B_ENV_DECAY2 = 2,
  YMF278B_ENV_DECAY2_END = 3,
  YMF278B_ENV_RELEASE = 4,
  YMF278B_ENV_RELEASE_END = 5,
};

// Sample formats (ymf278b_slot_state::format).
enum : uint8_t { YMF278B_FORMAT_8BIT = 0, YMF278B_FORMAT_12BIT = 1, YMF278B_FORMAT_16BIT = 2, YMF278B_FORMAT_SILENT = 3 };

struct ymf278b_slot_state {
  uint16_t wave;           // 9 bits
  uint16_t fnum;           // 10 bits
  int8_t octave;           // -8..7
  uint8_t pseudo_reverb;
  uint8_t level_direct;
  uint8_t total_level;     // 7 bits, 0.375 dB each
  uint8_t pan;             // 4 bits
  uint8_t attack, decay1, decay_level, decay2, rate_correction, release;  // 4 bits each

  uint32_t step;           // 16.16 samples per output sample
  uint32_t position;       // 16.16 samples from the start
  uint8_t active;
  uint8_t key;             // last key bit written
  uint8_t format;          // YMF278B_FORMAT_*
  uint32_t start;          // 22-bit byte address
  uint32_t loop_position;  // loop address << 16
  uint32_t end_position;   // end address << 16

  uint8_t env_stage;       // YMF278B_ENV_*
  uint32_t env_volume;     // attenuation in 1/2^23 of 0.375 dB: 0 full, 256 << 23 silent
  uint32_t env_step;
  uint32_t env_limit;
};

struct ymf278b_chip_state {
  uint8_t registers[256];  // as written (register 3: bits 0-5)
  ymf278b_slot_state slots[YMF278B_SLOTS];
  uint8_t header_bank;     // register 2 bits 2-4
  uint8_t memory_mode;     // register 2 bits 0-1
  uint32_t memory_address;  // register-6 access address, 23 bits
  uint8_t fm_mix_left, fm_mix_right;    // register 0xF8
  uint8_t pcm_mix_left, pcm_mix_right;  // register 0xF9
  ymf278b_memory_write_fn memory_write;
  ymf278b_memory_read_fn memory_read;
  uint8_t* wave_memory;
  uint64_t memory_size;    // bytes of wave_memory
  uint32_t clock;
  int32_t output_rate;
  int32_t volume[1024];    // trunc(65536 x 2^(-i/16)) for i < 256, 0 above
  int32_t pan_left[16], pan_right[16];  // attenuation of each pan value, 0.375 dB units
  int32_t mix_level[8];    // volume[8i + 8] for 0-6, 0 for 7
  void* stream;
  int32_t index;           // instance number given at start
  uint8_t fm_bank_register;  // latched FM high-bank register (port 2)
  uint8_t pcm_register;    // latched wavetable register (port 4)
  uint8_t opl4_control;    // last write to FM high-bank register 5
  uint32_t mute_mask;      // bit n mutes slot n (it still advances)
  int32_t* mix;            // 2 x YMF278B_MAX_SAMPLES sums, left then right
};

void ymf278b_info(void* token, uint32_t code, sound_info_value* out);
void* ymf278b_start(int index, uint32_t clock, const void* config);  // ymf278b_start_config
// Writes `samples` frames (at most YMF278B_MAX_SAMPLES) to outputs 0 (left)
// and 1 (right).
void ymf278b_update(void* state, int stream, int32_t** outputs, int samples);
void ymf278b_write_reg(ymf278b_chip_state* chip, int reg, int value);
// 0 while the OPL4 enable is clear; register 2 with bits 5-7 = 001; register
// 6 the byte at the memory address, which then moves on; others as written.
uint8_t ymf278b_read_data(ymf278b_chip_state* chip);
void ymf278b_set_mute_mask(void* state, uint32_t mask);

// Ports of one instance: the FM high-bank register latch and data (for the
// OPL4 enable), the wavetable register latch and data.
void ymf278b_write_control_b(ymf278b_chip_state* chip, uint8_t value);
void ymf278b_write_data_b(ymf278b_chip_state* chip, uint8_t value);
void ymf278b_write_control_c(ymf278b_chip_state* chip, uint8_t value);
void ymf278b_write_data_c(ymf278b_chip_state* chip, uint8_t value);

// The same ports of the instance started with index 0 (nothing when none
// runs), and the data read of an instance by its number.
void ymf278b_write_control_b(uint8_t value);
void ymf278b_write_data_b(uint8_t value);
void ymf278b_write_control_c(uint8_t value);
void ymf278b_write_data_c(uint8_t value);
uint8_t ymf278b_read_data(int instance);
uint8_t ymf278b_read_data_0();
