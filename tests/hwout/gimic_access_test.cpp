#include "hwout/gimic_access.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hwout/scheduled_stream.h"
#include "tests/hwout/fakes/fake_control.h"
#include "tests/hwout/hw_fixture.h"

namespace {

using Pool = ssGimicAccess::PoolId;
constexpr uint32_t kVersionHigh = (1 << 16) | 3, kVersionLow = (1 << 16) | 23;  // 1.3.1.23

struct GimicTest : ::testing::Test {
  hwtest::FakeLibrary fake{FAKE_C86CTL_PATH};
  hwtest::FakeClock clock;
  ssRealChipSettings settings;

  void SetUp() override { settings.c86ctl_library = FAKE_C86CTL_PATH; }

  void Modules(std::vector<const char*> names, std::vector<uint32_t> plls = {}, uint32_t high = kVersionHigh,
               uint32_t low = kVersionLow) {
    plls.resize(names.size(), 0);
    fake.fn<FakeGimicSetupFn>("FakeGimic_Setup")(names.data(), plls.data(), int(names.size()), high, low);
  }
  std::unique_ptr<ssGimicAccess> Open(int expected = 1) {
    auto gimic = std::make_unique<ssGimicAccess>(settings, clock);
    EXPECT_EQ(gimic->Open(), expected);
    return gimic;
  }
  std::vector<FakeGimicCall> Calls(char op = 0) {
    std::vector<FakeGimicCall> out;
    FakeGimicCall c;
    auto at = fake.fn<FakeGimicCallFn>("FakeGimic_Call");
    for (size_t i = 0; at(i, &c); ++i)
      if (!op || c.op == op) out.push_back(c);
    return out;
  }
  void ClearCalls() { fake.fn<FakeGimicClearFn>("FakeGimic_Clear")(); }
  int References() { return fake.fn<FakeGimicReferencesFn>("FakeGimic_References")(); }
};

TEST_F(GimicTest, ModulesGoToSlotsInModuleOrderUntilThePoolIsEmpty) {
  Modules({"GMC-OPNA", "GMC-OPM", "GMC-OPNA"});
  auto gimic = Open();
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPNA, 0), 1) << "a full YM2608";
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 1), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 2), 0) << "no third OPNA";
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), 0);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 1), 2);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 2), -1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPM, 0), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpm, 0), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPM, 1), 0);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPL3, 0), 0);
}

TEST_F(GimicTest, ModuleNamesGiveTheirKinds) {
  Modules({"GMC-OPNA-X", "GMC-OPM", "GMC-OPMZ", "GMC-OPN3L", "GMC-OPL3", "GMC-OPLX", "GMC-S2413", "GMC-S2149"});
  auto gimic = Open();
  const int kinds[] = {SS_REAL_OPNA, SS_REAL_OPM, SS_REAL_OPM, SS_REAL_OPN3L,
                       SS_REAL_OPL3, SS_REAL_OPL3, SS_REAL_OPLL, SS_REAL_SSG};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gimic->GetModuleKind(i), kinds[i]) << i;
  Modules({"GMC-OPMX", "GMC-S8910", "unknown"});
  gimic = Open();
  EXPECT_EQ(gimic->GetModuleKind(0), 0) << "GMC-OPM compares its whole name";
  EXPECT_EQ(gimic->GetModuleKind(1), SS_REAL_PSG);
  EXPECT_EQ(gimic->GetModuleKind(2), 0);
}

TEST_F(GimicTest, FullOpnasComeBeforeOpn3ls) {
  Modules({"GMC-OPN3L", "GMC-OPNA"});
  auto gimic = Open();
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 1), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPNA, 1), 0) << "an OPN3L has no ADPCM memory";
}

TEST_F(GimicTest, Ym2203ClockIsShiftedToTheOpnaScale) {
  Modules({"GMC-OPNA"}, {8000000});
  auto gimic = Open();
  ASSERT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_TRUE(gimic->SupportsClock(SS_CLOCK_YM2203, 3993600, 0));  // 7,987,200
  EXPECT_FALSE(gimic->SupportsClock(SS_CLOCK_YM2203, 3100000, 0));
  EXPECT_FALSE(gimic->SupportsClock(SS_CLOCK_AY8910, 1996800, 0)) << "no SSG slot";
  ClearCalls();
  gimic->SelectClock(SS_CLOCK_YM2203, 3993600, 0);
  auto pll = Calls('p');
  ASSERT_EQ(pll.size(), 1u);
  EXPECT_EQ(pll[0].a, 7987200u);
  EXPECT_EQ(Calls('x').size(), 1u) << "the chip restarts on its new clock";
  gimic->SelectClock(SS_CLOCK_YM2203, 3993600, 0);
  EXPECT_EQ(Calls('p').size(), 1u) << "the same clock again changes nothing";
  gimic->SelectClock(SS_CLOCK_YM2608, 1234567, 0);
  EXPECT_EQ(Calls('p').size(), 1u) << "an unfit clock falls back to 7,987,200";
}

