// Memory operands: effective addresses, register changes and further cycles
// of the post-byte forms, the direct and extended tables, and the 16-bit
// wrap of every address.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/konami/konami_board.h"

namespace {

using namespace konami_test;

// Runs single instructions on a test board and compares registers, memory and cycle counts with
// hand-written expectations. The first test walks a table of cases, each giving the start state
// and the state after one step. The others sweep all 256 post-bytes against a cycle grid, then the
// undefined opcodes, and end with NOP. Each step needs its code in memory and PC at its start, so
// setup comes before the step.
struct reg_value {
  int reg;
  int64_t value;
};

// One instruction with its start state and expected result. Only the registers in after and the
// bytes in written are compared, so an effect that matters must be listed. A case without written
// bytes makes no check on memory.
struct addressing_case {
  const char* name;
  uint16_t at;  // where the instruction starts
  std::vector<uint8_t> code;
  std::vector<reg_value> before;
  std::vector<std::pair<uint16_t, uint8_t>> memory;  // bytes put in memory first
  std::vector<reg_value> after;
  std::vector<std::pair<uint16_t, uint8_t>> written;  // bytes expected afterwards
  // Written in the table as base cycles plus the further cycles of the operand form, such as 2 + 6
  // for LDA [,X++].
  int cycles;
};

// Many cases use LEA, which leaves the effective address itself in a register, so no memory has to
// be prepared. A,X with A = 0x85 adds -0x7B to 0x1000 and gives 0x0F85. For d8,PC the offset byte
// is at 0x0102, so 0x11 leads to 0x0113.
TEST(KonamiAddressing, FormsGiveTheirAddressesAndRegisterChanges) {
  // Two cases pin down the order of steps. STX ,X++ writes to the old address 0x2000 but stores
  // the stepped value 0x2002. LDX ,X+ steps X first and then overwrites it with the loaded word.
  // In the LEAX cases without an entry, PC stops on the third byte, which is not taken as an
  // operand.
  const addressing_case cases[] = {
      {"LDA ,PC+ reads the byte after the post-byte", 0x0100, {0x12, 0x70, 0x5A}, {}, {},
       {{KONAMI_A, 0x5A}, {KONAMI_PC, 0x0103}}, {}, 2 + 2},
      {"LDA d8,PC counts from the offset byte", 0x0100, {0x12, 0x74, 0x11}, {}, {{0x0113, 0x77}},
       {{KONAMI_A, 0x77}, {KONAMI_PC, 0x0103}}, {}, 2 + 2},
      {"LDA d16,PC counts from the offset's first byte", 0x0100, {0x12, 0x75, 0x01, 0x00}, {}, {{0x0202, 0x31}},
       {{KONAMI_A, 0x31}, {KONAMI_PC, 0x0104}}, {}, 2 + 4},
      {"d16,X wraps", kCode, {0x0A, 0x25, 0x90, 0x00}, {{KONAMI_X, 0x8000}}, {}, {{KONAMI_U, 0x1000}}, {}, 4 + 4},
      {"A,X is signed", kCode, {0x0A, 0xA0}, {{KONAMI_A, 0x85}, {KONAMI_X, 0x1000}}, {}, {{KONAMI_U, 0x0F85}}, {},
       4 + 1},
      {"B,Y is signed", kCode, {0x0A, 0xB1}, {{KONAMI_B, 0xFF}, {KONAMI_Y, 0x2000}}, {}, {{KONAMI_U, 0x1FFF}}, {},
       4 + 1},
      {"D,S is unsigned", kCode, {0x0A, 0xE7}, {{KONAMI_A, 0x90}, {KONAMI_B, 0x00}, {KONAMI_S, 0x2000}}, {},
       {{KONAMI_U, 0xB000}}, {}, 4 + 4},
      {"d8,U negative", kCode, {0x09, 0x54, 0xF0}, {{KONAMI_U, 0x2000}}, {}, {{KONAMI_Y, 0x1FF0}}, {}, 4 + 2},
      {",-Y decrements first", kCode, {0x0A, 0x32}, {{KONAMI_Y, 0x2000}}, {}, {{KONAMI_U, 0x1FFF}, {KONAMI_Y, 0x1FFF}},
       {}, 4 + 2},
      {",--S decrements by two first", kCode, {0x0A, 0x63}, {{KONAMI_S, 0x2000}}, {},
       {{KONAMI_U, 0x1FFE}, {KONAMI_S, 0x1FFE}}, {}, 4 + 3},
      {",X+ wraps at the top", kCode, {0x0A, 0x20}, {{KONAMI_X, 0xFFFF}}, {}, {{KONAMI_U, 0xFFFF}, {KONAMI_X, 0x0000}},
       {}, 4 + 2},
      {"STX ,X++ stores the changed X", kCode, {0x59, 0x21}, {{KONAMI_X, 0x2000}}, {}, {{KONAMI_X, 0x2002}},
       {{0x2000, 0x20}, {0x2001, 0x02}}, 3 + 3},
      {"LDX ,X+ ends with the loaded value", kCode, {0x43, 0x20}, {{KONAMI_X, 0x2000}}, {{0x2000, 0x12}, {0x2001, 0x34}},
       {{KONAMI_X, 0x1234}}, {}, 3 + 2},
      {"[,X] reads the pointer", kCode, {0x12, 0x2E}, {{KONAMI_X, 0x2000}},
       {{0x2000, 0x30}, {0x2001, 0x40}, {0x3040, 0x9C}}, {{KONAMI_A, 0x9C}}, {}, 2 + 3},
      {"[,X++] reads through X, then steps it", kCode, {0x12, 0x29}, {{KONAMI_X, 0x2000}},
       {{0x2000, 0x30}, {0x2001, 0x40}, {0x3040, 0x9D}}, {{KONAMI_A, 0x9D}, {KONAMI_X, 0x2002}}, {}, 2 + 6},
      {"[d16,U]", kCode, {0x12, 0x5D, 0x01, 0x00}, {{KONAMI_U, 0x2000}},
       {{0x2100, 0x30}, {0x2101, 0x41}, {0x3041, 0x9E}}, {{KONAMI_A, 0x9E}}, {}, 2 + 7},
      {"[D,Y]", kCode, {0x12, 0xBF}, {{KONAMI_A, 0x01}, {KONAMI_B, 0x00}, {KONAMI_Y, 0x2000}},
       {{0x2100, 0x30}, {0x2101, 0x42}, {0x3042, 0x9F}}, {{KONAMI_A, 0x9F}}, {}, 2 + 7},
      {"[A,X]", kCode, {0x12, 0xA8}, {{KONAMI_A, 0x10}, {KONAMI_X, 0x2000}},
       {{0x2010, 0x30}, {0x2011, 0x43}, {0x3043, 0xA0}}, {{KONAMI_A, 0xA0}}, {}, 2 + 4},
      {"extended", kCode, {0x12, 0x07, 0x20, 0x00}, {}, {{0x2000, 0x44}}, {{KONAMI_A, 0x44}, {KONAMI_PC, kCode + 4}}, {},
       2 + 2},
      {"direct", kCode, {0x12, 0xC4, 0x10}, {{KONAMI_DP, 0x20}}, {{0x2010, 0x45}},
       {{KONAMI_A, 0x45}, {KONAMI_PC, kCode + 3}}, {}, 2 + 1},
      {"[extended]", kCode, {0x12, 0x0F, 0x30, 0x00}, {}, {{0x3000, 0x20}, {0x3001, 0x20}, {0x2020, 0x66}},
       {{KONAMI_A, 0x66}, {KONAMI_PC, kCode + 4}}, {}, 2 + 4},
      {"[direct]", kCode, {0x12, 0xCC, 0x08}, {{KONAMI_DP, 0x30}}, {{0x3008, 0x20}, {0x3009, 0x21}, {0x2021, 0x67}},
       {{KONAMI_A, 0x67}, {KONAMI_PC, kCode + 3}}, {}, 2 + 4},
      {"STD extended", kCode, {0x58, 0x07, 0x20, 0x00}, {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}}, {}, {},
       {{0x2000, 0x12}, {0x2001, 0x34}}, 3 + 2},
      {"undefined post-byte 0x40 reads address 0", kCode, {0x12, 0x40}, {}, {{0x0000, 0x99}},
       {{KONAMI_A, 0x99}, {KONAMI_PC, kCode + 2}}, {}, 2},
      {"LEAX extended has no entry: two bytes, 4 + 2", kCode, {0x08, 0x07, 0xAE}, {{KONAMI_X, 0x1111}}, {},
       {{KONAMI_X, 0x1111}, {KONAMI_PC, kCode + 2}}, {}, 4 + 2},
      {"LEAX direct has no entry: two bytes, 4 + 1", kCode, {0x08, 0xC4, 0xAE}, {{KONAMI_X, 0x1111}}, {},
       {{KONAMI_X, 0x1111}, {KONAMI_PC, kCode + 2}}, {}, 4 + 1},
      // A word that starts at 0xFFFF takes its second byte from 0x0000.
      {"LDD extended at 0xFFFF wraps", kCode, {0x41, 0x07, 0xFF, 0xFF}, {}, {{0xFFFF, 0x12}, {0x0000, 0x34}},
       {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}}, {}, 3 + 2},
      {"pointer at 0xFFFF wraps", kCode, {0x12, 0x0F, 0xFF, 0xFF}, {}, {{0xFFFF, 0x20}, {0x0000, 0x30}, {0x2030, 0x5E}},
       {{KONAMI_A, 0x5E}}, {}, 2 + 4},
      {"STD at 0xFFFF wraps", kCode, {0x58, 0x26}, {{KONAMI_X, 0xFFFF}, {KONAMI_A, 0xAB}, {KONAMI_B, 0xCD}}, {}, {},
       {{0xFFFF, 0xAB}, {0x0000, 0xCD}}, 3},
      {"LDD #16 across the top of memory", 0xFFFE, {0x40, 0x12}, {}, {{0x0000, 0x34}},
       {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}, {KONAMI_PC, 0x0001}}, {}, 3},
  };
  for (const addressing_case& c : cases) {
    SCOPED_TRACE(c.name);
    board b;
    // Data goes in before the code, so the instruction's bytes would win if the two overlapped.
    for (const auto& [at, v] : c.memory) b[at] = v;
    // A 16-bit address lets code run over the top of memory: after 0xFFFF the next byte would go
    // to 0x0000, as the processor's own fetches do.
    uint16_t at = c.at;
    for (uint8_t byte : c.code) b[at++] = byte;
    set_reg(KONAMI_PC, c.at);
    for (const reg_value& r : c.before) set_reg(r.reg, r.value);
    // Read after the start registers are set and before the step, so it is the state the flag
    // check below compares with.
    const int64_t cc = reg(KONAMI_CC);
    EXPECT_EQ(step(), c.cycles);
    // EXPECT rather than ASSERT lets one failing case report all its differences and the remaining
    // cases still run.
    for (const reg_value& r : c.after) EXPECT_EQ(reg(r.reg), r.value) << "register " << r.reg;
    for (const auto& [where, v] : c.written) EXPECT_EQ(b[where], v) << "at " << where;
    // These are LEAX and LEAU. The mask 0x0B covers N (0x08), V (0x02) and C (0x01); Z (0x04) is
    // left out, so a change to it is accepted.
    if (c.code[0] == 0x08 || c.code[0] == 0x0A) {
      EXPECT_EQ(reg(KONAMI_CC) & 0x0B, cc & 0x0B);  // N, V, C kept
    }
  }
}

