// The NES player's 6502: cycle counts (base table, extra read cycles,
// branches), binary-only arithmetic, undocumented opcodes, interrupts, the
// run budget and the bus's range dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "tests/players/nesgb/flat_bus.h"

namespace {

using flatbus::Put;
using flatbus::Reset;
using flatbus::Step;

class NsfCpuTest : public ::testing::Test {
 protected:
  void SetUp() override { flatbus::Install(); }
  NsfCpu& cpu = nsf_cpu();
};

// The published NMOS 6502 base counts, one row of 16 opcodes per line
// (undocumented opcodes as commonly published; 0x00 BRK listed as 7).
const char* const kPublishedNmos[16] = {
    "7628335532224466", "2528446624274477", "6628335542224466", "2528446624274477",
    "6628335532223466", "2528446624274477", "6628335542225466", "2528446624274477",
    "2626333322224444", "2626444425255555", "2626333322224444", "2525444424244444",
    "2628335522224466", "2528446624274477", "2628335522224466", "2528446624274477",
};

TEST_F(NsfCpuTest, EveryOpcodeSpendsItsPublishedBaseCount) {
  // Branches are set up not to be taken; operands point at zero page 0,
  // so no extra cycle applies.
  for (int op = 1; op < 256; ++op) {
    flatbus::Install();
    Put(0x0300, {uint8_t(op), 0x00, 0x00});
    uint32_t p = 0x24;
    switch (op) {
      case 0x10: p |= 0x80; break;  // BPL with N
      case 0x50: p |= 0x40; break;  // BVC with V
      case 0x90: p |= 0x01; break;  // BCC with C
      case 0xD0: p |= 0x02; break;  // BNE with Z
      default: break;
    }
    Reset(0x0300, 0, 0, 0, p);
    const uint32_t expected = uint32_t(kPublishedNmos[op >> 4][op & 15] - '0');
    EXPECT_EQ(Step(), expected) << "opcode " << std::hex << op;
  }
}

TEST_F(NsfCpuTest, BrkCountsNothingItselfAndSevenWhenServed) {
  Put(0xFFFE, {0x00, 0x05});
  Put(0x0300, {0x00, 0xEE});  // BRK, padding byte
  Put(0x0500, {0xEA, 0x40});  // NOP, RTI
  Reset(0x0300, 0, 0, 0, 0x21);
  cpu.cycles = 0;
  nsf_cpu_run(1);  // BRK (0) + service (7) + NOP (2), one cycle of budget
  EXPECT_EQ(cpu.cycles, 8u);
  EXPECT_EQ(cpu.pc, 0x0501u);
  EXPECT_EQ(flatbus::memory[0x1FF], 0x03);  // return address: past the padding byte
  EXPECT_EQ(flatbus::memory[0x1FE], 0x02);
  EXPECT_EQ(flatbus::memory[0x1FD], 0x31);  // P with B and bit 5
  EXPECT_TRUE(cpu.p & NSF_FLAG_I);
  Step();  // RTI
  EXPECT_EQ(cpu.pc, 0x0302u);
  EXPECT_EQ(cpu.p, 0x31u);  // the pulled byte, unchanged
}

struct CycleCase {
  const char* name;
  uint32_t at;
  std::vector<uint8_t> code;
  uint32_t x, y, p;
  uint32_t cycles;
  uint32_t next_pc;
};

TEST_F(NsfCpuTest, ExtraCyclesFollowTheOperandBytesAndBranchTargets) {
  const CycleCase cases[] = {
      // Operand bytes at 0x80FF-0x8100: one more, whatever X.
      {"lda abs,x operands straddle, x 0", 0x80FE, {0xBD, 0xF0, 0x12}, 0x00, 0, 0x24, 5, 0x8101},
      {"lda abs,x operands straddle, x 0x20", 0x80FE, {0xBD, 0xF0, 0x12}, 0x20, 0, 0x24, 5, 0x8101},
      // The effective address crosses a page: no extra cycle.
      {"lda abs,x effective crossing", 0x8000, {0xBD, 0xF0, 0x12}, 0x20, 0, 0x24, 4, 0x8003},
      {"ldx abs,y operands straddle", 0x80FE, {0xBE, 0xF0, 0x12}, 0, 1, 0x24, 5, 0x8101},
      {"ldy abs,x operands straddle", 0x80FE, {0xBC, 0xF0, 0x12}, 1, 0, 0x24, 5, 0x8101},
      {"sbc abs,y operands straddle", 0x80FE, {0xF9, 0xF0, 0x12}, 0, 1, 0x24, 5, 0x8101},
      {"sta abs,x operands straddle", 0x80FE, {0x9D, 0xF0, 0x12}, 0, 0, 0x24, 5, 0x8101},
      {"inc abs,x operands straddle", 0x80FE, {0xFE, 0xF0, 0x12}, 0, 0, 0x24, 7, 0x8101},
      // ($10) holds 0x2000: Y 0xFF ends on 0x20FF, Y 0x100-... on 0x2100.
      {"lda (zp),y effective 0x20ff", 0x0300, {0xB1, 0x10}, 0, 0xFF, 0x24, 6, 0x0302},
      {"sta (zp),y effective 0x20ff", 0x0300, {0x91, 0x10}, 0, 0xFF, 0x24, 6, 0x0302},
      // BNE at 0x80FD: the next instruction is at 0x80FF.
      {"bne taken into the next page", 0x80FD, {0xD0, 0x06}, 0, 0, 0x24, 4, 0x8105},
      {"bne taken within the page", 0x80FD, {0xD0, 0xF1}, 0, 0, 0x24, 3, 0x80F0},
      {"bne not taken", 0x80FD, {0xD0, 0x06}, 0, 0, 0x26, 2, 0x80FF},
      // Undocumented: one byte, base count only.
      {"opcode 0x04", 0x9000, {0x04, 0x12}, 0, 0, 0x24, 3, 0x9001},
      {"nop", 0x9000, {0xEA}, 0, 0, 0x24, 2, 0x9001},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    flatbus::Install();
    Put(0x0010, {0x00, 0x20});
    size_t i = 0;
    for (uint8_t b : c.code) flatbus::memory[c.at + i++] = b;
    Reset(c.at, 0, c.x, c.y, c.p);
    EXPECT_EQ(Step(), c.cycles);
    EXPECT_EQ(cpu.pc, c.next_pc);
  }
  // ($10),Y = 0x2100: no extra cycle.
  flatbus::Install();
  Put(0x0010, {0x01, 0x20});
  Put(0x0300, {0xB1, 0x10});
  Reset(0x0300, 0, 0, 0xFF);
  EXPECT_EQ(Step(), 5u);
}

TEST_F(NsfCpuTest, UndocumentedOpcodesChangeNothingButThePc) {
  const uint8_t opcodes[] = {0x02, 0x03, 0x07, 0x0C, 0x1C, 0x80, 0x87, 0x8B, 0x9C, 0xA3, 0xA7, 0xAB, 0xCB, 0xEB, 0xFF};
  for (uint8_t op : opcodes) {
    SCOPED_TRACE(int(op));
    flatbus::Install();
    Put(0x0010, {0x34, 0x12});
    Put(0x0300, {op, 0x10, 0x00});
    Reset(0x0300, 0x5A, 0x01, 0x02, 0xE5);
    std::vector<uint8_t> before(flatbus::memory, flatbus::memory + 0x10000);
    Step();
    EXPECT_EQ(cpu.pc, 0x0301u);
    EXPECT_EQ(cpu.a, 0x5Au);
    EXPECT_EQ(cpu.x, 0x01u);
    EXPECT_EQ(cpu.y, 0x02u);
    EXPECT_EQ(cpu.p, 0xE5u);
    EXPECT_EQ(cpu.s, 0xFFu);
    EXPECT_EQ(std::memcmp(before.data(), flatbus::memory, before.size()), 0);
  }
}

TEST_F(NsfCpuTest, ArithmeticIsBinaryWhateverTheDecimalFlag) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;  // run to its end
    uint32_t a, p_mask, p;      // expected A and flags under the mask
  };
  const Case cases[] = {
      {"sed adc 09+01", {0xF8, 0x18, 0xA9, 0x09, 0x69, 0x01}, 0x0A, 0xC3, 0x00},
      {"sed sbc 10-01", {0xF8, 0x38, 0xA9, 0x10, 0xE9, 0x01}, 0x0F, 0xC3, 0x01},
      {"adc overflow 7f+01", {0x18, 0xA9, 0x7F, 0x69, 0x01}, 0x80, 0xC3, 0xC0},
      {"adc carry ff+01", {0x18, 0xA9, 0xFF, 0x69, 0x01}, 0x00, 0xC3, 0x03},
      {"sbc borrow 00-01", {0x38, 0xA9, 0x00, 0xE9, 0x01}, 0xFF, 0xC3, 0x80},
      {"sbc overflow 80-01", {0x38, 0xA9, 0x80, 0xE9, 0x01}, 0x7F, 0xC3, 0x41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flatbus::Install();
    size_t i = 0;
    for (uint8_t b : c.code) flatbus::memory[0x0300 + i++] = b;
    Reset(0x0300);
    while (cpu.pc < 0x0300 + c.code.size()) Step();
    EXPECT_EQ(cpu.a, c.a);
    EXPECT_EQ(cpu.p & c.p_mask, c.p);
  }
}

