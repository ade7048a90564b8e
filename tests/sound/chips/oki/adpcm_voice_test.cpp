/*
 * Checks the ADPCM and PCM voice engine that the OKI chip classes build on, from its tables up to
 * blocks chained by a callback. Play decodes the first nibble at once, and Render then moves each
 * voice on by its rate step, where 4096 is one input sample per output frame. ADPCM output lags
 * the decoder by one step, which explains the silent first frames and the shifted indices in many
 * tests. When a block runs out the end callback may start another one; otherwise the voice stops
 * or, if so configured, decays to zero.
 */
#include "sound/chips/adpcm_voice.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/sound/chips/oki/oki_test_util.h"

namespace {

using okitest::Render;

class AdpcmVoice : public ::testing::Test {
 protected:
  void SetUp() override { okitest::UseOutputRate(); }
};

// One input sample per output frame.
void OneToOne(ssADPCM& e, int voice = 0) { e.SetRate(voice, okitest::kRate); }

TEST_F(AdpcmVoice, StepTableFollowsTheDatasheet) {
  // The OKI ADPCM step sizes, index 0-48.
  const int steps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,
                         55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157, 173,
                         190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
                         658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
  const auto& diff = adpcm_difference_table();
  for (int n = 0; n < 49; ++n) {
    // A difference is s / 8 plus s / 4, s / 2 and s for nibble bits 0, 1 and 2, each term
    // truncated on its own; bit 3 negates the sum. For s = 16, nibble 7 gives 2 + 4 + 8 + 16 = 30.
    const int s = steps[n];
    EXPECT_EQ(diff[n][0], s / 8) << n;
    EXPECT_EQ(diff[n][7], s + s / 2 + s / 4 + s / 8) << n;
    EXPECT_EQ(diff[n][4], s + s / 8) << n;
    EXPECT_EQ(diff[n][8], -(s / 8)) << n;
    EXPECT_EQ(diff[n][15], -diff[n][7]) << n;
  }
  EXPECT_EQ(diff[48][7], 1552 + 776 + 388 + 194);
}

TEST_F(AdpcmVoice, VolumeTablesOfTheThreeKinds) {
  const struct {
    int kind;
    int32_t values[16];
  } cases[] = {
      {ssADPCM::kVolume3dB, {256, 181, 128, 90, 64, 45, 32, 22, 16, 11, 8, 5, 4, 2, 2, 1}},
      {ssADPCM::kVolume2dB,
       {40, 51, 64, 80, 101, 128, 161, 203, 256, 322, 405, 510, 643, 809, 1019, 1283}},
      {ssADPCM::kVolumeLinear,
       {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
  };
  // The kinds run in different directions: the 3 dB table falls from 256 at index 0, while the 2
  // dB table rises and reaches 256 at index 8. The tests below pick those two indices to get a
  // volume of 256.
  for (const auto& c : cases) {
    ssADPCM e(1, c.kind);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.GetVolumeTableEntry(i), c.values[i]) << c.kind << " " << i;
  }
}

TEST_F(AdpcmVoice, ZeroNibblesClimbThroughTheLeak) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  const std::vector<uint8_t> zeros(8, 0);
  e.Play(0, zeros.data(), uint32_t(zeros.size()));
  // signal = (2 x 256 + old x 245) >> 8 at step index 0.
  int32_t expect = 2;
  EXPECT_EQ(e.GetSignal(0), expect);
  EXPECT_EQ(e.GetStepIndex(0), 0);
  Render(e, 1);  // the phase starts at 0: no step in the first frame
  EXPECT_EQ(e.GetSignal(0), expect);
  for (int i = 0; i < 10; ++i) {
    Render(e, 1);
    // The first pass gives (512 + 490) >> 8 = 3. The shift drops the fraction, so the signal
    // climbs by exactly 1 a step over these ten steps.
    expect = (2 * 256 + expect * 245) >> 8;
    EXPECT_EQ(e.GetSignal(0), expect) << i;
    EXPECT_EQ(e.GetStepIndex(0), 0);
  }
}

TEST_F(AdpcmVoice, SignalAndIndexStayInRangeOnAnyData) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(4096);
  for (auto& b : data) b = uint8_t(rng());
  // Long runs of full-scale nibbles push both ends.
  for (int i = 0; i < 200; ++i) data[i] = 0x77, data[1000 + i] = 0xFF;
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  e.Play(0, data.data(), uint32_t(data.size()));
  int32_t lo = 0, hi = 0;
  // 4096 bytes are 8192 nibbles, so a bound of 8200 frames leaves room for the voice to end by
  // itself.
  for (int i = 0; i < 8200 && e.IsPlaying(0); ++i) {
    Render(e, 1);
    lo = std::min(lo, e.GetSignal(0));
    hi = std::max(hi, e.GetSignal(0));
    ASSERT_GE(e.GetSignal(0), -2048);
    ASSERT_LE(e.GetSignal(0), 2047);
    ASSERT_GE(e.GetStepIndex(0), 0);
    ASSERT_LE(e.GetStepIndex(0), 48);
  }
  // Exact equality shows that the data did reach both limits, so the range checks in the loop were
  // put to the test.
  EXPECT_EQ(hi, 2047);
  EXPECT_EQ(lo, -2048);
  EXPECT_FALSE(e.IsPlaying(0));
}

