// The Jaleco and UPL Z80 boards with YM2203s: Argus, Valtric and Butasan
// (a code latch in the work RAM, the chips on ports), Makai Densetsu, Momoko
// 120% (the code on an SSG port), Exerizer and XX Mission (the game's own
// program with banked ROM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "core/timer.h"
#include "drivers/jaleco/exerizer_driver.h"
#include "drivers/jaleco/jaleco2203_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/makai_densetsu_driver.h"
#include "drivers/jaleco/momo120per_driver.h"
#include "drivers/jaleco/xxmission_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"
#include "tests/drivers/jaleco/jaleco_ym2203_fixture.h"

namespace {

using namespace jaleco2203test;

struct Jaleco2203Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_jaleco); }
  Jaleco2203Driver* Open(const std::string& type, const std::vector<uint8_t>& program) {
    return OpenTitle<Jaleco2203Driver>("jaleco", type, "j2203fix", {{"prog.bin", program}}, {{"code", "prog.bin"}});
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
    const std::vector<double> out = Render(1.0);
    ASSERT_NE(d->GetOpn(c.base ? 1 : 0), nullptr);
    EXPECT_EQ(d->GetOpn(c.base ? 1 : 0)->GetRegister(0xA4), 0x2C);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0), boardtest::OpnToneHz(c.chip_clock), 1.5);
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

TEST_F(Jaleco2203Test, MakaiDensetsuPortsAndLine) {
  ASSERT_TRUE(
      StartTitle("jaleco", "lomakai", "j2203fix", {{"prog.bin", PollingProgram(0xE000)}}, {{"code", "prog.bin"}}));
  auto* d = driver<MakaiDensetsuDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 30000.0, 30.0);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string("MakaiDensetsu"));
  cpumem_port_write(0x01, 0x5A);  // data to the chip, and kept
  EXPECT_EQ(cpumem_port_read(0x01), 0x5A);
  cpumem_port_write(0x33, 0x77);
  EXPECT_EQ(cpumem_port_read(0x33), 0x77);
  cpumem_write8(0xE123, 0x42);
  EXPECT_EQ(cpumem_read8(0xE123), 0x42);
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(cpumem_read8(0xE000), 0x21);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0xE000], 0);
  for (int id : {MakaiDensetsuDriver::kTimerA, MakaiDensetsuDriver::kTimerB}) {
    d->OnTimer(id);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
    d->OnTimer(MakaiDensetsuDriver::kRelease);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  }
}

// Stop plays 0x80, lets the program run, then writes TL 0x7F and RR 15 to
// both chips, leaving the registers of no slot (r & 3 == 3) alone.
TEST_F(Jaleco2203Test, MomokoStopMutesBothChipsButTheUnusedRegisters) {
  ASSERT_TRUE(
      StartTitle("jaleco", "momoko", "j2203fix", {{"prog.bin", PollingProgram(0x8000)}}, {{"code", "prog.bin"}}));
  auto* d = driver<Momo120PerDriver>();
  ASSERT_NE(d, nullptr);
  for (int k = 0; k < 2; ++k)
    for (int r : {0x43, 0x4F, 0x83, 0x8F}) {
      d->GetOpn(k)->Write(0, r);
      d->GetOpn(k)->Write(1, 0x11);
    }
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0x80u);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 1000.0, 20.0);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const ssYM2203& opn = *d->GetOpn(k);
    for (int r = 0x40; r <= 0x5F; ++r)
      if ((r & 3) != 3) {
        EXPECT_EQ(opn.GetRegister(r), 0x7F) << r;
      }
    for (int r = 0x80; r <= 0x8F; ++r)
      if ((r & 3) != 3) {
        EXPECT_EQ(opn.GetRegister(r), 0xFF) << r;
      }
    for (int r : {0x43, 0x4F, 0x83, 0x8F}) EXPECT_EQ(opn.GetRegister(r), 0x11) << r;
  }
  // Reads outside the chips give the image; writes there are dropped.
  cpumem_write8(0x9000, 0x55);
  EXPECT_EQ(cpumem_read8(0xB000), 0);
}

TEST_F(Jaleco2203Test, ExerizerLatchStopAndIdleTimer) {
  ASSERT_TRUE(
      StartTitle("jaleco", "exerizer", "j2203fix", {{"prog.bin", PollingProgram(0xB000)}}, {{"code", "prog.bin"}}));
  auto* d = driver<ExerizerDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->GetIdleTimer()->period, 4.0 / Rate());
  ASSERT_TRUE(d->Play(0x31));
  EXPECT_EQ(cpumem_read8(0xB000), 0x31);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetWork()[0xB000], 0x80);
  cpumem_write8(0xC000, 0x28);  // a chip address: the work image keeps nothing
  EXPECT_EQ(d->GetWork()[0xC000], 0);
}

// XX Mission: the bank select keeps its low three bits; the request bytes
// of Play and Stop; the fixed answers of the handlers; the 120 Hz pulse.
TEST_F(Jaleco2203Test, XXMissionBanksRequestsAndAnswers) {
  std::vector<uint8_t> banks(8 * 0x4000);
  for (int b = 0; b < 8; ++b) banks[b * 0x4000 + 0x10] = uint8_t(0xB0 + b);
  ASSERT_TRUE(StartTitle("upl", "xxmissio", "j2203fix", {{"prog.bin", PollingProgram(0xE086)}, {"banks.bin", banks}},
                         {{"code", "prog.bin"}, {"code2", "banks.bin"}}));
  auto* d = driver<XXMissionDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x4010), 0xB0);
  for (const auto& [value, bank] : std::vector<std::pair<uint8_t, int>>{{3, 3}, {8, 0}, {0x0D, 5}, {0xFF, 7}}) {
    cpumem_write8(0x8006, value);
    EXPECT_EQ(d->GetBank(), bank);
    EXPECT_EQ(cpumem_read8(0x4010), 0xB0 + bank);
  }
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetWork(0xE086), 0xA5);
  EXPECT_EQ(d->GetWork(0xE096), 1);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetWork(0xE096), 2);
  EXPECT_EQ(d->GetWork(0xE086), 0xA5);
  for (uint16_t a : {0xA000, 0xA001, 0xA002}) EXPECT_EQ(cpumem_read8(a), 0) << a;
  for (uint16_t a : {0x8004, 0x8006, 0xA003, 0xAFFF}) EXPECT_EQ(cpumem_read8(a), 0xFF) << a;
  d->OnTimer(XXMissionDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // a pulse
}

}  // namespace
