#include "sound/fm/fm_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/sound/fm/fm_timer/timer_driver.h"
#include "tests/support/fresh_sound_task.h"

namespace {

constexpr uint32_t kClock = 3579545;
constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

using TimerDriver = fmtimertest::RecordingDriver<ssYM2151>;

struct FMTimerTest : mirl_test::FreshSoundTask {
  // A driver owning an fmsyn YM2151 at 3,579,545 Hz, made current.
  TimerDriver* Start() {
    TimerDriver* d = nullptr;
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          d = new TimerDriver;
          d->chip.reset(ssYM2151::Create(kTimerA, kTimerB, 0, SS_ENGINE_FMSYN, ssTaskChipSettings()));
          d->chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
          d->chip->SetIrqTarget(d, kRelease);
          return d;
        },
        nullptr);
    return d;
  }
  static void Reg(ssYM2151& chip, int r, int v) {
    chip.Write(0, r);
    chip.Write(1, v);
  }
  static void Generate(unsigned frames) { fmtimertest::Generate(frames); }
};

TEST_F(FMTimerTest, TimerPeriodsFollowTheCounts) {
  struct Case {
    int ta, tb;
  } cases[] = {{0, 0}, {1023, 255}, {512, 128}, {0x3FF >> 2 << 2, 1}};
  for (const Case& c : cases) {
    ssFMTimer t;
    t.SetTickPeriod(64.0 / kClock);
    t.WriteTimerA(0x10, c.ta >> 2);
    t.WriteTimerA(0x11, c.ta & 3);
    t.WriteTimerB(c.tb);
    // Timer A: 64 x (1024 - TA) clocks; timer B: 1024 x (256 - TB) clocks.
    EXPECT_DOUBLE_EQ(t.GetPeriodA(), 64.0 * (1024 - c.ta) / kClock) << c.ta;
    EXPECT_DOUBLE_EQ(t.GetPeriodB(), 1024.0 * (256 - c.tb) / kClock) << c.tb;
  }
  ssFMTimer t;
  t.SetTickPeriod(64.0 / kClock);
  EXPECT_NEAR(t.GetPeriodA(), 0.0183, 0.0001);  // TA = 0: about 18.3 ms
}

TEST_F(FMTimerTest, EnabledTimersInterruptTheDriverOnTime) {
  TimerDriver* d = Start();
  ssYM2151& chip = *d->chip;
  // TA = 0x300 (256 steps), TB = 0xC0 (64 x 16 steps); load and enable both.
  Reg(chip, 0x10, 0xC0);
  Reg(chip, 0x11, 0x00);
  Reg(chip, 0x12, 0xC0);
  Reg(chip, 0x14, 0x0F);
  const double period_a = 64.0 * (1024 - 0x300) / kClock;   // 4.58 ms
  const double period_b = 1024.0 * (256 - 0xC0) / kClock;   // 18.3 ms
  Generate(44100 / 5);  // 200 ms

  std::vector<double> a, b;
  for (const auto& c : d->calls) (c.id == kTimerA ? a : b).push_back(c.at);
  ASSERT_GE(a.size(), 40u);
  ASSERT_GE(b.size(), 10u);
  for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i] - a[i - 1], period_a, 1e-9);
  for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i] - b[i - 1], period_b, 1e-9);
  EXPECT_EQ(chip.GetStatus(), 3);
  EXPECT_TRUE(chip.IsIrqAsserted());
  EXPECT_EQ(d->Count(kRelease), 0);
}

TEST_F(FMTimerTest, FlagResetReleasesOnlyWhenNoFlagIsLeft) {
  TimerDriver* d = Start();
  ssYM2151& chip = *d->chip;
  Reg(chip, 0x10, 0xFF);  // TA = 1020: 4 steps
  Reg(chip, 0x12, 0xFF);  // TB = 255: 16 steps
  Reg(chip, 0x14, 0x0F);
  Generate(64);
  ASSERT_EQ(chip.GetStatus(), 3);
  ASSERT_EQ(chip.GetIrqPending(), 3);
  // Stop both timers so that no new flag appears, then reset the flags.
  Reg(chip, 0x14, 0x0C);
  Reg(chip, 0x14, 0x1C);  // reset A: B still pending
  EXPECT_EQ(chip.GetStatus(), 2);
  EXPECT_TRUE(chip.IsIrqAsserted());
  EXPECT_EQ(d->Count(kRelease), 0);
  Reg(chip, 0x14, 0x2C);  // reset B: released once
  EXPECT_EQ(chip.GetStatus(), 0);
  EXPECT_FALSE(chip.IsIrqAsserted());
  EXPECT_EQ(d->Count(kRelease), 1);
  Reg(chip, 0x14, 0x3C);
  EXPECT_EQ(d->Count(kRelease), 1);
}

TEST_F(FMTimerTest, DisabledOverflowSetsTheFlagAndRaisesNothing) {
  TimerDriver* d = Start();
  ssYM2151& chip = *d->chip;
  Reg(chip, 0x10, 0xFF);
  Reg(chip, 0x14, 0x01);  // load A, interrupt off
  Generate(4410);
  EXPECT_EQ(chip.GetStatus() & 1, 1);
  EXPECT_EQ(d->Count(kTimerA), 0);
  Reg(chip, 0x14, 0x11);
  EXPECT_EQ(d->Count(kRelease), 0);
  // A stopped timer sets nothing.
  Reg(chip, 0x14, 0x10);
  Generate(4410);
  EXPECT_EQ(chip.GetStatus(), 0);
}

TEST_F(FMTimerTest, CountWritesRestartAndLoadBitKeepsTheTimer) {
  ssFMTimer t;
  t.InitTimers(10, 11);
  t.SetTickPeriod(64.0 / kClock);
  ssTimer* a = t.GetTimerA();
  a->current = 1.0;
  t.WriteTimerA(0x10, 0x80);  // high part alone restarts
  EXPECT_DOUBLE_EQ(a->due, 1.0 + 512 * 64.0 / kClock);
  a->current = 2.0;
  t.WriteTimerA(0x11, 0x02);  // the low part again
  EXPECT_DOUBLE_EQ(a->due, 2.0 + 510 * 64.0 / kClock);
  t.WriteControl(0x01);
  a->current = 3.0;
  t.WriteControl(0x05);  // load bit still set: no restart
  EXPECT_DOUBLE_EQ(a->due, 2.0 + 510 * 64.0 / kClock);
  // A tick change with unchanged counts keeps the running period.
  t.SetTickPeriod(72.0 / kClock);
  EXPECT_DOUBLE_EQ(a->period, 510 * 64.0 / kClock);
}

TEST_F(FMTimerTest, OverflowHookRunsOnEveryTimerAExpiry) {
  struct Hooked : ssFMTimer {
    int overflows = 0;
    void TimerAOverflow() override { ++overflows; }
  } t;
  EXPECT_FALSE(t.OnTimerAExpired());  // stopped: no flag
  EXPECT_EQ(t.GetStatus(), 0);
  t.WriteControl(0x05);
  EXPECT_TRUE(t.OnTimerAExpired());
  EXPECT_TRUE(t.IsIrqAsserted());
  EXPECT_EQ(t.overflows, 2);
  // Without an IRQ target a release is dropped silently.
  t.WriteControl(0x15);
  EXPECT_FALSE(t.IsIrqAsserted());
}

}  // namespace
