#include "classic/sound/ay8910.h"

#include <gtest/gtest.h>

#include <vector>

#include "classic/sound/sound_core.h"
#include "core/sound_task.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/tone_set.h"

namespace {

constexpr uint32_t kClock = 1789772;
constexpr int kRate = 44100;

class ClassicAY : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    chip_start_context(kRate);
    chip_set_index(CHIP_TYPE_AY8910);
  }
  void TearDown() override {
    for (ay8910_state* ay : started_) chip_mem_release_all(CHIP_TYPE_AY8910, ay);
  }

  ay8910_state* Start(int instance, int outputs) {
    ay8910_state* ay =
        ay8910_start(nullptr, instance, kClock, outputs, nullptr, nullptr, nullptr, nullptr);
    started_.push_back(ay);
    return ay;
  }
  ay8910_state* StartReset(int outputs = 1) {
    ay8910_state* ay = Start(0, outputs);
    ay8910_reset(0);
    return ay;
  }
  static void Regs(ay8910_state* ay, std::initializer_list<std::pair<int, int>> writes) {
    for (auto [r, v] : writes) ay8910_write_reg(ay, r, v);
  }
  static std::vector<double> Mixed(ay8910_state* ay, int frames) {
    std::vector<int32_t> buf(size_t(frames), 0);
    int32_t* outs[1] = {buf.data()};
    ay8910_update(ay, 0, outs, frames);
    return std::vector<double>(buf.begin(), buf.end());
  }

  std::vector<ay8910_state*> started_;
};

TEST_F(ClassicAY, LevelTableStepsByOneAndAHalfDecibels) {
  ay8910_state* ay = Start(0, 1);
  const uint32_t expected[32] = {0,    184,  219,  260,   309,   368,   437,   519,
                                 617,  734,  872,  1036,  1232,  1464,  1740,  2067,
                                 2457, 2920, 3471, 4125,  4903,  5827,  6925,  8231,
                                 9782, 11626, 13818, 16422, 19518, 23197, 27570, 32767};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(ay->vol_table[i], expected[i]) << i;
}

TEST_F(ClassicAY, SilentUntilTheFirstReset) {
  ay8910_state* ay = Start(0, 1);
  Regs(ay, {{7, 0x3F}, {8, 15}});
  for (double v : Mixed(ay, 64)) ASSERT_EQ(v, 0.0);
}

TEST_F(ClassicAY, TonePeriodGivesClockOverSixteenPeriods) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{0, 253}, {1, 0}, {7, 0x3E}, {8, 15}});
  auto x = Mixed(ay, kRate);
  EXPECT_NEAR(sigtest::Frequency(x, kRate), kClock / (16.0 * 253), 0.2);
  // Full-scale square: 0 .. 32767 swing.
  EXPECT_NEAR(sigtest::PeakToPeak(x), 32767, 40);
}

TEST_F(ClassicAY, PeriodZeroBehavesAsPeriodOne) {
  ay8910_state* a = StartReset();
  ay8910_write_reg(a, 0, 0);
  const int32_t p0 = a->period[0];
  ay8910_write_reg(a, 0, 1);
  EXPECT_EQ(a->period[0], p0);
  ay8910_write_reg(a, 11, 0);
  ay8910_write_reg(a, 12, 0);
  EXPECT_EQ(a->period_e, a->update_step / 2);
}

TEST_F(ClassicAY, ToneAndNoiseOffPlaysTheLevelAsDC) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{7, 0x3F}, {8, 15}});
  for (double v : Mixed(ay, 32)) ASSERT_EQ(v, 32767);
  ay8910_write_reg(ay, 8, 8);  // follows level writes: vol_table[17]
  for (double v : Mixed(ay, 32)) ASSERT_EQ(v, 2920);
}

TEST_F(ClassicAY, NoiseShiftsOncePerNPeriodCounts) {
  ay8910_state* ay = StartReset();
  // Noise only on channel A: the shift register moves every N x 8 clocks and
  // the output changes on about half of the shifts.
  for (int n : {8, 16, 31}) {
    Regs(ay, {{6, n}, {7, 0x37}, {8, 15}});
    EXPECT_EQ(ay->period_n, ay->update_step * n);
    auto x = Mixed(ay, kRate);
    const double expected = kClock / (8.0 * n) / 2;
    EXPECT_NEAR(sigtest::TransitionRate(x, kRate), expected, expected * 0.1) << "N=" << n;
  }
  ay8910_write_reg(ay, 6, 0);
  EXPECT_EQ(ay->period_n, ay->update_step);
}

TEST_F(ClassicAY, ClockChangeReachesLatchedPeriodsOnlyWhenRewritten) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{0, 253}, {7, 0x3E}, {8, 15}});
  const int32_t old_step = ay->update_step;
  ay8910_set_clock(ay, 2 * kClock);
  EXPECT_NEAR(ay->update_step, old_step / 2, 1);
  EXPECT_NEAR(sigtest::Frequency(Mixed(ay, kRate / 2), kRate), kClock / (16.0 * 253), 0.2);
  ay8910_write_reg(ay, 0, 253);
  EXPECT_NEAR(sigtest::Frequency(Mixed(ay, kRate / 2), kRate), kClock / (8.0 * 253), 0.4);
}

