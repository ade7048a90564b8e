// The NES APU: the five channels of the 2A03's sound unit ("RP2A03"): two
// pulse channels, the triangle, the noise channel and the sample channel
// (DPCM), driven by the music program's writes to 0x4000-0x4017.
//
// Each channel is stepped once per output sample in fixed point and averages
// the levels it passes through within the sample; the five results are mixed
// with fixed weights into one mono sample of the engine. Every channel clocks
// its own length counter, envelope, sweep or linear counter from a
// quarter-frame accumulator (7,457.385 processor cycles per quarter frame).
//
// Fixed-point units: "21.11" is unsigned 32-bit with 11 fraction bits;
// channel steps are processor cycles per output sample in 21.11, with the
// processor at master / 13 for PAL images and master / 12 otherwise (the
// sample channel always at master / 12).
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

// APU models (`aputype`).
inline constexpr int NSF_APU_NORMAL = 0;
inline constexpr int NSF_APU_CLONE = 1;  // other duty rows, louder noise
inline constexpr int NSF_APU_EARLY = 2;  // no short noise mode

// Mute bits.
inline constexpr uint32_t NSF_APU_MUTE_PULSE1 = 1;
inline constexpr uint32_t NSF_APU_MUTE_PULSE2 = 2;
inline constexpr uint32_t NSF_APU_MUTE_TRIANGLE = 4;
inline constexpr uint32_t NSF_APU_MUTE_NOISE = 8;
inline constexpr uint32_t NSF_APU_MUTE_DPCM = 16;

// ---- apu.cpp: install, registers, status, reset, mix, settings

// Builds the shared log tables and registers the APU's sound handler (sound
// only), volume handler (kind 0), register handlers and reset (priority 8).
void nsf_apu_install();
int32_t nsf_apu_render();
// High 16 bits (signed): 208 minus the pulse/triangle/noise gain; low 16 bits:
// 160 minus the sample gain. Gains below 0 are taken as 0.
void nsf_apu_set_volume(uint32_t value);
void nsf_apu_write(uint32_t address, uint8_t value);
// 0x4015: the status with the frame flag; reading it clears the sample IRQ
// flag. Any other address reads 0x40.
uint8_t nsf_apu_read(uint32_t address);
void nsf_apu_reset();
// Bits 0-3: pulse 1, pulse 2, triangle, noise enabled with a non-zero
// length; bit 4: sample bits remaining; bit 7: the sample IRQ flag. No side
// effects.
uint32_t nsf_apu_read_status();
void nsf_apu_set_mute_mask(uint32_t mask);
void nsf_apu_set_type(int value);  // model = value AND 3; 3 plays as 0
// The hook hears every register write as (address - 0x4000, value, user).
void nsf_apu_set_write_hook(NsfWriteHook hook, void* user);
// Non-linear DAC: the sample channel's level lowers the triangle and noise.
void nsf_apu_set_real_dac(int flag);
