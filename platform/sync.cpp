/*
 * Provides events, threads and periodic timers on top of the standard mutexes and condition
 * variables. Each wait on an event ends up in wait_any, which registers a waiter on its own stack
 * with the events and sleeps until one of them pokes it. A thread signals its end through such an
 * event, which is what makes a join with a time-out possible. A timer runs its callback on its own
 * thread until stopped. Locks are taken in the order event, then waiter.
 */
#include "platform/sync.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace plat {

// A waiter of wait_any: the events it waits on poke it when they are set.
struct Event::Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  // Guarded by mutex. It records a poke that comes before the waiter sleeps, which a bare
  // notification would lose.
  bool poked = false;
};

Event::Event(Reset mode, bool initially_set) : manual_(mode == Reset::Manual), set_(initially_set) {}

Event::~Event() = default;

void Event::set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  // The event's lock stays held while poking: remove_waiter needs the same lock, so a waiter
  // cannot leave its stack frame in the middle of this loop.
  for (Waiter* w : waiters_) {
    std::lock_guard wl(w->mutex);
    w->poked = true;
    w->cv.notify_one();
  }
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::is_set() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool Event::try_consume() {
  std::lock_guard lock(mutex_);
  if (!set_) return false;
  // Test and clear happen under one lock, so an automatic event lets a single waiter through for
  // each time it is set.
  if (!manual_) set_ = false;
  return true;
}

void Event::add_waiter(Waiter* w) {
  std::lock_guard lock(mutex_);
  waiters_.push_back(w);
}

void Event::remove_waiter(Waiter* w) {
  std::lock_guard lock(mutex_);
  // Takes out each entry of w, so an event listed twice in one wait is cleared by the first call
  // and the second finds nothing.
  waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), w), waiters_.end());
}

bool Event::wait(uint32_t timeout_ms) {
  Event* one[1] = {this};
  return wait_any(one, timeout_ms) == 0;
}

int Event::wait_any(std::span<Event* const> events, uint32_t timeout_ms) {
  using clock = std::chrono::steady_clock;
  // Fixed once, so wake-ups that lead to nothing do not lengthen the wait. It is not used for
  // kInfinite.
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  Waiter waiter;
  for (;;) {
    // The lowest index wins when several events are set, and the others stay set for later calls.
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i]->try_consume()) return static_cast<int>(i);
    // Register, then look again, so a set() between the two is not lost.
    {
      std::lock_guard wl(waiter.mutex);
      // Cleared before registering: clearing it afterwards could wipe out a poke that has just
      // arrived.
      waiter.poked = false;
    }
    for (Event* e : events) e->add_waiter(&waiter);
    int hit = kWaitTimeout;
    for (size_t i = 0; i < events.size() && hit == kWaitTimeout; ++i)
      if (events[i]->try_consume()) hit = static_cast<int>(i);
    bool timed_out = false;
    if (hit == kWaitTimeout) {
      std::unique_lock wl(waiter.mutex);
      if (timeout_ms == kInfinite) {
        waiter.cv.wait(wl, [&] { return waiter.poked; });
      } else if (!waiter.cv.wait_until(wl, deadline, [&] { return waiter.poked; })) {
        timed_out = true;
      }
    }
    // Must come before each return below, since the events hold pointers to a waiter on this
    // stack.
    for (Event* e : events) e->remove_waiter(&waiter);
    // A poke without a hit means another thread consumed the event first or it was reset; the loop
    // then starts over.
    if (hit != kWaitTimeout) return hit;
    if (timed_out) {
      // One last look: an event set just at the deadline still counts.
      for (size_t i = 0; i < events.size(); ++i)
        if (events[i]->try_consume()) return static_cast<int>(i);
      return kWaitTimeout;
    }
  }
}

