#include "cpu/env/timer/emutimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "core/timer.h"

namespace {

constexpr int kClock = 1000000;  // 1 MHz: one cycle is 10^12 attoseconds
constexpr int64_t kAttosPerMicro = 1000000000000LL;

emutime micros(int64_t us) { return emutime_add_cycles(EMUTIME_ZERO, us, kClock); }

// A processor whose instructions take `step` cycles each, with the usual
// cycle counter: set to the request at entry, decremented per instruction,
// returned as cycles - counter. `on_instruction` runs the program: it sees the
// cycles run since the start of the test.
struct fake_cpu {
  int32_t icount = 0;
  int step = 1;
  int64_t total = 0;
  void (*on_instruction)(int64_t total) = nullptr;
};
fake_cpu cpu;

int cpu_execute(int cycles) {
  cpu.icount = cycles;
  while (cpu.icount > 0) {
    if (cpu.on_instruction) cpu.on_instruction(cpu.total);
    if (cpu.icount <= 0) break;  // a handler ended the slice
    cpu.icount -= cpu.step;
    cpu.total += cpu.step;
  }
  return cycles - cpu.icount;
}

// One driver step: the cycles of dt seconds, run in execute calls of at most
// `chunk` cycles, each bracketed by the service's slice calls.
void run_cpu(int64_t cycles, int chunk) {
  while (cycles > 0) {
    const int n = static_cast<int>(std::min<int64_t>(cycles, chunk));
    emutimer_begin_slice(n);
    const int run = cpu_execute(n);
    emutimer_advance(run);
    cycles -= run;
  }
}

// The scheduler loop reduced to what the backing timers see: step to the
// earliest due time (steps of at most `max_step`, as the scheduler covers a
// slice without timers in several steps), run the processor for the step,
// move every timer's current time, fire the timer the step reached (fire
// callback, due += period, after-fire callback).
struct mini_scheduler {
  explicit mini_scheduler(ssTimerList& timers) : list(timers) {}
  ssTimerList& list;
  double now = 0.0;
  int chunk = 128;
  double max_step = 64e-6;
  std::vector<int> fired_ids;

  void run_until(double end) {
    while (now < end) {
      ssTimer* next = list.Next();
      double target = std::min(now + max_step, end);
      const bool reach = next && next->due <= target;
      if (reach) target = std::max(next->due, now);
      run_cpu(std::llround((target - now) * kClock), chunk);
      now = target;
      list.SetNow(target);
      if (reach) {
        const bool to_driver = !next->fire_callback || next->fire_callback(next->fire_context);
        next->due += next->period;
        if (next->after_fire_callback) next->after_fire_callback(next->after_fire_context);
        if (to_driver) fired_ids.push_back(next->id);
      }
    }
  }
};

}  // namespace

void PrintTo(const emutime& t, std::ostream* os) { *os << t.seconds << " s + " << t.attoseconds << " as"; }

namespace {

std::vector<emutime> fire_times;
std::vector<int> fire_params;
void record_fire(int param) {
  fire_times.push_back(emutimer_now());
  fire_params.push_back(param);
}

class EmuTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu = fake_cpu{};
    fire_times.clear();
    fire_params.clear();
    emutimer_use_timer_list(&list);
    emutimer_init(kClock, &cpu.icount, 1.0);
  }
  void TearDown() override {
    emutimer_free_all();
    emutimer_use_timer_list(nullptr);
  }
  ssTimerList list;
};

TEST_F(EmuTimer, SixteenSlotsThenNullAndFreeAllReleasesThem) {
  std::vector<emutimer_slot*> slots;
  for (int i = 0; i < EMUTIMER_SLOTS; ++i) {
    emutimer_slot* s = emutimer_alloc(record_fire);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->timer->id, EMUTIMER_ID_BASE + i);
    // Nothing comes due before the first arming.
    EXPECT_FALSE(s->timer->enabled);
    EXPECT_EQ(s->enabled, 0);
    EXPECT_TRUE(emutime_is_never(s->expire));
    slots.push_back(s);
  }
  EXPECT_EQ(emutimer_alloc(record_fire), nullptr);
  EXPECT_EQ(list.Count(), 16u);

  emutimer_free_all();
  EXPECT_FALSE(emutimer_running());
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(emutimer_alloc(record_fire), nullptr);  // stopped

  emutimer_init(kClock, &cpu.icount, 1.0);
  for (int i = 0; i < EMUTIMER_SLOTS; ++i) EXPECT_NE(emutimer_alloc(record_fire), nullptr) << i;
}

