// The Tatsumi boards: Apache 3's 80286 bus, code cells, status answers by
// program location and its timer interrupt; Lock-On's latch, its check
// answers and ports; the YM2151 boards' code cells, patches and MSM6295
// status; a Round Up 5 tone through the catalogue; the rows of the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/tatsumi/apache3_driver.h"
#include "drivers/tatsumi/lockon_driver.h"
#include "drivers/tatsumi/tatsumi_family.h"
#include "drivers/tatsumi/tatsumi_opm_driver.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/support/driver_list.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;

// Round Up 5's program: polls the code cell at 0F58Ch; for 10h it calls the
// YM2151 tone writes at 0100h and clears the cell. The patched bytes at
// 00B2h-00B5h are left free.
//   0000  DI / LD SP,0FF00h
//   0004  loop: LD A,(0F58Ch) / CP 10h / JR NZ,loop
//   000B  CALL 0100h / XOR A / LD (0F58Ch),A / JR loop
std::vector<uint8_t> RoundUp5Program() {
  Image p(0x400);
  p.emit({0xF3, 0x31, 0x00, 0xFF});
  p.emit({0x3A, 0x8C, 0xF5, 0xFE, kToneCode, 0x20, 0xF7});
  p.emit({0xCD, 0x00, 0x01, 0xAF, 0x32, 0x8C, 0xF5, 0x18, 0xEF});
  p.at(0x100).emit(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xFFF0, 0xFFF1)).emit({0xC9});
  return p.bytes;
}

struct TatsumiTest : boardtest::BoardTest {
  template <typename D>
  D* StartAs(const std::string& type, const std::vector<boardtest::Rom>& roms, const std::string& archive = "tatsumi") {
    SetUpBoard(&ssRegisterFamily_tatsumi);
    MakeArchive("tatsumi", {{"sound.bin", RoundUp5Program()},
                            {"pattern.bin", boardtest::Pattern(0x300, 7)},
                            {"spin.bin", {0xF3, 0x18, 0xFE}}});
    Entry("tatsumi", type, archive, roms);
    if (!Start()) return nullptr;
    return driver<D>();
  }
};

// ---- Apache 3 ---------------------------------------------------------------

TEST_F(TatsumiTest, Apache3PlayWritesTheTwoCodeCells) {
  auto* d = StartAs<Apache3Driver>("apache3", {{"code", "pattern.bin", 0xF0000}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x0123));
  EXPECT_EQ(d->GetImage()[0x1A15], 0x23);
  EXPECT_EQ(d->GetImage()[0x1A0A], 0x01);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x1A15], 0x2F);
  EXPECT_EQ(d->GetImage()[0x1A0A], 0x00);
  EXPECT_EQ(i286_state.cs, 0xF000) << "no boot run";
  EXPECT_EQ(i286_state.ip, 0xFFF0);
}

// RAM, the latch byte and the program read back; the program is read-only;
// word accesses reach no chip; other addresses read 0.
TEST_F(TatsumiTest, Apache3BusMap) {
  auto* d = StartAs<Apache3Driver>("apache3", {{"code", "pattern.bin", 0xF0000}, {"pcm", "pattern.bin", 0x2FF00}});
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> pattern = boardtest::Pattern(0x300, 7);
  EXPECT_EQ(Apache3Driver::Read8(0xF0001), pattern[1]);
  EXPECT_EQ(Apache3Driver::Read16(0xF0002), pattern[2] | pattern[3] << 8);
  Apache3Driver::Write8(0xF0001, 0x99);
  EXPECT_EQ(Apache3Driver::Read8(0xF0001), pattern[1]);
  EXPECT_EQ(d->GetPcm()[0x2FFFF], pattern[0xFF]) << "the part that fits";
  for (uint32_t a : {0x00000u, 0x01FFFu, 0x04003u, 0x0E000u}) {
    Apache3Driver::Write8(a, 0x5A);
    EXPECT_EQ(Apache3Driver::Read8(a), 0x5A) << std::hex << a;
  }
  Apache3Driver::Write16(0x01000, 0xBEEF);
  EXPECT_EQ(Apache3Driver::Read16(0x01000), 0xBEEF);
  Apache3Driver::Write16(0x0E000, 0x1234);
  EXPECT_EQ(Apache3Driver::Read8(0x0E000), 0x5A) << "word writes reach only RAM";
  EXPECT_EQ(Apache3Driver::Read16(0x0E000), 0u);
  for (uint32_t a : {0x02000u, 0x04004u, 0x08000u, 0x0C000u, 0x80000u}) EXPECT_EQ(Apache3Driver::Read8(a), 0) << std::hex << a;
  EXPECT_EQ(Apache3Driver::Read16(0x08000), 0u);
  Apache3Driver::Write8(0x08000, 0x14);
  Apache3Driver::Write8(0x08001, 0x00);  // timer control: nothing on
  EXPECT_EQ(d->GetOpm()->GetRegister(0x14), 0x00);
}

