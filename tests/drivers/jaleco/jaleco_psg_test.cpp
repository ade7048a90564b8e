// The Jaleco PSG boards: Blue Print and Grasspin (the code by NMI on a PSG
// port), Field Combat (the code polled in RAM, three YM2149s), City
// Connection (a 6809 reading the code from the YM2203's SSG ports) and Ginga
// Ninkyoden (a 6809 with a Y8950, an AY-3-8910 and a board timer).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/jaleco/blueprint_driver.h"
#include "drivers/jaleco/cityconnection_driver.h"
#include "drivers/jaleco/fieldcombat_driver.h"
#include "drivers/jaleco/ginganin_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/drivers/jaleco/jaleco_psg_fixture.h"

namespace {

using namespace jalecopsgtest;

struct JalecoPsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_jaleco); }
  bool Open(const std::string& type, const std::vector<uint8_t>& program) {
    MakeArchive("psgfix", {{"prog.bin", program}});
    Entry("jaleco", type, "psgfix", {{"code", "prog.bin"}});
    return Start();
  }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_jaleco);
  }
  static std::vector<uint8_t> Log() {
    std::vector<uint8_t> log;
    for (uint16_t a = 0x4100; a < cpumem_read8(0x4200) + 0x4100u; ++a) log.push_back(cpumem_read8(a));
    return log;
  }
  void ExpectTone(double hz) {
    const std::vector<double> out = Render(1.0);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0), hz, 1.5);
  }
};

// The boot code 0x15, a played code with its tone, and each variant's stop
// codes, as the program's NMI handler saw them.
TEST_F(JalecoPsgTest, BluePrintCodesReachTheNmiHandlerThroughThePsgPort) {
  struct Case {
    const char* type;
    std::vector<uint8_t> stop;
  };
  const Case cases[] = {{"blueprnt", {0x80, 0xC0}}, {"grasspin", {0x0C}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Restart();
    ASSERT_TRUE(Open(c.type, BluePrintProgram()));
    auto* d = driver<BluePrintDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Log(), std::vector<uint8_t>({0x15}));
    ASSERT_TRUE(d->Play(0x110));
    ExpectTone(1250000.0 / (16.0 * kTonePeriod));
    const uint64_t before = d->GetCpu().ElapsedCycles();
    ASSERT_TRUE(d->Stop());
    Render(0.05);
    std::vector<uint8_t> want = {0x15, 0x10};
    want.insert(want.end(), c.stop.begin(), c.stop.end());
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(d->GetLatch(), c.stop.back());
    if (c.stop.size() == 2) {
      EXPECT_GE(d->GetCpu().ElapsedCycles() - before, 30000u);
    }
  }
  // The 240 Hz tick holds line 0 until the processor takes it.
  auto* d = driver<BluePrintDriver>();
  d->OnTimer(BluePrintDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_HOLD);
}

TEST_F(JalecoPsgTest, FieldCombatTheThirdPsgStopRestartsTheProgram) {
  ASSERT_TRUE(Open("fcombat", FieldCombatProgram()));
  auto* d = driver<FieldCombatDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x5000], 1);
  ASSERT_TRUE(d->Play(0x10));
  ExpectTone(1664000.0 / (16.0 * kTonePeriod));
  EXPECT_EQ(d->GetPsg(1)->GetRegister(8), 0x0F);
  // The register select and the data read of the third chip.
  cpumem_write8(0xC003, 0x01);
  cpumem_write8(0xC002, 0x0A);
  EXPECT_EQ(cpumem_read8(0xC001), 0x0A);
  EXPECT_EQ(d->GetImage()[0xC002], 0x0A);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x6000], 0);
  Render(0.05);
  EXPECT_EQ(d->GetImage()[0x5000], 2);
}

