// MN10200 instructions against hand-worked results: one instruction at the
// reset address from the given registers and PSW; PSW flags are Z 01, N 02,
// C 04, V 08 for the 16-bit result and ZX 10, NX 20, CX 40, VX 80 for the
// 24-bit one.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/cpu/kit/mn10200/harness.h"

namespace {

using namespace mn10200_test;

using Regs = std::vector<std::pair<int, uint32_t>>;  // register number, value

// One row of a test table. Registers the row does not list in `out` go unchecked, while the PSW,
// the cycle count and the PC are compared for every row.
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  // Registers not named here keep what the machine's start-up left in them.
  Regs in;
  uint16_t psw_in;
  Regs out;
  uint16_t psw_out;
  int cycles;
  // Zero can stand for "not given" because it lies outside program memory. As the last member with
  // a default, it lets a row end at its cycle count.
  uint32_t pc_out = 0;  // 0: the next instruction
};

// Short names for the tables. They rely on the D and A registers having consecutive numbers, as
// the harness's `d(n)` and `a(n)` do.
constexpr int D0 = MN10200_D0, D1 = MN10200_D0 + 1, D2 = MN10200_D0 + 2, D3 = MN10200_D0 + 3;
constexpr int A0 = MN10200_A0, A1 = MN10200_A0 + 1, A3 = MN10200_A0 + 3, MDR = MN10200_MDR;

// Runs each row on a machine of its own, whose constructor clears program and RAM and resets the
// core, so no row sees the registers, flags or memory of the one before.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    m.load(kProgram, k.code);
    for (const auto& [r, v] : k.in) m.set(r, v);
    // The whole PSW is replaced, so a carry for ADDC, SUBC or a rotate has to be given in
    // `psw_in`.
    m.set(MN10200_PSW, k.psw_in);
    EXPECT_EQ(m.step(), k.cycles);
    // The full register value is compared, so a 16-bit operation that wrongly touched the upper
    // byte shows up here.
    for (const auto& [r, v] : k.out) EXPECT_EQ(m.reg(r), v) << "register " << r;
    // Compared as a whole rather than flag by flag: a flag the row does not expect fails it as
    // much as a missing one.
    EXPECT_EQ(m.psw(), k.psw_out);
    // The expected PC is the reset address plus the length of `code`, so a row must hold exactly
    // one instruction. The five bytes of ADD imm24 give 0x080005.
    EXPECT_EQ(m.pc(), k.pc_out ? k.pc_out : kProgram + static_cast<uint32_t>(k.code.size()));
  }
}

