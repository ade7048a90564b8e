// The Double Dragon board: the HD6309 program's IRQ takes the code at
// 0x1000, the YM2151 plays it, and the two MSM5205s run from their registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/technos/ddragon_driver.h"
#include "drivers/technos/technos_family.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;
constexpr uint8_t kStopCode = 0xFF;

std::vector<uint8_t> ToneProgram() { return technostest::DoubleDragonToneProgram(); }

struct DoubleDragonTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_technos); }
  DoubleDragonDriver* Open(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pcm = {}) {
    return OpenTitle<DoubleDragonDriver>(
        "technos", "ddragon", "ddfix",
        {{"prog.bin", program}, {"pcm.bin", pcm.empty() ? std::vector<uint8_t>(16) : pcm}},
        {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}});
  }
};

TEST_F(DoubleDragonTest, TheCodeKeysTheToneAndStopSilencesIt) {
  DoubleDragonDriver* d = Open(ToneProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DOUBLE DRAGON");
  Render(0.02);  // no boot run: the program unmasks the IRQ in its first slice
  ASSERT_TRUE(d->Play(0x100 | kToneCode));
  EXPECT_EQ(d->GetData()[DoubleDragonDriver::kLatch], kToneCode);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);  // a pulse, taken on the way
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 100), 440.0, 3.0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetData()[DoubleDragonDriver::kLatch], kStopCode);
  EXPECT_LT(boardtest::TailPeak(Render(0.5)), 10.0);
}

TEST_F(DoubleDragonTest, AdpcmRegistersPlayAndShowTheVoiceBusyUntilStopped) {
  Image idle(0x10000);
  idle.at(0x8000).emit({0x20, 0xFE});
  idle.at(0xFFFE).emit({0x80, 0x00});
  DoubleDragonDriver* d = Open(idle.bytes, std::vector<uint8_t>(0x20000, 0x77));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x1800), 3);  // both idle
  EXPECT_EQ(cpumem_read8(0x2000), 0xFF);
  cpumem_write8(0x3804, 0x81);  // start 1 (bit 7 dropped)
  cpumem_write8(0x3802, 0x02);  // end 2
  EXPECT_EQ(d->GetStart(0), 512u);
  EXPECT_EQ(d->GetEnd(0), 2u * 512 + 255);
  cpumem_write8(0x3800, 0);
  EXPECT_TRUE(d->GetAdpcm(0)->IsPlaying(0));
  EXPECT_FALSE(d->GetAdpcm(1)->IsPlaying(0));
  EXPECT_EQ(cpumem_read8(0x1800), 2);
  // 768 bytes are 1536 nibbles: 0.192 s at 8 kHz.
  Render(0.17);
  EXPECT_TRUE(d->GetAdpcm(0)->IsPlaying(0));
  Render(0.05);
  EXPECT_FALSE(d->GetAdpcm(0)->IsPlaying(0));
  EXPECT_EQ(cpumem_read8(0x1800), 2);  // busy until the stop register
  cpumem_write8(0x3806, 0);
  EXPECT_EQ(cpumem_read8(0x1800), 3);
  // The second voice plays from 0x10000 on; an end below the start plays
  // nothing.
  cpumem_write8(0x3805, 0x10);
  cpumem_write8(0x3803, 0x08);
  cpumem_write8(0x3801, 0);
  EXPECT_FALSE(d->GetAdpcm(1)->IsPlaying(0));
  EXPECT_EQ(cpumem_read8(0x1800), 1);
  // Other handler writes are kept in the data image; 0x1000 reads it back.
  cpumem_write8(0x3000, 0x5A);
  EXPECT_EQ(d->GetData()[0x3000], 0x5A);
  d->Play(0x42);
  EXPECT_EQ(cpumem_read8(0x10FF), d->GetData()[0x10FF]);
  EXPECT_EQ(cpumem_read8(0x1000), 0x42);
}

TEST_F(DoubleDragonTest, TimersHoldTheFirqUntilTheFlagsAreReset) {
  DoubleDragonDriver* d = Open(ToneProgram());
  ASSERT_NE(d, nullptr);
  ssBoardCpu& cpu = d->GetCpu();
  for (int id : {kBoardFmTimerA, kBoardFmTimerB}) {
    d->OnTimer(id);
    EXPECT_EQ(cpu.GetLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT) << id;
    d->OnTimer(kBoardFmIrqRelease);
    EXPECT_EQ(cpu.GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR) << id;
  }
  d->OnTimer(7);
  EXPECT_EQ(cpu.GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(DoubleDragonTest, OversizedMembersStopAtTheirRegions) {
  std::vector<uint8_t> program = ToneProgram();
  program.resize(0x18000, 0xEE);
  DoubleDragonDriver* d = Open(program, std::vector<uint8_t>(0x30000, 0x11));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0xFFFF], program[0xFFFF]);
  EXPECT_EQ(d->GetPcm()[DoubleDragonDriver::kPcmSize - 1], 0x11);
  EXPECT_EQ(d->GetData()[0], 0);  // nothing spilled into the next array
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

}  // namespace

// ---- Double Dragon 2 family and Xain'd Sleena --------------------------------

#include "drivers/technos/ddragon3_driver.h"
#include "drivers/technos/xsleena_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"