// The status polls are answered by where the program stands (CS x 16 + IP);
// elsewhere the chips answer.
TEST_F(TatsumiTest, Apache3StatusByProgramLocation) {
  auto* d = StartAs<Apache3Driver>("apache3", {{"code", "pattern.bin", 0xF0000}});
  ASSERT_NE(d, nullptr);
  const struct {
    uint16_t cs, ip;
    uint32_t address;
    int expected;  // -1: the chip's own status
  } cases[] = {
      {0x0000, 0x29FE, 0x08001, 0x80}, {0x0200, 0x0ACA, 0x08001, 0x80}, {0xF000, 0x9721, 0x08001, 0x80},
      {0x0000, 0x2A00, 0x08001, -1},   {0x0000, 0x2A9B, 0x0A000, 0x00}, {0x0280, 0x02DC, 0x0A000, 0x00},
      {0x0000, 0x2BA3, 0x0A000, 0x00}, {0x0000, 0x2ACC, 0x0A000, 0x0F}, {0x0000, 0x2B70, 0x0A000, 0x0F},
      {0x0000, 0x2BB5, 0x0A000, 0x0F}, {0xF000, 0x9881, 0x0A000, 0x0F}, {0x0000, 0x2A9C, 0x0A000, -1},
  };
  for (const auto& c : cases) {
    i286_state.cs = c.cs;
    i286_state.ip = c.ip;
    const int chip = c.address == 0x08001 ? d->GetOpm()->Read(1) : d->GetOki()->ReadStatus();
    EXPECT_EQ(Apache3Driver::Read8(c.address), c.expected < 0 ? chip : c.expected)
        << std::hex << c.cs << ":" << c.ip << " " << c.address;
    EXPECT_EQ(Apache3Driver::Read16(c.address), c.expected < 0 ? chip : c.expected);
  }
}

// A timer expiry raises interrupt 2 only while IF is set, and one with IF
// clear is not remembered.
TEST_F(TatsumiTest, Apache3TimerInterruptFollowsIf) {
  auto* d = StartAs<Apache3Driver>("apache3", {{"code", "pattern.bin", 0xF0000}});
  ASSERT_NE(d, nullptr);
  // Vector 2 at 0000:0008 points to 1234:0010.
  for (auto [a, v] : {std::pair{8u, 0x10}, {9u, 0x00}, {10u, 0x34}, {11u, 0x12}}) Apache3Driver::Write8(a, uint8_t(v));
  i286_state.ss = 0;
  i286_state.ss_base = 0;
  i286_state.sp = 0x1000;
  i286_state.flags &= uint16_t(~I286_IF);
  d->OnTimer(kBoardFmTimerA);
  d->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(i286_state.cs, 0xF000);
  EXPECT_EQ(i286_state.sp, 0x1000);
  i286_state.flags |= I286_IF;
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(i286_state.cs, 0xF000) << "id 3 raises nothing";
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(i286_state.cs, 0x1234);
  EXPECT_EQ(i286_state.ip, 0x0010);
  EXPECT_EQ(i286_state.sp, 0x1000 - 6) << "taken once";
}

// ---- Lock-On ----------------------------------------------------------------

// The latch keeps the last code until the program reads it, then reads 0.
TEST_F(TatsumiTest, LockOnLatchClearsWhenRead) {
  auto* d = StartAs<LockOnDriver>("lockon", {{"code", "spin.bin"}});
  ASSERT_NE(d, nullptr);
  d->Play(0x21);
  d->Play(0x22);
  EXPECT_EQ(cpumem_read8(0x7809), 0x22);
  EXPECT_EQ(cpumem_read8(0x7809), 0x00);
  d->Stop();
  EXPECT_EQ(d->GetLatch(), LockOnDriver::kStopCode);
  // RAM at 7800h and its mirror at 8000h; 7400h-77FFh read 0.
  cpumem_write8(0x7A00, 0x5A);
  EXPECT_EQ(cpumem_read8(0x8200), 0x5A);
  cpumem_write8(0x8201, 0xA5);
  EXPECT_EQ(cpumem_read8(0x7A01), 0xA5);
  EXPECT_EQ(cpumem_read8(0x7500), 0);
  cpumem_write8(0x7000, 0x11);
  EXPECT_EQ(cpumem_read8(0x0000), 0xF3);
  // Ports: 0 and 1 reach the YM2203, the others read back.
  LockOnDriver::PortWrite(0x1234, 0x77);
  EXPECT_EQ(LockOnDriver::PortRead(0x34), 0x77);
  EXPECT_EQ(LockOnDriver::PortRead(0x35), 0x00);
}

