// Polling loops, passed over in whole turns. A program waiting for a latch
// or a mailbox spins in a short loop: it reads the byte, compares it and
// branches back. While nothing outside the processor runs (inside one
// execute call), every turn of such a loop does what the turn before did,
// so the turns left in the call can be counted at once instead of run one by
// one. That is exact when a turn
//   - writes nothing, reads only memory (plain pages, or ranges over memory:
//     no handler) and touches no port;
//   - takes no interrupt or exception and calls no callback;
//   - comes back to its branch with every register as it was.
// The state is then periodic: the turns after it repeat it, cycle for
// cycle, to the end of the call.
//
// A core keeps one Watch and calls it from its taken backward branches.
// The first visit of a branch target arms the watch (the registers as they
// stand, the cycles left); every access that is not a plain read marks it
// spoiled; the next visit of the same target, when unspoiled with the same
// registers, gives the number of whole turns that fit in the cycles left
// (the last one stays to the instructions, so that the call ends where it
// would have) and their length. A visit that finds the registers changed (a
// counting loop) rests the watch for a few visits, so that such loops pay
// for the check only now and then, and a run with few cycles left does not
// arm it. Each execute call starts unarmed.
//
// `cpu_loop::enabled` turns the passing over off for the whole process:
// tests run a board both ways and compare every sample.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"

namespace cpu_loop {

inline bool enabled = true;
// Turns passed over since the process started (tests check that a loop they
// compare was passed over at all).
inline uint64_t turns_passed = 0;

// True when a read of `width` at `address` in the active slot reaches a
// handler (a range with a function); plain pages and ranges over memory
// give false. The range list is walked as the dispatcher walks it.
inline bool reaches_handler(uint32_t address, cpumem_width width) {
  const cpumem_space* s = cpumem_active;
  const int list = cpumem_list_index(width, false);
  if (!s->ranged[list][cpumem_page_of(s, address)]) return false;
  for (const cpumem_range* r = s->ranges[list]; r->target != nullptr; ++r) {
    if (static_cast<uint32_t>(r->start) > address) break;
    if (static_cast<uint32_t>(r->end) >= address) return r->is_function != 0;
  }
  return false;
}

// The turns to pass over, the cycles of each and how far each moves the
// core's free-running counter (the Z80's refresh register), if it has one.
struct Turns {
  int32_t count = 0;
  int32_t cycles = 0;
  uint32_t counter_step = 0;
};

// `State` is what the core compares between visits: plain data with ==
// (a memcmp: a defaulted == goes byte by byte), without the free-running
// counter.
template <class State>
class Watch {
 public:
  // Visits of a loop that was not passed over before the watch arms again.
  static constexpr uint8_t kRest = 15;
  // The fewest cycles left for which the watch arms: in shorter runs the
  // turns to pass over would not pay for the check.
  static constexpr int32_t kArmCycles = 256;

  void reset() {
    armed_ = false;
    clean_ = 0;
    rest_ = 0;
    later_ = 0;
  }

  // The core's cycle count jumped by `delta` without instructions (a new
  // slice of a call that runs several): the armed count moves with it, so
  // that a turn still measures the cycles its instructions took.
  void shift(int32_t delta) { icount_ += delta; }
  // The core moved on by whole turns of its own: the watch stays armed with
  // the same state at the count and counter it left them at.
  void rearm(int32_t icount, uint32_t counter) {
    icount_ = icount;
    counter_ = counter;
  }
  // Cycles the call runs after the current count runs out (its later
  // slices): the watch arms when the two together make a run worth it.
  void set_later_cycles(int64_t cycles) { later_ = cycles; }

  // Anything but a plain read: a write, a port, an interrupt, a callback.
  void spoil() { clean_ = slice_clean_ = 0; }
  void read(uint32_t address, cpumem_width width) {
    if ((clean_ | slice_clean_) && reaches_handler(address, width)) clean_ = slice_clean_ = 0;
  }

  // A whole slice watched as a turn (a core that runs several slices in one
  // call): from begin_slice, slice_clean() stays true while the slice makes
  // nothing but plain reads. A slice that is clean and ends with the state it
  // started with is repeated, cycle for cycle, by every later slice of the
  // call. reset() leaves this alone; spoil() ends it.
  void begin_slice() { slice_clean_ = 1; }
  bool slice_clean() const { return slice_clean_ != 0; }

  // A taken branch back to `target` with `icount` cycles left and the
  // core's counter at `counter`; `capture` gives the core's State. Arms, or
  // gives the whole turns to pass over (a count of 0 with the turn's cycles
  // when none fits), after which the watch counts from where they end.
  template <class Capture>
  [[gnu::always_inline]] Turns back_branch(uint32_t target, int32_t icount, Capture capture, uint32_t counter = 0) {
    if (!enabled) return {};
    if (rest_) {
      --rest_;
      return {};
    }
    if (!armed_ && icount + later_ < kArmCycles) return {};
    return visit(target, icount, capture, counter);
  }

 private:
  template <class Capture>
  [[gnu::noinline]] Turns visit(uint32_t target, int32_t icount, Capture capture, uint32_t counter) {
    if (armed_ && target_ == target) {
      const int32_t turn = icount_ - icount;
      if (clean_ && turn > 0 && capture() == state_) {
        // Whole turns while the count stays above zero: the last one runs.
        const int32_t n = icount > turn ? (icount - 1) / turn : 0;
        const uint32_t step = counter - counter_;
        icount_ = icount - n * turn;
        counter_ = counter + static_cast<uint32_t>(n) * step;
        turns_passed += static_cast<uint64_t>(n);
        return {n, turn, step};
      }
      armed_ = false;
      clean_ = 0;
      rest_ = kRest;
      return {};
    }
    if (icount + later_ < kArmCycles) return {};
    armed_ = true;
    target_ = target;
    icount_ = icount;
    counter_ = counter;
    state_ = capture();
    clean_ = 1;
    return {};
  }

  bool armed_ = false;
  uint8_t clean_ = 0;  // nothing but plain reads since the watch armed
  uint8_t slice_clean_ = 0;  // nothing but plain reads since begin_slice
  uint8_t rest_ = 0;
  uint32_t target_ = 0;
  int32_t icount_ = 0;    // cycles left at the armed visit
  uint32_t counter_ = 0;  // the core's counter then
  int64_t later_ = 0;
  State state_{};
};

}  // namespace cpu_loop
