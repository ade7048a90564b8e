// The classic YM2413 core: instrument ROMs, register decoding, rhythm
// levels, the dump before an attack, the output range and the pitch of a
// note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "classic/sound/ym2413.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint32_t kClock = 3579545;
constexpr uint32_t kRate = 44100;

struct Release {
  void operator()(ym2413_state* s) const { ym2413_shutdown(s); }
};
using Core = std::unique_ptr<ym2413_state, Release>;

Core Make(int variant = YM2413_VARIANT_YM2413, uint32_t rate = kRate) {
  return Core(ym2413_init(kClock, rate, variant));
}

void Reg(ym2413_state* s, int reg, int value) {
  ym2413_write(s, 0, reg);
  ym2413_write(s, 1, value);
}

// A sine carrier at multiple 1 with an instant attack; the modulator silent.
constexpr uint8_t kSine[8] = {0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x00};

void LoadSine(ym2413_state* s) {
  for (int r = 0; r < 8; ++r) Reg(s, r, kSine[r]);
}

void Key(ym2413_state* s, int ch, int instrument, int volume, int block, int fnum) {
  Reg(s, 0x30 + ch, (instrument << 4) | volume);
  Reg(s, 0x10 + ch, fnum & 0xFF);
  Reg(s, 0x20 + ch, 0x10 | (block << 1) | (fnum >> 8));
}

std::vector<double> Render(ym2413_state* s, int frames) {
  std::vector<int32_t> buf(static_cast<size_t>(frames));
  ym2413_update(s, buf.data(), frames);
  return std::vector<double>(buf.begin(), buf.end());
}

TEST(YM2413Core, InstrumentSetsHoldTheRomBytes) {
  struct Case {
    int variant, instrument, byte;
    uint8_t value;
  } cases[] = {
      {0, 0, 0, 0x49}, {0, 1, 0, 0x61}, {0, 1, 7, 0x17}, {0, 11, 2, 0x83}, {0, 15, 4, 0xF1}, {0, 16, 7, 0x6D},
      {1, 0, 3, 0x32}, {1, 1, 4, 0x8D}, {1, 6, 7, 0x95}, {1, 11, 3, 0x45}, {1, 16, 2, 0x16}, {1, 17, 2, 0x00},
      {2, 2, 0, 0x00}, {2, 8, 2, 0xC9}, {2, 14, 6, 0xFF}, {2, 16, 6, 0xFF}, {2, 18, 0, 0x25}, {2, 18, 5, 0xFA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ym2413_instrument_set(c.variant)[c.instrument][c.byte], c.value)
        << c.variant << " " << c.instrument << " " << c.byte;
  }
  // A reset copies the set into the working table.
  Core vrc7 = Make(YM2413_VARIANT_VRC7);
  EXPECT_EQ(vrc7->instruments[1][0], 0x03);
  EXPECT_EQ(vrc7->instruments[15][7], 0x18);
}

TEST(YM2413Core, HighRegisterNumbersFoldOntoChannelsZeroToSix) {
  Core s = Make();
  Reg(s.get(), 0x19, 0x80);  // F-number low of channel 0
  EXPECT_EQ(s->channels[0].freq_word & 0xFF, 0x80u);
  Reg(s.get(), 0x3F, 0x2A);  // instrument and volume of channel 6
  EXPECT_EQ(s->inst_volume[6], 0x2A);
  EXPECT_EQ(s->channels[6].slots[1].total_level, 10u * 8);
}

TEST(YM2413Core, RhythmLevelsComeFromRegisters37And38) {
  Core s = Make();
  Reg(s.get(), 0x0E, 0x20);
  Reg(s.get(), 0x37, 0x5A);  // hi-hat 5, snare drum 10
  Reg(s.get(), 0x38, 0x3C);  // tom-tom 3, top cymbal 12
  EXPECT_EQ(s->channels[7].slots[0].total_level, 5u * 8);
  EXPECT_EQ(s->channels[7].slots[1].total_level, 10u * 8);
  EXPECT_EQ(s->channels[8].slots[0].total_level, 3u * 8);
  EXPECT_EQ(s->channels[8].slots[1].total_level, 12u * 8);
  // The bass drum keeps its rhythm instrument's modulator level (TL 6).
  Reg(s.get(), 0x36, 0xF4);
  EXPECT_EQ(s->channels[6].slots[0].total_level, 6u * 2);
}

TEST(YM2413Core, SameInstrumentAgainReloadsNothing) {
  Core s = Make();
  Reg(s.get(), 0x30, 0x1F);
  EXPECT_EQ(s->channels[0].slots[0].multiple, 2);  // instrument 1: MULT 1
  s->channels[0].slots[0].multiple = 99;
  Reg(s.get(), 0x30, 0x15);  // volume only
  EXPECT_EQ(s->channels[0].slots[0].multiple, 99);
  EXPECT_EQ(s->channels[0].slots[1].total_level, 5u * 8);
  Reg(s.get(), 0x30, 0x25);  // another instrument
  EXPECT_EQ(s->channels[0].slots[0].multiple, 6);  // instrument 2: MULT 3
}

