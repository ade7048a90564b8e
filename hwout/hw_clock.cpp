/*
 * Implements the hardware clock over the platform's tick count and sleep and the standard steady
 * clock, shared as one object.
 */
#include "hwout/hw_clock.h"

#include <chrono>
#include <thread>

#include "platform/sync.h"

namespace {

class SystemClock : public ssHwClock {
 public:
  // The cast keeps the low 32 bits, which gives the wrap at 2^32.
  uint32_t NowMs() override { return static_cast<uint32_t>(plat::tick_count_ms()); }
  uint64_t Counter() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
  }
  uint64_t CounterFrequency() override { return 1000000000u; }
  void SleepMs(uint32_t ms) override { plat::sleep_ms(ms); }
  void Yield() override { std::this_thread::yield(); }
};

}  // namespace

ssHwClock& ssSystemHwClock() {
  // Built on the first call.
  static SystemClock clock;
  return clock;
}
