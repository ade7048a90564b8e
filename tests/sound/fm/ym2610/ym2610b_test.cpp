// The YM2610B: six FM channels, its own engine slot, real-chip rules with
// the carrier level offset, and what its engine gets beside a stream module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"
#include "sound/fm/ym2610b.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"

using namespace opnbtest;

namespace {

using Writes = std::vector<std::pair<int, int>>;
using SpyB = Spy<ssYM2610B>;

std::unique_ptr<ssYM2610B> MakeB(const Roms* roms = nullptr) {
  ResetSettings();
  auto chip = std::make_unique<ssYM2610B>(1, 2, 0, ssTaskChipSettings());
  if (roms) chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms->a.data(), roms->a.size(), roms->b.data(), roms->b.size());
  else chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

struct YM2610BRealChip : opntest::RealChipTest {
  void SetUp() override { ResetSettings(); }
};

}  // namespace

TEST(YM2610B, SixFmChannelsSixteenRecordsAndTheirTones) {
  auto chip = MakeB();
  ASSERT_TRUE(chip->HasEngine());
  EXPECT_EQ(chip->GetName(), "YM2610B");
  EXPECT_EQ(chip->GetChannelCount(), 16);
  EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), "YM2610B FM Ch1");
  EXPECT_EQ(std::string(chip->GetChannelInfo(5)->name), "YM2610B FM Ch6");
  EXPECT_EQ(std::string(chip->GetChannelInfo(6)->name), "YM2610B SSG ChA");
  EXPECT_EQ(std::string(chip->GetChannelInfo(9)->name), "YM2610B ADPCM-A Ch1");
  EXPECT_EQ(std::string(chip->GetChannelInfo(15)->name), "YM2610B ADPCM-B");
  EXPECT_EQ(chip->GetChannelInfo(16), nullptr);
  // One YM2610B engine at a time.
  chip.reset();
  for (int c : {0, 3, 5}) {
    auto one = MakeB();
    opnbtest::SineVoice(*one, c, 4, 1038, true);
    const auto x = RenderMix(*one, 65536);
    EXPECT_NEAR(Cents(PeakFrequency(x, kRate), OpnbHz(4, 1038)), 0.0, 5.0) << c;
    EXPECT_EQ(one->GetChannelInfo(c)->status, 255) << c;
  }
  chip = MakeB();
  EXPECT_EQ(chip->EngineMask(1ull << 15), 1u << ssYM2610::kEngineAdpcmB);
  EXPECT_EQ(chip->EngineMask(1ull << 9), 1u << ssYM2610::kEngineAdpcmAShift);
  EXPECT_EQ(chip->EngineMask(0x3F), 0x3Fu);
  // Port 1 reads the SSG below 16 and 0 above.
  Reg(*chip, 0x03, 0x0A);
  chip->Write(0, 0x03);
  EXPECT_EQ(chip->Read(1), 0x0A);
  chip->Write(0, 0x30);
  EXPECT_EQ(chip->Read(1), 0);
}

TEST(YM2610B, OwnEngineSlotBesideAYM2610) {
  const Roms roms;
  auto b = MakeB(&roms);
  auto a = Make(SS_ENGINE_FMSYN);
  EXPECT_TRUE(b->HasEngine());
  EXPECT_TRUE(a->HasEngine());
  auto second = std::make_unique<ssYM2610B>(1, 2, 0, ssTaskChipSettings());
  EXPECT_FALSE(second->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms.a.data(), roms.a.size(), roms.b.data(), roms.b.size()));
  opnbtest::SineVoice(*second, 0, 4, 1038, true);
  KeyAdpcmB(*second, 0x4000);
  EXPECT_EQ(Peak(RenderMix(*second, 1024)), 0.0);
  EXPECT_EQ(Peak(RenderMix(*b, 1024)), 0.0);
  // ADPCM of the chip with the engine plays from its ROM.
  KeyAdpcmB(*b, 0x4000);
  EXPECT_GT(Peak(RenderMix(*b, 4096)), 1000.0);
  b.reset();
  EXPECT_TRUE(MakeB()->HasEngine());
}

