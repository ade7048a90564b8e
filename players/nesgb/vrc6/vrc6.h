// The VRC6 sound device: the sound unit of Konami's VRC6 mapper, two pulse
// channels with sixteen-step duty ("VRC6 PULSE 1", "VRC6 PULSE 2") and a
// sawtooth channel ("VRC6 SAW") at 0x9000-0x9002, 0xA000-0xA002 and
// 0xB000-0xB002. Levels are computed in the engine's log domain.
//
// Fixed point: channel steps are processor cycles (master / 12) per output
// sample with 16 fraction bits (the saw's at half the processor clock). A
// pulse's period step is a 128th of its timer period, the saw's a 64th of
// its; each channel averages the levels it passes within a sample.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

namespace nesvrc6 {

struct Pulse {
  int64_t step;         // cycles per sample, 16 fraction bits
  int64_t phase;
  int64_t period_step;  // (period + 1) << 9
  int32_t output;
  uint8_t regs[3];      // 0: constant, duty, volume; 1: period low; 2: enable, period high
  uint8_t pending;      // bit n: register n written
  uint8_t duty_position;  // 0-15
  bool muted;
  uint32_t sub_step;      // 0-127
};

struct Saw {
  int64_t step;         // half-clock cycles per sample, 16 fraction bits
  int64_t phase;
  int64_t period_step;  // (period + 1) << 16
  uint32_t accumulator;  // 8 bits used
  int32_t output;
  uint8_t regs[3];       // 0: rate; 1: period low; 2: enable, period high
  uint8_t pending;
  uint32_t step_counter;  // 0-6
  bool muted;
  uint32_t sub_step;      // 0-63
};

}  // namespace nesvrc6

// Mute bits.
inline constexpr uint32_t NSF_VRC6_MUTE_PULSE1 = 1;
inline constexpr uint32_t NSF_VRC6_MUTE_PULSE2 = 2;
inline constexpr uint32_t NSF_VRC6_MUTE_SAW = 4;

// ---- vrc6.cpp
// Builds the shared log tables and registers the render (sound only),
// volume (kind 1), write handlers and reset (priority 8).
void nsf_vrc6_install();
// trunc((pulse 1 + pulse 2 + saw) x 0.8).
int32_t nsf_vrc6_render();
// Volume offset (value + 64) x 32 log units.
void nsf_vrc6_set_volume(uint32_t value);
// Offsets 0-2 of the channel's page only; the hook hears (offset, plus 4 for
// pulse 2 and 8 for the saw; value).
void nsf_vrc6_write_pulse1(uint32_t address, uint8_t value);
void nsf_vrc6_write_pulse2(uint32_t address, uint8_t value);
void nsf_vrc6_write_saw(uint32_t address, uint8_t value);
void nsf_vrc6_reset();
void nsf_vrc6_set_mute_mask(uint32_t mask);
void nsf_vrc6_set_write_hook(NsfWriteHook hook, void* user);
// The channel records (tests and views).
const nesvrc6::Pulse& nsf_vrc6_pulse(int index);
const nesvrc6::Saw& nsf_vrc6_saw();
