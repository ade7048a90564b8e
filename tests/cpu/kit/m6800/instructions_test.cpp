// 6800-family instructions by group: results, H, N, Z, V and C, and the
// cycles on the 6800, the 6801/6803 and the HD63701, worked out from
// Motorola's 6800 programming reference and 6801 data sheet and Hitachi's
// HD6301/HD63701 data sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/m6800/harness.h"

namespace {

using namespace m6800_test;

// Runs 6800-family instructions one step at a time and checks registers, flags, memory, PC and
// cycles on each processor variant. Most groups are tables passed to one runner, which builds a
// fresh machine per row and variant, sets the registers, steps once and compares. Instructions
// that change X, S or the flow of control have their own loops, because the common table cannot
// express them. A cycle count is picked by the variant's timing index, and in the cycle arrays a
// zero skips the variant. The constants are the condition code bits at their register positions.
enum : uint8_t { C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, H = 0x20 };

// One instruction at 0x1000 with A, B and CC given and X = 0x4000. The
// operand bytes m0 m1 are at 0x0040 (direct) and 0x4000 (indexed, extended).
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t a, b, cc;
  // For sixteen-bit operands m0 is the high byte, as this family stores the high byte at the lower
  // address.
  uint8_t m0, m1;
  uint8_t out_a, out_b, out_cc;
  int cycles[3];  // 6800, 6801/6803, HD63701; 0: the processor lacks it
  int mem_out = -1;      // the byte written at 0x0040 or 0x4000, -1: unchecked
  uint8_t ignore = 0;    // flags the manual leaves undefined
};

// Direct page forms: 0x90-0x9F, 0xD0-0xDF and the HD63701's AIM/OIM/EIM/TIM in row 7.
bool uses_direct(uint8_t op) {
  // From 0x80 up, bits 4 and 5 of the opcode select the addressing mode, and 1 means direct. 0x97
  // gives 9 & 3 = 1, so 0x0040 is checked; 0xE7 gives 14 & 3 = 2, indexed, so 0x4000 is.
  if (op >= 0x80) return ((op >> 4) & 3) == 1;
  return op == 0x71 || op == 0x72 || op == 0x75 || op == 0x7B;
}

// Each row runs on each variant that has the instruction. The machine is built anew every time,
// which clears memory, so nothing a row stores is seen by the next.
void run_cases(const std::vector<Case>& cases) {
  for (const Variant& v : variants) {
    for (const Case& k : cases) {
      const int cycles = k.cycles[v.timing];
      if (cycles == 0) continue;
      SCOPED_TRACE(std::string(v.name) + ": " + k.name);
      Machine m(v.info);
      m.load(0x1000, k.code);
      // The operand goes to both places, so a row need not say which addressing mode it uses.
      m.mem[0x40] = m.mem[0x4000] = k.m0;
      m.mem[0x41] = m.mem[0x4001] = k.m1;
      m.set(M6800_PC, 0x1000);
      m.set(M6800_A, k.a);
      m.set(M6800_B, k.b);
      // With X at 0x4000, an indexed row with offset 0 reaches the same byte as an extended row.
      m.set(M6800_X, 0x4000);
      m.set(M6800_S, 0x0F00);
      m.set(M6800_CC, k.cc | I);
      EXPECT_EQ(m.step(), cycles);
      EXPECT_EQ(m.reg(M6800_A), k.out_a);
      EXPECT_EQ(m.reg(M6800_B), k.out_b);
      EXPECT_EQ(m.reg(M6800_CC) & 0x2F & ~k.ignore, k.out_cc & ~k.ignore);
      // PC must land just past the code bytes, so jumps and taken branches cannot be rows here.
      EXPECT_EQ(m.reg(M6800_PC), 0x1000 + static_cast<int>(k.code.size()));
      if (k.mem_out >= 0) {
        EXPECT_EQ(m.mem[uses_direct(k.code[0]) ? 0x40 : 0x4000], k.mem_out);
      }
    }
  }
}

