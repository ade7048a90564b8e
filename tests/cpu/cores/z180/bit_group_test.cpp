// The bit group after CB and its indexed forms DD CB d op / FD CB d op:
// results, every flag bit, cycles, refresh steps, the register copies of
// the indexed forms and the addresses they reach.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

using Z180BitGroup = core_test;

enum class where { B, A, HL };  // the operand: register B, register A, or the byte at HL

TEST_F(Z180BitGroup, ResultsFlagsAndCycles) {
  const struct {
    const char* what;
    uint8_t op;
    where at;
    uint8_t operand;
    uint8_t f;
    uint8_t result;
    uint8_t result_f;
    int cycles;
  } cases[] = {
      {"RLC B", 0x00, where::B, 0x80, 0x00, 0x01, 0x01, 7},
      {"RRC B", 0x08, where::B, 0x01, 0x00, 0x80, 0x81, 7},
      {"RL B, C clear", 0x10, where::B, 0x80, 0x00, 0x00, 0x45, 7},
      {"RL B takes C in", 0x10, where::B, 0x00, 0x01, 0x01, 0x00, 7},
      {"RR A with C", 0x1F, where::A, 0x01, 0x01, 0x80, 0x81, 7},
      {"SLA B", 0x20, where::B, 0x88, 0x00, 0x10, 0x01, 7},
      {"SRA B 80h", 0x28, where::B, 0x80, 0x00, 0xC0, 0x84, 7},
      {"SRA B 01h", 0x28, where::B, 0x01, 0x00, 0x00, 0x45, 7},
      {"SLL B", 0x30, where::B, 0x80, 0x00, 0x01, 0x01, 7},
      {"SLL A", 0x37, where::A, 0x00, 0x00, 0x01, 0x00, 7},
      {"SRL B", 0x38, where::B, 0x01, 0x00, 0x00, 0x45, 7},
      {"SRL B keeps F5 F3 of the result", 0x38, where::B, 0x50, 0xFF, 0x28, 0x2C, 7},
      {"RLC (HL)", 0x06, where::HL, 0x81, 0x00, 0x03, 0x05, 13},
      {"SLL (HL)", 0x36, where::HL, 0x7F, 0x00, 0xFF, 0xAC, 13},
      {"BIT 7,(HL) with C", 0x7E, where::HL, 0x80, 0x01, 0x80, 0x91, 9},
      {"BIT 5,(HL)", 0x6E, where::HL, 0x20, 0x00, 0x20, 0x30, 9},
      {"BIT 5,(HL) clear", 0x6E, where::HL, 0xDF, 0x00, 0xDF, 0x54, 9},
      {"BIT 3,B", 0x58, where::B, 0x08, 0x00, 0x08, 0x18, 6},
      {"BIT 0,A keeps C, clears N", 0x47, where::A, 0xFE, 0x03, 0xFE, 0x55, 6},
      {"RES 7,(HL)", 0xBE, where::HL, 0xFF, 0xC5, 0x7F, 0xC5, 13},
      {"SET 0,B", 0xC0, where::B, 0x00, 0x42, 0x01, 0x42, 7},
      {"SET 6,A", 0xF7, where::A, 0x00, 0x00, 0x40, 0x00, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, {0xCB, c.op});
    set_reg(Z180_HL, 0x4000);
    set_reg(Z180_BC, c.at == where::B ? c.operand << 8 : 0);
    set_reg(Z180_AF, (c.at == where::A ? c.operand << 8 : 0) | c.f);
    set_reg(Z180_R, 0);
    b[0x4000] = c.at == where::HL ? c.operand : 0x00;
    EXPECT_EQ(step(), c.cycles);
    const int64_t result = c.at == where::B ? reg(Z180_BC) >> 8 : c.at == where::A ? reg(Z180_AF) >> 8 : b[0x4000];
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reg(Z180_AF) & 0xFF, c.result_f) << std::hex << (reg(Z180_AF) & 0xFF);
    EXPECT_EQ(reg(Z180_R), 2);
    EXPECT_EQ(reg(Z180_PC), 0x102);
    EXPECT_EQ(reg(Z180_HL), 0x4000);
  }
}

TEST_F(Z180BitGroup, MemoryFormsReadOnceAndWriteOnce) {
  b.log_accesses(0x4000, 0x4FFF);
  const struct {
    uint8_t op;
    std::vector<memory_access> expected;
  } cases[] = {
      {0x06, {{'r', 0x4000, 0x81}, {'w', 0x4000, 0x03}}},  // RLC (HL)
      {0x46, {{'r', 0x4000, 0x81}}},                        // BIT 0,(HL)
      {0xC6, {{'r', 0x4000, 0x81}, {'w', 0x4000, 0x81}}},  // SET 0,(HL) writes even when nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "CB " << std::hex << int{c.op});
    b[0x4000] = 0x81;
    program(0x100, {0xCB, c.op});
    set_reg(Z180_HL, 0x4000);
    accesses.clear();
    step();
    EXPECT_EQ(accesses, c.expected);
  }
}

