// The CTC alone: counting, prescalers, control words, triggers, the chained
// and half-rate clocks, the interrupt states and the estimate of the next
// interrupt, each checked against the per-cycle rule of Advance.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "drivers/sharp/z80_ctc.h"

namespace {

struct Line {
  int state = 0;
  int changes = 0;
  static void Set(void* self, int s) {
    auto* l = static_cast<Line*>(self);
    l->state = s;
    ++l->changes;
  }
};

// Cycles of Advance, one at a time, until the channel's next interrupt.
uint32_t CyclesToRaise(Z80Ctc& ctc, uint32_t limit = 1u << 20) {
  for (uint32_t n = 1; n <= limit; ++n)
    if (!ctc.Advance(1).all_run) return n;
  return 0;
}

// A channel programmed as a running timer (or counter) with interrupts.
void Program(Z80Ctc& ctc, int channel, uint8_t control, uint8_t constant) {
  ctc.Write(channel, static_cast<uint8_t>(control | Z80Ctc::kConstantFollows | Z80Ctc::kControlWord));
  ctc.Write(channel, constant);
}

TEST(Z80Ctc, TimerPeriodsByPrescalerAndConstant) {
  struct Case {
    uint8_t control;
    uint8_t constant;
    uint32_t period;
  };
  const Case cases[] = {
      {0x80, 1, 16},           // prescaler 16, constant 1
      {0x80, 0, 16 * 256},     // a constant of 0 counts 256
      {0x80, 25, 16 * 25},     //
      {0xA0, 2, 256 * 2},      // prescaler 256
      {0xA0, 0, 256 * 256},
  };
  for (const Case& c : cases) {
    Z80Ctc ctc;
    Program(ctc, 0, c.control, c.constant);
    EXPECT_EQ(ctc.CyclesToNextInterrupt(), c.period) << int(c.control) << "/" << int(c.constant);
    EXPECT_EQ(CyclesToRaise(ctc), c.period);
    // Then again every period.
    EXPECT_EQ(ctc.CyclesToNextInterrupt(), c.period);
    EXPECT_EQ(CyclesToRaise(ctc), c.period);
  }
}

TEST(Z80Ctc, ControlVectorAndConstantWords) {
  Z80Ctc ctc;
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ctc.GetChannel(n).vector, n * 2);
  EXPECT_EQ(ctc.GetChannel(2).control, Z80Ctc::kReset);

  // After a control word with bit 2, the next byte is the constant even with
  // bit 0 set.
  ctc.Write(1, 0x87 & ~0x02);
  ctc.Write(1, 0x05);
  EXPECT_EQ(ctc.GetChannel(1).time_constant, 0x05);
  EXPECT_EQ(ctc.GetChannel(1).down, 0x05);
  EXPECT_EQ(ctc.GetChannel(1).control, 0x81);  // bits 1 and 2 cleared
  // The following byte with bit 0 is a control word again.
  ctc.Write(1, 0x01);
  EXPECT_EQ(ctc.GetChannel(1).control, 0x01);

  // A vector word sets all four vectors with the channel in bits 1-2.
  ctc.Write(3, 0xA8 | 0x06);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ctc.GetChannel(n).vector, 0xA8 | (n * 2));
}

TEST(Z80Ctc, TriggeredTimerRunsThreeCyclesLonger) {
  // Channel 3 waits for a trigger, which channel 0's zero count gives.
  Z80Ctc plain;
  Program(plain, 3, 0x80, 4);
  const uint32_t by_constant = CyclesToRaise(plain);
  EXPECT_EQ(by_constant, 64u);

  Z80Ctc ctc;
  Program(ctc, 0, 0x00, 1);          // every 16 cycles, no interrupt
  Program(ctc, 3, 0x80 | 0x08, 4);  // waits for the trigger
  // Channel 0 zero-counts in cycle 16 and triggers channel 3, which is
  // ticked in that same cycle: its count starts there.
  const uint32_t raised = CyclesToRaise(ctc);
  EXPECT_EQ(raised, 15 + by_constant + 3);
}

