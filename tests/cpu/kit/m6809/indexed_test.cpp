// Every indexed addressing form of the 6809, through LEAY (4 cycles plus the
// form's extra cycles), with the register side effects of the auto modes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6809/harness.h"

namespace {

using m6809_test::Machine;

struct IndexedCase {
  const char* name;
  std::vector<uint8_t> postbytes;
  uint16_t ea;
  int cycles;
  uint16_t x_after;  // X after the instruction (the auto modes move it)
};

// X 0x4000, Y 0x5000, U 0x6000, S 0x7000, A 0xFE (-2), B 0x05, LEAY at 0x1000.
void prepare(Machine& m, const std::vector<uint8_t>& post) {
  m.mem[0x1000] = 0x31;  // LEAY
  for (size_t i = 0; i < post.size(); ++i) m.mem[0x1001 + i] = post[i];
  m.set(M6809_PC, 0x1000);
  m.set(M6809_X, 0x4000);
  m.set(M6809_Y, 0x5000);
  m.set(M6809_U, 0x6000);
  m.set(M6809_S, 0x7000);
  m.set(M6809_A, 0xFE);
  m.set(M6809_B, 0x05);
  // Pointers read by the indirect forms.
  m.poke16(0x4000, 0x1234);
  m.poke16(0x3FFE, 0xABCD);
  m.poke16(0x4005, 0x2233);
  m.poke16(0x3E05, 0x4455);
  m.poke16(0x1023, 0x6677);
  m.poke16(0x1034, 0x8899);
  m.poke16(0x4500, 0xAABB);
  m.poke16(0x4100, 0xCCDD);
}

TEST(M6809Indexed, EveryFormWithItsCycles) {
  const IndexedCase cases[] = {
      {",X", {0x84}, 0x4000, 4, 0x4000},
      {"5-bit +5,X", {0x05}, 0x4005, 5, 0x4000},
      {"5-bit -1,X", {0x1F}, 0x3FFF, 5, 0x4000},
      {"5-bit -16,X", {0x10}, 0x3FF0, 5, 0x4000},
      {",X+", {0x80}, 0x4000, 6, 0x4001},
      {",X++", {0x81}, 0x4000, 7, 0x4002},
      {",-X", {0x82}, 0x3FFF, 6, 0x3FFF},
      {",--X", {0x83}, 0x3FFE, 7, 0x3FFE},
      {"B,X", {0x85}, 0x4005, 5, 0x4000},
      {"A,X (signed)", {0x86}, 0x3FFE, 5, 0x4000},
      {"n8,X (signed)", {0x88, 0x80}, 0x3F80, 5, 0x4000},
      {"n16,X", {0x89, 0x01, 0x00}, 0x4100, 8, 0x4000},
      {"D,X", {0x8B}, 0x3E05, 8, 0x4000},
      {"n8,PCR", {0x8C, 0x10}, 0x1013, 5, 0x4000},
      {"n16,PCR", {0x8D, 0x00, 0x10}, 0x1014, 9, 0x4000},
      {",Y", {0xA4}, 0x5000, 4, 0x4000},
      {",U", {0xC4}, 0x6000, 4, 0x4000},
      {",S", {0xE4}, 0x7000, 4, 0x4000},
      {"5-bit +1,U", {0x41}, 0x6001, 5, 0x4000},
      {"[,X]", {0x94}, 0x1234, 7, 0x4000},
      {"[,X++]", {0x91}, 0x1234, 10, 0x4002},
      {"[,--X]", {0x93}, 0xABCD, 10, 0x3FFE},
      {"[B,X]", {0x95}, 0x2233, 8, 0x4000},
      {"[A,X]", {0x96}, 0xABCD, 8, 0x4000},
      {"[n8,X]", {0x98, 0x05}, 0x2233, 8, 0x4000},
      {"[n16,X]", {0x99, 0x01, 0x00}, 0xCCDD, 11, 0x4000},
      {"[D,X]", {0x9B}, 0x4455, 11, 0x4000},
      {"[n8,PCR]", {0x9C, 0x20}, 0x6677, 8, 0x4000},
      {"[n16,PCR]", {0x9D, 0x00, 0x30}, 0x8899, 12, 0x4000},
      {"[n16]", {0x9F, 0x45, 0x00}, 0xAABB, 9, 0x4000},
  };
  Machine m(&m6809_info);
  for (const IndexedCase& k : cases) {
    prepare(m, k.postbytes);
    EXPECT_EQ(m.step(), k.cycles) << k.name;
    EXPECT_EQ(m.reg(M6809_Y), k.ea) << k.name;
    EXPECT_EQ(m.reg(M6809_X), k.x_after) << k.name;
    EXPECT_EQ(m.reg(M6809_PC), 0x1001 + static_cast<int>(k.postbytes.size())) << k.name;
  }
}

TEST(M6809Indexed, LeaFlags) {
  Machine m(&m6809_info);
  // LEAX/LEAY set Z from the result; LEAU/LEAS leave the flags alone.
  prepare(m, {});
  m.load(0x1000, {0x30, 0x1F, 0x33, 0x5F});  // LEAX -1,X ; LEAU -1,U
  m.set(M6809_X, 0x0001);
  m.set(M6809_U, 0x0001);
  m.set(M6809_CC, 0);
  m.step();
  EXPECT_EQ(m.reg(M6809_X), 0);
  EXPECT_EQ(m.reg(M6809_CC), 0x04);
  m.set(M6809_CC, 0);
  m.step();
  EXPECT_EQ(m.reg(M6809_U), 0);
  EXPECT_EQ(m.reg(M6809_CC), 0);
}

TEST(M6809Indexed, DataAccessThroughIndirection) {
  Machine m(&m6809_info);
  prepare(m, {});
  m.load(0x1000, {0xA6, 0x94, 0xE7, 0x9F, 0x45, 0x00});  // LDA [,X] ; STB [$4500]
  m.mem[0x1234] = 0x5A;
  EXPECT_EQ(m.step(), 4 + 3);
  EXPECT_EQ(m.reg(M6809_A), 0x5A);
  EXPECT_EQ(m.step(), 4 + 5);
  EXPECT_EQ(m.mem[0xAABB], 0x05);
}

}  // namespace
