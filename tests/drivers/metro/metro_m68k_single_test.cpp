#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/metro/metro_family.h"
#include "drivers/metro/metro_m68k_single_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/metro/metro_m68k_fixture.h"

namespace {

using namespace metrom68ktest;

struct MetroM68kTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_metro); }
  void Open(const std::string& type, const std::vector<uint8_t>& program,
            const std::vector<boardtest::Member>& extra = {}, const std::vector<boardtest::Rom>& extra_roms = {}) {
    std::vector<boardtest::Member> members = {{"even.bin", Half(program, 0)}, {"odd.bin", Half(program, 1)}};
    members.insert(members.end(), extra.begin(), extra.end());
    MakeArchive(type, members);
    std::vector<boardtest::Rom> roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}};
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    Entry("metro", type, type, roms);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  Metro* d() { return driver<Metro>(); }
  uint16_t Ram(uint32_t a) { return uint16_t(d()->GetRam()[a] << 8 | d()->GetRam()[a + 1]); }
  uint32_t Code(uint32_t a) {
    const uint8_t* c = d()->GetCode();
    return uint32_t(c[a]) << 24 | uint32_t(c[a + 1]) << 16 | uint32_t(c[a + 2]) << 8 | c[a + 3];
  }
};

// The pair interleaved with the routines over it; the boot reaches the idle
// loop, whose write to EF0000h ends every slice after a few cycles.
TEST_F(MetroM68kTest, DokyuseiBootsIntoTheIdleLoop) {
  Open("dokyusei", DokyuseiProgram());
  EXPECT_EQ(d()->GetVariant(), Metro::kDokyusei);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DOKYUSEI");
  EXPECT_EQ(Code(0x528), 0x2C7C00FFu);
  EXPECT_EQ(Code(0x4BA), 0x48E7FFFEu);
  EXPECT_EQ(Code(0x64), Metro::kPatchBase);
  EXPECT_EQ(Code(0x68), 0x4BAu);
  EXPECT_EQ(Code(0x5D5C), 0x527900FFu);  // the game's own code stays
  EXPECT_EQ(d()->GetPatch()[0], 0x48);
  const uint64_t boot = d()->GetCpu().ElapsedCycles();
  EXPECT_LT(boot, 1000000u);
  d()->Update(0.001, 44100.0);  // 16,000 cycles asked
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - boot, 100u);
}

// Play puts the code in the request routine's operand word and raises level
// 1; the routine hands it to the game and releases the level. Stop plays
// 0x00FF. The 60 Hz level 2 runs the game's tick and is released each time.
TEST_F(MetroM68kTest, DokyuseiRequestsAndTicks) {
  Open("dokyusei", DokyuseiProgram());
  ASSERT_TRUE(d()->Play(0x0123));
  EXPECT_EQ(d()->GetPatch()[6], 0x01);
  EXPECT_EQ(d()->GetPatch()[7], 0x23);
  d()->Update(0.001, 44100.0);
  EXPECT_EQ(Ram(kLastCode), 0x0123);
  EXPECT_EQ(d()->GetCpu().GetLine(1), CPU_LINE_CLEAR);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x20), 0x19);

  Render(1.0);
  EXPECT_NEAR(Ram(kTickCount), 60, 2);
  EXPECT_EQ(d()->GetCpu().GetLine(2), CPU_LINE_CLEAR);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPatch()[6], 0x00);
  EXPECT_EQ(d()->GetPatch()[7], 0xFF);
  d()->Update(0.001, 44100.0);
  EXPECT_EQ(Ram(kLastCode), 0x00FF);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x20), 0x00);
}

// Bank register 1 with bank latch 2 set: phrases 0-127 read their table
// and samples at ((1 << 3) | 2) << 18 = 280000h. Phrase 1's entry in bank 0
// is reversed (nothing plays); the one in the bank plays.
TEST_F(MetroM68kTest, DokyuseiSampleBanks) {
  std::vector<uint8_t> pcm(0x280100, 0x80);
  const uint8_t reversed[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x50};
  const uint8_t banked[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0xF0};
  std::copy(std::begin(reversed), std::end(reversed), pcm.begin() + 8);
  std::copy(std::begin(banked), std::end(banked), pcm.begin() + 0x280008);
  Open("dokyusei", DokyuseiProgram(), {{"pcm.bin", pcm}}, {{"pcm", "pcm.bin", 0}});
  ssMSM6295* oki = d()->GetOki();
  Metro::Write(0xD00001, 0x81);
  Metro::Write(0xD00001, 0x10);
  EXPECT_EQ(Metro::Read(0xD00001) & 1, 0u);
  Metro::Write(0x800001, 0x01);  // bank latch 2
  Metro::Write(0xA00001, 0x2A);  // bank register 1
  Metro::Write(0xD00001, 0x81);
  Metro::Write(0xD00001, 0x10);
  EXPECT_EQ(oki->ReadStatus() & 1, 1);
  EXPECT_EQ(Metro::Read(0xD00001), oki->ReadStatus());
}

// Mouja stops with 0xFFFF, and its rate register sets the level-2 tick.
TEST_F(MetroM68kTest, MoujaStopCodeAndTickRate) {
  Open("mouja", MoujaProgram());
  EXPECT_EQ(d()->GetVariant(), Metro::kMouja);
  EXPECT_EQ(Code(0x68), 0x172Cu);
  EXPECT_EQ(Code(0x174E), 0x48E7FFFEu);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPatch()[6], 0xFF);
  EXPECT_EQ(d()->GetPatch()[7], 0xFF);
  ssTimer* tick = d()->GetTickTimer();
  EXPECT_NEAR(tick->period, 1.0 / 60, 1e-12);
  Metro::Write(Metro::kMoujaTickRate, 0xFF);
  EXPECT_NEAR(tick->period, 1.0 / 58, 1e-12);
  EXPECT_NEAR(tick->due, tick->current + 1.0 / 58, 1e-12);
  Metro::Write(Metro::kMoujaTickRate, 0x00);
  EXPECT_NEAR(tick->period, 1.0 / (255 / 2.2 + 58), 1e-12);
}

// Another board leaves the rate register alone.
TEST_F(MetroM68kTest, RateRegisterIsMoujasOnly) {
  Open("dokyusei", DokyuseiProgram());
  Metro::Write(Metro::kMoujaTickRate, 0xFF);
  EXPECT_NEAR(d()->GetTickTimer()->period, 1.0 / 60, 1e-12);
}

// Files larger than the 1 MB load buffer and samples past the 4 MB region
// are cut, not written past their memory.
TEST_F(MetroM68kTest, OversizedItemsAreBounded) {
  std::vector<uint8_t> big(0x180000, 0x4E);
  big[0xFFFFF] = 0x12;
  Open("dokyusei", DokyuseiProgram(), {{"big.bin", big}, {"tail.bin", std::vector<uint8_t>(0x40, 0x33)}},
       {{"code", "big.bin", 0x10000}, {"pcm", "tail.bin", 0x3FFFF0}});
  EXPECT_EQ(d()->GetCode()[0x10000], 0x4E);
  EXPECT_EQ(d()->GetCode()[Metro::kCodeSize - 2], 0x4E);  // byte 0xF7FFF of the file
  EXPECT_EQ(d()->GetCode()[Metro::kCodeSize - 1], 0x00);
  EXPECT_EQ(d()->GetPcm()[Metro::kPcmSize - 1], 0x33);
}

TEST_F(MetroM68kTest, MissingArchiveFailsNamingTheArchive) {
  Entry("metro", "gakusai", "nothere", {{"code", "even.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
