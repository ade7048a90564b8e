// The Konami boards with a YM2203 and a uPD7759: Blades of Steel on the 6809
// and Combat School (and its bootleg) on the Z80.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/bladestl_driver.h"
#include "drivers/konami/combatsc_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using konamitest::CombatProgram;
using konamitest::BladesProgram;
using konamitest::M6809OpnWrites;
using boardtest::Image;

constexpr uint8_t kToneCode = konamitest::kBladesToneCode;

// Blades of Steel: the program sets its IRQ mask and idles; the IRQ handler
// counts at 0x0900, and for the tone code at 0x6000 keys the YM2203 tone.
constexpr uint16_t kIrqCount = konamitest::kBladesIrqCount;

struct YM2203BoardTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  bool StartAs(const char* family, const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("opnfix", {{"sound.bin", program}});
    Entry(family, type, "opnfix", {{"code", "sound.bin"}});
    return Start();
  }
};

TEST_F(YM2203BoardTest, BladesPlayRunsTheIrqPastTheProgramsMaskAndLeavesTwo) {
  ASSERT_TRUE(StartAs("konami", "bladestl", BladesProgram()));
  auto* d = driver<BladesOfSteelDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BLADES OF STEEL");
  EXPECT_NE(d->GetCpu().GetRegister(M6809_CC) & BladesOfSteelDriver::kIrqMask, 0);
  // Masked, the held 60 Hz request waits.
  d->OnTimer(BladesOfSteelDriver::kIrqTimerId);
  d->Update(0.001, 0);
  EXPECT_EQ(d->GetImage()[kIrqCount], 0);
  EXPECT_EQ(d->GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_HOLD);

  // The line stays asserted for the 500 cycles: the handler, shorter than
  // that, is entered again once it returns.
  ASSERT_TRUE(d->Play(kToneCode));
  const uint8_t taken = d->GetImage()[kIrqCount];
  EXPECT_GE(taken, 1);
  EXPECT_EQ(d->GetImage()[BladesOfSteelDriver::kCodeCell], 2);
  EXPECT_EQ(d->GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x28), 0xF0);  // keyed on inside the 500 cycles
  d->Update(0.001, 0);
  EXPECT_EQ(d->GetCpu().GetRegister(M6809_CC) & BladesOfSteelDriver::kIrqMask, 0);

  // The 60 Hz hold is taken once and released by the acknowledge; the
  // YM2203's own timer ids reach no line.
  d->OnTimer(BladesOfSteelDriver::kIrqTimerId);
  d->Update(0.002, 0);
  EXPECT_EQ(d->GetImage()[kIrqCount], taken + 1);
  EXPECT_EQ(d->GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  d->OnTimer(BladesOfSteelDriver::kOpnTimerA);
  d->OnTimer(BladesOfSteelDriver::kOpnTimerB);
  d->Update(0.002, 0);
  EXPECT_EQ(d->GetImage()[kIrqCount], taken + 1);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(YM2203BoardTest, BladesMapAndSsgPortsReachTheUpd7759) {
  ASSERT_TRUE(StartAs("konami", "bladestl", BladesProgram()));
  auto* d = driver<BladesOfSteelDriver>();
  EXPECT_EQ(cpumem_read8(0x4000), 1);  // idle
  cpumem_write8(0x2345, 0x5A);
  EXPECT_EQ(cpumem_read8(0x2345), 0x5A);
  cpumem_write8(0x8000, 0x00);  // ROM
  EXPECT_EQ(d->GetImage()[0x8000], 0x10);
  cpumem_write8(0x1000, 0x0F);  // SSG port B: bank bits 3-5
  cpumem_write8(0x1001, 0x28);
  EXPECT_EQ(d->GetUpd()->GetBank(), 0xA0000u);
  EXPECT_EQ(d->GetImage()[0x1001], 0x28);  // the write also lands in the image
  cpumem_write8(0x1001, 0xC7);
  EXPECT_EQ(d->GetUpd()->GetBank(), 0u);
}

TEST_F(YM2203BoardTest, CombatSchoolCodePageReleasesTheLine) {
  ASSERT_TRUE(StartAs("konami", "combatsc", CombatProgram(0xD000, 0xE000)));
  auto* d = driver<CombatSchoolDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), CombatSchoolDriver::kOriginal);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "COMBATSC");
  EXPECT_NE(d->GetUpd(), nullptr);
  d->Play(0x33);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0xDABC), d->GetImage()[0xDABC]);  // any read of the page
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read8(0xD000), 0x33);
  // The other pages: the uPD7759's busy line, the YM2203 and open bus.
  EXPECT_EQ(cpumem_read8(0xB000), 1);
  EXPECT_EQ(cpumem_read8(0x9000), 0xFF);
  EXPECT_EQ(cpumem_read8(0xF000), 0xFF);
  cpumem_write8(0xE000, 0x28);
  cpumem_write8(0xE001, 0xF1);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x28), 0xF1);
  cpumem_write8(0x8123, 0x77);  // RAM
  EXPECT_EQ(cpumem_read8(0x8123), 0x77);

  // Run by the program: the handler takes the code and keys the tone.
  d->Update(0.001, 0);
  d->Play(kToneCode);
  d->Update(0.002, 0);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetOpn()->GetRegister(0xA4), 0x2C);
}

