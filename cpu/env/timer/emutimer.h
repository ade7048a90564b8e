// Timers in the emulated time of one processor.
//
// Processors with on-chip timers (6800 family, H8/3002, M37710, V25/V35,
// TLCS-90) ask for timers in seconds plus attoseconds. The service gives them
// up to 16, each backed by an ssTimer of the sound task's scheduler, and keeps
// the emulated time of the one processor registered with it, counted from that
// processor's cycle counter (CPU_INFO_CYCLE_COUNTER).
//
// A driver, per time step (holding its lock):
//   emutimer_begin_slice(cycles);
//   int run = execute(cycles);
//   emutimer_advance(run);
// A memory handler that ends the slice early passes the processor's remaining
// cycles to emutimer_mark_cycles and then sets the processor's counter to 0.
//
// A backing timer's due time counts from the scheduler's present time: the
// time the scheduler reached last (ssTimer::current, the start of the step
// being run) plus the emulated time the processor has run since that step
// began, over all the execute calls of the step. So a timer armed mid-slice
// comes due one duration after the instruction that armed it.
#pragma once

#include <cstdint>

class ssTimer;
class ssTimerList;

struct emutime {
  int32_t seconds;
  int64_t attoseconds;  // 0 .. 10^18 - 1
};

inline constexpr int64_t EMUTIME_ATTOS_PER_SECOND = 1000000000000000000LL;
inline constexpr int32_t EMUTIME_NEVER_SECONDS = 1000000000;  // at least this many seconds: never
inline constexpr emutime EMUTIME_ZERO{0, 0};
inline constexpr emutime EMUTIME_NEVER{EMUTIME_NEVER_SECONDS, EMUTIME_ATTOS_PER_SECOND - 1};

inline constexpr bool emutime_is_never(emutime t) { return t.seconds >= EMUTIME_NEVER_SECONDS; }
inline constexpr bool operator==(emutime a, emutime b) {
  return a.seconds == b.seconds && a.attoseconds == b.attoseconds;
}
inline constexpr bool operator<(emutime a, emutime b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.attoseconds < b.attoseconds);
}

// a + b, never when either is never or the sum reaches never.
emutime emutime_add(emutime a, emutime b);
// a - b with one borrow; never when a is never.
emutime emutime_sub(emutime a, emutime b);
// Seconds as a double (for the scheduler).
double emutime_to_double(emutime t);
// Whole and fractional seconds of a double; never for 10^9 s or more.
emutime emutime_from_double(double seconds);
// n cycles of a clock added to t, as the service counts them (attoseconds
// per cycle = 10^18 / clock, truncated); never when t is never or n / clock
// reaches 10^9 seconds.
emutime emutime_add_cycles(emutime t, int64_t cycles, int64_t clock);

inline constexpr int EMUTIMER_SLOTS = 16;
inline constexpr int EMUTIMER_ID_BASE = 128;  // backing timer id: 128 + slot index

using emutimer_callback = void (*)(int param);

struct emutimer_slot {
  ssTimer* timer;  // null when the slot is free
  emutimer_callback callback;
  int param;
  uint8_t enabled;
  emutime period;  // as given at the last arming
  emutime start;   // time of the last arming
  emutime expire;  // never when not armed
};

// Starts the service for a processor of `clock` cycles per second whose
// count of cycles left in the current execute call is `*cycle_counter`. Every
// duration is divided by `time_scale` before it reaches the scheduler. A
// clock of 0 or less leaves the service stopped.
void emutimer_init(int clock, int32_t* cycle_counter, double time_scale);
// Deletes every backing timer (which leaves the scheduler) and stops.
void emutimer_free_all();
bool emutimer_running();

// The lowest free slot with a new backing timer (disabled until the first
// arming), or null when the service is not running or all slots are taken.
emutimer_slot* emutimer_alloc(emutimer_callback callback);
// Arms the timer: `callback(param)` after `duration`; a duration of zero or
// never (or negative) leaves the backing timer disabled.
void emutimer_adjust(emutimer_slot* slot, emutime duration, int param, emutime period);
// Sets the slot's enabled flag, returns the previous one; the backing timer is
// not started or stopped by it.
int emutimer_enable(emutimer_slot* slot, int enable);
// Now minus the time of the last arming (never when now is never).
emutime emutimer_elapsed(emutimer_slot* slot);
// The expiry time set by the last arming (never when not armed).
emutime emutimer_expire(const emutimer_slot* slot);

// The registered processor's emulated time.
emutime emutimer_now();
// n cycles of the registered processor as a duration.
emutime emutimer_cycles_to_time(int64_t cycles);

void emutimer_begin_slice(int cycles);
void emutimer_mark_cycles(int cycles);
emutime emutimer_advance(int cycles_run);

// Fire callback of the backing timers (data: the slot): calls the slot's
// callback with its parameter and answers true, so the driver's OnTimer also
// sees the timer's id.
bool emutimer_fire(void* slot);

// Backing timers go to `list` instead of the sound task's (null: the sound
// task's again). For hosts that run their own scheduler, and for tests.
void emutimer_use_timer_list(ssTimerList* list);
