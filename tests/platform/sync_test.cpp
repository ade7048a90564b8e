/*
 * Covers the events, the recursive lock, the threads and the periodic timer of the platform layer.
 * Where a test expects a signal from elsewhere, its wait has a large limit and returns early;
 * waits expected to fail have short limits, which keeps the run quick.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using plat::Event;

TEST(Event, AutoResetWakesOneWaitAndClears) {
  Event e(Event::Reset::Auto, true);
  EXPECT_TRUE(e.wait(0));
  EXPECT_FALSE(e.wait(0));
  EXPECT_FALSE(e.is_set());
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event e(Event::Reset::Manual, false);
  EXPECT_FALSE(e.wait(10));  // times out
  e.set();
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.wait(0));
  e.reset();
  EXPECT_FALSE(e.wait(0));
}

TEST(Event, WaitAnyReturnsTheLowestSignalledIndexAndConsumesOnlyIt) {
  Event quit, tick, start;
  tick.set();
  start.set();
  Event* events[] = {&quit, &tick, &start};
  // tick and start are both set and the lower index, 1, wins. start stays set for the second call,
  // which gives 2, and the third finds nothing left.
  EXPECT_EQ(Event::wait_any(events, 0), 1);
  EXPECT_EQ(Event::wait_any(events, 0), 2);
  EXPECT_EQ(Event::wait_any(events, 5), plat::kWaitTimeout);
}

TEST(Event, WaitAnyWakesWhenAnotherThreadSets) {
  Event a, b;
  Event* events[] = {&a, &b};
  std::thread setter([&] {
    plat::sleep_ms(20);
    b.set();
  });
  EXPECT_EQ(Event::wait_any(events, 5000), 1);
  setter.join();
}

TEST(Event, AutoResetReleasesEachSetToExactlyOneOfManyWaiters) {
  Event e;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (e.wait(2000)) ++woken;
    });
  plat::sleep_ms(20);
  e.set();
  e.set();  // may coalesce with the first if no one consumed it yet
  for (auto& t : waiters) t.join();
  EXPECT_GE(woken.load(), 1);
  // Two wakeups happen if a waiter consumed the first set before the second came, otherwise one;
  // the other waiters time out uncounted.
  EXPECT_LE(woken.load(), 2);
}

TEST(CriticalSection, IsReentrantWithLockGuard) {
  plat::CriticalSection cs;
  std::lock_guard outer(cs);
  std::lock_guard inner(cs);
  // Starts as true, so false can only come from the failed try_lock. It needs another thread,
  // since the owner may lock again.
  std::atomic<bool> other_got_it{true};
  std::thread t([&] { other_got_it = cs.try_lock(); });
  t.join();
  EXPECT_FALSE(other_got_it.load());
}

TEST(Thread, RunsItsBodyAndReportsTheEnd) {
  plat::Event go;
  std::atomic<bool> ran{false};
  plat::Thread t;
  // A time-critical request may be refused (no right to raise priority);
  // the thread runs either way.
  ASSERT_TRUE(t.start([&] {
    // Holds the body back, so the checks below are sure to meet a running thread.
    go.wait();
    ran = true;
  }, plat::ThreadPriority::TimeCritical, "test"));
  EXPECT_FALSE(t.start([] {}));  // already running
  EXPECT_FALSE(t.wait(10));
  EXPECT_FALSE(t.finished());
  go.set();
  EXPECT_TRUE(t.wait(5000));
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(t.finished());
}

TEST(Thread, LowerPriorityIsAlwaysGranted) {
  std::atomic<bool> ok{false};
  plat::Thread t;
  ASSERT_TRUE(t.start([&] { ok = plat::set_current_thread_priority(plat::ThreadPriority::Lowest); }));
  t.join();
  EXPECT_TRUE(ok.load());
}

TEST(PeriodicTimer, SignalsItsEventEveryPeriodUntilStopped) {
  plat::Event tick;
  plat::PeriodicTimer timer;
  EXPECT_FALSE(timer.start(0, tick));
  ASSERT_TRUE(timer.start(5, tick));
  EXPECT_TRUE(timer.running());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(tick.wait(5000)) << i;
  timer.stop();
  EXPECT_FALSE(timer.running());
  // Clears a tick that came before stop(), which would satisfy the next wait.
  tick.reset();
  EXPECT_FALSE(tick.wait(30));
}

}  // namespace
