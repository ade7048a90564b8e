#include "sound/chips/sn76496.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwout/recording_stream.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/chips/sn76496/psg_fixture.h"

namespace {

using namespace psgtest;

constexpr int kVariants[] = {0, 1, 2, 3, 4, 5, 6};
constexpr int kFull = 10922;  // one channel at attenuation 0

bool Negates(int variant) { return variant == 1 || variant >= 3; }
bool SegaStyle(int variant) { return variant >= 3 && variant <= 5; }

class SN76496 : public ::testing::Test {
 protected:
  void SetUp() override { UseOutputRate(); }
  void TearDown() override { ssSetDirectDeviceManager(nullptr); }

  static std::unique_ptr<ssSN76496> Make(int variant, uint32_t clock = kNtscClock, int rate = kRate) {
    auto chip = std::make_unique<ssSN76496>(variant);
    EXPECT_TRUE(chip->Init(clock, rate));
    return chip;
  }
  // Tone channel c (0-2) to period n.
  static void Tone(ssSN76496& chip, int c, int n) {
    chip.Write(0x80 | (c << 5) | (n & 0x0F));
    chip.Write((n >> 4) & 0x3F);
  }
  // Attenuation of channel c (0-3).
  static void Att(ssSN76496& chip, int c, int a) { chip.Write(0x90 | (c << 5) | (a & 0x0F)); }
  static void Noise(ssSN76496& chip, int control) { chip.Write(0xE0 | (control & 0x0F)); }
  // Left side, sign removed so that every variant reads positive.
  static std::vector<double> Left(ssSN76496& chip, unsigned frames) {
    std::vector<double> x = RenderStereo(chip, frames).left;
    if (Negates(chip.GetVariant()))
      for (double& v : x) v = -v;
    return x;
  }
  // Noise bits with the noise clocked by tone 3 at one cycle per sample: a
  // shift every two samples, each bit seen first in the sample after the
  // shift.
  static std::vector<uint8_t> NoiseBits(ssSN76496& chip, bool white, size_t count) {
    Tone(chip, 2, 1);
    Noise(chip, (white ? 4 : 0) | 3);
    Att(chip, 3, 0);
    const std::vector<double> x = Left(chip, unsigned(2 * count + 1));
    std::vector<uint8_t> bits(count);
    for (size_t k = 0; k < count; ++k) bits[k] = x[2 * k + 1] > kFull / 2 ? 1 : 0;
    return bits;
  }
};

TEST_F(SN76496, ToneFrequencyIsClockOver32N) {
  struct Case {
    int n;
    double hz;
  } cases[] = {{1023, 109.34}, {254, 440.40}, {100, 1118.61}, {16, 6991.30}, {7, 15980.11}};
  for (int v : kVariants) {
    for (const Case& c : cases) {
      auto chip = Make(v);
      Tone(*chip, 0, c.n);
      Att(*chip, 0, 0);
      const double f = sigtest::Frequency(Left(*chip, kRate), kRate);
      EXPECT_NEAR(f, c.hz, c.hz * 0.002) << "variant " << v << " N=" << c.n;
    }
  }
}

TEST_F(SN76496, ZeroPeriodIs1024OnTiPartsAndOneCycleOnSega) {
  for (int v : kVariants) {
    auto chip = Make(v);
    Tone(*chip, 0, 0);
    Att(*chip, 0, 0);
    const std::vector<double> x = Left(*chip, kRate);
    if (SegaStyle(v)) {
      // 111.86 kHz: far above the output rate, so only its average remains.
      EXPECT_NEAR(sigtest::Mean(x), kFull / 2.0, 200) << "variant " << v;
      EXPECT_LT(sigtest::AcRms(x), 0.25 * kFull / 2) << "variant " << v;
    } else {
      EXPECT_NEAR(sigtest::Frequency(x, kRate), kNtscClock / 32768.0, 0.3) << "variant " << v;
    }
  }
}

TEST_F(SN76496, ToneAboveHalfTheRateRendersAsItsAverage) {
  // An unfiltered square at these rates would swing between 0 and full
  // level (AC RMS about 5461) and alias into the audible band; integrating
  // over each sample leaves only the sinc-attenuated residue.
  for (int n : {1, 2, 3}) {
    auto chip = Make(0);
    Tone(*chip, 0, n);
    Att(*chip, 0, 0);
    const std::vector<double> x = Left(*chip, 8192);
    const double hz = kNtscClock / (32.0 * n);
    ASSERT_GT(hz, kRate / 2.0);
    EXPECT_NEAR(sigtest::Mean(x), kFull / 2.0, 150) << "N=" << n;
    EXPECT_LT(sigtest::AcRms(x), 0.25 * kFull / 2) << "N=" << n;
  }
  // A tone well below half the rate keeps its full swing.
  auto chip = Make(0);
  Tone(*chip, 0, 64);
  Att(*chip, 0, 0);
  EXPECT_NEAR(sigtest::AcRms(Left(*chip, 8192)), kFull / 2.0, 300);
}

TEST_F(SN76496, AttenuationStepsAreTwoDecibels) {
  constexpr int kLevels[16] = {10922, 8675, 6891, 5473, 4348, 3453, 2743, 2179,
                               1731,  1374, 1092, 867,  689,  547,  434,  0};
  for (int a = 0; a < 16; ++a) {
    auto chip = Make(0, kSampleClock);
    Tone(*chip, 0, 1000);
    Att(*chip, 0, a);
    const auto raw = RenderRaw(*chip, 8);
    // The first toggle comes after one cycle; the output is high from then.
    EXPECT_EQ(raw[2 * 4], kLevels[a]) << "attenuation " << a;
    EXPECT_EQ(raw[2 * 4 + 1], kLevels[a]) << "attenuation " << a;
  }
}

TEST_F(SN76496, OutputPolarityAndSaturationPerVariant) {
  for (int v : kVariants) {
    auto chip = Make(v, kSampleClock);
    Tone(*chip, 0, 1000);
    Att(*chip, 0, 0);
    const auto one = RenderStereo(*chip, 16);
    EXPECT_EQ(one.left[4], Negates(v) ? -kFull : kFull) << "variant " << v;

    // Three tones high together with the noise: 4 x 10922 is past 16 bits.
    auto all = Make(v, kSampleClock);
    for (int c = 0; c < 3; ++c) {
      Tone(*all, c, 1000);
      Att(*all, c, 0);
    }
    Noise(*all, 4);
    Att(*all, 3, 0);
    const auto x = RenderStereo(*all, 1000);
    double peak = 0;
    for (double s : x.left) peak = Negates(v) ? std::min(peak, s) : std::max(peak, s);
    EXPECT_EQ(peak, Negates(v) ? -32767 : 32767) << "variant " << v;
  }
}

TEST_F(SN76496, NoiseShiftRateFollowsControl) {
  // Periodic noise shows one high bit per 15 shifts (16 on the Sega PSG).
  struct Case {
    int control;
    int samples_per_shift;
  } cases[] = {{0, 32}, {1, 64}, {2, 128}};
  for (int v : {0, 3}) {
    const int length = SegaStyle(v) ? 16 : 15;
    for (const Case& c : cases) {
      auto chip = Make(v, kSampleClock);
      Noise(*chip, c.control);
      Att(*chip, 3, 0);
      const std::vector<double> x = Left(*chip, unsigned(4 * length * c.samples_per_shift));
      std::vector<size_t> rises;
      for (size_t i = 1; i < x.size(); ++i)
        if (x[i] > 0 && x[i - 1] == 0) rises.push_back(i);
      ASSERT_GE(rises.size(), 2u) << "variant " << v << " control " << c.control;
      EXPECT_EQ(rises[1] - rises[0], size_t(length * c.samples_per_shift))
          << "variant " << v << " control " << c.control;
      size_t run = 0;
      while (x[rises[0] + run] > 0) ++run;
      EXPECT_EQ(run, size_t(c.samples_per_shift)) << "variant " << v << " control " << c.control;
    }
  }
}

TEST_F(SN76496, NoiseFromToneThreeShiftsOncePerToneCycle) {
  auto chip = Make(0, kSampleClock);
  Tone(*chip, 2, 5);
  Noise(*chip, 3);  // periodic, clocked by tone 3
  Att(*chip, 3, 0);
  const std::vector<double> x = RenderStereo(*chip, 2000).left;
  std::vector<size_t> rises;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i] > 0 && x[i - 1] == 0) rises.push_back(i);
  ASSERT_GE(rises.size(), 2u);
  EXPECT_EQ(rises[1] - rises[0], 15u * 10u);

  // A later tone 3 period change moves the noise clock with it.
  Tone(*chip, 2, 8);
  const std::vector<double> y = RenderStereo(*chip, 2000).left;
  rises.clear();
  for (size_t i = 1; i < y.size(); ++i)
    if (y[i] > 0 && y[i - 1] == 0) rises.push_back(i);
  ASSERT_GE(rises.size(), 2u);
  EXPECT_EQ(rises[1] - rises[0], 15u * 16u);
}

