// The sound task's scheduler reduced to what the emulated-time timers of a
// kit core need in a test: run the processor to the next due time (in steps
// shorter than any period under test), fire that timer, repeat. The service
// runs at scale 1.0 on the scheduler's own timer list.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/timer/emutimer.h"

namespace kit_test {

class TimerScheduler {
public:
  TimerScheduler(cpu_info_fn info, int clock, double max_step)
      : execute_(cpu_get_info(info, CPU_INFO_EXECUTE).execute), clock_(clock), max_step_(max_step) {
    emutimer_use_timer_list(&list_);
    emutimer_init(clock, cpu_get_info(info, CPU_INFO_CYCLE_COUNTER).icount, 1.0);
  }
  ~TimerScheduler() {
    emutimer_free_all();
    emutimer_use_timer_list(nullptr);
  }
  TimerScheduler(const TimerScheduler&) = delete;
  TimerScheduler& operator=(const TimerScheduler&) = delete;

  void run_until(double end) {
    while (now_ < end) {
      ssTimer* next = list_.Next();
      double target = std::min(now_ + max_step_, end);
      const bool reach = next && next->due <= target;
      if (reach) target = std::max(next->due, now_);
      run_cycles(std::llround((target - now_) * clock_));
      now_ = target;
      list_.SetNow(target);
      if (reach) {
        if (next->fire_callback) next->fire_callback(next->fire_context);
        next->due += next->period;
        if (next->after_fire_callback) next->after_fire_callback(next->after_fire_context);
      }
    }
  }

private:
  // Execute calls of at most 1000 cycles, each bracketed by the slice calls.
  void run_cycles(int64_t cycles) {
    while (cycles > 0) {
      const int n = static_cast<int>(std::min<int64_t>(cycles, 1000));
      emutimer_begin_slice(n);
      const int ran = execute_(n);
      emutimer_advance(ran);
      cycles -= ran;
    }
  }

  ssTimerList list_;
  cpu_execute_fn execute_;
  int clock_;
  double max_step_;
  double now_ = 0.0;
};

}  // namespace kit_test
