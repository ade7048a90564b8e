// The V30 variant: the replaced opcodes against the 80286 forms they stand
// in for, the shift count translation, the NEC bit instructions behind 0x0F
// and the V30's reset flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

I286State& S = i286_state;

constexpr uint16_t CF = I286_CF, ZF = I286_ZF;

// A V30 machine with the code at 1000:0000 (FLAGS 0xF002 from the reset).
struct v30_machine : machine {
  explicit v30_machine(std::vector<uint8_t> bytes) {
    machine::v30();
    code(bytes);
  }
};

TEST(V30, ResetFlagsAndPushf) {
  machine m;
  machine::v30();
  EXPECT_EQ(S.flags, 0xF002);
  EXPECT_EQ(S.cs, 0xF000);
  EXPECT_EQ(S.ip, 0xFFF0);
  m.code({0x9C});  // PUSHF
  S.flags = 0xF002;
  EXPECT_EQ(machine::step(true), 3);
  EXPECT_EQ(m.stack_word(0), 0xF002);
  // The 80286 pushes bits 12-15 clear.
  machine n;
  n.code({0x9C});
  S.flags = 0x0002;
  machine::step();
  EXPECT_EQ(n.stack_word(0), 0x0002);
}

TEST(V30, StackPointerForms) {
  v30_machine m({0x54, 0x5C});  // PUSH SP; POP SP
  EXPECT_EQ(machine::step(true), 3);
  EXPECT_EQ(m.peek16(linear(machine::kStackSegment, 0x0FFE)), 0x0FFE);
  EXPECT_EQ(S.sp, 0x0FFE);
  m.poke16(linear(machine::kStackSegment, 0x0FFE), 0x2000);
  EXPECT_EQ(machine::step(true), 5);
  EXPECT_EQ(S.sp, 0x2002);
}

TEST(V30, MovCsLoadsCsWhereThe286Faults) {
  {
    v30_machine m({0x8E, 0xC8});  // MOV CS,AX
    S.ax = 0x2000;
    m.load(linear(0x2000, 2), {0x40});  // INC AX at the new CS:IP
    EXPECT_EQ(machine::step(true), 2);
    EXPECT_EQ(S.cs, 0x2000);
    EXPECT_EQ(S.cs_base, 0x20000u);
    machine::step(true);
    EXPECT_EQ(S.ax, 0x2001);
  }
  {
    machine m;
    m.code({0x8E, 0xC8});
    m.vector(6, 0x1000, 0x0100);
    machine::step();
    EXPECT_EQ(S.cs, 0x1000);
    EXPECT_EQ(S.ip, 0x0100);
    EXPECT_EQ(m.stack_word(0), 0x0000);
  }
}

TEST(V30, DecimalAdjustsUseTen) {
  v30_machine m({0xD4, 0x00, 0xD5, 0x07});  // AAM 0; AAD 7
  m.vector(0, 0x1000, 0x0100);
  S.ax = 43;
  EXPECT_EQ(machine::step(true), 16);
  EXPECT_EQ(S.ax, 0x0403);
  EXPECT_EQ(S.ip, 2);
  EXPECT_EQ(machine::step(true), 14);
  EXPECT_EQ(S.ax, 43);  // 4 x 10 + 3, not x 7
}

TEST(V30, ShiftCountsAreTranslated) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t ax;
    uint8_t cl;
    uint16_t ax_out;
    int clocks;
  } cases[] = {
      {"SHL AX,CL (20): by 4, 5 + 20 clocks", {0xD3, 0xE0}, 0x0001, 20, 0x0010, 25},
      {"SHL AX,20 (C1): by 4, 5 + 4 clocks", {0xC1, 0xE0, 20}, 0x0001, 0, 0x0010, 9},
      {"SHL AX,CL (16): by 16", {0xD3, 0xE0}, 0x0001, 16, 0x0000, 21},
      {"RCL AL,CL (10): by 1", {0xD2, 0xD0}, 0x0081, 10, 0x0002, 15},
      {"RCL AX,CL (18): by 1", {0xD3, 0xD0}, 0x8001, 18, 0x0002, 23},
      {"SHL AL,CL (0): nothing", {0xD2, 0xE0}, 0x0001, 0, 0x0001, 5},
      {"SHL AL,1 (D0) as the 80286", {0xD0, 0xE0}, 0x0001, 0, 0x0002, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v30_machine m(c.code);
    S.ax = c.ax;
    S.cx = c.cl;
    EXPECT_EQ(machine::step(true), c.clocks);
    EXPECT_EQ(S.ax, c.ax_out);
  }
}

TEST(V30, PopfEndsTheSliceWheneverClocksRemain) {
  for (const bool v30 : {true, false}) {
    SCOPED_TRACE(v30 ? "V30" : "80286");
    machine m;
    if (v30) machine::v30();
    m.code({0x9D, 0x90, 0x90, 0x90});  // POPF with IF staying clear
    m.poke16(linear(machine::kStackSegment, 0x1000), 0x0001);
    S.flags = v30 ? 0xF002 : 0;
    const int32_t run = v30 ? v30_execute(100) : i286_execute(100);
    EXPECT_EQ(run, v30 ? 8 : 100);
    if (v30) {
      EXPECT_EQ(S.ip, 1);
      EXPECT_EQ(S.flags, 0x0003);  // popped AND 0x07FF, OR bit 1
    }
  }
}