TEST_F(ClassicAY, NewFullScaleReachesAChannelAtItsNextLevelWrite) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{7, 0x3F}, {8, 15}});
  ay8910_set_volume(ay, 10923);
  EXPECT_EQ(ay->vol_table[31], 10923u);
  for (double v : Mixed(ay, 8)) ASSERT_EQ(v, 32767);
  ay8910_write_reg(ay, 8, 15);
  for (double v : Mixed(ay, 8)) ASSERT_EQ(v, 10923);
}

TEST_F(ClassicAY, ToneWithNoiseIsGatedByTheNoise) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{0, 253}, {6, 31}, {7, 0x36}, {8, 15}});  // tone and noise on A
  auto x = Mixed(ay, kRate);
  double high = 0;
  for (double v : x) high += v;
  // AND of a 50% square and a 50% noise: high about a quarter of the time.
  EXPECT_NEAR(high / (32767.0 * x.size()), 0.25, 0.05);
}

struct ShapeCase {
  int shape;
  bool repeats;
  uint32_t end;  // level the one-shot shapes end on
};

class ClassicEnvelope : public ClassicAY, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ClassicEnvelope, ShapeRepeatsOrHolds) {
  const ShapeCase c = GetParam();
  ay8910_state* ay = StartReset();
  // Envelope period 10: one 32-step ramp every 256 x 10 clocks (1.4 ms).
  Regs(ay, {{7, 0x3F}, {8, 0x10}, {11, 10}, {12, 0}, {13, c.shape}});
  Mixed(ay, 2000);
  auto tail = Mixed(ay, 2000);
  if (c.repeats) {
    EXPECT_GT(sigtest::PeakToPeak(tail), 30000);
  } else {
    EXPECT_EQ(sigtest::PeakToPeak(tail), 0);
    EXPECT_EQ(tail.back(), double(c.end));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClassicEnvelope,
                         ::testing::Values(ShapeCase{0, false, 0}, ShapeCase{3, false, 0},
                                           ShapeCase{4, false, 0}, ShapeCase{7, false, 0},
                                           ShapeCase{8, true, 0}, ShapeCase{9, false, 0},
                                           ShapeCase{10, true, 0}, ShapeCase{11, false, 32767},
                                           ShapeCase{12, true, 0}, ShapeCase{13, false, 32767},
                                           ShapeCase{14, true, 0}, ShapeCase{15, false, 0}));

TEST_F(ClassicAY, SixOutputsScaleByPanAndMuteBothSides) {
  ay8910_state* ay = StartReset(3);
  Regs(ay, {{7, 0x3F}, {8, 15}, {9, 15}, {10, 15}});
  ay8910_set_pan(ay, 100, 50, 0, 100, 100, 100);
  ay8910_set_mute_mask(ay, 4);
  std::vector<int32_t> b[6];
  int32_t* outs[6];
  for (int i = 0; i < 6; ++i) b[i].assign(8, -1), outs[i] = b[i].data();
  ay8910_update(ay, 0, outs, 8);
  const int32_t expected[6] = {32767, 16383, 0, 32767, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i][7], expected[i]) << "output " << i;
}

uint8_t last_port_a = 0;
int port_a_calls = 0;
void port_a_out(int, uint8_t v) {
  last_port_a = v;
  ++port_a_calls;
}

TEST_F(ClassicAY, PortWritesReachTheCallbackOnlyWhenThePortIsAnOutput) {
  ay8910_state* ay = Start(0, 1);
  ay->port_a_out = port_a_out;
  port_a_calls = 0;
  ay8910_reset(0);  // the reset announces the port once through register 7
  EXPECT_EQ(port_a_calls, 1);
  EXPECT_EQ(last_port_a, 0xFF);
  ay8910_write_reg(ay, 14, 0x12);  // input: nothing
  EXPECT_EQ(port_a_calls, 1);
  ay8910_write_reg(ay, 7, 0x40);  // direction change announces the port
  EXPECT_EQ(port_a_calls, 2);
  EXPECT_EQ(last_port_a, 0x12);
  ay8910_write_reg(ay, 14, 0x34);
  EXPECT_EQ(port_a_calls, 3);
  EXPECT_EQ(last_port_a, 0x34);
}

TEST_F(ClassicAY, InstanceEntryPointsReachTheirOwnCore) {
  ay8910_state* a = Start(0, 1);
  ay8910_state* b = Start(1, 1);
  ay8910_reset(0);
  ay8910_reset(1);
  ay8910_write_address_1(0, 0x18);  // latch keeps the low four bits
  ay8910_write_data_1(0, 0x1F);
  EXPECT_EQ(b->register_latch, 8);
  EXPECT_EQ(b->regs[8], 0x1F);
  EXPECT_EQ(a->regs[8], 0);
}

