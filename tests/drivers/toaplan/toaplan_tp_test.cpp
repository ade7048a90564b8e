#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/v30/v30.h"
#include "drivers/base/driver_info.h"
#include "drivers/toaplan/toaplan_family.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"

namespace {

using boardtest::Image;

using toaplantest::Board0Program;
using toaplantest::Idle;
using toaplantest::MovDs;
using toaplantest::StoreByte;
using toaplantest::Swapped;

// Board 0 whose reset code polls shared offset `offset` through mirror
// `mirror`: DS = the mirror's segment / loop: MOV AL,[offset] / JMP loop.
std::vector<uint8_t> PollProgram(int mirror, uint16_t offset) {
  Image p(ToaplanTPDriver::kCodeSize);
  p.at(0x7FFF0);
  MovDs(p, uint16_t(0x8000 + mirror * 0x800));
  p.emit({0xA0, uint8_t(offset), uint8_t(offset >> 8), 0xEB, 0xFB});
  return Swapped(p.bytes);
}

// A 68000 program of boards 1, 3 and 4: it writes the V25's reset code
// (DS = 8000h / MOV [7800h],FFh / JMP $) at shared 0x7FF0 through the odd
// bytes of the window, writes `release` to 0x700001, then polls 0x21F001.
std::vector<uint8_t> BootProgram(uint8_t release) {
  const uint8_t v25[] = {0xB8, 0x00, 0x80, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x78, 0xFF, 0xEB, 0xFE};
  Image p(ToaplanTPDriver::kCodeSize);
  p.at(0).long_be(0x110000).long_be(0x400);
  p.at(0x400);
  for (size_t j = 0; j < sizeof(v25); ++j) {
    const uint32_t address = 0x210000 + 2 * (0x7FF0 + uint32_t(j)) + 1;
    p.words({0x13FC, v25[j]}).long_be(address);  // MOVE.B #imm,(abs).L
  }
  p.words({0x13FC, release}).long_be(0x700001);
  p.words({0x1039}).long_be(0x21F001).words({0x60F8});  // MOVE.B (abs).L,D0 / BRA.S back
  return Swapped(p.bytes);
}

struct ToaplanTPTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_toaplan); }
  ToaplanTPDriver* Open(const std::vector<uint8_t>& code, int board) {
    return OpenTitle<ToaplanTPDriver>("toaplan", "tp", "tp", {{"code.bin", code}}, {{"code", "code.bin", 0x1000}},
                                      {{"subtype", board}});
  }
};

// Play calls into the V25 program and hands back the registers it found;
// the mailbox takes the code and 6, Stop leaves 0 and 1.
TEST_F(ToaplanTPTest, PlayKeepsTheV25RegistersAndPostsTheCode) {
  for (const int board : {0, 2}) {
    SCOPED_TRACE(board);
    ToaplanTPDriver* d = Open(Board0Program(), board);
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    d->Update(0.001, Rate());
    int64_t before[15] = {};
    for (int n = V30_PC; n <= V30_DS0; ++n) before[n] = d->GetV25().GetRegister(n);
    if (board == 0) {
      EXPECT_EQ(before[V30_DS0], 0x1234);
    }
    ASSERT_TRUE(d->Play(7));
    for (int n = V30_PC; n <= V30_DS0; ++n) EXPECT_EQ(d->GetV25().GetRegister(n), before[n]) << "register " << n;
    const uint32_t mailbox = board == 2 ? 0 : ToaplanTPDriver::kMailbox;
    EXPECT_EQ(d->GetShared()[mailbox], 7);
    EXPECT_EQ(d->GetShared()[mailbox + 1], 6);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetShared()[mailbox], 0);
    EXPECT_EQ(d->GetShared()[mailbox + 1], 1);
  }
}

// The idle poll at 0x7FF9 ends the slice through every mirror; its
// neighbour does not. (The top 512 bytes of mirror 15 are the V25's internal
// RAM and registers while IDB keeps its reset value, so data reads there
// never reach the board.)
TEST_F(ToaplanTPTest, IdlePollEndsTheSlice) {
  struct Case {
    int mirror;
    uint16_t offset;
    bool ends;
  };
  const Case cases[] = {{0, 0x7FF9, true}, {7, 0x7FF9, true}, {14, 0x7FF9, true}, {0, 0x7FF8, false},
                        {14, 0x7FF8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " offset " << c.offset);
    ToaplanTPDriver* d = Open(PollProgram(c.mirror, c.offset), 0);
    ASSERT_NE(d, nullptr);
    d->Update(0.001, Rate());  // 16,000 cycles
    const uint64_t run = d->GetV25().ElapsedCycles();
    if (c.ends) {
      EXPECT_LT(run, 100u);
    } else {
      EXPECT_GE(run, 15000u);
    }
  }
}

// Board 1 boots through the 68000: the V25 runs only once the release bit
// has been written, and the boot ends when the 68000 reads the ready status.
TEST_F(ToaplanTPTest, BoardOneBootsThroughTheMainProgram) {
  ToaplanTPDriver* d = Open(BootProgram(0x20), 1);
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_FALSE(d->IsBootRunning());
  EXPECT_FALSE(d->IsV25Held());
  EXPECT_GT(d->GetBootV25Cycles(), 0u);
  EXPECT_EQ(d->GetShared()[ToaplanTPDriver::kMailbox], 0xFF);
  EXPECT_EQ(d->GetShared()[0x7FF0], 0xB8);
  EXPECT_EQ(d->GetShared()[0x7FFB], 0xFE);
}

// A value without the board's release bit keeps the V25 held: the boot
// never ends, and Open gives up with a clear text.
TEST_F(ToaplanTPTest, HeldV25EndsTheBootWithAnError) {
  ToaplanTPDriver* d = Open(BootProgram(0x1F), 1);
  EXPECT_EQ(d, nullptr);
  auto* held = dynamic_cast<ToaplanTPDriver*>(task().GetDriver());
  if (held) {
    EXPECT_TRUE(held->IsV25Held());
    EXPECT_EQ(held->GetBootV25Cycles(), 0u);
  }
  EXPECT_NE(task().GetDriverErrorText().find("ready"), std::string::npos) << task().GetDriverErrorText();
}

// Subtypes outside the five boards are refused before anything runs.
TEST_F(ToaplanTPTest, UnknownBoardIsRefused) {
  for (const int board : {-1, 5}) {
    EXPECT_EQ(Open(Board0Program(), board), nullptr);
    EXPECT_NE(task().GetDriverErrorText().find("subtype"), std::string::npos) << task().GetDriverErrorText();
  }
}

// Board 3 has no MSM6295; the others add it after the YM2151.
TEST_F(ToaplanTPTest, ChipNamesFollowTheBoard) {
  ASSERT_NE(Open(BootProgram(0x10), 3), nullptr) << task().GetDriverErrorText();
  ssDriverInfo* info = task().GetDriverInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetChipName(0), "YM2151");
  EXPECT_EQ(info->GetChipName(1), "");
  EXPECT_EQ(info->GetChipName(2), "");
  EXPECT_EQ(task().GetMixerEntryCount(), 1u);
  ASSERT_NE(Open(Board0Program(), 0), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM6295");
  EXPECT_EQ(task().GetMixerEntryCount(), 2u);
}

}  // namespace
