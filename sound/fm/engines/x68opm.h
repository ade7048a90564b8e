// x68opm: a YM2151 (OPM) synthesis engine with the entry points of the
// outside "X68Opm" library. C-style: every entry takes a holder and answers
// 0 or a negative code. Register writes are queued and run at a paced rate
// while rendering; timers and envelopes run at the OPM rate (clock / 64),
// operators, LFO and mix once per output frame. FM part only (no ADPCM/PCM).
#pragma once

#include <cstdint>

struct x68opm_engine;

// Owns at most one engine instance; empty until x68opm_start.
struct x68opm_holder {
  x68opm_engine* engine = nullptr;
};

enum : int {
  X68OPM_OK = 0,
  X68OPM_NO_INSTANCE = -3,  // the instance cannot be made
  X68OPM_NOT_RUNNING = -4,
  X68OPM_RUNNING = -5,      // already started
  X68OPM_BAD_CLOCK = -6,    // clock below 64
};

// Called when a timer sets a status bit while the status was clear.
using x68opm_irq_fn = void (*)(void* context);

// Creates the instance: output rate (44,100 when not positive), OPM flag (0
// renders silence); the two further settings are accepted and unused.
int x68opm_start(x68opm_holder* holder, int rate, int opm_flag, int setting1, int setting2);
// Stops and deletes the instance; the holder becomes empty.
int x68opm_free(x68opm_holder* holder);
// OPM rate = clock / 64; rebuilds the rate-dependent tables when running.
int x68opm_opm_clock(x68opm_holder* holder, uint32_t clock);
int x68opm_reset(x68opm_holder* holder);
int x68opm_opm_int(x68opm_holder* holder, x68opm_irq_fn callback, void* context);
// Latches the register for the next poke.
int x68opm_opm_reg(x68opm_holder* holder, int reg);
// Queues (latch, data); timer registers 0x10-0x14 take effect at once.
int x68opm_opm_poke(x68opm_holder* holder, int data);
// Timer status bits (bit 0 timer A, bit 1 timer B); 0 without an instance.
int x68opm_opm_peek(x68opm_holder* holder);
// Channels whose bit is set are left out of the mix.
int x68opm_set_mask(x68opm_holder* holder, uint32_t mask);
// Renders frames of interleaved signed 16-bit stereo (left, right).
int x68opm_get_pcm(x68opm_holder* holder, int16_t* buffer, int frames);
