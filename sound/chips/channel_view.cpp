/*
 * Helpers that fill a channel's display record with its name, pan and levels. Pan is one number: 1
 * is left only, 10 the centre, 19 right only and 0 neither side. chip_set_level_by_pan reads the
 * pan and flags already in the record, so they must be set before the level.
 */
#include "sound/chips/channel_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void chip_init_channel_label(ssChannelInfo& info, const char* label, uint8_t level_style,
                             uint8_t hardware) {
  info.Reset();
  info.decay = level_style;
  info.real_chip = hardware;
  // A null label leaves the name empty; a longer one is cut to fit.
  std::memset(info.name, 0, sizeof(info.name));
  if (label) std::snprintf(info.name, sizeof(info.name), "%s", label);
}

void chip_init_channel(ssChannelInfo& info, const char* chip_name, int number, const char* format,
                       uint8_t level_style, uint8_t hardware) {
  chip_init_channel_label(info, nullptr, level_style, hardware);
  info.SetName(chip_name ? chip_name : "", number, format);
}

uint8_t chip_pan_from_bits(bool left, bool right) {
  if (left && right) return 10;
  if (left) return 1;
  if (right) return 19;
  return 0;
}

void chip_set_pan_bits(ssChannelInfo& info, bool left, bool right) {
  info.pan = chip_pan_from_bits(left, right);
  uint32_t flags = 0;
  if (left || right) flags = ssChannelInfo::kFirstPair;
  if (left) flags |= ssChannelInfo::kLeft;
  if (right) flags |= ssChannelInfo::kRight;
  info.flags = flags;
}

// At a hard pan one side gets the level and the rest become 0; the flags choose the pair, and with
// no pair flagged every level stays 0.
void chip_set_level_by_pan(ssChannelInfo& info, int level) {
  const uint8_t pan = info.pan;
  if (pan != 1 && pan != 19) {
    info.SetLevels(level, level);
    return;
  }
  const uint8_t v = chip_clip_level(level);
  const uint32_t flags = info.flags;
  const int side = pan == 1 ? 0 : 1;
  for (auto& l : info.levels) l = 0;
  if (flags == ssChannelInfo::kBothPairs) {
    info.levels[side] = v;
    info.levels[2 + side] = v;
  } else if (flags & ssChannelInfo::kFirstPair) {
    info.levels[side] = v;
  } else if (flags & ssChannelInfo::kSecondPair) {
    info.levels[2 + side] = v;
  }
}

uint8_t chip_pan_from_levels(int left, int right, int full_scale) {
  if (left == right) return 10;
  if (right == 0) return 1;
  if (left == 0) return 19;
  // Levels 8 and 5 of 16 give 3 / 0.8 = 3.75, cut to 3, so pan 7; swapped they give 13. The limits
  // of 9 keep the result within 1-19.
  double q = full_scale ? std::trunc((left - right) / (full_scale / 20.0)) : 0.0;
  if (q < -9) q = -9;
  if (q > 9) q = 9;
  return uint8_t(10 - int(q));
}

void chip_set_pan_from_levels(ssChannelInfo& info, int left, int right, int full_scale) {
  info.pan = chip_pan_from_levels(left, right, full_scale);
}
