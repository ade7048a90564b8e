// Cycle tables of the 6800, the 6801/6803 and the HD6301 core of the
// HD63701, from the manufacturers' instruction tables; 0 marks an opcode
// the processor does not have. Each count covers the whole instruction
// (taken and untaken branches alike, the stacking of SWI and WAI);
// interrupts and the HD63701's trap charge their entry where they are taken.
#include <initializer_list>

#include "cpu/kit/m6800/core.h"

namespace m6800_core {

namespace {

// Counts by addressing mode of the 0x80-0xFF groups (0: no such form).
struct Modes {
  uint8_t imm, dir, idx, ext;
};

constexpr void set_modes(CycleTable& t, unsigned base, Modes m) {
  t.v[base] = m.imm;
  t.v[base + 0x10] = m.dir;
  t.v[base + 0x20] = m.idx;
  t.v[base + 0x30] = m.ext;
}

// What differs between the three processors.
struct Timing {
  bool d_instructions;   // 6801: LSRD ASLD BRN PULX ABX PSHX MUL SUBD ADDD LDD STD JSR direct
  bool hd6301;           // XGDX SLP AIM OIM EIM TIM
  uint8_t inherent;      // register-only instructions (NOP, TAB, CLC, NEGA, ...)
  uint8_t index_step;    // INX DEX INS DES TSX TXS
  uint8_t push, pull;    // PSHA/PSHB, PULA/PULB
  uint8_t pushx, pullx, abx, mul, d_shift;
  uint8_t branch, bsr;
  uint8_t jmp_idx, jmp_ext;
  uint8_t modify_idx, modify_ext;  // NEG COM LSR ROR ASR ASL ROL DEC INC
  uint8_t tst_idx, tst_ext, clr_idx, clr_ext;
  Modes alu, store, word_alu, cpx, load16, store16;
  uint8_t jsr_dir, jsr_idx, jsr_ext;
};

constexpr CycleTable make_table(const Timing& k) {
  CycleTable t{};
  // 0x00-0x3F: inherent instructions and branches.
  for (unsigned op : {0x01u, 0x06u, 0x07u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x11u, 0x16u, 0x17u, 0x1Bu})
    t.v[op] = k.inherent;
  t.v[0x19] = k.hd6301 ? 2 : k.inherent;  // DAA
  for (unsigned op : {0x08u, 0x09u, 0x30u, 0x31u, 0x34u, 0x35u}) t.v[op] = k.index_step;
  t.v[0x32] = t.v[0x33] = k.pull;
  t.v[0x36] = t.v[0x37] = k.push;
  t.v[0x39] = 5;   // RTS
  t.v[0x3B] = 10;  // RTI
  t.v[0x3E] = 9;   // WAI
  t.v[0x3F] = 12;  // SWI
  for (unsigned op = 0x20; op < 0x30; ++op) t.v[op] = k.branch;
  if (!k.d_instructions) t.v[0x21] = 0;  // BRN
  if (k.d_instructions) {
    t.v[0x04] = t.v[0x05] = k.d_shift;
    t.v[0x38] = k.pullx;
    t.v[0x3A] = k.abx;
    t.v[0x3C] = k.pushx;
    t.v[0x3D] = k.mul;
  }
  if (k.hd6301) {
    t.v[0x18] = 2;  // XGDX
    t.v[0x1A] = 4;  // SLP
  }

  // 0x40-0x7F: read-modify-write on A, B, indexed and extended memory.
  for (unsigned lo : {0x0u, 0x3u, 0x4u, 0x6u, 0x7u, 0x8u, 0x9u, 0xAu, 0xCu, 0xDu, 0xFu}) {
    t.v[0x40 | lo] = t.v[0x50 | lo] = k.inherent;
    t.v[0x60 | lo] = k.modify_idx;
    t.v[0x70 | lo] = k.modify_ext;
  }
  t.v[0x6D] = k.tst_idx;
  t.v[0x7D] = k.tst_ext;
  t.v[0x6F] = k.clr_idx;
  t.v[0x7F] = k.clr_ext;
  t.v[0x6E] = k.jmp_idx;
  t.v[0x7E] = k.jmp_ext;
  if (k.hd6301) {
    t.v[0x61] = t.v[0x62] = t.v[0x65] = 7;  // AIM OIM EIM indexed
    t.v[0x71] = t.v[0x72] = t.v[0x75] = 6;  // direct
    t.v[0x6B] = 5;                          // TIM
    t.v[0x7B] = 4;
  }

  // 0x80-0xFF: accumulator A (0x80-0xBF) and B (0xC0-0xFF) groups.
  for (unsigned side : {0x80u, 0xC0u}) {
    for (unsigned lo : {0x0u, 0x1u, 0x2u, 0x4u, 0x5u, 0x6u, 0x8u, 0x9u, 0xAu, 0xBu}) set_modes(t, side | lo, k.alu);
    set_modes(t, side | 0x7, k.store);
    if (k.d_instructions) set_modes(t, side | 0x3, k.word_alu);  // SUBD / ADDD
  }
  set_modes(t, 0x8C, k.cpx);
  t.v[0x8D] = k.bsr;
  t.v[0x9D] = k.d_instructions ? k.jsr_dir : 0;
  t.v[0xAD] = k.jsr_idx;
  t.v[0xBD] = k.jsr_ext;
  set_modes(t, 0x8E, k.load16);   // LDS
  set_modes(t, 0x8F, k.store16);  // STS
  set_modes(t, 0xCE, k.load16);   // LDX
  set_modes(t, 0xCF, k.store16);  // STX
  if (k.d_instructions) {
    set_modes(t, 0xCC, k.load16);   // LDD
    set_modes(t, 0xCD, k.store16);  // STD
  }
  return t;
}

constexpr Timing timing_6800 = {
    .d_instructions = false, .hd6301 = false, .inherent = 2, .index_step = 4, .push = 4, .pull = 4,
    .pushx = 0, .pullx = 0, .abx = 0, .mul = 0, .d_shift = 0, .branch = 4, .bsr = 8,
    .jmp_idx = 4, .jmp_ext = 3, .modify_idx = 7, .modify_ext = 6,
    .tst_idx = 7, .tst_ext = 6, .clr_idx = 7, .clr_ext = 6,
    .alu = {2, 3, 5, 4}, .store = {0, 4, 6, 5}, .word_alu = {0, 0, 0, 0}, .cpx = {3, 4, 6, 5},
    .load16 = {3, 4, 6, 5}, .store16 = {0, 5, 7, 6}, .jsr_dir = 0, .jsr_idx = 8, .jsr_ext = 9,
};

constexpr Timing timing_6801 = {
    .d_instructions = true, .hd6301 = false, .inherent = 2, .index_step = 3, .push = 3, .pull = 4,
    .pushx = 4, .pullx = 5, .abx = 3, .mul = 10, .d_shift = 3, .branch = 3, .bsr = 6,
    .jmp_idx = 3, .jmp_ext = 3, .modify_idx = 6, .modify_ext = 6,
    .tst_idx = 6, .tst_ext = 6, .clr_idx = 6, .clr_ext = 6,
    .alu = {2, 3, 4, 4}, .store = {0, 3, 4, 4}, .word_alu = {4, 5, 6, 6}, .cpx = {4, 5, 6, 6},
    .load16 = {3, 4, 5, 5}, .store16 = {0, 4, 5, 5}, .jsr_dir = 5, .jsr_idx = 6, .jsr_ext = 6,
};

constexpr Timing timing_hd6301 = {
    .d_instructions = true, .hd6301 = true, .inherent = 1, .index_step = 1, .push = 4, .pull = 3,
    .pushx = 5, .pullx = 4, .abx = 1, .mul = 7, .d_shift = 1, .branch = 3, .bsr = 5,
    .jmp_idx = 3, .jmp_ext = 3, .modify_idx = 6, .modify_ext = 6,
    .tst_idx = 4, .tst_ext = 4, .clr_idx = 5, .clr_ext = 5,
    .alu = {2, 3, 4, 4}, .store = {0, 3, 4, 4}, .word_alu = {3, 4, 5, 5}, .cpx = {3, 4, 5, 5},
    .load16 = {3, 4, 5, 5}, .store16 = {0, 4, 5, 5}, .jsr_dir = 5, .jsr_idx = 5, .jsr_ext = 6,
};

}  // namespace

const CycleTable cycles_6800 = make_table(timing_6800);
const CycleTable cycles_6801 = make_table(timing_6801);
const CycleTable cycles_hd6301 = make_table(timing_hd6301);

}  // namespace m6800_core
