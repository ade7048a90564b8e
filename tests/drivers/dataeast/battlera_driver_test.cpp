#include <gtest/gtest.h>

#include "core/timer.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/dataeast/battlera_driver.h"
#include "drivers/dataeast/dataeast_family.h"
#include "sound/chips/msm5205.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// Maps RAM and the I/O page and idles; IRQ2 counts its interrupts in the
// first RAM word, IRQ1 copies the latch to RAM byte 2.
std::vector<uint8_t> Program() {
  Image p(0x10000);
  p.at(0x0000).emit({0xD4, 0xA9, 0xF8, 0x53, 0x02, 0xA9, 0xFF, 0x53, 0x01});  // CSH, MPR1 RAM, MPR0 I/O
  p.emit({0xA2, 0xFF, 0x9A, 0x58, 0x80, 0xFE});                              // TXS / CLI / BRA $
  p.at(0x0100).emit({0xEE, 0x00, 0x20, 0xD0, 0x03, 0xEE, 0x01, 0x20, 0x40});  // IRQ2
  p.at(0x0200).emit({0x48, 0xAD, 0x00, 0x10, 0x8D, 0x02, 0x20, 0x68, 0x40});  // IRQ1
  p.at(0x0300).emit({0x40});
  p.at(0x1FF6).word_le(0xE100).word_le(0xE200).word_le(0xE300).word_le(0xE300).word_le(0xE000);
  return p.bytes;
}

struct BattleraTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dataeast);
    ASSERT_TRUE(StartTitle("dataeast", "battlera", "battlera", {{"sound.bin", Program()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  BattleraDriver* d() { return driver<BattleraDriver>(); }
  const uint8_t* ram() { return d()->GetRam(); }
};

// The 8 kHz sample clock interrupts every second expiry; the acknowledge
// callback drops the line each time the program takes it. Half a second of
// the clock's expiries, with the processor run between them.
TEST_F(BattleraTest, SampleClockInterruptsAtFourKilohertz) {
  EXPECT_DOUBLE_EQ(BattleraDriver::kSampleClockPeriod, 0.000125);
  for (int i = 0; i < 4000; ++i) {
    d()->OnTimer(BattleraDriver::kSampleClockId);
    d()->Update(BattleraDriver::kSampleClockPeriod, Rate());
  }
  EXPECT_EQ(ram()[0] | ram()[1] << 8, 2000);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ2), 0);
}

TEST_F(BattleraTest, CodesReachTheProgramAndStartSamples) {
  ssMSM5205* adpcm = d()->GetAdpcm();
  ASSERT_TRUE(d()->Play(84));  // past the table: no sample
  EXPECT_FALSE(adpcm->IsPlaying(0));
  Render(0.05);
  EXPECT_EQ(ram()[2], 84);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_IRQ1), 0);

  ASSERT_TRUE(d()->Play(80));  // 2,048 bytes from 0xBC00: 4,096 nibbles at 7,680 Hz
  EXPECT_TRUE(adpcm->IsPlaying(0));
  Render(0.45);
  EXPECT_EQ(ram()[2], 80);
  EXPECT_TRUE(adpcm->IsPlaying(0));
  Render(0.2);
  EXPECT_FALSE(adpcm->IsPlaying(0));

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(battlera_read(0x1FF000), 0u);
  EXPECT_EQ(battlera_read(0x1FF001), 0u);
}

// The on-chip timer: the latch sets an emulated-time period, one interrupt
// per expiry until the acknowledge at 0x1FF403.
TEST_F(BattleraTest, OnChipTimerWaitsForTheAcknowledge) {
  battlera_write(0x1FEC00, 0x83);
  EXPECT_EQ(battlera_read(0x1FEC00), 3u);
  EXPECT_DOUBLE_EQ(d()->GetOnChipTimer()->period, 4096 / 4027500.0);
  d()->OnTimer(BattleraDriver::kOnChipTimerId);  // disabled: nothing
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_TIMER), 0);
  battlera_write(0x1FEC01, 0x01);
  d()->OnTimer(BattleraDriver::kOnChipTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_TIMER), 1);
  EXPECT_FALSE(d()->GetTimerArmed());
  battlera_write(0x1FF403, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(H6280_TIMER), 0);
  EXPECT_TRUE(d()->GetTimerArmed());
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "HuC6280 WSG");
}

TEST_F(BattleraTest, PsgAndYm2203ReadBack) {
  battlera_write(0x1FE801, 0xEE);  // main balance
  EXPECT_EQ(battlera_read(0x1FE801), 0xEEu);
  EXPECT_EQ(battlera_read(0x1FE80A), 0u);  // past the PSG's registers
  EXPECT_TRUE(InMixer(d()->GetOpn()));
  EXPECT_TRUE(InMixer(d()->GetPsg()));
  EXPECT_TRUE(InMixer(d()->GetAdpcm()));
}

}  // namespace
