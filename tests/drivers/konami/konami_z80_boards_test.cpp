// The Konami Z80 boards with the 007232: latch cells, the boards' own
// arithmetic, loading and the Main Event NMI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/konami_opm_driver.h"
#include "drivers/konami/mainevt_driver.h"
#include "drivers/konami/weclemans_driver.h"
#include "sound/chips/k007232.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// Drives Konami sound boards through their emulated memory map and checks what the driver and its
// 007232 chips hold afterwards. A test starts a board with a small Z80 program, then plays a code
// or writes registers through cpumem, and compares the results with the memory image, interrupt
// line and channel banks. Reads through cpumem can have side effects, such as taking the latch,
// while GetImage shows the bytes without them. Banks are compared already shifted by 17 bits, so
// bank 1 is 0x20000.
struct KonamiZ80Test : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  // Only a code item is supplied, no samples. A test may call this more than once, but must fetch
  // driver<>() again afterwards, as the board has changed.
  bool StartAs(const char* type, const std::vector<uint8_t>& program, int32_t offset = 0,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("kzfix", {{"sound.bin", program}});
    Entry("konami", type, "kzfix", {{"code", "sound.bin", offset}}, options);
    return Start();
  }
};

TEST_F(KonamiZ80Test, OpmBoardLatchReadsOnceThenFF) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"ajax", 0xE000}, {"flakattack", 0xA000}, {"gradius3", 0xF010}, {"scontra", 0xA000}};
  for (const auto& [type, latch] : cases) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(StartAs(type, boardtest::Z80IdleProgram(0x8000)));
    auto* d = driver<KonamiOPMDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetLatchAddress(), latch);
    ASSERT_TRUE(d->Play(5));
    // Looks at the image first, because the cpumem read below consumes the code.
    EXPECT_EQ(d->GetImage()[latch], 5);
    EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
    EXPECT_EQ(cpumem_read8(latch), 5);
    EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
    EXPECT_EQ(d->GetImage()[latch], 0xFF);
    EXPECT_EQ(cpumem_read8(latch), 0xFF);
  }
}

TEST_F(KonamiZ80Test, FlakAttackMultipliesAndBanksItsChannels) {
  ASSERT_TRUE(StartAs("flakattack", boardtest::Z80IdleProgram(0x8000)));
  auto* d = driver<KonamiOPMDriver>();
  cpumem_write8(0x9000, 0x10);
  cpumem_write8(0x9001, 0x20);
  cpumem_write8(0x9006, 0x00);
  // Writes set the factors, reads give the product: 0x10 * 0x20 = 0x0200, low byte at 0x9000 and
  // high byte at 0x9001.
  EXPECT_EQ(cpumem_read8(0x9000), 0x00);
  EXPECT_EQ(cpumem_read8(0x9001), 0x02);
  EXPECT_EQ(cpumem_read8(0x9004), 0x00);
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).bank, 0u);
  EXPECT_EQ(d->Get007232(0)->GetChannel(1).bank, 1u << 17);
}

TEST_F(KonamiZ80Test, BankRegistersSpreadTheirFields) {
  ASSERT_TRUE(StartAs("ajax", boardtest::Z80IdleProgram(0x8000)));
  auto* d = driver<KonamiOPMDriver>();
  cpumem_write8(0x9000, 0x36);  // 00 11 01 1 0
  // From the top, 11 is bank 3 for chip 1 channel 0, 01 bank 1 for its channel 1, then one bit
  // each for chip 0 channels 0 and 1.
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).bank, 1u << 17);
  EXPECT_EQ(d->Get007232(0)->GetChannel(1).bank, 0u);
  EXPECT_EQ(d->Get007232(1)->GetChannel(0).bank, 3u << 17);
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).bank, 1u << 17);
  cpumem_write8(0xB00C, 0x5A);  // #1 channel 1: left 0xA, right 5
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).left, 0xA);
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).right, 5);
  ASSERT_TRUE(StartAs("gradius3", boardtest::Z80IdleProgram(0x8000)));
  d = driver<KonamiOPMDriver>();
  // 0x0E is 11 10 in its low four bits: channel 0 takes the lower pair, 2, and channel 1 the
  // upper, 3.
  cpumem_write8(0xF000, 0x0E);
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).bank, 2u << 17);
  EXPECT_EQ(d->Get007232(0)->GetChannel(1).bank, 3u << 17);
  cpumem_write8(0xF800, 0x77);  // RAM above the chips
  EXPECT_EQ(d->GetImage()[0xF800], 0x77);
}

TEST_F(KonamiZ80Test, AjaxCodeLoadsAtZeroWhateverItsOffset) {
  const std::vector<uint8_t> code = boardtest::Pattern(0x8000, 11);
  std::vector<uint8_t> program = code;
  // DI and a jump to itself keep the CPU from running into the pattern bytes as code.
  program[0] = 0xF3, program[1] = 0x18, program[2] = 0xFE;
  ASSERT_TRUE(StartAs("ajax", program, 0x4000));
  auto* d = driver<KonamiOPMDriver>();
  EXPECT_TRUE(std::equal(program.begin(), program.end(), d->GetImage()));
}