// DD CB d op: the result at (IX+d) and, for a register slot, in that
// register too; H and L are the registers themselves.
TEST_F(Z180BitGroup, IndexedFormsCopyTheirResultIntoTheSlotRegister) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t before;
    uint8_t after;
    int reg_number;  // the register pair that takes a copy, or 0
    int64_t pair_after;
  } cases[] = {
      {"DD CB d 00: RLC (IX+d),B", {0xDD, 0xCB, 0x05, 0x00}, 0x80, 0x01, Z180_BC, 0x0100},
      {"DD CB d 06: RLC (IX+d)", {0xDD, 0xCB, 0x05, 0x06}, 0x80, 0x01, 0, 0},
      {"FD CB d BD: RES 7,(IY+d),L", {0xFD, 0xCB, 0x05, 0xBD}, 0xFF, 0x7F, Z180_HL, 0x007F},
      {"DD CB d FC: SET 7,(IX+d),H", {0xDD, 0xCB, 0x05, 0xFC}, 0x01, 0x81, Z180_HL, 0x8100},
      {"FD CB d 37: SLL (IY+d),A", {0xFD, 0xCB, 0x05, 0x37}, 0x40, 0x81, Z180_AF, 0x8184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_IX, 0x3000);
    set_reg(Z180_IY, 0x3000);
    for (int p : {Z180_AF, Z180_BC, Z180_DE, Z180_HL}) set_reg(p, 0);
    set_reg(Z180_R, 0);
    b[0x3005] = c.before;
    EXPECT_EQ(step(), 19);
    EXPECT_EQ(b[0x3005], c.after);
    for (int p : {Z180_BC, Z180_DE, Z180_HL}) {
      if (p != c.reg_number) {
        EXPECT_EQ(reg(p), 0) << "pair " << p;
      }
    }
    if (c.reg_number) {
      EXPECT_EQ(reg(c.reg_number), c.pair_after);
    }
    EXPECT_EQ(reg(Z180_IX), 0x3000);
    EXPECT_EQ(reg(Z180_IY), 0x3000);
    EXPECT_EQ(reg(Z180_R), 3);
    EXPECT_EQ(reg(Z180_PC), 0x104);
  }
}

// Indexed BIT: F5 and F3 from bits 13 and 11 of the address; every slot is
// the memory slot and changes no register.
TEST_F(Z180BitGroup, IndexedBitTakesF5AndF3FromTheAddress) {
  const struct {
    uint8_t op;
    uint16_t ea;
    uint8_t value;
    uint8_t result_f;
  } cases[] = {
      {0x46, 0x2800, 0x01, 0x38},  // BIT 0: 2800h has bits 13 and 11
      {0x40, 0x2800, 0x01, 0x38},  // the B slot behaves alike
      {0x5E, 0x0000, 0x08, 0x10},  // BIT 3 on 08h at 0000h: no F3
      {0x7E, 0x0800, 0x00, 0x5C},  // BIT 7 on 00h at 0800h: Z PV, F3 from the address
      {0x7F, 0x0800, 0x80, 0x98},  // BIT 7 set, A slot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "DD CB d " << std::hex << int{c.op} << " at " << c.ea);
    program(0x100, {0xDD, 0xCB, 0x10, c.op});
    set_reg(Z180_IX, c.ea - 0x10);
    set_reg(Z180_AF, 0x1200);
    set_reg(Z180_BC, 0x3456);
    b[c.ea] = c.value;
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(reg(Z180_AF), 0x1200 | c.result_f) << std::hex << reg(Z180_AF);
    EXPECT_EQ(reg(Z180_BC), 0x3456);
    EXPECT_EQ(b[c.ea], c.value);
  }
}

TEST_F(Z180BitGroup, IndexedAddressesWrapAtSixtyFourKilobytes) {
  // IX FFF0h + 20h reaches 0010h; IY 0005h - 128 reaches FF85h.
  program(0x100, {0xDD, 0xCB, 0x20, 0xC6, 0xFD, 0xCB, 0x80, 0xCE});
  set_reg(Z180_IX, 0xFFF0);
  set_reg(Z180_IY, 0x0005);
  step();
  step();
  EXPECT_EQ(b[0x0010], 0x01);
  EXPECT_EQ(b[0xFF85], 0x02);
}

TEST_F(Z180BitGroup, MemoryFormsGoThroughThePageBases) {
  // Bank area from page 1, based at 20000h: logical 1234h is physical 21234h.
  set_io(Z180_CBAR, 0xF1);
  set_io(Z180_BBR, 0x20);
  program(0x100, {0xCB, 0xC6, 0xDD, 0xCB, 0x01, 0xCE});
  set_reg(Z180_HL, 0x1234);
  set_reg(Z180_IX, 0x1234);
  step();
  step();
  EXPECT_EQ(b[0x21234], 0x01);
  EXPECT_EQ(b[0x21235], 0x02);
  EXPECT_EQ(b[0x01234], 0x00);
}

TEST_F(Z180BitGroup, ReplacedTablesChargeTheNextInstruction) {
  static uint8_t twos[256];
  std::fill(std::begin(twos), std::end(twos), uint8_t{2});
  program(0x100, {0xCB, 0x00, 0xDD, 0xCB, 0x00, 0x00});
  set_reg(Z180_IX, 0x4000);
  set_cycle_table(Z180_TABLE_CB, twos);
  set_cycle_table(Z180_TABLE_XYCB, twos);
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(step(), 2);
  set_cycle_table(Z180_TABLE_CB, nullptr);
  set_cycle_table(Z180_TABLE_XYCB, nullptr);
}

TEST_F(Z180BitGroup, DefaultCycleTablesFollowGroupAndSlot) {
  const uint8_t* cb = cycle_table(Z180_TABLE_CB);
  const uint8_t* xycb = cycle_table(Z180_TABLE_XYCB);
  for (int op = 0; op < 256; ++op) {
    const bool bit = (op >> 6) == 1;
    const bool memory = (op & 7) == 6;
    EXPECT_EQ(cb[op], bit ? (memory ? 9 : 6) : (memory ? 13 : 7)) << op;
    EXPECT_EQ(xycb[op], bit ? 15 : 19) << op;
  }
}

}  // namespace
