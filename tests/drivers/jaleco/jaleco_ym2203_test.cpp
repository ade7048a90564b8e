// The Jaleco Z80 boards with YM2203s: Argus, Valtric and Butasan (a code
// latch in the work RAM, the chips on ports).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/jaleco/jaleco2203_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// A sound program in miniature: it polls `latch`; code 0x10 keys the YM2203
// tone through ports 0x00/0x01 (base 0) or 0x80/0x81 (base 0x80), then idles.
std::vector<uint8_t> PollingProgram(uint16_t latch, uint8_t base = 0x00) {
  Image p(0x8000);
  // DI / LD SP,C700h
  p.emit({0xF3, 0x31, 0x00, 0xC7});
  // 0004 poll: LD A,(latch) / CP 10h / JR NZ poll
  p.emit({0x3A, uint8_t(latch), uint8_t(latch >> 8), 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), base, uint8_t(base + 1)));
  p.emit({0x18, 0xFE});  // JR $
  return p.bytes;
}

struct Jaleco2203Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_jaleco); }
  Jaleco2203Driver* Open(const std::string& type, const std::vector<uint8_t>& program) {
    MakeArchive("j2203fix", {{"prog.bin", program}});
    Entry("jaleco", type, "j2203fix", {{"code", "prog.bin"}});
    if (!Start()) return nullptr;
    return driver<Jaleco2203Driver>();
  }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_jaleco);
  }
};

// The latch moves with the variant, the chips run at a quarter of the
// board's clock (Argus and Valtric 5.9 MHz, Butasan 6 MHz) and the second
// chip answers on 0x80/0x81.
TEST_F(Jaleco2203Test, EachVariantPlaysItsToneAtItsChipClock) {
  struct Case {
    const char* type;
    uint16_t latch;
    uint8_t base;
    double chip_clock;
  };
  const Case cases[] = {
      {"argus", 0xC000, 0x00, 1475000.0},
      {"valtric", 0xC000, 0x80, 1475000.0},
      {"butasan", 0xE000, 0x00, 1500000.0},
      {"butasan", 0xE000, 0x80, 1500000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " port " + std::to_string(c.base));
    Restart();
    Jaleco2203Driver* d = Open(c.type, PollingProgram(c.latch, c.base));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetLatchAddress(), c.latch);
    ASSERT_TRUE(d->Play(0x10));
    EXPECT_EQ(d->GetWork()[c.latch], 0x10);
    const std::vector<double> out = Render(0.6);
    ASSERT_NE(d->GetOpn(c.base ? 1 : 0), nullptr);
    EXPECT_EQ(d->GetOpn(c.base ? 1 : 0)->GetRegister(0xA4), 0x2C);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0, 0.0), boardtest::OpnToneHz(c.chip_clock), 1.5);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetWork()[c.latch], 0);
  }
}

TEST_F(Jaleco2203Test, ArgusHasNoSecondChipAndOtherPortsKeepTheirValue) {
  Jaleco2203Driver* d = Open("argus", PollingProgram(0xC000));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpn(1), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), std::string("YM2203"));
  cpumem_port_write(0x80, 0x28);
  cpumem_port_write(0x81, 0xF0);
  EXPECT_EQ(cpumem_port_read(0x80), 0);
  EXPECT_EQ(cpumem_port_read(0x81), 0);
  cpumem_port_write(0x1240, 0x5A);  // the low byte picks the port
  EXPECT_EQ(cpumem_port_read(0x40), 0x5A);
  EXPECT_EQ(cpumem_port_read(0x41), 0);
}

// Every variant runs 5,000,000 cycles an emulated second after its
// 6,000,000-cycle boot; only the first chip's timers reach line 0.
TEST_F(Jaleco2203Test, CyclesAndInterruptLine) {
  for (const char* type : {"argus", "butasan"}) {
    SCOPED_TRACE(type);
    Restart();
    Jaleco2203Driver* d = Open(type, PollingProgram(0xC000));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 6000000.0, 30.0);
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->Update(0.5, 44100.0);
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 2500000.0, 30.0);
  }
  Jaleco2203Driver* d = driver<Jaleco2203Driver>();
  for (int id : {Jaleco2203Driver::kSecondTimerA, Jaleco2203Driver::kSecondTimerB, Jaleco2203Driver::kIdleTimerId}) {
    d->OnTimer(id);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR) << id;
  }
  d->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Butasan from the catalogue: code 0x10 keys the tone at 1.5 MHz.
TEST(Jaleco2203Catalogue, ButasanPlaysTheFmTone) {
  boardtest::ExpectCatalogueTone({.family = "jaleco", .type = "butasan", .archive = "butasancat",
                                  .members = {{"prog.bin", PollingProgram(0xE000)}},
                                  .roms = {{"code", "prog.bin"}}, .code = 0x10},
                                 {.hz = boardtest::OpnToneHz(1500000.0), .tolerance = 3.0});
}

}  // namespace
