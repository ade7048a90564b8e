// The time source of the real-hardware outputs: the millisecond clock that
// stamps and releases batches, the high-resolution counter that paces chip
// accesses, and sleeping. The system clock serves the player; tests hand the
// stream and the access objects a clock of their own.
#pragma once

#include <cstdint>

class ssHwClock {
 public:
  virtual ~ssHwClock() = default;
  // Milliseconds on a monotonic clock; wraps at 2^32 like a multimedia timer.
  virtual uint32_t NowMs() = 0;
  // High-resolution counter and its ticks per second.
  virtual uint64_t Counter() = 0;
  virtual uint64_t CounterFrequency() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Gives the processor to other threads (a zero-length sleep).
  virtual void Yield() = 0;
};

// The player's clock (steady clock, nanosecond counter).
ssHwClock& ssSystemHwClock();
