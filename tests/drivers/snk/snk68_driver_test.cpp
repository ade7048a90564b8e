// The SNK68 board opened as the player opens a title: port 0x40 starting a
// speech sample by number (a synthetic uPD7759 ROM) unless the reset line
// is held low, and the S98 log around Play and Stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "drivers/snk/snk68_driver.h"
#include "drivers/snk/snk_family.h"
#include "sound/chips/upd7759.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/sound/chips/signal.h"

namespace {

// A uPD7759 sample ROM with sample 2: 32 blocks of a sine of 32 nibbles at
// 20 kHz (640 kHz, divider 8).
constexpr double kSampleHz = 640000.0 / 32.0 / 32.0;  // 625 Hz

std::vector<uint8_t> SpeechRom() { return chipvoice::Upd7759SineRom(Snk68Driver::kPcmSize, 2, 32, 32); }

struct Snk68Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }

  Snk68Driver* OpenBoard() {
    boardtest::Image code(0x8000);
    code.emit({0xF3, 0x31, 0x00, 0xF8, 0x18, 0xFE});
    code.at(0x0066).emit({0xED, 0x45});
    return OpenTitle<Snk68Driver>("snk", "3812", "snk68fix", {{"snd.bin", code.bytes}, {"pcm.bin", SpeechRom()}},
                                  {{"code", "snd.bin"}, {"pcm", "pcm.bin"}});
  }
};

TEST_F(Snk68Test, PortFortyPlaysTheNumberedSampleUnlessResetIsHeldLow) {
  Snk68Driver* d = OpenBoard();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMemory()[Snk68Driver::kCodeAddress], Snk68Driver::kResetCode);
  Snk68Driver::PortWrite(0x80, 0);
  Snk68Driver::PortWrite(0x40, 2);
  EXPECT_EQ(d->GetPcm()->ReadBusy(), 1);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 1.0);

  Snk68Driver::PortWrite(0x80, 1);
  Snk68Driver::PortWrite(0x40, 2);
  EXPECT_EQ(d->GetPcm()->ReadBusy(), 0);
  const std::vector<double> out = Render(0.3);
  EXPECT_GT(sigtest::AcRms(out), 50.0);
  EXPECT_NEAR(sigtest::PeakFrequency(out, Rate(), 8192, 200, 2000), kSampleHz, 8.0);
}

TEST_F(Snk68Test, CodeZeroStartsNoLogAndStopClosesItFirst) {
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssSoundTask::DestroyInstance();
  ssInstallS98Hooks();
  Snk68Driver* d = OpenBoard();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  EXPECT_TRUE(d->GetS98()->IsOpen());
  ASSERT_TRUE(d->Play(0));
  EXPECT_FALSE(d->GetS98()->IsStarted());
  ASSERT_TRUE(d->Play(5));
  EXPECT_TRUE(d->GetS98()->IsStarted());
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetS98()->IsOpen());
  EXPECT_EQ(d->GetMemory()[Snk68Driver::kCodeAddress], 0);
}

}  // namespace
