// T-states of the 8085A instructions, from Intel's 8085 instruction tables.
// Conditional jumps take 7 (10 when taken), conditional calls 9 (18),
// conditional returns 6 (12). The opcodes the 8085 does not define run as
// 4-state no-ops.
#include "cpu/kit/i8085/core.h"

namespace i8085_core {

namespace {

constexpr CycleTable make_table() {
  CycleTable t{};
  for (auto& v : t.base) v = 4;  // NOP, MOV r,r, ALU r, rotates, CMA, STC, CMC, XCHG, EI, DI, RIM, SIM, DAA
  for (unsigned rp = 0; rp < 4; ++rp) {
    const unsigned p = rp << 4;
    t.base[0x01 | p] = 10;  // LXI
    t.base[0x03 | p] = 6;   // INX
    t.base[0x09 | p] = 10;  // DAD
    t.base[0x0B | p] = 6;   // DCX
    t.base[0xC1 | p] = 10;  // POP
    t.base[0xC5 | p] = 12;  // PUSH
  }
  t.base[0x02] = t.base[0x12] = t.base[0x0A] = t.base[0x1A] = 7;  // STAX, LDAX
  t.base[0x22] = t.base[0x2A] = 16;                              // SHLD, LHLD
  t.base[0x32] = t.base[0x3A] = 13;                              // STA, LDA
  for (unsigned r = 0; r < 8; ++r) {
    const unsigned d = r << 3;
    t.base[0x06 | d] = 7;     // MVI r
    t.base[0x46 | d] = 7;     // MOV r,M
    t.base[0x70 | r] = 7;     // MOV M,r
    t.base[0x86 | d] = 7;     // ALU M
    t.base[0xC6 | d] = 7;     // ALU immediate
    t.base[0xC7 | d] = 12;    // RST
    t.base[0xC0 | d] = 6;     // Rcc
    t.taken[0xC0 | d] = 6;
    t.base[0xC2 | d] = 7;     // Jcc
    t.taken[0xC2 | d] = 3;
    t.base[0xC4 | d] = 9;     // Ccc
    t.taken[0xC4 | d] = 9;
  }
  t.base[0x34] = t.base[0x35] = t.base[0x36] = 10;  // INR M, DCR M, MVI M
  t.base[0x76] = 5;                                 // HLT
  t.base[0xC3] = 10;                                // JMP
  t.base[0xC9] = 10;                                // RET
  t.base[0xCD] = 18;                                // CALL
  t.base[0xD3] = t.base[0xDB] = 10;                 // OUT, IN
  t.base[0xE3] = 16;                                // XTHL
  t.base[0xE9] = t.base[0xF9] = 6;                  // PCHL, SPHL
  // The 8080 aliases of JMP, RET and CALL are not 8085 instructions.
  t.base[0xCB] = t.base[0xD9] = t.base[0xDD] = t.base[0xED] = t.base[0xFD] = 4;
  return t;
}

}  // namespace

const CycleTable cycles = make_table();

}  // namespace i8085_core
