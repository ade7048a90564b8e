/*
 * Checks the System 1 driver with the hand-assembled 6809 program from the fixture header. Some
 * tests read the driver's memory right after a request, others render a second of sound and read
 * the interrupt counts that the program keeps in work RAM, and the line test calls the timer
 * function directly. Opening with the timer on makes the program start YM2151 timer A, the source
 * of its FIRQs.
 */
#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/system1_driver.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace {

using namcotest::System1Program;
constexpr uint16_t kIrqCount = namcotest::kSystem1IrqCount;
constexpr uint16_t kFirqCount = namcotest::kSystem1FirqCount;
constexpr uint8_t kToneCode = namcotest::kSystem1ToneCode;

struct System1Test : boardtest::BoardTest {
  void Open(bool timer, const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    ASSERT_TRUE(StartTitle("namco", "system1", "s1fix", {{"code.bin", System1Program(timer)}},
                           {{"code", "code.bin", 0}}, options));
    ASSERT_NE(d(), nullptr);
  }
  System1Driver* d() { return driver<System1Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetMemory()[a]; }
};

TEST_F(System1Test, PlayChoosesSongOrEffectByBits8To15) {
  Open(false);
  EXPECT_EQ(At(0x5000), 0xA6);
  EXPECT_EQ(At(0x7000), 0xA6);
  // Bits 8 to 15 hold 1, so this is an effect: code 5 sets the byte at 0x5245 and the song request
  // stays empty.
  EXPECT_TRUE(d()->Play(0x0105));
  EXPECT_EQ(At(0x5245), 1);
  EXPECT_EQ(At(0x7100), 0);
  EXPECT_EQ(At(0x7101), 0);
  // Bit 16 is not looked at: a song request.
  EXPECT_TRUE(d()->Play(0x10012));
  EXPECT_EQ(At(0x7100), 0x12);
  EXPECT_EQ(At(0x7101), 0x40);
  EXPECT_EQ(At(0x5212), 0);
}

TEST_F(System1Test, StopPlaysTheLowByteOfTheStopOption) {
  // Uncut, 0x1AF would have 1 in bits 8 to 15 and count as an effect; cut to 0xAF it goes out as a
  // song request.
  Open(false, {{"stop", 0x1AF}});
  EXPECT_EQ(d()->GetStopCode(), 0xAF);
  EXPECT_EQ(d()->GetS98(), nullptr);  // no log without the setting
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(At(0x7100), 0xAF);
  EXPECT_EQ(At(0x7101), 0x40);
}

TEST_F(System1Test, IrqEvery16500usBeforeAnyCode) {
  Open(false);
  Render(1.0);
  // One second at 16.5 ms each gives 60.6 interrupts. The count is a single byte, so a render much
  // longer than four seconds would wrap it.
  EXPECT_NEAR(At(kIrqCount), 60, 1);
  EXPECT_EQ(At(kFirqCount), 0);
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(System1Test, Ym2151HoldsFirqUntilItsFlagIsReset) {
  Open(false);
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  d()->OnTimer(4);  // the IRQ pulse leaves the FIRQ alone
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(System1Test, TheProgramsFlagResetEndsEachFirq) {
  Open(true);
  Render(1.0);
  // Timer A at 512: 64 x 512 / 3579545 s, about 109 overflows a second, one
  // FIRQ each (a line left asserted would re-enter without end).
  EXPECT_NEAR(At(kFirqCount), 109, 3);
  EXPECT_NEAR(At(kIrqCount), 60, 1);
}

TEST_F(System1Test, BankWritesSwitchTheLowWindowWithinTheRegion) {
  Open(false);
  struct Case {
    uint8_t value;
    int bank;
    uint8_t first;
  } cases[] = {{0x30, 3, 0x33}, {0x10, 1, 0x11}, {0xB0, 3, 0x33}, {0x00, 0, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    System1Driver::BankWrite(0xC001, c.value);
    EXPECT_EQ(d()->GetBank(), c.bank);
    EXPECT_EQ(cpumem_read8(0x0000), c.first);
    EXPECT_EQ(cpumem_read8(0xC000), 0x10);  // the fixed window stays bank 0
  }
}

}  // namespace
