// The 053260 boards: the option-placed map and its bounds, the armed NMI,
// the host port, the Golfing Greats flag timer and the stop code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/parodius_driver.h"
#include "sound/chips/k053260.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct ParodiusTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  ParodiusDriver* StartAs(const char* type, const std::vector<uint8_t>& program,
                          const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("k53fix", {{"sound.bin", program}});
    Entry("konami", type, "k53fix", {{"code", "sound.bin"}}, options);
    return Start() ? driver<ParodiusDriver>() : nullptr;
  }
  uint16_t Word(uint16_t a) { return uint16_t(cpumem_read8(a) | cpumem_read8(a + 1) << 8); }
};

std::vector<uint8_t> IdleProgram(size_t size = 0x10000) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

// NMI handler (0066h) counting in the word at 0xF100; the main program
// idles with interrupts off.
std::vector<uint8_t> NmiCounter() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xF7, 0x18, 0xFE});
  p.at(0x0066).emit({0xE5, 0x2A, 0x00, 0xF1, 0x23, 0x22, 0x00, 0xF1, 0xE1, 0xED, 0x45});
  return p.bytes;
}

uint8_t OpmRegister(ssYM2151* opm, int reg) {
  uint8_t regs[256] = {};
  opm->DumpRegisters(regs, 256, 0);
  return regs[reg];
}

TEST_F(ParodiusTest, YmAddressAndMirrorPlaceTheYm2151) {
  struct Case {
    int opm_addr, opm_mirror;
    uint16_t written;  // address pair the program writes
    bool reaches;
  };
  const Case cases[] = {{0xF800, 0, 0xF800, true},
                        {0xF800, 0x100, 0xF900, true},
                        {0xF800, 0, 0xF900, false},
                        {0, 0x100, 0xF800, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opm_addr) + " + " + std::to_string(c.opm_mirror) + " at " +
                 std::to_string(c.written));
    ParodiusDriver* d = StartAs("053260", IdleProgram(), {{"opm_addr", c.opm_addr}, {"opm_mirror", c.opm_mirror}});
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetOpm(), nullptr);
    EXPECT_TRUE(InMixer(d->GetOpm()));  // made, started and mixed even when unmapped
    cpumem_write8(c.written, 0x20);
    cpumem_write8(c.written + 1, 0xC7);
    EXPECT_EQ(OpmRegister(d->GetOpm(), 0x20) == 0xC7, c.reaches);
  }
}

TEST_F(ParodiusTest, SeveralRequestsInASliceGiveOneNmiAHundredCyclesIn) {
  ParodiusDriver* d = StartAs("053260", NmiCounter());
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsNmiPending());
  cpumem_write8(0xFA00, 1);
  cpumem_write8(0xFA00, 2);
  cpumem_write8(0xFA00, 3);
  EXPECT_TRUE(d->IsNmiPending());
  EXPECT_EQ(Word(0xF100), 0);
  const uint64_t before = d->GetElapsedCycles();
  d->Update(0.001, 48000);
  EXPECT_EQ(Word(0xF100), 1);
  EXPECT_FALSE(d->IsNmiPending());
  EXPECT_NEAR(double(d->GetElapsedCycles() - before), 100.0 + 6000.0, 24.0);
  d->Update(0.001, 48000);
  EXPECT_EQ(Word(0xF100), 1);
}

TEST_F(ParodiusTest, PlayWritesTheHostPortAndStopPlaysTheStopCode) {
  ParodiusDriver* d = StartAs("053260", IdleProgram(), {{"stop", 0x80}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1FF));
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0xFC00), 0xFF);  // register 0, as the Z80 reads it
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  d->Play(3);
  cpumem_read8(0xFC08);  // registers 8 and up leave the line alone
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(cpumem_read8(0xFC00), 0x80);
}

TEST_F(ParodiusTest, OptionPlacedRangesStopAtTheTopOfTheMap) {
  std::vector<uint8_t> code = IdleProgram();
  code[0x0010] = 0x5A;
  ParodiusDriver* d = StartAs("053260", code, {{"ram_addr", 0xFF00}, {"ram_size", 0x1000}});
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xFF80, 0x11);
  EXPECT_EQ(d->GetImage()[0xFF80], 0x11);
  cpumem_write8(0x0010, 0x22);  // no wrap into the bottom of the map
  EXPECT_EQ(cpumem_read8(0x0010), 0x5A);
  EXPECT_EQ(d->GetImage()[0x0010], 0x00);
  // The 053260 at 0xFFE0 answers up to 0xFFFF only.
  d = StartAs("053260", code, {{"pcm_addr", 0xFFE0}});
  ASSERT_NE(d, nullptr);
  d->Play(0x45);
  EXPECT_EQ(cpumem_read8(0x0000), 0xF3);  // 0xFFE0 + 0 wrapped would be the chip
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(ParodiusTest, BankRegisterCountsThreeBits) {
  std::vector<uint8_t> code = IdleProgram(0x20000);
  for (size_t bank = 0; bank < 8; ++bank) code[bank * 0x4000 + 1] = uint8_t(0x10 + bank);
  code[1] = 0xFE;
  ParodiusDriver* d = StartAs("053260", code);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8001), 0x12);
  d = StartAs("053260", code, {{"bank_addr", 0xE000}});
  cpumem_write8(0xE000, 0x0B);
  EXPECT_EQ(cpumem_read8(0x8001), 0x13);
}

// LD A,(F080h) / RRCA / JR NC,loop / XOR A / LD (F080h),A / LD HL,(F100h) /
// INC HL / LD (F100h),HL / JR loop: counts the flag's settings.
TEST_F(ParodiusTest, GolfingGreatsSetsItsFlagEveryTwoMilliseconds) {
  Image p(0x8000);
  p.emit({0xF3, 0x3A, 0x80, 0xF0, 0x0F, 0x30, 0xFA, 0xAF, 0x32, 0x80, 0xF0, 0x2A, 0x00, 0xF1, 0x23, 0x22, 0x00,
          0xF1, 0x18, 0xED});
  ParodiusDriver* d = StartAs("glfgreat", p.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpm(), nullptr);
  EXPECT_EQ(d->GetPcmSize(), 0x100000u);
  const uint16_t first = Word(0xF100);
  Render(0.2);
  EXPECT_NEAR(Word(0xF100) - first, 100, 2);
  // Play flips register 1 of the host port and pulses the interrupt.
  const uint8_t before = d->GetPcm()->Read(1);
  d->Play(0x21);
  EXPECT_EQ(d->GetPcm()->Read(1), uint8_t(~before));
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read8(0xF800), 0x21);
}

TEST_F(ParodiusTest, PcmSizeIsBounded) {
  const std::pair<int, size_t> cases[] = {{0, 0}, {-1, 0}, {0x20000, 0x20000}, {0x7FFFFFFF, 0x1000000}};
  for (const auto& [option, size] : cases) {
    ParodiusDriver* d = StartAs("053260", IdleProgram(), {{"pcm_size", option}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPcmSize(), size) << option;
  }
}

}  // namespace
