/*
 * Runs the PCI access object against a fake card library that logs each register access with its
 * offset, value, width and counter stamp. A test fills in the card and the settings, opens the
 * access object through the fixture, and then judges it by the logged accesses and by its answers
 * about chips and clocks. Both sides share one fake clock: the object waits on it and the fake
 * stamps accesses from it, so the waits can be read off as differences between stamps. Opening the
 * card leaves accesses in the log too, so tests that look at later ones clear it first.
 */
#include "hwout/romeo_pci.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwout/scheduled_stream.h"
#include "tests/hwout/fakes/fake_control.h"
#include "tests/hwout/hw_fixture.h"

namespace {

using hwtest::FakeClock;

constexpr uint32_t kBase = 0xE0001000;

// The fixture loads the fake library itself to reach its control entries, while the access object
// opens the same path through the settings.
struct RomeoTest : ::testing::Test {
  hwtest::FakeLibrary fake{FAKE_PCIDEBUG_PATH};
  FakeClock clock;
  ssRealChipSettings settings;
  FakePciCard card;

  void SetUp() override {
    settings.pcidebug_library = FAKE_PCIDEBUG_PATH;
    // Peek reads the counter without moving it, so logging an access adds nothing to the intervals
    // being measured.
    fake.fn<FakePciSetCounterFn>("FakePci_SetCounter")(&FakeClock::Peek, &clock);
  }
  // The library must let go of the clock here, because the clock is destroyed with the fixture.
  void TearDown() override { fake.fn<FakePciSetCounterFn>("FakePci_SetCounter")(nullptr, nullptr); }

  // The card is handed to the fake before the object opens, so its fields must be set before this
  // call. The object is returned even when opening fails, so that a test can check its closed
  // state.
  std::unique_ptr<ssRomeoAccessPCI> Open(int expected = 1) {
    fake.fn<FakePciSetupFn>("FakePci_Setup")(&card);
    auto romeo = std::make_unique<ssRomeoAccessPCI>(settings, clock);
    EXPECT_EQ(romeo->Open(), expected);
    return romeo;
  }
  // Copies the records out, so a log already taken stays usable after ClearLog.
  std::vector<FakePciAccess> Log() {
    std::vector<FakePciAccess> out;
    const size_t n = fake.fn<FakePciCountFn>("FakePci_Count")();
    auto at = fake.fn<FakePciAccessFn>("FakePci_Access");
    for (size_t i = 0; i < n; ++i) out.push_back(*at(i));
    return out;
  }
  void ClearLog() { fake.fn<FakePciClearFn>("FakePci_Clear")(); }
  // The accesses of one kind at one offset.
  std::vector<FakePciAccess> At(char op, uint32_t offset) {
    std::vector<FakePciAccess> out;
    for (const auto& a : Log())
      if (a.op == op && a.offset == offset) out.push_back(a);
    return out;
  }
};

// Two device numbers are accepted with 6809 in the low half; 6808 there is enough to turn the card
// down. A card that is not found must leave the address at -1 and no register touched.
TEST_F(RomeoTest, CardIsFoundByItsIdAndItsRegistersByConfigurationRegister14) {
  struct {
    uint32_t id;
    int found;
  } cases[] = {{0x81216809, 1}, {0x21516809, 1}, {0x81216808, 0}, {0x12345678, 0}};
  for (auto c : cases) {
    card.device_id = c.id;
    // The usual PCI packing of bus 7, device 2, function 5: 0x700 + 0x10 + 5 = 0x715.
    card.config_address = (7 << 8) | (2 << 3) | 5;
    card.base_register = kBase | 0x7;  // the low bits are flags
    auto romeo = Open(c.found);
    if (c.found) {
      EXPECT_EQ(romeo->GetConfigAddress(), int32_t((7 << 8) | (2 << 3) | 5));
      EXPECT_EQ(romeo->GetRegisterBase(), kBase);
      EXPECT_TRUE(romeo->IsPresent());
    } else {
      EXPECT_EQ(romeo->GetConfigAddress(), -1) << std::hex << c.id;
      EXPECT_FALSE(romeo->IsPresent());
      EXPECT_TRUE(Log().empty()) << "no card register touched";
    }
  }
}

// Open has to fail both when the library cannot be loaded and when it lacks an entry, and the
// object must still answer chip queries afterwards, with 0.
TEST_F(RomeoTest, MissingLibraryOrEntryLeavesTheCardClosed) {
  for (const char* path : {"/nonexistent/pcidebug.dll", FAKE_PCIDEBUG_PARTIAL_PATH}) {
    settings.pcidebug_library = path;
    ssRomeoAccessPCI romeo(settings, clock);
    EXPECT_EQ(romeo.Open(), 0) << path;
    EXPECT_EQ(romeo.IsChipPresent(SS_REAL_OPN3L, 0), 0);
  }
}

TEST_F(RomeoTest, CrystalProbeRunsOnlyForEnabledCrystals) {
  // Both crystals are fitted in every case, so the differences in the results come from the
  // settings alone.
  card.x2_fitted = card.x3_fitted = 1;
  struct {
    bool enable_x2, enable_x3;
    bool x2, x3;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true},
               {true, true, true, true}};
  // Time moves at each reading, so waits on the millisecond clock end without the test's help.
  clock.auto_ms = true;
  for (auto c : cases) {
    settings.romeo_enable_x2 = c.enable_x2;
    settings.romeo_enable_x3 = c.enable_x3;
    auto romeo = Open();
    EXPECT_EQ(romeo->HasX2(), c.x2);
    EXPECT_EQ(romeo->HasX3(), c.x3);
    const bool probed = c.enable_x2 || c.enable_x3;
    EXPECT_EQ(!At('r', 0x11C).empty(), probed) << "control words read only by the probe";
    // The YM2608's second-crystal range counts only with X2 found.
    EXPECT_TRUE(romeo->SupportsClock(SS_CLOCK_YM2608, 8000000, 0));
    // 7957200 Hz depends on X2 and 3579545 Hz on X3, whereas 8000000 Hz above is supported in all
    // four cases.
    EXPECT_EQ(romeo->SupportsClock(SS_CLOCK_YM2608, 7957200, 0), c.x2);
    EXPECT_EQ(romeo->SupportsOpmClock(3579545), c.x3);
  }
}