TEST_F(NsfCpuTest, IrqWaitsForClearedInterruptMaskAndClearsB) {
  Put(0xFFFE, {0x00, 0x05});
  Put(0x0300, {0x78, 0xEA, 0xEA, 0x58, 0xEA});  // SEI, NOP, NOP, CLI, NOP
  Put(0x0500, {0xEA});
  Reset(0x0300, 0, 0, 0, 0x30);
  Step();  // SEI
  nsf_cpu_raise_irq();
  for (uint32_t pc : {0x0302u, 0x0303u, 0x0304u}) {
    Step();
    EXPECT_EQ(cpu.pc, pc);
  }
  EXPECT_EQ(cpu.requests, NSF_REQUEST_IRQ);
  // Taken at the first boundary after CLI, before the NOP at 0x0304.
  EXPECT_EQ(Step(), 7u + 2u);
  EXPECT_EQ(cpu.pc, 0x0501u);
  EXPECT_EQ(cpu.requests, 0u);
  EXPECT_EQ(flatbus::memory[0x1FF], 0x03);
  EXPECT_EQ(flatbus::memory[0x1FE], 0x04);
  EXPECT_EQ(flatbus::memory[0x1FD], 0x20);  // B cleared, bit 5 set
  EXPECT_TRUE(cpu.p & NSF_FLAG_I);
}

