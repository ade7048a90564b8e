// Kiki KaiKai's three boards (the code polled in the program's image, the
// YM2203 in the handlers' page, the 60 Hz pulse) and Kabuki Z's two (the
// code in port 2 with line 0 held, the YM2203's timers on the NMI, Kabuki
// Z's bank and DAC on the SSG ports).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/kabukiz_driver.h"
#include "drivers/taito/kikikai_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;

using taitotest::Le;

using taitotest::PollingProgram;

struct KikikaiTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
};

TEST_F(KikikaiTest, BootPlayAndTheSixtyHertzPulse) {
  struct Case {
    const char* type;
    uint16_t command, chip, stack, counter;
    const char* title;
  };
  const Case cases[] = {
      {"kikikai", 0x9FFF, 0xC000, 0x9F00, 0x9000, "KIKI KAI KAI"},
      {"kurikint", 0xE7F0, 0xE800, 0xE700, 0xD000, "KURI KINNTONN"},
      {"kicknrun", 0xA700, 0xC000, 0x9F00, 0x9000, "KICK & RUN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    MakeArchive("kikifix", {{"prog.bin", PollingProgram(c.command, c.chip, c.stack, c.counter)}});
    Entry("taito", c.type, "kikifix", {{"code", "prog.bin", 0x2000}});  // the offset is not used
    ASSERT_TRUE(Start());
    KikikaiDriver* d = driver<KikikaiDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    EXPECT_EQ(d->GetImage()[c.command], 0xEF);  // no interrupt yet: the boot runs before playback
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 12000000.0, 60.0);
    ASSERT_TRUE(d->Play(0x10));
    Render(0.5);
    EXPECT_EQ(d->GetImage()[c.command], 0);
    EXPECT_EQ(d->GetOpn()->GetRegister(0xA4), 0x2C);
    EXPECT_NEAR(d->GetImage()[c.counter], 30, 2);
    // Status at the chip's first address; other handler addresses keep their bytes.
    cpumem_write8(c.chip + 0x10, 0x5C);
    EXPECT_EQ(cpumem_read8(c.chip + 0x10), 0x5C);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetImage()[c.command], 0);
    ssSoundTask::DestroyInstance();
  }
}

using taitotest::PortProgram;

TEST_F(KikikaiTest, KabukiZTakesTheCodeFromItsPortAndTimesItselfByTheNmi) {
  struct Case {
    const char* type;
    uint16_t latch, stack;
    bool dac;
  };
  const Case cases[] = {{"kabukiz", 0xE100, 0xFF00, true}, {"tnzsb", 0xC100, 0xDF00, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    ASSERT_TRUE(
        StartTitle("taito", c.type, "kabfix", {{"prog.bin", PortProgram(c.latch, c.stack)}}, {{"code", "prog.bin"}}));
    KabukiZDriver* d = driver<KabukiZDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPorts()[2], 0xEF);
    EXPECT_EQ(d->GetDac() != nullptr, c.dac);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), std::string(c.dac ? "DAC" : ""));
    EXPECT_EQ(d->GetOpn()->GetVolume(0, 0), 768);
    Render(0.05);
    EXPECT_EQ(cpumem_read8(c.latch), 0xEF);  // taken by the interrupt, acknowledged
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
    ASSERT_TRUE(d->Play(0x10));
    const uint8_t before = cpumem_read8(c.latch + 1);
    Render(0.5);
    EXPECT_EQ(d->GetOpn()->GetRegister(0xA4), 0x2C);
    EXPECT_EQ(cpumem_read8(c.latch), 0);
    EXPECT_GT(uint8_t(cpumem_read8(c.latch + 1) - before), 10);  // timer A's NMIs
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetPorts()[2], 0);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(KikikaiTest, KabukiZBanksAndFeedsTheDacThroughTheSsgPorts) {
  ASSERT_TRUE(
      StartTitle("taito", "kabukiz", "kabfix", {{"prog.bin", PortProgram(0xE100, 0xFF00)}}, {{"code", "prog.bin"}}));
  KabukiZDriver* d = driver<KabukiZDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x9FF0), 0xD0);
  auto ssg = [](uint8_t reg, uint8_t value) {
    KabukiZDriver::PortWrite(0, reg);
    KabukiZDriver::PortWrite(1, value);
  };
  ssg(0x07, 0xC0);  // both ports as outputs
  for (const auto& [value, bank] : std::vector<std::pair<uint8_t, int>>{{0x03, 3}, {0x0F, 7}, {0x18, 0}}) {
    ssg(0x0E, value);
    EXPECT_EQ(d->GetBank(), bank);
    EXPECT_EQ(cpumem_read8(0x9FF0), 0xD0 + bank);
    EXPECT_EQ(cpumem_read8(0xBFF0), 0xD1);  // 0xA000-0xBFFF stays on the image's 0xA000
  }
  const uint8_t pending = d->GetDac()->GetPendingCount();
  ssg(0x0F, 0x80);
  EXPECT_EQ(d->GetDac()->GetPendingCount(), pending + 1);
}

TEST_F(KikikaiTest, KabukiZFailsWithoutItsArchive) {
  Entry("taito", "kabukiz", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
  SetUpBoard(&ssRegisterFamily_taito);
  Entry("taito", "kikikai", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());  // the polling boards too
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

}  // namespace
