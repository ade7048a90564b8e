// The YM2608 as a board will make it: the engine from the ini key
// `ym2608_type` (or a number), the chip in the mixer, its timers firing
// into the driver's OnTimer through the sound task's scheduler.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "platform/profile.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2608_fmx.h"
#include "sound/fm/ymf288.h"
#include "tests/platform/temp_dir.h"
#include "tests/sound/fm/fm_timer/timer_driver.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"

using namespace opnatest;

namespace {

constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

using TimerDriver = fmtimertest::RecordingDriver<ssYM2608>;

struct YM2608Board : fmtimertest::BoardTest {
  // The sampling rate passed to Init is read from the sound task's settings, so a test has to call
  // LoadIni before Start. The timer ids given to Create are the ones the tests later look up with
  // d->Times.
  TimerDriver* Start(int engine) {
    return fmtimertest::StartDriver<ssYM2608>(
        [engine] {
          ssYM2608* chip = ssYM2608::Create(kTimerA, kTimerB, 0, true, false, engine, ssTaskChipSettings());
          chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
          return chip;
        },
        kRelease);
  }
};

// dynamic_cast on the created chip shows which engine class was built. With no key in the ini the
// result is neither the classic nor the FMX class. The last row has key 4 against an explicit
// SS_ENGINE_CLASSIC, and the argument wins over the key.
TEST_F(YM2608Board, IniKeyPicksTheEngine) {
  struct Case {
    const char* ini;
    int engine;
    bool classic, fmx;
  } cases[] = {{"ym2608_type=1\n", SS_ENGINE_SETTING, true, false},
               {"ym2608_type=4\n", SS_ENGINE_SETTING, false, true},
               {"", SS_ENGINE_SETTING, false, false},
               {"ym2608_type=4\n", SS_ENGINE_CLASSIC, true, false}};
  for (const Case& c : cases) {
    LoadIni(c.ini);
    TimerDriver* d = Start(c.engine);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dynamic_cast<ssym2608_classic*>(d->chip.get()) != nullptr, c.classic) << c.ini;
    EXPECT_EQ(dynamic_cast<ssym2608_fmx*>(d->chip.get()) != nullptr, c.fmx) << c.ini;
    EXPECT_TRUE(d->chip->HasEngine());
    ssSoundTask::DestroyInstance();
  }
  LoadIni("ym2608_type=1\n");
  // The YMF288 constructor takes no engine argument, so the ini key alone decides the class of its
  // inner chip. The check needs no Init.
  ssYMF288 ymf288(1, 2, 0, false, ssTaskChipSettings());
  EXPECT_NE(dynamic_cast<ssym2608_classic*>(ymf288.GetChip()), nullptr);
}

TEST_F(YM2608Board, TimersFireAtTheTickOfHalfTheClock) {
  for (int engine : kEngines) {
    for (int select : {0, 0x2E}) {
      LoadIni("sampling_rate=44100\n");
      TimerDriver* d = Start(engine);
      ssYM2608& chip = *d->chip;
      // Writing the address 0x2E is enough to change the prescaler; no data byte follows. The
      // expected tick drops from 72 to 36 periods of half the clock, so both timers run twice as
      // fast.
      if (select) chip.Write(0, select);
      const double tick = (select ? 36.0 : 72.0) / (kClock / 2);
      // TA = 0x300 (256 steps), TB = 0xE0 (32 x 16 steps); load and enable both.
      Regs(chip, {{0x24, 0xC0}, {0x25, 0x00}, {0x26, 0xE0}, {0x27, 0x0F}});
      fmtimertest::Generate(44100 / 5);
      const auto a = d->Times(kTimerA), b = d->Times(kTimerB);
      ASSERT_GE(a.size(), 10u) << EngineName(engine);
      ASSERT_GE(b.size(), 5u) << EngineName(engine);
      // Only gaps between neighbouring firings are compared, so the offset between the register
      // writes and the first firing doesn't matter.
      for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i] - a[i - 1], 256 * tick, 1e-9) << EngineName(engine);
      for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i] - b[i - 1], 512 * tick, 1e-9) << EngineName(engine);
      EXPECT_EQ(chip.Read(0) & 3, 3);
      EXPECT_EQ(chip.Read(2) & 3, 3);
      // A flag reset releases the interrupt.
      Reg(chip, 0x27, 0x30);
      // 0x30 resets both flags and also clears the load and enable bits, so the timers can't raise
      // a flag again before this read.
      EXPECT_EQ(chip.Read(0) & 3, 0);
      EXPECT_GE(d->Count(kRelease), 1) << EngineName(engine);
      ssSoundTask::DestroyInstance();
    }
  }
}

// What the mixer makes of the chip: an FM tone of channel 6 and an SSG tone
// in the 32-bit sum of the mixed slices.
TEST_F(YM2608Board, MixerHearsFmAndSsgOnEveryEngine) {
  for (int engine : kEngines) {
    for (bool ssg : {false, true}) {
      LoadIni("sampling_rate=44100\n");
      TimerDriver* d = Start(engine);
      if (ssg)
        Regs(*d->chip, {{0x00, 0x00}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}});
      else
        SineVoice(*d->chip, 5, 4, 1038);
      ssSoundTask& task = ssSoundTask::GetInstance();
      std::vector<double> x;
      {
        // The lock is held across all 64 slices of 1024 frames. Each slice is copied out before
        // the next Generate call, and index 2 * i takes one side of the interleaved stereo pairs.
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        while (x.size() < 65536) {
          task.Generate(1024);
          const int32_t* mix = task.GetMixBuffer();
          for (unsigned i = 0; i < 1024; ++i) x.push_back(mix[2 * i]);
        }
      }
      // The SSG period is 0x01 in the high register and 0x00 in the low one, 256 in all, which
      // gives clock / (64 * 256); an 8 MHz clock would make that about 488 Hz. The FM case expects
      // the pitch of block 4, F-number 1038.
      const double expected = ssg ? kClock / (64.0 * 256) : OpnaHz(4, 1038);
      x = WithoutDc(x);
      EXPECT_GT(Peak(x), 100.0) << EngineName(engine) << (ssg ? " SSG" : " FM");
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 65536, 50), expected), 0.0, 5.0)
          << EngineName(engine) << (ssg ? " SSG" : " FM");
      ssSoundTask::DestroyInstance();
    }
  }
}

}  // namespace
