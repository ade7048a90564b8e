// The YM2612 on its five classes: factory and names, FM pitch, the "_ex"
// slot view and its muting, port reads, real hardware and the engine pools.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym2612_fmx.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "tests/sound/fm/ym2612/opn2_fixture.h"

using namespace opn2test;

namespace {
using Writes = std::vector<std::pair<int, int>>;
}  // namespace

TEST(YM2612, FactoryClassesNamesAndChannels) {
  const char* names[3] = {"YM2612", "YM3438", "YMF276"};
  for (const Kind& k : kKinds) {
    for (int model = 0; model < 3; ++model) {
      auto chip = Make(k, model);
      EXPECT_TRUE(chip->HasEngine()) << k.name;
      EXPECT_EQ(chip->GetName(), names[model]);
      const bool ex = k.variant == 1;
      EXPECT_EQ(chip->IsSlotView(), ex) << k.name;
      EXPECT_EQ(chip->GetChannelCount(), ex ? 9 : 6) << k.name;
      // The index equal to the channel count is the first one out of range and has to give null.
      EXPECT_EQ(chip->GetChannelInfo(ex ? 9 : 6), nullptr);
      const std::string n = names[model];
      EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), n + " Ch1");
      // In the slot view channel 3 takes records 2-5, one per slot, which pushes channels 4-6 up
      // to records 6-8; the plain view has one record per channel.
      EXPECT_EQ(std::string(chip->GetChannelInfo(2)->name), ex ? n + " Ch3 SLOT1" : n + " Ch3");
      if (ex) {
        EXPECT_EQ(std::string(chip->GetChannelInfo(5)->name), n + " Ch3 SLOT4");
        EXPECT_EQ(std::string(chip->GetChannelInfo(6)->name), n + " Ch4");
        EXPECT_EQ(std::string(chip->GetChannelInfo(8)->name), n + " Ch6");
      }
      EXPECT_EQ(chip->GetOutputCount(), 1);
      EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
      // A tick is 72 cycles of the halved clock, which is the same as 144 master clocks per
      // sample, the divisor the fmx chip rate uses below.
      EXPECT_DOUBLE_EQ(chip->GetTick(), 72.0 / (kClock / 2));
    }
  }
  auto fmx = Make({SS_ENGINE_FMX, 1, "fmx"});
  EXPECT_NE(dynamic_cast<ssym2612_fmx*>(fmx.get()), nullptr);
  EXPECT_FALSE(fmx->IsSlotView()) << "fmx has no _ex variant";
  EXPECT_EQ(dynamic_cast<ssym2612_fmx&>(*fmx).GetChipRate(), kClock / 144);
  // The ini key picks the engine.
  for (int type : {1, 4}) {
    ResetSettings();
    ssSoundTask::GetInstance().GetSettings().ym2612_type = type;
    // SS_ENGINE_SETTING leaves the choice to ym2612_type. Variant 1 is asked for both times, so
    // type 1 must give the classic "_ex" class and type 4 the fmx class. Both casts are checked on
    // each pass, so a wrong class fails twice.
    std::unique_ptr<ssYM2612> chip(ssYM2612::Create(1, 2, 0, SS_ENGINE_SETTING, ssTaskChipSettings(), 1));
    EXPECT_EQ(dynamic_cast<ssym2612_classic_ex*>(chip.get()) != nullptr, type == 1);
    EXPECT_EQ(dynamic_cast<ssym2612_fmx*>(chip.get()) != nullptr, type == 4);
  }
}