TEST(Z80Ctc, CounterModesCountChainedAndHalfRateClocks) {
  // Channel 3 in counter mode counts channel 0's zero counts.
  Z80Ctc chained;
  Program(chained, 0, 0x00, 5);          // zero every 80 cycles
  Program(chained, 3, 0x80 | 0x40, 3);  // interrupt on the third
  EXPECT_EQ(chained.CyclesToNextInterrupt(), 240u);
  EXPECT_EQ(CyclesToRaise(chained), 240u);
  EXPECT_EQ(chained.CyclesToNextInterrupt(), 240u);

  // Channels 1 and 2 in counter mode count every second cycle.
  for (int channel : {1, 2}) {
    Z80Ctc half;
    Program(half, channel, 0x80 | 0x40, 10);
    const uint32_t first = half.CyclesToNextInterrupt();
    EXPECT_EQ(CyclesToRaise(half), first);
    EXPECT_NEAR(double(first), 20.0, 1.0);
    EXPECT_EQ(half.CyclesToNextInterrupt(), 20u);
    EXPECT_EQ(CyclesToRaise(half), 20u);
  }
  // Channel 0 in counter mode has no clock: it never interrupts.
  Z80Ctc none;
  Program(none, 0, 0x80 | 0x40, 1);
  EXPECT_EQ(none.CyclesToNextInterrupt(), Z80Ctc::kNever);
  EXPECT_TRUE(none.Advance(10000).all_run);
}

TEST(Z80Ctc, AdvanceStopsAfterTheRaisingCycle) {
  Z80Ctc ctc;
  Program(ctc, 2, 0x80, 3);  // 48 cycles
  const auto r = ctc.Advance(1000);
  EXPECT_FALSE(r.all_run);
  EXPECT_EQ(r.run, 48u);
  // Without interrupt enable the whole count runs.
  Z80Ctc quiet;
  Program(quiet, 2, 0x00, 3);
  const auto q = quiet.Advance(1000);
  EXPECT_TRUE(q.all_run);
  EXPECT_EQ(q.run, 1000u);
  EXPECT_EQ(quiet.CyclesToNextInterrupt(), Z80Ctc::kNever);
}

TEST(Z80Ctc, InterruptStatesAcknowledgeAndReturn) {
  Z80Ctc ctc;
  Line line;
  ctc.SetLineHandler(&Line::Set, &line);
  ctc.Write(0, 0x40);  // vectors 0x40, 0x42, 0x44, 0x46
  Program(ctc, 1, 0x80, 1);
  Program(ctc, 2, 0x80, 1);
  // Both interrupt on the same cycle: channel 1 first.
  EXPECT_FALSE(ctc.Advance(16).all_run);
  EXPECT_EQ(ctc.GetPending(), 0x6u);
  EXPECT_EQ(ctc.GetState(), Z80Ctc::kRequesting);
  EXPECT_EQ(line.state, 1);
  EXPECT_EQ(ctc.Acknowledge(), 0x42);
  EXPECT_EQ(ctc.GetState(), Z80Ctc::kInService);
  EXPECT_EQ(line.state, 0);
  // RETI while channel 2 is pending asserts the line again.
  ctc.ReturnFromInterrupt();
  EXPECT_EQ(ctc.GetState(), Z80Ctc::kRequesting);
  EXPECT_EQ(line.state, 1);
  EXPECT_EQ(ctc.Acknowledge(), 0x44);
  const int changes = line.changes;
  ctc.ReturnFromInterrupt();  // nothing pending: no change
  EXPECT_EQ(ctc.GetState(), Z80Ctc::kInService);
  EXPECT_EQ(line.changes, changes);
  // With nothing pending the acknowledge gives channel 0's vector.
  EXPECT_EQ(ctc.Acknowledge(), 0x40);

  // A reset control word clears the channel's pending bit and, with none
  // left, the line.
  EXPECT_FALSE(ctc.Advance(16).all_run);
  EXPECT_EQ(line.state, 1);
  ctc.Write(1, 0x03);
  ctc.Write(2, 0x03);
  EXPECT_EQ(ctc.GetPending(), 0u);
  EXPECT_EQ(line.state, 0);
  EXPECT_EQ(ctc.GetState(), Z80Ctc::kInService);
}

