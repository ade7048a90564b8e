/*
 * Starts five sound boards of one driver class on miniature Z80 programs and checks them from the
 * outside. A test packs a program into an archive, starts the board on it, then calls the
 * handlers, Play, Update or OnTimer itself and looks at the chips, the code region or the
 * interrupt line. The programs idle with interrupts off, in NOPs or in a jump to itself, so the
 * test alone works the latch and the chips. The handlers are static and act on the board started
 * last, so a start has to come before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/dooyong/dooyong_driver.h"
#include "drivers/dooyong/dooyong_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/sound/chips/signal.h"
#include "tests/drivers/dooyong/dooyong_fixture.h"

namespace {

using namespace dooyongtest;

struct DooyongTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_dooyong); }
  // Builds the archive and the entry anew on each call, so one test can start several boards in
  // turn. Ask d() again after a start instead of keeping the old pointer. `offset` becomes the
  // third field of the code item.
  bool StartAs(const char* type, const std::vector<uint8_t>& program, int32_t offset = 0) {
    MakeArchive("dyfix", {{"sound.bin", program}});
    Entry("dooyong", type, "dyfix", {{"code", "sound.bin", offset}});
    return Start();
  }
  DooyongDriver* d() { return driver<DooyongDriver>(); }
  std::string Title() { return task().GetDriverInfo()->GetTitle(); }
};

TEST_F(DooyongTest, BoardsTakeTheirTitleClockAndLatch) {
  struct Case {
    const char* type;
    const char* title;
    uint32_t opn_clock;  // 0: a YM2151 board
    uint32_t latch_at;   // where the latch reads
    uint32_t open_at;    // the other latch address, reading 0xFF
  };
  // lastday and gulfstrm agree in title and latch address, so the YM2203 clock is what tells them
  // apart here.
  const Case cases[] = {
      {"lastday", "THE LAST DAY", 4000000, 0xC800, 0xF800},
      {"gulfstrm", "THE LAST DAY", 1500000, 0xC800, 0xF800},
      {"pollux", "POLLUX", 1500000, 0xF800, 0xC800},
      {"bluehawk", "BLUE HAWK", 0, 0xF800, 0xC800},
      {"superx", "SUPER-X", 0, 0xF800, 0xC800},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.type, NopSlide())) << c.type;
    EXPECT_EQ(Title(), c.title) << c.type;
    if (c.opn_clock) {
      EXPECT_EQ(d()->GetOpnClock(), c.opn_clock) << c.type;
      ASSERT_NE(d()->GetOpn(1), nullptr);
      EXPECT_EQ(d()->GetOpm(), nullptr);
    } else {
      EXPECT_EQ(d()->GetOpn(0), nullptr);
      ASSERT_NE(d()->GetOpm(), nullptr);
      ASSERT_NE(d()->GetOki(), nullptr);
      EXPECT_EQ(DooyongDriver::HandlerRead(0xF802), 0xFFu) << c.type;  // no YM2203
    }
    // The latch keeps eight bits: 0x142 is played and 0x42 read back. Stop leaves 0 in it.
    EXPECT_TRUE(d()->Play(0x142));
    EXPECT_EQ(DooyongDriver::HandlerRead(c.latch_at), 0x42u) << c.type;
    EXPECT_EQ(DooyongDriver::HandlerRead(c.open_at), 0xFFu) << c.type;
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(DooyongDriver::HandlerRead(c.latch_at), 0u) << c.type;
  }
}

TEST_F(DooyongTest, ChipPortsFollowTheAddress) {
  ASSERT_TRUE(StartAs("pollux", NopSlide()));
  DooyongDriver::HandlerWrite(0xF804, 0x0B);  // #2, second pair
  DooyongDriver::HandlerWrite(0xF805, 0x5A);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x0B), 0x5A);
  DooyongDriver::HandlerWrite(0xF000, 0x0C);  // #1, first pair
  DooyongDriver::HandlerWrite(0xF001, 0x33);
  EXPECT_EQ(d()->GetOpn(0)->GetRegister(0x0C), 0x33);
  EXPECT_EQ(DooyongDriver::HandlerRead(0xF802), d()->GetOpn(0)->Read(0));
  // The same address range serves other chips on this board: 0xF808 selects a YM2151 register,
  // 0xF809 takes its data and 0xF80A reads the MSM6295 status.
  ASSERT_TRUE(StartAs("bluehawk", NopSlide()));
  DooyongDriver::HandlerWrite(0xF808, 0x28);
  DooyongDriver::HandlerWrite(0xF809, 0x4A);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(DooyongDriver::HandlerRead(0xF80A), d()->GetOki()->ReadStatus());
}

TEST_F(DooyongTest, LastDayStartsFromTheSecondHalfWhenTheFirstIsBlank) {
  std::vector<uint8_t> image(0x10000, 0xFF);
  // Run as it is, the first half takes RST 38h into DI / JR $.
  image[0x38] = 0xF3;
  image[0x39] = 0x18;
  image[0x3A] = 0xFE;
  std::vector<uint8_t> second = boardtest::Pattern(0x8000, 5);
  second[0] = 0xF3;  // DI / JR $: the program leaves its memory alone
  second[1] = 0x18;
  second[2] = 0xFE;
  std::copy(second.begin(), second.end(), image.begin() + 0x8000);
  ASSERT_TRUE(StartAs("lastday", image));
  EXPECT_EQ(std::vector<uint8_t>(d()->GetCode(), d()->GetCode() + 0x8000), second);
  // Gulf Storm shares the map but keeps its image as it is.
  ASSERT_TRUE(StartAs("gulfstrm", image));
  // 0xFF is the image's own first byte; had the second half been moved down, 0xF3 would stand
  // here.
  EXPECT_EQ(d()->GetCode()[0], 0xFF);
}

TEST_F(DooyongTest, CodeLandsAtZeroAndStopsAtTheRegionEnd) {
  std::vector<uint8_t> big = boardtest::Pattern(0x14000, 9);  // 80 KB
  big[0] = 0xF3;  // DI / JR $
  big[1] = 0x18;
  big[2] = 0xFE;
  // The item's offset of 0x100 does not shift the image: file byte 0 is still expected at code
  // byte 0. The comparison needs kCodeSize to be no more than the 0x14000 bytes of `big`, or its
  // range would run past the end.
  ASSERT_TRUE(StartAs("pollux", big, 0x100));
  EXPECT_EQ(std::vector<uint8_t>(d()->GetCode(), d()->GetCode() + DooyongDriver::kCodeSize),
            std::vector<uint8_t>(big.begin(), big.begin() + DooyongDriver::kCodeSize));
}

// The last case guards against rounding up: 92.4 cycles taken as 93 would need 24 NOPs and run 96
// cycles instead of 92.
TEST_F(DooyongTest, UpdateRoundsToTheNearestCycle) {
  // seconds x 4 MHz, then the cycles the NOPs take to cover it.
  const std::pair<double, uint64_t> cases[] = {
      {1.0 / 44100, 92},            // 90.7 -> 91 cycles: 23 NOPs
      {92.5 / 4000000.0, 96},       // 93 cycles: 24 NOPs (92 when truncated)
      {92.4 / 4000000.0, 92},       // 92 cycles: 23 NOPs
  };
  ASSERT_TRUE(StartAs("gulfstrm", NopSlide()));
  for (const auto& [seconds, ran] : cases) {
    const uint64_t before = d()->ElapsedCycles();
    d()->Update(seconds, 0);
    EXPECT_EQ(d()->ElapsedCycles() - before, ran) << seconds;
  }
}

// Each YM2203 has its own flag and the line is high while either is set. The steps build on each
// other, so their order matters. The program's DI keeps the Z80 from taking the interrupt.
TEST_F(DooyongTest, TwoFlagsDriveTheInterruptLine) {
  ASSERT_TRUE(StartAs("lastday", NopSlide()));
  const std::vector<std::pair<int, int>> steps = {
      // (timer id, line 0 after it)
      {DooyongDriver::kFmBTimerA, 1}, {DooyongDriver::kFmBRelease, 0},
      {DooyongDriver::kFmATimerB, 1}, {DooyongDriver::kFmBTimerB, 1},
      {DooyongDriver::kFmBRelease, 1},  // flag A still set
      {DooyongDriver::kStepTimerId, 1}, {DooyongDriver::kFmARelease, 0},
  };
  for (const auto& [id, line] : steps) {
    d()->OnTimer(id);
    EXPECT_EQ(d()->GetLine(0), line) << "after timer " << id;
  }
}

}  // namespace

