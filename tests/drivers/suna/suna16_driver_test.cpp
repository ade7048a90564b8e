/*
 * Runs small Z80 programs on the SunA 16-bit board driver and checks what reaches the sound CPU. A
 * played code goes into a latch, the fixture's loop copies that latch into RAM, and the tests read
 * the copy back after rendering long enough for the loop to run. Timer events are passed to the
 * driver by hand, so the interrupt line can be checked without waiting for a chip to count.
 */
#include "drivers/suna/suna16_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/suna/suna_family.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym3526.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/suna/suna16_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using sunatest::Program;

struct SunA16Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_suna); }
  SunA16Driver* Open(const std::string& type, const std::vector<uint8_t>& program,
                     const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    return OpenTitle<SunA16Driver>("suna", type, "sunafix", {{"snd.bin", program}}, {{"code", "snd.bin"}}, options);
  }
};

TEST_F(SunA16Test, LatchHoldsTheInitialCodeThenEachPlayedOne) {
  SunA16Driver* d = Open("suna16", Program(0xFC00, 0xF000), {{"init_code", 5}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SUNA16");
  EXPECT_DOUBLE_EQ(d->GetCpuClock(), 3579545.25);
  EXPECT_EQ(d->GetLatchAddress(), 0xFC00);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(0xF000), 5);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // nothing interrupts it

  // The latch takes only the low byte, so 110h arrives as 10h, the one value on which the program
  // keys its tone.
  ASSERT_TRUE(d->Play(0x110));
  Render(0.1);
  EXPECT_EQ(cpumem_read8(0xF000), 0x10);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp
  ASSERT_TRUE(d->Stop());
  Render(0.1);
  EXPECT_EQ(cpumem_read8(0xF000), 0);
  // The YM2151's timers reach no line.
  d->OnTimer(2);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(SunA16Test, BestOfBestLatchAtF800AndTheOplInterrupt) {
  SunA16Driver* d = Open("bestbest", Program(0xF800, 0xE000));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->GetCpuClock(), 6000000.0);
  EXPECT_EQ(d->GetLatchAddress(), 0xF800);
  ASSERT_NE(d->GetOpl(), nullptr);
  EXPECT_TRUE(InMixer(d->GetOpl()) && InMixer(d->GetPsg()));
  ASSERT_TRUE(d->Play(0x42));
  Render(0.1);
  EXPECT_EQ(cpumem_read8(0xE000), 0x42);
  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  // The line has to be low again before event 3, or the level left by event 2 would hide whether 3
  // raises it.
  d->OnTimer(4);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(SunA16Test, IdleProgramUnderShortCodeAndMissingArchive) {
  SunA16Driver* d = Open("suna16", {0x00, 0x00});
  ASSERT_NE(d, nullptr);
  // The two loaded NOPs run into 18 FE, a JR to itself, so a program this short idles there
  // instead of running on through memory.
  EXPECT_EQ(std::vector<uint8_t>(d->GetCode(), d->GetCode() + 4), (std::vector<uint8_t>{0x00, 0x00, 0x18, 0xFE}));
  ssSoundTask::DestroyInstance();
  Entry("suna", "suna16", "nowhere", {{"code", "snd.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
