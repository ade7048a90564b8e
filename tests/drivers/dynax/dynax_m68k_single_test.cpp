/*
 * Runs the Dynax 68000 driver on a small made-up program and checks what its patches, requests and
 * chip windows do. Load splits the program into an even and an odd ROM image, packs them in an
 * archive and fills in the title entry. Start then builds the driver, so the d() pointer and the
 * static bus functions are used only after it. Results are read back from the program's own RAM,
 * where the fixture's routines leave the request word and a frame count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drivers/dynax/dynax_family.h"
#include "drivers/dynax/dynax_m68k_single_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/dynax/quiz365_fixture.h"

namespace {

using quiz365test::Half;

struct DynaxM68kTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_dynax); }
  // Only prepares the archive and the entry; the test calls Start itself, so it can pass options
  // first or load a second time.
  void Load(const std::vector<std::pair<std::string, int>>& options = {}) {
    const std::vector<uint8_t> program = quiz365test::Program();
    MakeArchive("quiz365", {{"even.bin", Half(program, 0)}, {"odd.bin", Half(program, 1)}});
    Entry("dynax", "quiz365", "quiz365", {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, options);
  }
  DynaxM68KSingleDriver* d() { return driver<DynaxM68KSingleDriver>(); }
  // The 68000 is big-endian, so bytes 0x01, 0x12 at an address read as the word 0x0112.
  uint16_t Ram(uint32_t a) { return uint16_t(d()->GetRam()[a] << 8 | d()->GetRam()[a + 1]); }
  uint16_t Program(uint32_t a) { return uint16_t(d()->GetProgram()[a] << 8 | d()->GetProgram()[a + 1]); }
};

TEST_F(DynaxM68kTest, Quiz365RequestsAndFramesReachTheGameRoutines) {
  Load();
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetVariant(), DynaxM68KSingleDriver::kQuiz365);
  // The pair interleaved, our routines over it.
  EXPECT_EQ(Program(0x16E84), 0x5279);
  // The fixture program leaves this address and the next three checked empty, so the values there
  // can only be the driver's patches. 0x16560 is also where the fixture's reset code jumps.
  EXPECT_EQ(Program(0x16560), 0x46FC);
  EXPECT_EQ(Program(0x436), 0x48E7);
  EXPECT_EQ(Program(0x5F8), 0x4E71);
  EXPECT_EQ(Program(0x68), 0x0040);
  // The boot ended in the idle loop long before its second.
  EXPECT_LT(d()->GetCpu().ElapsedCycles(), 1000000u);

  ASSERT_TRUE(d()->Play(0x12));
  // The request sits in the stub as the word 0x01xx with the code in its low byte. The fixture's
  // request routine stores D0, so after rendering RAM word 0x10 reads 0x0112.
  EXPECT_EQ(d()->GetStub()[6], 0x01);
  EXPECT_EQ(d()->GetStub()[7], 0x12);
  Render(1.0);
  EXPECT_EQ(Ram(0x10), 0x0112);
  EXPECT_NEAR(Ram(0), 60, 2);  // the 60 Hz level-1 routine runs the sequencer

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetStub()[6], 0x00);
  EXPECT_EQ(d()->GetStub()[7], 0x00);
  Render(0.1);
  EXPECT_EQ(Ram(0x10), 0x0000);
}

TEST_F(DynaxM68kTest, Quiz365ChipWindows) {
  Load();
  ASSERT_TRUE(Start());
  DynaxM68KSingleDriver::Write(0x300381, 7);
  // Register 7 was selected by the write before; the value must then read back at four consecutive
  // addresses.
  DynaxM68KSingleDriver::Write(0x300383, 0x38);
  for (uint32_t a = 0x300385; a <= 0x300388; ++a) EXPECT_EQ(DynaxM68KSingleDriver::Read(a), 0x38u) << std::hex << a;
  EXPECT_EQ(DynaxM68KSingleDriver::Read(0x300380), 0u);
  EXPECT_EQ(DynaxM68KSingleDriver::Read(0x300301), 0xFFu);  // the OPLL window
  EXPECT_EQ(DynaxM68KSingleDriver::Read(0xE00000), 0u);
}

TEST_F(DynaxM68kTest, PsgLevelComesFromPsgMixNotSsgMix) {
  // An ssg_mix of 40 must leave the level at its default of 128, while the same number under
  // psg_mix takes effect.
  Load({{"ssg_mix", 40}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetPsg()->GetVolume(0, 0), 128);
  Load({{"psg_mix", 40}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetPsg()->GetVolume(0, 0), 40);
}

TEST_F(DynaxM68kTest, MissingArchiveFailsNamingTheArchive) {
  Entry("dynax", "quiz365", "nothere", {{"code", "even.bin", 0}});
  EXPECT_FALSE(Start());
  // The driver object outlives the failed start, which is what lets the error text be read.
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

// Each ROM of the pair may fill the 1 MB load buffer: a file of 1 MB spreads
// over the whole 2 MB program.
TEST_F(DynaxM68kTest, EachRomOfThePairLoadsUpToOneMegabyte) {
  std::vector<uint8_t> even = Half(quiz365test::Program(), 0);
  even.resize(0x100000, 0x00);
  even[0x0FFFFF] = 0x5A;  // the file's last byte
  ASSERT_TRUE(StartTitle("dynax", "quiz365", "quiz365",
                         {{"even.bin", even}, {"odd.bin", Half(quiz365test::Program(), 1)}},
                         {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}));
  // Byte n of the even ROM lands at program byte 2n, so 0x0FFFFF goes to 0x1FFFFE.
  EXPECT_EQ(d()->GetProgram()[0x1FFFFE], 0x5A);
}

}  // namespace
