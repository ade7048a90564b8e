// Classic AY-3-8910 core: three square-wave tone channels, one noise
// generator, one envelope generator and two 8-bit I/O ports, rendered
// directly at the output rate. Time is counted in units of 1/32768 output
// sample; each sample's channel value is the time its square wave spent high
// within that sample, which averages tones faster than the output rate
// without oversampling. Up to five instances run at once; they are started,
// found and released through the sound-core layer under CHIP_TYPE_AY8910.
#pragma once

#include <cstdint>

constexpr int AY8910_MAX_INSTANCES = 5;

using ay8910_port_read_fn = uint8_t (*)(int offset);
using ay8910_port_write_fn = void (*)(int offset, uint8_t value);

struct ay8910_state {
  int32_t instance;
  int32_t output_count;  // 3 selects the six-output pan mode
  int32_t ready;         // 0 until the first reset: the update writes silence
  void* stream;
  int32_t sample_rate;
  ay8910_port_read_fn port_a_in, port_b_in;
  ay8910_port_write_fn port_a_out, port_b_out;
  int32_t register_latch;
  uint8_t regs[16];
  int32_t last_enable;  // last register 7 seen by the port logic; -1 after reset
  int32_t update_step;  // time units per 8 input clocks
  int32_t period[3], period_n, period_e;  // half periods in time units
  int32_t count[3], count_n, count_e;
  uint32_t vol[3], vol_e;
  uint8_t env[3];  // channel's level register selects the envelope
  uint8_t out[3], out_n;
  int32_t count_env;  // envelope step 31 down to 0, negative after passing 0
  uint8_t hold, alternate, attack, holding;
  int32_t rng;  // 17-bit noise shift register
  uint32_t vol_table[32];
  int32_t mute_mask;
  int32_t pan[6];  // A-left, A-right, B-left, B-right, C-left, C-right (percent)
};

// Allocates and starts a core (the caller has called chip_start_context and
// chip_set_index(CHIP_TYPE_AY8910)). Silent until ay8910_reset.
ay8910_state* ay8910_start(void* unused, int instance, uint32_t clock, int output_count,
                           ay8910_port_read_fn port_a_in, ay8910_port_read_fn port_b_in,
                           ay8910_port_write_fn port_a_out, ay8910_port_write_fn port_b_out);
void ay8910_reset(int instance);
// New chip clock: recomputes the step only; latched tone, noise and
// envelope periods keep their old step until their registers are written.
void ay8910_set_clock(ay8910_state* ay, uint32_t clock);
void ay8910_write_reg(ay8910_state* ay, int reg, int value);
void ay8910_set_mute_mask(ay8910_state* ay, int32_t mask);
void ay8910_set_pan(ay8910_state* ay, int left_a, int right_a, int left_b, int right_b, int left_c,
                    int right_c);
// Rebuilds the 32-step level table for a new full scale; channel levels
// follow at their next level write or envelope step.
void ay8910_set_volume(ay8910_state* ay, double full_scale);
// Stream callback: one buffer, or six in the six-output mode.
void ay8910_update(void* state, int stream, int32_t** outputs, int samples);

// Bus entry points of instances 0-4 (the first argument is ignored).
void ay8910_write_address_0(int port, int data);
void ay8910_write_address_1(int port, int data);
void ay8910_write_address_2(int port, int data);
void ay8910_write_address_3(int port, int data);
void ay8910_write_address_4(int port, int data);
void ay8910_write_data_0(int port, int data);
void ay8910_write_data_1(int port, int data);
void ay8910_write_data_2(int port, int data);
void ay8910_write_data_3(int port, int data);
void ay8910_write_data_4(int port, int data);

using ay8910_bus_fn = void (*)(int port, int data);
// The entry points above as two tables indexed by instance.
extern const ay8910_bus_fn ay8910_address_writers[AY8910_MAX_INSTANCES];
extern const ay8910_bus_fn ay8910_data_writers[AY8910_MAX_INSTANCES];
