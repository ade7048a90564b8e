// POKEY core: dividers by the AUDCTL joins and clocks, constant levels of
// inaudible channels, high-pass filters and the event order, rewrites that
// change nothing, SKCTL reset, and RANDOM following chip time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classic/sound/pokey.h"
#include "classic/sound/sound_core.h"

namespace {

constexpr uint32_t kClock = 1789772;
constexpr int kRate = 44100;

struct Freer {
  void operator()(pokey_chip_state* s) const { sound_core_free(s); }
};
using Pokey = std::unique_ptr<pokey_chip_state, Freer>;

Pokey Make() {
  Pokey p(pokey_create(kClock, kRate, nullptr));
  pokey_reset(p.get());
  return p;
}

std::vector<int32_t> Render(pokey_chip_state* p, int n) {
  std::vector<int32_t> out(size_t(n), -1);
  int32_t* b[1] = {out.data()};
  pokey_update(p, b, n);
  return out;
}

TEST(PokeyCore, DivisorsFollowJoinsAndClocks) {
  const struct {
    uint8_t audctl;
    int32_t d1, d2, d3, d4;
  } cases[] = {
      {0x00, 0x21 * 28, 0x11 * 28, 0x41 * 28, 0x09 * 28},
      {0x01, 0x21 * 114, 0x11 * 114, 0x41 * 114, 0x09 * 114},
      {0x40, 0x20 + 4, 0x11 * 28, 0x41 * 28, 0x09 * 28},
      {0x20, 0x21 * 28, 0x11 * 28, 0x40 + 4, 0x09 * 28},
      {0x10, 0x21 * 28, (0x1020 + 1) * 28, 0x41 * 28, 0x09 * 28},
      {0x50, 0x20 + 4, 0x1020 + 7, 0x41 * 28, 0x09 * 28},
      {0x28, 0x21 * 28, 0x11 * 28, 0x40 + 4, 0x0840 + 7},
      {0x09, 0x21 * 114, 0x11 * 114, 0x41 * 114, (0x0840 + 1) * 114},
  };
  for (const auto& c : cases) {
    Pokey p = Make();
    pokey_write(p.get(), POKEY_AUDCTL, c.audctl);
    pokey_write(p.get(), POKEY_AUDF1, 0x20);
    pokey_write(p.get(), POKEY_AUDF2, 0x10);
    pokey_write(p.get(), POKEY_AUDF3, 0x40);
    pokey_write(p.get(), POKEY_AUDF4, 0x08);
    EXPECT_EQ(p->divisor[0], c.d1) << int(c.audctl);
    EXPECT_EQ(p->divisor[1], c.d2) << int(c.audctl);
    EXPECT_EQ(p->divisor[2], c.d3) << int(c.audctl);
    EXPECT_EQ(p->divisor[3], c.d4) << int(c.audctl);
    EXPECT_EQ(p->clock_divider, (c.audctl & 1) ? 114 : 28);
  }
}

TEST(PokeyCore, InaudibleChannelsGiveTheirConstantLevel) {
  const struct {
    const char* what;
    uint8_t audctl, audf, audc;
    int32_t level;
  } cases[] = {
      {"volume 0", 0x00, 0x20, 0xA0, 0},
      {"pure tone above half the rate", 0x40, 0x00, 0xA5, 5 * POKEY_HALF_GAIN},
      {"volume only", 0x00, 0x20, 0x18, 8 * POKEY_HALF_GAIN},
  };
  for (const auto& c : cases) {
    Pokey p = Make();
    pokey_write(p.get(), POKEY_AUDCTL, c.audctl);
    pokey_write(p.get(), POKEY_AUDF1, c.audf);
    pokey_write(p.get(), POKEY_AUDC1, c.audc);
    EXPECT_EQ(p->audible[0], 0) << c.what;
    EXPECT_EQ(p->output[0], 1) << c.what;
    for (int32_t v : Render(p.get(), 500)) ASSERT_EQ(v, c.level) << c.what;
  }
}

TEST(PokeyCore, ChannelThreeClocksTheFilterOfChannelOneAtVolumeZero) {
  Pokey p = Make();
  pokey_write(p.get(), POKEY_AUDCTL, POKEY_HIPASS_1_BY_3);
  pokey_write(p.get(), POKEY_AUDF1, 0x20);
  pokey_write(p.get(), POKEY_AUDC1, 0xA8);
  pokey_write(p.get(), POKEY_AUDF3, 0x60);
  pokey_write(p.get(), POKEY_AUDC3, 0xA0);  // volume 0 yet running
  EXPECT_EQ(p->audible[2], 1);
  EXPECT_EQ(p->divisor[2], 0x61 * 28);
  // Channel 1 high, its next event far off; channel 3's event comes first.
  p->output[0] = 1;
  p->counter[0] = 100000;
  p->counter[2] = 0;
  const auto out = Render(p.get(), 2);
  EXPECT_EQ(out[0], 8 * POKEY_FULL_GAIN);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(p->output[0], 0);
  EXPECT_EQ(p->counter[2], 0x61 * 28 - int32_t((uint64_t(kClock) * 256 / kRate) >> 8));
}

TEST(PokeyCore, EqualCountersRunInChannelOrder) {
  // With both filters on, channels 1 and 2 rise at the same instant as
  // channels 3 and 4 reset them: in the order 1, 2, 3, 4 nothing is heard.
  Pokey p = Make();
  pokey_write(p.get(), POKEY_AUDCTL, POKEY_HIPASS_1_BY_3 | POKEY_HIPASS_2_BY_4);
  for (int c = 0; c < 4; ++c) {
    pokey_write(p.get(), 2 * c + 1, c < 2 ? 0xAF : 0xA0);
    pokey_write(p.get(), 2 * c, 0x30);
  }
  for (int c = 0; c < 4; ++c) p->counter[c] = 1000, p->output[c] = 0;  // four equal counters, all low
  for (int32_t v : Render(p.get(), 3000)) ASSERT_EQ(v, 0);
}

TEST(PokeyCore, RewritingTheSameValueLeavesTheCounters) {
  Pokey p = Make();
  pokey_write(p.get(), POKEY_AUDF1, 0x20);
  pokey_write(p.get(), POKEY_AUDC1, 0xA8);
  p->counter[0] = 5000;
  pokey_write(p.get(), POKEY_AUDF1, 0x20);
  pokey_write(p.get(), POKEY_AUDC1, 0xA8);
  pokey_write(p.get(), POKEY_AUDCTL, 0x00);
  EXPECT_EQ(p->counter[0], 5000);
  pokey_write(p.get(), POKEY_AUDF1, 0x21);  // a new divider cuts the count short
  EXPECT_EQ(p->counter[0], 0x22 * 28);
}

TEST(PokeyCore, SkctlResetClearsInterruptAndSerialStatus) {
  Pokey p = Make();
  p->IRQST = 0xFF;
  p->SKSTAT = 0xFF;
  pokey_write(p.get(), POKEY_SKCTL, 0x00);
  EXPECT_EQ(p->IRQST, 0x00);
  EXPECT_EQ(p->SKSTAT, 0x1F);
  EXPECT_EQ(pokey_read(p.get(), POKEY_IRQEN), 0xFF);
  EXPECT_EQ(pokey_read(p.get(), POKEY_SKCTL), 0xE0);
  EXPECT_EQ(pokey_read(p.get(), POKEY_KBCODE), 9);
  EXPECT_EQ(pokey_read(p.get(), POKEY_AUDCTL), 0);  // pots read 0 in reset
}

TEST(PokeyCore, RandomMovesWithChipTime) {
  // The 17-bit sequence as the hardware shifts it, bits 6-13 on RANDOM.
  std::vector<uint8_t> expected;
  for (uint32_t x = 0, i = 0; i < POKEY_POLY17_SIZE; ++i) {
    expected.push_back(uint8_t(x >> 6));
    x = ((x << 16) + (x >> 1) + 0x1C000) & 0x1FFFF;
  }
  Pokey p = Make();
  const uint8_t first = pokey_read(p.get(), POKEY_SKREST);
  EXPECT_EQ(first, expected[0] ^ 0xFF);
  EXPECT_EQ(pokey_read(p.get(), POKEY_SKREST), first);  // no time has passed
  Render(p.get(), 100);
  // 100 samples of 1789772 / 44100 clocks, in 24.8 fixed point.
  const int64_t step = int64_t(kClock) * 256 / kRate;
  const int64_t clocks = (99 * step) >> 8;
  EXPECT_EQ(p->rand_pos17, clocks);
  EXPECT_EQ(pokey_read(p.get(), POKEY_SKREST), expected[size_t(clocks)] ^ 0xFF);

  pokey_write(p.get(), POKEY_SKCTL, 0x00);  // held in reset: back to the start
  Render(p.get(), 100);
  EXPECT_EQ(pokey_read(p.get(), POKEY_SKREST), first);
}

}  // namespace
