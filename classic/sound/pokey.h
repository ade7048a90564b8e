// Atari POKEY core, sound part: four square-wave channels whose dividers
// count down on the chip clock, polynomial-counter noise (4, 5, 9 and 17
// bits), two joinable channel pairs for 16-bit dividers, two high-pass
// filters, volume-only channels, and the non-sound registers a sound program
// touches (RANDOM, serial and interrupt status).
//
// Renders one mono channel of 15-bit samples (0 to 0x7FFF in 32-bit values)
// directly at the output rate: the channel dividers run as events between
// the sample instants, and the polynomial positions move lazily by the
// clocks elapsed since the last channel event.
//
// RANDOM follows chip time: both random positions advance by one per chip
// clock rendered (while SKCTL bits 0-1 hold the chip in reset they stay 0),
// so a read returns the sequence's value at the last rendered instant.
//
// Called directly by the chip class (sound/chips/pokey.*); every state is
// independent. Free a state with sound_core_free.
#pragma once

#include <cstdint>

inline constexpr int POKEY_CHANNELS = 4;
inline constexpr int POKEY_POLY4_SIZE = 15;
inline constexpr int POKEY_POLY5_SIZE = 31;
inline constexpr int POKEY_POLY9_SIZE = 511;
inline constexpr int POKEY_POLY17_SIZE = 131071;
inline constexpr int32_t POKEY_FULL_GAIN = 744;  // per volume step while the output is high
inline constexpr int32_t POKEY_HALF_GAIN = 372;  // per volume step of an inaudible channel
inline constexpr int32_t POKEY_DIV_64K = 28;     // 1.79 MHz / 28 = 64 kHz base clock
inline constexpr int32_t POKEY_DIV_15K = 114;    // 1.79 MHz / 114 = 15 kHz base clock

struct pokey_callbacks {
  uint8_t (*pot_read[8])(int pot);
  uint8_t (*allpot_read)();
  uint8_t (*serin_read)();
  void (*serout_write)(int offset, uint8_t data);
  void (*interrupt)(int mask);
};

// Register offsets.
enum : uint8_t {
  POKEY_AUDF1 = 0, POKEY_AUDC1 = 1, POKEY_AUDF2 = 2, POKEY_AUDC2 = 3,
  POKEY_AUDF3 = 4, POKEY_AUDC3 = 5, POKEY_AUDF4 = 6, POKEY_AUDC4 = 7,
  POKEY_AUDCTL = 8,    // write; read: ALLPOT
  POKEY_KBCODE = 9,    // read
  POKEY_SKREST = 10,   // write; read: RANDOM
  POKEY_SEROUT = 13,   // write; read: SERIN
  POKEY_IRQEN = 14,    // write; read: IRQST
  POKEY_SKCTL = 15,    // write; read: SKSTAT
};

// AUDC bits.
enum : uint8_t {
  POKEY_AUDC_VOLUME = 0x0F,
  POKEY_AUDC_VOLUME_ONLY = 0x10,
  POKEY_AUDC_PURE = 0x20,
  POKEY_AUDC_POLY4 = 0x40,
  POKEY_AUDC_NO_POLY5 = 0x80,
};

// AUDCTL bits.
enum : uint8_t {
  POKEY_CLOCK_15K = 0x01,
  POKEY_HIPASS_2_BY_4 = 0x02,
  POKEY_HIPASS_1_BY_3 = 0x04,
  POKEY_JOIN_34 = 0x08,
  POKEY_JOIN_12 = 0x10,
  POKEY_CH3_FULL_CLOCK = 0x20,
  POKEY_CH1_FULL_CLOCK = 0x40,
  POKEY_POLY9 = 0x80,
};

struct pokey_chip_state {
  int32_t counter[POKEY_CHANNELS];  // chip clocks until the channel's next event
  int32_t divisor[POKEY_CHANNELS];
  int32_t volume[POKEY_CHANNELS];   // added to the mix while the output is high
  uint8_t output[POKEY_CHANNELS];   // 0 or 1
  uint8_t audible[POKEY_CHANNELS];
  uint8_t mute[POKEY_CHANNELS];
  int32_t sample_step;       // chip clocks per output sample, 24.8 fixed point
  uint32_t sample_fraction;  // 8 fractional bits carried between samples
  uint32_t sample_clocks;    // clocks until the next output sample
  int32_t poly_advance;      // clocks since the polynomial positions last moved
  int32_t pos4, pos5, pos9, pos17;
  int32_t rand_pos9, rand_pos17;
  int32_t clock_divider;     // 28 or 114
  pokey_callbacks callbacks;
  uint8_t AUDF[POKEY_CHANNELS], AUDC[POKEY_CHANNELS];
  uint8_t POT[8];
  uint8_t AUDCTL, ALLPOT, KBCODE, RANDOM, SERIN, IRQST, IRQEN, SKSTAT, SKCTL;
  uint8_t poly4[POKEY_POLY4_SIZE];
  uint8_t poly5[POKEY_POLY5_SIZE];
  uint8_t poly9[POKEY_POLY9_SIZE];
  uint8_t poly17[POKEY_POLY17_SIZE];
  uint8_t rand9[POKEY_POLY9_SIZE];
  uint8_t rand17[POKEY_POLY17_SIZE];
};

pokey_chip_state* pokey_create(uint32_t clock, int32_t rate, const pokey_callbacks* callbacks);
void pokey_reset(pokey_chip_state* chip);
void pokey_write(pokey_chip_state* chip, int offset, uint8_t data);
uint8_t pokey_read(pokey_chip_state* chip, int offset);
void pokey_set_mute_mask(pokey_chip_state* chip, uint32_t mask);
// Writes `samples` values into buffers[0].
void pokey_update(pokey_chip_state* chip, int32_t** buffers, int samples);
