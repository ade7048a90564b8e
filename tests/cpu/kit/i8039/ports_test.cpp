// The 8039's pins through the CPU environment's ports, as a recording handler
// sees them: external data, ports 1 and 2, the 8243 expander ports, the test
// inputs and the bus.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8039/harness.h"

namespace {

using i8039_test::Machine;
using i8039_test::PortAccess;

constexpr bool R = false;
constexpr bool W = true;

TEST(I8039Ports, EachInstructionReachesItsPort) {
  // One instruction at 0x100 with A, R0 and R1 given and one port input set.
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a;
    uint16_t input_port;
    uint8_t input;
    std::vector<PortAccess> log;
    uint8_t out_a;
    int cycles;
  } cases[] = {
      {"MOVX A,@R0: the address byte is the port", {0x80}, 0x00, 0x05A, 0x9C, {{R, 0x05A, 0x9C}}, 0x9C, 2},
      {"MOVX @R1,A", {0x91}, 0x3E, 0, 0, {{W, 0x0C3, 0x3E}}, 0x3E, 2},
      {"IN A,P1", {0x09}, 0x00, 0x101, 0x81, {{R, 0x101, 0x81}}, 0x81, 2},
      {"IN A,P2", {0x0A}, 0x00, 0x102, 0x42, {{R, 0x102, 0x42}}, 0x42, 2},
      {"OUTL P1,A", {0x39}, 0x17, 0, 0, {{W, 0x101, 0x17}}, 0x17, 2},
      {"OUTL P2,A", {0x3A}, 0x18, 0, 0, {{W, 0x102, 0x18}}, 0x18, 2},
      {"ANL P1,#: read, then write", {0x99, 0x0F}, 0x00, 0x101, 0x3C, {{R, 0x101, 0x3C}, {W, 0x101, 0x0C}}, 0x00, 2},
      {"ORL P2,#: read, then write", {0x8A, 0x80}, 0x00, 0x102, 0x01, {{R, 0x102, 0x01}, {W, 0x102, 0x81}}, 0x00, 2},
      {"MOVD A,P5: the low nibble", {0x0D}, 0xFF, 0x105, 0xA7, {{R, 0x105, 0xA7}}, 0x07, 2},
      {"MOVD P6,A: the low nibble", {0x3E}, 0xF3, 0, 0, {{W, 0x106, 0x03}}, 0xF3, 2},
      {"ANLD P7,A", {0x9F}, 0x3B, 0x107, 0x0E, {{R, 0x107, 0x0E}, {W, 0x107, 0x0A}}, 0x3B, 2},
      {"ORLD P4,A", {0x8C}, 0x36, 0x104, 0x01, {{R, 0x104, 0x01}, {W, 0x104, 0x07}}, 0x36, 2},
      {"INS A,BUS", {0x08}, 0x00, 0x120, 0x66, {{R, 0x120, 0x66}}, 0x66, 2},
      {"OUTL BUS,A", {0x02}, 0x5A, 0, 0, {{W, 0x120, 0x5A}}, 0x5A, 2},
      {"ANL BUS,#", {0x98, 0xF0}, 0x00, 0x120, 0x3C, {{R, 0x120, 0x3C}, {W, 0x120, 0x30}}, 0x00, 2},
      {"ORL BUS,#", {0x88, 0x0F}, 0x00, 0x120, 0x30, {{R, 0x120, 0x30}, {W, 0x120, 0x3F}}, 0x00, 2},
  };
  for (const auto& k : cases) {
    Machine m;
    for (size_t b = 0; b < k.code.size(); ++b) m.rom[0x100 + b] = k.code[b];
    m.set(I8039_PC, 0x100);
    m.set(I8039_A, k.a);
    m.set(I8039_R0, 0x5A);
    m.set(I8039_R0 + 1, 0xC3);
    m.io.input[k.input_port] = k.input;
    EXPECT_EQ(m.step(), k.cycles) << k.name;
    EXPECT_EQ(m.io.log, k.log) << k.name;
    EXPECT_EQ(m.reg(I8039_A), k.out_a) << k.name;
  }
}

TEST(I8039Ports, TestInputsReadBitZeroOfTheirPort) {
  // JT0, JNT0, JT1, JNT1 at 0x150 jumping to 0x120.
  const struct {
    uint8_t op;
    uint16_t port;
    uint8_t input;
    bool taken;
  } cases[] = {
      {0x36, 0x110, 0x01, true},  {0x36, 0x110, 0xFE, false}, {0x26, 0x110, 0xFE, true},
      {0x26, 0x110, 0x01, false}, {0x56, 0x111, 0x01, true},  {0x56, 0x111, 0x00, false},
      {0x46, 0x111, 0x00, true},  {0x46, 0x111, 0xFF, false},
  };
  for (const auto& k : cases) {
    Machine m;
    m.load(0x150, {k.op, 0x20});
    m.set(I8039_PC, 0x150);
    m.io.input[k.port] = k.input;
    EXPECT_EQ(m.step(), 2);
    EXPECT_EQ(m.reg(I8039_PC), k.taken ? 0x120 : 0x152) << int(k.op) << " " << int(k.input);
    ASSERT_EQ(m.io.log.size(), 1u);
    EXPECT_EQ(m.io.log[0], (PortAccess{R, k.port, k.input}));
  }
}

TEST(I8039Ports, ExecuteCountsMachineCycles) {
  Machine m;
  // NOP (1), MOV A,#(2), MOVX (2), INC A (1), JMP (2) back to the start: 8 cycles a loop.
  m.load(0x000, {0x00, 0x23, 0x01, 0x80, 0x17, 0x04, 0x00});
  EXPECT_EQ(m.run(8), 8);
  EXPECT_EQ(m.reg(I8039_PC), 0x000);
  EXPECT_EQ(m.run(400), 400);
  EXPECT_EQ(m.reg(I8039_PC), 0x000);
  EXPECT_EQ(m.run(2), 3);  // NOP, then the two-cycle MOV: a call ends on an instruction's end
}

}  // namespace
