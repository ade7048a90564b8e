// The Taito MSM5232 boards: per layout, the volume register's two MSM5232
// levels, the latch address, the interrupt rate of the 1,200 Hz tick, the
// boot codes and the YM2149 level options; and one layout played from the
// catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/taito5232_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5232.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// DI / LD SP / JR $; the NMI handler counts itself at the RAM's first byte.
std::vector<uint8_t> IdleProgram(uint16_t ram) {
  Image p(0x4000);
  // The operands are little-endian: for RAM at 0x4000 the stack pointer loads as 0x4800, so the
  // first push lands at 0x47FF, inside the 2 KB above `ram`. The closing JR jumps to itself, so
  // the main program touches no chip and no latch.
  p.emit({0xF3, 0x31, uint8_t(ram + 0x800), uint8_t((ram + 0x800) >> 8), 0x18, 0xFE});
  // 0x0066 is the Z80's fixed NMI entry. The handler saves AF around INC (HL) but not HL, which is
  // fine only while the main loop keeps nothing in registers. It ends in RETN.
  p.at(0x0066).emit({0xF5, 0x21, uint8_t(ram), uint8_t(ram >> 8), 0x34, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct Taito5232Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  Taito5232Driver* Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    // The program's stack and NMI count must lie in the board's RAM, so the base follows the
    // layout: a type missing here gets 0x4000.
    const uint16_t ram = (type == "msm5232_ym1dac" || type == "msm5232_ym2dac") ? 0xC000 : 0x4000;
    return OpenTitle<Taito5232Driver>("taito", type, "msmfix", {{"prog.bin", IdleProgram(ram)}}, {{"code", "prog.bin"}},
                                      options);
  }
};

// Amplitude factors: 10^-0.00625 is about 0.986 and 10^-1.78125 about 0.0165, so a mix of 256
// becomes 252 or 4 once truncated.
const double kBalance7 = std::pow(10.0, -0.00625);
const double kVolume0 = std::pow(10.0, -1.78125);

// On the first three layouts the high nibble sets a common level and the low nibble a balance: 8
// lowers output 0 slightly, 7 lowers output 1 slightly, and 0 or F cuts one side by 10^-0.5. On
// "msm5232_ym2" each nibble is a level of its own, the low one for output 0 and the high one for
// output 1.
TEST_F(Taito5232Test, VolumeRegisterSetsBothMsmOutputs) {
  struct Case {
    const char* type;
    int mix;
    uint16_t address;
    uint8_t value;
    int out0, out1;
  } cases[] = {
      {"msm5232_ym1dac", 256, 0xCC00, 0x0F, 0, 0},
      {"msm5232_ym1dac", 256, 0xCC00, 0xF8, int(255 * 256.0 / 255 * kBalance7), 256},
      {"msm5232_ym1dac", 200, 0xCC00, 0x97, int(67 * 200.0 / 255), int(67 * 200.0 / 255 * kBalance7)},
      {"msm5232_ym2dac", 256, 0xCA00, 0xF8, int(255 * 256.0 / 100 * kBalance7), int(255 * 256.0 / 100)},
      {"msm5232_ym2dac", 256, 0xCA00, 0xF0, int(255 * 256.0 / 100), int(255 * 256.0 / 100 * std::pow(10.0, -0.5))},
      {"msm5232_ym2b", 100, 0x4820, 0x8F, int(43 * 100.0 / 100 * std::pow(10.0, -0.5)), int(43 * 100.0 / 100)},
      {"msm5232_ym2", 256, 0x8020, 0xF0, int(kVolume0 * 256), 256},
      {"msm5232_ym2", 256, 0x8020, 0x0F, 256, int(kVolume0 * 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    SetUpBoard(&ssRegisterFamily_taito);
    Taito5232Driver* d = Open(c.type, {{"msm5232_mix", c.mix}});
    ASSERT_NE(d, nullptr);
    // Before the first register write the output stands at the plain mix, with no scaling.
    EXPECT_EQ(d->GetMsm()->GetVolume(0, 0), c.mix);
    cpumem_write8(c.address, c.value);
    // Expected levels are truncated, not rounded: 0x97 at mix 200 gives 67 * 200 / 255 = 52.5, so
    // 52, and 51.8 on the other side, so 51.
    EXPECT_EQ(d->GetMsm()->GetVolume(0, 0), c.out0);
    EXPECT_EQ(d->GetMsm()->GetVolume(1, 0), c.out1);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(Taito5232Test, LayoutsPlaceLatchChipsAndInterruptRate) {
  struct Case {
    const char* type;
    // `other_latch` is the latch address of a different layout, which must read as 0xFF here.
    uint16_t latch, other_latch;
    uint16_t psg0, psg1, msm, dac;  // 0: none
    int ticks;
    double boot_cycles;
    uint8_t boot_latch;
  } cases[] = {
      {"msm5232_ym1dac", 0xD800, 0xD000, 0xC800, 0, 0xCA00, 0xDE00, 10, 4e6, 0xEF},
      {"msm5232_ym2b", 0x5000, 0xD800, 0x4800, 0x4802, 0x4810, 0, 10, 8e6, 0xFF},
      {"msm5232_ym2", 0xC000, 0xD000, 0x8000, 0x8002, 0x8010, 0, 20, 4e6, 0xEF},
      {"msm5232_ym2dac", 0xD000, 0xD800, 0xC800, 0xC802, 0xC900, 0xD600, 10, 4e6, 0xEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    Taito5232Driver* d = Open(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), c.boot_cycles, 40.0);
    EXPECT_EQ(d->GetLatch(), c.boot_latch);
    ASSERT_TRUE(d->Play(0x1FF));
    EXPECT_EQ(cpumem_read8(c.latch), 0xFF);
    // Only the code's low byte reaches the latch. 0x1FF reads back as 0xFF, just as an address
    // without a latch does, so 0x233 follows to give a value that can be told apart.
    ASSERT_TRUE(d->Play(0x233));
    EXPECT_EQ(d->GetLatch(), 0x33);
    EXPECT_EQ(cpumem_read8(c.latch), 0x33);
    EXPECT_EQ(cpumem_read8(c.other_latch), 0xFF);

    // The even address selects the register and the next one takes its data, so the order of the
    // two writes matters.
    cpumem_write8(c.psg0, 8);
    cpumem_write8(c.psg0 + 1, 0x0A);
    EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0A);
    EXPECT_EQ(d->GetPsg(1) != nullptr, c.psg1 != 0);
    if (c.psg1) {
      cpumem_write8(c.psg1, 9);
      cpumem_write8(c.psg1 + 1, 0x0B);
      EXPECT_EQ(d->GetPsg(1)->GetRegister(9), 0x0B);
      // The second chip's write uses another register number, so a write reaching both chips would
      // show here.
      EXPECT_EQ(d->GetPsg(0)->GetRegister(9), 0);
    }
    cpumem_write8(c.msm + 8, 0x80);  // group 0's attack-decay register
    uint8_t regs[16] = {};
    d->GetMsm()->DumpRegisters(regs, 16, 0);
    EXPECT_EQ(regs[8], 0x80);
    EXPECT_EQ(d->GetDac() != nullptr, c.dac != 0);
    if (c.dac) {
      // The DAC takes each write at the processor's cycle.
      EXPECT_TRUE(d->GetDac()->HasWriteClock());
      // Comparing with the count just before keeps writes that are already pending out of the
      // result.
      const size_t before = d->GetDac()->GetTimedPendingCount();
      cpumem_write8(c.dac, 0x80);
      EXPECT_EQ(d->GetDac()->GetTimedPendingCount(), before + 1);
    }

    EXPECT_EQ(d->TicksPerIrq(), c.ticks);
    // Starting at 1 sends one tick fewer than the interrupt needs: with 10 ticks, nine leave the
    // line clear and the tenth raises it and returns the count to 0. This relies on no tick having
    // been counted since the title opened.
    for (int i = 1; i < c.ticks; ++i) d->OnTimer(Taito5232Driver::kTickId);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
    d->OnTimer(Taito5232Driver::kTickId);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
    EXPECT_EQ(d->GetTickCount(), 0);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(Taito5232Test, EachTitleStartsItsOwnInterruptCount) {
  Taito5232Driver* d = Open("msm5232_ym2");
  ASSERT_NE(d, nullptr);
  // Seven ticks stay short of this layout's 20, so a partial count is left when the title closes.
  for (int i = 0; i < 7; ++i) d->OnTimer(Taito5232Driver::kTickId);
  EXPECT_EQ(d->GetTickCount(), 7);
  ssSoundTask::DestroyInstance();

  SetUpBoard(&ssRegisterFamily_taito);
  d = Open("msm5232_ym2dac");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetTickCount(), 0);
  // Nine is one short of this layout's 10. Had the earlier seven carried over, the third tick here
  // would already have raised the line.
  for (int i = 0; i < 9; ++i) d->OnTimer(Taito5232Driver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The timer really arrives every 1/1200 s: 125 ticks in 0.1042 s, give
  // or take the one at the edge of the rendering.
  Render(0.1042);
  // 134 ticks modulo 10 leave 4, so the tolerance of 1 accepts 3 to 5 and never meets the wrap
  // from 9 to 0.
  EXPECT_NEAR(d->GetTickCount(), (9 + 125) % 10, 1);
}

// The one-PSG layout reads "ssg_mix" and ignores the numbered options, while the two-PSG layouts
// read "ssg0_mix" and "ssg1_mix": 99 under the wrong name must not show up. Options left out give
// 40 for a PSG, 256 for the DAC and 0 for the stop code.
TEST_F(Taito5232Test, LevelOptionsFollowTheLayout) {
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    // -1 marks a chip the layout lacks, and its level check is skipped.
    int psg0, psg1, dac;
    uint32_t stop;
  } cases[] = {
      {"msm5232_ym1dac", {{"ssg0_mix", 99}, {"ssg1_mix", 98}}, 40, -1, 256, 0},
      {"msm5232_ym1dac", {{"ssg_mix", 77}, {"dac_mix", 50}, {"stop", 0x42}}, 77, -1, 50, 0x42},
      {"msm5232_ym2", {{"ssg_mix", 99}, {"ssg0_mix", 60}, {"ssg1_mix", 70}}, 60, 70, -1, 0},
      {"msm5232_ym2dac", {{"ssg0_mix", 61}, {"dac_mix", 90}}, 61, 40, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    Taito5232Driver* d = Open(c.type, c.options);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), c.psg0);
    if (c.psg1 >= 0) {
      EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), c.psg1);
    }
    if (c.dac >= 0) {
      EXPECT_EQ(d->GetDac()->GetVolume(0, 0), c.dac);
    }
    EXPECT_EQ(d->GetStopCode(), c.stop);
    ASSERT_TRUE(d->Stop());
    // The latch holds 0xEF after boot on these layouts, so even a stop code of 0 shows that Stop
    // wrote it.
    EXPECT_EQ(d->GetLatch(), uint8_t(c.stop));
    ssSoundTask::DestroyInstance();
  }
}

}  // namespace
