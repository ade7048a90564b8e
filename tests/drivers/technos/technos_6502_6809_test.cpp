// The Big Pro Wrestling!, Bogey Manor and Mania Challenge boards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/technos/bigprowr_driver.h"
#include "drivers/technos/bogeyman_driver.h"
#include "drivers/technos/maniach_driver.h"
#include "drivers/technos/technos_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym3526.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using technostest::BogeyProgram;
using technostest::kBogeyTonePeriod;

struct TechnosTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_technos); }
  bool OpenAs(const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("techfix", {{"prog.bin", program}});
    Entry("technos", type, "techfix", {{"code", "prog.bin", 0}});
    return Start();
  }
};

// ---- The Big Pro Wrestling! ---------------------------------------------------

// CLI and idle; the IRQ handler copies the code from 0x2007 to 0x0300 and
// counts at 0x0301, the NMI handler counts at 0x0302.
std::vector<uint8_t> WrestlingProgram(uint16_t start) {
  Image p(0x10000);
  p.at(start).emit({0x58, 0x4C, uint8_t(start + 1), uint8_t((start + 1) >> 8)});
  const uint16_t irq = static_cast<uint16_t>(start + 0x100);
  const uint16_t nmi = static_cast<uint16_t>(start + 0x200);
  p.at(irq).emit({0xAD, 0x07, 0x20, 0x8D, 0x00, 0x01, 0xEE, 0x01, 0x01, 0x40});
  p.at(nmi).emit({0xEE, 0x02, 0x01, 0x40});
  p.at(0xFFFA).word_le(nmi).word_le(start).word_le(irq);
  return p.bytes;
}

TEST_F(TechnosTest, WrestlingIrqStaysUntilTheCodeIsReadAndNmisFollowTheEnable) {
  ASSERT_TRUE(OpenAs("bigprowr", WrestlingProgram(0x4000)));
  auto* d = driver<BigprowrDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BIG PRO WRESTLING!");
  ASSERT_TRUE(d->Play(0x142));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetData()[BigprowrDriver::kLatch], 0x42);
  Render(0.2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetData()[0x0100], 0x42);
  EXPECT_EQ(d->GetData()[0x0101], 1);
  // No NMI until 0x2005 bit 0 is set.
  EXPECT_EQ(d->GetData()[0x0102], 0);
  cpumem_write8(BigprowrDriver::kNmiEnable, 1);
  EXPECT_TRUE(d->IsNmiEnabled());
  Render(0.2);
  const uint8_t counted = d->GetData()[0x0102];
  EXPECT_GT(counted, 100);  // 912 Hz
  cpumem_write8(BigprowrDriver::kNmiEnable, 0);
  Render(0.3);
  EXPECT_LE(d->GetData()[0x0102] - counted, 100);  // what was rendered ahead
  const uint8_t stopped = d->GetData()[0x0102];
  Render(0.3);
  EXPECT_EQ(d->GetData()[0x0102], stopped);
  // The chip ports, each byte also kept in the data image.
  cpumem_write8(0x2001, 7);
  cpumem_write8(0x2000, 0x38);
  EXPECT_EQ(d->GetPsg(0)->Read(), 0x38);
  cpumem_write8(0x2003, 1);
  cpumem_write8(0x2002, 0x0A);
  EXPECT_EQ(d->GetPsg(1)->Read(), 0x0A);
  EXPECT_EQ(d->GetData()[0x2002], 0x0A);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetData()[BigprowrDriver::kLatch], 0);
}

