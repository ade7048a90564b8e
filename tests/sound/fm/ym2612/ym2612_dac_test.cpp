// The YM2612's DAC: heard on the classic and fmx engines, its channel
// record, the DAC write handler of drivers that play it themselves, and the
// fmx mixing level.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "sound/fm/ym2612.h"
#include "sound/fm/ym2612_fmx.h"
#include "tests/sound/fm/ym2612/opn2_fixture.h"

using namespace opn2test;

namespace {

using Writes = std::vector<std::pair<int, int>>;

// A square wave through the DAC: `half` output frames at 0x80 + swing,
// then `half` at 0x80 - swing, for `frames` frames.
std::vector<double> PlaySquare(ssYM2612& chip, unsigned half, unsigned frames, int swing = 0x60) {
  // The loop renders whole half periods and can overshoot, so the result is trimmed at the end:
  // with `half` 50, 32768 frames take 656 passes and 32800 rendered frames.
  std::vector<double> x;
  bool high = true;
  while (x.size() < frames) {
    Reg(chip, 0x2A, high ? 0x80 + swing : 0x80 - swing);
    const auto part = RenderMix(chip, half);
    x.insert(x.end(), part.begin(), part.end());
    high = !high;
  }
  x.resize(frames);
  return x;
}

}  // namespace

TEST(YM2612Dac, SamplesWrittenTo0x2APlayOnOutput0) {
  for (const Kind& k : kDacKinds) {
    for (unsigned half : {50u, 80u}) {
      auto chip = Make(k);
      Regs(*chip, {{0x1B6, 0xC0}, {0x2B, 0x80}});
      const auto x = WithoutDc(PlaySquare(*chip, half, 32768));
      // One period is a high half plus a low half, so halves of 50 and 80 frames must peak at
      // kRate / 100 and kRate / 160.
      const double expected = kRate / (2.0 * half);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 32768), expected), 0.0, 5.0) << k.name << " half " << half;
      EXPECT_GT(Peak(x), 1000.0) << k.name;
      // The DAC off: the samples are not heard.
      Reg(*chip, 0x2B, 0x00);
      EXPECT_LT(Energy(WithoutDc(PlaySquare(*chip, half, 4096))), Energy(x) / 50) << k.name;
      // Muted with channel 6.
      Reg(*chip, 0x2B, 0x80);
      chip->SetMuteMask(1ull << 5);
      EXPECT_LT(Energy(WithoutDc(PlaySquare(*chip, half, 4096))), Energy(x) / 50) << k.name;
    }
  }
}

TEST(YM2612Dac, RecordFollowsTheSamplesAndTheEnable) {
  for (const Kind& k : kKinds) {
    auto chip = Make(k);
    ssChannelInfo& dac = *chip->GetChannelInfo(chip->GetDacRecord());
    Reg(*chip, 0x2A, 0xC0);
    EXPECT_EQ(dac.status, 0) << "DAC off: " << k.name;
    Reg(*chip, 0x2B, 0x80);
    // A marker set by hand: writing 0x2B again with the same value is no change of the enable, so
    // the marker must survive it.
    dac.status = 0x85;
    Reg(*chip, 0x2B, 0x80);
    EXPECT_EQ(dac.status, 0x85) << "0x2B unchanged";
    Reg(*chip, 0x1B6, 0x80);
    Reg(*chip, 0x2A, 0xC0);
    EXPECT_EQ(dac.status, 255);
    EXPECT_EQ(dac.note, 57);
    // The sample 0xC0 lies 0x40 above the centre value 0x80, and that shows as the level; pan 1
    // comes from 0x1B6 = 0x80, left only.
    EXPECT_EQ(dac.levels[0], 0x40);
    EXPECT_EQ(dac.pan, 1);
    // Another marker, so that the 0x80 below can only come from the write: a sample at the centre
    // releases the record, and further down so does switching the DAC off.
    dac.status = 0x81;
    Reg(*chip, 0x2A, 0x80);
    EXPECT_EQ(dac.status, 0x80) << k.name;
    Reg(*chip, 0x2A, 0x10);
    dac.status = 0x81;
    Reg(*chip, 0x2B, 0x00);
    EXPECT_EQ(dac.status, 0x80) << k.name;
  }
}

TEST(YM2612Dac, WriteHandlerTakesTheDacAndChannel6Pan) {
  for (const Kind& k : kKinds) {
    auto chip = Make(k);
    Writes got;
    chip->SetDacWriteHandler([&got](int reg, int data) { got.emplace_back(reg, data); });
    ssChannelInfo& dac = *chip->GetChannelInfo(chip->GetDacRecord());
    Regs(*chip, {{0x2B, 0x80}, {0x2A, 0xF0}, {0x1B6, 0x40}, {0xB6, 0x80}, {0x1B5, 0x80}});
    // Three of the five writes reach the handler. Channel 6's pan arrives as 0xB6, without the
    // bank bit, so channel 3's own 0xB6 and channel 5's 0x1B5 have to be held back.
    EXPECT_EQ(got, Writes({{0x2B, 0x80}, {0x2A, 0xF0}, {0xB6, 0x40}})) << k.name;
    EXPECT_EQ(dac.status, 0) << k.name;
    EXPECT_EQ(dac.pan, 19) << "the view still follows 0x1B6";
    EXPECT_EQ(chip->GetRegister(0x2A), 0xF0);
    if (auto* fmx = dynamic_cast<ssym2612_fmx*>(chip.get())) {
      // The core never gets the samples while the DAC is on.
      EXPECT_TRUE(fmx->FmxChip().DacEnabled());
      EXPECT_EQ(fmx->FmxChip().DacData(), 0);
      Reg(*chip, 0x2B, 0x00);
      Reg(*chip, 0x2A, 0xC0);
      // Once the DAC is off the core does take the sample, with its top bit flipped and then
      // doubled: 0xC0 ^ 0x80 = 0x40, stored as 0x80.
      EXPECT_EQ(fmx->FmxChip().DacData(), (0xC0 ^ 0x80) << 1);
    }
    // A null handler gives the samples back to the chip: nothing more lands in `got`, and the
    // record is keyed again.
    chip->SetDacWriteHandler(nullptr);
    got.clear();
    Regs(*chip, {{0x2B, 0x80}, {0x2A, 0xF0}});
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(dac.status, 255);
  }
}

TEST(YM2612Dac, FmxMixesAtOnePointFourTimesTheLevel) {
  auto fmx = Make({SS_ENGINE_FMX, 0, "fmx"});
  fmx->SetVolume(0, 0, 100);
  EXPECT_EQ(fmx->GetVolume(0, 0), 140);
  // The factor keeps the sign: 100 becomes 140 and -50 becomes -70, while the classic chip below
  // returns the value as set.
  fmx->SetVolume(0, 0, -50);
  EXPECT_EQ(fmx->GetVolume(0, 0), -70);
  auto classic = Make({SS_ENGINE_CLASSIC, 0, "classic"});
  classic->SetVolume(0, 0, 100);
  EXPECT_EQ(classic->GetVolume(0, 0), 100);
}