// H is the carry out of bit 3: 0x0F + 0x01 sets it, 0x80 + 0x80 does not. That second sum is
// 0x100, leaving 0 with C, and V because two negative values gave a non-negative one. Subtraction
// leaves H alone, and logic, loads and stores clear V but keep C.
TEST(M6800Instructions, EightBitArithmeticAndLogic) {
  run_cases({
      {"ADDA #: half carry", {0x8B, 0x0F}, 0x01, 0, 0, 0, 0, 0x10, 0, H, {2, 2, 2}},
      {"ADDA #: overflow", {0x8B, 0x01}, 0x7F, 0, 0, 0, 0, 0x80, 0, H | N | V, {2, 2, 2}},
      {"ADDA #: carry to zero", {0x8B, 0x80}, 0x80, 0, 0, 0, 0, 0x00, 0, Z | V | C, {2, 2, 2}},
      {"ADCA #: carry in", {0x89, 0x00}, 0xFF, 0, C, 0, 0, 0x00, 0, H | Z | C, {2, 2, 2}},
      {"SUBA #: borrow", {0x80, 0x01}, 0x00, 0, 0, 0, 0, 0xFF, 0, N | C, {2, 2, 2}},
      {"SUBA #: overflow, H kept", {0x80, 0x01}, 0x80, 0, H, 0, 0, 0x7F, 0, H | V, {2, 2, 2}},
      {"SBCA #: borrow in", {0x82, 0x00}, 0x00, 0, C, 0, 0, 0xFF, 0, N | C, {2, 2, 2}},
      {"CMPA #: equal", {0x81, 0x10}, 0x10, 0, 0, 0, 0, 0x10, 0, Z, {2, 2, 2}},
      {"ANDA #: V cleared, C kept", {0x84, 0x0F}, 0xF0, 0, V | C, 0, 0, 0x00, 0, Z | C, {2, 2, 2}},
      {"BITA #", {0x85, 0x80}, 0x7F, 0, 0, 0, 0, 0x7F, 0, Z, {2, 2, 2}},
      {"EORA #", {0x88, 0xFF}, 0x0F, 0, 0, 0, 0, 0xF0, 0, N, {2, 2, 2}},
      {"ORAA #", {0x8A, 0x01}, 0x80, 0, V, 0, 0, 0x81, 0, N, {2, 2, 2}},
      {"LDAA #", {0x86, 0x00}, 0x55, 0, V | N, 0, 0, 0x00, 0, Z, {2, 2, 2}},
      {"ADDB direct", {0xDB, 0x40}, 0, 0x11, 0, 0x22, 0, 0, 0x33, 0, {3, 3, 3}},
      {"ADDA indexed", {0xAB, 0x00}, 0x11, 0, 0, 0x22, 0, 0x33, 0, 0, {5, 4, 4}},
      {"SUBB extended", {0xF0, 0x40, 0x00}, 0, 0x30, 0, 0x31, 0, 0, 0xFF, N | C, {4, 4, 4}},
      {"STAA direct", {0x97, 0x40}, 0x80, 0, V, 0, 0, 0x80, 0, N, {4, 3, 3}, 0x80},
      {"STAB indexed", {0xE7, 0x00}, 0, 0x00, 0, 0x55, 0, 0, 0x00, Z, {6, 4, 4}, 0x00},
      {"STAA extended", {0xB7, 0x40, 0x00}, 0x7F, 0, 0, 0, 0, 0x7F, 0, 0, {5, 4, 4}, 0x7F},
      {"SBA", {0x10}, 0x05, 0x07, 0, 0, 0, 0xFE, 0x07, N | C, {2, 2, 1}},
      {"CBA", {0x11}, 0x05, 0x05, 0, 0, 0, 0x05, 0x05, Z, {2, 2, 1}},
      {"ABA", {0x1B}, 0x08, 0x08, 0, 0, 0, 0x10, 0x08, H, {2, 2, 1}},
      {"TAB", {0x16}, 0x80, 0x00, V, 0, 0, 0x80, 0x80, N, {2, 2, 1}},
      {"TBA", {0x17}, 0x12, 0x00, 0, 0, 0, 0x00, 0x00, Z, {2, 2, 1}},
  });
}

// DAA adds 6 to a digit that is above 9 or has carried. 0x99 + 0x99 = 0x132 leaves 0x32 with H and
// C set; adding 0x66 gives 0x98, and C stays as the hundreds digit. In 0x9A the low correction
// carries into the 9, so the high digit needs 6 as well: 0x9A + 0x66 = 0x100.
TEST(M6800Instructions, DecimalAdjust) {
  run_cases({
      {"DAA: low digit above 9", {0x19}, 0x0A, 0, 0, 0, 0, 0x10, 0, 0, {2, 2, 2}, -1, V},
      {"DAA: H adds 6", {0x19}, 0x25, 0, H, 0, 0, 0x2B, 0, H, {2, 2, 2}, -1, V},
      {"DAA: high digit above 9", {0x19}, 0xA0, 0, 0, 0, 0, 0x00, 0, Z | C, {2, 2, 2}, -1, V},
      {"DAA: 9 and above 9", {0x19}, 0x9A, 0, 0, 0, 0, 0x00, 0, Z | C, {2, 2, 2}, -1, V},
      {"DAA: 99 + 99 = 198", {0x19}, 0x32, 0, H | C, 0, 0, 0x98, 0, H | N | C, {2, 2, 2}, -1, V},
      {"DAA: nothing to adjust", {0x19}, 0x45, 0, 0, 0, 0, 0x45, 0, 0, {2, 2, 2}, -1, V},
  });
}