TEST_F(TechnosTest, WrestlingGamesDifferInTitleRamAndProgramStart) {
  const char* types[] = {"bigprowr", "ssozumo", "excthour"};
  for (int v = 0; v < 3; ++v) {
    const BigprowrDriver::Board& b = BigprowrDriver::kBoards[v];
    ASSERT_TRUE(OpenAs(types[v], WrestlingProgram(b.program_start)));
    auto* d = driver<BigprowrDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVariant(), v);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), b.title);
    cpumem_write8(b.ram_end, 0x5A);
    EXPECT_EQ(d->GetData()[b.ram_end], 0x5A) << types[v];
    cpumem_write8(b.ram_end + 1, 0x5A);
    EXPECT_EQ(d->GetData()[b.ram_end + 1], 0) << types[v];
    d->Play(0x10);
    Render(0.2);
    EXPECT_EQ(d->GetData()[0x0100], 0x10) << types[v];
  }
}

// ---- Bogey Manor boards ----------------------------------------------------------

TEST_F(TechnosTest, BogeyManorPatchesMakeTheGameASoundPlayer) {
  ASSERT_TRUE(OpenAs("bogeyman", BogeyProgram()));
  auto* d = driver<BogeyManorDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BOGEY MANOR");
  EXPECT_EQ(d->GetProgram()[0xE915], 0x60);
  EXPECT_EQ(d->GetProgram()[0x4027], 0x48);
  EXPECT_EQ(d->GetRam()[0x0100], 0x5A);  // the boot run called the set-up
  EXPECT_NEAR(d->GetTimer()->period, 1.0 / 240, 1e-12);
  ASSERT_TRUE(d->Play(0x10));
  EXPECT_EQ(d->GetRam()[0x1701], 0x10);
  const std::vector<double> tone = Render(0.6);
  EXPECT_EQ(d->GetRam()[0x0101], 1);
  EXPECT_EQ(d->GetRam()[0x1701], 0);  // taken by the sound routine
  const std::vector<double> tail(tone.begin() + Rate() / 5, tone.end());
  EXPECT_GT(sigtest::AcRms(tail), 50.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 100), 1500000.0 / (16 * kBogeyTonePeriod), 4.0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // the patched routine clears it
}

TEST_F(TechnosTest, BogeyManorControlStrobesAndTheRegisterView) {
  ASSERT_TRUE(OpenAs("bogeyman", BogeyProgram()));
  auto* d = driver<BogeyManorDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetView()->GetView(), d->GetRegisterCopy());
  EXPECT_EQ(d->GetView()->GetViewSize(), BogeyManorDriver::kViewSize);
  struct Step {
    uint16_t latch_at, control_at;
    uint8_t latch, control;
  };
  // Register 7 selected on AY #1 (0x30), written with 0x07 as data (0x20);
  // 0xA0 selects register 3 on both chips, which 0x80 then writes on AY #2.
  const Step steps[] = {
      {0x1830, 0x1840, 0x07, 0x30}, {0x1830, 0x1840, 0x07, 0x00}, {0x2030, 0x2040, 0x07, 0x20},
      {0x2030, 0x2040, 0x07, 0x00}, {0x3801, 0x3800, 0x03, 0xA0}, {0x3801, 0x3800, 0x03, 0x00},
      {0x3801, 0x3800, 0x0C, 0x80}, {0x3801, 0x3800, 0x0C, 0x00},
  };
  for (const Step& s : steps) {
    cpumem_write8(s.latch_at, s.latch);
    cpumem_write8(s.control_at, s.control);
  }
  uint8_t regs[16];
  d->GetPsg(0)->DumpRegisters(regs, 16, 0);
  EXPECT_EQ(regs[7], 0x07);
  EXPECT_EQ(d->GetPsg(0)->Read(), 0) << "AY #1 has register 3 selected, never written";
  EXPECT_EQ(d->GetPsg(1)->Read(), 0x0C);
  EXPECT_EQ(0, std::memcmp(d->GetRegisterCopy(), regs, 16));
  d->GetPsg(1)->DumpRegisters(regs, 16, 0);
  EXPECT_EQ(regs[3], 0x0C);
  EXPECT_EQ(0, std::memcmp(d->GetRegisterCopy() + 0x100, regs, 16));
  // Handler reads give 0; 0x3900 clears the IRQ.
  EXPECT_EQ(cpumem_read8(0x1830), 0);
  d->OnTimer(BogeyManorDriver::kIrqTimerId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_write8(0x3900, 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Mysterious Stones and Dog Fight with the routines their patches call as
// plain returns, and an interrupt routine that clears the line.
std::vector<uint8_t> QuietGame(const char* type) {
  Image p(0x10000);
  if (std::string(type) == "mystston") {
    p.at(0xEE21).emit({0x60});
    p.at(0x5000).emit({0x8D, 0x10, 0x20, 0x40});
    p.at(0xFFFC).word_le(0x4047).word_le(0x5000);
  } else {
    p.at(0x81CC).emit({0x60});
    p.at(0x8000).emit({0x60});
    p.at(0xFFFC).word_le(0xF000).word_le(0xF010);
  }
  return p.bytes;
}

TEST_F(TechnosTest, BogeyManorPlayWritesOnlyTheGamesLatch) {
  const char* types[] = {"bogeyman", "mystston", "dogfgt"};
  const uint16_t latches[] = {0x1701, 0x0200, 0x0700};
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(types[v]);
    ASSERT_TRUE(OpenAs(types[v], v == 0 ? BogeyProgram() : QuietGame(types[v])));
    auto* d = driver<BogeyManorDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), BogeyManorDriver::BoardOf(v).title);
    std::vector<uint8_t> before(d->GetRam(), d->GetRam() + BogeyManorDriver::kImageSize);
    ASSERT_TRUE(d->Play(0x123));
    for (size_t a = 0; a < before.size(); ++a) {
      if (a == latches[v]) continue;
      ASSERT_EQ(d->GetRam()[a], before[a]) << a;
    }
    EXPECT_EQ(d->GetRam()[latches[v]], 0x23);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetRam()[latches[v]], 0xFF);
  }
  EXPECT_NEAR(driver<BogeyManorDriver>()->GetTimer()->period, 1.0 / 960, 1e-12);
  EXPECT_EQ(driver<BogeyManorDriver>()->GetProgram()[0x9703], 0x4C);
}

