/*
 * Checks how SCCI chips are found, lent out and taken back, using a fake library that records the
 * calls made to it. A test first describes the chips the fake should report, then opens a manager
 * on the same library path and compares the devices handed out with the recorded calls. The order
 * matters: the chips must be set before Open, and the record is cleared just before the step whose
 * calls are to be counted. The last tests go through the front manager and the free functions that
 * chip code calls.
 */
#include "hwout/scci_devices.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/hwout/fakes/fake_control.h"
#include "tests/hwout/hw_fixture.h"

namespace {

enum { kInterfaceChipCount = 107 };

struct ScciTest : ::testing::Test {
  hwtest::FakeLibrary fake{FAKE_SCCI_PATH};
  ssRealChipSettings settings;

  void SetUp() override { settings.scci_library = FAKE_SCCI_PATH; }
  void Chips(std::vector<FakeScciChip> chips, int interfaces = 1, int open_ok = 1) {
    fake.fn<FakeScciSetupFn>("FakeScci_Setup")(chips.data(), int(chips.size()), interfaces, open_ok);
  }
  // Reads the record by index until the accessor returns false, and keeps the calls of one chip
  // and one entry in the order they were made.
  std::vector<FakeScciCall> Calls(int chip, int entry) {
    std::vector<FakeScciCall> out;
    FakeScciCall c;
    auto at = fake.fn<FakeScciCallFn>("FakeScci_Call");
    for (size_t i = 0; at(i, &c); ++i)
      if (c.chip == chip && c.entry == entry) out.push_back(c);
    return out;
  }
  // Calls that belong to no chip are recorded with chip -1. The chip count query is left out, so
  // the expected lists hold just the remaining manager and interface calls.
  std::vector<int> ManagerEntries() {
    std::vector<int> out;
    FakeScciCall c;
    auto at = fake.fn<FakeScciCallFn>("FakeScci_Call");
    for (size_t i = 0; at(i, &c); ++i)
      if (c.chip == -1 && c.entry != kInterfaceChipCount) out.push_back(c.entry);
    return out;
  }
  void ClearCalls() { fake.fn<FakeScciClearFn>("FakeScci_Clear")(); }
};

// Type 1 takes the margin as a percentage: 10 % of 4000000 is 400000, so 3600000 to 4400000 fit,
// both ends included. Type 0 takes it as an absolute distance, 3999990 to 4000010. Type 2 wants
// the exact clock, type -1 takes any, and a device clock of 0 fits whatever is asked. The 40 MHz
// rows matter because 40000000 * 110 is 4400000000, more than 32 bits hold.
TEST_F(ScciTest, ClockMarginDecidesWhichClocksADeviceServes) {
  struct {
    int type, margin;
    uint32_t device_clock, clock;
    bool fits;
  } cases[] = {
      {1, 10, 4000000, 3600000, true},  {1, 10, 4000000, 3599999, false}, {1, 10, 4000000, 4400000, true},
      {1, 10, 4000000, 4400001, false}, {0, 10, 4000000, 3999990, true},  {0, 10, 4000000, 3999989, false},
      {0, 10, 4000000, 4000010, true},  {0, 10, 4000000, 4000011, false}, {2, 10, 4000000, 4000000, true},
      {2, 10, 4000000, 4000001, false}, {-1, 10, 4000000, 1, true},       {1, 10, 0, 123456789, true},
      {1, 10, 40000000, 44000000, true}, {1, 10, 40000000, 44000001, false},  // no overflow at 40 MHz
  };
  for (auto c : cases) {
    Chips({{0, 2, c.device_clock}});
    settings.scci_clock_margin_type = c.type;
    settings.scci_clock_margin = c.margin;
    ssScciDeviceManager scci(settings);
    ASSERT_EQ(scci.Open(), 1);
    EXPECT_EQ(scci.HasDevice(2, c.clock), c.fits)
        << "type " << c.type << " device " << c.device_clock << " clock " << c.clock;
    // Asked at the device's own clock, so the chip type is the one thing that can make it fail.
    EXPECT_FALSE(scci.HasDevice(1, c.device_clock)) << "another chip type";
  }
}

TEST_F(ScciTest, EachDeviceServesOneChipAndAReleasedOneIsFoundFirst) {
  // Two devices match type 2 at 4 MHz and the third is of type 1, so a third request for type 2
  // must fail even though a device is still free.
  Chips({{0, 2, 4000000}, {0, 1, 8000000}, {1, 2, 4000000}}, 2);
  ssScciDeviceManager scci(settings);
  ASSERT_EQ(scci.Open(), 1);
  ASSERT_EQ(scci.GetDeviceCount(), 3u);
  ssIDirectDevice* a = scci.Acquire(2, 4000000);
  ssIDirectDevice* b = scci.Acquire(2, 4000000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(scci.Acquire(2, 4000000), nullptr);
  EXPECT_FALSE(scci.HasDevice(2, 4000000));
  EXPECT_EQ(a->GetType(), 2);

  // b goes back first and a last, so the next search meets a and then b.
  scci.Release(b);
  scci.Release(a);
  EXPECT_EQ(scci.Acquire(2, 4000000), a) << "the last released comes first";
  EXPECT_EQ(scci.Acquire(2, 4000000), b);
}

TEST_F(ScciTest, DeviceWritesAndReadsOnlyWhileInUse) {
  Chips({{0, 9, 14318180}});
  ssScciDeviceManager scci(settings);
  ASSERT_EQ(scci.Open(), 1);
  // Drops what opening recorded, so the counts of entry 4 below start at the Acquire.
  ClearCalls();
  ssIDirectDevice* d = scci.Acquire(9, 14318180);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Calls(0, 4).size(), 1u) << "initialised when taken";
  d->SetRegister(0x105, 1);
  EXPECT_EQ(d->ReadChipRegister(0x05), 0x45);
  EXPECT_EQ(d->GetRegister(0), 0) << "no status read";
  EXPECT_EQ(d->IsBusy(), 0);
  scci.Release(d);
  EXPECT_EQ(Calls(0, 4).size(), 2u) << "and when given back";
  // The pointer is still held after Release, but the device must ignore it: this write never
  // reaches the library and the read gives 0 instead of 0x45.
  d->SetRegister(0x20, 1);
  EXPECT_EQ(d->ReadChipRegister(0x05), 0);
  // Entry 2 records a register write, with the register in a and the value in b. Register 0x105
  // must arrive whole, not cut to its low byte.
  const auto writes = Calls(0, 2);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].a, 0x105u);
  EXPECT_EQ(writes[0].b, 1u);
}