// The low nibble of the expected PSW judges bits 0-15 and the high nibble bits 0-23 of the same
// sum. 0x7FFFFF + 1 = 0x800000 has a zero low word with a carry out of bit 15 (Z and C, 05), yet
// is negative and overflowed in 24 bits (NX and VX, A0), which makes A5.
TEST(MN10200Instructions, ArithmeticWithBothFlagSets) {
  // ADDC and SUBC take their carry from C, not CX: 5 - 2 - 1 = 2 with only 04 set. Products are
  // split, low word in D0 and high word in MDR: 0xFFFF times 2 is -2 signed (MDR 0xFFFF) but
  // 0x1FFFE unsigned (MDR 1). DIVU divides MDR:D0, so 0x10005 / 0x10 leaves 0x1000 in D0 and the
  // remainder 5 in MDR; a zero divisor sets V and leaves both as they were.
  run_cases({
      {"ADD D1,D0 16-bit carry", {0x94}, {{D0, 0x00FFFF}, {D1, 0x000001}}, 0, {{D0, 0x010000}}, 0x05, 1},
      {"ADD D1,D0 24-bit carry", {0x94}, {{D0, 0xFFFFFF}, {D1, 0x000001}}, 0, {{D0, 0}}, 0x55, 1},
      {"ADD D1,D0 16-bit overflow", {0x94}, {{D0, 0x007FFF}, {D1, 0x000001}}, 0, {{D0, 0x008000}}, 0x0A, 1},
      {"ADD D1,D0 24-bit overflow", {0x94}, {{D0, 0x7FFFFF}, {D1, 0x000001}}, 0, {{D0, 0x800000}}, 0xA5, 1},
      {"ADD imm8,D2 sign-extended", {0xD6, 0xFF}, {{D2, 0x000001}}, 0, {{D2, 0}}, 0x55, 2},
      {"ADD imm8,A0", {0xD0, 0x10}, {{A0, 0x400000}}, 0, {{A0, 0x400010}}, 0, 2},
      {"ADD imm24,D1", {0xF4, 0x61, 0x00, 0x00, 0x10}, {{D1, 0x123456}}, 0, {{D1, 0x223456}}, 0, 5},
      {"ADDC D1,D0 keeps Z clear", {0xF2, 0x84}, {{D0, 0}, {D1, 0}}, 0x04, {{D0, 1}}, 0x00, 2},
      {"ADDC D1,D0 keeps Z set", {0xF2, 0x84}, {{D0, 0xFFFFFF}, {D1, 0}}, 0x15, {{D0, 0}}, 0x55, 2},
      {"SUB D1,D0 borrow", {0xA4}, {{D0, 0}, {D1, 1}}, 0, {{D0, 0xFFFFFF}}, 0x66, 1},
      {"SUB D1,D0 16-bit borrow only", {0xA4}, {{D0, 0x010000}, {D1, 1}}, 0, {{D0, 0x00FFFF}}, 0x06, 1},
      {"SUBC D1,D0", {0xF2, 0x94}, {{D0, 5}, {D1, 2}}, 0x04, {{D0, 2}}, 0, 2},
      {"SUB imm24,A0", {0xF4, 0x6C, 0x01, 0x00, 0x00}, {{A0, 0x400000}}, 0, {{A0, 0x3FFFFF}}, 0x06, 5},
      {"SUB imm16,A0", {0xF7, 0x0C, 0x01, 0x00}, {{A0, 0x400000}}, 0, {{A0, 0x3FFFFF}}, 0x06, 4},
      {"CMP imm8,D0 equal", {0xD8, 0x05}, {{D0, 5}}, 0, {{D0, 5}}, 0x11, 2},
      {"CMP D1,D0 less", {0xF3, 0x94}, {{D0, 1}, {D1, 2}}, 0, {}, 0x66, 2},
      {"CMP imm16,A1", {0xED, 0x00, 0x40}, {{A1, 0x004000}}, 0, {}, 0x11, 3},
      {"MUL D1,D0", {0xF3, 0x44}, {{D0, 0xFFFF}, {D1, 0x0002}}, 0, {{D0, 0xFFFE}, {MDR, 0xFFFF}}, 0x02, 12},
      {"MULU D1,D0", {0xF3, 0x54}, {{D0, 0xFFFF}, {D1, 0x0002}}, 0, {{D0, 0xFFFE}, {MDR, 0x0001}}, 0, 12},
      {"DIVU D1,D0", {0xF3, 0x64}, {{D0, 0x0005}, {D1, 0x0010}, {MDR, 0x0001}}, 0, {{D0, 0x1000}, {MDR, 5}}, 0, 13},
      {"DIVU by zero", {0xF3, 0x64}, {{D0, 0x0005}, {D1, 0}, {MDR, 0}}, 0, {{D0, 5}, {MDR, 0}}, 0x08, 13},
  });
}