TEST_F(AdpcmVoice, NibbleOrderDecidesWhichHalfComesFirst) {
  const uint8_t byte = 0x1F;
  // Nibble 15 at index 0 is -(16 + 8 + 4 + 2); nibble 1 is 4 + 2.
  for (bool low_first : {false, true}) {
    ssADPCM e(1, ssADPCM::kVolume3dB);
    e.Init(okitest::kRate);
    e.SetLowNibbleFirst(low_first);
    e.Play(0, &byte, 1);
    // No Render is needed, as Play has already decoded one nibble. The old signal is 0, so the
    // leak adds nothing and the signal equals the plain difference.
    EXPECT_EQ(e.GetSignal(0), low_first ? -30 : 6);
  }
}

TEST_F(AdpcmVoice, PreviousSignalSoundsSoTheFirstFramesAreSilent) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  e.SetRate(0, okitest::kRate / 2);  // rate step 2048
  EXPECT_EQ(e.GetRateStep(0), 2048);
  e.SetVolume(0, 0);  // 256
  const uint8_t data[2] = {0x77, 0x77};
  e.Play(0, data, 2);
  const int32_t first = e.GetSignal(0);
  // At 2048 a frame the phase reaches 4096 only at frame 2. Until then the voice sounds the 0 from
  // before the block, then nibble 7's signal of 30 for two frames, as 30 x 256 / 16 = 480.
  auto out = Render(e, 4);
  EXPECT_EQ(out.left[0], 0);
  EXPECT_EQ(out.left[1], 0);
  EXPECT_EQ(out.left[2], first * 256 / 16);
  EXPECT_EQ(out.right[2], first * 256 / 16);
  EXPECT_EQ(out.left[3], first * 256 / 16);
}

TEST_F(AdpcmVoice, EncodedSineRoundTrips) {
  const auto sine = okitest::Sine(4000, 100.0, 1500.0);
  const auto bytes = okitest::Encode(sine);
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  e.SetVolume(0, 0);
  e.Play(0, bytes.data(), uint32_t(bytes.size()));
  // One frame more than there are samples, to make up for the output's lag of one step.
  auto out = Render(e, 4001);
  // Frame f + 1 sounds nibble f.
  std::vector<double> a, b;
  for (size_t i = 0; i < sine.size(); ++i) {
    a.push_back(sine[i]);
    b.push_back(out.left[i + 1]);
  }
  // ADPCM is lossy, so the shape of the wave is compared and not its exact values.
  EXPECT_GT(okitest::Correlation(a, b), 0.99);
}

