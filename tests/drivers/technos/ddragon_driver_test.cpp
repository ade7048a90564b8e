// The Double Dragon board: the HD6309 program's IRQ takes the code at
// 0x1000, the YM2151 plays it, and the two MSM5205s run from their registers.
#include <gtest/gtest.h>

#include <cstdint>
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

// Code 0x10 keys the YM2151 tone at 0x2800/0x2801; 0xFF keys it off.
std::vector<uint8_t> ToneProgram() {
  return technostest::M6809IrqProgram(0x0F00, 0x1000, kToneCode,
                                      technostest::M6809Writes(boardtest::OpmToneWrites(), 0x2800, 0x2801),
                                      kStopCode, technostest::M6809Writes({{0x08, 0x00}}, 0x2800, 0x2801));
}

struct DoubleDragonTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_technos); }
  DoubleDragonDriver* Open(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pcm = {}) {
    MakeArchive("ddfix", {{"prog.bin", program}, {"pcm.bin", pcm.empty() ? std::vector<uint8_t>(16) : pcm}});
    Entry("technos", "ddragon", "ddfix", {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}});
    if (!Start()) return nullptr;
    return driver<DoubleDragonDriver>();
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

TEST(DoubleDragonCatalogue, TheToneCodePlaysA440) {
  boardtest::ExpectCatalogueTone({.family = "technos", .type = "ddragon", .archive = "ddragon",
                                  .members = {{"prog.bin", ToneProgram()}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = 440.0, .tolerance = 3.0});
}

}  // namespace