TEST_F(SN76496, NoiseShiftRegisterLengthPerVariant) {
  // Sequence lengths of the feedback shift register: the TI and NCR parts
  // use 15 bits (white noise 2^15 - 1 long), the Sega PSG 16 bits with taps
  // 0 and 3 (white noise 57337 long).
  struct Case {
    int variant;
    size_t periodic, white;
  } cases[] = {{0, 15, 32767}, {1, 15, 32767}, {2, 15, 32767}, {3, 16, 57337},
               {4, 16, 57337}, {5, 16, 57337}, {6, 15, 32767}};
  for (const Case& c : cases) {
    auto p = Make(c.variant, kSampleClock);
    EXPECT_EQ(SequencePeriod(NoiseBits(*p, false, 200), 100), c.periodic) << c.variant;
    auto w = Make(c.variant, kSampleClock);
    const std::vector<uint8_t> bits = NoiseBits(*w, true, 3 * 57337);
    EXPECT_EQ(SequencePeriod(bits, 60000), c.white) << c.variant;
    size_t ones = 0;
    for (uint8_t b : bits) ones += b;
    EXPECT_NEAR(double(ones) / double(bits.size()), 0.5, 0.02) << c.variant;
  }
}

TEST_F(SN76496, NoiseControlWriteRestartsTheShiftRegister) {
  // The NCR 8496 restarts only when the white/periodic bit changes, and only
  // on a latch byte.
  struct Case {
    int variant;
    int second_control;  // written after 64 shifts of white noise (control 4)
    bool restarts;
  } cases[] = {{0, 4, true}, {1, 4, true}, {3, 5, true}, {5, 4, true},
               {6, 4, false}, {6, 5, false}, {6, 0, true}};
  constexpr unsigned kSpan = 64 * 32;  // 64 shifts at control 4
  for (const Case& c : cases) {
    auto chip = Make(c.variant, kSampleClock);
    Noise(*chip, 4);
    Att(*chip, 3, 0);
    const std::vector<double> first = Left(*chip, kSpan);
    Noise(*chip, c.second_control);
    Noise(*chip, 4);  // same white rate again, so both spans compare
    const std::vector<double> second = Left(*chip, kSpan);
    EXPECT_EQ(first == second, c.restarts) << "variant " << c.variant << " then " << c.second_control;
  }

  // A data byte to the noise control restarts every part but the NCR 8496.
  for (int v : {0, 6}) {
    auto chip = Make(v, kSampleClock);
    Noise(*chip, 4);
    Att(*chip, 3, 0);
    const std::vector<double> first = Left(*chip, kSpan);
    chip->Write(0xE4);
    chip->Write(0x04);
    EXPECT_EQ(first == Left(*chip, kSpan), v != 6) << "variant " << v;
  }
}

