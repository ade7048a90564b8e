// Shared pieces of the real-hardware tests: a clock the test moves, an access
// object that records what the stream hands it, and the fake libraries
// opened by the test itself so that their records outlive the access objects.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hwout/hw_clock.h"
#include "hwout/romeo_access.h"
#include "platform/library.h"

namespace hwtest {

// Milliseconds move only when the test (or a sleep) moves them, unless
// `auto_ms` is set; the counter runs at 8 MHz (one tick per master-clock
// cycle of the YM2608) and moves `step` ticks at every read.
class FakeClock : public ssHwClock {
 public:
  std::atomic<uint32_t> ms{100000};
  std::atomic<uint64_t> ticks{0};
  std::atomic<uint64_t> slept_ms{0};
  uint64_t step = 1;
  bool auto_ms = false;

  uint32_t NowMs() override { return auto_ms ? ms.fetch_add(1) + 1 : ms.load(); }
  uint64_t Counter() override { return ticks.fetch_add(step) + step; }
  uint64_t CounterFrequency() override { return 8000000; }
  void SleepMs(uint32_t n) override {
    slept_ms += n;
    ms += n;
    ticks += uint64_t(n) * 8000;
  }
  void Yield() override {}
  // The counter without moving it (what the fake card stamps accesses with).
  static uint64_t Peek(void* self) { return static_cast<FakeClock*>(self)->ticks.load(); }
};

// An access object that answers Open with `found` and records every write
// with the clock's milliseconds, and every reset.
class RecordingAccess : public ssIfRomeoAccess {
 public:
  struct Access {
    int port;
    uint32_t value;
    uint32_t ms;
  };
  RecordingAccess(int found, ssHwClock* clock = nullptr) : found_(found), clock_(clock) {}

  int Open() override { return found_; }
  void Close() override { ++closed; }
  int IsChipPresent(int kind, int) override { return kind; }
  void Reset(int mask) override {
    std::lock_guard<std::mutex> g(mutex);
    resets.push_back(mask);
  }
  uint32_t Read(int) override { return 0; }
  void Write(int port, uint32_t value) override {
    std::lock_guard<std::mutex> g(mutex);
    writes.push_back({port, value, clock_ ? clock_->NowMs() : 0});
  }
  bool SupportsClock(int, uint32_t, int) override { return true; }
  bool SupportsOpmClock(uint32_t) override { return true; }
  void SelectClock(int, uint32_t, int) override {}
  void SelectOpmClock(uint32_t, int) override {}

  std::vector<Access> Writes() {
    std::lock_guard<std::mutex> g(mutex);
    return writes;
  }
  size_t WriteCount() {
    std::lock_guard<std::mutex> g(mutex);
    return writes.size();
  }
  std::vector<int> Resets() {
    std::lock_guard<std::mutex> g(mutex);
    return resets;
  }

  std::atomic<int> closed{0};

 private:
  int found_;
  ssHwClock* clock_;
  std::mutex mutex;
  std::vector<Access> writes;
  std::vector<int> resets;
};

// A fake library opened by the test; `fn` looks up its control entries.
struct FakeLibrary {
  plat::Library lib;
  std::string path;
  explicit FakeLibrary(const char* p) : lib(p), path(p) {}
  template <class Fn>
  Fn fn(const char* name) const {
    Fn f = lib.function<Fn>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
};

}  // namespace hwtest
