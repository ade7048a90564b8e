#include <gtest/gtest.h>

#include <vector>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/tigerroad_driver.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// An idle program: DI / LD SP,0C7F0h / JR $, and an NMI entry that returns.
std::vector<uint8_t> Program() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xC7, 0x18, 0xFE});
  p.at(0x0066).emit({0xED, 0x45});
  return p.bytes;
}

struct TigerRoadTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("trfix", {{"sound.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x10000, 7)}});
  }
  bool StartWith(bool pcm) {
    std::vector<boardtest::Rom> roms = {{"code", "sound.bin", 0}};
    if (pcm) roms.push_back({"pcm", "pcm.bin", 0});
    Entry("capcom", "tigerroad", "trfix", roms);
    return Start();
  }
  TigerRoadDriver* d() { return driver<TigerRoadDriver>(); }
};

TEST_F(TigerRoadTest, PortZeroStartsAndStopsTableSamples) {
  ASSERT_TRUE(StartWith(true));
  EXPECT_STREQ(d()->GetTitle(), "TORA HE NO MICHI");
  EXPECT_EQ(TigerRoadDriver::GetSample(5).offset, 3865u);
  EXPECT_EQ(TigerRoadDriver::GetSample(5).length, 1539u);
  d()->Play(0x0142);
  EXPECT_EQ(TigerRoadDriver::HandlerRead(0xE000), 0x42u);
  TigerRoadDriver::PortWrite(0x00, 0x85);
  EXPECT_EQ(TigerRoadDriver::HandlerRead(0xE000), 0u);  // a sample start clears the latch
  EXPECT_EQ(d()->GetPorts()[0], 0x85);
  d()->Play(0x43);
  TigerRoadDriver::PortWrite(0x00, 0xA7);  // entry 39: none, only stored
  EXPECT_EQ(d()->GetPorts()[0], 0xA7);
  EXPECT_EQ(TigerRoadDriver::HandlerRead(0xE000), 0x43u);
}

TEST_F(TigerRoadTest, HandlersAnswerOnlyTheChipsAndTheLatch) {
  ASSERT_TRUE(StartWith(false));
  EXPECT_STREQ(d()->GetTitle(), "TIGER ROAD");
  EXPECT_TRUE(InMixer(d()->GetAdpcm()));
  EXPECT_EQ(TigerRoadDriver::HandlerRead(0x8001), 0u);
  TigerRoadDriver::HandlerWrite(0xA000, 0x0B);
  TigerRoadDriver::HandlerWrite(0xA001, 0x21);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x0B), 0x21);
  TigerRoadDriver::HandlerWrite(0x9000, 0x11);  // ignored
  EXPECT_EQ(TigerRoadDriver::HandlerRead(0x9000), 0u);
}

// Sample 5 of the table (offset 3865, 1539 bytes): ADPCM nibbles rising for
// 8 samples and falling for 8, a triangle of 4000 / 16 = 250 Hz for 0.77 s;
// the rest of the ROM holds the silent 8/0 pattern.
std::vector<uint8_t> SampleRom() {
  std::vector<uint8_t> rom(TigerRoadDriver::kPcmSize, 0x80);
  const TigerRoadDriver::Sample& s = TigerRoadDriver::GetSample(5);
  for (uint32_t i = 0; i < s.length; ++i) rom[s.offset + i] = (i & 4) ? 0xBB : 0x33;
  return rom;
}

// The NMI reads the latch and, for code 5, starts sample 5 through port 0
// (bit 7 set, as the game writes it).
std::vector<uint8_t> SampleProgram() {
  return boardtest::Z80NmiProgram(0x8000, 0xC7F0, {0x3A, 0x00, 0xE0}, 0x05, {0x3E, 0x85, 0xD3, 0x00});
}

// Tora he no Michi: code 5 plays the table's sample 5, heard as its 250 Hz
// triangle, silent once its 1539 bytes have played (3078 samples at 4 kHz:
// over by 0.77 s). The tone table plays the board's YM2203 from the
// catalogue.
TEST_F(TigerRoadTest, CodeStartsTheTableSampleUntilItsEnd) {
  ASSERT_TRUE(StartTitle("capcom", "tigerroad", "torahe", {{"prog.bin", SampleProgram()}, {"pcm.bin", SampleRom()}},
                         {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}));
  d()->Play(0x05);
  Render(0.1);
  const std::vector<double> head = Render(0.4);
  EXPECT_GT(sigtest::AcRms(head), 200.0);
  EXPECT_NEAR(sigtest::PeakFrequency(head, Rate(), 16384, 50.0, 2000.0), 250.0, 4.0);
  Render(0.4);
  EXPECT_FALSE(d()->GetAdpcm()->IsPlaying(0));
  EXPECT_LT(boardtest::TailPeak(Render(0.1)), 10.0);
}

}  // namespace
