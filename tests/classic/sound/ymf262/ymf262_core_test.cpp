#include "classic/sound/ymf262.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/sound/chips/signal.h"

namespace {

constexpr int32_t kClock = 14318180;
constexpr int32_t kRate = 44100;
constexpr double kTick = 288.0 / kClock;

struct TimerCall {
  int timer;
  double period;
  bool operator==(const TimerCall&) const = default;
};

// Register offset of channel c's first operator within its bank; the second is 3 above.
constexpr int SlotOffset(int c) { return (c / 3) * 8 + c % 3; }

class Core {
 public:
  Core() {
    chip = ymf262_init(kClock, kRate);
    ymf262_set_timer_handler(chip, &Core::OnTimer, this);
    ymf262_set_irq_handler(chip, &Core::OnIrq, this);
  }
  ~Core() { ymf262_shutdown(chip); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // A write through the ports: registers 0x100 and up through port 2.
  void W(int reg, int value) {
    ymf262_write(chip, (reg & 0x100) ? 2 : 0, reg & 0xFF);
    ymf262_write(chip, (reg & 0x100) ? 3 : 1, value);
  }
  void Opl3(bool on = true) { W(0x105, on ? 1 : 0); }

  // Operator k (0-1) of channel c (0-17) as a held sine at total level tl
  // with an instant attack; AR 0 (never sounding) when `silent`.
  void Operator(int c, int k, int tl, bool silent = false, int wave = 0, int mult = 1) {
    const int r = (c >= 9 ? 0x100 : 0) + SlotOffset(c % 9) + 3 * k;
    W(0x20 + r, 0x20 | mult);
    W(0x40 + r, tl);
    W(0x60 + r, silent ? 0x00 : 0xF0);
    W(0x80 + r, 0x0F);
    W(0xE0 + r, wave);
  }
  // Channel c as one sine on its second operator.
  void Sine(int c, int block, int fnum, int wave = 0, int c0 = 0x30) {
    Operator(c, 0, 0x3F, true);
    Operator(c, 1, 0, false, wave);
    W(Bank(c) + 0xC0 + c % 9, c0);
    Key(c, block, fnum, true);
  }
  void Key(int c, int block, int fnum, bool on) {
    W(Bank(c) + 0xA0 + c % 9, fnum & 0xFF);
    W(Bank(c) + 0xB0 + c % 9, (on ? 0x20 : 0) | (block << 2) | (fnum >> 8));
  }
  static int Bank(int c) { return c >= 9 ? 0x100 : 0; }

  // Output k (0-3) of `frames` samples.
  std::array<std::vector<int32_t>, 4> Render(int frames) {
    std::array<std::vector<int32_t>, 4> out;
    int32_t* p[4];
    for (int k = 0; k < 4; ++k) {
      out[size_t(k)].assign(size_t(frames), 0x12345678);
      p[k] = out[size_t(k)].data();
    }
    ymf262_update(chip, p, frames);
    return out;
  }
  std::vector<int32_t> RenderA(int frames) { return Render(frames)[0]; }

  ymf262_chip_state* chip = nullptr;
  std::vector<TimerCall> timer_calls;
  std::vector<int> irq_calls;

 private:
  static void OnTimer(void* p, int timer, double period) { static_cast<Core*>(p)->timer_calls.push_back({timer, period}); }
  static void OnIrq(void* p, int state) { static_cast<Core*>(p)->irq_calls.push_back(state); }
};

int32_t Max(const std::vector<int32_t>& x) { return *std::max_element(x.begin(), x.end()); }
int32_t Min(const std::vector<int32_t>& x) { return *std::min_element(x.begin(), x.end()); }
std::vector<double> Doubles(const std::vector<int32_t>& x) { return std::vector<double>(x.begin(), x.end()); }

// ---- ports and banks -----------------------------------------------------------------

TEST(Ymf262Ports, SecondAddressPortReachesBankZeroInOpl2Mode) {
  Core core;
  EXPECT_EQ(core.chip->new_mode, 0);
  // Port 2 with 0x05 selects 0x105: the NEW bit can be set through it.
  ymf262_write(core.chip, 2, 0x05);
  EXPECT_EQ(core.chip->address, 0x105u);
  // Any other value selects the bank-0 register: a data write lands in bank 0.
  ymf262_write(core.chip, 2, 0xA0);
  EXPECT_EQ(core.chip->address, 0xA0u);
  ymf262_write(core.chip, 3, 0x44);
  EXPECT_EQ(core.chip->channels[0].freq_word, 0x44u);
  EXPECT_EQ(core.chip->channels[9].freq_word, 0u);

  ymf262_write(core.chip, 2, 0x05);
  ymf262_write(core.chip, 3, 0x01);
  EXPECT_EQ(core.chip->new_mode, 1);
  ymf262_write(core.chip, 2, 0xA0);
  EXPECT_EQ(core.chip->address, 0x1A0u);
  ymf262_write(core.chip, 3, 0x55);
  EXPECT_EQ(core.chip->channels[9].freq_word, 0x55u);
  EXPECT_EQ(core.chip->channels[0].freq_word, 0x44u);
}

TEST(Ymf262Ports, BankOneControlRegistersActLikeTheirTwins) {
  Core core;
  core.Opl3();
  core.W(0x102, 0xF0);
  EXPECT_EQ(core.chip->timer_count[0], 16 * 4);
  core.W(0x103, 0xF0);
  EXPECT_EQ(core.chip->timer_count[1], 16 * 16);
  core.W(0x108, 0x40);
  EXPECT_EQ(core.chip->note_select, 0x40);
  // 0x1BD is no rhythm register.
  core.W(0x1BD, 0xFF);
  EXPECT_EQ(core.chip->rhythm, 0);
  EXPECT_EQ(core.chip->tremolo_deep, 0);
  core.W(0xBD, 0xE0);
  EXPECT_EQ(core.chip->rhythm, 0x20);
  EXPECT_EQ(core.chip->tremolo_deep, 0x80);
  EXPECT_EQ(ymf262_read(core.chip, 1), 0);
}

TEST(Ymf262Ports, Opl2ModeLimitsWaveformsAndEnablesEveryOutput) {
  Core core;
  core.W(0xE3, 0x06);
  EXPECT_EQ(core.chip->channels[0].slots[1].wave_offset, 2u * 1024);  // 6 plays as 2
  core.W(0xC0, 0x00);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(core.chip->output_enable[k], ~0u) << k;
  core.Opl3();
  core.W(0xE3, 0x06);
  EXPECT_EQ(core.chip->channels[0].slots[1].wave_offset, 6u * 1024);
  core.W(0xC0, 0x50);  // A and C
  EXPECT_EQ(core.chip->output_enable[0], ~0u);
  EXPECT_EQ(core.chip->output_enable[1], 0u);
  EXPECT_EQ(core.chip->output_enable[2], ~0u);
  EXPECT_EQ(core.chip->output_enable[3], 0u);
}

TEST(Ymf262Ports, FourOpRegisterTakesOnlyANewValueAndResetPartsThePairs) {
  Core core;
  core.Opl3();
  core.W(0x104, 0x09);  // pairs 0+3 and 9+12
  EXPECT_EQ(core.chip->channels[0].four_op, 1);
  EXPECT_EQ(core.chip->channels[1].four_op, 0);
  EXPECT_EQ(core.chip->channels[9].four_op, 1);
  core.chip->channels[0].four_op = 0;  // a second write of the same value changes nothing
  core.W(0x104, 0x09);
  EXPECT_EQ(core.chip->channels[0].four_op, 0);
  core.W(0x104, 0x3F);
  for (int c : {0, 1, 2, 9, 10, 11}) EXPECT_EQ(core.chip->channels[c].four_op, 1) << c;
  ymf262_reset(core.chip);
  for (int c : {0, 1, 2, 9, 10, 11}) EXPECT_EQ(core.chip->channels[c].four_op, 0) << c;
  EXPECT_EQ(core.chip->four_op_register, 0);
  EXPECT_EQ(core.chip->new_mode, 1);  // the NEW bit survives a reset
  core.W(0x104, 0x00);
  EXPECT_EQ(core.chip->channels[0].four_op, 0);
}

// ---- timers and status --------------------------------------------------------------

TEST(Ymf262Timers, PeriodsAndFlags) {
  Core core;
  core.W(0x02, 0xFF);
  core.W(0x03, 0x00);
  core.W(0x04, 0x03);
  EXPECT_EQ(core.timer_calls, (std::vector<TimerCall>{{1, 4096 * kTick}, {0, 4 * kTick}}));
  EXPECT_EQ(ymf262_timer_over(core.chip, 0), 1);
  EXPECT_EQ(ymf262_read(core.chip, 0), 0x80 | 0x40);
  EXPECT_EQ(core.timer_calls.back(), (TimerCall{0, 4 * kTick}));  // re-armed
  EXPECT_EQ(core.irq_calls, std::vector<int>{1});
  EXPECT_EQ(ymf262_timer_over(core.chip, 1), 1);
  EXPECT_EQ(ymf262_read(core.chip, 0), 0xE0);
  // Bit 7 clears only the two timer flags: the line falls.
  core.W(0x04, 0x80);
  EXPECT_EQ(ymf262_read(core.chip, 0), 0);
  EXPECT_EQ(core.irq_calls, (std::vector<int>{1, 0}));
}

TEST(Ymf262Timers, TimerOneKeysNothing) {
  // No CSM mode: bit 7 of register 0x08 only lands in note_select.
  Core core;
  core.W(0x08, 0x80);
  core.W(0x04, 0x01);
  EXPECT_EQ(ymf262_timer_over(core.chip, 0), 1);
  for (const ymf262_channel_state& ch : core.chip->channels)
    for (const ymf262_slot_state& s : ch.slots) EXPECT_EQ(s.key_sources, 0u);
}

TEST(Ymf262Timers, MaskedFlagsAreNeverStored) {
  Core core;
  core.W(0x04, 0x40 | 0x03);  // timer 1's flag masked
  EXPECT_EQ(ymf262_timer_over(core.chip, 0), 0);
  EXPECT_EQ(ymf262_read(core.chip, 0), 0);
  EXPECT_TRUE(core.irq_calls.empty());
  EXPECT_EQ(ymf262_timer_over(core.chip, 1), 1);
  EXPECT_EQ(core.irq_calls, std::vector<int>{1});
  // Masking timer 2 now clears its flag and releases the line.
  core.W(0x04, 0x60 | 0x03);
  EXPECT_EQ(ymf262_read(core.chip, 0), 0);
  EXPECT_EQ(core.irq_calls, (std::vector<int>{1, 0}));
}

// ---- sound -------------------------------------------------------------------------------

TEST(Ymf262Sound, FullLevelSinePeaksAt4084AndItsNegativeHalfAtMinus4085) {
  Core core;
  core.Sine(0, 4, 0x244);
  const auto a = core.RenderA(8192);
  EXPECT_EQ(Max(a), 4084);
  EXPECT_EQ(Min(a), -4085);
}

TEST(Ymf262Sound, ToneFollowsBlockAndFNumber) {
  struct Case {
    int block, fnum;
  } cases[] = {{2, 0x2D0}, {3, 0x3FF}, {4, 0x244}, {5, 0x1C8}, {6, 0x155}};
  for (const Case& c : cases) {
    Core core;
    core.Sine(3, c.block, c.fnum);
    const double hz = c.fnum * std::pow(2.0, c.block - 1) * kClock / (288.0 * 524288.0);
    const double peak = sigtest::PeakFrequency(Doubles(core.RenderA(65536)), kRate);
    EXPECT_NEAR(1200.0 * std::log2(peak / hz), 0.0, 5.0) << c.block << " " << c.fnum;
  }
}

TEST(Ymf262Sound, WaveformsSixAndSevenAreSquareAndSawtooth) {
  Core square;
  square.Opl3();
  square.Sine(0, 4, 0x244, 6);
  const auto s = square.RenderA(4096);
  // From the first envelope tick on (the attack is instant) only the two levels.
  for (size_t i = 4; i < s.size(); ++i) EXPECT_TRUE(s[i] == 4084 || s[i] == -4085) << i << " " << s[i];
  EXPECT_GT(std::count(s.begin(), s.end(), 4084), 1500);
  EXPECT_GT(std::count(s.begin(), s.end(), -4085), 1500);

  Core saw;
  saw.Opl3();
  saw.Sine(0, 4, 0x244, 7);
  const auto w = saw.RenderA(4096);
  EXPECT_EQ(Max(w), 4084);
  EXPECT_EQ(Min(w), -4085);
  // A sawtooth spends most of its time near 0, unlike a square or a sine.
  const auto small = std::count_if(w.begin(), w.end(), [](int32_t v) { return std::abs(v) < 1000; });
  EXPECT_GT(small, 2048);
  // Table shape: falling from the top in the first half, rising to the
  // bottom in the second.
  EXPECT_EQ(ymf262_wave_table[7 * 1024 + 0], 0u);
  EXPECT_EQ(ymf262_wave_table[7 * 1024 + 1023], 1u);
  EXPECT_EQ(ymf262_wave_table[7 * 1024 + 511], 6656u);
  EXPECT_EQ(ymf262_wave_table[6 * 1024 + 511], 0u);
  EXPECT_EQ(ymf262_wave_table[6 * 1024 + 512], 1u);
}

TEST(Ymf262Sound, FourConnectionsOfAJoinedPairGiveTheirPaths) {
  Core core;
  core.Opl3();
  core.W(0x104, 0x01);
  const ymf262_chip_state* chip = core.chip;
  const int32_t* m1 = &chip->mod_input;
  const int32_t* m2 = &chip->mod_input2;
  const int32_t* out0 = &chip->channel_sum[0];
  const int32_t* out3 = &chip->channel_sum[3];
  struct Case {
    int c0, c3;
    const int32_t *a0, *a1, *b0, *b1;
  } cases[] = {{0, 0, m1, m2, m1, out3}, {0, 1, m1, out0, m1, out3}, {1, 0, out0, m2, m1, out3}, {1, 1, out0, m2, out3, out3}};
  for (const Case& c : cases) {
    core.W(0xC0, 0x30 | c.c0);
    core.W(0xC3, 0x30 | c.c3);
    EXPECT_EQ(chip->channels[0].slots[0].output_target, c.a0) << c.c0 << c.c3;
    EXPECT_EQ(chip->channels[0].slots[1].output_target, c.a1) << c.c0 << c.c3;
    EXPECT_EQ(chip->channels[3].slots[0].output_target, c.b0) << c.c0 << c.c3;
    EXPECT_EQ(chip->channels[3].slots[1].output_target, c.b1) << c.c0 << c.c3;
  }
  // Parting the pair makes two two-operator channels of the same bits.
  core.W(0x104, 0x00);
  EXPECT_EQ(chip->channels[0].slots[0].output_target, out0);
  EXPECT_EQ(chip->channels[0].slots[1].output_target, out0);
  EXPECT_EQ(chip->channels[3].slots[0].output_target, out3);
}

// Pair 0+3 joined in connection 0 (1-2-3-4) with only operator 4 sounding,
// channel 0 on no output and channel 3 on output A, keyed.
void SerialPairWithOnlyItsLastOperator(Core& core) {
  core.Opl3();
  core.W(0x104, 0x01);
  for (int k = 0; k < 2; ++k) {
    core.Operator(0, k, 0x3F, true);
    core.Operator(3, k, k ? 0 : 0x3F, k == 0);
  }
  core.W(0xC0, 0x00);
  core.W(0xC3, 0x10);
  core.Key(0, 4, 0x244, true);
}

TEST(Ymf262Sound, SerialPairCarriesOnlyItsLastOperatorToTheOutput) {
  // Connection 0 (1-2-3-4): only operator 4 sounds, so the output is its
  // pure sine, and it is heard on channel 3's enables.
  Core core;
  SerialPairWithOnlyItsLastOperator(core);
  const auto a = core.RenderA(8192);
  EXPECT_EQ(Max(a), 4084);
  EXPECT_EQ(Min(a), -4085);
}

TEST(Ymf262Sound, JoinedPairKeysThroughItsFirstChannelOnly) {
  // Connection 3: operators 1, 2+3 and 4 all reach the output.
  auto setup = [](Core& core) {
    core.Opl3();
    core.W(0x104, 0x01);
    for (int k = 0; k < 2; ++k) {
      core.Operator(0, k, 0);
      core.Operator(3, k, 0, false, 0, 2 + k);
    }
    core.W(0xC0, 0x31);
    core.W(0xC3, 0x31);
  };
  Core second;
  setup(second);
  second.Key(3, 4, 0x244, true);
  EXPECT_EQ(second.chip->channels[3].slots[1].key_sources, 0u);
  EXPECT_EQ(sigtest::PeakToPeak(Doubles(second.RenderA(4096))), 0.0);

  Core first;
  setup(first);
  first.Key(0, 4, 0x244, true);
  for (int c : {0, 3})
    for (int k = 0; k < 2; ++k) EXPECT_EQ(first.chip->channels[c].slots[k].key_sources, uint32_t(OPL_KEY_CHANNEL));
  EXPECT_GT(Max(first.RenderA(8192)), 4084);  // more than one operator's peak
  // All four run at the first channel's frequency.
  EXPECT_EQ(first.chip->channels[3].slots[0].phase_step, first.chip->channels[0].base_step * 4);
}

TEST(Ymf262Sound, OutputEnablesRouteAChannelToAbcd) {
  for (int k = 0; k < 4; ++k) {
    Core core;
    core.Opl3();
    core.Sine(10, 4, 0x244, 0, 0x10 << k);
    const auto out = core.Render(4096);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Max(out[size_t(n)]), n == k ? 4084 : 0) << k << " " << n;
  }
}

TEST(Ymf262Sound, MutingAFourOpFirstChannelSilencesItsPair) {
  Core core;
  SerialPairWithOnlyItsLastOperator(core);
  ymf262_set_mute_mask(core.chip, 1u << 0);
  EXPECT_EQ(Max(core.RenderA(2048)), 0);
  ymf262_set_mute_mask(core.chip, 1u << 3);  // the second channel's own bit counts for nothing
  EXPECT_EQ(Max(core.RenderA(2048)), 4084);
}

TEST(Ymf262Sound, RhythmVoicesSoundOnChannelsSixToEightWithTheirOwnMuteBits) {
  Core core;
  // Bass drum: channel 6, carrier at full level.
  core.Operator(6, 0, 0x3F, true);
  core.Operator(6, 1, 0);
  core.W(0xC6, 0x00);
  core.Key(6, 4, 0x244, false);
  core.W(0xBD, 0x30);
  EXPECT_EQ(Max(core.RenderA(4096)), 2 * 4084);
  ymf262_set_mute_mask(core.chip, YMF262_MUTE_BD);
  EXPECT_EQ(Max(core.RenderA(1024)), 0);
  ymf262_set_mute_mask(core.chip, 1u << 6);  // the channel bit does not mute a rhythm voice
  EXPECT_EQ(Max(core.RenderA(1024)), 2 * 4084);
}

}  // namespace
