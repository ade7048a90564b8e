/*
 * Checks the per-channel display records and the conversions that feed them, with no chip or
 * renderer involved. Status, pan, flags and four levels are written by small helpers and compared
 * as plain numbers. The flags decide which levels a setter may fill, so the level cases set flags
 * and pan before the call. Note numbers and half-decibel gains are checked at their limits too.
 */
#include "sound/chips/channel_view.h"

#include <gtest/gtest.h>

#include "sound/chips/chip_levels.h"

namespace {

std::array<int, 4> Levels(const ssChannelInfo& c) {
  return {c.levels[0], c.levels[1], c.levels[2], c.levels[3]};
}

TEST(ChannelView, InitFillsDefaultsAndFormatsTheLabel) {
  // The fields start with stale values, so a field that the initialiser skipped would show up.
  ssChannelInfo c;
  c.status = 255;
  c.note = 3;
  c.levels[2] = 9;
  c.pan = 1;
  c.flags = 0;
  chip_init_channel(c, "AY-3-8910", 'B', "%s Ch%c", 1, 1);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.note, 57);
  EXPECT_EQ(Levels(c), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(c.pan, 10);
  EXPECT_EQ(c.flags, 0x8088u);
  EXPECT_EQ(c.decay, 1);
  EXPECT_EQ(c.real_chip, 1);
  EXPECT_STREQ(c.name, "AY-3-8910 ChB");
}

TEST(ChannelView, LevelSettersFollowFlagsAndPan) {
  struct Case {
    const char* what;
    uint32_t flags;
    uint8_t pan;
    int op;  // 0 SetLevel(a), 1 SetLevels(a, b), 2 by pan (a)
    int a, b;
    // In the flags, 0x8000 and 0x0800 admit the first and second pair; for one level, 0x80 and
    // 0x08 pick left and right.
    std::array<int, 4> expected;
  } cases[] = {
      {"clip to 127", 0x8088, 10, 0, 200, 0, {127, 127, 0, 0}},
      {"left only", 0x8080, 10, 0, 64, 0, {64, 0, 0, 0}},
      {"no pair bit", 0x0080, 10, 0, 64, 0, {0, 0, 0, 0}},
      {"second pair right", 0x0808, 10, 0, 30, 0, {0, 0, 0, 30}},
      {"both pairs", 0xFFFF, 10, 1, 10, 20, {10, 20, 10, 20}},
      {"first pair", 0x8000, 10, 1, 10, 20, {10, 20, 0, 0}},
      {"pan right", 0x8088, 19, 2, 50, 0, {0, 50, 0, 0}},
      {"pan left both pairs", 0xFFFF, 1, 2, 50, 0, {50, 0, 50, 0}},
      {"pan centre", 0x8088, 10, 2, 50, 0, {50, 50, 0, 0}},
  };
  for (const Case& t : cases) {
    ssChannelInfo c;
    c.flags = t.flags;
    c.pan = t.pan;
    // Starting at 99 proves that a setter also clears the levels it does not fill.
    for (auto& l : c.levels) l = 99;
    if (t.op == 0) c.SetLevel(t.a);
    if (t.op == 1) c.SetLevels(t.a, t.b);
    if (t.op == 2) chip_set_level_by_pan(c, t.a);
    EXPECT_EQ(Levels(c), t.expected) << t.what;
  }
}

TEST(ChannelView, PanFromLevelsAndFromEnableBits) {
  EXPECT_EQ(chip_pan_from_levels(15, 15, 15), 10);
  // The third argument is full scale: 15 of 15 is 100 percent, and 100 / 5 = 20 is limited to 9,
  // giving 10 - 9 = 1.
  EXPECT_EQ(chip_pan_from_levels(15, 0, 15), 1);
  EXPECT_EQ(chip_pan_from_levels(0, 15, 15), 19);
  EXPECT_EQ(chip_pan_from_levels(100, 60, 100), 2);  // 10 - trunc(40 / 5)
  EXPECT_EQ(chip_pan_from_levels(20, 100, 100), 19);  // quotient -16 limited to -9
  ssChannelInfo c;
  chip_set_pan_bits(c, true, false);
  EXPECT_EQ(c.pan, 1);
  EXPECT_EQ(c.flags, 0x8080u);
  chip_set_pan_bits(c, false, true);
  EXPECT_EQ(c.pan, 19);
  EXPECT_EQ(c.flags, 0x8008u);
  chip_set_pan_bits(c, false, false);
  EXPECT_EQ(c.pan, 0);
  EXPECT_EQ(c.flags, 0u);
}

TEST(ChannelView, KeyOffRightAfterKeyOnKeepsTheEvent) {
  ssChannelInfo c;
  c.KeyOn();
  c.KeyOff();
  // Key-off clears the low seven bits but leaves bit 7, so a short note is still seen.
  EXPECT_EQ(c.status, 0x80);
  c.status &= 0x7F;  // the view takes the event
  EXPECT_EQ(c.status, 0);
}

TEST(NoteNumbers, FrequencyAndPeriodTables) {
  EXPECT_EQ(note_from_frequency(440.0), 57);
  EXPECT_EQ(note_from_frequency(880.0), 69);
  EXPECT_EQ(note_from_frequency(1.0), 0);
  EXPECT_EQ(note_from_frequency(1e6), 127);
  uint8_t table[16];
  build_period_note_table(table, 16, [](int p) { return 7040.0 / p; });
  EXPECT_EQ(table[0], 127);  // period 0: no frequency
  // Four octaves above 440 Hz: 57 + 4 x 12 = 105.
  EXPECT_EQ(table[1], 105);  // 7040 Hz
  EXPECT_EQ(table[16 / 2], 69);
}

TEST(HalfDecibels, GainClampsAboveTwentyAndSilencesBelowMinus192) {
  EXPECT_DOUBLE_EQ(half_db_gain(0), 1.0);
  // 12 half-decibels are 6 dB, and 10^(6 / 20) = 1.99526.
  EXPECT_NEAR(half_db_gain(12), 1.99526, 1e-5);
  EXPECT_DOUBLE_EQ(half_db_gain(40), half_db_gain(20));
  EXPECT_EQ(half_db_gain(-192), 0.0);
  EXPECT_GT(half_db_gain(-191), 0.0);
}

}  // namespace