TEST_F(ScciTest, PendingWritesMakeTheDeviceBusy) {
  FakeScciChip chip{0, 1, 8000000};
  chip.buffer_empty = 0;
  Chips({chip});
  ssScciDeviceManager scci(settings);
  ASSERT_EQ(scci.Open(), 1);
  ssIDirectDevice* d = scci.Acquire(1, 8000000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->IsBusy(), 1);
  EXPECT_TRUE(d->CheckChip());
}

TEST_F(ScciTest, SecondOpenKeepsTheList) {
  Chips({{0, 2, 4000000}});
  ssScciDeviceManager scci(settings);
  ASSERT_EQ(scci.Open(), 1);
  ssIDirectDevice* a = scci.Acquire(2, 4000000);
  // Opening again while a device is lent out must not rebuild the list, or the same chip could be
  // lent twice.
  EXPECT_EQ(scci.Open(), 1);
  EXPECT_EQ(scci.GetDeviceCount(), 1u);
  EXPECT_EQ(scci.Acquire(2, 4000000), nullptr) << "the taken device is still taken";
  EXPECT_EQ(ManagerEntries(), (std::vector<int>{12, 10, 15, 0, 2, 15})) << "opened once, 15 at each opening";
  // Released before the record is cleared, so the initialisation that Release causes is not
  // mistaken for the one Close makes.
  scci.Release(a);
  ClearCalls();
  scci.Close();
  EXPECT_EQ(ManagerEntries(), (std::vector<int>{7, 4, 13}));
  EXPECT_EQ(Calls(0, 4).size(), 1u) << "every device initialised at closing";
}

TEST_F(ScciTest, QueryAnswersWhetherTheLibrarySaysYes) {
  Chips({{0, 2, 4000000}});
  ssScciDeviceManager scci(settings);
  // The same arguments succeed once the manager is open, so the refusal here comes from the closed
  // state and not from the library.
  EXPECT_FALSE(scci.Query(1, 2, 3)) << "not open";
  ASSERT_EQ(scci.Open(), 1);
  EXPECT_TRUE(scci.Query(1, 2, 3));
  EXPECT_FALSE(scci.Query(1, 2, 4));
}

TEST_F(ScciTest, AnyMissingPieceLeavesTheDevicesAway) {
  FakeScciChip failing{0, 2, 4000000};
  // The chip is listed by its interface but fails to initialise, which must count as having no
  // device at all.
  failing.init_ok = 0;
  struct {
    const char* library;
    std::vector<FakeScciChip> chips;
    int interfaces, open_ok;
  } cases[] = {
      {"/nonexistent/scci.dll", {{0, 2, 4000000}}, 1, 1},
      {FAKE_SCCI_PATH, {{0, 2, 4000000}}, 1, 0},  // the manager refuses to start
      {FAKE_SCCI_PATH, {}, 0, 1},                 // no interfaces
      {FAKE_SCCI_PATH, {failing}, 1, 1},          // no chip that starts
  };
  for (const auto& c : cases) {
    Chips(c.chips, c.interfaces, c.open_ok);
    settings.scci_library = c.library;
    ssScciDeviceManager scci(settings);
    EXPECT_EQ(scci.Open(), 0);
    EXPECT_FALSE(scci.HasDevice(2, 4000000));

    // Unlike the manager, the front returns 1 from Open in all these cases, so callers have to ask
    // IsOpened to learn whether devices exist.
    ssDirectDeviceManager front;
    front.Configure(settings);
    EXPECT_EQ(front.Open(), 1) << "the front always opens";
    EXPECT_FALSE(front.IsOpened());
    EXPECT_FALSE(front.HasDevice(2, 4000000));
    EXPECT_EQ(front.AcquireDevice(2, 4000000), nullptr);
    front.Close();
  }
}

TEST_F(ScciTest, FrontLendsDevicesToTheChips) {
  Chips({{0, 2, 4000000}});
  ssDirectDeviceManager front;
  front.Configure(settings);
  ASSERT_EQ(front.Open(), 1);
  ASSERT_TRUE(front.IsOpened());
  ssSetDirectDeviceManager(&front);
  // 3700000 is 7.5 % below the chip's 4000000 and is accepted under the default margin, as this
  // test leaves the margin settings alone.
  EXPECT_TRUE(ssHasDirectDevice(2, 3700000));
  ssIDirectDevice* d = ssAcquireDirectDevice(2, 3700000);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(ssHasDirectDevice(2, 3700000));
  ssReleaseDirectDevice(d);
  EXPECT_TRUE(ssHasDirectDevice(2, 3700000));
  // The free functions reach the front through this global pointer. It must be cleared before the
  // local front goes out of scope, or it would dangle into later tests.
  ssSetDirectDeviceManager(nullptr);
  front.Close();
  EXPECT_FALSE(front.IsOpened());
  EXPECT_FALSE(front.HasDevice(2, 4000000));
}

}  // namespace
