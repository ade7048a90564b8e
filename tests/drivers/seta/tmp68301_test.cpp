// The TMP68301 controller and timers: the register window, the masked and
// unmasked vertical blank, a timer evaluated from its registers as they stood,
// the limits of the period, the expiry of a disabled timer, the vectors and
// the acknowledge.
#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "drivers/seta/tmp68301.h"

namespace {

// Drives the controller directly through its registers, with a recorder in place of the processor.
// Each Chip logs the interrupt line changes it is told about and starts its timers at time 1.0, so
// the tests can check both what was signalled and when a timer is due. The rule behind most of the
// sequences is that a word write to a timer's group evaluates the timer before the new value is
// stored. A setting therefore takes effect one write late, unless UpdateTimer is called.
constexpr double kClock = 16000000.0;

// The line handler keeps a pointer to this object, so a Chip must not be copied or moved once it
// is built.
struct Chip {
  Tmp68301 t{kClock};
  struct Event {
    int line, state;
  };
  std::vector<Event> events;
  Chip() {
    t.SetLineHandler(
        [](void* c, int line, int state) { static_cast<Chip*>(c)->events.push_back({line, state}); }, this);
    t.AfterReset();
    for (int n = 0; n < 3; ++n) t.GetTimer(n).current = 1.0;
  }
  // The three timers have identical register groups, 0x20 bytes apart.
  static uint32_t TimerReg(int n, uint32_t off) { return Tmp68301::kTimerBase + 0x20u * uint32_t(n) + off; }
  // TCR, MAX1 then a second TCR write to evaluate the first one.
  void Program(int n, uint16_t tcr, uint16_t max1) {
    t.WriteWord(TimerReg(n, Tmp68301::kTcr), tcr);
    t.WriteWord(TimerReg(n, Tmp68301::kMax1), max1);
    t.WriteWord(TimerReg(n, Tmp68301::kTcr), tcr);
  }
};

TEST(Tmp68301, TheRegisterWindowKeepsWordsAndBytes) {
  Chip c;
  EXPECT_EQ(c.t.ReadWord(Tmp68301::kImr), 0x07F7) << "after reset";
  EXPECT_TRUE(Tmp68301::Contains(0xFFFC00));
  EXPECT_TRUE(Tmp68301::Contains(0xFFFE4F));
  EXPECT_FALSE(Tmp68301::Contains(0xFFFE50));
  c.t.WriteWord(0xFFFC84, 0x1234);
  EXPECT_EQ(c.t.ReadByte(0xFFFC84), 0x12);
  EXPECT_EQ(c.t.ReadByte(0xFFFC85), 0x34);
  // The odd address holds the low half, so the two byte writes combine to 0xCDAB.
  c.t.WriteByte(0xFFFC85, 0xAB);
  c.t.WriteByte(0xFFFC84, 0xCD);
  EXPECT_EQ(c.t.ReadWord(0xFFFC85), 0xCDAB) << "an odd address reads its word";
  c.t.WriteByte(Chip::TimerReg(0, Tmp68301::kTcr), 0x00);
  c.t.WriteByte(Chip::TimerReg(0, Tmp68301::kTcr) + 1, 0x14);
  EXPECT_FALSE(c.t.GetTimer(0).enabled) << "byte writes never evaluate a timer";
}

TEST(Tmp68301, TheVerticalBlankWaitsForImrBitZero) {
  Chip c;
  c.t.WriteWord(Tmp68301::kIcr0, 0x0003);
  c.t.WriteWord(Tmp68301::kIvnr, 0x0045);
  c.t.RaiseExternal0();
  EXPECT_TRUE(c.t.External0Pending());
  EXPECT_TRUE(c.events.empty()) << "masked by the reset value";
  // 0x07F7 becomes 0x07F6, which opens only bit 0.
  c.t.WriteWord(Tmp68301::kImr, 0x07F6);
  c.t.RaiseExternal0();
  EXPECT_FALSE(c.t.External0Pending());
  ASSERT_EQ(c.events.size(), 1u);
  // The level comes from the 3 written to ICR0.
  EXPECT_EQ(c.events[0].line, 3);
  EXPECT_EQ(c.events[0].state, CPU_LINE_HOLD);
  EXPECT_EQ(c.t.Acknowledge(3), 0x40) << "IVNR & 0xE0";
  EXPECT_EQ(c.events.back().line, 3);
  EXPECT_EQ(c.events.back().state, CPU_LINE_CLEAR);
}

TEST(Tmp68301, AWordWriteEvaluatesTheTimerFromTheRegistersAsTheyStood) {
  Chip c;
  const uint32_t tcr = Chip::TimerReg(0, Tmp68301::kTcr);
  c.t.WriteWord(tcr, 0x0014);  // MAX1, interrupt on: evaluated with TCR 0
  EXPECT_TRUE(c.t.GetTimer(0).enabled) << "any word write to the group arms the timer";
  EXPECT_DOUBLE_EQ(c.t.DurationOf(0), 0.0);
  c.t.WriteWord(Chip::TimerReg(0, Tmp68301::kMax1), 1000);  // evaluated with MAX1 0
  EXPECT_DOUBLE_EQ(c.t.DurationOf(0), 0.0);
  // The new value's prescale bits do not count yet, so the duration is still the plain 1000
  // clocks.
  c.t.WriteWord(tcr, 0x0414);  // evaluates TCR 0x0014, MAX1 1000
  EXPECT_DOUBLE_EQ(c.t.DurationOf(0), 1000 / kClock);
  EXPECT_DOUBLE_EQ(c.t.GetTimer(0).period, 1000 / kClock);
  EXPECT_DOUBLE_EQ(c.t.GetTimer(0).due, 1.0 + 1000 / kClock);
  c.t.WriteWord(Chip::TimerReg(0, Tmp68301::kMax2), 7);  // now TCR 0x0414 counts
  // TCR 0x0414 has prescale 1, which shifts 1000 left once. It selects MAX1, so the 7 written to
  // MAX2 plays no part.
  EXPECT_DOUBLE_EQ(c.t.DurationOf(0), 2000 / kClock);
  EXPECT_FALSE(c.t.GetTimer(1).enabled) << "other timers untouched";
}

TEST(Tmp68301, ThePeriodFollowsTcrAndMaxWithinTheirLimits) {
  struct Case {
    const char* what;
    uint16_t tcr;
    uint16_t max1, max2;
    double period;  // seconds; 0.1 = the period was left alone
  } cases[] = {
      {"MAX1, no prescale", 0x0010, 500, 9, 500 / kClock},
      {"MAX2", 0x0020, 500, 9, 9 / kClock},
      {"prescale 3", 0x0C10, 500, 9, 4000 / kClock},
      {"prescale 8", 0x2010, 500, 9, 128000 / kClock},
      {"prescale 15 shifts by 8", 0x3C10, 500, 9, 128000 / kClock},
      {"TCR 0x4000 or more", 0x4010, 500, 9, 0.1},
      {"MAX 0", 0x0010, 0, 9, 0.1},
      {"neither MAX selected", 0x0030, 500, 9, 0.1},
      {"TCR bit 1: stopped", 0x0012, 500, 9, 0.1},
  };
  // The prescale is TCR bits 10 to 13, used as a left shift: 0x0C10 gives 3 and 500 << 3 = 4000,
  // while 0x3C10 gives 15, which is held at 8.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Chip c;
    c.t.WriteWord(Chip::TimerReg(2, Tmp68301::kMax1), k.max1);
    c.t.WriteWord(Chip::TimerReg(2, Tmp68301::kMax2), k.max2);
    c.t.WriteWord(Chip::TimerReg(2, Tmp68301::kTcr), k.tcr);
    // The TCR write above evaluated the timer with the old TCR, so this call is needed to apply
    // the new one.
    c.t.UpdateTimer(2);
    EXPECT_DOUBLE_EQ(c.t.GetTimer(2).period, k.period);
    EXPECT_EQ(c.t.GetTimer(2).id, 4);
  }
}