TEST_F(SN76496, GameGearStereoRoutesEachChannel) {
  struct Case {
    int variant;
    int stereo;
    bool tone1_left, tone1_right, tone2_left, tone2_right;
  } cases[] = {
      {3, 0x01, true, false, true, false},   // coarse: any left bit sends all left
      {5, 0x01, true, false, false, false},  // per channel
      {5, 0x21, true, false, false, true},
      {5, 0x13, true, true, true, false},
      {4, 0x20, false, true, false, true},
      {5, 0xFF, true, true, true, true},
      {3, 0x00, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto solo = [&](int channel) {
      auto chip = Make(c.variant, kSampleClock);
      Tone(*chip, channel, 1000);
      Att(*chip, channel, 0);
      chip->WriteStereo(c.stereo);
      return RenderStereo(*chip, 16);
    };
    const Stereo t1 = solo(0), t2 = solo(1);
    const auto on = [](double s) { return s != 0; };
    EXPECT_EQ(on(t1.left[8]), c.tone1_left) << c.variant << " " << c.stereo;
    EXPECT_EQ(on(t1.right[8]), c.tone1_right) << c.variant << " " << c.stereo;
    EXPECT_EQ(on(t2.left[8]), c.tone2_left) << c.variant << " " << c.stereo;
    EXPECT_EQ(on(t2.right[8]), c.tone2_right) << c.variant << " " << c.stereo;
  }
}

TEST_F(SN76496, StereoWriteUpdatesChannelView) {
  auto chip = Make(5);
  Att(*chip, 0, 0);
  Att(*chip, 1, 2);
  chip->WriteStereo(0x21);  // tone 1 left only (bit 0), tone 2 right only (bit 5)
  const ssChannelInfo* t1 = chip->GetChannelInfo(0);
  const ssChannelInfo* t2 = chip->GetChannelInfo(1);
  const ssChannelInfo* t3 = chip->GetChannelInfo(2);
  EXPECT_EQ(t1->pan, 1);
  EXPECT_EQ(t1->flags, 0x8080u);
  EXPECT_EQ(t1->levels[0], 120);
  EXPECT_EQ(t1->levels[1], 0);
  EXPECT_EQ(t2->pan, 19);
  EXPECT_EQ(t2->flags, 0x8008u);
  EXPECT_EQ(t2->levels[0], 0);
  EXPECT_EQ(t2->levels[1], 104);
  // Neither bit: pan and flags stay.
  EXPECT_EQ(t3->pan, 10);
  EXPECT_EQ(t3->flags, 0x8088u);
  chip->WriteStereo(0x11);
  EXPECT_EQ(t1->pan, 10);
  EXPECT_EQ(t1->flags, 0x8088u);
  EXPECT_EQ(t1->levels[1], 120);
}

TEST_F(SN76496, MutedChannelKeepsRunning) {
  auto setup = [](ssSN76496& chip) {
    Tone(chip, 0, 300);
    Att(chip, 0, 0);
    Tone(chip, 1, 77);
    Att(chip, 1, 4);
    Noise(chip, 5);
    Att(chip, 3, 2);
  };
  auto muted = Make(0), plain = Make(0);
  setup(*muted);
  setup(*plain);
  muted->SetMuteMask(0x1);
  const auto a = RenderStereo(*muted, 3000);
  const auto b = RenderStereo(*plain, 3000);
  EXPECT_NE(a.left, b.left);
  // Tone 1 is gone: what is left matches a chip without tone 1.
  auto without = Make(0);
  setup(*without);
  Att(*without, 0, 15);
  EXPECT_EQ(a.left, RenderStereo(*without, 3000).left);
  // After unmuting, the muted chip is in step with the one never muted.
  muted->SetMuteMask(0);
  EXPECT_EQ(RenderStereo(*muted, 3000).left, RenderStereo(*plain, 3000).left);

  auto silent = Make(0);
  setup(*silent);
  silent->SetMuteMask(0xF);
  EXPECT_EQ(sigtest::PeakToPeak(RenderStereo(*silent, 2000).left), 0);
}

TEST_F(SN76496, LongSliceMatchesShortSlices) {
  auto setup = [](ssSN76496& chip) {
    for (int c = 0; c < 3; ++c) {
      Tone(chip, c, 1 + 300 * c);
      Att(chip, c, c);
    }
    Noise(chip, 6);
    Att(chip, 3, 1);
  };
  UseOutputRate(192000);
  auto one = Make(2, 500000, 192000), many = Make(2, 500000, 192000);
  setup(*one);
  setup(*many);
  constexpr unsigned kFrames = 192000;  // one second in a single slice
  const std::vector<int32_t> whole = RenderRaw(*one, kFrames);
  std::vector<int32_t> pieces;
  for (unsigned done = 0; done < kFrames; done += 960) {
    const auto part = RenderRaw(*many, 960);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(whole, pieces);
}

TEST_F(SN76496, ChannelViewFollowsWrites) {
  auto chip = Make(0);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "SN76496 TONE 1 ");
  EXPECT_STREQ(chip->GetChannelInfo(2)->name, "SN76496 TONE 3 ");
  EXPECT_STREQ(chip->GetChannelInfo(3)->name, "SN76496 NOISE ");
  EXPECT_EQ(chip->GetChannelInfo(4), nullptr);
  EXPECT_EQ(chip->GetChannelInfo(-1), nullptr);
  EXPECT_EQ(chip->GetChannelCount(), 4);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);

  ssChannelInfo* t1 = chip->GetChannelInfo(0);
  Tone(*chip, 0, 254);  // 440.4 Hz
  EXPECT_EQ(t1->note, 57);
  Tone(*chip, 0, 127);  // an octave up
  EXPECT_EQ(t1->note, 69);
  Tone(*chip, 0, 0);
  EXPECT_EQ(t1->note, 127);
  Att(*chip, 0, 3);
  EXPECT_EQ(t1->status, 255);
  EXPECT_EQ(t1->levels[0], 96);
  EXPECT_EQ(t1->levels[1], 96);
  t1->status = 0x7F;  // the view took the key-on event
  Att(*chip, 0, 15);
  EXPECT_EQ(t1->status, 0);
  EXPECT_EQ(t1->levels[0], 0);

  struct Name {
    int variant;
    const char* tone1;
  } names[] = {{1, "SN76489 TONE 1 "}, {2, "SN76489A TONE 1 "}, {4, "SEGA PSG TONE 1 "},
               {6, "NCR8496 TONE 1 "}, {9, "SN76496 TONE 1 "}};
  for (const Name& n : names) {
    ssSN76496 c(n.variant);
    c.Init(kNtscClock, kRate);
    EXPECT_STREQ(c.GetChannelInfo(0)->name, n.tone1);
  }
}

