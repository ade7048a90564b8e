// Yamaha YMZ280B (PCMD8) core: eight voices that play 4-bit ADPCM, 8-bit or
// 16-bit PCM from up to 16 MB of sample memory, each with a 9-bit pitch,
// loop points that hold while the key is on, an 8-bit level and a 4-bit pan,
// an end-of-sample status bit with interrupt, and a byte port that reads the
// sample memory and writes external RAM.
//
// Each voice decodes at its own rate into a work buffer of 10,000 samples and
// is resampled by linear interpolation (14-bit fraction) to the output rate.
// Requests longer than the buffers are rendered in pieces.
//
// Started through the sound-info protocol (chip type 6) by the chip class
// (sound/chips/ymz280b.*). Every instance keeps its whole state in its own
// block: the register port functions take the state they act on. The
// `_port_0` functions reach the instance started with index 0.
#pragma once

#include <cstdint>

#include "classic/sound/sound_core.h"

inline constexpr int YMZ280B_VOICES = 8;
inline constexpr int YMZ280B_MAX_SAMPLES = 10000;   // decoded samples and output frames per piece
inline constexpr uint32_t YMZ280B_FRAC_ONE = 0x4000;  // 14-bit interpolation fraction
inline constexpr uint32_t YMZ280B_ADDRESS_MASK = 0xFFFFFF;  // 24-bit byte addresses

using ymz280b_irq_fn = void (*)(int state);
using ymz280b_ram_read_fn = uint8_t (*)(uint32_t address);
using ymz280b_ram_write_fn = void (*)(uint32_t address, uint8_t data);

struct ymz280b_start_config {
  int32_t region;                   // chip_region slot of the sample memory
  ymz280b_irq_fn irq;               // may be null
  ymz280b_ram_read_fn ram_read;     // not used by the core
  ymz280b_ram_write_fn ram_write;   // may be null
};

enum ymz280b_mode : uint8_t {
  YMZ280B_MODE_OFF = 0,
  YMZ280B_MODE_ADPCM = 1,
  YMZ280B_MODE_PCM8 = 2,
  YMZ280B_MODE_PCM16 = 3,
};

struct ymz280b_voice_state {
  uint8_t playing;
  uint8_t key_on;
  uint8_t looping;
  uint8_t mode;          // ymz280b_mode
  uint16_t frequency;    // 9 bits
  uint8_t level;         // 8 bits
  uint8_t pan;           // 4 bits: 0-7 left, 8 centre, 9-15 right

  // Addresses in nibbles (byte address x 2).
  uint32_t start;
  uint32_t stop;
  uint32_t loop_start;
  uint32_t loop_end;
  uint32_t position;

  int32_t signal;        // ADPCM decoder
  int32_t step;
  int32_t loop_signal;   // decoder state saved at the first pass of the loop start
  int32_t loop_step;
  uint32_t loop_count;

  int32_t left_gain;     // 0-255
  int32_t right_gain;

  uint32_t output_step;  // decoded samples per output sample, 14 fractional bits
  uint32_t output_pos;
  int16_t last_sample;
  int16_t curr_sample;
};

struct ymz280b_chip_state {
  void* stream;
  const uint8_t* memory;
  uint64_t memory_size;
  int32_t index;             // instance number given at start
  uint8_t current_register;
  uint8_t status;            // bit n: voice n reached its end
  uint8_t irq_state;
  uint8_t irq_mask;          // register 0xFE
  uint8_t irq_enable;        // register 0xFF bit 4
  uint8_t keyon_enable;      // register 0xFF bit 7
  double master_clock;       // clock / 384: decoded samples per second at pitch 255
  int32_t output_rate;
  ymz280b_irq_fn irq_callback;
  ymz280b_ram_write_fn ram_write;
  ymz280b_voice_state voices[YMZ280B_VOICES];
  uint32_t memory_address;   // 24 bits
  int32_t* mix_buffer;       // left sums of a piece, then right sums
  int16_t* sample_buffer;    // one voice's decoded samples
  uint32_t mute_mask;        // bit n mutes voice n (it still advances)
};

// ADPCM tables: difference by the whole nibble, step scale by its low 3 bits.
extern const int32_t ymz280b_diff_lookup[16];
extern const int32_t ymz280b_index_scale[8];

void ymz280b_info(void* token, uint32_t code, sound_info_value* out);
void* ymz280b_start(int index, uint32_t clock, const void* config);  // ymz280b_start_config
void ymz280b_reset(void* state);
// Writes both outputs (16-bit range in 32-bit values) for `samples` frames.
void ymz280b_update(void* state, int stream, int32_t** outputs, int samples);
void ymz280b_write_reg(ymz280b_chip_state* chip, uint8_t value);
uint8_t ymz280b_compute_status(ymz280b_chip_state* chip);
void ymz280b_set_mute_mask(void* state, uint32_t mask);

// Register and data ports of one instance.
void ymz280b_write_register_port(void* state, uint8_t value);
void ymz280b_write_data_port(void* state, uint8_t value);
uint8_t ymz280b_read_status_port(void* state);

// The same for the instance started with index 0 (nothing when none runs).
void ymz280b_write_register_port_0(uint8_t value);
void ymz280b_write_data_port_0(uint8_t value);
uint8_t ymz280b_read_status_port_0();
