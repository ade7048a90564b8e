// A few rows of the clock table: the 80386 real-mode counts per form
// (register and memory operands, taken and not-taken transfers, repeated
// strings, interrupts).
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/ia32/ia32_host.h"

namespace {

using namespace ia32_test;

// Steps one instruction per row on a fresh machine and compares the clocks that run_one reports
// with the table. The registers and the memory operand are given small fixed values, so that one
// setup serves every form, including the divides.
IA32State& S = ia32_state;

TEST(IA32Clocks, RowsOfTheTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t ecx, flags;
    // Sums show how a count is built up: a repeated string is one instruction, 5 to start and 4
    // for each of 5 bytes, 25 in all. The failed divide adds its own 14 and the 20 of the
    // interrupt entry.
    int clocks;
  };
  const Case cases[] = {
      {"nop", {0x90}, 0, 0, 3},
      {"mov r,r", {0x89, 0xD8}, 0, 0, 2},
      {"mov r,m", {0x8B, 0x07}, 0, 0, 4},
      {"add m,r", {0x01, 0x07}, 0, 0, 7},
      {"add r,m", {0x03, 0x07}, 0, 0, 6},
      {"cmp m,imm8", {0x83, 0x3F, 0x01}, 0, 0, 5},
      {"cmp m,r", {0x39, 0x07}, 0, 0, 5},
      {"cmp r,m", {0x3B, 0x07}, 0, 0, 6},
      {"imul r16,m16", {0x0F, 0xAF, 0x07}, 0, 0, 25},
      {"imul r32,r32,imm8", {0x66, 0x6B, 0xC3, 0x05}, 0, 0, 38},
      {"cwd", {0x99}, 0, 0, 2},
      {"push r32", {0x66, 0x50}, 0, 0, 2},
      {"pop r", {0x58}, 0, 0, 4},
      {"inc r", {0x40}, 0, 0, 2},
      {"shl r,cl", {0xD3, 0xE0}, 4, 0, 3},
      {"rcl m,1", {0xD1, 0x17}, 0, 0, 10},
      {"bt m,r", {0x0F, 0xA3, 0x07}, 0, 0, 12},
      {"mul r32", {0x66, 0xF7, 0xE3}, 0, 0, 38},
      {"div r32", {0x66, 0xF7, 0xF1}, 1, 0, 38},
      {"idiv m32", {0x66, 0xF7, 0x3F}, 0, 0, 46},
      {"jcc taken", {0x74, 0x00}, 0, IA32_ZF, 8},
      {"jcc not taken", {0x74, 0x00}, 0, 0, 3},
      {"loop taken", {0xE2, 0x00}, 2, 0, 12},
      {"loop not taken", {0xE2, 0x00}, 1, 0, 11},
      {"call near", {0xE8, 0x00, 0x00}, 0, 0, 8},
      {"ret near", {0xC3}, 0, 0, 11},
      {"int n", {0xCD, 0x21}, 0, 0, 37},
      {"iret", {0xCF}, 0, 0, 22},
      {"in al,imm", {0xE4, 0x40}, 0, 0, 12},
      {"out dx,al", {0xEE}, 0, 0, 11},
      {"rep movsb x 5", {0xF3, 0xA4}, 5, 0, 5 + 4 * 5},
      {"rep stosd x 0", {0xF3, 0x66, 0xAB}, 0, 0, 5},
      {"movsw once", {0xA5}, 0, 0, 7},
      {"mov cr0,eax", {0x0F, 0x22, 0xC0}, 0, 0, 11},
      {"pushad", {0x66, 0x60}, 0, 0, 18},
      {"divide error entry", {0xF6, 0xF3}, 0, 0, 14 + 20},
  };
  for (const Case& c : cases) {
    machine m;
    m.code(c.code);
    // Depending on the row this is the loop count, the repeat count, the shift count or, for div
    // r32, the divisor.
    S.ecx = c.ecx;
    S.ebx = 0;  // also the zero divisor of the last row
    S.eax = 1;
    S.eflags |= c.flags;
    // The value 1 also gives idiv m32 a divisor other than zero.
    m.poke(0x30000, 4, 1);  // the memory operand at DS:[BX]
    EXPECT_EQ(machine::run_one(), c.clocks) << c.name;
  }
}

}  // namespace
