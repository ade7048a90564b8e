// SCSP slots: key on and off, loop modes, envelope stages, sample fetch,
// pitch, FM through the sound stack, and the level tables.
#include <cmath>

#include "tests/classic/sound/scsp/scsp_fixture.h"
#include "tests/sound/chips/signal.h"

namespace scsptest {
namespace {

TEST_F(ScspCore, KeyOnExecuteWithoutKeyOnBitsReleasesEverySlot) {
  SlotW(3, kKey, kKeyOn);
  SlotW(7, kKey, kKeyOn);
  SlotW(0, kKey, kKeyOnExecute);
  EXPECT_TRUE(Slot(3).active);
  EXPECT_EQ(Slot(3).eg.state, SCSP_ATTACK);
  EXPECT_EQ(Slot(0).regs[0] & kKeyOnExecute, 0) << "the execute bit does not stay";

  SlotW(3, kKey, 0);
  SlotW(7, kKey, 0);
  SlotW(12, kKey, kKeyOnExecute);
  for (int s = 0; s < SCSP_SLOTS; ++s) {
    EXPECT_EQ(Slot(s).eg.state, SCSP_RELEASE) << s;
    EXPECT_EQ(Slot(s).regs[0] & kKeyOn, 0) << s;
  }
}

TEST_F(ScspCore, KeyOnAgainRestartsOnlyFromRelease) {
  Play(0, 0, 1, 0, 0x1000);
  Render(100);
  const uint32_t position = Slot(0).current;
  ASSERT_GT(position, 0u);

  SlotW(0, kKey, kKeyOnExecute | kKeyOn | loop_mode(1));
  EXPECT_EQ(Slot(0).current, position) << "a playing slot is not restarted";

  SlotW(0, kKey, kKeyOnExecute | loop_mode(1));
  EXPECT_EQ(Slot(0).eg.state, SCSP_RELEASE);
  SlotW(0, kKey, kKeyOnExecute | kKeyOn | loop_mode(1));
  EXPECT_EQ(Slot(0).current, 0u);
  EXPECT_EQ(Slot(0).eg.state, SCSP_ATTACK);
}

TEST_F(ScspCore, StepIsFrequencyNumberShiftedByOctave) {
  const struct {
    int octave, fns;
    uint32_t step;
  } cases[] = {
      {0, 0, 0x1000},      // one sample per output sample
      {1, 0, 0x2000},
      {-1, 0, 0x800},
      {0, 0x200, 0x1800},  // 1.5
      {7, 0x3FF, 0x7FF << 9},
      {-8, 0, 0x400 >> 6},
  };
  for (const auto& c : cases) {
    SlotW(5, kPitch, pitch(c.octave, c.fns));
    EXPECT_EQ(Slot(5).step, c.step) << c.octave << " " << c.fns;
  }
}

// A looped 64-sample sine heard at the slot's pitch: 44,100 / 64 Hz times
// the step in samples.
TEST_F(ScspCore, SlotPlaysAtItsPitch) {
  for (int i = 0; i < 64; ++i) ram_[i] = uint16_t(int16_t(std::lround(12000 * std::sin(2 * M_PI * i / 64))));
  const struct {
    int octave, fns;
    double ratio;
  } cases[] = {{0, 0, 1.0}, {1, 0, 2.0}, {-2, 0, 0.25}, {0, 0x200, 1.5}, {-1, 0x155, 0.5 * 1365.0 / 1024}};
  for (const auto& c : cases) {
    SlotW(0, kPitch, pitch(c.octave, c.fns));
    SlotW(0, kMix, direct_mix(7));
    Play(0, 0, 1, 0, 64, kDirect);
    const double expected = 44100.0 / 64 * c.ratio;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(Left(65536), 44100), expected), 0, 3)
        << c.octave << " " << c.fns;
    SlotW(0, kKey, kKeyOnExecute);
  }
}

