// Delta-T ("ADPCM-B") unit of the YM2608 and Y8950: a 4-bit ADPCM voice that
// plays from an external sample memory between a start and an end address
// (optionally repeating) or from bytes the CPU feeds through the data
// register, with a linear level and interpolated output. The host CPU can
// also write and read the memory through the data register. Passive: the
// host embeds a deltat_state, gives it memory, output accumulators and
// status callbacks, forwards register accesses and calls deltat_adpcm_calc
// once per output sample while the unit is started.
#pragma once

#include <cstdint>

using deltat_status_fn = void (*)(void* chip, uint8_t bits);

enum : uint8_t {
  DELTAT_EMULATION_MODE_NORMAL = 0,
  DELTAT_EMULATION_MODE_YM2610 = 1,
};

struct deltat_state {
  uint8_t* memory;  // owned by the host's front end; null when none
  int32_t* output_pointer;  // host accumulators: 1 right, 2 left, 3 centre
  int32_t* pan;
  double freqbase;
  uint32_t memory_size;
  int32_t output_range;
  uint32_t now_addr;  // nibble address
  uint32_t now_step;  // 16.16
  uint32_t step;
  uint32_t start, limit, end;  // byte addresses
  uint32_t delta;
  int32_t volume;
  int32_t acc;
  int32_t adpcmd;
  int32_t adpcml;
  int32_t prev_acc;
  uint8_t now_data;
  uint8_t cpu_data;
  uint8_t portstate;
  uint8_t control2;
  uint8_t portshift;
  uint8_t dram_shift;
  uint8_t memread;
  deltat_status_fn status_set, status_reset;
  void* status_chip;
  uint8_t eos_bit, brdy_bit, zero_bit;
  uint8_t busy;
  uint8_t reg[16];
  uint8_t emulation_mode;
};

void deltat_adpcm_reset(deltat_state* dt, int pan_index, int emulation_mode);
void deltat_adpcm_write(deltat_state* dt, int r, int v);
uint8_t deltat_adpcm_read(deltat_state* dt);
void deltat_adpcm_calc(deltat_state* dt);
void deltat_synth_from_memory(deltat_state* dt);
void deltat_synth_from_cpu(deltat_state* dt);