// After a shift or rotate V is N xor C: LSRA of 0x01 gives N = 0 and C = 1, so V is set, while
// ASRA of 0x81 has both set and V clear. INC and DEC leave C alone. NEG sets C for any operand but
// zero, and V only for 0x80, whose negative does not fit.
TEST(M6800Instructions, ReadModifyWrite) {
  run_cases({
      {"CLRA", {0x4F}, 0x55, 0, N | V | C, 0, 0, 0x00, 0, Z, {2, 2, 1}},
      {"COMA", {0x43}, 0x0F, 0, 0, 0, 0, 0xF0, 0, N | C, {2, 2, 1}},
      {"NEGA", {0x40}, 0x01, 0, 0, 0, 0, 0xFF, 0, N | C, {2, 2, 1}},
      {"NEGA of 0x80", {0x40}, 0x80, 0, 0, 0, 0, 0x80, 0, N | V | C, {2, 2, 1}},
      {"NEGA of 0", {0x40}, 0x00, 0, C, 0, 0, 0x00, 0, Z, {2, 2, 1}},
      {"INCA: overflow, C kept", {0x4C}, 0x7F, 0, C, 0, 0, 0x80, 0, N | V | C, {2, 2, 1}},
      {"DECA: overflow", {0x4A}, 0x80, 0, 0, 0, 0, 0x7F, 0, V, {2, 2, 1}},
      {"DECB to zero", {0x5A}, 0, 0x01, 0, 0, 0, 0, 0x00, Z, {2, 2, 1}},
      {"TSTA", {0x4D}, 0x80, 0, V | C, 0, 0, 0x80, 0, N, {2, 2, 1}},
      {"LSRA", {0x44}, 0x01, 0, N, 0, 0, 0x00, 0, Z | V | C, {2, 2, 1}},
      {"ASRA", {0x47}, 0x81, 0, 0, 0, 0, 0xC0, 0, N | C, {2, 2, 1}},
      {"RORA", {0x46}, 0x01, 0, C, 0, 0, 0x80, 0, N | C, {2, 2, 1}},
      {"ASLA", {0x48}, 0x40, 0, 0, 0, 0, 0x80, 0, N | V, {2, 2, 1}},
      {"ROLA", {0x49}, 0x80, 0, 0, 0, 0, 0x00, 0, Z | V | C, {2, 2, 1}},
      {"LSRB", {0x54}, 0, 0x02, 0, 0, 0, 0, 0x01, 0, {2, 2, 1}},
      {"NEG indexed", {0x60, 0x00}, 0, 0, 0, 0x01, 0, 0, 0, N | C, {7, 6, 6}, 0xFF},
      {"INC extended", {0x7C, 0x40, 0x00}, 0, 0, 0, 0xFF, 0, 0, 0, Z, {6, 6, 6}, 0x00},
      {"COM extended", {0x73, 0x40, 0x00}, 0, 0, 0, 0x55, 0, 0, 0, N | C, {6, 6, 6}, 0xAA},
      {"ROL indexed", {0x69, 0x00}, 0, 0, C, 0x80, 0, 0, 0, V | C, {7, 6, 6}, 0x01},
      {"TST indexed", {0x6D, 0x00}, 0, 0, C, 0x00, 0, 0, 0, Z, {7, 6, 4}, 0x00},
      {"TST extended", {0x7D, 0x40, 0x00}, 0, 0, 0, 0x90, 0, 0, 0, N, {6, 6, 4}, 0x90},
      {"CLR indexed", {0x6F, 0x00}, 0, 0, N, 0x77, 0, 0, 0, Z, {7, 6, 5}, 0x00},
      {"CLR extended", {0x7F, 0x40, 0x00}, 0, 0, 0, 0x77, 0, 0, 0, Z, {6, 6, 5}, 0x00},
  });
}