// Further cycles of every post-byte (a dash of the grid costs nothing).
constexpr int kGrid[16][16] = {
    {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4},  // 0x: ext, [ext]
    {0},
    {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0},  // X
    {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0},  // Y
    {0},
    {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0},  // U
    {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0},  // S
    {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0},  // PC
    {0},
    {0},
    {1, 1, 0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 7},  // X
    {1, 1, 0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 7},  // Y
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},  // dir, [dir]
    {1, 1, 0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 7},  // U
    {1, 1, 0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 7},  // S
    {1, 1, 0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 7},  // PC
};

// The high nibble of the post-byte picks the grid row and the low nibble the column. Post-byte
// 0x29 is row 2, column 9, which holds 6, so LDA is expected to take 8 cycles. Rows written as {0}
// are zero throughout.
TEST(KonamiAddressing, EveryPostByteChargesItsGridCycles) {
  board b;
  // An int counter is needed because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int post = 0; post < 256; ++post) {
    // The index registers are set again on every pass, since post-bytes with a step, such as ,X+,
    // change them.
    set_reg(KONAMI_X, 0x4000);
    set_reg(KONAMI_Y, 0x4000);
    set_reg(KONAMI_U, 0x4000);
    set_reg(KONAMI_S, 0x4000);
    // The two zeros serve as operand bytes for the longest forms. Shorter forms leave them unread,
    // and the next pass writes its code afresh.
    b.code({0x12, static_cast<uint8_t>(post), 0x00, 0x00});  // LDA, 2 base cycles
    EXPECT_EQ(step(), 2 + kGrid[post >> 4][post & 15]) << "post-byte " << post;
  }
}

