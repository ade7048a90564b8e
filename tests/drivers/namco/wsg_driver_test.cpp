/*
 * Checks the HD63701 and 6809 boards that drive a C30, each with a tiny program that leaves traces
 * in memory: bytes it read or wrote at start-up and a count of its interrupts. Open builds the
 * title afresh with the options a case needs, and the start-up code has already run when it
 * returns. Tests then send requests, render time or write to control addresses, and compare the
 * driver's image with the chip's state. The sequence type option decides how start-up handshakes
 * and Stop behave.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/wsg63701_driver.h"
#include "drivers/namco/wsg6809_driver.h"
#include "sound/chips/c30.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace {

using boardtest::Image;
using namcotest::M6809Inc;

// Both programs' interrupt handlers count in this one byte, which wraps after 255, so a test
// should render well under four seconds at 60 interrupts a second.
constexpr uint16_t kIrqCount = 0x0200;

// HD63701 at 0x8000: LDS #00FFh / LDAA #77h / STAA 1105h / CLI / BRA *;
// IRQ: INC 0200h / RTI.
std::vector<uint8_t> Hd63701Program() {
  Image p(0x10000);
  p.at(0x8000).emit({0x8E, 0x00, 0xFF, 0x86, 0x77, 0xB7, 0x11, 0x05, 0x0E, 0x20, 0xFE});
  p.at(0x8020).emit(M6809Inc(kIrqCount)).emit({0x3B});
  // Vectors are stored high byte first: the interrupt goes to the counting handler at 0x8020,
  // reset to 0x8000.
  p.at(0xFFF8).emit({0x80, 0x20});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

struct Wsg63701Test : boardtest::BoardTest {
  void Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    ASSERT_TRUE(StartTitle("namco", "wsg63701", "w63fix", {{"code.bin", Hd63701Program()}}, {{"code", "code.bin", 0}},
                           options));
    ASSERT_NE(d(), nullptr);
  }
  WSG63701Driver* d() { return driver<WSG63701Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
};

TEST_F(Wsg63701Test, ProgramWritesReachTheC30AndTheTimerInterrupts) {
  Open();
  EXPECT_EQ(At(0x1105), 0x77);
  uint8_t regs[ssC30::kRegisterSize] = {};
  d()->GetWave()->DumpRegisters(regs, sizeof regs, 0);
  EXPECT_EQ(regs[5], 0x77);
  Render(1.0);
  EXPECT_NEAR(At(kIrqCount), 60, 1);
}

// Request n has its flag at 0x1285 + n and its partner at 0x12A5 + n, so 5 uses 0x128A and 0x12AA.
// Stop writes a partner only where the flag was set: 1 for type 0, 0 for the two named types.
TEST_F(Wsg63701Test, StopClearsTheFirst32RequestsAndSetsTheirPartners) {
  const std::pair<int, uint8_t> cases[] = {{0, 1}, {WSG63701Driver::kSeqPacLand, 0}, {WSG63701Driver::kSeqDragon, 0}};
  for (const auto& [seq, partner] : cases) {
    SCOPED_TRACE(seq);
    Open({{"seq_type", seq}});
    EXPECT_TRUE(d()->Play(0x105));
    EXPECT_EQ(At(0x128A), 1);  // request 5
    EXPECT_TRUE(d()->Play(0x28));
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(At(0x128A), 0);
    EXPECT_EQ(At(0x12AA), partner);
    EXPECT_EQ(At(0x1285 + 40), 1);  // index 40 is past the cleared flags
    EXPECT_EQ(At(0x12A5 + 1), 0);   // untouched partner of an unset flag
  }
}

// 6809 at 0xE000: LDS #1F00h / LDA 40h / STA 0100h / LDA 41h / STA 0101h /
// LDA 40h / STA 0102h / ANDCC #0EFh / BRA *; IRQ: INC 0200h / RTI. The
// image holds 99h, 98h at 0x40, 0x41.
std::vector<uint8_t> M6809Program() {
  Image p(0x10000);
  // Known bytes under the handshake addresses show whether a read was answered from the image or
  // by the driver. The program copies what it read to 0x0100-0x0102, before it enables interrupts.
  p.at(0x40).emit({0x99, 0x98});
  p.at(0xE000).emit({0x10, 0xCE, 0x1F, 0x00, 0xB6, 0x00, 0x40, 0xB7, 0x01, 0x00, 0xB6, 0x00, 0x41, 0xB7, 0x01, 0x01});
  p.emit({0xB6, 0x00, 0x40, 0xB7, 0x01, 0x02, 0x1C, 0xEF, 0x20, 0xFE});
  p.at(0xE040).emit(M6809Inc(kIrqCount)).emit({0x3B});
  p.at(0xFFF8).emit({0xE0, 0x40});
  p.at(0xFFFE).emit({0xE0, 0x00});
  return p.bytes;
}

struct Wsg6809Test : boardtest::BoardTest {
  void Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    std::vector<uint8_t> wave(256, 0);
    wave[0] = 0x05;
    wave[1] = 0x1A;
    wave[200] = 0x42;
    ASSERT_TRUE(StartTitle("namco", "wsg6809", "w68fix", {{"code.bin", M6809Program()}, {"wave.bin", wave}},
                           {{"code", "code.bin", 0}, {"pcm", "wave.bin", 0}}, options));
    ASSERT_NE(d(), nullptr);
  }
  WSG6809Driver* d() { return driver<WSG6809Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
};

TEST_F(Wsg6809Test, StartUpHandshakesBySequenceType) {
  struct Case {
    int32_t seq;
    uint8_t first, between, second;  // reads of 0x40, 0x41, 0x40
    // Gaplus and Motos fall back to type 0 once their handshake is done, while Phozon and Super
    // Pac-Man keep theirs. Motos also answers the two reads of 0x40 differently, 0x43 and then
    // 0x47, so the order of reads matters.
    int32_t seq_after;
  } cases[] = {
      {0, 0x99, 0x98, 0x99, 0},
      {WSG6809Driver::kSeqGaplus, 0x11, 0x98, 0x11, 0},
      {WSG6809Driver::kSeqMotos, 0x43, 0x4B, 0x47, 0},
      {WSG6809Driver::kSeqPhozon, 0x99, 0x00, 0x99, WSG6809Driver::kSeqPhozon},
      {WSG6809Driver::kSeqSuperPacman, 0x00, 0x00, 0x00, WSG6809Driver::kSeqSuperPacman},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    Open({{"seq_type", c.seq}});
    EXPECT_EQ(At(0x0100), c.first);
    EXPECT_EQ(At(0x0101), c.between);
    EXPECT_EQ(At(0x0102), c.second);
    EXPECT_EQ(d()->GetSeqType(), c.seq_after);
  }
}

// With the type back at 0 after the handshake, Stop sets the partner to 1. Request 3 has its flag
// at 0x40 + 3 and its partner 0x20 above, at 0x63.
TEST_F(Wsg6809Test, GaplusStopSetsPartnersOnceItsHandshakeIsDone) {
  Open({{"seq_type", WSG6809Driver::kSeqGaplus}});
  EXPECT_TRUE(d()->Play(0x03));
  EXPECT_EQ(At(0x43), 1);
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(At(0x43), 0);
  EXPECT_EQ(At(0x63), 1);
}

TEST_F(Wsg6809Test, StopPairsBySequenceType) {
  struct Case {
    int32_t seq;
    uint16_t flag, partner;
    uint8_t value;
  } cases[] = {
      {WSG6809Driver::kSeqPacAndPal, 0x45, 0x65, 0},
      {WSG6809Driver::kSeqPhozon, 0x55, 0x75, 0},  // Phozon's requests start at 0x50
      {WSG6809Driver::kSeqPhozon, 0x65, 0x85, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Open({{"seq_type", c.seq}});
    // Turns the flag address back into a code: 0x65 is request 0x15 on Phozon, 0x45 is request 5
    // on Pac & Pal.
    d()->Play(c.flag - (c.seq == WSG6809Driver::kSeqPhozon ? 0x50 : 0x40));
    EXPECT_EQ(At(c.flag), 1);
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(At(c.flag), 0);
    EXPECT_EQ(At(c.partner), c.value);
  }
}

// The driver raises the counter byte in the image itself; the handler's count stays 0 although the
// program has cleared its interrupt mask.
TEST_F(Wsg6809Test, SuperPacmanCountsTicksWithoutInterrupts) {
  Open({{"seq_type", WSG6809Driver::kSeqSuperPacman}});
  Render(1.0);
  EXPECT_NEAR(At(WSG6809Driver::kTickCounter), 60, 1);
  EXPECT_EQ(At(kIrqCount), 0);
}

// The address decides, not the data: a write of 0x00 enables and one of 0xFF disables.
TEST_F(Wsg6809Test, IrqEnableAddressHoldsTheInterruptUntilWritten) {
  Open({{"irq_enable_addr", 0x2000}, {"irq_disable_addr", 0x2001}});
  EXPECT_FALSE(d()->IrqEnabled());
  Render(0.5);
  EXPECT_EQ(At(kIrqCount), 0);
  cpumem_write8(0x2000, 0x00);
  EXPECT_TRUE(d()->IrqEnabled());
  Render(0.5);
  EXPECT_NEAR(At(kIrqCount), 30, 1);
  cpumem_write8(0x2001, 0xFF);
  EXPECT_FALSE(d()->IrqEnabled());
}

TEST_F(Wsg6809Test, SoundEnablePairAndWaveRomPacking) {
  Open({{"snd_enable_addr", 0x2006}});
  EXPECT_TRUE(d()->IrqEnabled());  // no enable address: on from the start
  // The low nibbles of two bytes are packed into one, the first on top: 0x05 and 0x1A give 0x5A,
  // and the 1 is dropped.
  EXPECT_EQ(d()->GetWaveRom()[0], 0x5A);
  EXPECT_EQ(d()->GetWaveRom()[200], 0x42);  // the upper half keeps its bytes
  EXPECT_TRUE(d()->GetWave()->IsEnabled());
  // The option names the lower address of a pair: a write there turns the C30 off, and one to the
  // next address turns it on.
  cpumem_write8(0x2006, 0xFF);
  EXPECT_FALSE(d()->GetWave()->IsEnabled());
  cpumem_write8(0x2007, 0x00);
  EXPECT_TRUE(d()->GetWave()->IsEnabled());
  // The chip's registers take writes at 0x0000-0x003F; the image does not.
  cpumem_write8(0x0005, 0x0C);
  uint8_t regs[ssC30::kRegisterSize] = {};
  d()->GetWave()->DumpRegisters(regs, sizeof regs, 0);
  EXPECT_EQ(regs[5], 0x0C);
  EXPECT_EQ(At(0x0005), 0);
}

}  // namespace