// Sample positions (current address >> 12) after each sample, with loop
// start 4 and loop end 8 and a step of one sample. The loop control looks at
// the current address and then at the next one (current + 1 sample), and
// either may turn the direction.
TEST_F(ScspCore, LoopModesTurnAtTheirEnds) {
  const struct {
    int mode;
    std::vector<uint32_t> positions;
  } cases[] = {
      {1, {1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5}},
      // Reverse: forward until the next address meets the loop start, then
      // backwards through the loop (the first turn lands two short of the end).
      {2, {1, 2, 3, 6, 5, 4, 7, 6, 5, 4, 7, 6, 5}},
      // Alternating: the next address turns at the end, the current one at
      // the start.
      {3, {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 5, 6, 7, 6}},
  };
  for (const auto& c : cases) {
    Play(2, 0, c.mode, 4, 8);
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      Render(1);
      seen.push_back(Slot(2).current >> 12);
    }
    EXPECT_EQ(seen, c.positions) << "mode " << c.mode;
    SlotW(2, kKey, kKeyOnExecute);
  }
}

TEST_F(ScspCore, ForwardLoopKeepsTheExcessPastTheEnd) {
  SlotW(0, kPitch, pitch(0, 0x200));  // 1.5 samples per sample
  Play(0, 0, 1, 4, 8);
  Render(5);
  EXPECT_EQ(Slot(0).current, 0x7800u);  // 7.5
  Render(1);
  EXPECT_EQ(Slot(0).current, 0x5000u) << "9.0 continues at 4 + 1.0";
}

TEST_F(ScspCore, NoLoopEndsTheSlotAtItsEnd) {
  Play(0, 0, 0, 0, 4);
  Render(2);
  EXPECT_TRUE(Slot(0).active);
  Render(1);  // the next address reaches the end
  EXPECT_FALSE(Slot(0).active);
  EXPECT_EQ(Slot(0).regs[0] & kKeyOn, 0);
}

TEST_F(ScspCore, FastestAttackRatesReachFullLevelInOneSample) {
  const struct {
    int attack_rate, key_rate_scaling, octave;
    bool one_sample;
  } cases[] = {
      {31, 15, 0, true},   // index 62
      {31, 0, 1, true},    // 62 + octave 1 -> 63
      {30, 1, 0, true},    // 60 + 2 = 62
      {30, 15, 0, false},  // 60: 0.4 ms
      {29, 15, 7, false},  // scaling off: the octave does not count
  };
  for (const auto& c : cases) {
    SlotW(1, kPitch, pitch(c.octave, 0));
    SlotW(1, kEnvelope1, uint16_t(c.attack_rate));
    SlotW(1, kEnvelope2, uint16_t((c.key_rate_scaling << 10) | (31 << 5)));
    Play(1, 0, 1, 0, 0x100);
    const int32_t e = scsp_envelope_update(chip_, &Slot(1));
    EXPECT_EQ(e == 4092, c.one_sample) << c.attack_rate << " " << c.key_rate_scaling << " " << c.octave;
    EXPECT_EQ(Slot(1).eg.state == SCSP_DECAY1, c.one_sample);
    SlotW(1, kKey, kKeyOnExecute);
  }
}

TEST_F(ScspCore, DecayTwoRateZeroHoldsTheLevel) {
  // Immediate attack, a fast decay 1 down to decay level 16, then decay 2.
  for (int d2r : {0, 20}) {
    SlotW(4, kEnvelope1, uint16_t((d2r << 11) | (31 << 6) | 31));
    SlotW(4, kEnvelope2, uint16_t((15 << 10) | (15 << 5)));
    Play(4, 0, 1, 0, 0x100);
    for (int i = 0; i < 200 && Slot(4).eg.state != SCSP_DECAY2; ++i) scsp_envelope_update(chip_, &Slot(4));
    ASSERT_EQ(Slot(4).eg.state, SCSP_DECAY2);
    const int32_t level = Slot(4).eg.level;
    for (int i = 0; i < 1000; ++i) scsp_envelope_update(chip_, &Slot(4));
    if (d2r == 0)
      EXPECT_EQ(Slot(4).eg.level, level);
    else
      EXPECT_LT(Slot(4).eg.level, level);
    SlotW(4, kKey, kKeyOnExecute);
  }
}

TEST_F(ScspCore, ReleaseToZeroEndsTheSlot) {
  SlotW(0, kEnvelope1, 31);
  SlotW(0, kEnvelope2, uint16_t((15 << 10) | 31));  // fastest release
  Play(0, 0, 1, 0, 0x100);
  Render(4);
  SlotW(0, kKey, kKeyOnExecute | loop_mode(1));
  Render(200);  // 3.6 ms
  EXPECT_FALSE(Slot(0).active);
  EXPECT_EQ(Slot(0).eg.level, 0);
}

