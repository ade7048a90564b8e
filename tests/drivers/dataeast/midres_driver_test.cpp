#include <gtest/gtest.h>

#include "core/timer.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/dataeast/midres_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;
using Midres = MidnightResistanceDriver;

// Maps RAM and the I/O page and idles; the NMI counts codes in RAM byte 0,
// IRQ2 marks RAM byte 1 with 0x5A. 0x0F2D holds 0x4C 0x00 (the bytes Sly Spy's
// patch replaces).
std::vector<uint8_t> Program() {
  Image p(0x10000);
  p.at(0x0000).emit({0xD4, 0xA9, 0xF8, 0x53, 0x02, 0xA9, 0xFF, 0x53, 0x01});  // CSH, MPR1 RAM, MPR0 I/O
  p.emit({0xA2, 0xFF, 0x9A, 0x58, 0x80, 0xFE});                              // TXS / CLI / BRA $
  p.at(0x0100).emit({0xEE, 0x00, 0x20, 0x40});                                // NMI: INC $2000 / RTI
  p.at(0x0200).emit({0xA9, 0x5A, 0x8D, 0x01, 0x20, 0x40});                    // IRQ2: 0x5A to $2001 / RTI
  p.at(0x0300).emit({0x40});
  p.at(0x0F2D).emit({0x4C, 0x00});
  p.at(0x1FF6).word_le(0xE200).word_le(0xE300).word_le(0xE300).word_le(0xE100).word_le(0xE000);
  return p.bytes;
}

struct MidresTest : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_dataeast);
    ASSERT_TRUE(StartTitle("dataeast", type, "midfix",
                           {{"sound.bin", Program()}, {"pcm.bin", std::vector<uint8_t>(0x30000, 0x11)}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  Midres* d() { return driver<Midres>(); }
};

// Both games' address sets work in either variant; the latch, the fixed 1
// and the unmapped addresses read as the board gives them.
TEST_F(MidresTest, BothAddressSetsInEitherVariant) {
  for (const char* type : {"midres", "slyspy"}) {
    SCOPED_TRACE(type);
    Open(type);
    EXPECT_EQ(midres_read(0x0A0000), 1u);
    ASSERT_TRUE(d()->Play(0x123));
    EXPECT_EQ(midres_read(0x0F0001), 0x23u);
    EXPECT_EQ(midres_read(0x138000), 0x23u);
    midres_write(0x108000, 0x20);  // Midnight Resistance's register select
    midres_write(0x090001, 0x21);  // Sly Spy's data port
    EXPECT_EQ(d()->GetOpl()->GetRegister(0x20), 0x21);
    midres_write(0x090000, 0x40);
    midres_write(0x108001, 0x3F);
    EXPECT_EQ(d()->GetOpl()->GetRegister(0x40), 0x3F);
    EXPECT_EQ(midres_read(0x1FF404), 0u);
    EXPECT_EQ(midres_read(0x1FE000), 0u);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(midres_read(0x0F0000), 1u);
    ssSoundTask::DestroyInstance();
  }
}

// The NMI is set on every Play and never cleared: each code still reaches
// the program.
TEST_F(MidresTest, EveryPlayReachesTheNmiHandler) {
  Open("midres");
  const uint8_t before = d()->GetRam()[0];
  ASSERT_TRUE(d()->Play(0x10));
  d()->Update(0.001, Rate());
  ASSERT_TRUE(d()->Play(0x11));
  d()->Update(0.001, Rate());
  EXPECT_EQ(d()->GetRam()[0] - before, 2);
}

// The 60 Hz pulse holds IRQ2 for 5,000 cycles, run inside OnTimer.
TEST_F(MidresTest, FramePulseHoldsIrq2For5000Cycles) {
  Open("midres");
  EXPECT_DOUBLE_EQ(d()->GetFrameTimer()->period, 1.0 / 60.0);
  const uint64_t start = d()->GetCpu().ElapsedCycles();
  d()->OnTimer(Midres::kFrameTimerId);
  const uint64_t ran = d()->GetCpu().ElapsedCycles() - start;
  EXPECT_GE(ran, 5000u);
  EXPECT_LT(ran, 5020u);
  EXPECT_EQ(d()->GetRam()[1], 0x5A);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ2), 0);
}

TEST_F(MidresTest, PcmSizeSetsTheMaskAndBoundsTheFile) {
  const struct {
    int option, size;
  } cases[] = {{65536, 65536}, {0, 131072}, {-1, 131072}, {0x7FFFFFFF, 131072}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Open("midres", {{"pcm_size", c.option}});
    EXPECT_EQ(d()->GetPcmSize(), c.size);
    EXPECT_EQ(d()->GetOki()->GetRomMask(), static_cast<uint32_t>(c.size - 1));
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(MidresTest, SlySpyGetsItsTwoNops) {
  const struct {
    const char* type;
    uint8_t first, second;
    const char* title;
  } cases[] = {{"midres", 0x4C, 0x00, "MIDNIGHT RESISTANCE"}, {"slyspy", 0xEA, 0xEA, "SECRET AGENT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type);
    EXPECT_EQ(d()->GetCode()[0x0F2D], c.first);
    EXPECT_EQ(d()->GetCode()[0x0F2E], c.second);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    ssSoundTask::DestroyInstance();
  }
}

}  // namespace
