#include <gtest/gtest.h>

#include "drivers/dataeast/dataeast_family.h"
#include "drivers/dataeast/nslasher_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// DI / JR $: the tests play the Z80's part through the handlers.
std::vector<uint8_t> Program() {
  Image p(0x8000);
  p.emit({0xF3, 0x18, 0xFE});
  p.at(0x1234).emit({0x5C});
  return p.bytes;
}

// A sample ROM whose phrase 1 plays only from the upper 256 KB bank (the
// lower bank's entry ends before it starts).
std::vector<uint8_t> Pcm() {
  Image p(0x80000, 0x88);
  const uint8_t lower[6] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x10};
  const uint8_t upper[6] = {0x00, 0x04, 0x00, 0x00, 0x10, 0x00};
  p.at(0x00008).emit({lower[0], lower[1], lower[2], lower[3], lower[4], lower[5]});
  p.at(0x40008).emit({upper[0], upper[1], upper[2], upper[3], upper[4], upper[5]});
  return p.bytes;
}

struct NightSlashersTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dataeast);
    MakeArchive("nslfix", {{"sound.bin", Program()}, {"pcm.bin", Pcm()}});
    Entry("dataeast", "nslasher", "nslfix", {{"code", "sound.bin"}, {"pcm1", "pcm.bin"}, {"pcm2", "pcm.bin"}});
  }
  NightSlashersDriver* d() { return driver<NightSlashersDriver>(); }
  int Line() { return d()->GetCpu().GetLine(0); }
  // Starts phrase 1 on a chip and tells whether a voice took it.
  bool PhraseOnePlays(int chip) {
    const uint32_t port = chip == 0 ? 0xB000 : 0xC000;
    NightSlashersDriver::WriteHandler(port, 0x78);  // stop every voice
    NightSlashersDriver::WriteHandler(port, 0x81);
    NightSlashersDriver::WriteHandler(port, 0x10);
    return (NightSlashersDriver::ReadHandler(port) & 0x01) != 0;
  }
};

TEST_F(NightSlashersTest, OneLineCarriesTheFmInterruptAndTheCode) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  d()->OnTimer(1);  // timer A overflow
  EXPECT_EQ(d()->GetInterruptFlags(), NightSlashersDriver::kFmPending);
  EXPECT_EQ(Line(), 1);
  ASSERT_TRUE(d()->Play(0x105));
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xD000), 0x05u);
  EXPECT_EQ(d()->GetInterruptFlags(), NightSlashersDriver::kFmPending);
  EXPECT_EQ(Line(), 1);  // the FM part still holds it
  d()->OnTimer(9);       // any id re-evaluates the line
  EXPECT_EQ(Line(), 1);
  d()->OnTimer(3);       // the YM2151 released its interrupt
  EXPECT_EQ(d()->GetInterruptFlags(), 0);
  EXPECT_EQ(Line(), 0);

  ASSERT_TRUE(d()->Play(0x07));
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xD000), 0x07u);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xD000), 0x07u);  // the old code again
  EXPECT_EQ(Line(), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xD000), 0x00u);
}

TEST_F(NightSlashersTest, OutputPortBanksTheSampleRoms) {
  ASSERT_TRUE(Start());
  struct Case {
    uint8_t value;
    bool upper0, upper1;
  } cases[] = {{0xC0, true, true}, {0x40, true, false}, {0x80, false, true}, {0x00, false, false}, {0x3F, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    NightSlashersDriver::WriteHandler(0xA000, 0x1B);
    NightSlashersDriver::WriteHandler(0xA001, c.value);
    EXPECT_EQ(PhraseOnePlays(0), c.upper0);
    EXPECT_EQ(PhraseOnePlays(1), c.upper1);
  }
}

TEST_F(NightSlashersTest, BusAndPortsReadTheProgram) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(NightSlashersDriver::PortRead(0x0000), 0xF3);
  EXPECT_EQ(NightSlashersDriver::PortRead(0x1234), 0x5C);  // all 16 bits count
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xA000), 0u);
  EXPECT_EQ(NightSlashersDriver::ReadHandler(0xD001), 0u);
  EXPECT_EQ(d()->GetPcm(1)[0x40009], 0x04);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM6295 x2");
}

TEST_F(NightSlashersTest, NoArchiveFailsNamingTheArchive) {
  entry->archive = "nosuch";
  EXPECT_FALSE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetErrorText(), "Archive open error: nosuch");
  EXPECT_EQ(task().GetMixerEntryCount(), 0u);
}

}  // namespace