TEST(YM2612, FmToneFollowsBlockAndFNumber) {
  struct Case {
    int channel, block, fnum;
  } cases[] = {{0, 4, 1038}, {2, 2, 1200}, {3, 5, 700}, {5, 3, 1700}};
  for (const Kind& k : kKinds) {
    for (const Case& c : cases) {
      auto chip = Make(k);
      opn2test::SineVoice(*chip, c.channel, c.block, c.fnum);
      const auto x = WithoutDc(RenderMix(*chip, 65536));
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate), Opn2Hz(c.block, c.fnum)), 0.0, 5.0)
          << k.name << " channel " << c.channel;
      EXPECT_GT(Peak(x), 1000.0) << k.name;
      // Channels from index 3 up sit three records higher in the slot view: channel index 5 is
      // record 8 there, but record 5 in the plain one.
      const int record = k.variant && c.channel >= 3 ? c.channel + 3 : c.channel;
      const ssChannelInfo* info = chip->GetChannelInfo(record);
      EXPECT_EQ(info->status, 255) << k.name;
      // Record 2 is just SLOT1 in the slot view, so neither the channel's note nor a mute of the
      // whole channel can be checked through it.
      if (k.variant && c.channel == 2) continue;  // shown by slot
      // GetNote takes block and F-number packed in one word, the block from bit 11 up: block 4
      // with F-number 1038 is 4 * 2048 + 1038 = 9230.
      EXPECT_EQ(info->note, chip->GetNote(c.block * 2048 + c.fnum));
      // Muted, it falls silent.
      chip->SetMuteMask(1ull << record);
      EXPECT_LT(Energy(WithoutDc(RenderMix(*chip, 4096))), Energy(x) / 50) << k.name;
    }
  }
}

TEST(YM2612, SlotViewKeysMutesAndNotesChannel3BySlot) {
  for (int engine : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC}) {
    ResetSettings();
    std::unique_ptr<ssYM2612> made;
    // Points into the spy that `made` owns, so it is valid just as long as `made` holds that chip.
    // The two spies are different types, hence the pointer taken in each branch.
    Writes* writes;
    if (engine == SS_ENGINE_FMSYN) {
      auto* s = new Spy<ssym2612_fmsyn_ex>(1, 2, ssTaskChipSettings());
      writes = &s->engine;
      made.reset(s);
    } else {
      auto* s = new Spy<ssym2612_classic_ex>(1, 2, ssTaskChipSettings());
      writes = &s->engine;
      made.reset(s);
    }
    ssYM2612& chip = *made;
    chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    chip.SetMuteMask(1ull << 3);  // SLOT2
    // Drops what Init and the mute sent, so that the comparison below sees the key write alone.
    writes->clear();
    Reg(chip, 0x28, 0xF2);
    // Bits 4-7 of the key write are SLOT1-SLOT4. Muting SLOT2 clears bit 5, so 0xF2 reaches the
    // engine as 0xD2, while the records below still show all four slots as keyed.
    EXPECT_EQ(*writes, Writes({{1, 0xD2}})) << engine;
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(chip.GetChannelInfo(r)->status, 255) << r;
    Reg(chip, 0x28, 0x02);
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(chip.GetChannelInfo(r)->status, 0x80) << r;
    // The engine mask keeps channel 3 on; channels 4-6 move down.
    EXPECT_EQ(chip.EngineMask(0x3C), 0u);
    // Bit 6 of the view's mask is channel 4, which is bit 3 for the engine. The slot bits have no
    // place in that mask; a muted slot is silenced through its key bit, as above.
    EXPECT_EQ(chip.EngineMask(1ull << 6), 1u << 3);
    // Per-slot F-numbers: 0xA9 SLOT1, 0xAA SLOT2, 0xA8 SLOT3; 0xA2 SLOT4.
    Regs(chip, {{0x27, 0x40}, {0xAD, 0x22}, {0xA9, 0x0E}, {0xAE, 0x2A}, {0xAA, 0x0E}, {0xAC, 0x1A}, {0xA8, 0x0E},
                {0xA6, 0x12}, {0xA2, 0x0E}});
    // High bytes are written before low ones, because the chip latches the high byte until the low
    // one arrives. The four words share F-number 0x20E and differ in block: 0x220E is block 4,
    // 0x2A0E block 5, 0x1A0E block 3 and 0x120E block 2.
    EXPECT_EQ(chip.GetChannelInfo(2)->note, chip.GetNote((0x22 << 8) + 0x0E));
    EXPECT_EQ(chip.GetChannelInfo(3)->note, chip.GetNote((0x2A << 8) + 0x0E));
    EXPECT_EQ(chip.GetChannelInfo(4)->note, chip.GetNote((0x1A << 8) + 0x0E));
    EXPECT_EQ(chip.GetChannelInfo(5)->note, chip.GetNote((0x12 << 8) + 0x0E));
    // SLOT1 and SLOT4 are two octaves apart here, so this fails if the slots merely repeat one
    // note for the channel.
    EXPECT_NE(chip.GetChannelInfo(2)->note, chip.GetChannelInfo(5)->note);
    // Slot levels and the channel's pan.
    Regs(chip, {{0x4A, 0x20}, {0xB6, 0x80}});
    EXPECT_EQ(chip.GetChannelInfo(3)->pan, 1);
    // The level registers run SLOT1, SLOT3, SLOT2, SLOT4, so 0x4A is SLOT2 of channel 3, which is
    // record 3. Its attenuation 0x20 shows as 127 - 32 = 95.
    EXPECT_EQ(chip.GetChannelInfo(3)->levels[0], 127 - 0x20);
  }
}

