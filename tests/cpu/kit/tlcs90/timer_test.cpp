// The on-chip timers on the emulated-time timer service: a program sets up
// timer 0 through the on-chip registers and counts its interrupts in RAM;
// the count is what the timer's period predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/timer.h"
#include "cpu/env/timer/emutimer.h"
#include "tests/cpu/kit/tlcs90/harness.h"

namespace {

using t90_test::Machine;

constexpr int kClock = 8000000;  // states per second, as a board passes the service

// The scheduler reduced to what the backing timers see: step to the earliest
// due time (at most 64 us at a time), run the processor for the step inside
// the service's slice calls, move the timers' time and fire the one reached.
void run_board(ssTimerList& list, cpu_execute_fn execute, double seconds) {
  double now = 0.0;
  while (now < seconds) {
    ssTimer* next = list.Next();
    double target = std::min(now + 64e-6, seconds);
    const bool reach = next && next->due <= target;
    if (reach) target = std::max(next->due, now);
    int64_t cycles = std::llround((target - now) * kClock);
    while (cycles > 0) {
      const int n = static_cast<int>(std::min<int64_t>(cycles, 256));
      emutimer_begin_slice(n);
      const int run = execute(n);
      emutimer_advance(run);
      cycles -= run;
    }
    now = target;
    list.SetNow(target);
    if (reach) {
      if (next->fire_callback) next->fire_callback(next->fire_context);
      next->due += next->period;
      if (next->after_fire_callback) next->after_fire_callback(next->after_fire_context);
    }
  }
}

class T90Timers : public testing::Test {
 protected:
  void TearDown() override {
    cpu_get_info(&tmp90840_info, CPU_INFO_EXIT).exit();
    emutimer_free_all();
    emutimer_use_timer_list(nullptr);
  }
  ssTimerList list_;
};

TEST_F(T90Timers, Timer0InterruptsAtItsPeriod) {
  const struct {
    uint8_t treg0, tclk;
    int states_per_match;
  } cases[] = {
      {100, 0x01, 100 * 4},   // phi-T1: 4 states a count
      {0, 0x01, 256 * 4},     // TREG 0 counts 256
      {5, 0x02, 5 * 64},      // phi-T16
      {1, 0x03, 1 * 1024},    // phi-T256
  };
  for (const auto& c : cases) {
    emutimer_use_timer_list(&list_);
    emutimer_init(kClock, cpu_get_info(&tmp90840_info, CPU_INFO_CYCLE_COUNTER).icount, 1.0);
    Machine m;
    m.load(0x0000, {0x1A, 0x00, 0x01});                    // JP 0100h
    m.load(0x0030, {0xE3, 0x00, 0xF1, 0x97, 0x1F});        // INTT0: INCW (F100h) ; RETI
    m.load(0x0100, {0x37, 0xD4, c.treg0,                    // LD (TREG0),n
                    0x37, 0xD8, c.tclk,                     // LD (TCLK),n
                    0x37, 0xE7, 0x02,                       // LD (INTEH),IET0
                    0x37, 0xDB, 0x21,                       // LD (TRUN),PRRUN|T0RUN
                    0x03,                                   // EI
                    0xC8, 0xFE});                           // JR $
    m.set(T90_PC, 0x0000);
    const double seconds = 0.05;
    run_board(list_, cpu_get_info(&tmp90840_info, CPU_INFO_EXECUTE).execute, seconds);
    const int predicted = static_cast<int>(seconds * kClock) / c.states_per_match;
    const int count = m.word(0xF100);
    EXPECT_GE(count, predicted - 1) << static_cast<int>(c.treg0);
    EXPECT_LE(count, predicted) << static_cast<int>(c.treg0);
    cpu_get_info(&tmp90840_info, CPU_INFO_EXIT).exit();
    emutimer_free_all();
  }
}

TEST_F(T90Timers, StoppedPrescalerStopsTheTimer) {
  emutimer_use_timer_list(&list_);
  emutimer_init(kClock, cpu_get_info(&tmp90840_info, CPU_INFO_CYCLE_COUNTER).icount, 1.0);
  Machine m;
  m.load(0x0030, {0xE3, 0x00, 0xF1, 0x97, 0x1F});
  m.load(0x0100, {0x37, 0xD4, 0x10, 0x37, 0xD8, 0x01, 0x37, 0xE7, 0x02, 0x37, 0xDB, 0x01, 0x03, 0xC8, 0xFE});
  m.set(T90_PC, 0x0100);  // TRUN = T0RUN only: PRRUN clear
  run_board(list_, cpu_get_info(&tmp90840_info, CPU_INFO_EXECUTE).execute, 0.01);
  EXPECT_EQ(m.word(0xF100), 0);
}

}  // namespace