TEST_F(YM2203BoardTest, CombatSchoolBootlegIsFoundUnderItsOwnTag) {
  ASSERT_TRUE(StartAs("bootleg", "combatscb", CombatProgram(0xA000, 0x9000)));
  auto* d = driver<CombatSchoolDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), CombatSchoolDriver::kBootleg);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "COMBATSC [B]");
  EXPECT_NE(d->GetMsm(), nullptr);
  EXPECT_EQ(d->GetUpd(), nullptr);
  d->Play(0x44);
  EXPECT_EQ(d->GetImage()[0xA000], 0x44);
  EXPECT_EQ(d->GetImage()[0x8000], 1);
  EXPECT_EQ(cpumem_read8(0xA000), 0x44);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);  // reading does not release it
  cpumem_write8(0xA900, 0);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  cpumem_write8(0xA8FF, 0);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  cpumem_write8(0x9000, 0x28);  // YM2203 writes on page 0x9000 only
  cpumem_write8(0x9001, 0xF2);
  cpumem_write8(0x9101, 0xF0);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x28), 0xF2);
  // The subtypes do not cross their tags.
  EXPECT_FALSE(StartAs("konami", "combatscb", CombatProgram(0xA000, 0x9000)));
  EXPECT_FALSE(StartAs("bootleg", "combatsc", CombatProgram(0xD000, 0xE000)));
}

// The 5150 Hz pulse reaches the handler with no code played: it counts
// its entries at 0x8100.
TEST_F(YM2203BoardTest, CombatSchoolBootlegTimerPulsesTheLine) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x38).emit({0xF5, 0x3A, 0x00, 0x81, 0x3C, 0x32, 0x00, 0x81, 0xF1, 0xFB, 0xED, 0x4D});
  ASSERT_TRUE(StartAs("bootleg", "combatscb", p.bytes));
  auto* d = driver<CombatSchoolDriver>();
  const uint8_t before = d->GetImage()[0x8100];
  for (int n = 0; n < 10; ++n) {
    d->OnTimer(CombatSchoolDriver::kPulseTimerId);
    EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
    d->Update(1.0 / 5150, 0);
  }
  EXPECT_EQ(uint8_t(d->GetImage()[0x8100] - before), 10);
  // The YM2203's timer ids do nothing.
  d->OnTimer(CombatSchoolDriver::kOpnTimerA);
  d->Update(1.0 / 5150, 0);
  EXPECT_EQ(uint8_t(d->GetImage()[0x8100] - before), 10);
}

}  // namespace
