#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/mitchell/mitchell_2413_driver.h"
#include "drivers/mitchell/mitchell_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/mitchell/mitchell_2413_fixture.h"

namespace {

using namespace pangtest;

struct PangTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_mitchell); }
  void Open(const std::vector<std::pair<std::string, int>>& options) {
    ASSERT_TRUE(StartTitle("mitchell", "pang", "pang", {{"code.bin", PangProgram()}, {"pcm.bin", PhrasePcm()}},
                           {{"code", "code.bin"}, {"pcm", "pcm.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  Pang* d() { return driver<Pang>(); }
  uint8_t Ram(int offset) { return d()->GetRam()[offset]; }
  uint8_t Code(int address) { return d()->GetCode()[address]; }
  void Step() { d()->Update(0.001, 44100.0); }  // 4,000 cycles asked
};

// Pang's row: the loop at 0000h calls the start once, then one tick per
// slice, the OUT to port 0FFh ending each.
TEST_F(PangTest, LoopCallsStartOnceAndOneTickPerSlice) {
  Open({{"subtype", 1}});
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PANG");
  const std::vector<uint8_t> loop = {0xFB, 0xED, 0x56, 0x31, 0x00, 0x00, 0x3E, 0x3F, 0xCD, 0x03, 0x78,
                                     0xCD, 0x00, 0x78, 0x01, 0xFF, 0x16, 0xD3, 0xFF, 0xC3, 0x0B, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(d()->GetCode(), d()->GetCode() + loop.size()), loop);
  EXPECT_EQ(Code(0x1F), 0x00);
  EXPECT_EQ(Code(0x20), 0x76);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), 0u);  // no boot run
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Ram(kStarts), 1);
  EXPECT_EQ(Ram(kTicks), 3);
  EXPECT_EQ(Ram(kLastCode), 0x3F);  // the stop code until a request
  EXPECT_EQ(Ram(kBankByte), 0xB0);  // bank 0
}

// A request below 0x80 becomes the loop's byte and starts the program over
// on clear RAM; one above starts an MSM6295 phrase through its port and
// restarts with the byte before.
TEST_F(PangTest, RequestsRestartTheProgram) {
  Open({{"subtype", 1}});
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_TRUE(d()->Play(kToneCode));
  EXPECT_EQ(Code(0x0001), 0xED);
  EXPECT_EQ(Code(0x0007), kToneCode);
  EXPECT_EQ(Ram(kTicks), 0);
  Step();
  EXPECT_EQ(Ram(kStarts), 1);
  EXPECT_EQ(Ram(kTicks), 1);
  EXPECT_EQ(Ram(kLastCode), kToneCode);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x20), 0x19);

  ASSERT_TRUE(d()->Play(0x85));
  EXPECT_EQ(Code(0x0001), 0x78);
  EXPECT_EQ(Code(0x0007), kToneCode);
  EXPECT_EQ(d()->GetOki()->ReadStatus() & 0x08, 0x08);  // voice 4 on phrase 5
  EXPECT_EQ(Ram(kStarts), 0);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(Code(0x0007), 0x3F);
}

// Port 2 picks the bank at 8000h; only 32 banks exist, so 25h is bank 5.
// Port 0 is an ordinary latch outside Capcom Baseball.
TEST_F(PangTest, BanksAndPorts) {
  Open({{"subtype", 1}});
  Step();
  mitchell2413_port_write(2, 0x07);
  Step();
  EXPECT_EQ(Ram(kBankByte), 0xB7);
  mitchell2413_port_write(0x1202, 0x25);
  EXPECT_EQ(d()->GetBank(), 5);
  Step();
  EXPECT_EQ(Ram(kBankByte), 0xB5);
  mitchell2413_port_write(0, 0x03);
  EXPECT_EQ(d()->GetBank(), 5);
  EXPECT_EQ(mitchell2413_port_read(0), 0x03);
  EXPECT_EQ(mitchell2413_port_read(5), 1);
  mitchell2413_port_write(4, 0x30);
  mitchell2413_port_write(3, 0x57);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x30), 0x57);
  mitchell2413_port_write(6, 0x10);  // Capcom Baseball's chip ports only
  mitchell2413_port_write(7, 0x44);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x10), 0x00);
}

// Capcom Baseball: its loop at 6F2Dh jumps back to 6F38h, 0000h enables
// interrupts, the request byte is kept at 6F34h too, and port 0 selects
// the bank and 6/7 reach the YM2413.
TEST_F(PangTest, CapcomBaseballLoopAndPorts) {
  Open({{"subtype", 10}});
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CAPCOM BASEBALL");
  EXPECT_EQ(Code(0x0000), 0xFB);
  EXPECT_EQ(Code(0x6F2D), 0xFB);
  EXPECT_EQ(Code(0x6F2D + 7), 0x2D);
  EXPECT_EQ(Code(0x6F2D + 20), 0x38);
  EXPECT_EQ(Code(0x6F2D + 21), 0x6F);
  EXPECT_EQ(Code(0x6F3F), 0xFF);
  ASSERT_TRUE(d()->Play(0x21));
  EXPECT_EQ(Code(0x0007), 0x21);
  EXPECT_EQ(Code(0x6F34), 0x21);
  mitchell2413_port_write(0, 0x25);
  EXPECT_EQ(d()->GetBank(), 5);
  mitchell2413_port_write(6, 0x10);
  mitchell2413_port_write(7, 0x44);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x10), 0x44);
}

// Without a subtype the program runs as loaded; Play still writes its two
// bytes and restarts.
TEST_F(PangTest, NoSubtypeRunsTheProgramAsLoaded) {
  Open({});
  EXPECT_EQ(d()->GetGame(), -1);
  EXPECT_EQ(Code(0x0000), 0x76);
  EXPECT_EQ(Code(0x0003), 0x76);
  ASSERT_TRUE(d()->Play(0x05));
  EXPECT_EQ(Code(0x0001), 0xED);
  EXPECT_EQ(Code(0x0007), 0x05);
  EXPECT_EQ(Code(0x0002), 0x00);
  EXPECT_EQ(Code(0x0008), 0x76);
}

// Dokaben's stop code comes from its option; Mahjong Gakuen writes its own
// loop and keeps the loaded bytes at 0001h-0002h.
TEST_F(PangTest, DokabenStopCodeAndGakuenLoop) {
  Open({{"subtype", 4}});
  EXPECT_EQ(d()->GetStopCode(), 79);
  EXPECT_EQ(Code(0x0007), 79);
  Open({{"subtype", 4}, {"stopcode", 0x22}});
  EXPECT_EQ(d()->GetStopCode(), 0x22);
  Open({{"subtype", 0}});
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MAHJONG GAKUEN");
  EXPECT_EQ(Code(0x0000), 0x00);
  EXPECT_EQ(Code(0x0001), 0x18);
  EXPECT_EQ(Code(0x0003), 0x31);
  EXPECT_EQ(Code(0x0012), 0x00);
  EXPECT_EQ(Code(0x0022), 0x00);
  EXPECT_EQ(Code(0x0023), 0x76);
  for (int i = 0; i < 2; ++i) Step();
  EXPECT_EQ(Ram(kStarts), 1);
  EXPECT_EQ(Ram(kTicks), 2);
}

}  // namespace