// The code's two bytes on the two SSG ports: the stop code 0xFFFF reads
// 0xFF on both.
TEST_F(JalecoPsgTest, CityConnectionReadsTheCodeFromBothSsgPorts) {
  ASSERT_TRUE(StartTitle("jaleco", "citycon", "psgfix", {{"prog.bin", CityConnectionProgram()}},
                         {{"code", "prog.bin", 0x8000}}));
  auto* d = driver<CityConnectionDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x0210));
  ExpectTone(1250000.0 / (16.0 * kTonePeriod));
  EXPECT_EQ(d->GetImage()[0x0100], 0x10);
  EXPECT_EQ(d->GetImage()[0x0101], 0x02);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0xFFFFu);
  // The program is parked past its loop; read the ports as it would.
  for (uint8_t reg : {0x0E, 0x0F}) {
    cpumem_write8(0x6000, reg);
    EXPECT_EQ(cpumem_read8(0x6001), 0xFF) << int(reg);
  }
  d->OnTimer(CityConnectionDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(0), CPU_LINE_HOLD);
}

// The board timer: every P + 2 ticks once enabled; a period byte of 0
// never replaces P; a control byte without bit 7 stops it and keeps the
// count.
TEST_F(JalecoPsgTest, GinganinBoardTimer) {
  ASSERT_TRUE(StartTitle("jaleco", "ginganin", "psgfix", {{"prog.bin", GinganinProgram()}}, {{"code", "prog.bin"}}));
  auto* d = driver<GinganinDriver>();
  ASSERT_NE(d, nullptr);
  auto ticks = [d](int n) {
    for (int i = 0; i < n; ++i) d->OnTimer(GinganinDriver::kTickId);
  };
  auto interrupts = [d] { return d->GetRam()[0x0010]; };
  cpumem_write8(0x0802, 3);
  cpumem_write8(0x0800, 0x80);
  EXPECT_EQ(d->GetPeriod(), 3);
  EXPECT_TRUE(d->IsTimerEnabled());
  EXPECT_EQ(cpumem_read8(0x0802), 0);  // nothing reads back
  for (int round = 1; round <= 3; ++round) {
    ticks(4);
    d->GetCpu().Execute(200);
    EXPECT_EQ(interrupts(), round - 1);
    ticks(1);
    d->GetCpu().Execute(200);
    EXPECT_EQ(interrupts(), round);
  }
  cpumem_write8(0x0802, 0);
  cpumem_write8(0x0800, 0x80);
  EXPECT_EQ(d->GetPeriod(), 3);
  ticks(2);
  cpumem_write8(0x0800, 0x00);
  EXPECT_FALSE(d->IsTimerEnabled());
  EXPECT_EQ(d->GetCounter(), 2);
  ticks(10);
  d->GetCpu().Execute(200);
  EXPECT_EQ(interrupts(), 3);
  EXPECT_EQ(d->GetCounter(), 2);
}

// With "s98enable" the log holds the Y8950's and the AY-3-8910's writes.
TEST_F(JalecoPsgTest, GinganinLogsBothChips) {
  RecordS98();
  ASSERT_TRUE(StartTitle("jaleco", "ginganin", "psgfix", {{"prog.bin", GinganinProgram()}}, {{"code", "prog.bin"}}));
  auto* d = driver<GinganinDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetLog(), nullptr);
  ASSERT_TRUE(d->Play(0x10));
  ExpectTone(1789772.0 / (16.0 * kTonePeriod));
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetLog()->IsOpen());
  const std::vector<uint8_t> log = S98Log();
  ASSERT_FALSE(log.empty());
  const std::vector<uint8_t> opl = {0x00, 0x20, 0x21};  // device 0
  const std::vector<uint8_t> psg = {0x02, 0x08, 0x0F};  // device 1: level A
  EXPECT_NE(std::search(log.begin(), log.end(), opl.begin(), opl.end()), log.end());
  EXPECT_NE(std::search(log.begin(), log.end(), psg.begin(), psg.end()), log.end());
}

// Without an archive the three boards do not open.
TEST_F(JalecoPsgTest, BoardsWithoutAnArchiveDoNotOpen) {
  for (const char* type : {"blueprnt", "grasspin", "fcombat", "citycon"}) {
    SCOPED_TRACE(type);
    Restart();
    Entry("jaleco", type, "missing", {{"code", "prog.bin"}});
    EXPECT_FALSE(Start());
  }
}

}  // namespace