// NOT of 0x00FFFF gives 0, not 0xFF0000, so the upper byte is left out of the operation. The
// rotates pass through C: ROR of 2 with C set brings the carry in at bit 15, giving 0x8001, and
// shifts a 0 out into C.
TEST(MN10200Instructions, ExtensionsLogicAndShifts) {
  // A zero from XOR sets Z and ZX (0x11), while the zero from ROL is expected with Z and C alone
  // (0x05). For the two rows that write the PSW the result is `psw_out` itself, so `out` stays
  // empty: 0x0F0F AND 0xF7FF is 0x070F.
  run_cases({
      {"EXTX D0", {0xB0}, {{D0, 0x008000}}, 0, {{D0, 0xFF8000}}, 0, 1},
      {"EXTXU D1", {0xB5}, {{D1, 0xFF8000}}, 0, {{D1, 0x008000}}, 0, 1},
      {"EXTXB D2", {0xBA}, {{D2, 0x000080}}, 0, {{D2, 0xFFFF80}}, 0, 1},
      {"EXTXBU D3", {0xBF}, {{D3, 0xFFFF80}}, 0, {{D3, 0x000080}}, 0, 1},
      {"EXT D1 into MDR", {0xF3, 0xC5}, {{D1, 0x8000}}, 0, {{MDR, 0xFFFF}}, 0, 2},
      {"AND D1,D0", {0xF3, 0x04}, {{D0, 0xFF0F0F}, {D1, 0x00FFF0}}, 0, {{D0, 0x000F00}}, 0, 2},
      {"OR imm8,D0", {0xF5, 0x08, 0x80}, {{D0, 0x000001}}, 0, {{D0, 0x000081}}, 0, 3},
      {"XOR D1,D0 to zero", {0xF3, 0x24}, {{D0, 0x1234}, {D1, 0x1234}}, 0x0C, {{D0, 0}}, 0x11, 2},
      {"AND imm16,D0", {0xF7, 0x00, 0x00, 0x80}, {{D0, 0x00FFFF}}, 0, {{D0, 0x8000}}, 0x02, 4},
      {"NOT D0", {0xF3, 0xE4}, {{D0, 0x00FFFF}}, 0, {{D0, 0}}, 0x11, 2},
      {"ASR D0", {0xF3, 0x38}, {{D0, 0x8001}}, 0, {{D0, 0xC000}}, 0x06, 2},
      {"LSR D0", {0xF3, 0x3C}, {{D0, 0x8001}}, 0, {{D0, 0x4000}}, 0x04, 2},
      {"ROR D0 through C", {0xF3, 0x34}, {{D0, 0x0002}}, 0x04, {{D0, 0x8001}}, 0x02, 2},
      {"ROL D0 through C", {0xF3, 0x30}, {{D0, 0x8000}}, 0x00, {{D0, 0x0000}}, 0x05, 2},
      {"BTST imm8,D0", {0xF5, 0x04, 0x01}, {{D0, 0x0002}}, 0x04, {}, 0x01, 3},
      {"AND imm16,PSW", {0xF7, 0x10, 0xFF, 0xF7}, {}, 0x0F0F, {}, 0x070F, 4},
      {"OR imm16,PSW", {0xF7, 0x14, 0x00, 0x08}, {}, 0x0001, {}, 0x0801, 4},
      {"MOV PSW,D0", {0xF3, 0xF0}, {}, 0x0812, {{D0, 0x0812}}, 0x0812, 2},
      {"MOV D1,MDR", {0xF3, 0xC4}, {{D1, 0x5A5A}}, 0, {{MDR, 0x5A5A}}, 0, 2},
      {"MOV MDR,D2", {0xF3, 0xE2}, {{MDR, 0xA5A5}}, 0, {{D2, 0xA5A5}}, 0, 2},
  });
}

// Moves leave the flags alone, which the first row shows by starting from 0x0F and expecting it
// back. The same 16-bit immediate 0x8000 becomes 0xFF8000 in a data register but 0x008000 in an
// address register.
TEST(MN10200Instructions, RegisterAndImmediateMoves) {
  run_cases({
      {"MOV D1,D0", {0x84}, {{D1, 0x123456}}, 0x0F, {{D0, 0x123456}}, 0x0F, 1},
      {"MOV imm8,D1 sign-extended", {0x85, 0x80}, {}, 0, {{D1, 0xFFFF80}}, 0, 2},
      {"MOV imm16,D2 sign-extended", {0xFA, 0x00, 0x80}, {}, 0, {{D2, 0xFF8000}}, 0, 3},
      {"MOV imm16,A1 zero-extended", {0xDD, 0x00, 0x80}, {}, 0, {{A1, 0x008000}}, 0, 3},
      {"MOV imm24,D3", {0xF4, 0x73, 0x56, 0x34, 0x12}, {}, 0, {{D3, 0x123456}}, 0, 5},
      {"MOV imm24,A3", {0xF4, 0x77, 0xFC, 0xFF, 0x41}, {}, 0, {{A3, 0x41FFFC}}, 0, 5},
      {"MOV D1,A0", {0xF2, 0x34}, {{D1, 0x400010}}, 0, {{A0, 0x400010}}, 0, 2},
      {"MOV A1,D0", {0xF2, 0xF4}, {{A1, 0x400020}}, 0, {{D0, 0x400020}}, 0, 2},
      {"MOV A1,A0", {0xF2, 0x74}, {{A1, 0x400030}}, 0, {{A0, 0x400030}}, 0, 2},
      {"ADD D1,A0", {0xF2, 0x04}, {{A0, 0x400000}, {D1, 0x10}}, 0, {{A0, 0x400010}}, 0, 2},
  });
}

