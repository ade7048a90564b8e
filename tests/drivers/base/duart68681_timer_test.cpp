// The 68681 counter/timer: periods of both modes, what mask bit 3 decides,
// the status read, a preset that waits for the next start, and a zero preset.
#include <gtest/gtest.h>

#include "drivers/base/duart68681_timer.h"

namespace {

// Sets the timer's current time to 1.0 and not 0, so a due time that left out the current time
// would differ from the expected 1.0 + period.
struct Duart {
  Duart68681Timer d{1, nullptr};
  Duart() { d.GetTimer().current = 1.0; }
  void Preset(uint16_t p) {
    // The 16-bit preset goes in as two byte writes: 0100h is 01h to the high register and 00h to
    // the low one.
    d.WriteRegister(Duart68681Timer::kPresetHigh, uint8_t(p >> 8));
    d.WriteRegister(Duart68681Timer::kPresetLow, uint8_t(p));
  }
  // Expired is a static callback that gets the object by pointer. Its result tells whether this
  // expiry is reported.
  bool Fire() { return Duart68681Timer::Expired(&d); }
};

TEST(Duart68681Timer, StartsSetThePeriodAndWhatEachExpiryReports) {
  struct Case {
    const char* what;
    uint8_t aux;       // auxiliary-control write
    uint8_t mask;
    // The preset of 0100h is 256 counts at 2 MHz, or 128 microseconds. The counter mode written as
    // 30h takes 16 clocks per count: 256 * 16 = 4096 clocks, or 2.048 ms.
    double period;     // seconds
    bool reports[3];   // three expiries in a row
  } cases[] = {
      {"timer mode: every period", 0x60, 0x08, 256 / 2e6, {true, true, true}},
      {"counter mode: once", 0x30, 0x08, 4096 / 2e6, {true, false, false}},
      {"mask bit 3 clear: nothing", 0x60, 0xF7, 256 / 2e6, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duart u;
    u.Preset(0x0100);
    u.d.WriteRegister(Duart68681Timer::kStatusMask, c.mask);
    // The mask already allows a report here, so the missing start is what holds it back.
    EXPECT_FALSE(u.Fire()) << "not started yet";
    u.d.WriteRegister(Duart68681Timer::kAuxControl, c.aux);
    EXPECT_DOUBLE_EQ(u.d.GetTimer().period, c.period);
    EXPECT_DOUBLE_EQ(u.d.GetTimer().due, 1.0 + c.period);
    for (bool r : c.reports) EXPECT_EQ(u.Fire(), r);
    // Reading through GetStatus doesn't go through the register. Bit 3 stays set after the
    // counter's one report, even though the next two expiries report nothing.
    EXPECT_EQ(u.d.GetStatus(), c.reports[0] ? 0x08 : 0x00);
  }
}

TEST(Duart68681Timer, RegistersReadAsTheProgramSeesThem) {
  Duart u;
  u.Preset(0x0100);
  u.d.WriteRegister(Duart68681Timer::kStatusMask, 0x08);
  u.d.WriteRegister(Duart68681Timer::kVector, 0x40);
  u.d.WriteRegister(Duart68681Timer::kAuxControl, 0x60);
  ASSERT_TRUE(u.Fire());
  // One address serves two registers: a write sets the mask, a read returns the status.
  EXPECT_EQ(u.d.ReadRegister(Duart68681Timer::kStatusMask), 0x08u);
  EXPECT_EQ(u.d.ReadRegister(Duart68681Timer::kStatusMask), 0x00u) << "a read clears the status";
  EXPECT_EQ(u.d.ReadRegister(Duart68681Timer::kVector), 0x40u);
  EXPECT_EQ(u.d.ReadRegister(Duart68681Timer::kStartCounter), 1u);
  EXPECT_EQ(u.d.ReadRegister(Duart68681Timer::kStopCounter), 0u);
  EXPECT_TRUE(u.Fire()) << "the stop-counter read leaves the timer running";
  EXPECT_EQ(u.d.ReadRegister(2), 0xFFu);
  // A register without a read value gives all ones, in 16 bits when the second argument is true.
  EXPECT_EQ(u.d.ReadRegister(2, true), 0xFFFFu);
}

TEST(Duart68681Timer, APresetWaitsForTheNextStartAndZeroNeverArms) {
  Duart u;
  u.Preset(0x0100);
  u.d.WriteRegister(Duart68681Timer::kAuxControl, 0x60);
  u.Preset(0x0200);
  // The new preset is held back: the running period stays at 256 counts until the next start takes
  // 0200h, 512 counts.
  EXPECT_DOUBLE_EQ(u.d.GetTimer().period, 256 / 2e6);
  u.d.WriteRegister(Duart68681Timer::kAuxControl, 0x10);  // another mode: nothing
  EXPECT_DOUBLE_EQ(u.d.GetTimer().period, 256 / 2e6);
  u.d.WriteRegister(Duart68681Timer::kAuxControl, 0x60);
  EXPECT_DOUBLE_EQ(u.d.GetTimer().period, 512 / 2e6);

  u.Preset(0);
  // With the mask open, the silent expiry below is due to the zero preset and not to the mask.
  u.d.WriteRegister(Duart68681Timer::kStatusMask, 0x08);
  u.d.WriteRegister(Duart68681Timer::kAuxControl, 0x60);
  EXPECT_GT(u.d.GetTimer().period, 0.0) << "no zero period reaches the scheduler";
  EXPECT_EQ(u.d.GetRun(), 0);
  EXPECT_FALSE(u.Fire());
}

}  // namespace
