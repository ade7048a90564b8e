// The index forms after DD and FD: addresses, the halves of IX and IY,
// flags, the order of memory accesses, cycles and refresh steps, the bytes
// on which the prefix does nothing, and runs of prefixes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

using Z180IndexGroup = core_test;

TEST_F(Z180IndexGroup, DisplacementIsSignedAndTheSumWraps) {
  const struct {
    uint16_t ix;
    uint8_t d;
    uint16_t address;
  } cases[] = {
      {0xFFF0, 0x20, 0x0010},
      {0x0005, 0xFB, 0x0000},
      {0x0005, 0x80, 0xFF85},
      {0x1234, 0x7F, 0x12B3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.ix << " + " << int{c.d});
    b[c.address] = 0xA5;
    program(0x100, {0xDD, 0x7E, c.d, 0xFD, 0x77, c.d});  // LD A,(IX+d); LD (IY+d),A
    set_reg(Z180_IX, c.ix);
    set_reg(Z180_IY, c.ix);
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(reg(Z180_AF) >> 8, 0xA5);
    set_reg(Z180_AF, 0x5A00);
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(b[c.address], 0x5A);
  }
}

TEST_F(Z180IndexGroup, IndexedLoadsUseTheRealHAndL) {
  b[0x4003] = 0x77;
  program(0x100, {0xDD, 0x36, 0x02, 0x99,    // LD (IX+2),99h: d first, then n
                  0xDD, 0x66, 0x03,          // LD H,(IX+3)
                  0xDD, 0x74, 0x04,          // LD (IX+4),H
                  0xFD, 0x6E, 0x03,          // LD L,(IY+3)
                  0xFD, 0x75, 0x05});        // LD (IY+5),L
  set_reg(Z180_IX, 0x4000);
  set_reg(Z180_IY, 0x4000);
  const int cycles[] = {15, 14, 15, 14, 15};
  for (int n : cycles) EXPECT_EQ(step(), n);
  EXPECT_EQ(b[0x4002], 0x99);
  EXPECT_EQ(reg(Z180_HL), 0x7777);
  EXPECT_EQ(b[0x4004], 0x77);
  EXPECT_EQ(b[0x4005], 0x77);
  EXPECT_EQ(reg(Z180_IX), 0x4000);
  EXPECT_EQ(reg(Z180_IY), 0x4000);
}

TEST_F(Z180IndexGroup, HalvesLoadAndAddLikeRegisters) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t ix, iy, af, bc;
    int64_t result_ix, result_iy, result_af, result_bc;
  } cases[] = {
      {"LD B,IXH", {0xDD, 0x44}, 0x1234, 0, 0, 0, 0x1234, 0, 0, 0x1200},
      {"LD IYL,A", {0xFD, 0x6F}, 0, 0x1234, 0x5600, 0, 0, 0x1256, 0x5600, 0},
      {"LD IXH,IXL", {0xDD, 0x65}, 0x1234, 0, 0, 0, 0x3434, 0, 0, 0},
      {"LD IYL,IYH", {0xFD, 0x6C}, 0, 0x1234, 0, 0, 0, 0x1212, 0, 0},
      {"LD IXH,n", {0xDD, 0x26, 0xAB}, 0x1234, 0, 0, 0, 0xAB34, 0, 0, 0},
      {"LD IXL,n", {0xDD, 0x2E, 0xAB}, 0x1234, 0, 0, 0, 0x12AB, 0, 0, 0},
      {"ADD A,IXH", {0xDD, 0x84}, 0x0100, 0, 0xFF00, 0, 0x0100, 0, 0x0051, 0},
      {"CP IYL keeps A", {0xFD, 0xBD}, 0, 0x0010, 0x3800, 0, 0, 0x0010, 0x382A, 0},
      {"SUB (IX+d)", {0xDD, 0x96, 0x00}, 0x4000, 0, 0x0000, 0, 0x4000, 0, 0xFFBB, 0},
      {"INC IXH 7Fh", {0xDD, 0x24}, 0x7F00, 0, 0x0001, 0, 0x8000, 0, 0x0095, 0},
      {"DEC IXL 00h", {0xDD, 0x2D}, 0x1200, 0, 0x0001, 0, 0x12FF, 0, 0x00BB, 0},
      {"INC IY wraps, flags kept", {0xFD, 0x23}, 0, 0xFFFF, 0x00FF, 0, 0, 0x0000, 0x00FF, 0},
      {"DEC IX wraps", {0xDD, 0x2B}, 0x0000, 0, 0, 0, 0xFFFF, 0, 0, 0},
      {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, 0, 0, 0, 0, 0x1234, 0, 0, 0},
      {"LD SP,IX then nothing else", {0xDD, 0xF9}, 0x4321, 0, 0, 0, 0x4321, 0, 0, 0},
  };
  b[0x4000] = 0x01;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_IX, c.ix);
    set_reg(Z180_IY, c.iy);
    set_reg(Z180_AF, c.af);
    set_reg(Z180_BC, c.bc);
    set_reg(Z180_R, 0);
    step();
    EXPECT_EQ(reg(Z180_IX), c.result_ix);
    EXPECT_EQ(reg(Z180_IY), c.result_iy);
    EXPECT_EQ(reg(Z180_AF), c.result_af) << std::hex << reg(Z180_AF);
    EXPECT_EQ(reg(Z180_BC), c.result_bc);
    EXPECT_EQ(reg(Z180_R), 3);
    EXPECT_EQ(reg(Z180_PC), 0x100 + c.bytes.size());
  }
}