// TAP loads 0x2F, which also clears I, though the flag mask hides that. TPA reads 0xC0 + I + Z + C
// = 0xC0 + 0x10 + 0x04 + 0x01 = 0xD5.
TEST(M6800Instructions, ConditionCodeTransfers) {
  run_cases({
      {"TAP", {0x06}, 0x2F, 0, 0, 0, 0, 0x2F, 0, H | N | Z | V | C, {2, 2, 1}},
      {"TPA", {0x07}, 0x00, 0, Z | C, 0, 0, 0xD5, 0, Z | C, {2, 2, 1}},  // bits 6-7 and I read 1
      {"CLC", {0x0C}, 0, 0, C | V, 0, 0, 0, 0, V, {2, 2, 1}},
      {"SEC", {0x0D}, 0, 0, 0, 0, 0, 0, 0, C, {2, 2, 1}},
      {"CLV", {0x0A}, 0, 0, V | C, 0, 0, 0, 0, C, {2, 2, 1}},
      {"SEV", {0x0B}, 0, 0, 0, 0, 0, 0, 0, V, {2, 2, 1}},
      {"NOP", {0x01}, 0x12, 0x34, N, 0, 0, 0x12, 0x34, N, {2, 2, 1}},
  });
}

// D is A as the high byte and B as the low byte, and the flags follow the sixteen-bit result. 0x0C
// x 0x0D = 0x009C has bit 7 of B set, so C is set; 0xFF x 0xFF = 0xFE01 does not. MUL leaves Z as
// it was. For STD only the high byte in memory is checked. The 6800 lacks all of these, hence the
// zeros in the first column.
TEST(M6800Instructions, DoubleAccumulatorInstructionsOfThe6801) {
  run_cases({
      {"LDD #", {0xCC, 0x80, 0x00}, 0, 0, V, 0, 0, 0x80, 0x00, N, {0, 3, 3}},
      {"LDD extended", {0xFC, 0x40, 0x00}, 0, 0, 0, 0x12, 0x34, 0x12, 0x34, 0, {0, 5, 5}},
      {"LDD indexed", {0xEC, 0x00}, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, Z, {0, 5, 5}},
      {"STD direct", {0xDD, 0x40}, 0xAB, 0xCD, 0, 0, 0, 0xAB, 0xCD, N, {0, 4, 4}, 0xAB},
      {"STD extended", {0xFD, 0x40, 0x00}, 0x01, 0x02, 0, 0, 0, 0x01, 0x02, 0, {0, 5, 5}, 0x01},
      {"ADDD #: carry to zero", {0xC3, 0x00, 0x01}, 0xFF, 0xFF, 0, 0, 0, 0x00, 0x00, Z | C, {0, 4, 3}},
      {"ADDD #: overflow", {0xC3, 0x00, 0x01}, 0x7F, 0xFF, 0, 0, 0, 0x80, 0x00, N | V, {0, 4, 3}},
      {"ADDD direct", {0xD3, 0x40}, 0x12, 0x34, 0, 0x01, 0x01, 0x13, 0x35, 0, {0, 5, 4}},
      {"ADDD indexed", {0xE3, 0x00}, 0x00, 0x80, 0, 0x00, 0x80, 0x01, 0x00, 0, {0, 6, 5}},
      {"SUBD #: borrow", {0x83, 0x00, 0x01}, 0x00, 0x00, 0, 0, 0, 0xFF, 0xFF, N | C, {0, 4, 3}},
      {"SUBD #: overflow", {0x83, 0x00, 0x01}, 0x80, 0x00, 0, 0, 0, 0x7F, 0xFF, V, {0, 4, 3}},
      {"SUBD extended", {0xB3, 0x40, 0x00}, 0x12, 0x34, 0, 0x12, 0x34, 0x00, 0x00, Z, {0, 6, 5}},
      {"MUL", {0x3D}, 0x10, 0x10, 0, 0, 0, 0x01, 0x00, 0, {0, 10, 7}},
      {"MUL: C is bit 7 of B", {0x3D}, 0x0C, 0x0D, Z, 0, 0, 0x00, 0x9C, Z | C, {0, 10, 7}},
      {"MUL of 255 x 255", {0x3D}, 0xFF, 0xFF, C, 0, 0, 0xFE, 0x01, 0, {0, 10, 7}},
      {"LSRD", {0x04}, 0x00, 0x01, N, 0, 0, 0x00, 0x00, Z | V | C, {0, 3, 1}},
      {"LSRD of 0x8002", {0x04}, 0x80, 0x02, 0, 0, 0, 0x40, 0x01, 0, {0, 3, 1}},
      {"ASLD to zero", {0x05}, 0x80, 0x00, 0, 0, 0, 0x00, 0x00, Z | V | C, {0, 3, 1}},
      {"ASLD into bit 15", {0x05}, 0x40, 0x00, 0, 0, 0, 0x80, 0x00, N | V, {0, 3, 1}},
  });
}

