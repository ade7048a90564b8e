#include <gtest/gtest.h>

#include "cpu/kit/h6280/h6280.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"

namespace {

using boardtest::Image;
using Deco = DecoHu6280Driver;

// A sample ROM of 512 KB whose phrase 1 plays only from the upper 256 KB
// (the lower entry ends before it starts).
std::vector<uint8_t> BankedPcm() {
  Image p(0x80000, 0x88);
  p.at(0x00008).emit({0x00, 0x01, 0x00, 0x00, 0x00, 0x10});
  p.at(0x40008).emit({0x00, 0x04, 0x00, 0x00, 0x10, 0x00});
  return p.bytes;
}

struct DecoHu6280Test : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {},
            uint8_t timer_latch = 3) {
    SetUpBoard(&ssRegisterFamily_dataeast);
    ASSERT_TRUE(StartTitle("dataeast", type, "decofix",
                           {{"sound.bin", decohutest::Program(timer_latch)}, {"pcm.bin", BankedPcm()}},
                           {{"code", "sound.bin"}, {"pcm1", "pcm.bin"}, {"pcm2", "pcm.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  Deco* d() { return driver<Deco>(); }
  int TimerLine() { return d()->GetCpu().GetLine(H6280_TIMER); }
  int Ticks() { return d()->GetRam()[0] | d()->GetRam()[1] << 8; }
  // Starts phrase 1 on a chip and tells whether a voice took it.
  static bool PhraseOnePlays(uint32_t port) {
    decohu_write(port, 0x78);
    decohu_write(port, 0x81);
    decohu_write(port, 0x10);
    return (decohu_read(port) & 0x01) != 0;
  }
};

// The on-chip timer's register behaviour, step by step as the driver
// counts it after each instruction.
TEST_F(DecoHu6280Test, OnChipTimerReloadDisableAndAcknowledge) {
  Open("supbtime", {}, 0);
  d()->GetCpu().SetLine(H6280_TIMER, CPU_LINE_CLEAR);
  decohu_write(0x1FEC01, 0x00);  // off: counter 1
  decohu_write(0x1FEC00, 0x80);  // latch 0, reload 1024; the counter takes it while off
  EXPECT_EQ(d()->GetTimer().counter, 1024);
  decohu_write(0x1FEC01, 0x01);
  struct Step {
    const char* what;
    uint32_t address;  // 0: count `value` cycles
    int value;
    int counter, reload, armed, line;
  } steps[] = {
      {"on: reloaded", 0, 0, 1024, 1024, 1, 0},
      {"latch while running: reload only", 0x1FEC00, 3, 1024, 4096, 1, 0},
      {"count", 0, 1000, 24, 4096, 1, 0},
      {"expiry", 0, 24, 4096, 4096, 0, 1},
      {"second expiry before the ack", 0, 5000, -904, 4096, 0, 1},
      {"acknowledge", 0x1FF403, 0, -904, 4096, 1, 0},
      {"next instruction interrupts", 0, 2, 3190, 4096, 0, 1},
      {"disable: counter 1", 0x1FEC01, 0, 1, 4096, 0, 1},
      {"re-enable reloads", 0x1FEC01, 1, 4096, 4096, 0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.address)
      decohu_write(s.address, static_cast<uint32_t>(s.value));
    else if (s.value)
      d()->CountTimer(s.value);
    const Deco::TimerState t = d()->GetTimer();
    EXPECT_EQ(t.counter, s.counter);
    EXPECT_EQ(t.reload, s.reload);
    EXPECT_EQ(t.armed, s.armed);
    EXPECT_EQ(TimerLine(), s.line);
  }
  EXPECT_EQ(decohu_read(0x1FEC00), 3u);
  EXPECT_EQ(decohu_read(0x1FEC01), 1u);
}

// The program's timer handler counts (latch + 1) x 1024 cycles a tick at
// 2,685,000 Hz, run through the sound task.
TEST_F(DecoHu6280Test, TimerTicksAtTheLatchRate) {
  Open("supbtime", {}, 3);
  Render(1.0);
  EXPECT_NEAR(Ticks(), 2685000.0 / 4096, 3.0);
  EXPECT_EQ(d()->GetTimer().armed, 1);  // every tick acknowledged
}

TEST_F(DecoHu6280Test, SuperBurgerTimeHasOneMsm6295) {
  Open("supbtime");
  EXPECT_EQ(d()->GetOki(1), nullptr);
  EXPECT_EQ(d()->GetOpn(), nullptr);
  decohu_write(0x130000, 0x81);
  decohu_write(0x130000, 0x10);
  EXPECT_EQ(decohu_read(0x130000), 0u);
  EXPECT_EQ(decohu_read(0x100000), 0u);  // no YM2203 either
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM6295");
}

TEST_F(DecoHu6280Test, LatchReadClearsIrq1AndStopSendsOne) {
  Open("thndzone");
  ASSERT_NE(d()->GetOpn(), nullptr);
  ASSERT_TRUE(d()->Play(0x123));
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ1), 1);
  EXPECT_EQ(decohu_read(0x140001), 0x23u);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ1), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(decohu_read(0x140000), 1u);
  d()->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ2), 1);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ2), 0);
}

// YM2151 register 0x1B banks the MSM6295s: bit 6 thndzone's #1 and deco32's
// #0, bit 7 deco32's #1.
TEST_F(DecoHu6280Test, OpmPortBanksTheSampleRoms) {
  struct Case {
    const char* type;
    uint8_t value;
    bool upper0, upper1;
  } cases[] = {
      {"thndzone", 0x40, false, true}, {"thndzone", 0x80, false, false}, {"thndzone", 0x00, false, false},
      {"deco32", 0x40, true, false},   {"deco32", 0x80, false, true},    {"deco32", 0xC0, true, true},
      {"deco32", 0x00, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    Open(c.type, {{"pcm_size", 0x80000}});
    decohu_write(0x110000, 0x1B);
    decohu_write(0x110001, c.value);
    EXPECT_EQ(PhraseOnePlays(0x120000), c.upper0);
    EXPECT_EQ(PhraseOnePlays(0x130000), c.upper1);
    ssSoundTask::DestroyInstance();
  }
}

// pcm_size sizes the sample ROMs and their mask; nonsense falls back to the
// default rather than allocating nothing or masking past the buffer.
TEST_F(DecoHu6280Test, PcmSizeOutsideSaneRangeFallsBack) {
  const struct {
    int option, size;
  } cases[] = {{65536, 65536}, {0, 131072}, {-5, 131072}, {0x7FFFFFFF, 131072}, {0x80000, 0x80000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Open("deco32", {{"pcm_size", c.option}});
    EXPECT_EQ(d()->GetPcmSize(), c.size);
    PhraseOnePlays(0x120000);  // stays inside the ROM whatever the size
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(DecoHu6280Test, NoArchiveFailsNamingIt) {
  SetUpBoard(&ssRegisterFamily_dataeast);
  Entry("dataeast", "supbtime", "nosuch", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

// The stop code keys the tone off: silence once the release has passed.
TEST_F(DecoHu6280Test, StopSilencesTheTone) {
  Open("supbtime");
  ASSERT_TRUE(d()->Play(decohutest::kToneCode));
  const std::vector<double> tone = Render(0.3);
  EXPECT_GT(sigtest::AcRms(std::vector<double>(tone.begin() + tone.size() / 2, tone.end())), 100.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(0.6)), 10.0);
}

}  // namespace