TEST(YM2612, Port1BelowLatch0x11ReadsThePort2Status) {
  for (const Kind& k : kKinds) {
    auto chip = Make(k);
    // 0x00 and 0x10 are the two ends of the range below 0x11.
    for (int latch : {0x00, 0x05, 0x10}) {
      chip->Write(0, latch);
      EXPECT_EQ(chip->Read(1), chip->Read(2)) << k.name << " latch " << latch;
    }
  }
}

struct YM2612RealChip : opntest::RealChipTest {
  void SetUp() override { ResetSettings(); }
};

TEST_F(YM2612RealChip, ChipPlaysAloneAndGetsOnlyTheModeOf0x27) {
  // The manager and its device have to be in place before Init, which is where the chip looks for
  // hardware and binds to it.
  ssSetDirectDeviceManager(&manager_);
  device_ = log_.device = manager_.AddDevice(SS_DEV_YM2612, kClock);
  auto chip = std::make_unique<Spy<ssym2612_classic>>(1, 2, ssTaskChipSettings());
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  ASSERT_EQ(chip->RealChip().GetDirectDevice(), device_);
  EXPECT_EQ(manager_.asked.at(0), std::make_pair(int(SS_DEV_YM2612), int(kClock)));
  EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
  // Discards the writes made during Init; each later Sent() is compared with just the writes since
  // the one before.
  Sent();
  // `device` is what the hardware must receive for each write. Of 0x27 only the mode bit passes,
  // 0x7F becoming 0x40; the timer register 0x24, the DAC registers 0x2A and 0x2B, and 0x110 send
  // nothing.
  struct Case {
    int reg, data;
    Writes device;
  } cases[] = {{0x27, 0x7F, {{0x27, 0x40}}}, {0x24, 0x12, {}},           {0x2A, 0x90, {}},
               {0x2B, 0x80, {}},             {0x22, 0x08, {{0x22, 0x08}}}, {0x28, 0xF1, {{0x28, 0xF1}}},
               {0x130, 0x71, {{0x130, 0x71}}}, {0x110, 0x01, {}},          {0x2C, 0x00, {{0x2C, 0x00}}}};
  for (const Case& c : cases) {
    Reg(*chip, c.reg, c.data);
    EXPECT_EQ(Sent(), c.device) << std::hex << c.reg;
  }
  EXPECT_TRUE(chip->engine.empty());
  // The chip object keeps the full 0x27 value even though the device got only 0x40 of it.
  EXPECT_EQ(chip->GetControl(), 0x7F);
  // Silence from the engine.
  opn2test::SineVoice(*chip, 0, 4, 1038);
  EXPECT_EQ(Peak(RenderMix(*chip, 4096)), 0.0);
  // Muting channel 5 (algorithm 5: carriers 0x45.. except 0x41) re-sends
  // its levels; its key goes off.
  Regs(*chip, {{0x1B1, 5}, {0x141, 0x11}, {0x145, 0x22}, {0x149, 0x33}, {0x14D, 0x44}});
  Sent();
  chip->SetMuteMask(1ull << 4);
  EXPECT_EQ(Sent(), Writes({{0x141, 0x11}, {0x145, 127}, {0x149, 127}, {0x14D, 127}}));
  Reg(*chip, 0x28, 0xF5);
  // Channels 4-6 are coded 4-6 in the low bits of 0x28, so 0xF5 is channel 5 with all slots on;
  // muted, it keeps the channel number and loses the slot bits.
  EXPECT_EQ(Sent(), Writes({{0x28, 0x05}}));
}