// Memory modes, with A0 = 0x400000 holding bytes 0x81 0x82 0x83 ...
TEST(MN10200Instructions, MemoryMovesInEveryMode) {
  // Loads and stores share one table. A load row names a register and stores no bytes; a store row
  // has register 0 and a byte count. The last row has neither, so only its cycles and PC are
  // checked.
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    int reg;
    // Bytes are read low first and widened to 24 bits: 0x81 0x82 makes the word 0x8281, which
    // sign-extends to 0xFF8281. Loads into A1 and MOVX take three bytes and need no extension.
    uint32_t loaded;  // register after a load
    uint32_t stored_at;  // where D1 = 0x5A5A5A goes (0 for a load)
    int bytes;            // bytes stored
    // In the same mode, MOV with A1 costs one cycle more than MOV with D1, such as 4 against 3 for
    // (8,A0), since it moves three bytes instead of two.
    int cycles;
  } cases[] = {
      {"MOV (A0),D1", {0x21}, D1, 0xFF8281, 0, 0, 2},
      {"MOVBU (A0),D1", {0x31}, D1, 0x000081, 0, 0, 2},
      {"MOV (8,A0),D1", {0x61, 0x08}, D1, 0xFF8A89, 0, 0, 3},
      {"MOV (-8,A0),D1", {0x61, 0xF8}, D1, 0x007877, 0, 0, 3},
      {"MOV (8,A0),A1", {0x71, 0x08}, A1, 0x8B8A89, 0, 0, 4},
      {"MOVB (8,A0),D1", {0xF5, 0x21, 0x08}, D1, 0xFFFF89, 0, 0, 4},
      {"MOVBU (8,A0),D1", {0xF5, 0x31, 0x08}, D1, 0x000089, 0, 0, 4},
      {"MOVX (8,A0),D1", {0xF5, 0x71, 0x08}, D1, 0x8B8A89, 0, 0, 5},
      {"MOV (d16,A0),D1", {0xF7, 0xC1, 0x10, 0x00}, D1, 0xFF9291, 0, 0, 5},
      {"MOV (d24,A0),D1", {0xF4, 0x81, 0x10, 0x00, 0x00}, D1, 0xFF9291, 0, 0, 6},
      {"MOVBU (d24,A0),D1", {0xF4, 0x91, 0x10, 0x00, 0x00}, D1, 0x000091, 0, 0, 6},
      {"MOVB (d24,A0),D1", {0xF4, 0xA1, 0x10, 0x00, 0x00}, D1, 0xFFFF91, 0, 0, 6},
      {"MOVX (d24,A0),D1", {0xF4, 0xB1, 0x10, 0x00, 0x00}, D1, 0x939291, 0, 0, 7},
      {"MOV (d24,A0),A1", {0xF4, 0xF1, 0x10, 0x00, 0x00}, A1, 0x939291, 0, 0, 7},
      {"MOV (abs24),D1", {0xF4, 0xC1, 0x04, 0x00, 0x40}, D1, 0xFF8685, 0, 0, 6},
      {"MOVB (abs24),D1", {0xF4, 0xC5, 0x04, 0x00, 0x40}, D1, 0xFFFF85, 0, 0, 6},
      {"MOVBU (abs24),D1", {0xF4, 0xC9, 0x04, 0x00, 0x40}, D1, 0x000085, 0, 0, 6},
      {"MOV (abs24),A1", {0xF4, 0xD1, 0x04, 0x00, 0x40}, A1, 0x878685, 0, 0, 7},
      {"MOVBU (d16,A0),D1", {0xF7, 0x51, 0x10, 0x00}, D1, 0x000091, 0, 0, 5},
      {"MOVB (d16,A0),D1", {0xF7, 0xD1, 0x10, 0x00}, D1, 0xFFFF91, 0, 0, 5},
      {"MOVX (d16,A0),D1", {0xF7, 0x71, 0x10, 0x00}, D1, 0x939291, 0, 0, 6},
      {"MOV (d16,A0),A1", {0xF7, 0xB1, 0x10, 0x00}, A1, 0x939291, 0, 0, 6},
      {"MOVB (D2,A0),D1", {0xF0, 0x61}, D1, 0xFFFF83, 0, 0, 3},
      {"MOV (D2,A0),D1", {0xF1, 0x61}, D1, 0xFF8483, 0, 0, 3},  // D2 = 2
      {"MOVBU (D2,A0),D1", {0xF0, 0xA1}, D1, 0x000083, 0, 0, 3},
      {"MOV (D2,A0),A1", {0xF1, 0x21}, A1, 0x858483, 0, 0, 4},
      {"MOV (abs16),D1", {0xC9, 0x0E, 0xFC}, D1, 0x000010, 0, 0, 4},  // IAGR after the set-up below
      {"MOV D1,(A0)", {0x01}, 0, 0, 0x400000, 2, 2},
      {"MOVB D1,(A0)", {0x11}, 0, 0, 0x400000, 1, 2},
      {"MOV D1,(8,A0)", {0x41, 0x08}, 0, 0, 0x400008, 2, 3},
      {"MOV A1,(8,A0)", {0x51, 0x08}, 0, 0, 0x400008, 3, 4},
      {"MOVB D1,(8,A0)", {0xF5, 0x11, 0x08}, 0, 0, 0x400008, 1, 4},
      {"MOVX D1,(8,A0)", {0xF5, 0x51, 0x08}, 0, 0, 0x400008, 3, 5},
      {"MOV D1,(d16,A0)", {0xF7, 0x81, 0x10, 0x00}, 0, 0, 0x400010, 2, 5},
      {"MOV D1,(d24,A0)", {0xF4, 0x01, 0x10, 0x00, 0x00}, 0, 0, 0x400010, 2, 6},
      {"MOV D1,(D2,A0)", {0xF1, 0xE1}, 0, 0, 0x400002, 2, 3},
      {"MOV A1,(D2,A0)", {0xF1, 0xA1}, 0, 0, 0x400002, 3, 4},
      {"MOVB D1,(D2,A0)", {0xF0, 0xE1}, 0, 0, 0x400002, 1, 3},
      {"MOV A1,(d24,A0)", {0xF4, 0x11, 0x10, 0x00, 0x00}, 0, 0, 0x400010, 3, 7},
      {"MOVB D1,(d24,A0)", {0xF4, 0x21, 0x10, 0x00, 0x00}, 0, 0, 0x400010, 1, 6},
      {"MOVX D1,(d24,A0)", {0xF4, 0x31, 0x10, 0x00, 0x00}, 0, 0, 0x400010, 3, 7},
      {"MOV D1,(abs24)", {0xF4, 0x41, 0x04, 0x00, 0x40}, 0, 0, 0x400004, 2, 6},
      {"MOVB D1,(abs24)", {0xF4, 0x45, 0x04, 0x00, 0x40}, 0, 0, 0x400004, 1, 6},
      {"MOV A1,(abs24)", {0xF4, 0x51, 0x04, 0x00, 0x40}, 0, 0, 0x400004, 3, 7},
      {"MOV A1,(d16,A0)", {0xF7, 0xA1, 0x10, 0x00}, 0, 0, 0x400010, 3, 6},
      {"MOVB D1,(d16,A0)", {0xF7, 0x91, 0x10, 0x00}, 0, 0, 0x400010, 1, 5},
      {"MOVX D1,(d16,A0)", {0xF7, 0x61, 0x10, 0x00}, 0, 0, 0x400010, 3, 6},
      {"MOV D1,(abs16) odd", {0xC1, 0x01, 0x30}, 0, 0, 0, 0, 4},  // 0x003001: nothing there
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    // Each byte tells its own offset, so a wrong address gives a wrong value: offset 0x10 holds
    // 0x91. All of them, up to 0xA0, have the top bit set, which makes sign and zero extension
    // differ.
    for (int i = 0; i < 0x20; ++i) m.mem[i] = static_cast<uint8_t>(0x81 + i);
    m.mem[0x10000 - 8] = 0x77;  // read through a RAM block below A0 = 0x408000
    m.mem[0x10000 - 7] = 0x78;
    m.load(kProgram, k.code);
    // Picks out the (-8,A0) row by its opcode bytes; if that row's encoding changes, this test
    // must change with it.
    const bool below = k.code.size() == 2 && k.code[0] == 0x61 && k.code[1] == 0xF8;
    // With A0 = 0x410000 the displacement -8 reaches 0x40FFF8, the two bytes set above, and stays
    // inside RAM. They read as 0x7877, whose clear top bit extends to 0x007877.
    m.set(A0, below ? 0x410000 : 0x400000);
    // A1 and D1 hold the same repeated byte, so the store check below works for either source
    // register and for each byte of a one-, two- or three-byte store.
    m.set(A1, 0x5A5A5A);
    m.set(D1, 0x5A5A5A);
    m.set(D2, 2);
    // The (abs16) load reads this back at 0xFC0E through the on-chip read function.
    m.set(MN10200_IAGR, 0x10);
    EXPECT_EQ(m.step(), k.cycles);
    EXPECT_EQ(m.pc(), kProgram + k.code.size());
    if (k.stored_at == 0 && k.bytes == 0 && k.reg != 0) {
      EXPECT_EQ(m.reg(k.reg), k.loaded);
    }
    for (int i = 0; i < k.bytes; ++i) EXPECT_EQ(m.mem[k.stored_at - kRam + i], 0x5A) << i;
    // The guard keeps rows that store nothing from indexing RAM with `stored_at` 0, which would
    // wrap below kRam.
    if (k.bytes) {
      // The next byte must still hold its pattern, which catches a store that is too wide: two
      // bytes at 0x400008 must leave 0x8B at offset 0x0A.
      EXPECT_EQ(m.mem[k.stored_at - kRam + k.bytes], static_cast<uint8_t>(0x81 + (k.stored_at - kRam) + k.bytes))
          << "the byte after the stored ones";
    }
  }
}