// Enabling a crystal only permits the probe; the crystal must also be seen running to count.
TEST_F(RomeoTest, CrystalThatDoesNotRunIsNotFound) {
  clock.auto_ms = true;
  settings.romeo_enable_x2 = true;
  card.x2_fitted = 0;
  auto romeo = Open();
  EXPECT_FALSE(romeo->HasX2());
}

TEST_F(RomeoTest, OpmProbeFindsAFittedYm2151AndClearsItsFifo) {
  for (int fitted : {1, 0}) {
    card.opm_fitted = fitted;
    auto romeo = Open();
    EXPECT_EQ(romeo->HasOpm(), fitted != 0);
    EXPECT_EQ(romeo->IsChipPresent(SS_REAL_OPM, 0), fitted);
    // In reset the status reads 0xFF, running 0: then the FIFO counter is
    // cleared.
    const auto clears = At('w', 0x10);
    // One clearing write when the chip is found, none when it is not. It happens during Open, so
    // it is looked up before the log is cleared.
    ASSERT_EQ(clears.size(), size_t(fitted));
    if (fitted) {
      EXPECT_EQ(clears[0].value, 0x80000000u);
    }
    ClearLog();
    romeo->Write(SS_PORT_OPM_ADDRESS, 0x28);
    romeo->Write(SS_PORT_OPM_DATA, 0x4A);
    EXPECT_EQ(At('w', 0x00).size(), size_t(fitted)) << "OPM writes need a YM2151";
    EXPECT_EQ(At('w', 0x04).size(), size_t(fitted));
  }
}

