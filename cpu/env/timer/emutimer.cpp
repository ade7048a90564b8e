#include "cpu/env/timer/emutimer.h"

#include <cmath>

#include "core/timer.h"

namespace {

struct service_state {
  bool running = false;
  int64_t clock = 1;
  int64_t attos_per_cycle = 0;
  int32_t* cycle_counter = nullptr;
  double time_scale = 1.0;
  emutime current = EMUTIME_ZERO;  // at the start of the current slice
  int64_t requested = 0;           // cycles asked of the current execute call
  int64_t given_up = 0;            // cycles of the slice marked as not run
  emutimer_slot slots[EMUTIMER_SLOTS] = {};
  // The scheduler moves a timer's due time on by its period after the fire
  // callback; a slot re-armed from its own callback gets the due time of that
  // arming back afterwards.
  const emutimer_slot* firing = nullptr;
  bool rearmed = false;
  double rearmed_due = 0.0;
  // The scheduler step being run: the time the scheduler reached at its
  // start, and the processor's emulated time then. A step may be run in
  // several execute calls.
  bool step_known = false;
  double step_scheduler_time = 0.0;
  emutime step_emulated_time = EMUTIME_ZERO;
};

service_state state;
ssTimerList* timer_list = nullptr;  // null: the sound task's list

emutime normalise(int64_t seconds, int64_t attos) {
  while (attos >= EMUTIME_ATTOS_PER_SECOND) {
    attos -= EMUTIME_ATTOS_PER_SECOND;
    ++seconds;
  }
  while (attos < 0) {
    attos += EMUTIME_ATTOS_PER_SECOND;
    --seconds;
  }
  if (seconds >= EMUTIME_NEVER_SECONDS) return EMUTIME_NEVER;
  return {static_cast<int32_t>(seconds), attos};
}

// Cycles the processor has run in the current slice so far.
int64_t cycles_into_slice() {
  const int64_t left = state.cycle_counter ? *state.cycle_counter : state.requested;
  return state.requested - left - state.given_up;
}

// The time the scheduler reached last, as the used backing timers know it.
double latest_scheduler_time() {
  double t = 0.0;
  for (const emutimer_slot& s : state.slots)
    if (s.timer && s.timer->current > t) t = s.timer->current;
  return t;
}

// When the scheduler has moved on since the step was noted, a new step has
// begun and the processor stands at its start.
void note_step() {
  const double reached = latest_scheduler_time();
  if (state.step_known && reached == state.step_scheduler_time) return;
  state.step_known = true;
  state.step_scheduler_time = reached;
  state.step_emulated_time = emutimer_now();
}

// Scheduler time the backing timers count from: the start of the step the
// scheduler is running plus the emulated time the processor has run since.
double scheduler_present() {
  note_step();
  const emutime into = emutime_sub(emutimer_now(), state.step_emulated_time);
  const double offset = emutime_is_never(into) ? 0.0 : emutime_to_double(into);
  return state.step_scheduler_time + offset / state.time_scale;
}

void restore_rearmed_due(void* data) {
  auto* slot = static_cast<emutimer_slot*>(data);
  if (!state.rearmed || !slot || !slot->timer) return;
  slot->timer->due = state.rearmed_due;
  state.rearmed = false;
}

}  // namespace

emutime emutime_add(emutime a, emutime b) {
  if (emutime_is_never(a) || emutime_is_never(b)) return EMUTIME_NEVER;
  return normalise(static_cast<int64_t>(a.seconds) + b.seconds, a.attoseconds + b.attoseconds);
}

emutime emutime_sub(emutime a, emutime b) {
  if (emutime_is_never(a)) return EMUTIME_NEVER;
  return normalise(static_cast<int64_t>(a.seconds) - b.seconds, a.attoseconds - b.attoseconds);
}

double emutime_to_double(emutime t) {
  return static_cast<double>(t.seconds) + static_cast<double>(t.attoseconds) * 1e-18;
}

emutime emutime_from_double(double seconds) {
  if (!(seconds < static_cast<double>(EMUTIME_NEVER_SECONDS))) return EMUTIME_NEVER;
  const double whole = std::floor(seconds);
  const int64_t attos = static_cast<int64_t>((seconds - whole) * 1e18);
  return normalise(static_cast<int64_t>(whole), attos);
}

emutime emutime_add_cycles(emutime t, int64_t cycles, int64_t clock) {
  if (clock <= 0 || emutime_is_never(t)) return EMUTIME_NEVER;
  const int64_t whole = cycles / clock;
  if (whole >= EMUTIME_NEVER_SECONDS) return EMUTIME_NEVER;
  const int64_t attos_per_cycle = EMUTIME_ATTOS_PER_SECOND / clock;
  return normalise(static_cast<int64_t>(t.seconds) + whole, t.attoseconds + (cycles % clock) * attos_per_cycle);
}