TEST(KonamiAddressing, UndefinedOpcodesCostOneAndDoNothing) {
  board b;
  for (int op = 0; op < 256; ++op) {
    // Four ranges make up the set: 0x00 to 0x07, 0x5D to 0x5F, 0xAF alone, and 0xD1 to 0xFF, 59
    // opcodes in all.
    const bool undefined = op < 0x08 || (op >= 0x5D && op <= 0x5F) || op == 0xAF || op >= 0xD1;
    if (!undefined) continue;
    b.code({static_cast<uint8_t>(op)});
    // Starting with every flag clear makes any flag the opcode sets visible in the comparison.
    set_reg(KONAMI_CC, 0x00);
    // The copy is taken after the code and CC are in place, so differences come from the step
    // alone.
    const konami_context before = context();
    EXPECT_EQ(step(), 1) << "opcode " << op;
    konami_context after = context();
    EXPECT_EQ(after.pc.w, kCode + 1) << "opcode " << op;
    EXPECT_EQ(after.cc, before.cc);
    // D holds A and B together, so this one comparison covers both accumulators.
    EXPECT_EQ(after.d.w, before.d.w);
    EXPECT_EQ(after.x.w, before.x.w);
  }
}

// The two cycles set NOP apart from the undefined opcodes, which also just move PC on by one but
// cost a single cycle.
TEST(KonamiAddressing, NopCostsTwo) {
  board b;
  b.code({0xAE});
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(reg(KONAMI_PC), kCode + 1);
}

}  // namespace