// The mask byte comes before the address or offset in the code. AIM with 0x0F on 0x5A leaves 0x0A.
// N and Z follow the result, V is cleared and C is kept. TIM takes its flags from the AND without
// storing it: 0x81 & 0x80 gives N, and the memory byte stays 0x81.
TEST(M6800Instructions, MemoryBitInstructionsOfTheHd63701) {
  run_cases({
      {"AIM direct", {0x71, 0x0F, 0x40}, 0, 0, V, 0x5A, 0, 0, 0, 0, {0, 0, 6}, 0x0A},
      {"AIM indexed to zero", {0x61, 0xF0, 0x00}, 0, 0, 0, 0x0F, 0, 0, 0, Z, {0, 0, 7}, 0x00},
      {"OIM direct", {0x72, 0x80, 0x40}, 0, 0, 0, 0x01, 0, 0, 0, N, {0, 0, 6}, 0x81},
      {"OIM indexed", {0x62, 0x01, 0x00}, 0, 0, 0, 0x10, 0, 0, 0, 0, {0, 0, 7}, 0x11},
      {"EIM direct", {0x75, 0xFF, 0x40}, 0, 0, C, 0x0F, 0, 0, 0, N | C, {0, 0, 6}, 0xF0},
      {"EIM indexed", {0x65, 0x55, 0x00}, 0, 0, 0, 0x55, 0, 0, 0, Z, {0, 0, 7}, 0x00},
      {"TIM direct: memory unchanged", {0x7B, 0x80, 0x40}, 0, 0, V, 0x81, 0, 0, 0, N, {0, 0, 4}, 0x81},
      {"TIM indexed", {0x6B, 0x02, 0x00}, 0, 0, 0, 0x01, 0, 0, 0, Z, {0, 0, 5}, 0x01},
  });
}

// Register moves and the index register, checked with X and S as well.
TEST(M6800Instructions, IndexAndStackPointerInstructions) {
  // S points at the next free byte, so TSX loads S + 1 (0x0EFF gives 0x0F00) and TXS stores X - 1.
  // ABX treats B as unsigned: 0x40F0 + 0xFF = 0x41EF, where a signed B would give 0x40EF.
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t x, s;
    uint8_t b;
    uint16_t out_x, out_s;
    uint8_t out_z;  // Z after the instruction (INX/DEX), or 0xFF: unchanged from clear
    int cycles[3];
  } cases[] = {
      {"INX", {0x08}, 0xFFFF, 0x0F00, 0, 0x0000, 0x0F00, 1, {4, 3, 1}},
      {"DEX", {0x09}, 0x0002, 0x0F00, 0, 0x0001, 0x0F00, 0, {4, 3, 1}},
      {"INS", {0x31}, 0x4000, 0x0FFF, 0, 0x4000, 0x1000, 0xFF, {4, 3, 1}},
      {"DES", {0x34}, 0x4000, 0x1000, 0, 0x4000, 0x0FFF, 0xFF, {4, 3, 1}},
      {"TSX", {0x30}, 0x0000, 0x0EFF, 0, 0x0F00, 0x0EFF, 0xFF, {4, 3, 1}},
      {"TXS", {0x35}, 0x0F00, 0x0000, 0, 0x0F00, 0x0EFF, 0xFF, {4, 3, 1}},
      {"ABX adds B unsigned", {0x3A}, 0x40F0, 0x0F00, 0xFF, 0x41EF, 0x0F00, 0xFF, {0, 3, 1}},
      {"LDX #", {0xCE, 0x80, 0x00}, 0, 0x0F00, 0, 0x8000, 0x0F00, 0, {3, 3, 3}},
      {"LDS extended", {0xBE, 0x40, 0x00}, 0x4000, 0, 0, 0x4000, 0x1234, 0, {5, 5, 5}},
      {"LDX indexed", {0xEE, 0x00}, 0x4000, 0x0F00, 0, 0x1234, 0x0F00, 0, {6, 5, 5}},
  };
  for (const Variant& v : variants) {
    for (const auto& k : cases) {
      const int cycles = k.cycles[v.timing];
      if (cycles == 0) continue;
      SCOPED_TRACE(std::string(v.name) + ": " + k.name);
      Machine m(v.info);
      m.load(0x1000, k.code);
      // The sixteen-bit loads from 0x4000 read 0x1234, high byte first.
      m.mem[0x4000] = 0x12;
      m.mem[0x4001] = 0x34;
      m.set(M6800_PC, 0x1000);
      m.set(M6800_X, k.x);
      m.set(M6800_S, k.s);
      m.set(M6800_B, k.b);
      // Z starts clear, so a row expecting 1 proves that the instruction set it.
      m.set(M6800_CC, I);
      EXPECT_EQ(m.step(), cycles);
      EXPECT_EQ(m.reg(M6800_X), k.out_x);
      EXPECT_EQ(m.reg(M6800_S), k.out_s);
      // Rows marked 0xFF make no check of Z at all.
      if (k.out_z != 0xFF) {
        EXPECT_EQ((m.reg(M6800_CC) & Z) != 0, k.out_z == 1);
      }
    }
  }
}