void emutimer_init(int clock, int32_t* cycle_counter, double time_scale) {
  emutimer_free_all();
  state = service_state{};
  if (clock <= 0) return;
  state.clock = clock;
  state.attos_per_cycle = EMUTIME_ATTOS_PER_SECOND / clock;
  state.cycle_counter = cycle_counter;
  state.time_scale = time_scale;
  state.running = true;
}

void emutimer_free_all() {
  for (emutimer_slot& s : state.slots) {
    delete s.timer;
    s = emutimer_slot{};
  }
  state.running = false;
}

bool emutimer_running() { return state.running; }

emutimer_slot* emutimer_alloc(emutimer_callback callback) {
  if (!state.running) return nullptr;
  for (int i = 0; i < EMUTIMER_SLOTS; ++i) {
    emutimer_slot& s = state.slots[i];
    if (s.timer) continue;
    const double reached = latest_scheduler_time();
    s.timer = timer_list ? new ssTimer(EMUTIMER_ID_BASE + i, timer_list) : new ssTimer(EMUTIMER_ID_BASE + i);
    // A timer made while the scheduler runs starts from the time it reached.
    if (reached > s.timer->current) s.timer->current = reached;
    s.timer->fire_callback = &emutimer_fire;
    s.timer->fire_context = &s;
    s.timer->after_fire_callback = &restore_rearmed_due;
    s.timer->after_fire_context = &s;
    // Not armed yet: a new scheduler timer would otherwise come due after its
    // default 0.1 s and call the callback of a timer nobody started.
    s.timer->enabled = false;
    s.callback = callback;
    s.param = 0;
    s.enabled = 0;
    s.period = EMUTIME_ZERO;
    s.start = emutimer_now();
    s.expire = EMUTIME_NEVER;
    return &s;
  }
  return nullptr;
}

void emutimer_adjust(emutimer_slot* slot, emutime duration, int param, emutime period) {
  if (!slot || !slot->timer) return;
  const emutime now = emutimer_now();
  slot->param = param;
  slot->enabled = 1;
  if (duration.seconds < 0) duration = EMUTIME_ZERO;
  slot->start = now;
  slot->expire = emutime_add(now, duration);
  slot->period = period;

  ssTimer* timer = slot->timer;
  if (duration == EMUTIME_NEVER || duration == EMUTIME_ZERO) {
    timer->enabled = false;
    return;
  }
  const double seconds = emutime_to_double(duration) / state.time_scale;
  timer->period = seconds;
  timer->due = scheduler_present() + seconds;
  timer->enabled = true;
  if (slot == state.firing) {
    state.rearmed = true;
    state.rearmed_due = timer->due;
  }
}

int emutimer_enable(emutimer_slot* slot, int enable) {
  if (!slot) return 0;
  const int previous = slot->enabled;
  slot->enabled = enable ? 1 : 0;
  return previous;
}

emutime emutimer_elapsed(emutimer_slot* slot) {
  const emutime now = emutimer_now();
  if (!slot || emutime_is_never(now)) return EMUTIME_NEVER;
  return emutime_sub(now, slot->start);
}

emutime emutimer_expire(const emutimer_slot* slot) { return slot ? slot->expire : EMUTIME_NEVER; }

emutime emutimer_now() {
  if (!state.running) return state.current;
  return emutime_add_cycles(state.current, cycles_into_slice(), state.clock);
}

emutime emutimer_cycles_to_time(int64_t cycles) { return emutime_add_cycles(EMUTIME_ZERO, cycles, state.clock); }

void emutimer_begin_slice(int cycles) {
  if (state.running) note_step();
  state.requested = cycles;
  state.given_up = 0;
}

void emutimer_mark_cycles(int cycles) { state.given_up = cycles; }

emutime emutimer_advance(int cycles_run) {
  state.current = emutime_add_cycles(state.current, static_cast<int64_t>(cycles_run) - state.given_up, state.clock);
  // Between slices no cycles are in flight: whatever the counter was left at
  // (an overshoot below zero, or the 0 of an early end) counts as the start.
  state.requested = state.cycle_counter ? *state.cycle_counter : 0;
  state.given_up = 0;
  return state.current;
}

bool emutimer_fire(void* data) {
  auto* slot = static_cast<emutimer_slot*>(data);
  state.rearmed = false;
  state.firing = slot;
  if (slot && slot->callback) slot->callback(slot->param);
  state.firing = nullptr;
  return true;
}

void emutimer_use_timer_list(ssTimerList* list) { timer_list = list; }