// Every condition from 0 to 9 appears once taken and once not; 0xA branches whatever the flags.
TEST(MN10200Instructions, BranchesOnBothFlagSets) {
  // cc, PSW, taken; the X forms test the same conditions on the upper nibble.
  const struct {
    // The condition number is the low nibble of the opcode, 0xE0 to 0xEA.
    uint8_t cc;
    uint16_t flags;  // Z 1, N 2, C 4, V 8
    bool taken;
  } cases[] = {
      {0x0, 0x2, true},  {0x0, 0xA, false}, {0x1, 0x0, true},  {0x1, 0x1, false}, {0x2, 0xA, true},
      {0x2, 0x8, false}, {0x3, 0x1, true},  {0x3, 0x0, false}, {0x4, 0x4, true},  {0x4, 0x0, false},
      {0x5, 0x0, true},  {0x5, 0x1, false}, {0x6, 0x0, true},  {0x6, 0x4, false}, {0x7, 0x4, true},
      {0x7, 0x0, false}, {0x8, 0x1, true},  {0x8, 0x0, false}, {0x9, 0x0, true},  {0x9, 0x1, false},
      {0xA, 0xF, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "cc " << int(k.cc) << " flags " << k.flags);
    Machine m;
    // The displacement counts from the end of the two-byte branch, so a taken one lands at
    // 0x080000 + 2 + 0x10 = 0x080012.
    m.load(kProgram, {static_cast<uint8_t>(0xE0 | k.cc), 0x10});  // Bcc +0x10
    m.set(MN10200_PSW, k.flags);
    EXPECT_EQ(m.step(), k.taken ? 3 : 2);
    EXPECT_EQ(m.pc(), k.taken ? kProgram + 0x12 : kProgram + 2);

    if (k.cc == 0xA) continue;  // BRA has no X twin: F5 EA is a free code
    // This machine uses the same slot as `m`, and its constructor clears that program and RAM, so
    // every check on `m` has to come before it.
    Machine x;
    x.load(kProgram, {0xF5, static_cast<uint8_t>(0xE0 | k.cc), 0xF0});  // BccX -0x10
    // The flags move up to ZX, NX, CX and VX while the low nibble gets their complement: flags 0xA
    // become 0xA5. A BccX that looked at the low nibble would see each flag inverted.
    x.set(MN10200_PSW, static_cast<uint16_t>(k.flags << 4 | (~k.flags & 0xF)));
    x.step();
    // Taken, this is 0x080003 - 0x10 = 0x07FFF3, below program memory. That does no harm, because
    // only the PC is looked at and nothing runs from there.
    EXPECT_EQ(x.pc(), k.taken ? kProgram + 3 - 0x10 : kProgram + 3);
  }
}