TEST_F(AdpcmVoice, EmptyBlockEndsAtTheFirstStep) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  int asked = 0;
  e.SetEndCallback([&](ssADPCM&, int voice, uint32_t, int32_t, uint32_t) {
    EXPECT_EQ(voice, 0);
    ++asked;
    return false;
  });
  const uint8_t byte = 0;
  // Length 0 ends the block inside Play itself, so the callback has been asked before any Render.
  e.Play(0, &byte, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(e.IsPlaying(0));
  EXPECT_FALSE(e.IsDecaying(0));
  EXPECT_EQ(e.GetSignal(0), 0);

  e.SetDecayOnStop(true);
  e.SetEndCallback(nullptr);
  // With no callback to refill the voice, the same immediate end now starts the decay.
  e.Play(0, &byte, 0);
  EXPECT_FALSE(e.IsPlaying(0));
  EXPECT_TRUE(e.IsDecaying(0));
}

TEST_F(AdpcmVoice, DecayPatternGlidesToZeroAndEnds) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  e.SetDecayOnStop(true);
  // 80 nibbles, so the voice is still in the middle of its block when Stop comes after 30 frames.
  std::vector<uint8_t> up(40, 0x77);
  e.Play(0, up.data(), uint32_t(up.size()));
  Render(e, 30);
  const int32_t high = e.GetSignal(0);
  ASSERT_GT(high, 1000);
  e.Stop(0);
  EXPECT_TRUE(e.IsDecaying(0));
  EXPECT_EQ(e.GetSignal(0), high);  // signal kept
  // At one step a frame, this check and the next one pin the length of the glide: still running
  // after 52 frames, over after 54.
  Render(e, 52);
  EXPECT_TRUE(e.IsDecaying(0));
  EXPECT_LT(std::abs(e.GetSignal(0)), high / 2);
  Render(e, 2);
  EXPECT_FALSE(e.IsDecaying(0));
  EXPECT_EQ(e.GetSignal(0), 0);
  auto out = Render(e, 4);
  EXPECT_EQ(out.left, std::vector<int32_t>(4, 0));
}

TEST_F(AdpcmVoice, StopWithoutDecayCutsAtOnce) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  std::vector<uint8_t> up(40, 0x77);
  e.Play(0, up.data(), uint32_t(up.size()));
  Render(e, 10);
  e.Stop(0);
  EXPECT_FALSE(e.IsPlaying(0));
  EXPECT_FALSE(e.IsDecaying(0));
  // Unlike the decay case, the signal itself drops to 0 in the call, before anything is rendered.
  EXPECT_EQ(e.GetSignal(0), 0);
  EXPECT_EQ(Render(e, 3).left, std::vector<int32_t>(3, 0));
}

TEST_F(AdpcmVoice, PcmFormatsPlayAtTheirRateAndEnd) {
  ssADPCM e(2, ssADPCM::kVolume2dB);
  e.Init(okitest::kRate);
  // 8-bit at half the output rate: each byte sounds twice.
  const uint8_t pcm8[3] = {0x10, 0xF0, 0x7F};
  e.SetFormat(0, ssADPCM::kFormatPCM8);
  e.SetRate(0, okitest::kRate / 2);
  // Volume comes before pan, because a PCM voice works out its gains from the current volume when
  // the pan is set.
  e.SetVolume(0, 8);  // 256
  e.SetPan(0, 3);     // gains 256 >> 3
  EXPECT_EQ(e.GetLeftGain(0), 32);
  e.Play(0, pcm8, 3);
  // 16-bit big-endian, halved, left only; an odd last byte is never read.
  const uint8_t pcm16[5] = {0x12, 0x34, 0x80, 0x00, 0xAA};
  e.SetFormat(1, ssADPCM::kFormatPCM16);
  e.SetRate(1, okitest::kRate);
  e.SetVolume(1, 8);
  e.SetPan(1, 1);
  e.Play(1, pcm16, 5);
  auto out = Render(e, 8);
  // PCM has no silent first frame. Voice 1 adds 0x1234 >> 1 = 2330 in frame 0 and -32768 / 2 =
  // -16384 in frame 1, then ends, as its fifth byte makes no full sample. The right side carries
  // voice 0 alone, since pan 1 is left only.
  const std::vector<int32_t> left = {16 * 32 + (0x1234 >> 1) * 32, 16 * 32 - 16384 * 32,
                                     -16 * 32, -16 * 32, 127 * 32, 127 * 32, 0, 0};
  const std::vector<int32_t> right = {16 * 32, 16 * 32, -16 * 32, -16 * 32, 127 * 32, 127 * 32, 0, 0};
  EXPECT_EQ(out.left, left);
  EXPECT_EQ(out.right, right);
  EXPECT_FALSE(e.IsPlaying(0));
  EXPECT_FALSE(e.IsPlaying(1));
}

