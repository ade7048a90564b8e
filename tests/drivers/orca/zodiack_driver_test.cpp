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
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x05;
constexpr uint16_t kTonePeriod = 0x100;
constexpr double ToneHz(double psg_clock) { return psg_clock / (16.0 * kTonePeriod); }

constexpr uint16_t kNmiCount = 0x2040;  // 16-bit, counted at 0066h
constexpr uint16_t kIrqCount = 0x2042;  // 16-bit, counted at 0038h
constexpr uint16_t kLatchSeen = 0x2010;

std::vector<uint8_t> Count(uint16_t address) {
  // LD HL,(address) / INC HL / LD (address),HL
  return {0x2A, uint8_t(address), uint8_t(address >> 8), 0x23, 0x22, uint8_t(address), uint8_t(address >> 8)};
}

// 0000  DI / LD SP,23F0h / IM 1 / AY port A := `rate` / (4000h) := 1 / EI /
//       JR $
// 0038  JP 0100h
// 0100  PUSH AF / PUSH HL / LD A,(6000h) / LD (2010h),A / count / [the tone
//       when A = 05h] / POP HL / POP AF / EI / RETI
// 0066  PUSH HL / count / POP HL / RETN
std::vector<uint8_t> Program(uint8_t rate) {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x23, 0xED, 0x56});
  p.emit(boardtest::Z80WritesOut({{14, rate}}, 0x00, 0x01));
  p.emit({0x3E, 0x01, 0x32, 0x00, 0x40, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xC3, 0x00, 0x01});
  p.at(0x0100).emit({0xF5, 0xE5, 0x3A, 0x00, 0x60, 0x32, uint8_t(kLatchSeen), uint8_t(kLatchSeen >> 8)});
  p.emit({0xF5});
  p.emit(Count(kIrqCount));
  p.emit({0xF1});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01)));
  p.emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xE5});
  p.emit(Count(kNmiCount));
  p.emit({0xE1, 0xED, 0x45});
  return p.bytes;
}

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

TEST(ZodiackCatalogue, LatchedCodeKeysTheTone) {
  boardtest::ExpectCatalogueTone({.family = "orca", .type = "dogfight", .archive = "dogfcat",
                                  .members = {{"sound.bin", Program(0xE0)}}, .roms = {{"code", "sound.bin"}},
                                  .code = kToneCode},
                                 {.hz = ToneHz(1536000)});
}

}  // namespace