// Each register starts with a different value, so a one-way copy would fail. The flags start clear
// and must stay so, although 0xABCD has its top bit set.
TEST(M6800Instructions, XgdxSwapsDAndX) {
  Machine m(&hd63701_info);
  m.load(0x1000, {0x18});
  m.set(M6800_PC, 0x1000);
  m.set(M6800_A, 0x12);
  m.set(M6800_B, 0x34);
  m.set(M6800_X, 0xABCD);
  m.set(M6800_CC, I);
  EXPECT_EQ(m.step(), 2);
  EXPECT_EQ(m.reg(M6800_X), 0x1234);
  EXPECT_EQ((m.reg(M6800_A) << 8) | m.reg(M6800_B), 0xABCD);
  EXPECT_EQ(m.reg(M6800_CC) & 0x2F, 0);
}

TEST(M6800Instructions, CpxComparesSixteenBitsOnThe6801AndTheHighBytesOnThe6800) {
  // X = 0x4000 against 0x4001: the 6801 sees a negative 16-bit difference;
  // the 6800's N and V come from 0x40 - 0x40, and C stays as it was.
  const struct {
    const char* name;
    cpu_info_fn info;
    uint8_t cc_out;
    int cycles;
  } cases[] = {
      {"6800", &m6800_info, C, 3}, {"6801", &m6801_info, N | C, 4}, {"HD63701", &hd63701_info, N | C, 3}};
  for (const auto& k : cases) {
    Machine m(k.info);
    m.load(0x1000, {0x8C, 0x40, 0x01, 0x8C, 0x80, 0x00});  // CPX #$4001 ; CPX #$8000
    m.set(M6800_PC, 0x1000);
    m.set(M6800_X, 0x4000);
    // C goes in set. On the 6800 it must survive the compare; on the other two the borrow of
    // 0x4000 - 0x4001 sets it.
    m.set(M6800_CC, C);
    EXPECT_EQ(m.step(), k.cycles) << k.name;
    EXPECT_EQ(m.reg(M6800_CC) & 0x0F, k.cc_out) << k.name;
    // 0x4000 - 0x8000 takes a negative value from a positive one and yields 0xC000, so N and V are
    // both set whichever width is compared.
    m.step();  // 0x40 - 0x80 overflows in the high byte on both
    EXPECT_EQ(m.reg(M6800_CC) & (N | V), N | V) << k.name;
  }
}