TEST_F(GimicTest, Opn3lGivesTheModuleBackForAnyOtherClock) {
  Modules({"GMC-OPN3L"});
  auto gimic = Open();
  ASSERT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_TRUE(gimic->SupportsClock(SS_CLOCK_YM2203, 3993600, 0));
  EXPECT_FALSE(gimic->SupportsClock(SS_CLOCK_YM2203, 4000000, 0));  // 8 MHz: not the OPN3L's clock
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), -1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 3), 1) << "the module is free again";
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 3), 0);
}

TEST_F(GimicTest, SsgSlotsTakeSsgModulesThenBorrowOpnaModules) {
  Modules({"GMC-OPNA", "GMC-S2149", "GMC-OPN3L", "GMC-S8910"});
  auto gimic = Open();
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_PSG, 0), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolSsg, 0), 3) << "AY-3-8910 modules first";
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_SSG, 1), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolSsg, 1), 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_PSG, 2), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolSsg, 2), 0) << "the OPNA pool's next module";
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), 2) << "the borrowed module left the OPNA pool";
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 1), 0);

  // AY-3-8910 clocks go to the modules' own scale.
  ClearCalls();
  gimic->SelectClock(SS_CLOCK_AY8910, 1996800, 0);  // x 4 = 7,987,200, a GMC-S8910 takes a quarter
  gimic->SelectClock(SS_CLOCK_AY8910, 1996800, 1);  // a GMC-S2149 takes half
  auto pll = Calls('p');
  ASSERT_EQ(pll.size(), 2u);
  EXPECT_EQ(pll[0].module, 3);
  EXPECT_EQ(pll[0].a, 1996800u);
  EXPECT_EQ(pll[1].module, 1);
  EXPECT_EQ(pll[1].a, 3993600u);
}

TEST_F(GimicTest, BorrowedOpn3lReturnsToTheOpnaPoolForAnUnfitSsgClock) {
  Modules({"GMC-OPN3L"});
  auto gimic = Open();
  ASSERT_EQ(gimic->IsChipPresent(SS_REAL_PSG, 0), 1);
  EXPECT_TRUE(gimic->SupportsClock(SS_CLOCK_AY8910, 1996800, 0));
  EXPECT_FALSE(gimic->SupportsClock(SS_CLOCK_AY8910, 2000000, 0));
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolSsg, 0), -1);
  EXPECT_EQ(gimic->GetPoolCount(Pool::kPoolSsg), 0);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 0), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), 0);
}

TEST_F(GimicTest, SsgVolumeFollowsTheLevelInHalfDecibels) {
  struct {
    int level, volume;
  } cases[] = {{0, 84}, {-6, 60}, {20, 127}, {40, 127}, {-400, 1}};
  for (auto c : cases) EXPECT_EQ(ssGimicAccess::SsgVolumeFor(c.level), c.volume) << c.level;

  Modules({"GMC-OPNA", "GMC-OPN3L"});
  auto gimic = Open();
  gimic->IsChipPresent(SS_REAL_OPN3L, 0);
  gimic->IsChipPresent(SS_REAL_OPN3L, 1);
  ClearCalls();
  gimic->SetSsgVolume(0, 0);
  gimic->SetSsgVolume(0, 0);  // unchanged: not sent again
  gimic->SetSsgVolume(-6, 0);
  gimic->SetSsgVolume(0, 1);  // an OPN3L has no SSG volume
  auto v = Calls('v');
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].a, 84u);
  EXPECT_EQ(v[1].a, 60u);
  EXPECT_EQ(clock.slept_ms, 10u);
}

