// Orca's Zodiack, Espial and Dog Fight board: a Z80 taking its code from the
// latch at 0x6000 in a held interrupt, NMIs at a rate picked through the
// AY-3-8910's port A, enabled by bit 0 at 0x4000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/orca/orca_family.h"
#include "drivers/orca/zodiack_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/orca/zodiack_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using orcatest::Count;
using orcatest::kIrqCount;
using orcatest::kLatchSeen;
using orcatest::kNmiCount;
using orcatest::kToneCode;
using orcatest::kTonePeriod;
using orcatest::Program;
using orcatest::ToneHz;

struct Board : boardtest::BoardTest {
  void TestBody() override {}
  bool Open(const std::string& type, uint8_t rate) {
    SetUpBoard(&ssRegisterFamily_orca);
    MakeArchive("orca" + type, {{"sound.bin", Program(rate)}});
    Entry("orca", type, "orca" + type, {{"code", "sound.bin"}});
    return Start() && d() != nullptr;
  }
  ZodiackDriver* d() { return driver<ZodiackDriver>(); }
  int Word(uint16_t address) { return d()->GetImage()[address] | d()->GetImage()[address + 1] << 8; }
  double Period() { return d()->GetNmiTimer()->period; }
};

struct ZodiackTest : Board {
  void SetUp() override { ASSERT_TRUE(Open("zodiack", 0xE0)); }
};

