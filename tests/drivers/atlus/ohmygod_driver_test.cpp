/*
 * Starts two 68000 games through one driver and checks the player routines it places in their
 * program, the requests it writes to their RAM and the sample banks they select. The game
 * program's own routines do almost nothing, so a change in RAM comes from Play, Stop or the tick
 * counter. The bus handlers are static and are called directly, which needs a title started first;
 * StartAs replaces the running one, so a test can move from game to game.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/kit/m68000/m68000.h"
#include "drivers/atlus/atlus_family.h"
#include "drivers/atlus/ohmygod_driver.h"
#include "tests/drivers/atlus/ohmygod_fixture.h"
#include "tests/drivers/board_fixture.h"

namespace {

using ohmygodtest::GameFile;
using ohmygodtest::kTickCount;

// Sixteen 128 KB PCM banks, bank n filled with n.
std::vector<uint8_t> Pcm() {
  std::vector<uint8_t> pcm(0x200000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i / 0x20000);
  return pcm;
}

struct OhMyGodTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atlus);
    MakeArchive("omgfix", {{"omg.bin", GameFile(0)}, {"naname.bin", GameFile(1)}, {"pcm.bin", Pcm()}});
  }
  bool StartAs(const char* type) {
    ssSoundTask::DestroyInstance();
    const bool naname = std::string(type) == "naname";
    Entry("atlus", type, "omgfix", {{"code", naname ? "naname.bin" : "omg.bin"}, {"pcm", "pcm.bin", 0x40000}});
    return Start();
  }
  OhMyGodDriver* d() { return driver<OhMyGodDriver>(); }
  // Joins two RAM bytes high byte first, the order in which the 68000 stores a word.
  uint16_t Word(uint32_t a) { return static_cast<uint16_t>(d()->GetRam(a) << 8 | d()->GetRam(a + 1)); }
};

TEST_F(OhMyGodTest, PlayerRoutinesRunTheGamesSoundUpdateAt60Hz) {
  ASSERT_TRUE(StartAs("ohmygod"));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "OH MY GOD!");
  // The fixture leaves 0xFFFF words at 0x106, so a match shows that the driver has put its own
  // loop there.
  const uint8_t main_loop[] = {0x4E, 0xB9, 0x00, 0x01, 0xA9, 0x52, 0x46, 0xFC, 0x20, 0x00,
                               0x4D, 0xF9, 0x00, 0xE0, 0x00, 0x00, 0x42, 0x56, 0x60, 0xFC};
  EXPECT_EQ(std::memcmp(d()->GetMain() + 0x106, main_loop, sizeof(main_loop)), 0);
  EXPECT_EQ(d()->GetMain()[0x21C], 0x48);
  EXPECT_EQ(d()->GetMain()[0x21C + 45], 0x73);  // RTE
  // Word-swapped load: the reset vector reads back high byte first.
  EXPECT_EQ(d()->GetMain()[7], 0x06);

  // Lets the start-up pass, so that the next second holds only regular ticks; one more or less can
  // fall at its edges.
  Render(0.5);
  const int before = Word(kTickCount);
  Render(1.0);
  EXPECT_NEAR(Word(kTickCount) - before, 60, 1);
}

TEST_F(OhMyGodTest, IdleWordWriteEndsTheCallAndTheInterruptWaitsForItsRelease) {
  ASSERT_TRUE(StartAs("ohmygod"));
  // Points at the core's live count of remaining cycles, so the test can see a bus write end the
  // CPU's time slice.
  int32_t* icount = cpu_get_info(&m68000_info, CPU_INFO_CYCLE_COUNTER).icount;
  ASSERT_NE(icount, nullptr);
  *icount = 1000;
  OhMyGodDriver::Write8(0xE00000, 0);
  EXPECT_EQ(*icount, 1000);
  OhMyGodDriver::Write16(0xE00000, 0);
  EXPECT_EQ(*icount, 0);

  // Masked, the level-1 request stays until the routine's write to 0xE00001.
  cpu_set_int(&m68000_info, CPU_INFO_REGISTER + M68K_REG_SR, 0x2700);
  d()->OnTimer(1);
  EXPECT_NE(d()->GetCpu().GetLine(1), 0);
  // This word also covers 0xE00001, yet it must not release the request; only the byte write below
  // does.
  OhMyGodDriver::Write16(0xE00000, 0);
  EXPECT_NE(d()->GetCpu().GetLine(1), 0);
  OhMyGodDriver::Write8(0xE00001, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(1), 0);
}

TEST_F(OhMyGodTest, PlayWritesTheGamesRequestBlock) {
  ASSERT_TRUE(StartAs("ohmygod"));
  // This effect leaves its number in the block, so the zero expected at 0x704161 after the tune
  // proves the clearing.
  ASSERT_TRUE(d()->Play(20));
  ASSERT_TRUE(d()->Play(5));  // a tune clears the block first
  for (uint32_t a = 0x704140; a < 0x704170; ++a) {
    const int expected = a == 0x704143 ? 5 : (a == 0x704141 || a == 0x704151) ? 1 : 0;
    EXPECT_EQ(d()->GetRam(a), expected) << std::hex << a;
  }
  ASSERT_TRUE(d()->Play(0x114));  // 20: an effect
  for (uint32_t a = 0x704140; a < 0x704170; ++a) {
    // The low byte of 0x114 is 20, and effects are numbered from code 13 as 1, which gives 8. The
    // tune's bytes stay, because an effect does not clear the block.
    const int expected = a == 0x704143 ? 5 : (a == 0x704141 || a == 0x704151) ? 1 : a == 0x704161 ? 8 : 0;
    EXPECT_EQ(d()->GetRam(a), expected) << std::hex << a;
  }
  ASSERT_TRUE(d()->Stop());
  for (uint32_t a = 0x704140; a < 0x704170; ++a) EXPECT_EQ(d()->GetRam(a), 0) << std::hex << a;

  ASSERT_TRUE(StartAs("naname"));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "NANAME DE MAGIC!");
  // Code 34 is still a tune here and is stored plus one, as 35; code 35 is already an effect,
  // number 1, and leaves the tune's number alone.
  ASSERT_TRUE(d()->Play(34));
  EXPECT_EQ(d()->GetRam(0x704303), 35);
  EXPECT_EQ(d()->GetRam(0x704301), 1);
  EXPECT_EQ(d()->GetRam(0x704311), 1);
  ASSERT_TRUE(d()->Play(35));
  EXPECT_EQ(d()->GetRam(0x704321), 1);
  EXPECT_EQ(d()->GetRam(0x704303), 35);
}

// Oh My God! takes the bank from the upper hex digit and Naname from the lower, so 0x35 selects 3
// or 5. A word write counts by its low byte: 0x01F0 gives 0xF.
TEST_F(OhMyGodTest, BankByteDependsOnTheGame) {
  struct Case {
    const char* type;
    bool word;
    uint32_t value;
    int bank;
  } cases[] = {{"ohmygod", false, 0x35, 3}, {"naname", false, 0x35, 5}, {"ohmygod", true, 0x01F0, 0xF},
               {"naname", true, 0x0107, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    ASSERT_TRUE(StartAs(c.type));
    EXPECT_EQ(d()->GetBank(), 0);
    EXPECT_EQ(d()->GetWindow()[0x20000], 0);  // bank 0 after Open
    if (c.word)
      OhMyGodDriver::Write16(0x900000, c.value);
    else
      OhMyGodDriver::Write8(0x900001, c.value);
    EXPECT_EQ(d()->GetBank(), c.bank);
    EXPECT_EQ(d()->GetWindow()[0x20000], c.bank);
    EXPECT_EQ(d()->GetWindow()[0x3FFFF], c.bank);
    // The last byte of the lower half shows that this half stays on page 0 whichever bank is
    // chosen.
    EXPECT_EQ(d()->GetWindow()[0x1FFFF], 0);
  }
  EXPECT_EQ(OhMyGodDriver::Read8(0xB00001) & 0xF0, 0xF0);
  EXPECT_EQ(OhMyGodDriver::Read16(0xC00000), 0u);
}

}  // namespace