TEST_F(ScspCore, EightBitSamplesAreReadAtByteAddressXorOne) {
  auto* bytes = reinterpret_cast<uint8_t*>(ram_.data());
  bytes[0x100] = 0x11;
  bytes[0x101] = 0x22;
  bytes[0x102] = 0x33;
  bytes[0x103] = 0x44;
  SlotW(0, kMix, direct_mix(7));
  Play(0, 0x100, 1, 0, 0x100, kDirect, kPcm8);
  const auto out = Left(4);
  EXPECT_EQ(out, (std::vector<double>{0x22 * 256, 0x11 * 256, 0x44 * 256, 0x33 * 256}));
}

TEST_F(ScspCore, SixteenBitSamplesInterpolateBetweenWords) {
  ram_[0x40] = 1000;
  ram_[0x41] = 3000;
  ram_[0x42] = uint16_t(-2000);
  SlotW(0, kPitch, pitch(-1, 0));  // half a sample per sample
  SlotW(0, kMix, direct_mix(7));
  Play(0, 0x80, 1, 0, 0x100, kDirect);
  EXPECT_EQ(Left(4), (std::vector<double>{1000, 2000, 3000, 500}));
}

// m = ((stack[X] + stack[Y]) / 2 x 1024) >> (26 - level) samples, relative to
// the slot's stack position; 16-bit slots move twice as many bytes.
TEST_F(ScspCore, ModulationOffsetsTheReadAddressFromTheStack) {
  for (int i = 0; i < 1024; ++i) ram_[i] = uint16_t(i * 16);
  W(0x600 + 2 * 5, 200);
  W(0x600 + 2 * 9, 400);
  const struct {
    int level;
    int offset;
  } cases[] = {{15, 150}, {14, 75}, {12, 18}, {5, 0}};
  for (const auto& c : cases) {
    chip_->stack_position = 0;
    SlotW(0, kModulation, uint16_t((c.level << 12) | (5 << 6) | 9));
    Play(0, 0, 1, 0, 0x400, kDirect);
    EXPECT_EQ(scsp_slot_sample(chip_, &Slot(0)), c.offset * 16) << "level " << c.level;
    SlotW(0, kKey, kKeyOnExecute);
  }
}

TEST_F(ScspCore, SlotWritesItsSampleToTheStack) {
  for (int i = 0; i < 16; ++i) ram_[i] = 1000;
  Play(0, 0, 1, 0, 16, kDirect);
  Play(1, 0, 1, 0, 16, kDirect | kNoStackWrite);
  W(0x600 + 2, 0x1234);
  Render(1);
  EXPECT_EQ(R(0x600), 2000) << "sample x 16384 >> 13";
  EXPECT_EQ(R(0x602), 0x1234) << "no stack write";
}

// A modulator feeding its neighbour through the stack in the same sample
// (X = Y = 63: one entry back) shifts the carrier's read address by its
// output; the carrier reads a ramp, so it shows the offset.
TEST_F(ScspCore, ModulatorFeedsTheNextSlot) {
  for (int i = 0; i < 64; ++i) ram_[i] = 64;  // modulator: DC 64, stack value 128
  for (int i = 0; i < 4096; ++i) ram_[0x1000 + i] = uint16_t(i);
  Play(0, 0, 1, 0, 64, kDirect);
  SlotW(1, kModulation, uint16_t((15 << 12) | (63 << 6) | 63));
  SlotW(1, kMix, direct_mix(7));
  Play(1, 0x2000, 1, 0, 0x800, kDirect);
  // 128 x 1024 >> 11 = 64 samples ahead.
  EXPECT_EQ(Left(1)[0], 64);
}

