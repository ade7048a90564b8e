/*
 * Turns the register writes of a sound program into timer periods. A control word sets up a
 * counter, one or two count bytes follow, and Load arms the ssTimer with the period they give;
 * when that timer fires, its owner asks Expired whether to raise an interrupt. SetClock must come
 * before a count, or the count is stored without a timer to arm.
 */
#include "drivers/seta/interval_timer_8253.h"

#include "core/timer.h"
#include "drivers/base/board_driver.h"

namespace {

constexpr int AccessMode(uint8_t mode) { return (mode >> 4) & 3; }
constexpr bool IsPeriodic(uint8_t mode) { return (mode & 0x0C) == 4; }  // modes 2 and 3

}  // namespace

IntervalTimer8253::IntervalTimer8253() = default;
// Defined here, where ssTimer is a complete type, as unique_ptr needs to delete it.
IntervalTimer8253::~IntervalTimer8253() = default;

void IntervalTimer8253::SetClock(int counter, int32_t clock_hz, int timer_id) {
  if (counter < 0 || counter >= kCounters) return;
  counters_[counter].clock = clock_hz;
  timers_[counter] = std::make_unique<ssTimer>(timer_id);
}

void IntervalTimer8253::Write(int reg, uint8_t data) {
  const int r = reg & 3;
  if (r == kControl)
    WriteControl(data);
  else
    WriteCount(r, data);
}

uint8_t IntervalTimer8253::Read(int reg) {
  const int r = reg & 3;
  return r == kControl ? 0 : ReadCount(r);
}

bool IntervalTimer8253::Expired(int counter) {
  if (counter < 0 || counter >= kCounters) return false;
  Counter& c = counters_[counter];
  if (!(c.flags & kArmed)) return false;
  if (!IsPeriodic(c.mode)) c.flags &= uint8_t(~kArmed);
  return true;
}

void IntervalTimer8253::WriteCount(int n, uint8_t data) {
  Counter& c = counters_[n];
  uint16_t value = 0;
  switch (AccessMode(c.mode)) {
    case 1: value = data; break;
    case 2: value = uint16_t(data << 8); break;
    case 3:
      // The first byte goes into the low half and the second completes it: 0x34 then 0x12 loads
      // 0x1234.
      c.flags ^= kLowWritten;
      if (c.flags & kLowWritten) {
        c.count = uint16_t((c.count & 0xFF00) | data);
        return;  // waits for the high byte
      }
      value = uint16_t(data << 8 | (c.count & 0x00FF));
      break;
    default: break;
  }
  Load(n, value);
}

void IntervalTimer8253::Load(int n, uint16_t value) {
  Counter& c = counters_[n];
  c.flags |= kArmed;
  c.mode &= uint8_t(~kWaitingForCount);
  c.count = value;
  ssTimer* t = timers_[n].get();
  if (!t || c.clock <= 0) return;
  const int clocks = ((int(value) - 1) & 0xFFFF) + 1;  // 0 counts 65536
  ssBoardArmTimer(*t, double(clocks) / c.clock);
}

void IntervalTimer8253::WriteControl(uint8_t control) {
  const int n = control >> 6;
  if (n >= kCounters) return;
  Counter& c = counters_[n];
  if (control & 0x30) {
    c.mode = uint8_t((control & 0x3F) | kWaitingForCount);
    // Drops the read, write and latch progress bits, so the next two-byte access starts with the
    // low byte.
    c.flags = uint8_t((c.flags & 0xE0) | kArmed);
  } else {
    c.latch = c.count;
    c.flags = uint8_t((c.flags & ~kLatchSecond) | kLatched);
  }
}

uint8_t IntervalTimer8253::ReadCount(int n) {
  Counter& c = counters_[n];
  const int access = AccessMode(c.mode);
  uint16_t value = c.count;
  if (c.flags & (kLatched | kLatchSecond)) {
    value = c.latch;
    c.flags &= uint8_t(~kLatched);
    // Set on the first latched byte and cleared on the second, so both come from the latch and the
    // third read sees the count.
    if (access == 3) c.flags ^= kLatchSecond;
  }
  switch (access) {
    case 1: return uint8_t(value);
    case 2: return uint8_t(value >> 8);
    default: {
      const bool high = c.flags & kReadHigh;
      c.flags ^= kReadHigh;
      return high ? uint8_t(value >> 8) : uint8_t(value);
    }
  }
}
