// Cycle counts of single instructions, page-crossing penalties included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/m6502/harness.h"

namespace {

// Times single instructions by placing each at 0x0200 on a fresh board and comparing the cycle
// count from one step with a table. A row holds the code bytes, X, Y, the status byte and one
// expected count per processor, and the parameterised test plays it on the NMOS core and then the
// 65C02. Two further tests build their own boards: one follows the pointer fetch of an indirect
// JMP, the other steps through all 256 opcodes of both cores. Memory has to be filled before the
// reset and registers set after it.
struct CycleCase {
  const char* name;
  bool cmos;
  std::vector<uint8_t> code;  // placed at 0x0200
  uint8_t x, y, p;
  int nmos;   // expected on the NMOS part (-1: not run there)
  int c65c02;  // expected on the 65C02 (-1: not run there)
};

// Status bits used by rows: with kD set ADC and SBC work in decimal, and kZ keeps BNE from
// branching.
constexpr uint8_t kD = 0x08, kZ = 0x02;

// ($40) points at 0x10F0, so an index of 0x10 crosses into page 0x11.
const CycleCase cases[] = {
    {"lda_absx_same_page", false, {0xBD, 0xF0, 0x10}, 0x0F, 0, 0, 4, 4},
    {"lda_absx_crossing", false, {0xBD, 0xF0, 0x10}, 0x10, 0, 0, 5, 5},
    {"lda_absy_crossing", false, {0xB9, 0xF0, 0x10}, 0, 0x10, 0, 5, 5},
    {"lda_izy_same_page", false, {0xB1, 0x40}, 0, 0x00, 0, 5, 5},
    {"lda_izy_crossing", false, {0xB1, 0x40}, 0, 0x10, 0, 6, 6},
    {"sta_absx_no_penalty", false, {0x9D, 0xF0, 0x10}, 0x10, 0, 0, 5, 5},
    {"sta_izy_no_penalty", false, {0x91, 0x40}, 0, 0x10, 0, 6, 6},
    {"asl_absx_same_page", false, {0x1E, 0xF0, 0x10}, 0x00, 0, 0, 7, 6},
    {"asl_absx_crossing", false, {0x1E, 0xF0, 0x10}, 0x10, 0, 0, 7, 7},
    {"inc_absx_same_page", false, {0xFE, 0xF0, 0x10}, 0x00, 0, 0, 7, 7},
    {"bne_not_taken", false, {0xD0, 0x02}, 0, 0, kZ, 2, 2},
    {"bne_taken", false, {0xD0, 0x02}, 0, 0, 0, 3, 3},
    {"bne_taken_crossing", false, {0xD0, 0x80}, 0, 0, 0, 4, 4},
    {"jmp_indirect", false, {0x6C, 0x00, 0x30}, 0, 0, 0, 5, 6},
    {"adc_imm_binary", false, {0x69, 0x01}, 0, 0, 0, 2, 2},
    {"adc_imm_decimal", false, {0x69, 0x01}, 0, 0, kD, 2, 3},
    {"sbc_abs_decimal", false, {0xED, 0x00, 0x30}, 0, 0, kD, 4, 5},
    {"jsr", false, {0x20, 0x00, 0x30}, 0, 0, 0, 6, 6},
    {"brk", false, {0x00, 0x00}, 0, 0, 0, 7, 7},
    {"pla", false, {0x68}, 0, 0, 0, 4, 4},
    // NMOS undocumented opcodes
    {"lax_izy_crossing", false, {0xB3, 0x40}, 0, 0x10, 0, 6, -1},
    {"nop_absx_crossing", false, {0x1C, 0xF0, 0x10}, 0x10, 0, 0, 5, -1},
    {"dcp_absy", false, {0xDB, 0xF0, 0x10}, 0, 0x10, 0, 7, -1},
    {"slo_izx", false, {0x03, 0x40}, 0, 0, 0, 8, -1},
    // 65C02 additions
    {"bra_same_page", true, {0x80, 0x02}, 0, 0, 0, -1, 3},
    {"bra_crossing", true, {0x80, 0x80}, 0, 0, 0, -1, 4},
    {"lda_izp", true, {0xB2, 0x40}, 0, 0, 0, -1, 5},
    // $41 holds 0x10: bit 0 clear, bit 4 set
    {"bbs0_not_taken", true, {0x8F, 0x41, 0x02}, 0, 0, 0, -1, 5},
    {"bbr0_taken", true, {0x0F, 0x41, 0x02}, 0, 0, 0, -1, 6},
    {"bbs4_taken", true, {0xCF, 0x41, 0x02}, 0, 0, 0, -1, 6},
    {"smb_zp", true, {0xC7, 0x41}, 0, 0, 0, -1, 5},
    {"stz_absx", true, {0x9E, 0xF0, 0x10}, 0x10, 0, 0, -1, 5},
    {"jmp_absx_indirect", true, {0x7C, 0x00, 0x30}, 0, 0, 0, -1, 6},
    {"nop_1byte", true, {0x03}, 0, 0, 0, -1, 1},
    {"nop_5c", true, {0x5C, 0x00, 0x30}, 0, 0, 0, -1, 8},
};

class Cycles : public ::testing::TestWithParam<CycleCase> {};

// The index decides the page: 0x10F0 + 0x0F = 0x10FF stays in page 0x10 and LDA costs 4, while
// 0x10F0 + 0x10 = 0x1100 costs 5. For the branch rows the base is the next instruction, so offset
// 0x80 gives 0x0202 - 0x80 = 0x0182, in another page.
TEST_P(Cycles, MatchTheMakersTables) {
  const CycleCase& t = GetParam();
  for (int cmos = 0; cmos < 2; ++cmos) {
    const int expected = cmos ? t.c65c02 : t.nmos;
    // A negative count means the row does not apply to this processor, so it is skipped before a
    // board is built.
    if (expected < 0) continue;
    SCOPED_TRACE(cmos ? "65C02" : "NMOS");
    Board6502 b(cmos ? &m65c02_info : &m6502_info);
    b.ram[0x40] = 0xF0;
    b.ram[0x41] = 0x10;
    for (size_t i = 0; i < t.code.size(); ++i) b.ram[0x0200 + i] = t.code[i];
    b.reset_to(0x0200);
    b.set_reg(M6502_X, t.x);
    b.set_reg(M6502_Y, t.y);
    b.set_reg(M6502_PSR, t.p);
    EXPECT_EQ(b.step(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Cycles, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer sits on the last byte of a page. NMOS wraps within page 0x30 and reads its high byte
// at 0x3000, giving 0x1234; the 65C02 goes on to 0x3100 and gets 0x5634.
TEST(M6502JmpIndirect, NmosPointerDoesNotCarryIntoHighByte) {
  for (auto [core, target] : {std::pair{&m6502_info, 0x1234}, std::pair{&m65c02_info, 0x5634}}) {
    Board6502 b(core);
    b.load(0x0200, {0x6C, 0xFF, 0x30});  // JMP ($30FF)
    b.ram[0x30FF] = 0x34;
    b.ram[0x3000] = 0x12;  // the NMOS part takes the high byte from here
    b.ram[0x3100] = 0x56;
    b.reset_to(0x0200);
    b.step();
    EXPECT_EQ(b.pc(), target);
  }
}

}  // namespace

namespace {

// Every opcode of both tables has a handler and costs at least one cycle.
TEST(M6502Decode, EveryOpcodeExecutes) {
  for (cpu_info_fn core : {&m6502_info, &m65c02_info}) {
    for (int op = 0; op < 256; ++op) {
      // A new board per opcode keeps a stopped processor or changed memory from affecting the next
      // one.
      Board6502 b(core);
      b.load(0x0200, {static_cast<uint8_t>(op), 0x10, 0x02});
      b.reset_to(0x0200);
      EXPECT_GE(b.step(), 1) << std::hex << "opcode " << op;
    }
  }
}

}  // namespace