TEST_F(ScspCore, LevelTablesCombineTotalLevelPanAndSend) {
  const struct {
    unsigned index;
    int32_t left, right;
  } cases[] = {
      {0xE000, 16384, 16384},                  // 0 dB, centre, send 7
      {0x0000, 0, 0},                          // send 0 is off
      {0xE008, 11598, 11598},                  // total level 3 dB
      {0xE010, 8211, 8211},                    // 6 dB
      {0xE080, 65, 65},                        // 48 dB
      {0xE0FF, 0, 0},                          // all attenuation bits
      {0x2000, 259, 259},                      // send 1: -36 dB
      {0xE100, 11598, 16384},                  // pan 3 dB on the left
      {0xF100, 16384, 11598},                  // pan bit 4: on the right
      {0xEF00, 0, 16384},                      // pan bits 0-3 all set silence a side
      {0xFF00, 16384, 0},
      {0xC000 | 0x0200 | 0x10, 2062, 4115},    // send 6, pan 6 dB left, 6 dB
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chip_->level_left[c.index], c.left) << std::hex << c.index;
    EXPECT_EQ(chip_->level_right[c.index], c.right) << std::hex << c.index;
  }
}

TEST_F(ScspCore, EnvelopeCurveAndRateTables) {
  EXPECT_EQ(scsp_envelope_curve[1023], 4096);
  EXPECT_EQ(scsp_envelope_curve[959], 2052);  // -6 dB
  EXPECT_EQ(scsp_envelope_curve[0], 0);
  EXPECT_EQ(chip_->attack_table[0], 0);
  EXPECT_EQ(chip_->attack_table[1], 0);
  EXPECT_EQ(chip_->attack_table[2], 187);  // 8.1 s from 0 to 1023
  EXPECT_EQ(chip_->attack_table[62], 0x4000000);
  EXPECT_EQ(chip_->attack_table[63], 0x4000000);
  EXPECT_EQ(chip_->decay_table[2], 12);    // 118.2 s
  EXPECT_EQ(chip_->decay_table[63], 490405);  // 3.1 ms
}

TEST_F(ScspCore, DirectSendAndPanReachTheOutputs) {
  for (int i = 0; i < 64; ++i) ram_[i] = 8000;
  SlotW(0, kMix, direct_mix(7, 0x0F));  // left silenced
  Play(0, 0, 1, 0, 64, kDirect);
  auto out = Render(1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 8000);
  scsp_set_mute_mask(chip_, 1);
  out = Render(1);
  EXPECT_EQ(out[1], 0) << "a muted slot is left out";
  EXPECT_TRUE(Slot(0).active) << "and keeps playing";
}

// The sum of the slots leaves the core whole, in 16-bit units of one slot:
// the front end gives the 32 slots their headroom.
TEST_F(ScspCore, OutputCarriesTheWholeSumOfTheSlots) {
  for (int i = 0; i < 64; ++i) ram_[i] = 30000;
  for (int s = 0; s < 8; ++s) {
    SlotW(s, kMix, direct_mix(7));
    Play(s, 0, 1, 0, 64, kDirect);
  }
  EXPECT_EQ(Render(1)[0], 8 * 30000);
  for (int i = 0; i < 64; ++i) ram_[i] = uint16_t(-30000);
  EXPECT_EQ(Render(1)[0], -8 * 30000);
}

TEST_F(ScspCore, SourceSelectSilencesAndFreezesTheSlot) {
  for (int i = 0; i < 64; ++i) ram_[i] = 8000;
  SlotW(0, kMix, direct_mix(7));
  Play(0, 0, 1, 0, 64, kDirect, 0x0080);
  EXPECT_EQ(Render(3), (std::vector<int32_t>(6, 0)));
  EXPECT_EQ(Slot(0).current, 0u);
}

// A 256 KB board: slot reads past the region's end give 0, whatever lies in
// memory there.
TEST_F(ScspCore, SlotReadsStopAtTheEndOfASmallerSoundRam) {
  Release();
  Start(256 * 1024);
  for (size_t i = 0x20000; i < ram_.size(); ++i) ram_[i] = 7777;
  ram_[0x1FFFF] = 5555;
  SlotW(0, kMix, direct_mix(7));
  Play(0, 0x3FFFE, 1, 0, 0x100, kDirect);
  EXPECT_EQ(Left(3), (std::vector<double>{5555, 0, 0}));
  SlotW(1, kMix, direct_mix(7));
  SlotW(0, kKey, kKeyOnExecute);
  Play(1, 0x40000, 1, 0, 0x100, kDirect, kPcm8);
  EXPECT_EQ(Left(2), (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace scsptest