TEST_F(TechnosTest, BogeyManorFailsWithoutItsArchive) {
  Entry("technos", "bogeyman", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

// ---- Mania Challenge -----------------------------------------------------------

// IRQ unmasked, FIRQ masked; the IRQ handler copies 0x2004 to 0x0100 and
// then tries to overwrite the latch.
std::vector<uint8_t> ManiaProgram() {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x0F, 0x00, 0x1C, 0xEF, 0x20, 0xFE});
  p.at(0x8100).emit({0xB6, 0x20, 0x04, 0xB7, 0x01, 0x00, 0x86, 0x77, 0xB7, 0x20, 0x04, 0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

TEST_F(TechnosTest, ManiaChallengeHoldsItsLatchAndLines) {
  ASSERT_TRUE(OpenAs("maniach", ManiaProgram()));
  auto* d = driver<ManiaChallengeDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MANIA CHALLENGE");
  // Played before the program has unmasked it, the IRQ waits held.
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(d->GetCpu().GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_HOLD);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_HOLD);
  Render(0.2);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);  // the acknowledge took it
  EXPECT_EQ(d->GetImage()[0x0100], 0x33);
  EXPECT_EQ(cpumem_read8(0x2004), 0x33);  // the program's write did not reach it
  // Timer overflows hold the FIRQ until the YM3526 releases its interrupt.
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  d->GetCpu().Execute(1000);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
  // The YM3526 at 0x2000/0x2001, its status at 0x2800.
  cpumem_write8(0x2000, 0x20);
  cpumem_write8(0x2001, 0x01);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x01);
  cpumem_write8(0x2100, 0x44);
  EXPECT_EQ(d->GetImage()[0x2100], 0x44);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[ManiaChallengeDriver::kLatch], 0x9F);
}

TEST_F(TechnosTest, ManiaChallengeReportsAMissingArchive) {
  Entry("technos", "maniach", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
