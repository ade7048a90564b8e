#include "drivers/suna/suna16_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/suna/suna_family.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym3526.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

// Sound program: copies the latch to `copy` for ever and keys the YM2151
// tone (F800h/F801h) once it reads 10h.
//   0000  DI / LD SP,F800h
//   0004  LD A,(latch) / LD (copy),A / CP 10h / JR NZ,0004h /
//         CALL 0100h / JR 0004h
std::vector<uint8_t> Program(uint16_t latch, uint16_t copy) {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xF8});
  p.emit({0x3A, uint8_t(latch), uint8_t(latch >> 8), 0x32, uint8_t(copy), uint8_t(copy >> 8), 0xFE, 0x10, 0x20,
          0xF6, 0xCD, 0x00, 0x01, 0x18, 0xF1});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF800, 0xF801)).emit({0xC9});
  return p.bytes;
}

struct SunA16Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_suna); }
  SunA16Driver* Open(const std::string& type, const std::vector<uint8_t>& program,
                     const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    MakeArchive("sunafix", {{"snd.bin", program}});
    Entry("suna", type, "sunafix", {{"code", "snd.bin"}}, options);
    if (!Start()) return nullptr;
    return driver<SunA16Driver>();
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

  ASSERT_TRUE(d->Play(0x110));
  Render(0.1);
  EXPECT_EQ(cpumem_read8(0xF000), 0x10);
  const std::vector<double> tone = Render(0.5);
  const double hz = boardtest::OpmToneHz(SunA16Driver::kOpmClock);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);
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
  d->OnTimer(4);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(SunA16Test, IdleProgramUnderShortCodeAndMissingArchive) {
  SunA16Driver* d = Open("suna16", {0x00, 0x00});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(d->GetCode(), d->GetCode() + 4), (std::vector<uint8_t>{0x00, 0x00, 0x18, 0xFE}));
  ssSoundTask::DestroyInstance();
  Entry("suna", "suna16", "nowhere", {{"code", "snd.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
