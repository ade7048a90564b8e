/*
 * Drives the MSM5232 emulation through its registers and checks both the exposed voice state and
 * the rendered sound. Make builds a fresh chip, the tests write registers and Render returns the
 * two outputs as separate signals, which are measured for level, pitch or transition rate.
 * Channels 0 to 3 sound on output a under register 12, channels 4 to 7 on output b under register
 * 13. A write to registers 0 to 7 with bit 7 set keys a channel, and one with it clear releases
 * the key. Envelopes move only as frames are rendered, so the order of writes and renders matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/msm5232.h"
#include "tests/sound/chips/signal.h"

namespace {

// With this clock and rate the tone step is trunc(44100 x 65536 / 2000000) = 1445, the factor
// behind the periods expected below.
constexpr uint32_t kClock = 2000000;
constexpr int kRate = 44100;
// Two kinds of board: one capacitor for all, and a different one per
// channel.
constexpr double kCaps[8] = {1.0e-6, 1.0e-6, 1.0e-6, 1.0e-6, 1.0e-6, 1.0e-6, 1.0e-6, 1.0e-6};
// Channels of one group get different capacitors here, so a rate scaled by a neighbour's value
// shows up.
constexpr double kMixedCaps[8] = {0.39e-6, 0.47e-6, 1.0e-6, 2.2e-6, 0.39e-6, 0.47e-6, 1.0e-6, 2.2e-6};

// The rate goes into the shared sound task as well as into Init, so both hold the same value.
// EXPECT is used because ASSERT cannot return from a function that yields a value.
std::unique_ptr<ssMSM5232> Make(const double* caps = kCaps, uint32_t clock = kClock) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  auto chip = std::make_unique<ssMSM5232>();
  EXPECT_TRUE(chip->Init(clock, kRate, caps));
  return chip;
}

struct Outputs {
  std::vector<double> a, b;
};

Outputs Render(ssMSM5232& chip, unsigned frames) {
  // The buffers start with a nonzero pattern, so a zero sample proves that the chip wrote it.
  std::vector<int16_t> a(frames, 0x1234), b(frames, 0x1234);
  void* out[2] = {a.data(), b.data()};
  chip.Render(out, frames, 2);
  return {std::vector<double>(a.begin(), a.end()), std::vector<double>(b.begin(), b.end())};
}

// Frequency of footage f (0 = 16') of a pitch code by the step rule: the
// step counter advances every period / 65536 frames and footage f is bit
// (shift of f) of it.
double FootageHz(const ssMSM5232& chip, int code, int f) {
  const ssMSM5232::Pitch p = ssMSM5232::PitchOf(code);
  const double period = double((uint32_t(p.period) * uint32_t(chip.GetToneStep())) >> 1);
  const int shift = std::max(0, p.shift - f);
  // A square wave on bit n repeats every 2^(n+1) steps, hence ldexp(2.0, shift). Code 42 has
  // period 358 and shift 4: 358 x 1445 >> 1 = 258655, about 11174 steps a second, and divided by
  // 32 about 349 Hz for 16'.
  return kRate * 65536.0 / period / std::ldexp(2.0, shift);
}

// From code 1 on, the periods repeat every 12 codes while the shift drops by one, so 1 and 13
// share 478 at shifts 7 and 6. The ends break the pattern: code 0 has its own period, 84 to 86 are
// equal, and 87 jumps to 13 at shift 7.
TEST(MSM5232, PitchTableFollowsTheOctaveRule) {
  struct Case {
    int code, period, shift;
  } cases[] = {{0, 506, 7},  {1, 478, 7},  {12, 253, 7}, {13, 478, 6}, {24, 253, 6}, {25, 478, 5},
               {42, 358, 4}, {73, 478, 1}, {84, 253, 1}, {85, 253, 1}, {86, 253, 1}, {87, 13, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(ssMSM5232::PitchOf(c.code).period, c.period) << c.code;
    EXPECT_EQ(ssMSM5232::PitchOf(c.code).shift, c.shift) << c.code;
  }
}

TEST(MSM5232, OutputsAreSilentUntilAFootageIsEnabled) {
  for (const double* caps : {kCaps, kMixedCaps}) {
    auto chip = Make(caps);
    EXPECT_EQ(chip->GetOutputCount(), 2);
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO16);
    EXPECT_EQ(chip->GetOutputFormat(1), SS_OUTPUT_MONO16);
    Outputs x = Render(*chip, 512);
    EXPECT_EQ(sigtest::PeakToPeak(x.a), 0.0);
    // A flat signal alone would also pass for an untouched buffer, so the value itself is checked.
    EXPECT_EQ(x.a[0], 0.0);
    EXPECT_EQ(x.b[0], 0.0);
    // Both channels are keyed, but with no footage bit set in 12 or 13 nothing may reach the
    // outputs.
    chip->Write(0, 0x80 | 30);
    chip->Write(5, 0x80 | 40);
    x = Render(*chip, 2048);
    EXPECT_EQ(sigtest::PeakToPeak(x.a), 0.0);
    EXPECT_EQ(sigtest::PeakToPeak(x.b), 0.0);
    chip->Write(0, 0x80 | 30);
    chip->Write(5, 0x80 | 40);
    chip->Write(12, 0x11);  // group 0: 16' and arm
    x = Render(*chip, 2048);
    EXPECT_GT(sigtest::PeakToPeak(x.a), 1000.0);
    EXPECT_EQ(sigtest::PeakToPeak(x.b), 0.0);
    chip->Write(13, 0x18);  // group 1: 2' and arm
    chip->Write(5, 0x80 | 40);
    x = Render(*chip, 2048);
    EXPECT_GT(sigtest::PeakToPeak(x.b), 1000.0);
  }
}

TEST(MSM5232, FootagesSoundAtTheirPitchesAnOctaveApart) {
  // Codes with shifts 7, 4, 2 and 1; below shift 3 the highest footages
  // share a pitch.
  for (int code : {5, 42, 63, 80}) {
    for (int f = 0; f < ssMSM5232::kFootages; ++f) {
      auto chip = Make();
      // Bits 0 to 3 select the footages from 16' to 2', and bit 4 arms the group so that the tone
      // holds its level during the long measurement.
      chip->Write(12, uint8_t(0x10 | (1 << f)));
      chip->Write(1, uint8_t(0x80 | code));
      // The first 4096 frames are thrown away to keep the attack out of the frequency measurement.
      Render(*chip, 4096);
      const Outputs x = Render(*chip, 65536);
      const double hz = FootageHz(*chip, code, f);
      const ssMSM5232::Pitch p = ssMSM5232::PitchOf(code);
      // The same pitch straight from the chip clock, without the integer tone step; the 3 cents
      // leave room for its truncation.
      const double nominal = kClock / (double(p.period) * std::ldexp(1.0, std::max(0, p.shift - f)));
      EXPECT_NEAR(sigtest::Cents(hz, nominal), 0.0, 3.0) << code << " " << f;
      EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x.a, kRate), hz), 0.0, 5.0) << code << " " << f;
    }
  }
}

TEST(MSM5232, HighestCodeIsPeriod13AtShift7) {
  auto chip = Make();
  // 0xD7 is the key bit plus code 0x57 = 87. The note shown is one less than the code, 0x56.
  chip->Write(2, 0xD7);
  const ssMSM5232::Channel& ch = chip->GetVoice(2);
  EXPECT_EQ(ch.mode, 0);
  EXPECT_EQ(ch.pitch, 0x57);
  EXPECT_EQ(ch.period, int((13u * uint32_t(chip->GetToneStep())) >> 1));
  // The 16' footage takes bit 7, the shift of this code, and each higher footage the bit below.
  const uint8_t masks[4] = {128, 64, 32, 16};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(ch.mask[f], masks[f]) << f;
  EXPECT_EQ(chip->GetChannelInfo(2)->note, 0x56);
  EXPECT_EQ(chip->GetChannelInfo(2)->status, 255);
  chip->Write(12, 0x11);
  chip->Write(2, 0xD7);
  Render(*chip, 4096);
  const Outputs x = Render(*chip, 65536);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x.a, kRate), kClock / (13.0 * 128)), 0.0, 5.0);
}

TEST(MSM5232, NoiseCodePlaysTheNoiseClockBitsOnEveryFootage) {
  // Bit 0 of the clock count (2') changes twice as often as bit 1 (4'), and
  // so on up to bit 3 (16').
  double rate[ssMSM5232::kFootages] = {};
  for (int f = 0; f < ssMSM5232::kFootages; ++f) {
    auto chip = Make();
    chip->Write(12, uint8_t(0x10 | (1 << f)));
    chip->Write(3, 0xD8);
    EXPECT_EQ(chip->GetVoice(3).mode, 1);
    EXPECT_EQ(chip->GetChannelInfo(3)->note, 57);
    EXPECT_EQ(chip->GetChannelInfo(3)->status, 255);
    Render(*chip, 2048);
    const Outputs x = Render(*chip, 44100);
    EXPECT_GT(sigtest::PeakToPeak(x.a), 1000.0) << f;
    rate[f] = sigtest::TransitionRate(x.a, kRate);
  }
  for (int f = 0; f + 1 < ssMSM5232::kFootages; ++f) EXPECT_NEAR(rate[f + 1] / rate[f], 2.0, 0.1) << f;
  // A tone code after the noise plays the tone again.
  auto chip = Make();
  // 0xFF carries code 0x7F, so the top code selects noise just as 0x58 does.
  chip->Write(3, 0xFF);
  EXPECT_EQ(chip->GetVoice(3).mode, 1);
  chip->Write(3, 0x80 | 20);
  EXPECT_EQ(chip->GetVoice(3).mode, 0);
}

TEST(MSM5232, AddressesAboveFifteenUseTheirLowFourBits) {
  auto chip = Make(kMixedCaps);
  // 0x18 lands on register 8, the attack of channels 0 to 3; channel 4 must keep table entry 0.
  // Below, 0x2B lands on 11, the decay of channels 4 to 7.
  chip->Write(0x18, 0x05);
  for (int k = 0; k < 4; ++k)
    EXPECT_DOUBLE_EQ(chip->GetVoice(k).env.attack_rate, chip->GetAttackTable(5) * kMixedCaps[k]) << k;
  EXPECT_DOUBLE_EQ(chip->GetVoice(4).env.attack_rate, chip->GetAttackTable(0) * kMixedCaps[4]);
  chip->Write(0x2B, 0x0C);
  for (int k = 4; k < 8; ++k)
    EXPECT_DOUBLE_EQ(chip->GetVoice(k).env.decay_rate, chip->GetDecayTable(12) * kMixedCaps[k]) << k;
  uint8_t dump[16] = {};
  ASSERT_EQ(chip->DumpRegisters(dump, 16, 0), 16);
  EXPECT_EQ(dump[8], 0x05);
  EXPECT_EQ(dump[11], 0x0C);
  // 14 and 15 are no registers.
  chip->Write(0x1E, 0x77);
  chip->Write(0x0F, 0x77);
  ASSERT_EQ(chip->DumpRegisters(dump, 16, 0), 16);
  EXPECT_EQ(dump[14], 0);
  EXPECT_EQ(dump[15], 0);
  // A dump is cut at the end of the 16 bytes: from 12 only four remain, from 16 none.
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 12), 4);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 16), 0);
}

TEST(MSM5232, ArmHoldsTheAttackAtFullLevelUntilKeyOff) {
  // A slow attack (rate 7 on 2.2 uF) so that the envelope passes through
  // several frames.
  struct Case {
    bool arm;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    auto chip = Make(kMixedCaps);
    chip->Write(8, 0x07);
    chip->Write(12, c.arm ? 0x1F : 0x0F);
    chip->Write(3, 0x80 | 30);
    // A reference, so it follows the envelope through each Render and Write below.
    const ssMSM5232::Envelope& e = chip->GetVoice(3).env;
    int frames = 0, before = 0;
    // One frame at a time, so that before holds the last value ahead of the section change. The
    // limit ends the armed case, which never leaves the attack by itself.
    while (e.section == ssMSM5232::kAttack && frames < 1000000) {
      before = e.value;
      Render(*chip, 1);
      ++frames;
    }
    if (!c.arm) {
      EXPECT_EQ(e.section, ssMSM5232::kDecay);
      EXPECT_LT(before, ssMSM5232::kDecayThreshold);
      EXPECT_GE(e.value, ssMSM5232::kDecayThreshold);
      EXPECT_LT(e.value, ssMSM5232::kEnvelopeFull);
      EXPECT_GT(frames, 10);
    } else {
      EXPECT_EQ(frames, 1000000);  // still attacking
      EXPECT_EQ(e.value, ssMSM5232::kEnvelopeFull);
      EXPECT_EQ(e.volume, ssMSM5232::kEnvelopeFull / 16);
      // With arm set, key-off starts the decay, not the release as in the unarmed case at the end.
      chip->Write(3, 0x00);
      EXPECT_EQ(e.section, ssMSM5232::kDecay);
      Render(*chip, 1);
      EXPECT_LT(e.value, ssMSM5232::kEnvelopeFull);
    }
  }
  // Without arm a key-off releases.
  auto chip = Make();
  chip->Write(0, 0x80 | 30);
  chip->Write(0, 0x00);
  EXPECT_EQ(chip->GetVoice(0).env.section, ssMSM5232::kRelease);
  // Key-off clears the low seven bits of the status and leaves bit 7, so 255 becomes 0x80.
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  Render(*chip, 44100);
  EXPECT_EQ(chip->GetVoice(0).env.section, ssMSM5232::kIdle);
  EXPECT_EQ(chip->GetVoice(0).env.volume, 0);
}

TEST(MSM5232, MutedChannelLeavesItsGroup) {
  auto chip = Make();
  chip->Write(12, 0x11);
  chip->Write(1, 0x80 | 30);
  chip->SetMuteMask(1u << 1);
  Outputs x = Render(*chip, 2048);
  EXPECT_EQ(sigtest::PeakToPeak(x.a), 0.0);
  // The new mask replaces the old one, which frees channel 1. It sounds without another key-on
  // because the armed envelope has held its level.
  chip->SetMuteMask(1u << 0);
  x = Render(*chip, 2048);
  EXPECT_GT(sigtest::PeakToPeak(x.a), 1000.0);
}

TEST(MSM5232, EachOutputKeepsItsVolume) {
  auto chip = Make();
  EXPECT_EQ(chip->GetVolume(0, 0), 256);
  EXPECT_EQ(chip->GetVolume(1, 0), 256);
  chip->SetVolume(1, 0, 100);
  chip->SetVolume(0, 0, 200);
  // Only outputs 0 and 1 exist; a higher index sets the base volume and leaves the volumes already
  // given to the outputs alone.
  chip->SetVolume(2, 0, 50);
  EXPECT_EQ(chip->GetVolume(0, 0), 200);
  EXPECT_EQ(chip->GetVolume(1, 0), 100);
  EXPECT_EQ(chip->GetVolume(2, 0), 50);  // the base volume
  EXPECT_EQ(chip->GetVolume(5, 1), 50);
}

TEST(MSM5232, ChannelRecordsCountFromZero) {
  auto chip = Make();
  EXPECT_EQ(chip->GetChannelCount(), 8);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "MSM5232 Ch0");
  EXPECT_STREQ(chip->GetChannelInfo(7)->name, "MSM5232 Ch7");
  EXPECT_EQ(chip->GetChannelInfo(7)->decay, 1);
  EXPECT_EQ(chip->GetChannelInfo(8), nullptr);
  EXPECT_EQ(chip->GetChannelInfo(-1), nullptr);
  // The note is the code minus one in eight bits, so code 0 wraps to 255.
  chip->Write(4, 0x80);  // pitch code 0 shows note 255
  EXPECT_EQ(chip->GetChannelInfo(4)->note, 255);
  EXPECT_EQ(chip->GetChannelInfo(4)->levels[0], 127);
  EXPECT_EQ(chip->GetName(), "MSM5232");
}

TEST(MSM5232, NewClockKeepsTheChannelRates) {
  auto chip = Make();
  chip->Write(8, 3);
  const double attack = chip->GetVoice(0).env.attack_rate;
  const int step = chip->GetToneStep();
  chip->SetClock(2 * kClock);
  // The clock change rebuilds the tables and the tone step, from 1445 to 722, but the channel
  // keeps the rate it took when register 8 was written.
  EXPECT_EQ(chip->GetVoice(0).env.attack_rate, attack);
  EXPECT_EQ(chip->GetToneStep(), int(std::trunc(kRate * 65536.0 / (2 * kClock))));
  EXPECT_LT(chip->GetToneStep(), step);
  EXPECT_DOUBLE_EQ(chip->GetAttackTable(3), 8.0 / (2 * kClock / ssMSM5232::kReferenceClock) * 1400.0);
}

}  // namespace