TEST_F(Z180IndexGroup, AddIndexSetsHAndCAndKeepsSZPV) {
  const struct {
    std::vector<uint8_t> bytes;
    uint16_t x, rr;
    uint8_t f;
    uint16_t result;
    uint8_t result_f;
  } cases[] = {
      {{0xDD, 0x19}, 0x0FFF, 0x0001, 0xC4, 0x1000, 0xD4},  // ADD IX,DE
      {{0xFD, 0x19}, 0x0FFF, 0x0001, 0x2A, 0x1000, 0x10},  // ADD IY,DE: N F5 F3 cleared
      {{0xDD, 0x29}, 0x8000, 0x0000, 0x00, 0x0000, 0x01},  // ADD IX,IX
      {{0xFD, 0x39}, 0xF000, 0x1000, 0x00, 0x0000, 0x01},  // ADD IY,SP
  };
  for (const auto& c : cases) {
    program(0x100, c.bytes);
    set_reg(Z180_IX, c.x);
    set_reg(Z180_IY, c.x);
    set_reg(Z180_DE, c.rr);
    set_reg(Z180_SP, c.rr);
    set_reg(Z180_HL, 0x5555);
    set_reg(Z180_AF, c.f);
    EXPECT_EQ(step(), 10);
    EXPECT_EQ(reg(c.bytes[0] == 0xDD ? Z180_IX : Z180_IY), c.result);
    EXPECT_EQ(reg(Z180_AF) & 0xFF, c.result_f) << std::hex << int{c.bytes[1]};
    EXPECT_EQ(reg(Z180_HL), 0x5555);
  }
}

TEST_F(Z180IndexGroup, MemoryAccessesInOrder) {
  // The pages of the stack and of both ends of the logical space; the
  // program runs from 2000h.
  b.log_accesses(0x7000, 0x7FFF);
  b.log_accesses(0x0000, 0x0FFF);
  b.log_accesses(0xF000, 0xFFFF);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<memory_access> expected;
  } cases[] = {
      {"EX (SP),IX", {0xDD, 0xE3},
       {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}, {'w', 0x7FFE, 0x34}, {'w', 0x7FFF, 0x12}}},
      {"PUSH IY", {0xFD, 0xE5}, {{'w', 0x7FFC, 0x34}, {'w', 0x7FFD, 0x12}}},
      {"POP IX", {0xDD, 0xE1}, {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}}},
      {"LD (FFFFh),IX wraps", {0xDD, 0x22, 0xFF, 0xFF}, {{'w', 0xFFFF, 0x34}, {'w', 0x0000, 0x12}}},
      {"LD IY,(7FFEh)", {0xFD, 0x2A, 0xFE, 0x7F}, {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}}},
      {"INC (IX+d)", {0xDD, 0x34, 0x10}, {{'r', 0x7010, 0x00}, {'w', 0x7010, 0x01}}},
      {"LD (IX+d),n", {0xDD, 0x36, 0x11, 0x99}, {{'w', 0x7011, 0x99}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b.load(0x7FFE, {0x11, 0x22});
    b[0x7010] = 0;
    program(0x2000, c.bytes);
    set_reg(Z180_SP, 0x7FFE);
    set_reg(Z180_IX, c.bytes[1] == 0x34 || c.bytes[1] == 0x36 ? 0x7000 : 0x1234);
    set_reg(Z180_IY, 0x1234);
    accesses.clear();
    step();
    EXPECT_EQ(accesses, c.expected);
  }
}