namespace {

// Thread priorities become nice values of the thread (Linux keeps the nice
// value per thread). Raising above normal needs the right to; without it the
// request fails and the thread keeps its priority.
int nice_for(ThreadPriority p) {
  // A lower nice value means a higher priority.
  switch (p) {
    case ThreadPriority::Lowest: return 10;
    case ThreadPriority::BelowNormal: return 5;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::AboveNormal: return -5;
    case ThreadPriority::Highest: return -10;
    case ThreadPriority::TimeCritical: return -15;
  }
  return 0;
}

}  // namespace

bool set_current_thread_priority(ThreadPriority priority) {
  // With PRIO_PROCESS, Linux accepts a thread id here and changes that thread alone.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_for(priority)) == 0;
}

Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body, ThreadPriority priority, const char* name) {
  // A thread whose body has ended stays joinable until it is joined, so the object can start again
  // only after that.
  if (thread_.joinable()) return false;
  // Shared with the thread's function, so the event exists until set() has returned there,
  // whatever becomes of this object.
  auto done = std::make_shared<Event>(Event::Reset::Manual, false);
  // Linux allows 16 bytes for a thread name with its closing zero, and pthread_setname_np refuses
  // longer ones.
  std::string thread_name = name ? std::string(name).substr(0, 15) : std::string();
  try {
    thread_ = std::thread([body = std::move(body), done, priority, thread_name] {
      if (!thread_name.empty()) pthread_setname_np(pthread_self(), thread_name.c_str());
      set_current_thread_priority(priority);
      body();
      done->set();
    });
  } catch (const std::system_error&) {
    return false;
  }
  done_ = std::move(done);
  return true;
}

bool Thread::wait(uint32_t timeout_ms) {
  if (!thread_.joinable()) return true;
  // A thread cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) return false;
  if (!done_->wait(timeout_ms)) return false;
  // The body has returned by now, so the join waits just for the thread's last steps, outside the
  // time-out.
  thread_.join();
  return true;
}

// done_ is looked at only for a started thread; before the first start the left side answers.
bool Thread::finished() const { return !thread_.joinable() || done_->is_set(); }

PeriodicTimer::~PeriodicTimer() { stop(); }

bool PeriodicTimer::start(uint32_t period_ms, std::function<void()> tick) {
  if (period_ms == 0 || thread_.joinable()) return false;
  stop_ = false;
  try {
    thread_ = std::thread([this, period_ms, tick = std::move(tick)] {
      using clock = std::chrono::steady_clock;
      const auto period = std::chrono::milliseconds(period_ms);
      auto next = clock::now() + period;
      std::unique_lock lock(mutex_);
      while (!stop_) {
        // True only when stop_ is set; a due tick returns false.
        if (cv_.wait_until(lock, next, [this] { return stop_; })) break;
        // The lock is released so that stop() can set the flag during a long tick.
        lock.unlock();
        tick();
        lock.lock();
        // Counted from the last due time and not from now, so the tick's own duration adds no
        // drift.
        next += period;
        // After a long stall, resume from now instead of firing a burst.
        auto now = clock::now();
        // With a period of 10 ms and next at 20, a now of 61 moves next to 71. At 60 or less the
        // missed ticks are made up one after another.
        if (next + period * 4 < now) next = now + period;
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool PeriodicTimer::start(uint32_t period_ms, Event& event) {
  // The event is held by reference and must outlive the timer's thread.
  return start(period_ms, [&event] { event.set(); });
}

void PeriodicTimer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that it cannot fall between the thread's test of stop_ and its sleep,
    // where the notification would be missed.
    stop_ = true;
  }
  cv_.notify_all();
  // Waits for a tick in progress, so tick must not call stop() itself.
  thread_.join();
}

bool timer_begin_period(uint32_t) { return true; }
bool timer_end_period(uint32_t) { return true; }
bool set_process_priority_high() { return true; }
bool register_audio_thread() { return set_current_thread_priority(ThreadPriority::Highest); }

uint64_t tick_count_ms() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed. Its start is arbitrary, so
  // only differences mean something.
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
