// Events, re-entrant locks, threads with priorities and a periodic timer: the
// synchronisation services the player's threads are built on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace plat {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr int kWaitTimeout = -1;

// A Windows-style event. An auto-reset event wakes one waiter and clears
// itself; a manual-reset event stays signalled until reset().
class Event {
 public:
  enum class Reset { Auto, Manual };
  explicit Event(Reset mode = Reset::Auto, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // True when the event was signalled within timeout_ms (kInfinite: no limit).
  bool wait(uint32_t timeout_ms = kInfinite);
  bool is_set() const;

  // Waits until any of the events is signalled; returns the lowest index of a
  // signalled event (consuming it when auto-reset), or kWaitTimeout.
  static int wait_any(std::span<Event* const> events, uint32_t timeout_ms = kInfinite);

  struct Waiter;

 private:
  bool try_consume();
  void add_waiter(Waiter* w);
  void remove_waiter(Waiter* w);

  mutable std::mutex mutex_;
  bool manual_;
  bool set_;
  std::vector<Waiter*> waiters_;
};

// A re-entrant critical section; usable with std::lock_guard / unique_lock.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// Sets the calling thread's priority. False when the system refuses (for
// example raising it without the right to); callers ignore the result.
bool set_current_thread_priority(ThreadPriority priority);

// A joinable worker thread. The destructor waits for the body to end.
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body at the given priority (a refused priority is ignored).
  // False when a thread is already running or cannot be created.
  bool start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal,
             const char* name = nullptr);
  // True when the thread ended within timeout_ms; joins it then.
  bool wait(uint32_t timeout_ms = kInfinite);
  void join() { wait(kInfinite); }
  bool started() const { return thread_.joinable(); }
  bool finished() const;

 private:
  std::thread thread_;
  std::shared_ptr<Event> done_;
};

// Calls a function, or signals an event, every period_ms milliseconds on a
// thread of its own (the stand-in for a periodic multimedia timer).
class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // False when period_ms is 0 or the timer already runs.
  bool start(uint32_t period_ms, std::function<void()> tick);
  bool start(uint32_t period_ms, Event& event);
  void stop();
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
};

// Process-wide timing and scheduling requests of the player. On this system
// they have no effect: the timer resolution is already fine-grained and the
// process keeps its normal scheduling class. They return true.
bool timer_begin_period(uint32_t ms);
bool timer_end_period(uint32_t ms);
bool set_process_priority_high();
// Registers the calling thread as a real-time audio task (best effort:
// raises it to the highest normal priority; failure is ignored).
bool register_audio_thread();

// Milliseconds since an arbitrary start (monotonic).
uint64_t tick_count_ms();
void sleep_ms(uint32_t ms);

}  // namespace plat
