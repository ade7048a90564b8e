/*
 * Checks two small boards, WizDriver and EmpireCityDriver, by starting each on a tiny program and
 * reading the result through its latch, its memory or the rendered sound. The latch tests idle the
 * program and call the static HandlerRead in its place; the pacing tests count interrupts in one
 * byte of RAM; the tone test goes the whole way from Play to the output. The handlers take no
 * driver argument, so a start must come before any read.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/seibu/empcity_driver.h"
#include "drivers/seibu/seibu_family.h"
#include "drivers/seibu/wiz_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/seibu/seibu_program.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// DI / LD SP,stack / JR $, and an interrupt handler at `handler` that adds
// one to the byte at `counter` (PUSH AF / LD A,(counter) / INC A /
// LD (counter),A / POP AF), then returns with `ret` (after EI for RETI).
std::vector<uint8_t> CountingProgram(uint16_t stack, uint16_t handler, uint16_t counter, bool maskable) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  if (maskable) p.emit({0xED, 0x56, 0xFB});  // IM 1 / EI
  p.emit({0x18, 0xFE});
  p.at(handler).emit({0xF5, 0x3A, uint8_t(counter), uint8_t(counter >> 8), 0x3C, 0x32, uint8_t(counter),
                      uint8_t(counter >> 8), 0xF1});
  // Taking a maskable interrupt turns interrupts off, so EI must precede RETI or the counter would
  // stop at one; EI acts only after the next instruction, so RETI completes first. RETN (0xED
  // 0x45) restores the interrupt state by itself.
  if (maskable)
    p.emit({0xFB, 0xED, 0x4D});
  else
    p.emit({0xED, 0x45});
  return p.bytes;
}

struct SmallBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_seibu); }
  bool StartAs(const char* family, const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("smfix", {{"sound.bin", program}});
    Entry(family, type, "smfix", {{"code", "sound.bin"}});
    return Start();
  }
};

TEST_F(SmallBoardTest, WizLatchShowsAtBothAddresses) {
  ASSERT_TRUE(StartAs("seibu", "wiz", seibutest::Idle()));
  WizDriver* d = driver<WizDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "WIZ");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "AY-3-8910 x3");
  EXPECT_NE(d->GetPsg(2), nullptr);
  EXPECT_TRUE(d->Play(0x1234));
  // Only the low byte of 0x1234 reaches the latch. The neighbours 0x3001 and 0x6FFF read 0xFF, so
  // the latch is not mirrored there.
  const std::pair<uint32_t, uint32_t> reads[] = {{0x3000, 0x34}, {0x7000, 0x34}, {0x3001, 0xFF}, {0x6FFF, 0xFF}};
  for (const auto& [address, value] : reads) EXPECT_EQ(WizDriver::HandlerRead(address), value) << address;
  EXPECT_TRUE(d->Stop());
  EXPECT_EQ(WizDriver::HandlerRead(0x3000), 0xFFu);
  EXPECT_EQ(WizDriver::HandlerRead(0x7000), 0xFFu);

  ASSERT_TRUE(StartAs("seibu", "stinger", seibutest::Idle()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "STINGER");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "AY-3-8910 x2");
  EXPECT_EQ(driver<WizDriver>()->GetPsg(2), nullptr);
}

TEST_F(SmallBoardTest, WizNmiPacesTheProgram) {
  ASSERT_TRUE(StartAs("seibu", "stinger", CountingProgram(0x23F0, 0x0066, 0x2000, false)));
  WizDriver* d = driver<WizDriver>();
  EXPECT_EQ(d->GetIo()[0x2000], 0);  // the boot run takes no NMI
  Render(0.5);
  // 0.5 s at 240 NMIs a second gives 120. The counter is one byte, so a render much past one
  // second would wrap it at 256.
  EXPECT_NEAR(d->GetIo()[0x2000], 120, 2);
}

// The NMI handler reads the latch and keys an AY tone on AY #0 for 0x10.
TEST_F(SmallBoardTest, WizPlaysTheAyToneFromTheNmi) {
  const std::vector<uint8_t> program = boardtest::Z80NmiProgram(
      0x2000, 0x23F0, {0x3A, 0x00, 0x30}, 0x10, boardtest::Z80WritesStore(boardtest::AyToneWrites(0x100), 0x5000, 0x5001));
  ASSERT_TRUE(StartAs("seibu", "wiz", program));
  driver<WizDriver>()->Play(0x10);
  const std::vector<double> out = Render(0.6);
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  // An AY tone is the clock over 16 times the period: 1500000 / (16 * 256) is about 366.2 Hz.
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), 1500000.0 / (16 * 0x100), 3.0);
}

TEST_F(SmallBoardTest, EmpireCityLatchMarksANewCommandOnce) {
  ASSERT_TRUE(StartAs("taito", "empcity", seibutest::Idle()));
  EmpireCityDriver* d = driver<EmpireCityDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "EMPIRE CITY");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM5205");
  ASSERT_NE(d->GetAdpcm(), nullptr);
  d->Play(0x05);
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x85u);
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x05u);
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x05u);
  // Bit 7 marks a new command on the first read only, but 0x85 already has it set, so each read
  // gives 0x85.
  d->Play(0x85);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x85u) << i;
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xE000), 0xFFu);
  d->Stop();
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x80u);

  ASSERT_TRUE(StartAs("taito", "cshooter", seibutest::Idle()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CROSS SHOOTER");
  EXPECT_EQ(driver<EmpireCityDriver>()->GetAdpcm(), nullptr);
  driver<EmpireCityDriver>()->Stop();
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0xC0u);  // 64, marked new
  EXPECT_EQ(EmpireCityDriver::HandlerRead(0xF000), 0x40u);
}

TEST_F(SmallBoardTest, EmpireCityInterruptPacesTheProgram) {
  ASSERT_TRUE(StartAs("taito", "cshooter", CountingProgram(0xFFF0, 0x0038, 0xF800, true)));
  Render(0.5);
  EXPECT_EQ(driver<EmpireCityDriver>()->GetLine(0), 0);  // pulsed, never left asserted
  // The 60 counted in 0.5 s means 120 interrupts a second, each taken once through the mode 1
  // entry at 0x0038.
  EXPECT_NEAR(cpumem_read8(0xF800), 60, 2);
}

}  // namespace
