/*
 * Checks the Super Shanghai board's driver with a program that polls a flag in RAM. Play and Stop
 * write the flag at F800h and the code at F801h straight into the driver's image; the program, run
 * by Render, clears the flag, logs the code and keys a tone on 10h. The second test calls the
 * memory handlers and timer callback directly, without rendering.
 */
#include "drivers/hotb/sshanghai_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/hotb/hotb_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/hotb/sshanghai_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using sshtest::kCount;
using sshtest::kSeen;
using sshtest::Program;

struct SshanghaiTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_hotb);
    MakeArchive("sshfix", {{"snd.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x100, 2)}});
    Entry("hotb", "sshangha", "sshfix", {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin", 0x10}});
  }
  SshanghaiDriver* d() { return driver<SshanghaiDriver>(); }
};

TEST_F(SshanghaiTest, CodeInRamIsSeenAtTheNextPollAndKeysTheTone) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "S-SHANGHAI");
  EXPECT_EQ(d()->GetCode()[0], 0xF3);  // at the start whatever the offset
  // The file is loaded at 10h, so the bytes before it keep the 80h fill.
  EXPECT_EQ(d()->GetPcm()[0x0F], 0x80);
  EXPECT_EQ(d()->GetPcm()[0x10], boardtest::Pattern(0x100, 2)[0]);
  EXPECT_EQ(d()->GetOki()->GetRomMask(), 0x3FFFFu);
  Render(0.05);
  EXPECT_EQ(cpumem_read8(kCount), 0);

  // Two codes before the program looks: only the second is seen.
  ASSERT_TRUE(d()->Play(0x22));
  // Neither call runs the CPU, so this one overwrites the first code. Only the low byte is kept:
  // 110h is stored as 10h.
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(d()->GetImage()[0xF800], 0x80);
  EXPECT_EQ(d()->GetImage()[0xF801], 0x10);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kCount), 1);
  EXPECT_EQ(cpumem_read8(kSeen), 0x10);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetImage()[0xF800], 0x80);
  EXPECT_EQ(d()->GetImage()[0xF801], 0x2F);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kCount), 2);
  EXPECT_EQ(cpumem_read8(kSeen), 0x2F);
}

TEST_F(SshanghaiTest, HandlersAndTimers) {
  ASSERT_TRUE(Start());
  SshanghaiDriver::WriteHandler(0xC000, 0x07);
  SshanghaiDriver::WriteHandler(0xC001, 0x3E);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x07), 0x3E);
  EXPECT_EQ(SshanghaiDriver::ReadHandler(0xC200) & 0xF0, 0xF0);
  EXPECT_EQ(SshanghaiDriver::ReadHandler(0xC100), 0u);
  // Timers 0 and 1 raise the interrupt line and 2 lowers it; 3 comes last, while the line is
  // raised, and must leave it so.
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

}  // namespace
