// The Next Space and Paddle Mania boards opened as the player opens a
// title: the ignored code, the stop code, the timer-interrupt enable of The
// Next Space and Paddle Mania's status byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/snk/nextspace_driver.h"
#include "drivers/snk/snk_family.h"
#include "tests/drivers/board_fixture.h"

namespace {

struct NextSpaceTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }

  NextSpaceDriver* OpenBoard(const std::string& type) {
    boardtest::Image code(0x8000);
    code.emit({0xF3, 0x18, 0xFE});  // DI / JR $
    return OpenTitle<NextSpaceDriver>("snk", type, "nsfix", {{"snd.bin", code.bytes}}, {{"code", "snd.bin"}});
  }
};

TEST_F(NextSpaceTest, CodeFourteenLeavesTheBoardAloneAndStopSendsSixtyFour) {
  for (const char* type : {"tnextspc", "paddlema"}) {
    SCOPED_TRACE(type);
    SetUpBoard(&ssRegisterFamily_snk);
    NextSpaceDriver* d = OpenBoard(type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetLatch(), NextSpaceDriver::kResetCode);
    const uint64_t cycles = d->GetCpu().ElapsedCycles();
    ASSERT_TRUE(d->Play(14));
    EXPECT_EQ(d->GetLatch(), NextSpaceDriver::kResetCode);
    EXPECT_EQ(d->GetCpu().ElapsedCycles(), cycles);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), 64);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(NextSpaceTest, TheNextSpaceTakesTimerInterruptsOnlyWhenPortEightyEnablesThem) {
  NextSpaceDriver* d = OpenBoard("tnextspc");
  ASSERT_NE(d, nullptr);
  NextSpaceDriver::PortWrite(0x80, 0x7F);
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  NextSpaceDriver::PortWrite(0x80, 0x80);
  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The latch answers at 0xF800 and a write there clears it.
  EXPECT_EQ(NextSpaceDriver::ReadHandler(0xF800), NextSpaceDriver::kResetCode);
  EXPECT_EQ(NextSpaceDriver::ReadHandler(0xF801), 0xFF);
  NextSpaceDriver::WriteHandler(0xF800, 0x55);
  EXPECT_EQ(d->GetLatch(), 0);
}

TEST_F(NextSpaceTest, PaddleManiaStatusHoldsTheLineUntilNoInterruptBitRemains) {
  NextSpaceDriver* d = OpenBoard("paddlema");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetStatus(), 0x0C);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  NextSpaceDriver::WriteHandler(0xFC00, 0x70);  // status AND 7: bit 0x08 goes
  EXPECT_EQ(d->GetStatus(), 0x04);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(1);
  EXPECT_EQ(d->GetStatus(), 0x05);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(3);  // no release on this board
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  NextSpaceDriver::WriteHandler(0xFC00, 0xE0);
  EXPECT_EQ(d->GetStatus(), 0x04);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x22));
  EXPECT_EQ(NextSpaceDriver::ReadHandler(0xE000), 0x22);
  EXPECT_EQ(d->GetStatus(), 0x0C);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  NextSpaceDriver::WriteHandler(0xE000, 0);
  EXPECT_EQ(d->GetLatch(), 0);
}

}  // namespace
