// Konami Fast Lane and Labyrinth Runner: the game's HD6309 program under the
// driver's boot program, the sound NMI, the request paths, the banked window
// and the chip pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/fastlane_driver.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/labyrunr_driver.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/support/driver_list.h"

namespace {

using konamitest::LabyrinthProgram;
using konamitest::FastLaneSquareSample;
using konamitest::FastLaneProgram;
using konamitest::HD6309StoreBytes;
using boardtest::Image;

std::vector<uint8_t> Bytes(const uint8_t* at, size_t n) { return std::vector<uint8_t>(at, at + n); }

// ---- Fast Lane --------------------------------------------------------------

constexpr uint8_t kFastLaneTone = konamitest::kFastLaneTone;
constexpr uint16_t kPitch = konamitest::kFastLanePitch;
constexpr size_t kSquare = konamitest::kFastLaneSquare;
// The 007232's sample rate at a pitch: 893454.4 / (512 - pitch) a second.
constexpr double kFastLaneHz = konamitest::kFastLaneHz;

// Marks of the synthetic program in the work image.
constexpr uint16_t kNmiCount = 0x1001;
constexpr uint16_t kLastCode = 0x1002;
constexpr uint16_t kEntryX = 0x1004;       // X as the sound entry found it
constexpr uint16_t kWindowBefore = 0x1006;  // 0x4000 before and after the
constexpr uint16_t kWindowAfter = 0x1007;   // start routine's bank select
constexpr uint16_t kInitMark = 0x33D3;

struct FastLaneTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  FastLaneDriver* Open() {
    return OpenTitle<FastLaneDriver>("konami", "fastlane", "fastlane",
                                     {{"prog.bin", FastLaneProgram()}, {"pcm1.bin", FastLaneSquareSample()}},
                                     {{"code", "prog.bin"}, {"pcm1", "pcm1.bin"}});
  }
  void Tick(FastLaneDriver* d) {
    d->OnTimer(FastLaneDriver::kNmiTimerId);
    d->Update(FastLaneDriver::kNmiPeriod, 44100);
  }
  // The slices the start routine still takes after Open: then the boot
  // program has enabled the IRQ and idles.
  void Settle(FastLaneDriver* d) {
    for (int n = 0; n < 3; ++n) d->Update(FastLaneDriver::kNmiPeriod, 44100);
  }
};

TEST_F(FastLaneTest, TheBootProgramAndTheRewrittenSoundCodeAreInPlace) {
  FastLaneDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FAST LANE");
  const uint8_t* p = d->GetProgram();
  struct Patch {
    uint16_t at;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> table = boardtest::Pattern(44, 0xC5);
  const Patch patches[] = {
      {0x845D, {0x86, 0x32, 0x1F, 0x8B, 0x10, 0xCE, 0x3F, 0xFF, 0xBD, 0xC7, 0x7C, 0x86,
                0x0B, 0xB7, 0x00, 0x07, 0x1C, 0xEF, 0xB7, 0x0F, 0x00, 0x20, 0xFB}},
      {0x8CEC, {0x34, 0x06, 0xB6, 0x33, 0x21, 0x81, 0x1D, 0x24, 0x03, 0xBD, 0xC7, 0x40, 0x35, 0x06, 0x3B}},
      {0xC744, {0xD5, 0x36}},
      {0xD536, {0xC7, 0x7C}},
      {0xD538, table},
      {0xD564, {0xD3, 0xC7, 0xD4, 0x06, 0xD4, 0x45, 0xD4, 0x84, 0xD4, 0xC3, 0xD4, 0xF6}},
  };
  for (const Patch& patch : patches)
    EXPECT_EQ(Bytes(p + patch.at, patch.bytes.size()), patch.bytes) << std::hex << patch.at;

  // The start routine ran: before its bank select the window showed the
  // (empty) work image, after it program 0x10000; the select made at 0x8621
  // cleared 0x33D2.
  const uint8_t* w = d->GetWork();
  EXPECT_EQ(w[kInitMark], 0x77);
  EXPECT_EQ(w[0x33D2], 0);
  EXPECT_EQ(w[kWindowBefore], 0);
  EXPECT_EQ(w[kWindowAfter], p[0x10000]);
  EXPECT_NE(p[0x10000], 0);
}

TEST_F(FastLaneTest, NoNmiUntilTheBootProgramHasStored0x0BAt0x0007) {
  FastLaneDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const uint8_t* w = d->GetWork();
  // The start routine still runs for two more slices, then the boot program
  // arms the NMI: ticks until then give nothing.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(w[FastLaneDriver::kNmiArm], 0) << tick;
    Tick(d);
    EXPECT_EQ(w[kNmiCount], 0) << tick;
  }
  EXPECT_EQ(w[FastLaneDriver::kNmiArm], 0x0B);
  Tick(d);
  EXPECT_EQ(w[kNmiCount], 1);
  Tick(d);
  EXPECT_EQ(w[kNmiCount], 2);
  cpumem_write8(FastLaneDriver::kNmiArm, 0x0A);  // bit 0 clear: off again
  Tick(d);
  EXPECT_EQ(w[kNmiCount], 2);
  cpumem_write8(FastLaneDriver::kNmiArm, 0x01);
  d->OnTimer(2);  // another id does nothing
  d->Update(FastLaneDriver::kNmiPeriod, 44100);
  EXPECT_EQ(w[kNmiCount], 2);
}

