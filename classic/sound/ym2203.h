// YM2203 (OPN) core: three FM channels of the OPN engine, timers and status.
// The SSG part is left to the front end (registers 0x00-0x0F are only
// stored); the core reaches it through the optional SSG callbacks. Mono
// output, sum of the unmuted channels times volume / 256, not limited.
#pragma once

#include <cstdint>

#include "classic/sound/opn.h"

struct ym2203_state {
  uint8_t registers[256];
  opn_state opn;
  int32_t mute_mask;  // bit n mutes FM channel n
  uint16_t volume;    // 256 = unity
  opn_channel ch[3];
};

// Null when the state cannot be allocated. Free with sound_core_free; reset
// before use.
ym2203_state* ym2203_init(int clock, int rate, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler, const ssg_callbacks* ssg);
void ym2203_reset(ym2203_state* chip);
int ym2203_write(ym2203_state* chip, int port, int value);
uint8_t ym2203_read(ym2203_state* chip, int port);
int ym2203_timer_over(ym2203_state* chip, int timer);
void ym2203_update(ym2203_state* chip, int32_t* buffer, int count);
void ym2203_set_mute_mask(ym2203_state* chip, int32_t mask);
void ym2203_set_volume(ym2203_state* chip, int level);