namespace {

// A Z80 that idles with interrupts off.
std::vector<uint8_t> Z80Idle() {
  Image p(0x8000);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

struct DoubleDragon3Test : DoubleDragonTest {
  DoubleDragon3Driver* OpenAs(const char* type, const std::vector<uint8_t>& program,
                              const std::vector<uint8_t>& pcm = std::vector<uint8_t>(16)) {
    return OpenTitle<DoubleDragon3Driver>("technos", type, "dd3fix", {{"prog.bin", program}, {"pcm.bin", pcm}},
                                          {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}});
  }
};

TEST_F(DoubleDragon3Test, EachGameHasItsLatchAndTitle) {
  const char* types[] = {"ddragon2", "ddragon3", "ctribe", "shadfrce"};
  for (int v = 0; v < 4; ++v) {
    DoubleDragon3Driver* d = OpenAs(types[v], Z80Idle());
    ASSERT_NE(d, nullptr) << types[v];
    const DoubleDragon3Driver::Board& b = DoubleDragon3Driver::kBoards[v];
    EXPECT_EQ(d->GetVariant(), v);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), b.title);
    ASSERT_TRUE(d->Play(0x1A5));
    EXPECT_EQ(cpumem_read8(b.latch), 0xA5) << types[v];
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(cpumem_read8(b.latch), 0) << types[v];
    // The YM2151 answers on the odd port; the even one reads the image.
    const uint16_t opm = static_cast<uint16_t>(b.ram + 0x800);
    cpumem_write8(opm, 0x28);
    cpumem_write8(opm + 1, 0x3A);
    EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x3A) << types[v];
    EXPECT_EQ(cpumem_read8(opm + 0x1000), 0xF0) << types[v];  // the MSM6295 idle
    cpumem_write8(b.ram + 0x123, 0x77);
    EXPECT_EQ(d->GetData()[b.ram + 0x123], 0x77);
  }
}

TEST_F(DoubleDragon3Test, OnDoubleDragon3TheBankRegisterMapsTheUpperHalf) {
  std::vector<uint8_t> pcm(0x80000, 0);
  // Phrase 1 of the upper table: 0x100-0xFFF of the upper half.
  const uint8_t entry[] = {0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF};
  std::copy(std::begin(entry), std::end(entry), pcm.begin() + 0x40008);
  for (size_t i = 0x40100; i < 0x41000; ++i) pcm[i] = 0x37;
  DoubleDragon3Driver* d = OpenAs("ddragon3", Z80Idle(), pcm);
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xD800, 0x81);
  cpumem_write8(0xD800, 0x10);
  EXPECT_EQ(cpumem_read8(0xD800), 0xF0);  // the lower table's phrase 1 is empty
  cpumem_write8(0xE800, 1);
  cpumem_write8(0xD800, 0x81);
  cpumem_write8(0xD800, 0x10);
  EXPECT_EQ(cpumem_read8(0xD800), 0xF1);
}

TEST_F(DoubleDragon3Test, TimersRaiseTheIrqExceptOnDoubleDragon3) {
  for (const char* type : {"ddragon2", "ddragon3"}) {
    DoubleDragon3Driver* d = OpenAs(type, Z80Idle());
    ASSERT_NE(d, nullptr);
    const bool raises = std::string(type) != "ddragon3";
    d->OnTimer(kBoardFmTimerA);
    EXPECT_EQ(d->GetCpu().GetLine(0), raises ? CPU_LINE_ASSERT : CPU_LINE_CLEAR) << type;
    EXPECT_EQ(d->GetVector(), 0xFF);
    d->OnTimer(kBoardFmIrqRelease);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR) << type;
    d->OnTimer(kBoardFmTimerB);
    EXPECT_EQ(d->GetCpu().GetLine(0), raises ? CPU_LINE_ASSERT : CPU_LINE_CLEAR) << type;
    EXPECT_EQ(DoubleDragon3Driver::Acknowledge(0), 0xFF);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR) << type;
  }
}

// The NMI handler (0x0066) copies the latch at 0xA000 to RAM at 0x8010.
TEST_F(DoubleDragon3Test, ThePlayNmiRunsTheHandlerWithTheCode) {
  const std::vector<uint8_t> program =
      boardtest::Z80NmiProgram(0x8000, 0x87F0, {0x3A, 0x00, 0xA0, 0x32, 0x10, 0x80}, 0xFF, {});
  DoubleDragon3Driver* d = OpenAs("ddragon2", program);
  ASSERT_NE(d, nullptr);
  Render(0.01);
  d->Play(0x33);
  Render(0.3);
  EXPECT_EQ(d->GetData()[0x8010], 0x33);
}

TEST_F(DoubleDragonTest, XaindSleenaBootsInOpenAndPlaysTheFirstYm2203) {
  ASSERT_TRUE(StartTitle("technos", "xsleena", "xsfix", {{"prog.bin", technostest::SleenaProgram()}},
                         {{"code", "prog.bin", 0}}));
  auto* d = driver<XaindSleenaDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "XAIN'D SLEENA");
  EXPECT_EQ(d->GetImage()[0x0100], 0x5A);
  ASSERT_TRUE(d->Play(0x10));
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d->GetOpn(0)->GetRegister(0x28), 0xF0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 100), boardtest::OpnToneHz(3000000.0), 3.0);
  // The latch page alone is readable; writes reach the chips and the image.
  EXPECT_EQ(cpumem_read8(0x1000), 0x10);
  cpumem_write8(0x3000, 0x07);
  cpumem_write8(0x3001, 0x38);
  EXPECT_EQ(d->GetOpn(1)->GetRegister(0x07), 0x38);
  EXPECT_EQ(d->GetImage()[0x3001], 0x38);
  // The FIRQ follows the first chip's timers; the second's ids are 0.
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
  d->OnTimer(0);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x1000], XaindSleenaDriver::kStopCode);
}

}  // namespace