TEST_F(YM2610BRealChip, AsksForAYM2610BFirstAndOffsetsCarriers) {
  ssSetDirectDeviceManager(&manager_);
  device_ = log_.device = manager_.AddDevice(SS_DEV_YM2610B, kClock);
  auto chip = std::make_unique<SpyB>(1, 2, 0, ssTaskChipSettings());
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  ASSERT_FALSE(manager_.asked.empty());
  EXPECT_EQ(manager_.asked[0], std::make_pair(int(SS_DEV_YM2610B), int(kClock)));
  EXPECT_EQ(chip->RealChip().GetDirectDevice(), device_);
  Sent();
  // Algorithm 7 on channel 1: every operator a carrier.
  Reg(*chip, 0xB0, 7);
  chip->SetRealChipFmGain(10);
  Regs(*chip, {{0x40, 0x10}, {0x44, 0x7A}});
  EXPECT_EQ(Sent(), Writes({{0x40, 0}, {0x44, 0}, {0x48, 0}, {0xB0, 7}, {0x40, 0x1A}, {0x44, 127}}));
  chip->SetRealChipFmGain(-20);
  Regs(*chip, {{0x48, 0x30}, {0x4C, 0x05}});
  EXPECT_EQ(Sent(), Writes({{0x48, 0x1C}, {0x4C, 0}}));
  // A change to algorithm 4 re-sends the two new modulators unchanged.
  Reg(*chip, 0xB0, 4);
  EXPECT_EQ(Sent(), Writes({{0x40, 0x10}, {0x44, 0x7A}, {0xB0, 4}}));
  // The key register of channel 6 while it is muted; 0x29-0x2F stay here;
  // no pan forcing.
  chip->SetMuteMask(1ull << 5);
  Sent();
  chip->SetStereo(false);
  Regs(*chip, {{0x28, 0xF6}, {0x29, 0x80}, {0x2D, 0}, {0x1B6, 0x40}});
  EXPECT_EQ(Sent(), Writes({{0x28, 0x06}, {0x1B6, 0x40}}));
  // Muted ADPCM-A 1 (bit 9) and ADPCM-B (bit 15).
  chip->SetMuteMask((1ull << 9) | (1ull << 15));
  Sent();
  Regs(*chip, {{0x100, 0x3F}, {0x10, 0x80}});
  EXPECT_EQ(Sent(), Writes({{0x100, 0x3E}, {0x10, 0}}));
}

TEST_F(YM2610BRealChip, StreamEngineGetsKeysAndPart2ButNoAdpcmB) {
  stream_.present_kinds = SS_REAL_OPN3L;
  ssRomeoStream::SetInstance(&stream_);
  auto chip = std::make_unique<SpyB>(1, 2, 1, ssTaskChipSettings());
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  ASSERT_TRUE(chip->RealChip().IsRomeoBound());
  chip->engine.clear();
  stream_.writes.clear();
  Regs(*chip, {{0x28, 0xF1}, {0x10, 0x80}, {0x19, 0x40}, {0x1B, 0xFF}, {0x08, 0x0F}, {0x100, 0x01}, {0x1B4, 0xC0}});
  EXPECT_EQ(chip->engine, Writes({{0x28, 0xF1}, {0x100, 0x01}, {0x1B4, 0xC0}}));
  // The module gets the ADPCM-B registers and the SSG, not part-2 0x00.
  EXPECT_EQ(stream_.writes.size(), 2u * 6u);
  // Without a real chip the offset is still kept (the module is no full
  // YM2608); a second chip without the flag does not touch the stream.
  chip->SetRealChipFmGain(3);
  EXPECT_EQ(chip->GetRealChipFmGain(), 3);
}
