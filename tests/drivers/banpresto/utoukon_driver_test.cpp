/*
 * Runs a small Z80 sound program on the Ultra Toukon board and checks what reaches its two sound
 * chips, its interrupt lines and its cycle count. The fixture opens the title through the sound
 * task. The tests then either send codes and listen to the rendered output, or call the driver's
 * static port and memory handlers directly. Those handlers take no driver argument, so a board
 * must be open before they are used.
 */
#include "drivers/banpresto/utoukon_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/banpresto/banpresto_family.h"
#include "sound/chips/x1_010.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/banpresto/utoukon_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using utoukontest::Program;

struct UtoukonTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_banpresto);
    // The two ROMs get non-zero offsets on purpose: the first test expects the code offset to be
    // ignored and the sample offset to be kept.
    ASSERT_TRUE(StartTitle("banpresto", "utoukond", "utkfix",
                           {{"snd.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x100, 6)}},
                           {{"code", "snd.bin", 0x200}, {"pcm", "pcm.bin", 0x40}}));
    ASSERT_NE(d(), nullptr);
  }
  UtoukonDriver* d() { return driver<UtoukonDriver>(); }
};

TEST_F(UtoukonTest, CodeAtPortC0WithAnIrqKeysTheTone) {
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ULTRA TOUKON");
  EXPECT_EQ(d()->GetCode()[0], 0xF3);  // at the start whatever the offset
  EXPECT_EQ(d()->GetPcm()[0x40], boardtest::Pattern(0x100, 6)[0]);
  // Opening the title has already run about 10,000 cycles, enough for the program to enable
  // interrupts and reach HALT before the first code.
  EXPECT_NEAR(double(d()->GetCpu().ElapsedCycles()), 10000.0, 20.0);
  EXPECT_EQ(d()->GetOpn2()->GetChipName(), "YM3438");
  EXPECT_TRUE(InMixer(d()->GetOpn2()) && InMixer(d()->GetX1()));

  // Only the low byte reaches the port: 0x110 arrives as 0x10, the code on which the handler keys
  // the tone.
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(UtoukonDriver::PortRead(0xC0), 0x10);
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0xE000), 0x10);
  const std::vector<double> tone = Render(0.5);
  const double hz = neogeotest::FmHz();
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);

  ASSERT_TRUE(d()->Stop());
  // Stop sends code 1 through the same port and interrupt; the handler stores it but keys nothing.
  EXPECT_EQ(UtoukonDriver::PortRead(0xC0), 0x01);
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0xE000), 0x01);
}

// The adjustment subtracts 0x10 from register 0x24: 0x30 becomes 0x20, and 0x08 becomes 0xF8 in
// eight bits.
TEST_F(UtoukonTest, TimerAHighByteIsLoweredOnlyThroughTheFirstBank) {
  struct Case {
    uint8_t port, reg, value, received;
  } cases[] = {
      {0, 0x24, 0x08, 0xF8},  // wraps below zero
      {0, 0x24, 0x30, 0x20},
      {0, 0x25, 0x30, 0x30},
      {0, 0x26, 0x30, 0x30},
      {2, 0x24, 0x30, 0x30},  // the second bank is not adjusted
  };
  for (const Case& c : cases) {
    UtoukonDriver::PortWrite(c.port, c.reg);
    UtoukonDriver::PortWrite(c.port + 1, c.value);
    // The chip numbers its second bank's registers from 0x100.
    const int reg = (c.port == 2 ? 0x100 : 0) + c.reg;
    EXPECT_EQ(d()->GetOpn2()->GetRegister(reg), c.received) << std::hex << reg << " " << int(c.value);
  }
}

// Timer id 1 asserts the NMI line and id 3 clears it, but only while bit 5 of port 0x80 is set.
TEST_F(UtoukonTest, NmiEnableGatesTheTimerInterrupt) {
  EXPECT_TRUE(d()->NmiEnabled());
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_ASSERT);
  // Bit 5 clear: no change either way, not even the clear.
  UtoukonDriver::PortWrite(0x80, 0xDF);
  EXPECT_FALSE(d()->NmiEnabled());
  EXPECT_EQ(UtoukonDriver::PortRead(0x80), 0xDF);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_ASSERT);
  UtoukonDriver::PortWrite(0x80, 0x20);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
  UtoukonDriver::PortWrite(0x80, 0x00);
  d()->OnTimer(1);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
}

TEST_F(UtoukonTest, X1RegistersReadBackAndUpdateRounds) {
  cpumem_write8(0xF010, 0x5C);
  EXPECT_EQ(cpumem_read8(0xF010), 0x5C);
  EXPECT_EQ(d()->GetX1()->Read(0x10), 0x5C);
  EXPECT_EQ(d()->GetImage()[0xF010], 0x5C);
  cpumem_write8(0xF1FF, 0x33);
  EXPECT_EQ(UtoukonDriver::ReadHandler(0xF1FF), 0x33u);

  // 0.52 cycles round to one; 0.4 to none.
  uint64_t before = d()->GetCpu().ElapsedCycles();
  // At 4 MHz, 0.0000001 s is 0.4 cycles and 0.00000013 s is 0.52.
  d()->Update(0.0000001, 44100);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), before);
  d()->Update(0.00000013, 44100);
  EXPECT_GT(d()->GetCpu().ElapsedCycles(), before);
}

}  // namespace