// The "_ex" mask reaches a real chip by channel: channel 3 is muted there
// only with all four of its slots.
TEST_F(YM2612RealChip, SlotViewMutesChannel3OnlyWithAllFourSlots) {
  ssSetDirectDeviceManager(&manager_);
  device_ = log_.device = manager_.AddDevice(SS_DEV_YM2612, kClock);
  auto chip = Make({SS_ENGINE_FMSYN, 1, "fmsyn_ex"});
  Regs(*chip, {{0xB2, 7}, {0x42, 1}, {0x46, 2}, {0x4A, 3}, {0x4E, 4}});
  Sent();
  // 0x1C covers SLOT1-SLOT3 only. While SLOT4 is still heard the hardware gets no level changes,
  // and the key write passes whole.
  chip->SetMuteMask(0x1C);
  EXPECT_TRUE(Sent().empty());
  Reg(*chip, 0x28, 0xF2);
  EXPECT_EQ(Sent(), Writes({{0x28, 0xF2}}));
  chip->SetMuteMask(0x3C);
  // Algorithm 7 makes all four operators carriers, so all four levels go to 127, the greatest
  // attenuation.
  EXPECT_EQ(Sent(), Writes({{0x42, 127}, {0x46, 127}, {0x4A, 127}, {0x4E, 127}}));
  Reg(*chip, 0x28, 0xF2);
  EXPECT_EQ(Sent(), Writes({{0x28, 0x02}}));
  // Channel 4 is bit 6 in this view.
  chip->SetMuteMask(0x3C | (1ull << 6));
  // Four writes are the four operators of channel 4; channel 3 was muted already and is not sent
  // again.
  EXPECT_EQ(Sent().size(), 4u);
  Reg(*chip, 0x28, 0xF4);
  EXPECT_EQ(Sent(), Writes({{0x28, 0x04}}));
}

TEST(YM2612, PoolsHoldFourEnginesPerFmsynClass) {
  for (int variant : {0, 1}) {
    const Kind k{SS_ENGINE_FMSYN, variant, variant ? "fmsyn_ex" : "fmsyn"};
    std::vector<std::unique_ptr<ssYM2612>> alive;
    // Takes every slot of this class's pool. The chips are destroyed at the end of the pass, so
    // the next variant starts with its own pool free.
    for (int i = 0; i < ssym2612_fmsyn::kEngineSlots; ++i) {
      alive.push_back(Make(k));
      ASSERT_TRUE(alive.back()->HasEngine()) << k.name << " " << i;
    }
    // The other class has its own registry.
    auto other = Make({SS_ENGINE_FMSYN, 1 - variant, "other"});
    EXPECT_TRUE(other->HasEngine());
    // Built without Make, so that the result of Init can be tested: with the pool full it must
    // fail, and the chip must still accept writes, render silence and read 0.
    std::unique_ptr<ssYM2612> extra(ssYM2612::Create(1, 2, 0, SS_ENGINE_FMSYN, ssTaskChipSettings(), variant));
    EXPECT_FALSE(extra->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    EXPECT_FALSE(extra->HasEngine());
    opn2test::SineVoice(*extra, 0, 4, 1038);
    EXPECT_EQ(Peak(RenderMix(*extra, 1024)), 0.0);
    EXPECT_EQ(extra->Read(2), 0);
    // The tone written to the chip without an engine must not have reached one of the pooled
    // engines.
    for (auto& chip : alive) EXPECT_EQ(Peak(RenderMix(*chip, 1024)), 0.0);
    alive.erase(alive.begin() + 1);
    auto next = Make(k);
    EXPECT_TRUE(next->HasEngine());
    // Destroying the second chip freed slot 1, the only free one, so the new chip must get it. The
    // cast serves both variants.
    EXPECT_EQ(static_cast<ssym2612_fmsyn*>(next.get())->GetSlot(), 1);
  }
}
