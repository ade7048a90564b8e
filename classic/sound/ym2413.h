// Classic-engine Yamaha YM2413 (OPLL) core: the entry points the YM2413
// chip class drives.
//
// C-style module over one state per chip. Port 0 of ym2413_write latches a
// register number, port 1 writes the data. ym2413_update renders frames at
// the output rate into 32-bit mono values. The mute mask has bits 0-8 for the
// melody channels, 9 hi-hat, 10 top cymbal, 11 tom-tom, 12 snare drum and 13
// bass drum. The instrument-set variant is 0 for the YM2413 and 2 for the
// YMZ281B.
//
// This build carries no YM2413 core: ym2413_init answers null, and a chip
// class that needs the core stays silent.
#pragma once

#include <cstdint>

struct ym2413_state;

ym2413_state* ym2413_init(uint32_t clock, uint32_t rate, int variant);
void ym2413_reset(ym2413_state* state);
void ym2413_update(ym2413_state* state, int32_t* buffer, int frames);
void ym2413_write(ym2413_state* state, int port, int data);
void ym2413_set_mute_mask(ym2413_state* state, uint32_t mask);
void ym2413_shutdown(ym2413_state* state);
