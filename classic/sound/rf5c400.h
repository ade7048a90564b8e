// Ricoh RF5C400 core: 32 channels that play 16-bit or 8-bit samples from one
// sample ROM with a 16.16 position, an attack-decay-release envelope whose
// speed follows the channel's pitch, a logarithmic volume and a square-root
// pan law. Renders 32-bit left and right sums at the output rate.
//
// Started through the sound-info protocol (chip type 5) by the chip class
// (sound/chips/rf5c400.*), written through rf5c400_write. Reads outside the
// sample ROM give 0.
#pragma once

#include <cstdint>

#include "classic/sound/sound_core.h"

inline constexpr int RF5C400_CHANNELS = 32;
inline constexpr int RF5C400_RATES = 159;       // envelope rate indices 0-158
inline constexpr uint32_t RF5C400_CHANNEL_BASE = 0x400;  // word offset of channel 0's registers

struct rf5c400_start_config {
  int32_t region;  // chip_region slot of the sample ROM
};

enum rf5c400_envelope_phase : uint8_t {
  RF5C400_OFF = 0,
  RF5C400_ATTACK = 1,
  RF5C400_DECAY = 2,
  RF5C400_RELEASE = 3,
};

struct rf5c400_voice_state {
  // Registers as written.
  uint16_t start_high;          // bits 8-15: start address bits 16-23
  uint16_t start_low;
  uint16_t frequency;           // bits 13-15 octave, 0-12 mantissa (2048 = 1.0)
  uint16_t end_low;
  uint16_t end_high_loop_high;  // bits 0-7: end address bits 16-23
  uint16_t loop_low;            // the loop goes back this many words
  uint16_t pan;                 // bits 0-7 left, 8-15 right index
  uint16_t effect;
  uint16_t volume;              // bits 14-15 sample type, 0-7 volume index
  uint16_t attack;              // high byte: rate
  uint16_t decay;               // high byte: rate; bit 7: hold the level
  uint16_t release;             // high byte: rate; bit 7: hold the level
  uint16_t cutoff;

  uint64_t position;  // 16.16, in words
  uint64_t step;      // added per output sample
  uint8_t env_phase;  // rf5c400_envelope_phase
  double env_level;   // 0.0-1.0
  double env_step;    // level change per sample before scaling
  double env_scale;   // pitch ratio of the last frequency write
};

struct rf5c400_chip_state {
  const int16_t* rom;
  uint32_t rom_words;
  void* stream;
  double attack_table[RF5C400_RATES];
  double decay_table[RF5C400_RATES];
  double release_table[RF5C400_RATES];
  rf5c400_voice_state channels[RF5C400_CHANNELS];
  uint32_t mute_mask;  // bit n: channel n adds nothing (it still advances)
  int32_t rate;        // output rate the tables were built for
};

// Shared by all instances, rebuilt at every start.
extern int32_t rf5c400_volume_table[256];
extern double rf5c400_pan_table[256];

void rf5c400_info(void* token, uint32_t code, sound_info_value* out);
void* rf5c400_start(int index, uint32_t clock, const void* config);  // rf5c400_start_config
void rf5c400_init_chip(rf5c400_chip_state* chip, const rf5c400_start_config* config);
// Clears both outputs for `samples` values and adds every channel.
void rf5c400_update(void* state, int stream, int32_t** outputs, int samples);
// Word offset 0-0x7FF: 0 status, 1 channel control (bits 0-4 channel,
// 5-6 action: 3 key on, 2 key off, 0/1 stop), 0x400 + 32c + r channel
// registers.
void rf5c400_write(int instance, uint32_t offset, uint16_t data);
void rf5c400_write_0(uint32_t offset, uint16_t data);
void rf5c400_write_chip(rf5c400_chip_state* chip, uint32_t offset, uint16_t data);
void rf5c400_set_mute_mask(void* state, uint32_t mask);
// Envelope rate index of an attack, decay or release register.
int rf5c400_rate_index(uint16_t reg);