TEST(V30, NecEscapeAndBitInstructions) {
  {
    v30_machine m({0x0F, 0x13, 0x40});  // an undefined NEC slot, then INC AX
    EXPECT_EQ(machine::step(true), 2);
    EXPECT_EQ(S.ip, 2);
    machine::step(true);
    EXPECT_EQ(S.ax, 1);
  }
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t word_in, word_out;
    uint8_t cl;
    uint16_t flags_out;  // CF, ZF
    int clocks;
  } cases[] = {
      {"TEST1 [BX],CL word, bit 1", {0x0F, 0x11, 0x07}, 0x0200, 0x0200, 9, ZF, 7},
      {"TEST1 [BX],CL word, bit 0", {0x0F, 0x11, 0x07}, 0xFDFF, 0xFDFF, 9, 0, 7},
      {"TEST1 [BX],CL byte takes CL AND 7", {0x0F, 0x10, 0x07}, 0x0002, 0x0002, 9, ZF, 7},
      {"SET1 [BX],3 word", {0x0F, 0x1D, 0x07, 3}, 0x0000, 0x0008, 0, CF, 9},
      {"CLR1 [BX],15 word", {0x0F, 0x1B, 0x07, 15}, 0xFFFF, 0x7FFF, 0, CF, 10},
      {"CLR1 [BX],CL byte", {0x0F, 0x12, 0x07}, 0x00FF, 0x00EF, 4, CF, 9},
      {"0F 20 costs 26", {0x0F, 0x20}, 0x1234, 0x1234, 0, CF, 26},
      {"0F 40 costs 2", {0x0F, 0x40}, 0x1234, 0x1234, 0, CF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v30_machine m(c.code);
    S.bx = 0x0100;
    S.cx = c.cl;
    S.flags = 0xF002 | CF;
    S.overflow = 1;
    const uint32_t at = linear(machine::kDataSegment, 0x0100);
    m.poke16(at, c.word_in);
    EXPECT_EQ(machine::step(true), c.clocks);
    EXPECT_EQ(m.peek16(at), c.word_out);
    EXPECT_EQ(S.flags & (CF | ZF), c.flags_out);
    EXPECT_EQ(S.ip, c.code.size());
    if (c.code[1] == 0x10 || c.code[1] == 0x11) {
      EXPECT_EQ(S.overflow, 0u);
    }
  }
}

TEST(V30, DivideErrorReturnsPastTheInstruction) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t pushed_ip_v30, pushed_ip_286;
  } cases[] = {
      {"DIV BL by 0", {0xF6, 0xF3}, 2, 0},
      {"IDIV WORD [BX+4] by 0 after ES:", {0x26, 0xF7, 0x7F, 0x04}, 4, 1},
  };
  for (const auto& c : cases) {
    for (const bool v30 : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (v30 ? " V30" : " 80286"));
      machine m;
      if (v30) machine::v30();
      m.code(c.code);
      m.vector(0, 0x1000, 0x0100);
      S.ax = 0x1234;
      S.bx = 0;
      machine::step(v30);
      EXPECT_EQ(S.ip, 0x0100);
      EXPECT_EQ(m.stack_word(0), v30 ? c.pushed_ip_v30 : c.pushed_ip_286);
      EXPECT_EQ(S.ax, 0x1234);
    }
  }
}

TEST(V30, IretWithTheV30FlagWordOnlyAfterRepne) {
  for (const bool repne : {true, false}) {
    SCOPED_TRACE(repne ? "F2 CF" : "CF");
    v30_machine m(repne ? std::vector<uint8_t>{0xF2, 0xCF} : std::vector<uint8_t>{0xCF});
    m.poke16(linear(machine::kStackSegment, 0x1000), 0x0040);  // IP
    m.poke16(linear(machine::kStackSegment, 0x1002), 0x1000);  // CS
    m.poke16(linear(machine::kStackSegment, 0x1004), 0x0ED7);  // FLAGS: bit 1 clear, OF
    EXPECT_EQ(machine::step(true), 31);
    EXPECT_EQ(S.ip, 0x0040);
    EXPECT_EQ(S.flags, repne ? 0xF6D7 : 0x06D7);
    EXPECT_NE(S.overflow, 0u);
  }
}

TEST(V30, RepeatPrefixesStayInTheV30Tables) {
  // After F3 a segment prefix and a shift keep the V30 forms; 0x0F is the 80286's.
  v30_machine m({0xF3, 0x2E, 0xD3, 0xE0});  // REP CS: SHL AX,CL
  S.ax = 1;
  S.cx = 20;
  EXPECT_EQ(machine::step(true), 25);
  EXPECT_EQ(S.ax, 0x0010);
  v30_machine n({0xF3, 0x0F, 0x05, 0xF4});  // the 80286 escape: 0F 05 is its no-op; HLT
  EXPECT_EQ(machine::step(true), 1);  // 0F 05 takes nothing; the HLT the slice's one clock
  EXPECT_EQ(S.ip, 3);                  // on the HLT
}

}  // namespace