// The mixed single-output mode (used where the core stands alone, as the
// YM2203's SSG) on a fixed recipe, compared by hash with the output recorded
// when the recipe was made: tones, noise, every envelope shape, DC levels,
// a clock change before and after the registers are rewritten, mute masks
// and slices of odd lengths.
TEST_F(ClassicAY, MixedOutputRendersTheRecipeAsRecorded) {
  ay8910_state* ay = StartReset();
  uint64_t h = 0xCBF29CE484222325ull;
  auto render = [&](int frames) {
    std::vector<int32_t> buf(size_t(frames), 0x5A5A5A5A);
    int32_t* outs[1] = {buf.data()};
    ay8910_update(ay, 0, outs, frames);
    for (int32_t v : buf)
      for (int i = 0; i < 4; ++i) h = (h ^ ((uint32_t(v) >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  };
  Regs(ay, {{7, 0x38}, {0, 253}, {2, 190}, {4, 0x7F}, {5, 1}, {8, 15}, {9, 12}, {10, 6}});
  for (int n : {1, 7, 333, 1411}) render(n);
  for (int v = 0; v < 16; ++v) ay8910_write_reg(ay, 8, v), render(37);
  Regs(ay, {{6, 0}, {7, 0x30}}), render(500);
  Regs(ay, {{6, 31}, {7, 0x07}}), render(500);
  Regs(ay, {{7, 0x3F}}), render(300);
  Regs(ay, {{11, 40}, {12, 0}, {8, 0x10}, {9, 0x1F}, {7, 0x38}});
  for (int shape = 0; shape < 16; ++shape) ay8910_write_reg(ay, 13, shape), render(900);
  Regs(ay, {{11, 0}, {12, 0}, {13, 14}}), render(400);
  ay8910_set_mute_mask(ay, 2), render(500);
  ay8910_set_mute_mask(ay, 0);
  ay8910_set_clock(ay, 2 * kClock), render(700);
  Regs(ay, {{1, 0}, {6, 9}, {12, 0}}), render(700);
  render(20000);
  EXPECT_EQ(h, 0xDE8A581971C6985Cull) << std::hex << "got 0x" << h;
}

// What the recipe above opens with: tones A, B and C at periods 253, 190
// and 383 (clock / (16 P) each, within 0.05 %) at levels 15, 12 and 6, the
// core's 3 dB steps putting B 9 dB and C 27 dB below A (within 1 dB).
TEST_F(ClassicAY, MixedOutputRecipeOpeningPlaysItsTonesAtTheirLevels) {
  ay8910_state* ay = StartReset();
  Regs(ay, {{7, 0x38}, {0, 253}, {2, 190}, {4, 0x7F}, {5, 1}, {8, 15}, {9, 12}, {10, 6}});
  Mixed(ay, 2048);
  const std::vector<double> tones = {kClock / (16.0 * 253), kClock / (16.0 * 190), kClock / (16.0 * 383)};
  const auto heard = pitchtest::HearTones(Mixed(ay, 32768), kRate, 32768, tones);
  for (size_t t = 0; t < tones.size(); ++t)
    EXPECT_NEAR(heard[t].hz / tones[t] - 1, 0.0, 0.0005) << "tone " << t << ": " << heard[t].hz << " Hz";
  EXPECT_NEAR(sigtest::Db(heard[1].amplitude / heard[0].amplitude), -9.0, 1.0);
  EXPECT_NEAR(sigtest::Db(heard[2].amplitude / heard[0].amplitude), -27.0, 1.0);
}

// The mixed output through register writes, clock changes, mute masks and
// slice lengths from a fixed pseudo-random sequence, compared by hash with
// the output recorded when the recipe was made.
TEST_F(ClassicAY, MixedOutputRendersARandomRecipeAsRecorded) {
  ay8910_state* ay = StartReset();
  uint32_t x = 7;
  auto next = [&x](uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  };
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 800; ++i) {
    switch (next(16)) {
      case 0: ay8910_set_mute_mask(ay, int32_t(next(8))); break;
      case 1: ay8910_set_clock(ay, kClock / 2 + next(kClock)); break;
      default: {
        const int reg = int(next(14));
        int data = int(next(256));
        if (reg == 1 || reg == 3 || reg == 5) data &= next(2) ? 0x0F : 0x00;
        if (reg == 12) data &= 0x03;
        ay8910_write_reg(ay, reg, data);
        break;
      }
    }
    if (next(3) == 0) {
      std::vector<int32_t> buf(1 + next(700), 0x5A5A5A5A);
      int32_t* outs[1] = {buf.data()};
      ay8910_update(ay, 0, outs, int(buf.size()));
      for (int32_t v : buf)
        for (int b = 0; b < 4; ++b) h = (h ^ ((uint32_t(v) >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    }
  }
  EXPECT_EQ(h, 0x85F86747B0A6618Bull) << std::hex << "got 0x" << h;
}

}  // namespace
