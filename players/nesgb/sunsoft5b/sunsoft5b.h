// The Sunsoft 5B sound device: the mapper's sound unit, which behaves as an
// AY-3-8910 (three square-wave channels, noise and envelope). It drives
// instance 0 of the classic AY-3-8910 core at 894,886 Hz in its six-output
// mode and sums the three left outputs. Every write to 0xC000-0xCFFF selects
// a register, every write to 0xE000-0xEFFF writes it.
//
// The core is started at the load and freed by the engine's terminate; a
// reset finding the engine at another output rate than the core's moves the
// core to it before resetting it.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

struct ay8910_state;

inline constexpr uint32_t NSF_SUNSOFT5B_CLOCK = 894886;

// ---- sunsoft5b.cpp
// Starts the core and registers the render, volume (kind 6), terminate,
// port handlers and reset (priority 8).
void nsf_sunsoft5b_install();
// trunc(((A + B + C left outputs) x 128) x gain).
int32_t nsf_sunsoft5b_render();
// gain = (190 - value) / 256; 0 until the first volume.
void nsf_sunsoft5b_set_volume(uint32_t value);
void nsf_sunsoft5b_write_address(uint32_t address, uint8_t value);
// The hook hears (register, value).
void nsf_sunsoft5b_write_data(uint32_t address, uint8_t value);
void nsf_sunsoft5b_reset();
void nsf_sunsoft5b_release();
// Bits 0-2: channels A-C.
void nsf_sunsoft5b_set_mute_mask(uint32_t mask);
void nsf_sunsoft5b_set_write_hook(NsfWriteHook hook, void* user);
// The last value written to each register; the core (null when not started).
const uint8_t* nsf_sunsoft5b_registers();
ay8910_state* nsf_sunsoft5b_core();
