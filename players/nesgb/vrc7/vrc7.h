// The VRC7 sound device: the FM sound of Konami's VRC7 mapper, six channels
// ("VRC7 Ch1"-"VRC7 Ch6") played by the classic YM2413 core with its VRC7
// instrument set at 3,579,545 Hz. The address port is 0x9010, the data port
// 0x9030; the core's channels 6-8 and rhythm voices are always muted.
//
// The core instance is made at the output rate by the first reset or mute
// mask call after a load, made again when a later reset finds the engine at
// another output rate, and freed by the engine's terminate.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

struct ym2413_state;

inline constexpr uint32_t NSF_VRC7_CLOCK = 3579545;
inline constexpr uint32_t NSF_VRC7_FIXED_MUTE = 0x3FC0;  // core channels 6-8 and the rhythm voices

// ---- vrc7.cpp
// Registers the render, volume (kind 2), terminate, reset (priority 8) and
// the two port handlers.
void nsf_vrc7_install();
// One core sample; trunc((value << 9) x gain).
int32_t nsf_vrc7_render();
// gain = (272 - value) x 2 / 256.
void nsf_vrc7_set_volume(uint32_t value);
void nsf_vrc7_write_address(uint32_t address, uint8_t value);
// The hook hears (latched address, value).
void nsf_vrc7_write_data(uint32_t address, uint8_t value);
void nsf_vrc7_reset();
void nsf_vrc7_release();
// The mask OR the fixed mute bits; makes the core when missing.
void nsf_vrc7_set_mute_mask(uint32_t mask);
void nsf_vrc7_set_write_hook(NsfWriteHook hook, void* user);
// The core instance (null before the first reset), for tests and views.
ym2413_state* nsf_vrc7_core();
double nsf_vrc7_gain();