TEST(ZodiackVariants, EachSubtypeSetsItsClocksAndTitle) {
  struct Case {
    const char* type;
    int variant;
    const char* title;
    double cpu_clock;
    double frame_rate;
    int psg_clock;
  };
  const Case cases[] = {
      {"zodiack", ZodiackDriver::kZodiack, "ZODIACK", 3072000.0, 62.0, 1536000},
      {"espial", ZodiackDriver::kEspial, "ESPIAL", 3000000.0, 59.0, 1500000},
      {"dogfight", ZodiackDriver::kDogFight, "DOG FIGHT", 3072000.0, 59.0, 1536000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Board b;
    ASSERT_TRUE(b.Open(c.type, 0x00));
    EXPECT_EQ(b.d()->GetVariant(), c.variant);
    EXPECT_EQ(b.task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(b.d()->GetCpuClock(), c.cpu_clock);
    EXPECT_EQ(b.d()->GetFrameRate(), c.frame_rate);
    EXPECT_EQ(b.d()->GetPsg()->GetToneClock(), c.psg_clock / 2);
    // The boot ran the program up to its idle loop: NMIs enabled.
    EXPECT_EQ(b.d()->GetNmiEnable(), 1);
    EXPECT_DOUBLE_EQ(b.Period(), 0.125 / c.frame_rate);
    ssSoundTask::DestroyInstance();
  }
}

// 0xE0 from the program: an NMI every 1/8 frame of 1/62 s.
TEST_F(ZodiackTest, PortAPicksTheNmiRate) {
  EXPECT_DOUBLE_EQ(Period(), 0.125 / 62);
  const int before = Word(kNmiCount);
  Render(0.5);
  EXPECT_NEAR(Word(kNmiCount) - before, 0.5 * 62 * 8, 3);

  ZodiackDriver::RateWrite(0xC0);
  EXPECT_DOUBLE_EQ(Period(), 0.25 / 62);
  const double due = d()->GetNmiTimer()->current + Period();
  EXPECT_DOUBLE_EQ(d()->GetNmiTimer()->due, due);
  // The same value again, and a value with no rate, leave the timer alone.
  d()->GetNmiTimer()->due = due + 1;
  ZodiackDriver::RateWrite(0xC0);
  ZodiackDriver::RateWrite(0x80);
  EXPECT_DOUBLE_EQ(d()->GetNmiTimer()->due, due + 1);
  EXPECT_DOUBLE_EQ(Period(), 0.25 / 62);
  // Espial's values are not Zodiack's.
  ZodiackDriver::RateWrite(0xF8);
  EXPECT_DOUBLE_EQ(Period(), 0.25 / 62);
}

TEST(EspialRates, PortAValuesOfEspial) {
  Board b;
  ASSERT_TRUE(b.Open("espial", 0xF8));
  EXPECT_DOUBLE_EQ(b.Period(), 0.03125 / 59);
  int before = b.Word(kNmiCount);
  // The task steps whole frames from timer to timer and carries the
  // fractions: a timer 23.4 frames apart fires as often per second of
  // output as per second of emulated time.
  b.Render(1.0);
  EXPECT_NEAR(b.Word(kNmiCount) - before, 59 * 32, 2);
  ZodiackDriver::RateWrite(0xFE);
  EXPECT_DOUBLE_EQ(b.Period(), 0.25 / 59);
  before = b.Word(kNmiCount);
  b.Render(1.0);
  EXPECT_NEAR(b.Word(kNmiCount) - before, 59 * 4, 2);
  ZodiackDriver::RateWrite(0xE0);
  EXPECT_DOUBLE_EQ(b.Period(), 0.25 / 59);
  ssSoundTask::DestroyInstance();
}

// Bit 0 at 0x4000 gates the NMIs; the timer keeps running.
TEST_F(ZodiackTest, EvenValueAt4000StopsTheNmis) {
  ZodiackDriver::MemoryWrite(0x4000, 0x02);
  EXPECT_EQ(d()->GetNmiEnable(), 0);
  const int before = Word(kNmiCount);
  Render(0.25);
  EXPECT_EQ(Word(kNmiCount), before);
  ZodiackDriver::MemoryWrite(0x4000, 0x03);
  Render(0.25);
  EXPECT_GT(Word(kNmiCount), before + 50);
}

// Play latches the code and holds the interrupt: taken once, the program
// reads the latch. Stop is code 242.
TEST_F(ZodiackTest, PlayAndStopLatchAndInterruptOnce) {
  const int irqs = Word(kIrqCount);
  ASSERT_TRUE(d()->Play(0x1A7));
  EXPECT_EQ(d()->GetLatch(), 0xA7);
  Render(0.1);
  EXPECT_EQ(Word(kIrqCount), irqs + 1);
  EXPECT_EQ(d()->GetImage()[kLatchSeen], 0xA7);
  ASSERT_TRUE(d()->Stop());
  Render(0.1);
  EXPECT_EQ(Word(kIrqCount), irqs + 2);
  EXPECT_EQ(d()->GetImage()[kLatchSeen], ZodiackDriver::kStopCode);

  EXPECT_EQ(ZodiackDriver::MemoryRead(0x6000), ZodiackDriver::kStopCode);
  EXPECT_EQ(ZodiackDriver::MemoryRead(0x5000), 0u);
  EXPECT_EQ(ZodiackDriver::MemoryRead(0x4000), 0u);
  ZodiackDriver::MemoryWrite(0x6000, 0x33);
  EXPECT_EQ(d()->GetLatch(), 0x33);
}

TEST_F(ZodiackTest, ToneCodePlays) {
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d()->GetImage()[kLatchSeen], kToneCode);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 8192, 50.0, 0.0), ToneHz(1536000), 4.0);
}

// Ports 0-1 reach the AY (and read it); the others read back their last byte.
TEST_F(ZodiackTest, PortsReachTheChip) {
  ZodiackDriver::PortWrite(0x00, 0x02);
  ZodiackDriver::PortWrite(0x01, 0x5A);
  EXPECT_EQ(d()->GetPsg()->GetRegister(2), 0x5A);
  EXPECT_EQ(ZodiackDriver::PortRead(0x0101), d()->GetPsg()->Read());
  ZodiackDriver::PortWrite(0x77, 0x99);
  EXPECT_EQ(ZodiackDriver::PortRead(0x77), 0x99);
}

TEST(ZodiackNoArchive, OpenFailsNamingTheArchive) {
  Board b;
  b.SetUpBoard(&ssRegisterFamily_orca);
  b.Entry("orca", "zodiack", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(b.Start());
  ASSERT_NE(b.task().GetDriver(), nullptr);
  EXPECT_EQ(b.task().GetDriver()->GetErrorKind(), 3);
  EXPECT_EQ(b.task().GetDriver()->GetErrorText(), "Archive open error: nothere");
  ssSoundTask::DestroyInstance();
}

}  // namespace