// Label operands are relative to the end of the instruction: JMP label16 with 0x0100 goes to
// 0x080003 + 0x100 = 0x080103, and the five-byte label24 form to 0x080105.
TEST(MN10200Instructions, JumpsCallsAndReturns) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t target;
    bool pushes;
    int cycles;
  } cases[] = {
      {"JMP label16", {0xFC, 0x00, 0x01}, 0x080103, false, 4},
      {"JMP label24", {0xF4, 0xE0, 0x00, 0x01, 0x00}, 0x080105, false, 6},
      {"JMP (A1)", {0xF0, 0x04}, 0x080200, false, 3},
      {"JSR label16", {0xFD, 0xFD, 0x00}, 0x080100, true, 6},
      {"JSR label24", {0xF4, 0xE1, 0x00, 0x02, 0x00}, 0x080205, true, 8},
      {"JSR (A1)", {0xF0, 0x05}, 0x080200, true, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    m.load(kProgram, k.code);
    m.set(A1, 0x080200);
    // A3 is the stack pointer and must point into writable RAM before a call pushes through it.
    m.set(A3, 0x410000);
    EXPECT_EQ(m.step(), k.cycles);
    EXPECT_EQ(m.pc(), k.target);
    // A call lowers A3 by four although the return address has only three bytes; a jump leaves it
    // alone.
    EXPECT_EQ(m.a(3), k.pushes ? 0x40FFFCu : 0x410000u);
    if (k.pushes) {
      // The pushed address is that of the instruction after the call, so it depends on the call's
      // length: 0x080005 for JSR label24 but 0x080002 for JSR (A1).
      EXPECT_EQ(m.ram24(0x40FFFC), kProgram + k.code.size());
    }
  }

  // A call and its return on one machine: RTS must undo both effects of JSR, going back to
  // 0x080003 and raising A3 by the same four.
  Machine m;
  m.load(kProgram, {0xFD, 0xFD, 0x00});  // JSR 0x080100
  m.load(0x080100, {0xFE});              // RTS
  m.set(A3, 0x410000);
  m.step();
  EXPECT_EQ(m.step(), 5);
  EXPECT_EQ(m.pc(), kProgram + 3);
  EXPECT_EQ(m.a(3), 0x410000u);
}