TEST_F(Z180IndexGroup, JumpAndStackPointerTakeTheIndexRegister) {
  program(0x100, {0xFD, 0xE9});
  set_reg(Z180_IY, 0x2345);
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(reg(Z180_PC), 0x2345);
  program(0x100, {0xFD, 0xF9});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(reg(Z180_SP), 0x2345);
}

// Bytes that name no index register run the unprefixed instruction,
// charged from the index table, with two refresh steps.
TEST_F(Z180IndexGroup, PrefixIgnoredRunsTheUnprefixedInstruction) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int cycles;
    int r;
    uint16_t pc;
  } cases[] = {
      {"DD 00", {0xDD, 0x00}, 4, 2, 0x102},
      {"DD 01 nn loads BC", {0xDD, 0x01, 0x34, 0x12}, 4, 2, 0x104},
      {"DD 10 taken charges DJNZ's extra", {0xDD, 0x10, 0x10}, 4 + 2, 2, 0x113},
      {"FD C3 nn", {0xFD, 0xC3, 0x00, 0x20}, 4, 2, 0x2000},
      {"DD 76 halts on the 76 byte", {0xDD, 0x76}, 4, 2, 0x101},
      {"DD 64 changes nothing", {0xDD, 0x64}, 9, 3, 0x102},
      {"DD 6D changes nothing", {0xDD, 0x6D}, 9, 3, 0x102},
      {"FD 64 changes nothing", {0xFD, 0x64}, 9, 3, 0x102},
      {"DD DD 21 nn loads IX", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 16, 4, 0x105},
      {"DD FD 21 nn loads IY", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 16, 4, 0x105},
      {"FD DD 09 adds to IX", {0xFD, 0xDD, 0x09}, 14, 4, 0x103},
      {"DD ED 4C is MLT BC", {0xDD, 0xED, 0x4C}, 4 + 17, 3, 0x103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_AF, 0x0000);
    set_reg(Z180_BC, 0x0203);
    set_reg(Z180_IX, 0x1111);
    set_reg(Z180_IY, 0x2222);
    set_reg(Z180_HL, 0x3333);
    set_reg(Z180_R, 0);
    set_reg(Z180_HALT, 0);
    // With one cycle asked for, HALT burns nothing beyond its charge.
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(reg(Z180_R), c.r);
    EXPECT_EQ(reg(Z180_PC), c.pc);
  }
  EXPECT_EQ(reg(Z180_BC), 0x0006);  // MLT BC: 2 x 3
  program(0x100, {0xDD, 0x01, 0x34, 0x12});
  step();
  EXPECT_EQ(reg(Z180_BC), 0x1234);
  EXPECT_EQ(reg(Z180_IX), 0x1111);
  program(0x100, {0xDD, 0xFD, 0x21, 0x34, 0x12});
  step();
  EXPECT_EQ(reg(Z180_IY), 0x1234);
  EXPECT_EQ(reg(Z180_IX), 0x1111);
  program(0x100, {0xFD, 0xDD, 0x09});
  step();
  EXPECT_EQ(reg(Z180_IX), 0x1111 + 0x1234);  // + BC
  EXPECT_EQ(reg(Z180_IY), 0x1234);
  program(0x100, {0xDD, 0x64, 0xDD, 0x6D});
  set_reg(Z180_AF, 0x12D7);
  step();
  step();
  EXPECT_EQ(reg(Z180_IX), 0x2345);
  EXPECT_EQ(reg(Z180_AF), 0x12D7);
}