TEST_F(SN76496, RegistersLatchAndDump) {
  auto chip = Make(0);
  chip->Write(0x8A);  // tone 1 low bits 0xA
  chip->Write(0x3F);  // data byte: high six bits
  chip->Write(0xB5);  // tone 2 attenuation 5
  chip->Write(0x07);  // data byte to the latched attenuation
  chip->Write(0xE5);  // noise control
  EXPECT_EQ(chip->GetRegister(0), 0x3FA);
  EXPECT_EQ(chip->GetRegister(3), 7);
  EXPECT_EQ(chip->GetRegister(6), 5);

  uint8_t buf[40];
  std::memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(chip->DumpRegisters(buf, 40, 0), 32);
  EXPECT_EQ(buf[0], 0xFA);
  EXPECT_EQ(buf[1], 0x03);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[12], 7);
  EXPECT_EQ(buf[24], 5);
  EXPECT_EQ(buf[32], 0xEE);
  EXPECT_EQ(chip->DumpRegisters(buf, 40, 30), 2);
  EXPECT_EQ(chip->DumpRegisters(buf, 40, 32), 0);
  EXPECT_EQ(chip->DumpRegisters(buf, 3, 0), 3);

  // A data byte before any latch goes to register 0 (3 on the Sega PSG).
  auto ti = Make(0);
  ti->Write(0x05);
  EXPECT_EQ(ti->GetRegister(0), 0x50);
  auto sega = Make(3);
  sega->Write(0x05);
  EXPECT_EQ(sega->GetRegister(3), 5);
  EXPECT_EQ(sega->GetRegister(0), 0);
}