TEST_F(FastLaneTest, PlayHoldsTheIrqForTheRewrittenRoutine) {
  FastLaneDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Settle(d);
  const uint8_t* w = d->GetWork();
  ASSERT_EQ(w[FastLaneDriver::kNmiArm], 0x0B);
  ASSERT_TRUE(d->Play(0x103));
  EXPECT_EQ(w[FastLaneDriver::kCodeCell], 0x03);
  d->Update(0.001, 44100);
  // A held line: the acknowledge released it (an asserted one would stay up).
  EXPECT_EQ(d->GetCpu().GetRememberedLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(w[kLastCode], 0x03);
  EXPECT_EQ(Bytes(w + kEntryX, 2), (std::vector<uint8_t>{0xD5, 0x36}));  // the rewritten operand
  // Codes of 0x1D and up do not reach the sound entry.
  ASSERT_TRUE(d->Play(0x1D));
  d->Update(0.001, 44100);
  EXPECT_EQ(w[kLastCode], 0x03);
  ASSERT_TRUE(d->Play(0x1C));
  d->Update(0.001, 44100);
  EXPECT_EQ(w[kLastCode], 0x1C);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, 44100);
  EXPECT_EQ(w[FastLaneDriver::kCodeCell], 0);
  EXPECT_EQ(w[kLastCode], 0);
}

TEST_F(FastLaneTest, TheBankSelectMovesTheWindowAndTheSecond007232sBanks) {
  FastLaneDriver* d = Open();
  ASSERT_NE(d, nullptr);
  struct Case {
    uint8_t value;
    uint32_t offset;  // program bytes seen at 0x4000
    int bank0, bank1;  // 007232 #2's channel banks
  };
  const Case cases[] = {{0x00, 0x10000, 0, 2}, {0x04, 0x14000, 0, 2}, {0x08, 0x18000, 0, 2},
                        {0x0C, 0x1C000, 0, 2}, {0x10, 0x10000, 1, 3}, {0x1C, 0x1C000, 1, 3},
                        {0xE3, 0x10000, 0, 2}, {0xFF, 0x1C000, 1, 3}};
  const uint8_t* p = d->GetProgram();
  ss007232* second = d->Get007232(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    cpumem_write8(0x0C00 + c.value, c.value);
    for (uint32_t at : {0u, 0x1234u, 0x3FFFu}) EXPECT_EQ(cpumem_read8(0x4000 + at), p[c.offset + at]) << at;
    EXPECT_EQ(second->GetChannel(0).bank, uint32_t(c.bank0) << k007232::kBankShift);
    EXPECT_EQ(second->GetChannel(1).bank, uint32_t(c.bank1) << k007232::kBankShift);
    EXPECT_EQ(d->Get007232(0)->GetChannel(0).bank, 0u);
  }
  // Only a select made by the instruction that ends at 0x8621 clears 0x33D2.
  cpumem_write8(0x33D2, 0x55);
  cpumem_write8(0x0C00, 0x10);
  EXPECT_EQ(d->GetWork()[0x33D2], 0x55);
}

TEST_F(FastLaneTest, TheLowPagesAreMemoryChipsAndControls) {
  FastLaneDriver* d = Open();
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t address;
    bool stored;    // the write lands in the work image
    uint8_t reads;  // what the HD6309 reads back after writing 0x5A
  };
  const uint8_t* p = d->GetProgram();
  const uint8_t window = p[0x10000 + 0x0123];  // bank 0x10 from the start routine
  const Case cases[] = {
      {0x0123, true, 0x5A},  {0x0800, true, 0x00},  {0x09FF, true, 0x00},  {0x0A00, true, 0x5A},
      {0x0AFF, true, 0x5A},  {0x0B00, true, 0x5A},  {0x0BFF, true, 0x5A},  {0x0F00, false, 0x00},
      {0x0FFF, false, 0x00}, {0x1000, true, 0x5A},  {0x3FFF, true, 0x5A},  {0x4123, false, window},
      {0x8000, false, p[0x8000]},
      // 007232 pages: the low byte, with the pairs swapped, names the
      // register; past register 15 nothing is there.
      {0x0D00, false, 0x5A}, {0x0D0F, false, 0x5A}, {0x0D10, false, 0x00}, {0x0DFF, false, 0x00},
      {0x0E01, false, 0x5A}, {0x0E80, false, 0x00},
  };
  for (const Case& c : cases) {
    const uint8_t before = d->GetWork()[c.address];
    cpumem_write8(c.address, 0x5A);
    EXPECT_EQ(d->GetWork()[c.address], c.stored ? 0x5A : before) << std::hex << c.address;
    EXPECT_EQ(cpumem_read8(c.address), c.reads) << std::hex << c.address;
  }
  cpumem_write8(0x0D01, 0x3C);
  cpumem_write8(0x0E03, 0x4D);
  EXPECT_EQ(d->Get007232(0)->Read(0), 0x3C);
  EXPECT_EQ(d->Get007232(0)->Read(1), 0x5A);
  EXPECT_EQ(d->Get007232(1)->Read(2), 0x4D);
  EXPECT_EQ(d->Get007232(1)->Read(0), 0x5A);
}

