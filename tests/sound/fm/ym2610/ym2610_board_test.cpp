// The YM2610 family as a board will make it: created by number or by the
// ini key `ym2610_type`, added to the sound task's mixer, its timers firing
// into the driver's OnTimer through the scheduler, its sound in the mix.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/stereo2610.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610_fmx.h"
#include "sound/fm/ym2610b.h"
#include "tests/sound/fm/fm_timer/timer_driver.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"

using namespace opnbtest;

namespace {

constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

using TimerDriver = fmtimertest::RecordingDriver<ssYM2610>;

struct YM2610Board : fmtimertest::BoardTest {
  // With `six` set a YM2610B is built and `engine` is not used. The lambda captures Start's
  // parameters by reference, so it has to run before Start returns.
  TimerDriver* Start(int engine, bool six = false) {
    return fmtimertest::StartDriver<ssYM2610>(
        [&] {
          ssYM2610* chip = six ? new ssYM2610B(kTimerA, kTimerB, 0, ssTaskChipSettings()) : ssYM2610::Create(kTimerA, kTimerB, 0, engine, ssTaskChipSettings());
          chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms.a.data(), roms.a.size(), roms.b.data(), roms.b.size());
          return chip;
        },
        kRelease);
  }

  // The mixer's 32-bit sum of a few slices, left side.
  std::vector<double> Mix(unsigned frames) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    std::vector<double> x;
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    // The last slice is cut to what remains, so exactly `frames` samples come back even when the
    // count is no multiple of 1024.
    for (unsigned done = 0; done < frames; done += 1024) {
      const unsigned n = std::min(1024u, frames - done);
      task.Generate(n);
      const int32_t* mixed = task.GetMixBuffer();
      for (unsigned i = 0; i < n; ++i) x.push_back(mixed[2 * i]);
    }
    return x;
  }

  // As a fixture member the ROM data outlives Start and stays valid through the whole test body.
  Roms roms;
};

}  // namespace

// The third row sets an explicit engine against the ini key, and the argument wins. The last row
// asks for the six-channel chip, which must also have an engine and keep the same timer periods.
TEST_F(YM2610Board, IniKeyPicksTheEngineAndTimersFire) {
  struct Case {
    const char* ini;
    int engine;
    bool fmx, six;
  } cases[] = {{"ym2610_type=4\n", SS_ENGINE_SETTING, true, false},
               {"", SS_ENGINE_SETTING, false, false},
               {"ym2610_type=4\n", SS_ENGINE_FMSYN, false, false},
               {"", SS_ENGINE_SETTING, false, true}};
  for (const Case& c : cases) {
    LoadIni(std::string("sampling_rate=44100\n") + c.ini);
    TimerDriver* d = Start(c.engine, c.six);
    ASSERT_NE(d, nullptr);
    ssYM2610& chip = *d->chip;
    EXPECT_EQ(dynamic_cast<ssym2610_fmx*>(&chip) != nullptr, c.fmx) << c.ini;
    EXPECT_TRUE(chip.HasEngine());
    // At 8 MHz a tick is 18 us, so timer A fires every 4.608 ms and timer B every 9.216 ms. The
    // 8820 frames generated below last 200 ms, room for about 43 and 21 firings, well above the
    // minimums of 10 and 5.
    const double tick = 72.0 / (kClock / 2);
    // TA = 0x300 (256 steps), TB = 0xE0 (32 x 16 steps); load and enable both.
    Regs(chip, {{0x24, 0xC0}, {0x25, 0x00}, {0x26, 0xE0}, {0x27, 0x0F}});
    fmtimertest::Generate(44100 / 5);
    const auto a = d->Times(kTimerA), b = d->Times(kTimerB);
    ASSERT_GE(a.size(), 10u) << c.ini;
    ASSERT_GE(b.size(), 5u) << c.ini;
    for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i] - a[i - 1], 256 * tick, 1e-9);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i] - b[i - 1], 512 * tick, 1e-9);
    EXPECT_EQ(chip.Read(0) & 3, 3);
    // Besides resetting both flags, this clears the load and enable bits, so the timers stop too.
    Reg(chip, 0x27, 0x30);
    EXPECT_EQ(chip.Read(0) & 3, 0);
    EXPECT_GE(d->Count(kRelease), 1);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(YM2610Board, MixerHearsFmAndBothAdpcmUnits) {
  for (int engine : kEngines) {
    for (int what = 0; what < 3; ++what) {
      LoadIni("sampling_rate=44100\n");
      TimerDriver* d = Start(engine);
      ssYM2610& chip = *d->chip;
      if (what == 0) opnbtest::SineVoice(chip, 1, 4, 1038);
      else if (what == 1) KeyAdpcmA(chip, 3);
      else KeyAdpcmB(chip, 0x4000);
      // The ADPCM-A sample plays once: 512 samples at 8 MHz / 432, or 18.5 kHz, last about 27.6
      // ms. 1024 frames are 23.2 ms, so the window ends before the sample does. The other two
      // sources sound long enough for 16384 frames, which the pitch measurement needs.
      const auto x = WithoutDc(Mix(what == 1 ? 1024 : 16384));
      EXPECT_GT(Energy(x), 50.0) << EngineName(engine) << " " << what;
      if (what == 0) {
        EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 16384), OpnbHz(4, 1038)), 0.0, 10.0) << EngineName(engine);
      } else if (what == 2) {
        // Delta-N 0x4000 is a quarter of 0x10000, so the 55.6 kHz base rate becomes 13.9 kHz.
        // Divided by the sine's period of 102.4 samples, that is about 135.6 Hz. All 8192 samples
        // last 0.59 s, longer than the 0.37 s measured.
        EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 16384), kClock / 144.0 / 4 / Roms::kAdpcmBPeriod), 0.0, 10.0)
            << EngineName(engine);
      }
      ssSoundTask::DestroyInstance();
    }
  }
}

// The Taito chip in the mixer: silent until the driver sets its matrix,
// then the matrix places the chip's sides.
TEST_F(YM2610Board, TaitoMatrixIsSilentUntilSet) {
  for (int engine : kEngines) {
    LoadIni("sampling_rate=44100\n");
    TimerDriver* d = fmtimertest::StartDriver<ssYM2610>(
        [&] {
          ssYM2610* chip = ssTaito2610_template<ssym2610_fmsyn>::Create(kTimerA, kTimerB, engine, ssTaskChipSettings());
          chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms.a.data(), roms.a.size(), roms.b.data(), roms.b.size());
          return chip;
        },
        kRelease);
    ssYM2610& chip = *d->chip;
    opnbtest::SineVoice(chip, 0, 4, 1038);
    // The raw mix is measured without WithoutDc, so even a constant offset would fail the exact
    // zero.
    EXPECT_EQ(Peak(Mix(4096)), 0.0) << EngineName(engine);
    // Entries 1 and 2 stay at 0. The voice is not written again, so the sound that follows comes
    // from the matrix change alone. Mix returns only the left side; the right one is not checked
    // here.
    for (int sub : {0, 3}) chip.SetVolume(0, sub, 256);
    const auto x = WithoutDc(Mix(16384));
    EXPECT_GT(Peak(x), 100.0) << EngineName(engine);
    EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 16384), OpnbHz(4, 1038)), 0.0, 10.0) << EngineName(engine);
    ssSoundTask::DestroyInstance();
  }
}
