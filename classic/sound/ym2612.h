// YM2612 (OPN2) core: six FM channels with LFO and stereo panning. The DAC
// (registers 0x2A/0x2B) replaces channel 6 while enabled; its samples are
// rendered by the front end, the core only stores the level.
#pragma once

#include <cstdint>

#include "classic/sound/opn.h"

struct ym2612_state {
  uint8_t registers[512];
  opn_state opn;
  int32_t mute_mask;  // bits 0-5 FM channels
  opn_channel ch[6];
  uint8_t addr_a1;
  int32_t dacen;   // register 0x2B bit 7
  int32_t dacout;  // (register 0x2A - 128) << 6
};

// Null when the state cannot be allocated; the chip comes back reset.
ym2612_state* ym2612_init(int clock, int rate, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler);
void ym2612_reset(ym2612_state* chip);
int ym2612_write(ym2612_state* chip, int port, int value);
uint8_t ym2612_read(ym2612_state* chip, int port);
int ym2612_timer_over(ym2612_state* chip, int timer);
// outputs[0] left, outputs[1] right.
void ym2612_update(ym2612_state* chip, int32_t** outputs, int count);
void opn_set_mute_mask(ym2612_state* chip, int32_t mask);