TEST_F(SN76496, ChipStartsSilent) {
  for (int v : kVariants) {
    auto chip = Make(v);
    Tone(*chip, 0, 100);
    const auto x = RenderStereo(*chip, 1000);
    EXPECT_EQ(sigtest::PeakToPeak(x.left), 0) << v;
    EXPECT_EQ(x.left[0], 0) << v;
  }
}

class SN76496RealChip : public SN76496 {
 protected:
  void SetUp() override {
    SN76496::SetUp();
    ssSetDirectDeviceManager(&manager_);
  }
  ssFakeDirectDeviceManager manager_;
};

TEST_F(SN76496RealChip, TakesTheFirstDeviceKindInOrder) {
  ssRecordingDirectDevice* alt = manager_.AddDevice(SS_DEV_SN76489_ALT, kNtscClock);
  ssRecordingDirectDevice* sn89 = manager_.AddDevice(SS_DEV_SN76489, kNtscClock);
  manager_.AddDevice(SS_DEV_SN76489, 4000000);
  {
    auto first = Make(0);
    EXPECT_EQ(first->GetDirectDevice(), sn89);
    EXPECT_STREQ(first->GetChannelInfo(0)->name, "SN76496 TONE 1*");
    EXPECT_STREQ(first->GetChannelInfo(3)->name, "SN76496 NOISE*");
    auto second = Make(0);
    EXPECT_EQ(second->GetDirectDevice(), alt);
    auto third = Make(0);
    EXPECT_EQ(third->GetDirectDevice(), nullptr);
    EXPECT_STREQ(third->GetChannelInfo(0)->name, "SN76496 TONE 1 ");
    // A second Init keeps the device it has.
    first->Init(kNtscClock, kRate);
    EXPECT_EQ(first->GetDirectDevice(), sn89);
  }
  EXPECT_EQ(manager_.released, 2);

  ssRecordingDirectDevice* sn96 = manager_.AddDevice(SS_DEV_SN76496, kNtscClock);
  auto chip = Make(3);
  EXPECT_EQ(chip->GetDirectDevice(), sn96);
}