TEST_F(NsfCpuTest, AddressingWrapsWhereThe6502Does) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t x, y;
    uint32_t a;  // loaded value
  };
  // 0x0010 = 0x11 (zero page) and 0x0110 = 0x99 (page 1); pointers at 0xFF/0x00.
  const Case cases[] = {
      {"lda zp,x wraps in page 0", {0xB5, 0xF0}, 0x20, 0, 0x11},
      {"ldx zp,y wraps in page 0", {0xB6, 0xF0}, 0, 0x20, 0x11},
      {"lda (zp,x) pointer wraps", {0xA1, 0xFF}, 0x00, 0, 0x42},
      {"lda (zp),y pointer high byte from 0x00", {0xB1, 0xFF}, 0, 0x00, 0x42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flatbus::Install();
    flatbus::memory[0x0010] = 0x11;
    flatbus::memory[0x0110] = 0x99;
    flatbus::memory[0x00FF] = 0x34;  // pointer low
    flatbus::memory[0x0000] = 0x12;  // pointer high
    flatbus::memory[0x0100] = 0x56;  // not the pointer's high byte
    flatbus::memory[0x1234] = 0x42;
    size_t i = 0;
    for (uint8_t b : c.code) flatbus::memory[0x0300 + i++] = b;
    Reset(0x0300, 0, c.x, c.y);
    Step();
    EXPECT_EQ(c.code[0] == 0xB6 ? cpu.x : cpu.a, c.a);
  }

  // JMP (0x12FF) takes its high byte from 0x1200.
  flatbus::Install();
  Put(0x12FF, {0x34});
  Put(0x1200, {0x12});
  Put(0x1300, {0x56});
  Put(0x0300, {0x6C, 0xFF, 0x12});
  Reset(0x0300);
  EXPECT_EQ(Step(), 5u);
  EXPECT_EQ(cpu.pc, 0x1234u);
}

TEST_F(NsfCpuTest, JsrAndRtsUseTheLastOperandByte) {
  Put(0x0300, {0x20, 0x00, 0x04});  // JSR 0x0400
  Put(0x0400, {0x60});              // RTS
  Reset(0x0300);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(cpu.pc, 0x0400u);
  EXPECT_EQ(flatbus::memory[0x1FF], 0x03);
  EXPECT_EQ(flatbus::memory[0x1FE], 0x02);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(cpu.pc, 0x0303u);
}

