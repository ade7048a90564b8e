/*
 * Checks the driver behind the blktiger, rushcrsh, lastduel and madgear boards: latch addresses
 * and stop codes, mix levels, ROM banking, the shared interrupt line and the sound of the FM and
 * ADPCM chips. The type given to StartAs picks the board, and one archive serves all four.
 * Register tests act through the static write handler or call OnTimer directly, while the sound
 * tests play a code and render, so that the Z80 program does the chip writes.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/madgear_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/madgear_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using madgeartest::MadGearProgram;

using capcomtest::OpnToneHz;

struct MadGearTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("mgfix", {{"sound.bin", MadGearProgram()}});
  }
  bool StartAs(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    Entry("capcom", type, "mgfix", {{"code", "sound.bin", 0}}, options);
    return Start();
  }
  MadGearDriver* d() { return driver<MadGearDriver>(); }
};

TEST_F(MadGearTest, LatchAndStopCodeFollowTheBoard) {
  ASSERT_TRUE(StartAs("blktiger"));
  d()->Play(0x21);
  EXPECT_EQ(d()->GetCode()[0xC800], 0x21);  // read through the code mapping
  // Starting another type replaces the current driver, so d() has to be called afresh after each
  // start.
  ASSERT_TRUE(StartAs("rushcrsh"));
  d()->Stop();
  EXPECT_EQ(d()->GetCode()[0xE000], 0xFE);
  EXPECT_EQ(d()->GetBoard().cpu_clock, 3000000.0);
  EXPECT_EQ(d()->GetBoard().opn_clock, 4000000u);
  EXPECT_EQ(d()->GetOpnMix(), 96);
  ASSERT_TRUE(StartAs("lastduel"));
  EXPECT_EQ(d()->GetOpnMix(), 128);
  EXPECT_EQ(d()->GetOki(), nullptr);
  MadGearDriver::HandlerWrite(0xF004, 0x55);  // no MSM6295: only stored
  EXPECT_EQ(d()->GetImage()[0xF004], 0x55);
  // The option overrides the FM level alone; the PCM level stays at the board's 336.
  ASSERT_TRUE(StartAs("madgear", {{"opn_mix", 70}}));
  EXPECT_EQ(d()->GetOpnMix(), 70);
  EXPECT_EQ(d()->GetPcmMix(), 336);
  EXPECT_NE(d()->GetOki(), nullptr);
}

// Bank 1 starts 0x4000 further on, at 0x8000 + 0x4000 = 0xC000. The code ends at 0x10000, so just
// the first 0x4000 bytes of the window have data behind them and the rest must read as zero, not
// as memory beyond the code.
TEST_F(MadGearTest, BankOneShowsTheTopOfTheCodeAndZerosPastIt) {
  ASSERT_TRUE(StartAs("madgear"));
  EXPECT_EQ(d()->GetBankWindow()[0], 0x80);
  MadGearDriver::HandlerWrite(0xF00A, 0x01);
  EXPECT_EQ(d()->GetBankWindow()[0x0000], 0xC0);  // 0x8000 shows 0xC000
  EXPECT_EQ(d()->GetBankWindow()[0x3FFF], 0xFF);
  for (size_t i = 0x4000; i < MadGearDriver::kBankSize; ++i) ASSERT_EQ(d()->GetBankWindow()[i], 0) << i;
  MadGearDriver::HandlerWrite(0xF00A, 0x02);  // bit 0 only
  EXPECT_EQ(d()->GetBankWindow()[0], 0x80);
}

TEST_F(MadGearTest, SecondChipsInterruptWaitsForTheFirstChipsRelease) {
  ASSERT_TRUE(StartAs("madgear"));
  // Lets the program get through its start-up before the timer is fired by hand.
  d()->Update(0.001, 0);
  d()->OnTimer(4);  // YM2203 #2 timer A
  EXPECT_EQ(d()->GetLine(0), 1);
  d()->Update(0.001, 0);  // the program runs DI: the line stays
  EXPECT_EQ(d()->GetLine(0), 1);
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetLine(0), 0);
}

TEST_F(MadGearTest, CodeKeysTheToneOnTheFirstChip) {
  ASSERT_TRUE(StartAs("madgear"));
  d()->Play(0x10);
  const std::vector<double> out = Render(0.6);
  // Drops the first 0.2 s, in which the program has yet to take the code and the note begins, so
  // that level and pitch come from the steady tone.
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), OpnToneHz(3579545.0), 3.0);
}

// The benchmark's title: one code sets every chip of the board going.
TEST_F(MadGearTest, AllChipsCodeSoundsBothYm2203AndThePhrase) {
  ASSERT_TRUE(StartTitle("capcom", "madgear", "mgall",
                         {{"sound.bin", madgeartest::AllChipsProgram()}, {"pcm.bin", madgeartest::PhraseRom()}},
                         {{"code", "sound.bin", 0}, {"pcm", "pcm.bin", 0}}));
  d()->Play(madgeartest::kAllChipsCode);
  const std::vector<double> out = Render(0.5);
  // Register 0x28 is the YM2203's key register: the high four bits key the four operators and the
  // low bits name the channel, so 0xF0 is channel 0 fully on.
  for (int n = 0; n < 2; ++n) EXPECT_EQ(d()->GetOpn(n)->GetRegister(0x28), 0xF0) << "YM2203 #" << n + 1;
  EXPECT_TRUE(d()->GetOki()->IsPlaying(0));
  // Measures the second half alone, after the start-up and the attack.
  EXPECT_GT(sigtest::AcRms(std::vector<double>(out.begin() + out.size() / 2, out.end())), 100.0);
}

}  // namespace