// The address write must not go out while the FIFO counter still shows the value it had at the
// previous address write. Each entry in writes is the number of counter reads logged before that
// write, so it also serves as an index into seen: seen[writes[0]] is the first read after the
// first write, and seen[writes[1] - 1] the last read before the second.
TEST_F(RomeoTest, OpmAddressWriteWaitsForTheFifoCounterToMove) {
  auto romeo = Open();
  ClearLog();
  romeo->Write(SS_PORT_OPM_ADDRESS, 0x28);
  romeo->Write(SS_PORT_OPM_DATA, 0x4A);
  romeo->Write(SS_PORT_OPM_ADDRESS, 0x30);
  const auto log = Log();
  // Counter values read before each address write.
  std::vector<uint32_t> seen;
  std::vector<size_t> writes;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].op == 'r' && log[i].offset == 0x10) seen.push_back(log[i].value);
    if (log[i].op == 'w' && log[i].offset == 0x00) writes.push_back(seen.size());
  }
  ASSERT_EQ(writes.size(), 2u);
  // Two reads are the least that can show the wait: one with the old value and one with the new.
  ASSERT_GE(writes[1], writes[0] + 2) << "the second address write polled the counter";
  const uint32_t at_first = seen[writes[0] - 1];
  EXPECT_EQ(seen[writes[0]], at_first) << "unchanged at first";
  EXPECT_NE(seen[writes[1] - 1], at_first) << "written once it moved";
}

TEST_F(RomeoTest, OpnaAccessesKeepTheChipsIntervals) {
  auto romeo = Open();
  // Cycles of the 8 MHz master clock between an access and the next (one
  // counter tick per cycle here).
  struct {
    int address_port, reg;
    int after_address, after_data;
  } cases[] = {
      {SS_PORT_OPNA_ADDRESS1, 0x10, 17, 576}, {SS_PORT_OPNA_ADDRESS1, 0x11, 17, 83},
      {SS_PORT_OPNA_ADDRESS1, 0x30, 17, 83},  {SS_PORT_OPNA_ADDRESS1, 0x9F, 17, 0},
      {SS_PORT_OPNA_ADDRESS1, 0xA4, 17, 47},  {SS_PORT_OPNA_ADDRESS1, 0x07, 0, 0},
      {SS_PORT_OPNA_ADDRESS1, 0x20, 0, 0},    {SS_PORT_OPNA_ADDRESS2, 0x10, 0, 0},
      {SS_PORT_OPNA_ADDRESS2, 0x21, 0, 83},   {SS_PORT_OPNA_ADDRESS2, 0x30, 17, 83},
      {SS_PORT_OPNA_ADDRESS2, 0xB4, 17, 47},  {SS_PORT_SSG_ADDRESS, 0x10, 17, 576},
  };
  for (auto c : cases) {
    // Leaves no interval pending from the case before, which would otherwise lengthen the first
    // gap.
    romeo->Write(SS_PORT_OPNA_ADDRESS1, 0x00);  // a register without waits
    romeo->Write(SS_PORT_OPNA_DATA1, 0x00);
    ClearLog();
    const int data_port = c.address_port + 1;
    romeo->Write(c.address_port, uint32_t(c.reg));
    romeo->Write(data_port, 0x55);
    // This third write only marks the end of the interval after the data write.
    romeo->Write(SS_PORT_OPNA_ADDRESS1, 0x00);
    std::vector<uint64_t> at;
    for (const auto& a : Log())
      if (a.op == 'w') at.push_back(a.counter);
    ASSERT_EQ(at.size(), 3u);
    // For register 0x10 on the first port pair, gap1 must lie in 17 to 24 ticks and gap2 in 576 to
    // 583. The upper limits catch waits that are needlessly long or applied to registers that need
    // none.
    const uint64_t gap1 = at[1] - at[0], gap2 = at[2] - at[1];
    // Polling the counter and the busy flag costs a few ticks of its own.
    EXPECT_GE(gap1, uint64_t(c.after_address)) << std::hex << c.reg;
    EXPECT_LT(gap1, uint64_t(c.after_address) + 8) << std::hex << c.reg;
    EXPECT_GE(gap2, uint64_t(c.after_data)) << std::hex << c.reg;
    EXPECT_LT(gap2, uint64_t(c.after_data) + 8) << std::hex << c.reg;
  }
  // 576 cycles at 8 MHz are 72 microseconds on any counter.
  EXPECT_EQ(ssRomeoAccessPCI::OpnaWaitCycles(0x10, true) * 1000000 / ssRomeoAccessPCI::kOpnaMasterClock, 72);
}

