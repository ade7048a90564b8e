#include <gtest/gtest.h>

#include <cmath>

#include "cpu/kit/m6809/m6809.h"
#include "drivers/dataeast/brkthru_driver.h"
#include "drivers/dataeast/dataeast_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// 6809: LDS #$1F00 / BRA *; the NMI and FIRQ handlers copy the latch at
// `latch` to 0x0100 and count themselves at 0x0101; the FIRQ handler then
// writes the latch address (Lemmings' acknowledge).
std::vector<uint8_t> Program(uint16_t latch) {
  Image p(0x10000);
  const uint8_t hi = uint8_t(latch >> 8), lo = uint8_t(latch);
  p.at(0x8000).emit({0x10, 0xCE, 0x1F, 0x00, 0x1C, 0xAF, 0x20, 0xFE});  // LDS / ANDCC #$AF / BRA *
  p.at(0x8100).emit({0xB6, hi, lo, 0xB7, 0x01, 0x00, 0x7C, 0x01, 0x01, 0x3B});  // NMI
  p.at(0x8200).emit({0x34, 0x02, 0xB6, hi, lo, 0xB7, 0x01, 0x00, 0x7C, 0x01, 0x01});  // FIRQ: PSHS A ...
  p.emit({0xB7, hi, lo, 0x35, 0x02, 0x3B});                                            // STA latch / PULS A / RTI
  p.at(0x8300).emit({0x3B});                                                           // IRQ: RTI
  p.at(0xFFF6).emit({0x82, 0x00, 0x83, 0x00}).at(0xFFFC).emit({0x81, 0x00, 0x80, 0x00});
  return p.bytes;
}

struct BrkthruTest : boardtest::BoardTest {
  void Open(const std::string& type, uint16_t latch, const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_dataeast);
    ASSERT_TRUE(
        StartTitle("dataeast", type, "brkfix", {{"sound.bin", Program(latch)}}, {{"code", "sound.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  BrkthruDriver* d() { return driver<BrkthruDriver>(); }
  const uint8_t* image() { return d()->GetImage(); }
  void Run(double seconds) { d()->Update(seconds, Rate()); }
};

// brkthru and exprraid take each code by NMI; exprraid's latch lies in its
// ROM range and the program reads the code there.
TEST_F(BrkthruTest, CodesReachTheNmiHandler) {
  const struct {
    const char* type;
    uint16_t latch;
    int clock;
  } cases[] = {{"brkthru", 0x4000, 1500000}, {"exprraid", 0x6000, 2000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type, c.latch);
    EXPECT_EQ(d()->GetCpuClock(), c.clock);
    Run(0.01);
    ASSERT_TRUE(d()->Play(0x142));
    Run(0.01);
    EXPECT_EQ(image()[0x0100], 0x42);
    ASSERT_TRUE(d()->Stop());
    Run(0.01);
    EXPECT_EQ(image()[0x0100], 0x00);
    EXPECT_EQ(image()[0x0101], 2);  // one NMI per code
    ssSoundTask::DestroyInstance();
  }
}

// Lemmings has no row of its own but opens; its FIRQ stays raised until the
// program writes the latch address.
TEST_F(BrkthruTest, LemmingsFirqHeldUntilTheLatchWrite) {
  Open("lemmings", 0x1800);
  EXPECT_NE(d()->GetOpm(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM6295");
  ASSERT_TRUE(d()->Play(0x33));
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  Run(0.01);
  EXPECT_EQ(image()[0x0100], 0x33);
  EXPECT_EQ(image()[0x0101], 1);  // taken once: the write dropped it
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
}

// Only the YM3526's timers interrupt; its addresses read back the bytes
// last written, not a status.
TEST_F(BrkthruTest, Ym3526TimersDriveTheIrq) {
  Open("brkthru", 0x4000);
  struct Step {
    int id, line;
  } steps[] = {{BrkthruDriver::kOpnTimerA, 0}, {BrkthruDriver::kOpnTimerB, 0}, {BrkthruDriver::kIrqTimerA, 1},
               {BrkthruDriver::kIrqRelease, 0}, {BrkthruDriver::kIrqTimerB, 1}, {BrkthruDriver::kIrqRelease, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    d()->OnTimer(s.id);
    EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_IRQ_LINE), s.line);
  }
  brkthru_write(0x2000, 0x04);
  brkthru_write(0x2001, 0x80);
  EXPECT_EQ(brkthru_read(0x2000), 0x04u);
  EXPECT_EQ(brkthru_read(0x2001), 0x80u);
}

// The default ssg_mix of -14 half-dB steps puts the SSG 7 dB below where it
// sits at 0.
TEST_F(BrkthruTest, SsgSitsSevenDecibelsDown) {
  double rms[2] = {};
  const int levels[2] = {0, -14};
  for (int i = 0; i < 2; ++i) {
    Open("brkthru", 0x4000, {{"ssg_mix", levels[i]}});
    for (const auto& [reg, value] : boardtest::AyToneWrites(100)) {
      brkthru_write(0x6000, reg);
      brkthru_write(0x6001, value);
    }
    rms[i] = sigtest::AcRms(Render(0.2));
    ssSoundTask::DestroyInstance();
  }
  ASSERT_GT(rms[0], 100.0);
  EXPECT_NEAR(20.0 * std::log10(rms[1] / rms[0]), -7.0, 0.5);
}

}  // namespace
