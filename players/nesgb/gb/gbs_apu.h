// The Game Boy sound unit (DMG): two squares (the first with a frequency
// sweep), a 32-step wave channel and a noise channel, driven by the music
// program's writes to 0xFF10-0xFF3F. Each channel clocks its length counter,
// envelope and sweep from its own 256 Hz frame clock and averages the levels
// it passes within an output sample.
//
// Levels index the Game Boy log table (level n stands for n x 2^23); a
// channel's sample is that value lowered by k octaves: 9 for the squares and
// the noise, 11 for the wave, 12 for the squares' high-frequency path.
// Phases are fixed point with 11 fraction bits: a sub-step is (2048 -
// frequency) x 2^11.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

namespace gbsapu {

inline constexpr int kRegisters = 48;  // 0xFF10-0xFF3F

struct Envelope {
  uint32_t period;     // running
  uint32_t counter;
  uint32_t direction;  // 0 down, 8 up
  uint32_t volume;     // 0-15
  uint32_t initial_volume, stored_direction, stored_period, direction_copy;
};

struct FrameClock {
  uint32_t step, period, accumulator, counter;
};

struct Square {
  uint32_t length_reload, length_counter, length_enable;
  Envelope env;
  uint32_t sweep_period, sweep_direction, sweep_counter, sweep_shift, shadow;
  uint32_t frequency;
  FrameClock frame;
  uint32_t phase, duty, position, sub_step;
  uint32_t on;  // 0, or 1 (square 1) / 2 (square 2)
  int32_t volume_offset;
};

struct Wave {
  uint32_t length_reload, length_counter, length_enable;
  uint32_t dac, level_code, multiplier, frequency;
  FrameClock frame;
  uint32_t phase, position, sub_step;
  uint32_t on;  // 0 or 4
  int32_t volume_offset;
  uint8_t samples[32];
};

struct Noise {
  uint32_t length_reload, length_counter, length_enable;
  Envelope env;
  uint32_t shift, tap1, tap2, period;
  FrameClock frame;
  uint32_t phase, sub_step, lfsr, output;
  uint32_t on;  // 0 or 8
  int32_t volume_offset;
};

}  // namespace gbsapu

struct GbsApu {
  void* user;  // the record itself
  const NsfLogTables* tables;
  // Every level's value at the volume offset `level_offset`, lowered by 9
  // (the squares and the noise), 11 (the wave) and 12 (the squares' high
  // path) octaves.
  int32_t level_offset;
  int32_t levels[3][129];
  uint8_t regs[gbsapu::kRegisters];
  uint32_t active;  // 0 or 2
  gbsapu::Square square[2];
  gbsapu::Wave wave;
  gbsapu::Noise noise;
};

// Null when memory or the log tables cannot be had.
GbsApu* gbs_apu_create();
void gbs_apu_release(GbsApu* apu);
// Clears the unit, sets the timing constants from the clock and the output
// rate and writes the power-up register values (the hook hears them).
void gbs_apu_reset(GbsApu* apu, uint32_t clock, uint32_t rate);
// Adds the next left and right samples.
void gbs_apu_mix(GbsApu* apu, int32_t acc[2]);
// Every channel's volume offset = value x 32 log units.
void gbs_apu_volume(GbsApu* apu, uint32_t value);
void gbs_apu_write(GbsApu* apu, uint32_t address, uint8_t value);
uint8_t gbs_apu_read(GbsApu* apu, uint32_t address);
// Process-wide: the hook and the mute mask outlive images and songs.
void gbs_apu_set_write_hook(NsfWriteHook hook, void* user);
void gbs_apu_set_mute_mask(uint32_t mask);
uint32_t gbs_apu_mute_mask();
