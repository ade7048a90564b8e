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
#include "tests/sound/chips/signal.h"

namespace {

// A uPD7759 sample ROM: the table (last sample number at 0, the word
// address of sample s at 2s + 5) and sample 2 at 0x400: a dummy byte, then
// blocks of 256 nibbles at divider 8 (20 kHz at 640 kHz) of a sine of 32
// nibbles, then the end mark.
constexpr double kSampleHz = 640000.0 / 32.0 / 32.0;  // 625 Hz

std::vector<uint8_t> SpeechRom() {
  std::vector<uint8_t> rom(Snk68Driver::kPcmSize, 0);
  constexpr int kSample = 2;
  constexpr uint32_t kOffset = 0x400;
  rom[0] = kSample;
  rom[2 * kSample + 5] = uint8_t(kOffset >> 9);
  rom[2 * kSample + 6] = uint8_t((kOffset >> 1) & 0xFF);
  size_t at = kOffset + 1;
  int value = 0, index = 0;
  for (int block = 0; block < 32; ++block) {
    rom[at++] = 0x40 | 7;
    for (int i = 0; i < 256; i += 2) {
      uint8_t byte = 0;
      for (int half = 0; half < 2; ++half) {
        const int n = block * 256 + i + half;
        const int target = int(std::lround(180.0 * std::sin(2 * M_PI * n / 32.0)));
        int best = 0, best_err = 1 << 30;
        for (int c = 0; c < 16; ++c) {
          const int err = std::abs(value + upd7759::kStepDelta[index][c] - target);
          if (err < best_err) best = c, best_err = err;
        }
        value += upd7759::kStepDelta[index][best];
        index = std::clamp(index + upd7759::kIndexChange[best], 0, 15);
        byte = uint8_t(byte << 4 | best);
      }
      rom[at++] = byte;
    }
  }
  rom[at] = 0x00;
  return rom;
}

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