TEST_F(AdpcmVoice, PanOnPcmBeforeVolumeGivesNoGain) {
  ssADPCM e(1, ssADPCM::kVolume2dB);
  e.Init(okitest::kRate);
  e.SetFormat(0, ssADPCM::kFormatPCM8);
  // The volume is still 0 here, so the gains computed from it are 0 as well.
  e.SetPan(0, 3);
  EXPECT_EQ(e.GetLeftGain(0), 0);
  EXPECT_EQ(e.GetRightGain(0), 0);
  // On ADPCM the pan bits are the gains themselves.
  e.SetFormat(0, ssADPCM::kFormatADPCM);
  e.SetPan(0, 2);
  EXPECT_EQ(e.GetLeftGain(0), 0);
  EXPECT_EQ(e.GetRightGain(0), 1);
}

TEST_F(AdpcmVoice, MutedVoiceKeepsRunningSilently) {
  ssADPCM e(2, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  std::vector<uint8_t> data(64, 0x71);
  for (int v = 0; v < 2; ++v) {
    OneToOne(e, v);
    e.SetVolume(v, 0);
    e.Play(v, data.data(), uint32_t(data.size()));
  }
  e.SetMuteMask(1);
  auto muted = Render(e, 20);
  // Only voice 1 sounded, and the muted voice kept in step with it.
  ssADPCM single(1, ssADPCM::kVolume3dB);
  single.Init(okitest::kRate);
  OneToOne(single);
  single.SetVolume(0, 0);
  single.Play(0, data.data(), uint32_t(data.size()));
  EXPECT_EQ(muted.left, Render(single, 20).left);
  // Muting drops only the output. Decoding goes on, so a voice that is unmuted later comes in at
  // the right place.
  EXPECT_EQ(e.GetSignal(0), e.GetSignal(1));
  const int32_t before = e.GetSignal(0);
  e.SetMuteMask(0);
  auto both = Render(e, 1);
  // A frame sounds the signal from before its step, hence the value saved above. Both voices hold
  // the same one, and each adds it x 256 / 16.
  EXPECT_EQ(both.left[0], 2 * before * 256 / 16);
  e.SetMuteMask(3);
  EXPECT_EQ(Render(e, 3).left, std::vector<int32_t>(3, 0));
}

TEST_F(AdpcmVoice, EndCallbackChainsBlocksFromInsideRender) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  e.SetVolume(0, 0);
  const std::vector<uint8_t> block(4, 0x11);
  int blocks = 1;
  e.SetEndCallback([&](ssADPCM& engine, int voice, uint32_t byte, int32_t, uint32_t nibbles) {
    // The callback is told how much of the finished block was consumed: 4 bytes, 8 nibbles.
    EXPECT_EQ(byte, 4u);
    EXPECT_EQ(nibbles, 8u);
    if (blocks == 5) return false;
    ++blocks;
    // Playing from inside the callback replaces the block that has just ended. Returning true
    // reports the refill, and returning false lets the voice stop.
    engine.Play(voice, block.data(), uint32_t(block.size()));
    return true;
  });
  e.Play(0, block.data(), uint32_t(block.size()));
  auto out = Render(e, 60);
  EXPECT_EQ(blocks, 5);
  EXPECT_FALSE(e.IsPlaying(0));
  // Each block of 8 nibbles sounds, with the restart's silent frame between.
  int sounding = 0;
  for (int32_t v : out.left) sounding += v != 0;
  // Five blocks hold 40 nibbles; the bound of 35 allows one zero sample per block. At nine frames
  // a block they take about 45 of the 60 frames.
  EXPECT_GE(sounding, 5 * 7);
}