TEST_F(FastLaneTest, WithoutFilesThePatchesAreStillWritten) {
  // An archive that holds none of the title's files, and a title that lists none.
  ASSERT_TRUE(StartTitle("konami", "fastlane", "nofiles", {{"readme.txt", {0}}}, {}));
  auto* d = driver<FastLaneDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x845D], 0x86);
  EXPECT_EQ(d->GetProgram()[0x8CFA], 0x3B);
  EXPECT_EQ(d->GetProgram()[0xD536], 0xC7);
  EXPECT_EQ(d->GetProgram()[0xD56F], 0xF6);
}

// ---- Labyrinth Runner -----------------------------------------------------------

constexpr uint8_t kLabyrinthTone = konamitest::kLabyrinthTone;
constexpr double kOpnClock = konamitest::kLabyrinthOpnClock;
constexpr uint16_t kStartMark = 0x1000;

struct LabyrinthRunnerTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  LabyrinthRunnerDriver* Open() {
    return OpenTitle<LabyrinthRunnerDriver>("konami", "labyrunr", "labyrunr", {{"prog.bin", LabyrinthProgram()}},
                                            {{"code", "prog.bin"}});
  }
  void Tick(LabyrinthRunnerDriver* d) {
    d->OnTimer(LabyrinthRunnerDriver::kNmiTimerId);
    d->Update(LabyrinthRunnerDriver::kNmiPeriod, 44100);
  }
};

TEST_F(LabyrinthRunnerTest, TheBootProgramStartsTheSoundBankAndLeavesBankZero) {
  LabyrinthRunnerDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "LABYRINTH RUNNER");
  const std::vector<uint8_t> boot = {0x86, 0x22, 0x1F, 0x8B, 0x10, 0xCE, 0x2F, 0xFF, 0x86, 0x05,
                                     0xB7, 0x0C, 0x00, 0xBD, 0x40, 0x00, 0x86, 0x00, 0xB7, 0x0C,
                                     0x00, 0xB7, 0x0D, 0x00, 0x20, 0xFB, 0x00, 0x00};
  EXPECT_EQ(Bytes(d->GetProgram() + 0x8000, boot.size()), boot);
  EXPECT_EQ(d->GetWork()[kStartMark], 0x55);
  EXPECT_EQ(Bytes(d->GetWork() + 0x4000, 0x4000), Bytes(d->GetProgram(), 0x4000));
}

TEST_F(LabyrinthRunnerTest, BankCopiesOverwriteTheWindowAndStopAtTheImagesEnd) {
  LabyrinthRunnerDriver* d = Open();
  ASSERT_NE(d, nullptr);
  struct Case {
    uint8_t value;
    int offset;  // -1: past the 128 KB image, the window is cleared
  };
  const Case cases[] = {{0x00, 0x00000}, {0x01, 0x04000}, {0x02, 0x10000}, {0x03, 0x14000}, {0x04, 0x18000},
                        {0x05, 0x1C000}, {0x06, -1},      {0x0D, 0x1C000}, {0x07, -1},      {0xF9, 0x04000},
                        {0xFA, 0x10000}, {0xFF, -1}};
  const uint8_t* p = d->GetProgram();
  const uint8_t* w = d->GetWork();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    cpumem_write8(0x0C00 + c.value, c.value);
    const std::vector<uint8_t> want =
        c.offset < 0 ? std::vector<uint8_t>(0x4000, 0) : Bytes(p + c.offset, 0x4000);
    EXPECT_EQ(Bytes(w + 0x4000, 0x4000), want);
    EXPECT_EQ(cpumem_read8(0x5234), want[0x1234]);
    EXPECT_EQ(w[0x0C00 + c.value], 0);  // the copy is not a store
  }
  // The program cannot write the window itself.
  cpumem_write8(0x0C00, 0x01);
  cpumem_write8(0x4010, static_cast<uint8_t>(~p[0x4010]));
  EXPECT_EQ(w[0x4010], p[0x4010]);
  EXPECT_EQ(cpumem_read8(0x4010), p[0x4010]);
}

