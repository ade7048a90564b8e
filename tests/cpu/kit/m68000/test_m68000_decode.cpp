// The opcode tables: addressing modes an instruction does not allow decode
// as illegal, the allowed ones as the instruction.
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

constexpr uint32_t kIllegalLanding = 0x400 + 4 * 4;

struct DecodeCase {
  const char* name;
  uint16_t op;
  bool legal_000, legal_020;
};

const DecodeCase kCases[] = {
    {"MOVE.B D0,A0 (MOVEA has no byte form)", 0x1040, false, false},
    {"MOVE.W D0,d16(PC) (not alterable)", 0x35C0, false, false},
    {"ADDQ.B #1,A0", 0x5208, false, false},
    {"ADDQ.W #1,A0", 0x5248, true, true},
    {"LEA D0,A0", 0x41C0, false, false},
    {"JMP (A0)+", 0x4ED8, false, false},
    {"CMPI.W #,d16(PC)", 0x0C7A, false, true},
    {"TST.W A0", 0x4A48, false, true},
    {"TST.L #imm", 0x4ABC, false, true},
    {"BTST #n,#imm", 0x083C, false, false},
    {"BTST Dn,#imm", 0x013C, true, true},
    {"BSET Dn,#imm", 0x01FC, false, false},
    {"CLR.L A0", 0x4288, false, false},
    {"ORI size 11 on (A0)", 0x00D0, false, true},  // CMP2.B (A0) on the 68020
    {"MOVEM.W D0,(A0)+", 0x4898, false, false},
    {"MOVEM.W -(A0),D0", 0x4CA0, false, false},
    {"SUB.B A0,D0", 0x9008, false, false},
    {"SUB.W A0,D0", 0x9048, true, true},
    {"AND.W A0,D0", 0xC048, false, false},
    {"ASL.W D0 size 11 is memory form: ASL (A0)", 0xE1D0, true, true},
    {"ASL memory Dn", 0xE1C0, false, false},
    {"MOVE from CCR", 0x42C0, false, true},
    {"EXTB.L", 0x49C0, false, true},
    {"ILLEGAL", 0x4AFC, false, false},
    {"NBCD A0", 0x4808, false, true},  // LINK.L on the 68020
};

bool decodes(cpu_info_fn info, uint16_t op) {
  M68kBoard b(info);
  b.code({op, 0x0000, 0x0000, 0x0000});
  b.set_a(0, 0x2000);
  b.step();
  return b.pc() != kIllegalLanding;
}

TEST(M68000Decode, AddressingModesAllowedByEachInstruction) {
  for (const DecodeCase& k : kCases) {
    EXPECT_EQ(decodes(m68000_info, k.op), k.legal_000) << "68000 " << k.name;
    EXPECT_EQ(decodes(m68020_info, k.op), k.legal_020) << "68020 " << k.name;
  }
}

TEST(M68000Decode, LineAAndLineFHaveTheirOwnVectors) {
  for (cpu_info_fn info : {m68000_info, m68020_info}) {
    M68kBoard b(info);
    b.code({0xA000});
    b.step();
    EXPECT_EQ(b.pc(), 0x400u + 4 * 10);
    b.code({0xF200, 0x0000});  // a coprocessor instruction with no coprocessor
    b.step();
    EXPECT_EQ(b.pc(), 0x400u + 4 * 11);
  }
}

}  // namespace

namespace {

// Every opcode, with extension words that point its addresses into RAM, runs
// one step from a clean state without the interpreter faulting (the check
// that matters in the sanitizer build) and costs at least the clocks of the
// shortest instruction (4 on the 68000, 2 on the 68020 from its cache).
TEST(M68000Decode, EveryOpcodeRunsFromACleanState) {
  for (cpu_info_fn info : {m68000_info, m68020_info}) {
    M68kBoard b(info);
    const int shortest = static_cast<int>(cpu_get_int(info, CPU_INFO_MIN_CYCLES));
    for (int i = 0; i < 8; ++i) {
      b.set_d(i, 0x00000101u * static_cast<uint32_t>(i + 1));
      b.set_a(i, 0x2000u + 0x100u * static_cast<uint32_t>(i));
    }
    b.set_a(7, M68kBoard::kStack);
    const m68k_context clean = b.context();
    for (uint32_t op = 0; op < 0x10000; ++op) {
      b.load(clean);
      for (uint32_t v = 2; v < 64; ++v) b.w32(v * 4, 0x400 + v * 4);  // stray writes may hit them
      b.code({static_cast<uint16_t>(op), 0x2010, 0x2020, 0x0000, 0x3000, 0x0000, 0x0040});
      EXPECT_GE(b.step(), shortest) << std::hex << op;
      if (HasFailure()) break;
    }
  }
}

}  // namespace
