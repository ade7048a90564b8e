// The YM2612 as a board will make it: created by number or by the ini key
// `ym2612_type`, added to the sound task's mixer, its timers firing into
// the driver's OnTimer through the scheduler, its FM and DAC in the mix.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2612.h"
#include "tests/sound/fm/fm_timer/timer_driver.h"
#include "tests/sound/fm/ym2612/opn2_fixture.h"

using namespace opn2test;

namespace {

// Plays each chip class through a running sound task instead of rendering the chip directly. A
// test loads the ini text, starts a driver that owns the timer ids, writes registers through the
// driver's chip and lets the task generate frames. It then reads either the recorded timer times
// or the mix buffer. Each round ends by destroying the task, so the next class starts with new
// settings and a new mixer.
constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

using TimerDriver = fmtimertest::RecordingDriver<ssYM2612>;

struct YM2612Board : fmtimertest::BoardTest {
  TimerDriver* Start(int engine, int variant) {
    return fmtimertest::StartDriver<ssYM2612>(
        [&] {
          ssYM2612* chip = ssYM2612::Create(kTimerA, kTimerB, 0, engine, ssTaskChipSettings(), variant);
          chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
          return chip;
        },
        kRelease);
  }
};

}  // namespace

TEST_F(YM2612Board, TimersFireOnEveryClass) {
  for (const Kind& k : kKinds) {
    // The ini must be loaded before Start, since SS_ENGINE_SETTING takes the engine from it. The
    // key has no variant, which is passed separately.
    LoadIni("sampling_rate=44100\nym2612_type=" + std::to_string(k.engine) + "\n");
    TimerDriver* d = Start(SS_ENGINE_SETTING, k.variant);
    ASSERT_NE(d, nullptr);
    ssYM2612& chip = *d->chip;
    EXPECT_TRUE(chip.HasEngine()) << k.name;
    const double tick = 72.0 / (kClock / 2);
    // Timer A holds 0xC0 * 4 = 768 and runs 1024 - 768 = 256 ticks; timer B runs (256 - 0xE0) * 16
    // = 512 ticks. 0x0F starts both and enables their flags.
    Regs(chip, {{0x24, 0xC0}, {0x25, 0x00}, {0x26, 0xE0}, {0x27, 0x0F}});
    fmtimertest::Generate(44100 / 5);
    const auto a = d->Times(kTimerA), b = d->Times(kTimerB);
    ASSERT_GE(a.size(), 10u) << k.name;
    ASSERT_GE(b.size(), 5u) << k.name;
    // Only the gaps between firings are compared, so the moment of the first one does not matter.
    for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i] - a[i - 1], 256 * tick, 1e-9);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i] - b[i - 1], 512 * tick, 1e-9);
    EXPECT_EQ(chip.Read(0) & 3, 3) << k.name;
    if (k.engine != SS_ENGINE_FMSYN) {
      EXPECT_EQ(chip.Read(2) & 3, 3) << k.name;
      // Latches an ordinary address first, to show that port 1 returns the timer flags whatever is
      // latched.
      chip.Write(0, 0x05);
      EXPECT_EQ(chip.Read(1) & 3, 3) << k.name;
    }
    // Clears both flags and, with the load bits at 0, stops the timers.
    Reg(chip, 0x27, 0x30);
    EXPECT_EQ(chip.Read(0) & 3, 0);
    EXPECT_GE(d->Count(kRelease), 1);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(YM2612Board, MixerHearsFmAndTheDac) {
  for (const Kind& k : kKinds) {
    for (bool dac : {false, true}) {
      if (dac && k.engine == SS_ENGINE_FMSYN) continue;  // fmsyn has no DAC
      LoadIni("sampling_rate=44100\n");
      TimerDriver* d = Start(k.engine, k.variant);
      ssYM2612& chip = *d->chip;
      if (dac) Regs(chip, {{0x1B6, 0xC0}, {0x2B, 0x80}});
      else opn2test::SineVoice(chip, 4, 4, 1038);
      ssSoundTask& task = ssSoundTask::GetInstance();
      std::vector<double> x;
      {
        // Held over the register writes, Generate and the copy, so nothing else that takes this
        // lock can mix in between.
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        bool high = true;
        while (x.size() < 16384) {
          // 441 Hz: 50 frames a half period.
          if (dac) Reg(chip, 0x2A, high ? 0xE0 : 0x20);
          high = !high;
          task.Generate(50);
          const int32_t* mix = task.GetMixBuffer();
          // The mix is interleaved stereo; only the left side is kept.
          for (unsigned i = 0; i < 50; ++i) x.push_back(mix[2 * i]);
        }
      }
      x = WithoutDc(x);
      EXPECT_GT(Peak(x), 100.0) << k.name << (dac ? " DAC" : " FM");
      // A full DAC period is two blocks of 50 frames, so 44100 / 100 = 441 Hz.
      const double expected = dac ? kRate / 100.0 : Opn2Hz(4, 1038);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 16384, 50), expected), 0.0, 10.0) << k.name << (dac ? " DAC" : " FM");
      ssSoundTask::DestroyInstance();
    }
  }
}