TEST_F(LabyrinthRunnerTest, EveryTickGivesTheNmiAndPlayLeavesTheRequest) {
  LabyrinthRunnerDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const uint8_t* w = d->GetWork();
  EXPECT_EQ(w[kNmiCount], 0);
  Tick(d);
  Tick(d);
  EXPECT_EQ(w[kNmiCount], 2);
  d->OnTimer(2);
  d->Update(LabyrinthRunnerDriver::kNmiPeriod, 44100);
  EXPECT_EQ(w[kNmiCount], 2);

  ASSERT_TRUE(d->Play(0x1A7));
  EXPECT_EQ(w[LabyrinthRunnerDriver::kRequestFlag], 1);
  EXPECT_EQ(w[LabyrinthRunnerDriver::kRequestCode], 0xA7);
  d->Update(LabyrinthRunnerDriver::kNmiPeriod, 44100);
  EXPECT_EQ(w[kNmiCount], 2);  // no interrupt of its own
  Tick(d);
  EXPECT_EQ(w[kLastCode], 0xA7);
  EXPECT_EQ(w[LabyrinthRunnerDriver::kRequestFlag], 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(w[LabyrinthRunnerDriver::kRequestCode], 0);
  EXPECT_EQ(w[LabyrinthRunnerDriver::kRequestFlag], 1);
}

TEST_F(LabyrinthRunnerTest, TheYm2203PagesLatchOnOddAndWriteDataOnEvenAddresses) {
  LabyrinthRunnerDriver* d = Open();
  ASSERT_NE(d, nullptr);
  ssYM2203* first = d->GetOpn(0);
  ssYM2203* second = d->GetOpn(1);
  cpumem_write8(0x0801, 0x07);
  EXPECT_EQ(first->GetLatch(), 0x07);
  cpumem_write8(0x0801, 0x00);  // 0 to 0x0801 latches register 0
  EXPECT_EQ(first->GetLatch(), 0x00);
  cpumem_write8(0x0800, 0x12);
  EXPECT_EQ(first->GetRegister(0x00), 0x12);
  EXPECT_EQ(cpumem_read8(0x0800), 0x12);  // even address: the data port (SSG register 0)
  EXPECT_EQ(cpumem_read8(0x0801), first->Read(0));  // odd address: the status
  cpumem_write8(0x09FF, 0x01);  // the whole page, the second chip
  cpumem_write8(0x09FE, 0x0E);
  EXPECT_EQ(second->GetRegister(0x01), 0x0E);
  EXPECT_EQ(first->GetRegister(0x01), 0x00);
  EXPECT_EQ(second->GetRegister(0x00), 0x00);
  EXPECT_EQ(d->GetWork()[0x0800], 0);

  // The rest of the low pages.
  struct Case {
    uint16_t address;
    bool stored;
  };
  const Case cases[] = {{0x00FF, true}, {0x0A00, true},  {0x0BFF, true}, {0x0C80, false},
                        {0x0D00, false}, {0x0E00, true}, {0x0FFF, true}, {0x3FFF, true}};
  for (const Case& c : cases) {
    const uint8_t before = d->GetWork()[c.address];
    cpumem_write8(c.address, 0x5A);
    EXPECT_EQ(d->GetWork()[c.address], c.stored ? 0x5A : before) << std::hex << c.address;
    EXPECT_EQ(cpumem_read8(c.address), d->GetWork()[c.address]) << std::hex << c.address;
  }
}

TEST_F(LabyrinthRunnerTest, WithoutFilesTheBootProgramIsStillWritten) {
  // An archive that holds none of the title's files, and a title that lists none.
  ASSERT_TRUE(StartTitle("konami", "labyrunr", "nofiles", {{"readme.txt", {0}}}, {}));
  auto* d = driver<LabyrinthRunnerDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x8000], 0x86);
  EXPECT_EQ(d->GetProgram()[0x8019], 0xFB);
  EXPECT_EQ(d->GetProgram()[0x8020], 0);
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

TEST(HD6309BootBoardsList, DriverListNamesBothRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"konami", "fastlane", "FAST LANE", {"code", "pcm1", "pcm2"},
                                    {{"pcm1_mix", "0x100(256)", "007232 #1 mixing level"},
                                     {"pcm2_mix", "0x100(256)", "007232 #2 mixing level"}}});
  mirl_test::ExpectListedRow(list, {"konami", "labyrunr", "LABYRINTH RUNNER", {"code"},
                                    {{"opn1_mix", "0x180(384)", "YM2203 #1 mixing level"},
                                     {"opn2_mix", "0x180(384)", "YM2203 #2 mixing level"}}});
}

}  // namespace
