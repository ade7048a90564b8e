// The Power Instinct boards opened through the sound task as the player
// opens a title.
#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/atlus/atlus_family.h"
#include "drivers/atlus/pwrinst_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0xE100;
constexpr uint16_t kSeenLow = 0xE010;
constexpr uint16_t kSeenHigh = 0xE011;

// Power Instinct: an SSG tone on channel A (ports 0 and 1), then an idle
// loop; the NMI handler (which the board never raises) counts at 0xE100.
std::vector<uint8_t> Program1() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0xF0, 0xEF});
  p.emit(boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x00, 0x01));
  p.emit({0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xE1, 0x3C, 0x32, 0x00, 0xE1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// Power Instinct 2: idles; the NMI handler keeps ports 0x70 and 0x60 at
// 0xE010/0xE011 and counts at 0xE100. Code bank n starts with 0xB0 + n.
std::vector<uint8_t> Program2() {
  Image p(0x40000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xDB, 0x70, 0x32, 0x10, 0xE0, 0xDB, 0x60, 0x32, 0x11, 0xE0, 0x3A, 0x00, 0xE1, 0x3C, 0x32,
                     0x00, 0xE1, 0xF1, 0xED, 0x45});
  for (size_t n = 1; n < 8; ++n) p.bytes[n * 0x4000] = uint8_t(0xB0 + n);
  return p.bytes;
}

// A phrase table entry for phrase `phrase` of a bank at `bank`: 256 bytes of
// ADPCM from 0x100 on (addresses inside the bank).
void AddPhrase(std::vector<uint8_t>& rom, size_t bank, int phrase) {
  uint8_t* e = rom.data() + bank + size_t(phrase) * 8;
  e[0] = 0x00, e[1] = 0x01, e[2] = 0x00, e[3] = 0x00, e[4] = 0x01, e[5] = 0xFF;
  for (size_t i = 0x100; i < 0x200; ++i) rom[bank + i] = 0x77;
}

struct PowerInstinctTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_atlus); }
  PowerInstinctDriver* Open(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    std::vector<uint8_t> pcm(0x40000, 0);
    AddPhrase(pcm, 0x30000, 64);
    MakeArchive("pwrfix", {{"p1.bin", Program1()}, {"p2.bin", Program2()}, {"pcm.bin", pcm}});
    const bool first = std::string(type) == "pwrinst1";
    Entry("atlus", type, "pwrfix", {{"code", first ? "p1.bin" : "p2.bin"}, {"pcm1", "pcm.bin"}, {"pcm2", "pcm.bin"}},
          options);
    EXPECT_TRUE(Start());
    return driver<PowerInstinctDriver>();
  }
};

TEST_F(PowerInstinctTest, SecondBoardTakesTheCodeOnTwoPortsWithOneNmi) {
  PowerInstinctDriver* d = Open("pwrinst2");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "POWER INSTINCT 2");
  Render(0.01);
  ASSERT_TRUE(d->Play(0x0142));
  EXPECT_EQ(PowerInstinctDriver::PortRead(0x70), 0x42);
  EXPECT_EQ(PowerInstinctDriver::PortRead(0x60), 0x01);
  Render(0.3);  // with no timer running, the first step may already have run ahead
  EXPECT_EQ(d->GetRam()[kSeenLow], 0x42);
  EXPECT_EQ(d->GetRam()[kSeenHigh], 0x01);
  EXPECT_EQ(d->GetRam()[kNmiCount], 1);
  // The data window shows code bank (value & 7) once port 0x80 is written.
  EXPECT_EQ(cpumem_read8(0x8000), 0x00);
  PowerInstinctDriver::PortWrite(0x80, 0x0B);
  EXPECT_EQ(cpumem_read8(0x8000), 0xB3);
}

TEST_F(PowerInstinctTest, FirstBoardLeavesTheCodeInRamWithoutAnInterrupt) {
  PowerInstinctDriver* d = Open("pwrinst1");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "POWER INSTINCT");
  ASSERT_TRUE(d->Play(7));
  Render(0.02);
  EXPECT_EQ(d->GetRam()[0xE000], 7);
  EXPECT_EQ(cpumem_read8(0xE000), 7);
  EXPECT_EQ(d->GetRam()[kNmiCount], 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0xE000], 0);
}

// Port bit 2 picks the chip, bits 0-1 the group of 32 phrases, the value
// the 64 KB page modulo the board's bank range.
TEST_F(PowerInstinctTest, PhraseBanksMoveGroupsOf32Phrases) {
  struct Case {
    const char* type;
    uint8_t bank_port;
    uint8_t oki_port;
    int chip;
    int phrase;
    bool plays;
  } cases[] = {
      {"pwrinst1", 0x96, 0x88, 1, 64, true},   // 0x230000 mod 0x200000 = 0x30000
      {"pwrinst1", 0x96, 0x88, 1, 63, false},  // the group before keeps bank 0
      {"pwrinst1", 0x96, 0x88, 1, 96, false},
      {"pwrinst1", 0x92, 0x80, 0, 64, true},
      {"pwrinst2", 0x16, 0x08, 1, 64, false},  // 0x230000 is inside the 4 MB range: empty
      {"pwrinst2", 0x12, 0x00, 0, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " phrase " + std::to_string(c.phrase));
    PowerInstinctDriver* d = Open(c.type);
    ASSERT_NE(d, nullptr);
    PowerInstinctDriver::PortWrite(c.bank_port, 0x23);
    PowerInstinctDriver::PortWrite(c.oki_port, uint8_t(0x80 | c.phrase));
    PowerInstinctDriver::PortWrite(c.oki_port, 0x10);
    EXPECT_EQ((d->GetOki(c.chip)->ReadStatus() & 1) != 0, c.plays);
  }
  // On the second board 0x03 maps 0x30000.
  PowerInstinctDriver* d = Open("pwrinst2");
  PowerInstinctDriver::PortWrite(0x16, 0x03);
  PowerInstinctDriver::PortWrite(0x08, 0x80 | 64);
  PowerInstinctDriver::PortWrite(0x08, 0x10);
  EXPECT_EQ(d->GetOki(1)->ReadStatus() & 1, 1);
}

// ssg_mix is in half decibels: -5 puts the SSG 2.5 dB below 0.
TEST_F(PowerInstinctTest, SsgMixLevelIsInHalfDecibels) {
  Open("pwrinst1", {{"ssg_mix", 0}});
  Render(0.05);
  const double level0 = sigtest::AcRms(Render(0.3));
  Open("pwrinst1");
  Render(0.05);
  const double level5 = sigtest::AcRms(Render(0.3));
  ASSERT_GT(level0, 10.0);
  EXPECT_NEAR(sigtest::Db(level5 / level0), -2.5, 0.3);
}

TEST_F(PowerInstinctTest, FactoryAnswersOnlyItsSubtypes) {
  for (const char* type : {"pwrinst3", "PWRINST1", ""}) {
    ssDriverConfig c;
    c.driver = "atlus";
    c.driverType = type;
    EXPECT_EQ(PowerInstinctDriver::Create(&c), nullptr) << type;
  }
}

}  // namespace