TEST_F(Z180IndexGroup, HaltAfterThePrefixRepeatsTheUnprefixedHalt) {
  program(0x100, {0xDD, 0x76});
  set_reg(Z180_R, 0);
  EXPECT_EQ(z180_execute(20), 4 + 18);  // 16 left after the charge: 6 refresh steps
  EXPECT_EQ(reg(Z180_HALT), 1);
  EXPECT_EQ(reg(Z180_PC), 0x101);
  EXPECT_EQ(reg(Z180_R), 2 + 6);
}

// A short run of prefixes is one instruction; a long one stops when the
// call's cycles are spent and resumes on the next call, costing in all what
// it costs in one.
TEST_F(Z180IndexGroup, ShortRunOfPrefixesIsOneInstruction) {
  for (int i = 0; i < 9; ++i) b[0x100 + i] = 0xFD;  // eight forgotten, then FD 21 nn
  b.load(0x109, {0x21, 0x34, 0x12});
  set_reg(Z180_PC, 0x100);
  set_reg(Z180_R, 0);
  EXPECT_EQ(step(), 8 * 4 + 12);
  EXPECT_EQ(reg(Z180_PC), 0x10C);
  EXPECT_EQ(reg(Z180_R), 9 + 2);
  EXPECT_EQ(reg(Z180_IY), 0x1234);
}

TEST_F(Z180IndexGroup, MemoryFullOfPrefixesEndsEveryCall) {
  b.fill(0, 0x10000, 0xDD);
  set_reg(Z180_PC, 0);
  set_reg(Z180_R, 0);
  for (int call = 1; call <= 3; ++call) {
    EXPECT_EQ(z180_execute(1000), 1000);
    // Each prefix after the first costs 4 and one refresh step; the run
    // stops on the prefix it has just fetched, which the next call fetches again.
    EXPECT_EQ(reg(Z180_PC), 250 * call);
    EXPECT_EQ(reg(Z180_R), (250 * call) & 0x7F);
  }
  // One cycle asked for: the run goes on for its first eight links only.
  EXPECT_EQ(z180_execute(1), 4 * 9);
  EXPECT_EQ(reg(Z180_PC), 750 + 9);
}

TEST_F(Z180IndexGroup, RunOfPrefixesCutBetweenCallsCostsWhatItCostsInOne) {
  constexpr int kPrefixes = 40;
  for (int i = 0; i < kPrefixes; ++i) b[0x100 + i] = (i % 3 == 1) ? 0xFD : 0xDD;  // ends on DD
  b.load(0x100 + kPrefixes, {0x21, 0x34, 0x12, 0x76});  // LD IX,1234h; HALT
  set_reg(Z180_PC, 0x100);
  set_reg(Z180_R, 0);
  // Slices below LD IX's 12 cycles: the call that runs it ends after it.
  int total = 0;
  int calls = 0;
  for (; calls < 100 && reg(Z180_PC) != 0x100 + kPrefixes + 3; ++calls) total += z180_execute(7);
  EXPECT_GT(calls, 2);
  EXPECT_EQ(total, 4 * (kPrefixes - 1) + 12);
  EXPECT_EQ(reg(Z180_IX), 0x1234);
  EXPECT_EQ(reg(Z180_IY), 0xFFFF);
  EXPECT_EQ(reg(Z180_R), kPrefixes + 2);
}

TEST_F(Z180IndexGroup, ReplacedTablesChargeTheNextInstruction) {
  static uint8_t threes[256];
  std::fill(std::begin(threes), std::end(threes), uint8_t{3});
  program(0x100, {0xDD, 0x21, 0x00, 0x00, 0xFD, 0x00, 0xDD, 0xED, 0x4C});
  set_cycle_table(Z180_TABLE_XY, threes);
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(step(), 3);
  set_cycle_table(Z180_TABLE_ED, threes);
  EXPECT_EQ(step(), 3 + 3);  // DD in front of ED: the index entry of ED, then ED's own
  set_cycle_table(Z180_TABLE_XY, nullptr);
  set_cycle_table(Z180_TABLE_ED, nullptr);
}

}  // namespace
