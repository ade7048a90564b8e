// The emulated-time timers under the sound task's own scheduler: a driver
// runs a small processor in Update and the backing timers come due through
// the task's timer list.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/timer/emutimer.h"
#include "drivers/base/sound_driver.h"

namespace {

constexpr int kClock = 1000000;

int32_t icount;
int64_t cycles_run;

// One cycle per instruction, the usual counter protocol.
int execute(int cycles) {
  icount = cycles;
  while (icount > 0) {
    --icount;
    ++cycles_run;
  }
  return cycles - icount;
}

struct fire_record {
  int param;
  int64_t micros;  // emulated time of the processor at the callback
};
std::vector<fire_record> fires;
std::vector<int> on_timer_ids;
emutimer_slot* slot;
int rearm_after = 0;  // the callback re-arms with 100 us this many times

emutime micros(int64_t us) { return emutime_add_cycles(EMUTIME_ZERO, us, kClock); }

void on_fire(int param) {
  const emutime now = emutimer_now();
  fires.push_back({param, now.seconds * 1000000 + now.attoseconds / 1000000000000LL});
  if (rearm_after > 0) {
    --rearm_after;
    emutimer_adjust(slot, micros(100), param + 1, EMUTIME_ZERO);
  }
}

class CpuDriver : public ssSoundDriver {
 public:
  ~CpuDriver() override { emutimer_free_all(); }
  bool Open(ssIfDriverConfig*) override {
    emutimer_init(kClock, &icount, 1.0);
    slot = emutimer_alloc(on_fire);
    emutimer_adjust(slot, micros(250), 1, micros(250));
    return true;
  }
  void Update(double step, double) override {
    auto guard = LockGuard();
    // Run to the cycle of the emulated time reached, so steps do not drift.
    elapsed_ += step;
    const int64_t target = std::llround(elapsed_ * kClock);
    while (cycles_run < target) {
      const int n = static_cast<int>(std::min<int64_t>(target - cycles_run, 97));
      emutimer_begin_slice(n);
      emutimer_advance(execute(n));
    }
  }
  void OnTimer(int id) override { on_timer_ids.push_back(id); }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }

 private:
  double elapsed_ = 0.0;
};

class EmuTimerTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    fires.clear();
    on_timer_ids.clear();
    cycles_run = 0;
    icount = 0;
  }
  void TearDown() override {
    ssSoundTask::GetInstance().ChangeDriver(nullptr, nullptr);
    ssSoundTask::DestroyInstance();
  }
  // Generates about `seconds` of output.
  void Generate(double seconds) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(static_cast<unsigned>(seconds * 44100));
  }
};

TEST_F(EmuTimerTask, PeriodicTimerFiresThroughTheScheduler) {
  rearm_after = 0;
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.ChangeDriver(new CpuDriver, nullptr);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(task.GetTimerList().Contains(slot->timer));
  Generate(0.01);

  ASSERT_GE(fires.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fires[i].micros, static_cast<int64_t>(250 * (i + 1))) << i;
    EXPECT_EQ(fires[i].param, 1);
  }
  ASSERT_GE(on_timer_ids.size(), 4u);
  EXPECT_EQ(on_timer_ids[0], EMUTIMER_ID_BASE);
}

TEST_F(EmuTimerTask, CallbackRearmingCountsFromTheFiring) {
  rearm_after = 2;
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.ChangeDriver(new CpuDriver, nullptr);
  Generate(0.01);

  // 250 us, then 100 us later twice, then the 100 us period repeats.
  ASSERT_GE(fires.size(), 4u);
  EXPECT_EQ(fires[0].micros, 250);
  EXPECT_EQ(fires[1].micros, 350);
  EXPECT_EQ(fires[2].micros, 450);
  EXPECT_EQ(fires[3].micros, 550);
  EXPECT_EQ(fires[1].param, 2);
  EXPECT_EQ(fires[2].param, 3);
}

TEST_F(EmuTimerTask, DriverDeletionTakesTheTimersOutOfTheTask) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.ChangeDriver(new CpuDriver, nullptr);
  const size_t with_driver = task.GetTimerList().Count();
  task.ChangeDriver(nullptr, nullptr);
  EXPECT_EQ(task.GetTimerList().Count(), with_driver - 1);
  EXPECT_FALSE(emutimer_running());
}

}  // namespace