// Chip ports are written as single bytes, the card word and the control word as 32 bits. The SSG
// ports lead to the same registers as the first OPNA pair.
TEST_F(RomeoTest, WritesReachTheRegistersOfTheirPorts) {
  auto romeo = Open();
  ClearLog();
  struct {
    int port;
    uint32_t value;
    uint32_t offset;
    uint8_t width;
  } cases[] = {{SS_PORT_OPNA_ADDRESS1, 0x28, 0x100, 1}, {SS_PORT_OPNA_DATA1, 0xF0, 0x104, 1},
               {SS_PORT_OPNA_ADDRESS2, 0x30, 0x108, 1}, {SS_PORT_OPNA_DATA2, 0x11, 0x10C, 1},
               {SS_PORT_SSG_ADDRESS, 0x07, 0x100, 1},   {SS_PORT_SSG_DATA, 0x38, 0x104, 1},
               {SS_PORT_CARD_WORD, 0x12345678, 0x18, 4}, {SS_PORT_OPNA_CONTROL, 0x80, 0x11C, 4}};
  for (auto c : cases) romeo->Write(c.port, c.value);
  romeo->Write(SS_PORT_OPL_ADDRESS0, 1);  // no OPL on this card
  std::vector<FakePciAccess> writes;
  for (const auto& a : Log())
    if (a.op == 'w') writes.push_back(a);
  // The equal count also shows that the OPL write reached no register and that no port caused an
  // extra write.
  ASSERT_EQ(writes.size(), std::size(cases));
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].offset, cases[i].offset);
    EXPECT_EQ(writes[i].value, cases[i].value);
    EXPECT_EQ(writes[i].width, cases[i].width);
  }
  EXPECT_EQ(romeo->Read(SS_PORT_CARD_WORD), 0x12345678u);
}

// Only slot 0 holds chips, and SS_REAL_PSG is present while SS_REAL_SSG is not. For the YM2203 the
// range starts exactly at 3993600 Hz: one hertz less is refused.
TEST_F(RomeoTest, ChipKindsAndClockRanges) {
  auto romeo = Open();
  struct {
    int kind, slot, present;
  } kinds[] = {{SS_REAL_OPN3L, 0, 1}, {SS_REAL_PSG, 0, 1}, {SS_REAL_OPM, 0, 1},   {SS_REAL_OPNA, 0, 0},
               {SS_REAL_OPL3, 0, 0},  {SS_REAL_OPLL, 0, 0}, {SS_REAL_OPN3L, 1, 0}, {SS_REAL_SSG, 0, 0}};
  for (auto k : kinds) EXPECT_EQ(romeo->IsChipPresent(k.kind, k.slot), k.present) << k.kind << "/" << k.slot;

  struct {
    int clock_kind;
    uint32_t clock;
    int slot;
    bool supported;
  } clocks[] = {{SS_CLOCK_YM2203, 3993600, 0, true}, {SS_CLOCK_YM2203, 4000000, 0, true},
                {SS_CLOCK_YM2203, 3993599, 0, false}, {SS_CLOCK_YM2203, 3993600, 1, false},
                {SS_CLOCK_YM2608, 7987200, 0, true}, {SS_CLOCK_AY8910, 1996800, 0, true},
                {SS_CLOCK_AY8910, 1789772, 0, false}, {3, 4000000, 0, false}};
  for (auto c : clocks)
    EXPECT_EQ(romeo->SupportsClock(c.clock_kind, c.clock, c.slot), c.supported) << c.clock_kind << " " << c.clock;
  EXPECT_TRUE(romeo->SupportsOpmClock(4000000));
  EXPECT_FALSE(romeo->SupportsOpmClock(3579545)) << "needs X3";
}

