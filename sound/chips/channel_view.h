// Helpers over the channel display record that the chip classes share:
// filling a record at Init, the pan/flag mappings and the level setters that
// decide by the pan byte.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"

// A record as every chip's Init leaves it: status 0, note 57, levels 0,
// pan 10, flags 0x8088, hold time 0, the given level style (decay byte) and
// hardware mark, and the name formatted from the chip name and the channel
// number (`format` takes a string and an int, e.g. "%s Ch%d").
void chip_init_channel(ssChannelInfo& info, const char* chip_name, int number,
                       const char* format = "%s Ch%d", uint8_t level_style = 0,
                       uint8_t hardware = 0);
// The same with a ready-made label.
void chip_init_channel_label(ssChannelInfo& info, const char* label, uint8_t level_style = 0,
                             uint8_t hardware = 0);

// Pan and flags of hardware with a left and a right enable bit: both give 10
// and 0x8088, left only 1 and 0x8080, right only 19 and 0x8008, none 0 and 0.
void chip_set_pan_bits(ssChannelInfo& info, bool left, bool right);
// The pan byte alone for the same two bits.
uint8_t chip_pan_from_bits(bool left, bool right);

// Level by the pan byte: pan 1 puts it on the left bytes only, pan 19 on the
// right bytes only (the pair rule decides which pairs), any other pan on
// both sides.
void chip_set_level_by_pan(ssChannelInfo& info, int level);

// Pan byte from a left and a right level of the given full scale: 10 when
// equal, 1 or 19 when only one side is non-zero, else
// 10 - clamp(trunc((left - right) / (full_scale / 20)), -9, 9).
void chip_set_pan_from_levels(ssChannelInfo& info, int left, int right, int full_scale);
uint8_t chip_pan_from_levels(int left, int right, int full_scale);

// Clips a level for the level bytes: 128 or more (as an unsigned byte) is 127.
inline uint8_t chip_clip_level(int level) {
  uint8_t b = uint8_t(level);
  return b >= 128 ? 127 : b;
}
