/*
 * Checks the MCR sound board driver from its volume arithmetic up to audible output. The duty
 * table is computed straight from made-up PROM contents, without a board. The board tests open a
 * small program and PROM from an archive, then drive the driver through Play and Stop, its static
 * bus and port handlers and its timer callback, and read back latches, memory, interrupt line and
 * AY volumes. The static handlers act on the board opened last, so each of those tests opens one
 * first. The rest covers a missing archive and the driver list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "cpu/env/cpu_info.h"
#include "drivers/midway/mcr_driver.h"
#include "drivers/midway/midway_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/midway/mcr_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using mcrtest::McrProgram;

using boardtest::Image;

// A PROM of one repeated byte gives a regular bit pattern, so its falling edges can be counted by
// hand.
std::vector<uint8_t> Prom(uint8_t fill) { return std::vector<uint8_t>(McrDriver::kPromSize, fill); }

// Entry n holds the duty for v = 15 - n, as a whole percentage of 160 bits with the fraction
// dropped. With 0xAA, entry 3 has v = 12: 24 bits, 24 x 100 / 160 = 15. Entry 0 has v = 15: 30
// bits, 18.75, kept as 18.
TEST(McrDutyTable, FromThePromsFallingEdges) {
  struct Case {
    uint8_t fill;
    McrDriver::DutyTable table;  // entry n: volume number n
  } cases[] = {
      // Only the first bit falls: v = 0 and 1 end at once, the rest scan all.
      {0x00, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 0, 0}},
      // Nothing falls: every v above 0 scans all 160 bits.
      {0xFF, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 0}},
      // 1010...: v edges after 2v bits, 2v x 100 / 160.
      {0xAA, {18, 17, 16, 15, 13, 12, 11, 10, 8, 7, 6, 5, 3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> prom = Prom(c.fill);
    EXPECT_EQ(McrDriver::ComputeDutyTable(prom.data()), c.table) << int(c.fill);
  }
  // Only the first 160 bits count: ones after them change nothing.
  std::vector<uint8_t> prom = Prom(0x00);
  // Byte 20 is where bit 160 starts. 0x55 is full of falling edges, so a scan running past the
  // limit would lower the entries that expect 100.
  for (size_t i = 20; i < prom.size(); ++i) prom[i] = 0x55;
  EXPECT_EQ(McrDriver::ComputeDutyTable(prom.data()), cases[0].table);
}

struct McrTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_midway); }
  McrDriver* Open(uint8_t prom_fill = 0x00) {
    return OpenTitle<McrDriver>("midway", "mcr", "mcrfix", {{"prog.bin", McrProgram()}, {"prom.bin", Prom(prom_fill)}},
                                {{"code", "prog.bin", 0}, {"prom", "prom.bin", 0}});
  }
};

// The cases must stay in this order: bit 7 of latch 0 flips with every request, starting from the
// 0x80 the boot leaves. Only the low byte of a code counts, so 0x123 puts 0x23 in latch 1, and
// 0xEE and 0x1EE both give 0x02 there with latch 2 set to 1.
TEST_F(McrTest, LatchesOfTheBootAndOfEachRequest) {
  McrDriver* d = Open();
  ASSERT_NE(d, nullptr);
  // Points at the driver's own latches, so the later checks see each request without fetching it
  // again.
  const uint8_t* l = d->GetLatches();
  EXPECT_EQ(std::vector<uint8_t>(l, l + 4), (std::vector<uint8_t>{0x80, 0x02, 0x00, 0x00}));
  const struct {
    int code;
    uint8_t latch0, latch1, latch2;
  } cases[] = {{0x05, 0x00, 0x05, 0}, {0xEE, 0x80, 0x02, 1}, {0x1EE, 0x00, 0x02, 1}, {0x123, 0x80, 0x23, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(d->Play(c.code));
    EXPECT_EQ(l[0], c.latch0) << c.code;
    EXPECT_EQ(l[1], c.latch1) << c.code;
    EXPECT_EQ(l[2], c.latch2) << c.code;
    EXPECT_EQ(l[3], 0) << c.code;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(McrDriver::ReadHandler(0x9000u + i), l[i]);
  }
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(l[1], McrDriver::kStopCode);
}

TEST_F(McrTest, VolumePortsSetLevelsAndPortBBit7Mutes) {
  // The 0xAA PROM gives neighbouring volume numbers different duties; the default fill gives 100
  // for nearly all of them.
  McrDriver* d = Open(0xAA);
  ASSERT_NE(d, nullptr);
  const McrDriver::DutyTable& duty = d->GetDutyTable();
  ssAY8910* ay1 = d->GetPsg(0);
  ssAY8910* ay2 = d->GetPsg(1);
  // Port 0 selects the AY register and port 1 writes it, so the order matters.
  auto port = [](ssAY8910* ay, int reg, uint8_t v) {
    ay->Write(0, reg);
    ay->Write(1, v);
  };
  port(ay1, 14, 0x21);  // A = 1, B = 2
  port(ay1, 15, 0x03);  // C = 3: the chip's level
  EXPECT_EQ(ay1->GetVolume(0, 0), duty[3] * 92 / 100);
  port(ay2, 15, 0x05);
  EXPECT_EQ(ay2->GetVolume(0, 0), duty[5] * 92 / 100);
  // Bit 7 comes on with the volume still 5, and the write to the second chip silences both.
  port(ay2, 15, 0x85);  // mute
  EXPECT_EQ(ay1->GetVolume(0, 0), 0);
  EXPECT_EQ(ay2->GetVolume(0, 0), 0);
  port(ay1, 14, 0x00);  // still muted whatever the volumes
  EXPECT_EQ(ay1->GetVolume(0, 0), 0);
  // Clearing bit 7 brings the first chip back at volume 3, which it kept through the mute.
  port(ay2, 15, 0x04);
  EXPECT_EQ(ay1->GetVolume(0, 0), duty[3] * 92 / 100);
  EXPECT_EQ(ay2->GetVolume(0, 0), duty[4] * 92 / 100);
}

TEST_F(McrTest, BusReadsAndWrites) {
  McrDriver* d = Open();
  ASSERT_NE(d, nullptr);
  d->OnTimer(McrDriver::kIrqTimerId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  // This read acknowledges the interrupt, so the asserted line has to be checked before it.
  EXPECT_EQ(McrDriver::ReadHandler(0xE7FF), 0xFFu);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(McrDriver::ReadHandler(0xF000), 0xFFu);

  McrDriver::WriteHandler(0xC123, 0x42);  // the status byte, not memory
  EXPECT_EQ(d->GetStatus(), 0x42);
  EXPECT_EQ(d->GetMemory()[0xC123], 0);
  McrDriver::WriteHandler(0xB000, 8);  // AY #2 register 8, also kept in memory
  McrDriver::WriteHandler(0xB002, 0x0C);
  EXPECT_EQ(d->GetMemory()[0xB002], 0x0C);
  EXPECT_EQ(McrDriver::ReadHandler(0xB001), 0x0Cu);
  McrDriver::WriteHandler(0xD456, 0x77);
  EXPECT_EQ(McrDriver::ReadHandler(0xD456), 0x77u);
  // Only the low byte of the port number is decoded, so 1234h and 34h are the same port.
  McrDriver::PortWrite(0x1234, 0x99);
  EXPECT_EQ(McrDriver::PortRead(0x34), 0x99);
}

TEST_F(McrTest, ProgramPlaysAPsgTone) {
  McrDriver* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x10));
  const std::vector<double> out = Render(0.6);
  // Drops the first tenth of a second, leaving half a second to measure.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp
}

TEST_F(McrTest, NoArchiveFailsOpen) {
  Entry("midway", "mcr", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  // The driver object outlives the failed start, which is what lets its error text be read.
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

TEST(McrList, DriversXmlListsTheBoard) {
  const std::string path = ::testing::TempDir() + "midway_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  const size_t driver = xml.find("<driver><name>midway</name>");
  ASSERT_NE(driver, std::string::npos);
  // The search starts at the midway entry, so the subtype must come before that entry's closing
  // tag. A missing one gives npos, the largest value, and fails the comparison.
  EXPECT_LT(xml.find("<subtype><name>mcr</name>", driver), xml.find("</driver>", driver));
}

}  // namespace