TEST(YM2413Core, UserRegistersReachOnlyChannelsOnInstrumentZero) {
  Core s = Make();
  Reg(s.get(), 0x30, 0x10);
  Reg(s.get(), 0x31, 0x00);  // already 0: loads nothing, but plays the user instrument
  Reg(s.get(), 0x36, 0x00);
  Reg(s.get(), 0x0E, 0x20);  // rhythm mode: channel 6 plays the bass drum
  Reg(s.get(), 0x00, 0x0F);  // modulator MULT 15
  EXPECT_NE(s->channels[0].slots[0].multiple, 30);
  EXPECT_EQ(s->channels[1].slots[0].multiple, 30);
  EXPECT_NE(s->channels[6].slots[0].multiple, 30);
  EXPECT_EQ(s->instruments[0][0], 0x0F);
}

TEST(YM2413Core, KeyOnKeepsThePhaseUntilTheDumpEnds) {
  Core s = Make();
  LoadSine(s.get());
  Key(s.get(), 0, 0, 0, 4, 0x120);
  Render(s.get(), 2000);
  ym2413_slot_state& carrier = s->channels[0].slots[1];
  ASSERT_EQ(carrier.env_state, YM2413_EG_SUSTAIN);
  Reg(s.get(), 0x20, 0x08);  // key off
  Reg(s.get(), 0x20, 0x18);  // and on again
  EXPECT_EQ(carrier.env_state, YM2413_EG_DUMP);
  const uint32_t before = carrier.phase;
  Render(s.get(), 1);
  EXPECT_NE(carrier.phase, 0u);
  EXPECT_EQ(carrier.phase, before + carrier.phase_step);
  int frames = 0;
  while (carrier.env_state == YM2413_EG_DUMP && frames < 10000) {
    Render(s.get(), 1);
    ++frames;
  }
  ASSERT_NE(carrier.env_state, YM2413_EG_DUMP);
  EXPECT_GT(frames, 1);
  // The phase restarted when the dump reached 255; one step has passed since.
  EXPECT_LE(carrier.phase, carrier.phase_step);
}

TEST(YM2413Core, MelodyAndRhythmSumsStayWithinTheirLimits) {
  Core s = Make();
  // Feedback 7 on a loud modulator drives every channel to full swing.
  const uint8_t loud[8] = {0x21, 0x21, 0x00, 0x07, 0xF0, 0xF0, 0x00, 0x00};
  for (int r = 0; r < 8; ++r) Reg(s.get(), r, loud[r]);
  for (int ch = 0; ch < 6; ++ch) Key(s.get(), ch, 0, 0, 4, 0x100 + 8 * ch);
  Reg(s.get(), 0x36, 0x00);
  Reg(s.get(), 0x37, 0x00);
  Reg(s.get(), 0x38, 0x00);
  Reg(s.get(), 0x16, 0x20);
  Reg(s.get(), 0x26, 0x05);
  Reg(s.get(), 0x17, 0x50);
  Reg(s.get(), 0x27, 0x05);
  Reg(s.get(), 0x18, 0xC0);
  Reg(s.get(), 0x28, 0x05);
  Reg(s.get(), 0x0E, 0x3F);
  const auto x = Render(s.get(), 20000);
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  EXPECT_GE(*lo, -65536);
  EXPECT_LE(*hi, 65534);
  EXPECT_GT(*hi, 2 * 2042);  // several voices add
  EXPECT_LT(*lo, -2 * 2042);
}

TEST(YM2413Core, VrcMaskSilencesChannelsSixToEightAndTheRhythm) {
  Core s = Make(YM2413_VARIANT_VRC7);
  LoadSine(s.get());
  for (int ch = 6; ch < 9; ++ch) Key(s.get(), ch, 0, 0, 4, 0x120);
  ym2413_set_mute_mask(s.get(), 0x3FC0);
  EXPECT_EQ(sigtest::PeakToPeak(Render(s.get(), 4096)), 0.0);
  Reg(s.get(), 0x0E, 0x3F);
  EXPECT_EQ(sigtest::PeakToPeak(Render(s.get(), 4096)), 0.0);
  Key(s.get(), 0, 0, 0, 4, 0x120);
  EXPECT_GT(sigtest::PeakToPeak(Render(s.get(), 4096)), 1000.0);
}

TEST(YM2413Core, MelodyNoteSoundsAtItsFNumberPitch) {
  struct Case {
    uint32_t rate;
    int block, fnum;
  } cases[] = {{44100, 4, 0x120}, {48000, 3, 0x1A0}, {22050, 5, 0x0C0}};
  for (const Case& c : cases) {
    Core s = Make(YM2413_VARIANT_YM2413, c.rate);
    LoadSine(s.get());
    Key(s.get(), 0, 0, 0, c.block, c.fnum);
    Render(s.get(), 1024);
    const auto x = Render(s.get(), 65536);
    const double hz = c.fnum * std::ldexp(1.0, c.block - 1) * kClock / 72.0 / 262144.0;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, c.rate), hz), 0.0, 5.0) << c.rate;
    // A full-level sine: 2042 at the top of the level table.
    EXPECT_NEAR(sigtest::PeakToPeak(x), 2 * 2042.0, 40.0);
  }
}

TEST(YM2413Core, ShutdownCountsInstancesDown) {
  const int before = ym2413_instance_count();
  ym2413_state* a = ym2413_init(kClock, kRate, 0);
  ym2413_state* b = ym2413_init(kClock, kRate, 2);
  EXPECT_EQ(ym2413_instance_count(), before + 2);
  ym2413_shutdown(a);
  ym2413_shutdown(b);
  EXPECT_EQ(ym2413_instance_count(), before);
}

}  // namespace