TEST(Z80Ctc, LowerPriorityChannelDoesNotRequestOverAPendingHigherOne) {
  Z80Ctc ctc;
  Line line;
  ctc.SetLineHandler(&Line::Set, &line);
  Program(ctc, 0, 0x80, 1);  // every 16 cycles
  Program(ctc, 3, 0x80, 2);  // every 32 cycles
  EXPECT_FALSE(ctc.Advance(16).all_run);
  EXPECT_EQ(line.changes, 1);
  EXPECT_FALSE(ctc.Advance(16).all_run);  // channel 0 again and channel 3
  EXPECT_EQ(ctc.GetPending(), 0x9u);
  EXPECT_EQ(ctc.Acknowledge(), 0);
  EXPECT_EQ(ctc.Acknowledge(), 6);
}

TEST(Z80Ctc, EstimateMatchesThePerCycleRuleAcrossStates) {
  // Several channels at once, from assorted phases.
  Z80Ctc ctc;
  Program(ctc, 0, 0x80, 7);
  Program(ctc, 1, 0xC0, 9);
  Program(ctc, 2, 0xA0, 1);
  Program(ctc, 3, 0xC0, 2);
  for (int i = 0; i < 40; ++i) {
    const uint32_t due = ctc.CyclesToNextInterrupt();
    const auto r = ctc.Advance(due);
    EXPECT_FALSE(r.all_run) << i;
    EXPECT_EQ(r.run, due) << i;
    while (ctc.GetPending()) ctc.Acknowledge();
  }
}

}  // namespace

namespace {

bool SameState(const Z80Ctc& a, const Z80Ctc& b) {
  for (int n = 0; n < Z80Ctc::kChannels; ++n) {
    const Z80Ctc::Channel &x = a.GetChannel(n), &y = b.GetChannel(n);
    if (x.control != y.control || x.vector != y.vector || x.time_constant != y.time_constant || x.down != y.down ||
        x.prescaler != y.prescaler)
      return false;
  }
  return a.GetPending() == b.GetPending() && a.GetState() == b.GetState() && a.GetHalfRate() == b.GetHalfRate();
}

// Advance runs quiet stretches in one go: on random programmings, random
// control writes and random step lengths it stops at the same cycles and
// leaves the same state as the per-cycle rule.
TEST(Z80Ctc, AdvanceMatchesThePerCycleRule) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  static const uint8_t kControls[] = {0x80, 0xA0, 0xC0, 0x88, 0xA8, 0x00, 0x40, 0x08, 0xC8, 0x20};
  for (int trial = 0; trial < 200; ++trial) {
    Z80Ctc fast, slow;
    Line fast_line, slow_line;
    fast.SetLineHandler(&Line::Set, &fast_line);
    slow.SetLineHandler(&Line::Set, &slow_line);
    for (int step = 0; step < 60; ++step) {
      if (next(4) == 0) {
        const int channel = static_cast<int>(next(4));
        const uint8_t control = kControls[next(std::size(kControls))];
        const uint8_t constant = static_cast<uint8_t>(next(4) == 0 ? 0 : next(40));
        for (Z80Ctc* ctc : {&fast, &slow}) Program(*ctc, channel, control, constant);
      }
      const uint32_t cycles = next(3) == 0 ? next(8) : next(6000);
      const auto a = fast.Advance(cycles);
      const auto b = slow.AdvanceEachCycle(cycles);
      ASSERT_EQ(a.all_run, b.all_run) << trial << "/" << step;
      ASSERT_EQ(a.run, b.run) << trial << "/" << step;
      ASSERT_TRUE(SameState(fast, slow)) << trial << "/" << step;
      ASSERT_EQ(fast_line.state, slow_line.state);
      if (next(2) == 0) {
        fast.Acknowledge();
        slow.Acknowledge();
      }
      if (next(3) == 0) {
        fast.ReturnFromInterrupt();
        slow.ReturnFromInterrupt();
      }
    }
  }
}

}  // namespace