// 0x7810 answers by the Z80's program counter during the read: a program
// reading it at each place stores what it got.
TEST_F(TatsumiTest, LockOnCheckAnswersByProgramCounter) {
  SetUpBoard(&ssRegisterFamily_tatsumi);
  // Each read: LD A,(7810h) / LD (nn),A / JP next, placed so that the
  // core's PC during the read (past the address bytes) is the listed one.
  const struct {
    uint16_t pc;
    uint8_t value;
  } cases[] = {{0x0A4C, 2}, {0x0A58, 4}, {0x0A67, 6}, {0x0A70, 0}};
  Image p(0x1000);
  p.emit({0xF3, 0x31, 0x00, 0x80, 0xC3, uint8_t(cases[0].pc - 3), uint8_t((cases[0].pc - 3) >> 8)});
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint16_t cell = uint16_t(0x7A00 + i);
    p.at(cases[i].pc - 3).emit({0x3A, 0x10, 0x78, 0x32, uint8_t(cell), uint8_t(cell >> 8)});
    if (i + 1 < std::size(cases))
      p.emit({0xC3, uint8_t(cases[i + 1].pc - 3), uint8_t((cases[i + 1].pc - 3) >> 8)});
    else
      p.emit({0x18, 0xFE});
  }
  ASSERT_TRUE(StartTitle("tatsumi", "lockon", "lockon", {{"check.bin", p.bytes}}, {{"code", "check.bin"}}));
  auto* d = driver<LockOnDriver>();
  ASSERT_NE(d, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(d->GetIo()[0x7A00 + i], cases[i].value) << std::hex << cases[i].pc;
}

// ---- Big Fight, Cycle Warriors, Round Up 5 ------------------------------------

TEST_F(TatsumiTest, OpmBoardsCodeCellPatchAndStatus) {
  const struct {
    const char* type;
    uint16_t cell;
    uint8_t status;  // 0xFFF4 with no voice playing
    std::vector<std::pair<uint16_t, uint8_t>> patch;
  } cases[] = {
      {"bigfight", 0xF2B6, 0xF0, {{0xA0, 0x00}, {0xA1, 0xC3}, {0xA2, 0xCA}}},
      {"cyclwarr", 0xF2B6, 0x0F, {{0xA0, 0x00}, {0xA1, 0xC3}, {0xA2, 0xCA}}},
      {"roundup5", 0xF58C, 0xF0, {{0xB2, 0x00}, {0xB3, 0xC3}}},
  };
  const std::vector<uint8_t> pattern = boardtest::Pattern(0x300, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto* d = StartAs<TatsumiOpmDriver>(c.type, {{"code", "pattern.bin"}, {"pcm", "pattern.bin", 0x3FF00}});
    ASSERT_NE(d, nullptr);
    for (const auto& [a, v] : c.patch) EXPECT_EQ(d->GetCode()[a], v) << a;
    EXPECT_EQ(d->GetCode()[0xA3], pattern[0xA3]);
    EXPECT_EQ(d->GetCode()[0xB4], pattern[0xB4]);
    EXPECT_EQ(d->GetPcm()[0x3FFFF], pattern[0xFF]) << "the part that fits";
    EXPECT_EQ(cpumem_read8(0xFFF4), c.status);
    EXPECT_EQ(cpumem_read8(0xFFF2), 0);
    d->Play(0x1234);
    EXPECT_EQ(d->GetRam()[c.cell], 0x34);
    EXPECT_EQ(d->GetLatch(), 0x34);
    EXPECT_EQ(cpumem_read8(c.cell), 0x34) << "the program sees it";
    d->Stop();
    EXPECT_EQ(d->GetRam()[c.cell], 1);
    cpumem_write8(0xFFF0, 0x14);
    cpumem_write8(0xFFF1, 0x00);
    EXPECT_EQ(d->GetOpm()->GetRegister(0x14), 0x00);
    ssSoundTask::DestroyInstance();
  }
}

// The YM2151's timers hold line 0 until the chip releases it.
TEST_F(TatsumiTest, OpmBoardTimersHoldTheLine) {
  auto* d = StartAs<TatsumiOpmDriver>("roundup5", {{"code", "spin.bin"}});
  ASSERT_NE(d, nullptr);
  d->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Without an archive the Z80 boards fail and leave the error as it was;
// Apache 3 opens anyway.
TEST_F(TatsumiTest, MissingArchive) {
  for (const char* type : {"lockon", "roundup5", "apache3"}) {
    SCOPED_TRACE(type);
    SetUpBoard(&ssRegisterFamily_tatsumi);
    Entry("tatsumi", type, "absent", {{"code", "sound.bin"}});
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: absent");
    ssSoundTask::DestroyInstance();
  }
}

TEST(TatsumiList, DriverListNamesTheBoards) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  const std::vector<mirl_test::ListedOption> opm = {{"opm_mix", "0x1c0(448)"}, {"pcm_mix", "0xc0(192)"}};
  mirl_test::ExpectDriverListRows(
      list, {{"tatsumi", "apache3", "APACHE 3", {"code", "pcm"}, {{"opm_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"}}},
             {"tatsumi", "lockon", "LOCK-ON", {"code"}, {{"opn_mix", "0x140(320)"}, {"ssg_mix", "0x120(288)"}}},
             {"tatsumi", "roundup5", "ROUND UP 5", {"code", "pcm"}, opm},
             {"tatsumi", "bigfight", "BIG FIGHT", {"code", "pcm"}, opm},
             {"tatsumi", "cyclwarr", "CYCLE WARRIORS", {"code", "pcm"}, opm}});
}

}  // namespace