TEST_F(SN76496RealChip, MirrorsWritesAndMutesOnTheDevice) {
  ssRecordingDirectDevice* dev = manager_.AddDevice(SS_DEV_SN76489, kNtscClock);
  auto chip = Make(1);
  ASSERT_EQ(chip->GetDirectDevice(), dev);
  EXPECT_TRUE(dev->writes.empty());

  using W = std::vector<std::pair<int, int>>;
  chip->Write(0x8E);  // tone 1 latch
  chip->Write(0x0F);  // tone 1 data
  chip->Write(0x92);  // tone 1 attenuation 2
  chip->Write(0xE4);  // noise control
  chip->WriteStereo(0x0F);  // not a register of the chip
  EXPECT_EQ(dev->writes, (W{{0, 0x8E}, {0, 0x0F}, {0, 0x92}, {0, 0xE4}}));

  // The real chip sounds: nothing is rendered.
  const auto raw = RenderRaw(*chip, 64);
  for (int32_t s : raw) ASSERT_EQ(s, 0);

  dev->writes.clear();
  chip->SetMuteMask(0x9);  // tone 1 and noise
  EXPECT_EQ(dev->writes, (W{{0, 0x9F}, {0, 0xFF}}));
  chip->SetMuteMask(0xB);  // tone 2 newly muted
  EXPECT_EQ(dev->writes, (W{{0, 0x9F}, {0, 0xFF}, {0, 0xBF}}));
  dev->writes.clear();
  chip->SetMuteMask(0x8);  // unmuting sends nothing
  EXPECT_TRUE(dev->writes.empty());

  // Attenuation writes of a muted channel go out at full attenuation, and
  // the view shows what the chip was sent.
  chip->Write(0xF3);
  chip->Write(0xD1);
  EXPECT_EQ(dev->writes, (W{{0, 0xFF}, {0, 0xD1}}));
  EXPECT_EQ(chip->GetChannelInfo(3)->levels[0], 0);
  EXPECT_EQ(chip->GetChannelInfo(2)->levels[0], 112);
}

}  // namespace