TEST_F(AdpcmVoice, CallbackMaySwitchTheVoiceToPcm) {
  ssADPCM e(1, ssADPCM::kVolume2dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  e.SetVolume(0, 8);
  const uint8_t adpcm[1] = {0x00};
  const uint8_t pcm[4] = {0x08, 0x10, 0x18, 0x20};
  // Format, then pan, then Play: the pan must be set while the voice is already PCM to give the
  // gain of 256 >> 3 = 32 expected below.
  e.SetEndCallback([&](ssADPCM& engine, int voice, uint32_t, int32_t, uint32_t) {
    engine.SetFormat(voice, ssADPCM::kFormatPCM8);
    engine.SetPan(voice, 3);
    engine.Play(voice, pcm, 4);
    return true;
  });
  e.Play(0, adpcm, 1);
  auto out = Render(e, 8);
  // Frames 0-1 sound the two nibbles (late by one), frame 2 is the restart,
  // and the PCM block follows in the same slice.
  EXPECT_EQ(out.left[2], 0);
  EXPECT_EQ(std::vector<int32_t>(out.left.begin() + 3, out.left.begin() + 8),
            (std::vector<int32_t>{8 * 32, 16 * 32, 24 * 32, 32 * 32, 0}));
}

TEST_F(AdpcmVoice, CallbackThatStartsEmptyBlocksIsNotReentered) {
  ssADPCM e(1, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  OneToOne(e);
  int calls = 0;
  const uint8_t byte = 0x33;
  e.SetEndCallback([&](ssADPCM& engine, int voice, uint32_t, int32_t, uint32_t) {
    ++calls;
    // The nested end must not call back again, or this callback, which always answers with another
    // empty block, would recurse without limit.
    engine.Play(voice, &byte, 0);  // empty: ends inside this call
    return true;
  });
  e.Play(0, &byte, 1);
  Render(e, 10);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(e.IsPlaying(0));
  // The next real end asks the callback again.
  e.Play(0, &byte, 1);
  Render(e, 10);
  // The block on re-entry lasts only for the call in progress. If it stayed set, this count would
  // still be 1.
  EXPECT_EQ(calls, 2);
}

TEST_F(AdpcmVoice, ResetVoicesReturnsToTheConstructionState) {
  ssADPCM e(2, ssADPCM::kVolume3dB);
  e.Init(okitest::kRate);
  const uint8_t data[4] = {1, 2, 3, 4};
  e.SetFormat(1, ssADPCM::kFormatPCM8);
  e.SetVolume(1, 0);
  OneToOne(e, 1);
  e.Play(1, data, 4);
  // Voice 1 is playing and has its own format, volume and rate by now, so each check below would
  // fail if the reset skipped that setting.
  e.ResetVoices();
  EXPECT_FALSE(e.IsPlaying(1));
  EXPECT_EQ(e.GetVoiceVolume(1), 0);
  EXPECT_EQ(e.GetRateStep(1), 0);
  // A gain of 1 on both sides is the ADPCM default, so a voice is heard on both sides until its
  // pan is set.
  EXPECT_EQ(e.GetLeftGain(1), 1);
  EXPECT_EQ(e.GetRightGain(1), 1);
  EXPECT_EQ(Render(e, 2).left, std::vector<int32_t>(2, 0));
}

}  // namespace