TEST_F(GimicTest, PortCodesBecomeModuleWrites) {
  Modules({"GMC-OPNA", "GMC-OPN3L", "GMC-OPM", "GMC-OPL3", "GMC-S2413", "GMC-S2149"});
  auto gimic = Open();
  gimic->IsChipPresent(SS_REAL_OPN3L, 0);
  gimic->IsChipPresent(SS_REAL_OPN3L, 1);
  gimic->IsChipPresent(SS_REAL_OPM, 0);
  gimic->IsChipPresent(SS_REAL_OPL3, 0);
  gimic->IsChipPresent(SS_REAL_OPLL, 0);
  gimic->IsChipPresent(SS_REAL_SSG, 0);
  struct {
    std::vector<std::pair<int, uint32_t>> in;
    std::vector<std::array<uint32_t, 3>> out;  // module, address, data
  } cases[] = {
      {{{SS_PORT_OPNA_ADDRESS1, 0x30}, {SS_PORT_OPNA_DATA1, 0x71}}, {{0, 0x30, 0x71}}},
      {{{SS_PORT_OPNA_ADDRESS2, 0x10}, {SS_PORT_OPNA_DATA2, 0x55}}, {{0, 0x110, 0x55}}},
      {{{SS_PORT_OPNA_ADDRESS1, 0x2E}}, {{0, 0x2E, 0}}},  // prescaler select on a full YM2608
      {{{ssRealPortCode(SS_PORT_OPNA_ADDRESS1, 1), 0x2E}}, {}},
      {{{ssRealPortCode(SS_PORT_OPNA_ADDRESS1, 1), 0x28}, {ssRealPortCode(SS_PORT_OPNA_DATA1, 1), 0xF0}},
       {{1, 0x28, 0xF0}}},
      {{{SS_PORT_OPM_ADDRESS, 0x08}, {SS_PORT_OPM_DATA, 0x78}}, {{2, 0x08, 0x78}}},
      {{{SS_PORT_OPL_ADDRESS0, 0xB0}, {SS_PORT_OPL_DATA0, 0x31}}, {{3, 0xB0, 0x31}}},
      {{{SS_PORT_OPL3_ADDRESS1, 0x05}, {SS_PORT_OPL3_DATA1, 0x01}}, {{3, 0x105, 0x01}}},
      {{{SS_PORT_OPLL_ADDRESS, 0x30}, {SS_PORT_OPLL_DATA, 0x1F}}, {{4, 0x30, 0x1F}}},
      {{{SS_PORT_SSG_ADDRESS, 0x07}, {SS_PORT_SSG_DATA, 0x38}}, {{5, 0x07, 0x38}}},
      {{{ssRealPortCode(SS_PORT_OPM_ADDRESS, 1), 0x08}, {ssRealPortCode(SS_PORT_OPM_DATA, 1), 0}}, {}},
      {{{SS_PORT_OPNA_CONTROL, 0x80}, {SS_PORT_CARD_WORD, 1}}, {}},
  };
  for (const auto& c : cases) {
    ClearCalls();
    for (auto [port, value] : c.in) gimic->Write(port, value);
    std::vector<std::array<uint32_t, 3>> out;
    for (const auto& w : Calls('w')) out.push_back({uint32_t(w.module), w.a, w.b});
    EXPECT_EQ(out, c.out) << "first port code " << c.in[0].first;
  }
}

TEST_F(GimicTest, ReleasingAChipRebuildsThePools) {
  Modules({"GMC-OPNA", "GMC-OPNA"});
  auto gimic = Open();
  const int held = References();
  gimic->IsChipPresent(SS_REAL_OPN3L, 0);
  gimic->IsChipPresent(SS_REAL_OPN3L, 1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 2), 0);
  gimic->ReleaseChip(SS_REAL_OPN3L, 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 0), -1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 1), -1);
  EXPECT_EQ(gimic->IsChipPresent(SS_REAL_OPN3L, 2), 1);
  EXPECT_EQ(gimic->GetAssignedModule(Pool::kPoolOpna, 2), 0);
  EXPECT_EQ(References(), held) << "the old module interfaces were released";
  gimic->Close();
  EXPECT_EQ(References(), 0);
  EXPECT_EQ(Calls('d').size(), 1u);
}

TEST_F(GimicTest, ResetRestartsTheModulesOfTheMask) {
  Modules({"GMC-OPNA", "GMC-OPM", "GMC-S2413"});
  auto gimic = Open();
  ClearCalls();
  gimic->Reset(kRealChipDefaultResetMask);
  auto resets = Calls('x');
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0].module, 0);
  EXPECT_EQ(resets[1].module, 1);
}

TEST_F(GimicTest, OpmAndOplClocksFallBackToTheModulesDefaults) {
  Modules({"GMC-OPM", "GMC-OPL3"}, {3579545, 14318180});
  auto gimic = Open();
  EXPECT_TRUE(gimic->SupportsOpmClock(3579545));
  EXPECT_FALSE(gimic->SupportsOpmClock(3600000));
  EXPECT_TRUE(gimic->SupportsOplClock(14318180));
  ClearCalls();
  gimic->SelectOpmClock(3579545, 0);  // already so
  gimic->SelectOpmClock(3600000, 0);  // not listed: 4 MHz
  gimic->SelectOplClock(16000000, 0);
  gimic->SelectOplClock(1, 0);        // back to 14,318,180
  gimic->SelectOpmClock(4000000, 1);  // no second OPM module
  auto pll = Calls('p');
  ASSERT_EQ(pll.size(), 3u);
  EXPECT_EQ(pll[0].a, 4000000u);
  EXPECT_EQ(pll[1].a, 16000000u);
  EXPECT_EQ(pll[2].a, 14318180u);
}

TEST_F(GimicTest, OldOrUnversionedLibraryOrNoModulesLeavesItClosed) {
  struct {
    uint32_t high, low;
    int modules;
    int opened;
  } cases[] = {{(1 << 16) | 3, (1 << 16) | 22, 1, 0},
               {(1 << 16) | 3, (1 << 16) | 23, 1, 1},
               {(1 << 16) | 4, 0, 1, 1},
               {0, 0, 1, 0},  // the version cannot be read
               {(1 << 16) | 3, (1 << 16) | 23, 0, 0}};
  for (auto c : cases) {
    std::vector<const char*> names(size_t(c.modules), "GMC-OPM");
    Modules(names, {}, c.high, c.low);
    auto gimic = Open(c.opened);
    EXPECT_EQ(gimic->IsPresent(), c.opened != 0);
    gimic->Close();
    EXPECT_EQ(References(), 0);
  }
  settings.c86ctl_library = "/nonexistent/c86ctl.dll";
  Open(0);
}

}  // namespace