// The signed branches test N xor V, so 0x2C is taken with both flags set but not with N alone, and
// 0x2D is the reverse. 0x22 needs C and Z both clear, and 0x23 is its opposite.
TEST(M6800Instructions, BranchesOnEachCondition) {
  const struct {
    uint8_t op;
    uint8_t cc;
    bool taken;
  } cases[] = {
      {0x20, 0, true},      {0x22, 0, true},      {0x22, Z, false},     {0x23, C, true},
      {0x23, 0, false},     {0x24, 0, true},      {0x24, C, false},     {0x25, C, true},
      {0x26, 0, true},      {0x26, Z, false},     {0x27, Z, true},      {0x28, 0, true},
      {0x28, V, false},     {0x29, V, true},      {0x2A, 0, true},      {0x2A, N, false},
      {0x2B, N, true},      {0x2C, N | V, true},  {0x2C, N, false},     {0x2D, V, true},
      {0x2D, N | V, false}, {0x2E, 0, true},      {0x2E, Z, false},     {0x2E, N, false},
      {0x2F, Z, true},      {0x2F, N, true},      {0x2F, N | V, false},
  };
  for (const Variant& v : variants) {
    for (const auto& k : cases) {
      Machine m(v.info);
      m.load(0x1000, {k.op, 0x10});
      m.set(M6800_PC, 0x1000);
      m.set(M6800_CC, k.cc | I);
      // A branch costs the same whether taken or not: 4 cycles on the 6800, 3 on the others.
      EXPECT_EQ(m.step(), v.timing == 0 ? 4 : 3) << v.name << " " << int(k.op);
      EXPECT_EQ(m.reg(M6800_PC), k.taken ? 0x1012 : 0x1002) << v.name << " " << int(k.op) << " cc " << int(k.cc);
    }
    Machine m(v.info);
    // The offset is relative to the next instruction: 0xEE is -18, and 0x1002 - 0x12 = 0x0FF0.
    m.load(0x1000, {0x20, 0xFE - 0x10});  // backwards
    m.set(M6800_PC, 0x1000);
    m.step();
    EXPECT_EQ(m.reg(M6800_PC), 0x0FF0) << v.name;
  }
  Machine m(&m6801_info);
  m.load(0x1000, {0x21, 0x10});  // BRN: never
  m.set(M6800_PC, 0x1000);
  EXPECT_EQ(m.step(), 3);
  EXPECT_EQ(m.reg(M6800_PC), 0x1002);
}

// Each call runs from 0x1000 to a target holding RTS, so the second step proves that the pushed
// address leads back. BSR reaches 0x1002 + 0x20 = 0x1022; JSR indexed reaches X + 0x10 = 0x4010.
TEST(M6800Instructions, SubroutinesAndTheStack) {
  const struct {
    const char* name;
    std::vector<uint8_t> call;
    uint16_t target, back;
    int cycles[3];
  } calls[] = {
      {"BSR", {0x8D, 0x20}, 0x1022, 0x1002, {8, 6, 5}},
      {"JSR indexed", {0xAD, 0x10}, 0x4010, 0x1002, {8, 6, 5}},
      {"JSR extended", {0xBD, 0x30, 0x00}, 0x3000, 0x1003, {9, 6, 6}},
      {"JSR direct", {0x9D, 0x80}, 0x0080, 0x1002, {0, 5, 5}},
  };
  for (const Variant& v : variants) {
    for (const auto& k : calls) {
      const int cycles = k.cycles[v.timing];
      if (cycles == 0) continue;
      SCOPED_TRACE(std::string(v.name) + ": " + k.name);
      Machine m(v.info);
      m.load(0x1000, k.call);
      m.mem[k.target] = 0x39;  // RTS
      m.set(M6800_PC, 0x1000);
      m.set(M6800_X, 0x4000);
      m.set(M6800_S, 0x0F00);
      EXPECT_EQ(m.step(), cycles);
      EXPECT_EQ(m.reg(M6800_PC), k.target);
      // Two bytes were pushed from 0x0F00 down, so S ends two lower.
      EXPECT_EQ(m.reg(M6800_S), 0x0EFE);
      EXPECT_EQ(m.peek16(0x0EFF), k.back);  // low byte at 0x0F00, high byte below it
      EXPECT_EQ(m.step(), 5);
      EXPECT_EQ(m.reg(M6800_PC), k.back);
      EXPECT_EQ(m.reg(M6800_S), 0x0F00);
    }
  }
}