TEST_F(EmuTimer, UnarmedTimerNeverCallsBack) {
  emutimer_alloc(record_fire);
  mini_scheduler scheduler(list);
  scheduler.max_step = 0.01;
  scheduler.chunk = 10000;
  scheduler.run_until(0.35);  // past the scheduler timer's default 0.1 s due time
  EXPECT_TRUE(fire_times.empty());
  EXPECT_TRUE(scheduler.fired_ids.empty());
}

TEST_F(EmuTimer, ZeroNeverAndNegativeDurationsLeaveTheBackingTimerDisabled) {
  emutimer_slot* s = emutimer_alloc(record_fire);
  struct {
    const char* name;
    emutime duration;
  } cases[] = {{"zero", EMUTIME_ZERO}, {"never", EMUTIME_NEVER}, {"negative", {-1, 500}}};
  for (const auto& c : cases) {
    s->timer->enabled = true;
    emutimer_adjust(s, c.duration, 3, EMUTIME_ZERO);
    EXPECT_FALSE(s->timer->enabled) << c.name;
    EXPECT_EQ(s->enabled, 1) << c.name;
  }
  emutimer_adjust(s, micros(250), 3, EMUTIME_ZERO);
  EXPECT_TRUE(s->timer->enabled);
  EXPECT_NEAR(s->timer->period, 250e-6, 1e-15);
  EXPECT_NEAR(s->timer->due, 250e-6, 1e-15);
  EXPECT_EQ(emutimer_expire(s), micros(250));
  emutimer_adjust(nullptr, micros(1), 0, EMUTIME_ZERO);  // nothing
}

TEST_F(EmuTimer, NowCountsTheCyclesRunInTheSlice) {
  emutimer_begin_slice(1000);
  cpu.icount = 400;
  const emutime now = emutimer_now();
  EXPECT_EQ(now.seconds, 0);
  EXPECT_EQ(now.attoseconds, 600 * kAttosPerMicro);
}

TEST_F(EmuTimer, AdvanceCountsOnlyCyclesRunAndNowStaysPutBetweenSlices) {
  // 3-cycle instructions overshoot a 1000-cycle request by 2.
  cpu.step = 3;
  emutimer_begin_slice(1000);
  const int run = cpu_execute(1000);
  EXPECT_EQ(run, 1002);
  EXPECT_EQ(emutimer_advance(run), micros(1002));
  EXPECT_EQ(emutimer_now(), micros(1002));

  // A handler that ends the slice after 300 more cycles gives up the rest.
  cpu.step = 1;
  cpu.on_instruction = [](int64_t total) {
    if (total == 1302) {
      emutimer_mark_cycles(cpu.icount);
      cpu.icount = 0;
    }
  };
  emutimer_begin_slice(1000);
  const int run2 = cpu_execute(1000);
  EXPECT_EQ(emutimer_now(), micros(1302));
  EXPECT_EQ(emutimer_advance(run2), micros(1302));
  EXPECT_EQ(emutimer_now(), micros(1302));
}

TEST_F(EmuTimer, ElapsedBorrowsAcrossASecond) {
  emutimer_slot* s = emutimer_alloc(record_fire);
  run_cpu(900000, 100000);  // 0.9 s
  emutimer_adjust(s, micros(500000), 0, EMUTIME_ZERO);
  run_cpu(300000, 100000);  // now 1.2 s
  EXPECT_EQ(emutimer_now(), (emutime{1, 200000 * kAttosPerMicro}));
  const emutime elapsed = emutimer_elapsed(s);
  EXPECT_EQ(elapsed.seconds, 0);
  EXPECT_EQ(elapsed.attoseconds, 300000 * kAttosPerMicro);
}

TEST_F(EmuTimer, CallbackGetsTheLatestParameter) {
  emutimer_slot* s = emutimer_alloc(record_fire);
  emutimer_adjust(s, micros(100), 5, EMUTIME_ZERO);
  emutimer_adjust(s, micros(100), 9, EMUTIME_ZERO);
  EXPECT_TRUE(emutimer_fire(s));
  ASSERT_EQ(fire_params.size(), 1u);
  EXPECT_EQ(fire_params[0], 9);
}

// The core's program arms a 250-cycle timer at cycle 600, in the middle of an
// execute call that is itself in the middle of a scheduler step.
emutimer_slot* armed_slot;
void arm_at_600(int64_t total) {
  if (total == 600) emutimer_adjust(armed_slot, micros(250), 7, micros(250));
}