// One object goes through the cases in order, so each selection stays until another replaces it:
// 1000000 Hz fits neither range and keeps the 1 left by 3978600 Hz.
TEST_F(RomeoTest, SelectedCrystalTakesEffectAtTheNextReset) {
  clock.auto_ms = true;
  settings.romeo_enable_x2 = true;
  card.x2_fitted = 1;
  auto romeo = Open();
  ASSERT_TRUE(romeo->HasX2());
  struct {
    int clock_kind;
    uint32_t clock;
    uint32_t selection;
  } cases[] = {{SS_CLOCK_YM2608, 7957200, 1}, {SS_CLOCK_YM2203, 3993600, 0}, {SS_CLOCK_YM2203, 3978600, 1},
               {SS_CLOCK_YM2203, 1000000, 1} /* neither range: unchanged */, {SS_CLOCK_AY8910, 1996800, 0}};
  for (auto c : cases) {
    romeo->SelectClock(c.clock_kind, c.clock, 0);
    ClearLog();
    romeo->Reset(SS_REAL_OPN3L);
    const auto control = At('w', 0x11C);
    ASSERT_EQ(control.size(), 2u);
    // Reset writes the control word twice, first without bit 0x80 and then with it. For 7957200 Hz
    // that is 0x01, then 0x81.
    EXPECT_EQ(control[0].value, c.selection) << "held in reset on the selected crystal";
    EXPECT_EQ(control[1].value, c.selection | 0x80);
  }
}

// A card that stops answering must not hang the sender: the wait ends and
// the card counts as gone.
TEST_F(RomeoTest, ChipThatStaysBusyDisablesTheCard) {
  // Every counter read moves 64 ticks, so one millisecond (8000 ticks) passes in 125 reads and the
  // timeout comes quickly.
  clock.step = 64;
  struct {
    int stuck_opna, stuck_fifo;
    int port;
  } cases[] = {{1, 0, SS_PORT_OPNA_ADDRESS1}, {0, 1, SS_PORT_OPM_ADDRESS}};
  for (auto c : cases) {
    auto romeo = Open();
    romeo->Write(SS_PORT_OPM_ADDRESS, 0x08);  // the first OPM address write passes at once
    card.opna_stuck_busy = c.stuck_opna;
    card.opm_fifo_stuck = c.stuck_fifo;
    // Hands the changed card to the fake while the object is already open, so the chip gets stuck
    // in the middle of use.
    fake.fn<FakePciSetupFn>("FakePci_Setup")(&card);
    const uint64_t start = clock.ticks;
    romeo->Write(c.port, 0x28);
    // The wait must last the whole timeout, as a chip that is merely slow must not be given up
    // early.
    EXPECT_GE(clock.ticks - start, uint64_t(8000) * ssRomeoAccessPCI::kBusyTimeoutMs);
    EXPECT_FALSE(romeo->IsPresent());
    EXPECT_EQ(romeo->IsChipPresent(SS_REAL_OPN3L, 0), 0);
    ClearLog();
    // Once the card counts as gone, Write, Reset and Close must all return without touching a
    // register.
    romeo->Write(c.port, 0x28);
    romeo->Reset(0);
    romeo->Close();
    EXPECT_TRUE(Log().empty()) << "a gone card is left alone";
  }
}

// Close on a card that is present performs a reset, seen as two writes each at 0x11C and 0x1C, and
// only then does the object report the card as absent.
TEST_F(RomeoTest, CloseResetsThePresentCard) {
  auto romeo = Open();
  ClearLog();
  romeo->Close();
  EXPECT_EQ(At('w', 0x11C).size(), 2u);
  EXPECT_EQ(At('w', 0x1C).size(), 2u);
  EXPECT_FALSE(romeo->IsPresent());
}

}  // namespace