TEST(M6800Instructions, PushesAndPulls) {
  const struct {
    const char* name;
    cpu_info_fn info;
    // Cycle counts for the byte and index register forms; zero in pshx marks a processor without
    // PSHX and PULX.
    int psh, pul, pshx, pulx;
  } cases[] = {
      {"6800", &m6800_info, 4, 4, 0, 0}, {"6803", &m6803_info, 3, 4, 4, 5}, {"HD63701", &hd63701_info, 4, 3, 5, 4}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    m.load(0x1000, {0x36, 0x37, 0x32, 0x33});  // PSHA ; PSHB ; PULA ; PULB
    m.set(M6800_PC, 0x1000);
    m.set(M6800_S, 0x0F00);
    m.set(M6800_A, 0xAA);
    m.set(M6800_B, 0xBB);
    EXPECT_EQ(m.step(), k.psh);
    EXPECT_EQ(m.mem[0x0F00], 0xAA);
    m.step();
    EXPECT_EQ(m.mem[0x0EFF], 0xBB);
    EXPECT_EQ(m.reg(M6800_S), 0x0EFE);
    EXPECT_EQ(m.step(), k.pul);
    // B was pushed last, so PULA receives it, which shows the last-in, first-out order.
    EXPECT_EQ(m.reg(M6800_A), 0xBB);  // swapped
    m.step();
    EXPECT_EQ(m.reg(M6800_B), 0xAA);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00);
    if (!k.pshx) continue;
    // PC stands at 0x1004 after the four one-byte instructions, so these two follow without
    // setting it again.
    m.load(0x1004, {0x3C, 0x38});  // PSHX ; PULX
    m.set(M6800_X, 0x1234);
    EXPECT_EQ(m.step(), k.pshx);
    EXPECT_EQ(m.mem[0x0F00], 0x34);  // low byte first, at the higher address
    EXPECT_EQ(m.mem[0x0EFF], 0x12);
    // Clears X, so the value seen after PULX can only have come from the stack.
    m.set(M6800_X, 0);
    EXPECT_EQ(m.step(), k.pulx);
    EXPECT_EQ(m.reg(M6800_X), 0x1234);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00);
  }
}

// The first jump lands on the second, so PC is set only once; the indexed one goes to 0x3000 +
// 0x10 = 0x3010.
TEST(M6800Instructions, JumpsTakeTheirCycles) {
  for (const Variant& v : variants) {
    Machine m(v.info);
    m.load(0x1000, {0x7E, 0x20, 0x00});  // JMP $2000
    m.load(0x2000, {0x6E, 0x10});        // JMP $10,X
    m.set(M6800_PC, 0x1000);
    m.set(M6800_X, 0x3000);
    EXPECT_EQ(m.step(), 3) << v.name;
    EXPECT_EQ(m.reg(M6800_PC), 0x2000);
    EXPECT_EQ(m.step(), v.timing == 0 ? 4 : 3) << v.name;
    EXPECT_EQ(m.reg(M6800_PC), 0x3010);
  }
}

TEST(M6800Instructions, UndefinedOpcodesAreNoOpsOnThe6800And6801AndTrapOnTheHd63701) {
  // 0x00, 0x02 and 0x41 are undefined on every variant; 0x18 and 0x71 are
  // HD63701 instructions; 0xCC (LDD) is the 6801's.
  for (const Variant& v : variants) {
    for (uint8_t op : {0x00, 0x02, 0x41, 0x87, 0xCD, 0x18, 0x71, 0xCC}) {
      const bool hd = v.timing == 2;
      // 0x18 and 0x71 count as defined on the HD63701 only, and 0xCC on all but the 6800. The
      // remaining opcodes in the list are undefined everywhere, so they run on each variant.
      const bool defined = (op == 0x18 || op == 0x71) ? hd : op == 0xCC ? v.timing >= 1 : false;
      if (defined) continue;
      SCOPED_TRACE(std::string(v.name) + " opcode " + std::to_string(op));
      Machine m(v.info);
      // The HD63701 takes its trap address from 0xFFEE; the no-op variants must ignore it.
      m.poke16(0xFFEE, 0x3000);
      m.load(0x1000, {op});
      m.set(M6800_PC, 0x1000);
      m.set(M6800_S, 0x0F00);
      m.set(M6800_A, 0x5A);
      m.set(M6800_CC, 0);
      const int cycles = m.step();
      if (hd) {
        EXPECT_EQ(cycles, 12);
        EXPECT_EQ(m.reg(M6800_PC), 0x3000);
        // The trap stacks the whole register set: PC and X take two bytes each, and A, B and CC
        // one each, seven in all.
        EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
        EXPECT_EQ(m.peek16(0x0EFF), 0x1001);  // the address after the opcode
        EXPECT_EQ(m.reg(M6800_CC) & I, I);
      } else {
        EXPECT_EQ(cycles, 2);
        // An undefined opcode is passed over as a single byte, even 0x71, which has operands where
        // it is defined.
        EXPECT_EQ(m.reg(M6800_PC), 0x1001);
        EXPECT_EQ(m.reg(M6800_A), 0x5A);
        EXPECT_EQ(m.reg(M6800_S), 0x0F00);
      }
    }
  }
}

}  // namespace
