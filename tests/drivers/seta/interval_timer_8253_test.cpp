// The 8253 counters: periods from counts, one- and two-byte loads, the
// counter-latch reads, the ignored fourth counter and which expiries each
// mode reports.
#include <gtest/gtest.h>

#include "core/timer.h"
#include "drivers/seta/interval_timer_8253.h"

namespace {

// Checks a counter model in which register 3 takes control words and registers 0 to 2 take counts,
// each count becoming the period and due time of a timer owned by the model. The Pit helper clocks
// all three counters at 1 MHz, so a count reads directly as microseconds. It also sets the timers'
// current time to 2.0, so a due time shows when the timer was last loaded. A control word has to
// come before the count bytes, because its access mode decides how many bytes are taken and which
// half they fill.
constexpr int32_t kMHz = 1000000;

struct Pit {
  IntervalTimer8253 t;
  Pit() {
    for (int n = 0; n < 3; ++n) t.SetClock(n, kMHz, 10 + n);
    for (int n = 0; n < 3; ++n) t.GetTimer(n)->current = 2.0;
  }
  // Control word for counter n: access mode a, mode m.
  void Control(int n, int access, int mode) { t.Write(3, uint8_t(n << 6 | access << 4 | mode << 1)); }
  // Sends the low byte first, so it is only right for a counter set to access mode 3.
  void Count16(int n, uint16_t count) {
    t.Write(n, uint8_t(count));
    t.Write(n, uint8_t(count >> 8));
  }
  double Period(int n) const { return t.GetTimer(n)->period; }
};

TEST(IntervalTimer8253, ACounterStartsWithTheTimerDefaultsAndReportsNothing) {
  Pit p;
  EXPECT_DOUBLE_EQ(p.Period(0), 0.1);
  EXPECT_TRUE(p.t.GetTimer(0)->enabled);
  EXPECT_EQ(p.t.GetTimer(1)->id, 11);
  EXPECT_FALSE(p.t.Expired(0));
  // Without SetClock there is no timer object, yet control and count writes must still be accepted
  // and stored.
  IntervalTimer8253 bare;
  EXPECT_EQ(bare.GetTimer(0), nullptr);
  bare.Write(3, 0x36);
  bare.Write(0, 0x10);
  bare.Write(0, 0x00);  // a count without a timer is only stored
  EXPECT_EQ(bare.GetCounter(0).count, 0x0010);
}

TEST(IntervalTimer8253, CountsGiveThePeriodOfTheCounterClock) {
  struct Case {
    const char* what;
    int access;
    uint8_t bytes[2];
    int n_bytes;
    double period;
  } cases[] = {
      {"two bytes, 1000", 3, {0xE8, 0x03}, 2, 1000 / 1e6},
      {"two bytes, 0 is 65536", 3, {0x00, 0x00}, 2, 65536 / 1e6},
      {"low byte only", 1, {0x40}, 1, 0x40 / 1e6},
      {"high byte only", 2, {0x02}, 1, 0x200 / 1e6},
      {"one byte 0 is 65536", 1, {0x00}, 1, 65536 / 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pit p;
    p.Control(1, c.access, 3);
    for (int i = 0; i < c.n_bytes; ++i) p.t.Write(1, c.bytes[i]);
    EXPECT_DOUBLE_EQ(p.Period(1), c.period);
    // The due time is counted from the timer's current time, so 1000 counts give 2.0 + 0.001.
    EXPECT_DOUBLE_EQ(p.t.GetTimer(1)->due, 2.0 + c.period);
    EXPECT_DOUBLE_EQ(p.Period(0), 0.1) << "other counters untouched";
  }
}

TEST(IntervalTimer8253, TheFirstByteOfATwoByteCountOnlyChangesTheLowByte) {
  Pit p;
  p.Control(0, 3, 3);
  p.Count16(0, 0x1234);
  ASSERT_DOUBLE_EQ(p.Period(0), 0x1234 / 1e6);
  // Moving the clock on separates the two outcomes: a due time based on 2.0 means the timer was
  // not reloaded, one based on 3.0 means it was.
  p.t.GetTimer(0)->current = 3.0;
  p.t.Write(0, 0x78);
  EXPECT_EQ(p.t.GetCounter(0).count, 0x1278);
  EXPECT_DOUBLE_EQ(p.Period(0), 0x1234 / 1e6) << "timer left as it was";
  EXPECT_DOUBLE_EQ(p.t.GetTimer(0)->due, 2.0 + 0x1234 / 1e6);
  p.t.Write(0, 0x56);
  EXPECT_EQ(p.t.GetCounter(0).count, 0x5678);
  EXPECT_DOUBLE_EQ(p.Period(0), 0x5678 / 1e6);
  EXPECT_DOUBLE_EQ(p.t.GetTimer(0)->due, 3.0 + 0x5678 / 1e6);
}

TEST(IntervalTimer8253, ReadsGiveTheCountOrTheLatchedCopy) {
  Pit p;
  p.Control(2, 3, 2);
  p.Count16(2, 0xABCD);
  // 0x80 is counter 2 with access bits 0, which freezes 0xABCD; the new count that follows must
  // not reach the latched copy.
  p.t.Write(3, 0x80);  // latch counter 2
  p.Count16(2, 0x1234);
  EXPECT_EQ(p.t.Read(2), 0xCD) << "latched low";
  EXPECT_EQ(p.t.Read(2), 0xAB) << "latched high";
  EXPECT_EQ(p.t.Read(2), 0x34) << "then the count";
  EXPECT_EQ(p.t.Read(2), 0x12);
  EXPECT_EQ(p.t.Read(3), 0x00) << "the control register reads 0";

  p.Control(1, 1, 0);
  p.t.Write(1, 0x5A);
  EXPECT_EQ(p.t.Read(1), 0x5A);
  EXPECT_EQ(p.t.Read(1), 0x5A) << "low-byte access always answers the low byte";
  p.Control(1, 2, 0);
  p.t.Write(1, 0x7E);
  EXPECT_EQ(p.t.Read(1), 0x7E);
}

TEST(IntervalTimer8253, AControlByteForCounterThreeIsIgnored) {
  Pit p;
  p.Control(0, 3, 3);
  p.Count16(0, 500);
  const IntervalTimer8253::Counter before = p.t.GetCounter(0);
  // 0xF6 would be a valid two-byte, mode 3 setting and 0xC0 a latch command, but both select
  // counter 3, so nothing may change in the real three.
  p.t.Write(3, 0xC0 | 0x36);
  p.t.Write(3, 0xC0);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(p.t.GetCounter(n).mode, n == 0 ? before.mode : 0);
    EXPECT_EQ(p.t.GetCounter(n).flags, n == 0 ? before.flags : 0);
  }
  EXPECT_DOUBLE_EQ(p.Period(0), 500 / 1e6);
}

TEST(IntervalTimer8253, OneShotModesReportOnceAndPeriodicModesEveryExpiry) {
  struct Case {
    int mode;
    bool reports[3];
  } cases[] = {
      {0, {true, false, false}}, {1, {true, false, false}}, {2, {true, true, true}},
      {3, {true, true, true}},   {4, {true, false, false}}, {5, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Pit p;
    p.Control(0, 3, c.mode);
    p.Count16(0, 100);
    for (bool r : c.reports) EXPECT_EQ(p.t.Expired(0), r);
    p.Count16(0, 100);
    EXPECT_TRUE(p.t.Expired(0)) << "a new count re-arms";
    // A false second report marks the one-shot modes. For them the control word alone, with no new
    // count, must allow one more report.
    if (!c.reports[1]) {
      EXPECT_FALSE(p.t.Expired(0));
      p.Control(0, 3, c.mode);
      EXPECT_TRUE(p.t.Expired(0)) << "a control word re-arms";
    }
  }
}

}  // namespace
