/*
 * Opens both Hebereke board variants with a Z80 program that logs each code it receives, and
 * compares that log with the latch, the sample bank and the sound. Play and Stop put a code on
 * port 0xC0 and interrupt the CPU, which reads it only while rendering or while Stop itself runs
 * cycles. Each test therefore renders first, to let the program enable interrupts, and again
 * before it reads the log.
 */
#include "drivers/atlus/hebereke_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/atlus/atlus_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/atlus/hebereke_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using heberekefix::kCount;
using heberekefix::kLog;
using heberekefix::Pieces;
using heberekefix::Program;

struct HeberekeTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_atlus); }
  HeberekeDriver* Open(const std::string& family, const std::string& type) {
    ssSoundTask::DestroyInstance();
    return OpenTitle<HeberekeDriver>(family, type, "hebfix", {{"snd.bin", Program()}, {"pcm.bin", Pieces()}},
                                     {{"code", "snd.bin"}, {"pcm", "pcm.bin"}});
  }
  int Logged() { return cpumem_read8(kCount); }
  int Log(int i) { return cpumem_read8(kLog + i); }
};

TEST_F(HeberekeTest, CodeSelectsTheSampleBankAndKeysTheTone) {
  HeberekeDriver* d = Open("atlus", "heberpop");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "Hebereke no Popoon");
  // No CPU cycle has run at this point, so this register value comes from opening the driver and
  // not from the program.
  EXPECT_EQ(d->GetOpn2()->GetRegister(0x29), 0x83);
  EXPECT_EQ(d->GetOpn2()->GetChipName(), "YM3438");
  EXPECT_EQ(d->GetPcm()[0x20000], 0x61);  // loaded as it is
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);
  Render(0.2);  // the program reaches its HALT with interrupts on

  ASSERT_TRUE(d->Play(0x0205));
  EXPECT_EQ(d->GetSampleBank(), 0x80000u);
  EXPECT_EQ(HeberekeDriver::PortRead(0xC0), 0x05);
  // Gives the handler time to log 0x05 before the next code replaces it in the latch.
  Render(0.2);
  // The upper byte 7 is cut to 3, and 3 * 0x40000 gives 0xC0000.
  ASSERT_TRUE(d->Play(0x0710));  // bits 8-9 only
  EXPECT_EQ(d->GetSampleBank(), 0xC0000u);
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(0), 0x05);
  EXPECT_EQ(Log(1), 0x10);
  const std::vector<double> tone = Render(0.5);
  const double hz = neogeotest::FmHz();
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);

  ASSERT_TRUE(d->Stop());
  Render(0.1);
  ASSERT_EQ(Logged(), 3);
  EXPECT_EQ(Log(2), 0x01);
  EXPECT_EQ(d->GetSampleBank(), 0u);
  // Ports: every write is kept; the YM3438's timers pulse the NMI.
  HeberekeDriver::PortWrite(0x55, 0x12);
  EXPECT_EQ(HeberekeDriver::PortRead(0x55), 0x12);
  EXPECT_EQ(HeberekeDriver::PortRead(0x80) & 0xF0, 0xF0);
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
}

TEST_F(HeberekeTest, BlockenBuildsItsBanksAndStopsWithTwoCodes) {
  EXPECT_EQ(Open("atlus", "blocken"), nullptr);
  EXPECT_EQ(Open("visco", "heberpop"), nullptr);
  HeberekeDriver* d = Open("visco", "blocken");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BLOCKEN");
  // Every 256 KB bank repeats piece 0 in its lower half and has piece k in its upper half: bank 2
  // starts with 0x60 at 0x80000 and goes on with 0x62 at 0xA0000.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(d->GetPcm()[k * 0x40000], 0x60) << k;
    EXPECT_EQ(d->GetPcm()[k * 0x40000 + 0x1FFFF], 0x60) << k;
    EXPECT_EQ(d->GetPcm()[k * 0x40000 + 0x20000], 0x60 + k) << k;
    EXPECT_EQ(d->GetPcm()[k * 0x40000 + 0x3FFFF], 0x60 + k) << k;
  }
  Render(0.2);
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Stop());
  // Stop runs the CPU between its codes 1 and 17, as the second would otherwise overwrite the
  // first before it was read. The margin covers the last instruction running past the limit.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 10000.0, 25.0);
  EXPECT_EQ(HeberekeDriver::PortRead(0xC0), 17);
  EXPECT_EQ(Logged(), 1);  // the first handler ran in the 10,000 cycles
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(0), 1);
  EXPECT_EQ(Log(1), 17);
}

}  // namespace