TEST_F(KonamiZ80Test, WecLeMansLatchKeepsItsCodeAndMultipliesRam) {
  ASSERT_TRUE(StartAs("weclemans", boardtest::Z80IdleProgram(0x8000)));
  auto* d = driver<WecLeMansDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x2C));
  EXPECT_EQ(cpumem_read8(0xA000), 0x2C);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  // Unlike the boards above, the code survives its read; only the line is cleared.
  EXPECT_EQ(cpumem_read8(0xA000), 0x2C);
  cpumem_write8(0x9000, 0x12);
  cpumem_write8(0x9001, 0x34);
  // 0x12 * 0x34 = 0x3A8, of which this address gives the low byte.
  EXPECT_EQ(cpumem_read8(0x9000), 0xA8);
  cpumem_write8(0xF000, 0x03);
  EXPECT_EQ(d->Get007232()->GetChannel(0).bank, 1u << 17);
  EXPECT_EQ(d->Get007232()->GetChannel(1).bank, 1u << 17);
}

// The NMI handler counts in RAM at 0x8000: one pulse every 2 ms.
TEST_F(KonamiZ80Test, MainEventPulsesTheNmiEveryTwoMilliseconds) {
  Image p(0x8000);
  // DI does not hold off an NMI. The stack needs RAM for the return address and AF, and sits well
  // above the counter at 0x8000.
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0x18, 0xFE});
  // 0066: PUSH AF / LD A,(8000h) / INC A / LD (8000h),A / POP AF / RETN
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x80, 0x3C, 0x32, 0x00, 0x80, 0xF1, 0xED, 0x45});
  ASSERT_TRUE(StartAs("mainevt", p.bytes));
  auto* d = driver<MainEventDriver>();
  ASSERT_NE(d, nullptr);
  Render(0.2);
  // 0.2 s / 2 ms = 100, with one pulse of slack. The counter is a single byte, so it would wrap
  // after 256 pulses, about 0.51 s.
  EXPECT_NEAR(d->GetImage()[0x8000], 100, 1);
  d->Play(3);
  EXPECT_EQ(cpumem_read8(0xA000), 3);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  cpumem_write8(0xF000, 0x39);  // 007232 banks 1 and 2
  // 0x39 ends in 10 01: channel 0 takes the low pair, 1, and channel 1 the next, 2.
  EXPECT_EQ(d->Get007232()->GetChannel(0).bank, 1u << 17);
  EXPECT_EQ(d->Get007232()->GetChannel(1).bank, 2u << 17);
}

// A code still waiting when the title changes leaves the shared Z80's line
// up; the next board starts with it clear.
TEST_F(KonamiZ80Test, ANewBoardStartsWithItsLinesClear) {
  ASSERT_TRUE(StartAs("scontra", boardtest::Z80IdleProgram(0x8000)));
  driver<KonamiOPMDriver>()->Play(7);
  // Proves the line really is up before the switch; otherwise the check after it would show
  // nothing.
  EXPECT_EQ(driver<KonamiOPMDriver>()->GetLine(0), CPU_LINE_ASSERT);
  ASSERT_TRUE(StartAs("weclemans", boardtest::Z80IdleProgram(0x8000)));
  EXPECT_EQ(driver<WecLeMansDriver>()->GetLine(0), CPU_LINE_CLEAR);
}

// A-JAX's two 007232 are filter groups 0 and 1, each through its own
// filter; a board with one chip filters group 0 alone.
TEST_F(KonamiZ80Test, EachChipIsAFilterGroupOfItsOwn) {
  struct Case {
    const char* type;
    bool filtered[3];  // groups 0, 1, 2
  };
  const Case cases[] = {{"ajax", {true, true, false}}, {"scontra", {true, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type, boardtest::Z80IdleProgram(0x8000), 0, {{"pcm_lpf_order", 20}, {"pcm_lpf_freq", 6000}}));
    auto* d = driver<KonamiOPMDriver>();
    // An order of 20 yields 16 sections, not 20.
    EXPECT_EQ(d->GetFilter(0).GetSectionCount(), 16);
    for (int group = 0; group < 3; ++group) {
      std::vector<int16_t> left(64, 0), right(64, 0);
      // A step after 32 silent samples: a low-pass cannot follow the jump at once, so sample 32
      // differs from 8000 only where a filter ran.
      for (size_t i = 32; i < 64; ++i) left[i] = right[i] = 8000;
      void* outputs[2] = {left.data(), right.data()};
      d->FilterOutput(group, outputs, 64);
      EXPECT_EQ(left[32] != 8000, c.filtered[group]) << group;
    }
  }
  // An order without a cutoff frequency leaves both filters off.
  ASSERT_TRUE(StartAs("ajax", boardtest::Z80IdleProgram(0x8000), 0, {{"pcm_lpf_order", 2}}));
  EXPECT_FALSE(driver<KonamiOPMDriver>()->GetFilter(0).IsEnabled());
  EXPECT_FALSE(driver<KonamiOPMDriver>()->GetFilter(1).IsEnabled());
}

}  // namespace