TEST_F(EmuTimer, TimerArmedMidSliceFiresOneDurationLater) {
  for (int chunk : {1000, 128, 37, 10, 7}) {
    SCOPED_TRACE(chunk);
    TearDown();
    SetUp();
    armed_slot = emutimer_alloc(record_fire);
    cpu.on_instruction = arm_at_600;
    mini_scheduler scheduler(list);
    scheduler.chunk = chunk;
    scheduler.run_until(1.4e-3);

    // Fires at 850 us and again one duration later, at cycle counts exact.
    ASSERT_EQ(fire_times.size(), 3u);
    EXPECT_EQ(fire_times[0], micros(850));
    EXPECT_EQ(fire_times[1], micros(1100));
    EXPECT_EQ(fire_times[2], micros(1350));
    EXPECT_EQ(fire_params[0], 7);
    EXPECT_EQ(cpu.total, 1400);
    // The driver's OnTimer also sees the timer's id.
    EXPECT_EQ(scheduler.fired_ids, (std::vector<int>{128, 128, 128}));
  }
}

TEST_F(EmuTimer, RearmingFromTheCallbackCountsFromTheFiringTime) {
  static int fires;
  fires = 0;
  armed_slot = emutimer_alloc([](int param) {
    record_fire(param);
    if (++fires < 3) emutimer_adjust(armed_slot, micros(100 * (fires + 1)), param + 1, EMUTIME_ZERO);
    else emutimer_adjust(armed_slot, EMUTIME_NEVER, 0, EMUTIME_ZERO);
  });
  mini_scheduler scheduler(list);
  scheduler.run_until(50e-6);
  emutimer_adjust(armed_slot, micros(100), 1, EMUTIME_ZERO);  // armed between slices at 50 us
  scheduler.run_until(2e-3);
  EXPECT_EQ(fire_times, (std::vector<emutime>{micros(150), micros(350), micros(650)}));
  EXPECT_EQ(fire_params, (std::vector<int>{1, 2, 3}));
}

TEST_F(EmuTimer, TimeScaleDividesDurationsForTheScheduler) {
  emutimer_init(kClock, &cpu.icount, 2.0);
  emutimer_slot* s = emutimer_alloc(record_fire);
  emutimer_adjust(s, micros(1000), 0, EMUTIME_ZERO);
  EXPECT_NEAR(s->timer->period, 500e-6, 1e-15);
  EXPECT_NEAR(s->timer->due, 500e-6, 1e-15);
}

TEST_F(EmuTimer, TimeArithmetic) {
  struct {
    emutime a, b, sum, difference;
  } cases[] = {
      {{0, 600}, {0, 400}, {0, 1000}, {0, 200}},
      {{1, EMUTIME_ATTOS_PER_SECOND - 1}, {0, 2}, {2, 1}, {1, EMUTIME_ATTOS_PER_SECOND - 3}},
      {{2, 100}, {1, 200}, {3, 300}, {0, EMUTIME_ATTOS_PER_SECOND - 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emutime_add(c.a, c.b), c.sum);
    EXPECT_EQ(emutime_sub(c.a, c.b), c.difference);
  }
  EXPECT_TRUE(emutime_is_never(emutime_add(EMUTIME_NEVER, {0, 1})));
  EXPECT_TRUE(emutime_is_never(emutime_add({999999999, 0}, {1, 0})));
  EXPECT_TRUE(emutime_is_never(emutime_sub(EMUTIME_NEVER, {5, 0})));
  // Cycles: 3 MHz truncates the attoseconds per cycle to 333,333,333,333.
  EXPECT_EQ(emutime_add_cycles(EMUTIME_ZERO, 3, 3000000), (emutime{0, 999999999999}));
  EXPECT_EQ(emutime_add_cycles({0, EMUTIME_ATTOS_PER_SECOND - 1}, 1, kClock), (emutime{1, kAttosPerMicro - 1}));
  EXPECT_EQ(emutime_add_cycles(EMUTIME_ZERO, 2500000, kClock), (emutime{2, 500000 * kAttosPerMicro}));
  EXPECT_TRUE(emutime_is_never(emutime_add_cycles(EMUTIME_ZERO, int64_t{kClock} * 1000000000, kClock)));
}

TEST_F(EmuTimer, ClockOfZeroLeavesTheServiceStopped) {
  emutimer_init(0, &cpu.icount, 1.0);
  EXPECT_FALSE(emutimer_running());
  EXPECT_EQ(emutimer_alloc(record_fire), nullptr);
  EXPECT_EQ(emutimer_now(), EMUTIME_ZERO);
}

}  // namespace
