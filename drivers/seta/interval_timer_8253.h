// The three counters of an 8253-type programmable interval timer as far as a
// sound program uses them to pace its interrupts: a control word sets a
// counter's mode and access mode, the counter registers take its 16-bit count
// one or two bytes at a time, and every count becomes the period of the
// counter's ssTimer (count 0 meaning 65536 clocks of its input).
//
// No running count is kept: a read answers the loaded count, or the copy the
// counter-latch command took. In modes 2 and 3 (the periodic ones) every
// expiry is reported; in the other modes only the first one after the
// counter was armed by a control word or a count.
#pragma once

#include <cstdint>
#include <memory>

class ssTimer;

class IntervalTimer8253 {
 public:
  static constexpr int kCounters = 3;
  static constexpr int kControl = 3;  // register number of the control word
  // Mode byte: bits 1-3 the mode, bits 4-5 the access mode, bit 6 set by a
  // control word until a count is loaded.
  static constexpr uint8_t kWaitingForCount = 0x40;
  // Flags byte.
  static constexpr uint8_t kReadHigh = 0x01;     // next two-byte read: high byte
  static constexpr uint8_t kLowWritten = 0x02;   // low byte of a count written
  static constexpr uint8_t kLatchSecond = 0x04;  // second latched byte to read
  static constexpr uint8_t kLatched = 0x10;
  static constexpr uint8_t kArmed = 0x20;

  struct Counter {
    uint8_t mode = 0;
    uint8_t flags = 0;
    uint16_t count = 0;
    uint16_t latch = 0;
    int32_t clock = 0;  // Hz
  };

  IntervalTimer8253();
  ~IntervalTimer8253();
  IntervalTimer8253(const IntervalTimer8253&) = delete;
  IntervalTimer8253& operator=(const IntervalTimer8253&) = delete;

  // Gives counter n (0-2) its input clock and creates its ssTimer with the
  // ssTimer defaults (0.1 s, enabled). Out-of-range counters are ignored.
  void SetClock(int counter, int32_t clock_hz, int timer_id);
  // reg & 3: counter 0, 1, 2 or the control word.
  void Write(int reg, uint8_t data);
  uint8_t Read(int reg);
  // Called when counter n's ssTimer fires: true when the counter's output
  // event happened (the owner raises its interrupt).
  bool Expired(int counter);

  const Counter& GetCounter(int n) const { return counters_[n]; }
  // Null until SetClock.
  ssTimer* GetTimer(int n) const { return timers_[n].get(); }

 private:
  void WriteCount(int n, uint8_t data);
  void WriteControl(uint8_t control);
  uint8_t ReadCount(int n);
  void Load(int n, uint16_t value);

  Counter counters_[kCounters];
  std::unique_ptr<ssTimer> timers_[kCounters];
};