TEST_F(NsfCpuTest, PhpPushesBreakAndBit5AndPlpTakesTheByteAsIs) {
  Put(0x0300, {0x08, 0x68, 0xA9, 0xC3, 0x48, 0x28});  // PHP PLA LDA #C3 PHA PLP
  Reset(0x0300, 0, 0, 0, 0x01);
  Step();
  Step();
  EXPECT_EQ(cpu.a, 0x31u);
  Step();
  Step();
  Step();
  EXPECT_EQ(cpu.p, 0xC3u);
}

TEST_F(NsfCpuTest, RunBudgetCarriesTheExcessAndStopsAtTheTrap) {
  Put(0x0300, {0xAD, 0x00, 0x02, 0xAD, 0x00, 0x02, 0x4C, 0x06, 0x03});  // LDA abs x2, JMP *
  Reset(0x0300);

  // A budget already spent at entry runs nothing.
  cpu.cycles = 10;
  EXPECT_EQ(nsf_cpu_run(5), 0);
  EXPECT_EQ(cpu.cycles, 5u);
  EXPECT_EQ(cpu.pc, 0x0300u);
  EXPECT_EQ(nsf_cpu_run(5), 0);
  EXPECT_EQ(cpu.cycles, 0u);
  EXPECT_EQ(cpu.pc, 0x0300u);

  // One cycle of budget runs a whole 4-cycle instruction; 3 are owed.
  EXPECT_EQ(nsf_cpu_run(1), 0);
  EXPECT_EQ(cpu.pc, 0x0303u);
  EXPECT_EQ(cpu.cycles, 3u);
  EXPECT_EQ(nsf_cpu_run(3), 0);
  EXPECT_EQ(cpu.pc, 0x0303u);

  // The trap ends the run and drops the rest of the budget.
  nsf_cpu_set_trap(0x0306);
  EXPECT_EQ(nsf_cpu_run(1000), 1);
  EXPECT_EQ(cpu.pc, 0x0306u);
  EXPECT_EQ(cpu.cycles, 0u);
}

uint8_t read_aa(uint32_t) { return 0xAA; }
uint8_t read_bb(uint32_t) { return 0xBB; }
uint8_t read_cc(uint32_t) { return 0xCC; }
uint32_t last_write = 0;
void write_log(uint32_t address, uint8_t value) { last_write = (address << 8) | value; }

TEST(NsfCpuBus, SecondRecordOnAPagePutsItBehindTheRangeDispatcher) {
  static NsfMemoryHandler apu_like[] = {{0x4000, 0x4017, read_aa, nullptr, nullptr}, {}};
  static NsfMemoryHandler stub_like[] = {{0x4100, 0x410F, read_bb, nullptr, nullptr}, {}};
  static NsfMemoryHandler overlap[] = {{0x4010, 0x4013, read_cc, nullptr, nullptr}, {}};
  static NsfMemoryHandler lone[] = {{0x2000, 0x2007, read_cc, nullptr, nullptr}, {}};
  static NsfMemoryHandler writes[] = {{0x5FF8, 0x5FFF, nullptr, write_log, nullptr}, {}};
  nsf_cpu_clear_handlers();
  nsf_cpu_add_read_handlers(apu_like);
  EXPECT_EQ(nsf_cpu_read(0x4050), 0xAA);  // alone: the whole page
  nsf_cpu_add_read_handlers(stub_like);
  nsf_cpu_add_read_handlers(overlap);
  nsf_cpu_add_read_handlers(lone);
  nsf_cpu_add_write_handlers(writes);

  EXPECT_EQ(nsf_cpu_read(0x4005), 0xAA);
  EXPECT_EQ(nsf_cpu_read(0x4011), 0xCC);  // the later record wins
  EXPECT_EQ(nsf_cpu_read(0x4105), 0xBB);
  EXPECT_EQ(nsf_cpu_read(0x4050), 0x00);  // no record: 0
  EXPECT_EQ(nsf_cpu_read(0x2008), 0xCC);  // a lone record serves the page
  EXPECT_EQ(nsf_cpu_read(0x2FFF), 0xCC);
  EXPECT_EQ(nsf_cpu_read(0x3000), 0x00);
  nsf_cpu_write(0x5000, 0x12);  // a lone write record hears the page too
  EXPECT_EQ(last_write, 0x500012u);

  nsf_cpu_clear_handlers();
  EXPECT_EQ(nsf_cpu_read(0x4005), 0x00);
}

}  // namespace
