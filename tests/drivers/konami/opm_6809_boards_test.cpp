// The Konami 6809 boards with a YM2151: Contra, Jackal and Rock'n Rage.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/konami/contra_driver.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/rocknrage_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = konamitest::kOpm6809ToneCode;

using konamitest::kContraLayout;
using konamitest::kRocknRageLayout;
using konamitest::Opm6809Program;

// StartAs packs the given bytes as sound.bin in a one-file archive, and the entry's type string
// picks the board. It returns what Start returns, so each test asserts it before asking for the
// driver.
struct Opm6809Test : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  bool StartAs(const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("opm6809", {{"sound.bin", program}});
    Entry("konami", type, "opm6809", {{"code", "sound.bin"}});
    return Start();
  }
};

TEST_F(Opm6809Test, ContraStoresTheLowByteAndRunsTheIrq) {
  ASSERT_TRUE(StartAs("contra", Opm6809Program(kContraLayout)));
  auto* d = driver<ContraDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), ContraDriver::kContra);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CONTRA");
  // Bit 8 is set on purpose: 0x100 | kToneCode must reach address 0 as kToneCode alone.
  ASSERT_TRUE(d->Play(0x100 | kToneCode));
  EXPECT_EQ(d->GetImage()[0x0000], kToneCode);
  // The program's RAM holds a count at ram and the last code heard at ram + 1. Nothing runs the
  // CPU between Play and these checks, so the interrupt has to be served inside Play.
  EXPECT_EQ(d->GetImage()[kContraLayout.ram + 1], kToneCode);
  EXPECT_GE(d->GetImage()[kContraLayout.ram], 1);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(d->GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  // Stop is Play(0), IRQ and all.
  const uint8_t count = d->GetImage()[kContraLayout.ram];
  // The count is saved first because a zero at ram + 1 alone would not show that the handler ran
  // again; the higher count does.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[kContraLayout.ram + 1], 0);
  EXPECT_GT(d->GetImage()[kContraLayout.ram], count);
  // The YM2151's timers reach no line.
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(Opm6809Test, JackalTakesItsCodeInRamAndAnswersTheHandshakeOnce) {
  // The program is a branch to itself at 0x8000, with the reset vector at 0xFFFE stored high byte
  // first. It never writes memory, so what changes below comes from the driver or from the test's
  // own writes.
  Image p(0x10000);
  p.at(0x8000).emit({0x20, 0xFE});
  p.at(0xFFFE).emit({0x80, 0x00});
  ASSERT_TRUE(StartAs("jackal", p.bytes));
  auto* d = driver<ContraDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), ContraDriver::kJackal);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "JACKAL");
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetImage()[0x7C06], 0x05);
  EXPECT_EQ(d->GetImage()[0x7C07], 1);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);

  // One write of v to a, then the handshake state expected after it and the byte expected at
  // check.
  struct Step {
    uint16_t a;
    uint8_t v;
    int state;
    uint16_t check;
    uint8_t want;
  };
  // The rows share one driver and the state carries over, so their order matters: 0x7C01 moves 0
  // to 1, then a zero at 0x7C20 moves 1 to 2.
  const Step steps[] = {
      {0x7C20, 0x00, 0, 0x7C1A, 0x00},  // out of order: nothing
      {0x7C01, 0x99, 1, 0x7C01, 0x31},  // answered over the value written
      {0x7C01, 0x77, 1, 0x7C01, 0x77},  // once only
      {0x7C20, 0x05, 1, 0x7C1A, 0x00},  // the second step wants 0
      {0x7C20, 0x00, 2, 0x7C1A, 0xC0},
      {0x7C01, 0x55, 2, 0x7C01, 0x55},
  };
  for (const Step& s : steps) {
    // The write goes through the CPU's memory map so that the driver can react to it, while
    // GetImage shows the byte that was finally stored.
    cpumem_write8(s.a, s.v);
    EXPECT_EQ(d->GetHandshake(), s.state) << std::hex << s.a;
    EXPECT_EQ(d->GetImage()[s.check], s.want) << std::hex << s.a;
  }
  EXPECT_EQ(d->GetImage()[0x7C00], 0x06);
  // RAM at 0x4000-0x43FF; the YM2151 at 0x2000/0x2001.
  cpumem_write8(0x4321, 0xAB);
  EXPECT_EQ(cpumem_read8(0x4321), 0xAB);
  // The register number goes in first, then its data; swapped, 0x3C would land in whichever
  // register was selected before.
  cpumem_write8(0x2000, 0x28);
  cpumem_write8(0x2001, 0x3C);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x3C);
}

TEST_F(Opm6809Test, RocknRageHasPlayedFiftyNineWhenOpenReturns) {
  ASSERT_TRUE(StartAs("rocknrage", Opm6809Program(kRocknRageLayout)));
  auto* d = driver<RocknRageDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ROCK'N RAGE");
  // No Play has been called yet, so Start itself must have sent 59, and the copy at ram + 1 shows
  // the program heard it.
  EXPECT_EQ(d->GetImage()[0x5000], 59);
  EXPECT_EQ(d->GetImage()[kRocknRageLayout.ram + 1], 59);
  EXPECT_GE(d->GetImage()[kRocknRageLayout.ram], 1);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x200 | kToneCode));
  EXPECT_EQ(d->GetImage()[0x5000], kToneCode);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(cpumem_read8(0x3000), 0);  // the VLM5030 idle
  cpumem_write8(0x7123, 0x42);         // RAM
  EXPECT_EQ(cpumem_read8(0x7123), 0x42);
}

}  // namespace