TEST(Tmp68301, TimerExpiriesHoldTheirLevelWithTheirVector) {
  Chip c;
  c.t.WriteWord(Tmp68301::kIvnr, 0x00A0);
  c.t.WriteWord(Tmp68301::kTimerControl0 + 2, 0x0006);  // timer 1 at level 6
  c.t.OnTimerExpired(1);
  EXPECT_TRUE(c.events.empty()) << "the enable flag is off until a group write";
  c.Program(1, 0x0014, 100);
  c.t.OnTimerExpired(1);
  EXPECT_TRUE(c.events.empty()) << "IMR bit 9 masks timer 1";
  // 0x05F7 is the reset value 0x07F7 with bit 9 cleared.
  c.t.WriteWord(Tmp68301::kImr, 0x05F7);
  c.t.OnTimerExpired(1);
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0].line, 6);
  // The vector is the base 0xA0 plus 4 for the timers plus the timer number, 0xA5.
  EXPECT_EQ(c.t.Acknowledge(6), 0xA0 + 4 + 1);
  EXPECT_EQ(c.t.Acknowledge(5), Tmp68301::kAutovector) << "level 5 is autovectored";

  c.Program(1, 0x0010, 100);  // interrupt bit 2 off
  // The acknowledge above logged a line change of its own, which would hide the result checked
  // next.
  c.events.clear();
  c.t.OnTimerExpired(1);
  EXPECT_TRUE(c.events.empty());
}

TEST(Tmp68301, TcrBitSevenReloadsThePeriodAtEachExpiry) {
  Chip c;
  c.Program(0, 0x0090, 100);
  c.t.WriteWord(Chip::TimerReg(0, Tmp68301::kMax1), 100);  // now evaluated with TCR 0x0090
  ASSERT_DOUBLE_EQ(c.t.DurationOf(0), 100 / kClock);
  // A byte write does not evaluate the timer, so the longer count of 356 can only be picked up by
  // the expiry.
  c.t.WriteByte(Chip::TimerReg(0, Tmp68301::kMax1), 0x01);  // MAX1 0x0164, store only
  c.t.OnTimerExpired(0);
  EXPECT_DOUBLE_EQ(c.t.DurationOf(0), 0x164 / kClock);
  // Timer ids do not follow the timer numbers: ids 3, 2 and 4 are timers 0, 1 and 2, and an id
  // outside them gives -1.
  EXPECT_EQ(Tmp68301::TimerOfId(3), 0);
  EXPECT_EQ(Tmp68301::TimerOfId(2), 1);
  EXPECT_EQ(Tmp68301::TimerOfId(4), 2);
  EXPECT_EQ(Tmp68301::TimerOfId(1), -1);
}

}  // namespace
