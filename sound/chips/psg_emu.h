// emu PSG engine: a compact C-style AY-3-8910 / YM2149 model with three tone
// channels, a 17-bit noise shift register and a 32-step envelope, producing
// one mono sample per call, with an optional exact rate conversion. The
// record owns no other memory: freeing it frees the engine.
#pragma once

#include <cstdint>

struct emupsg {
  const uint32_t* volume_table;
  int32_t gain;  // 1,398,101 at unity
  uint8_t regs[16];
  int32_t output;
  uint32_t clock;  // twice the chip clock
  uint32_t rate;
  uint32_t base_increment;  // 8.24 fixed point PSG ticks per update
  uint32_t quality;
  uint32_t counter[3];
  uint32_t volume[3];  // register value x 2: bit 5 selects the envelope
  uint32_t period[3];
  uint32_t edge[3];
  uint32_t tone_mask[3];   // non-zero: tone disabled
  uint32_t noise_mask[3];  // non-zero: noise disabled
  uint32_t mute_mask;
  uint32_t base_counter;
  int32_t env_step;  // 0-31; bit 5 marks the end of a ramp while stepping
  uint32_t env_up, env_continue, env_attack, env_alternate, env_hold, env_paused;
  uint32_t env_period, env_counter;
  uint32_t noise_register;  // 17-bit shift register
  uint32_t noise_counter;   // bit 6 is one step
  uint32_t noise_period;    // register value x 2
  uint32_t real_step, psg_time, psg_step;
  uint32_t latch;
  int32_t channel_output[3];
};

emupsg* emupsg_new(uint32_t clock, uint32_t rate);
void emupsg_delete(emupsg* psg);
void emupsg_reset(emupsg* psg);
void emupsg_set_quality(emupsg* psg, uint32_t on);
void emupsg_set_clock(emupsg* psg, uint32_t clock);
void emupsg_set_rate(emupsg* psg, uint32_t rate);
void emupsg_set_volume_mode(emupsg* psg, int mode);
void emupsg_set_volume(emupsg* psg, int half_db);
uint32_t emupsg_set_mask(emupsg* psg, uint32_t mask);
void emupsg_write_io(emupsg* psg, uint32_t port, uint32_t data);
void emupsg_write_reg(emupsg* psg, uint32_t reg, uint32_t data);
uint8_t emupsg_read_reg(const emupsg* psg, uint32_t reg);
void emupsg_update(emupsg* psg);
int32_t emupsg_calc(emupsg* psg);
// n samples, each exactly what one emupsg_calc call gives.
void emupsg_calc_block(emupsg* psg, int32_t* out, uint32_t n);