// Both instructions read, test and write back the byte in one step. Z reports the masked bits as
// they were before the change, so the two steps give opposite answers for the same mask.
TEST(MN10200Instructions, BitSetAndClearOnMemory) {
  Machine m;
  m.mem[0] = 0x0F;
  m.load(kProgram, {0xF0, 0x21, 0xF0, 0x31});  // BSET D1,(A0) ; BCLR D1,(A0)
  m.set(A0, kRam);
  m.set(D1, 0x30);
  // 0x0F has none of the bits of 0x30, so Z is set and the byte becomes 0x3F. The second step then
  // finds those bits set, clears Z and brings 0x0F back.
  EXPECT_EQ(m.step(), 4);
  EXPECT_EQ(m.mem[0], 0x3F);
  EXPECT_EQ(m.psw() & 1, 1u) << "Z: the bits were clear";
  EXPECT_EQ(m.step(), 4);
  EXPECT_EQ(m.mem[0], 0x0F);
  EXPECT_EQ(m.psw() & 1, 0u) << "Z: the bits were set";
}

}  // namespace

// MOV An,(abs16) / MOV (abs16),An reach only the lowest 64 KB: here the
// timer base registers at 0xFE10-0xFE12, which hold what is written.
TEST(MN10200Instructions, AddressRegisterThroughAbsolute16) {
  // The on-chip functions take offsets from 0xFC00, so 0xFE10 is checked as 0x210.
  Machine m;
  m.load(kProgram, {0xF7, 0x21, 0x10, 0xFE,    // MOV A1,(0xFE10)
                    0xF7, 0x32, 0x10, 0xFE});  // MOV (0xFE10),A2
  m.set(A1, 0x123456);
  EXPECT_EQ(m.step(), 6);
  EXPECT_EQ(mn10200_onchip_r(0x210), 0x56u);
  // The third byte shows that all 24 bits of A1 were written, not just a word; the load into A2
  // below covers the middle byte too.
  EXPECT_EQ(mn10200_onchip_r(0x212), 0x12u);
  EXPECT_EQ(m.step(), 6);
  EXPECT_EQ(m.a(2), 0x123456u);
}
