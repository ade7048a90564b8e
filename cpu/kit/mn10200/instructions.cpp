// MN10200 instructions: the first byte's map with the extension groups
// F0-F7, and the operations with both flag sets (16-bit results in Z N C V,
// 24-bit results in ZX NX CX VX). Cycles follow the model of mn10200.h.
//
// Register fields, in the first byte and in the second byte of F0-F7 alike:
// bits 3-2 name the address register of a memory operand, or the source of
// a register operation; bits 1-0 the register loaded or stored, or the
// destination. Bits 5-4 of the register-indexed forms name Di. Codes the
// map leaves free run as no-ops of their format's length.
#include <cstdint>

#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

namespace {

// ---- Flags ------------------------------------------------------------------------

void set_flags(mn10200_context& c, uint16_t flags) { c.psw = static_cast<uint16_t>((c.psw & ~PSW_FLAGS) | flags); }

// Z and N of the 16- and 24-bit result, C and V (both sets) as given.
uint16_t zn(uint32_t r) {
  return static_cast<uint16_t>(((r & 0xFFFF) == 0 ? PSW_Z : 0) | ((r & 0x8000) ? PSW_N : 0) |
                               ((r & MASK24) == 0 ? PSW_ZX : 0) | ((r & 0x800000) ? PSW_NX : 0));
}

// a + b + carry with both flag sets; ADDC keeps Z/ZX only when already set.
uint32_t add(mn10200_context& c, uint32_t a, uint32_t b, uint32_t carry, bool chained) {
  a &= MASK24;
  b &= MASK24;
  const uint32_t r = (a + b + carry) & MASK24;
  uint16_t f = zn(r);
  if (((a & 0xFFFF) + (b & 0xFFFF) + carry) > 0xFFFF) f |= PSW_C;
  if (a + b + carry > MASK24) f |= PSW_CX;
  if (~(a ^ b) & (a ^ r) & 0x8000) f |= PSW_V;
  if (~(a ^ b) & (a ^ r) & 0x800000) f |= PSW_VX;
  if (chained) f &= static_cast<uint16_t>(~(PSW_Z | PSW_ZX) | (c.psw & (PSW_Z | PSW_ZX)));
  set_flags(c, f);
  return r;
}

uint32_t sub(mn10200_context& c, uint32_t a, uint32_t b, uint32_t borrow, bool chained) {
  a &= MASK24;
  b &= MASK24;
  const uint32_t r = (a - b - borrow) & MASK24;
  uint16_t f = zn(r);
  if ((b & 0xFFFF) + borrow > (a & 0xFFFF)) f |= PSW_C;
  if (b + borrow > a) f |= PSW_CX;
  if ((a ^ b) & (a ^ r) & 0x8000) f |= PSW_V;
  if ((a ^ b) & (a ^ r) & 0x800000) f |= PSW_VX;
  if (chained) f &= static_cast<uint16_t>(~(PSW_Z | PSW_ZX) | (c.psw & (PSW_Z | PSW_ZX)));
  set_flags(c, f);
  return r;
}

// Logic operations work on the low 16 bits; the upper byte of the result is 0.
uint32_t logic(mn10200_context& c, uint32_t r) {
  r &= 0xFFFF;
  set_flags(c, zn(r));
  return r;
}

// One-bit shifts and rotates of the low 16 bits: 0 ROL, 1 ROR (through C),
// 2 ASR, 3 LSR.
uint32_t shift(mn10200_context& c, int kind, uint32_t v) {
  v &= 0xFFFF;
  const uint32_t cin = (c.psw & PSW_C) ? 1 : 0;
  uint32_t r;
  bool out;
  switch (kind) {
    case 0: out = v & 0x8000, r = ((v << 1) | cin) & 0xFFFF; break;
    case 1: out = v & 1, r = (v >> 1) | (cin << 15); break;
    case 2: out = v & 1, r = (v >> 1) | (v & 0x8000); break;
    default: out = v & 1, r = v >> 1; break;
  }
  set_flags(c, static_cast<uint16_t>((zn(r) & (PSW_Z | PSW_N)) | (out ? PSW_C : 0)));
  return r;
}

// The branch conditions as tables over the four flags: bit (V C N Z) of
// entry cc is set when condition cc holds for those flags.
constexpr uint16_t condition_mask(int cc) {
  uint16_t mask = 0;
  for (int f = 0; f < 16; ++f) {
    const bool Z = f & PSW_Z, N = f & PSW_N, C = f & PSW_C, V = f & PSW_V;
    bool holds = false;
    switch (cc) {
      case 0x0: holds = N != V; break;         // LT
      case 0x1: holds = !Z && N == V; break;   // GT
      case 0x2: holds = N == V; break;         // GE
      case 0x3: holds = Z || N != V; break;    // LE
      case 0x4: holds = C; break;              // CS
      case 0x5: holds = !C && !Z; break;       // HI
      case 0x6: holds = !C; break;             // CC
      case 0x7: holds = C || Z; break;         // LS
      case 0x8: holds = Z; break;              // EQ
      case 0x9: holds = !Z; break;             // NE
      case 0xA: holds = true; break;           // RA
      case 0xC: holds = !V; break;             // VC
      case 0xD: holds = V; break;              // VS
      case 0xE: holds = !N; break;             // NC
      case 0xF: holds = N; break;              // NS
      default: break;
    }
    if (holds) mask = static_cast<uint16_t>(mask | 1u << f);
  }
  return mask;
}
constexpr uint16_t kConditions[16] = {
    condition_mask(0x0), condition_mask(0x1), condition_mask(0x2), condition_mask(0x3),
    condition_mask(0x4), condition_mask(0x5), condition_mask(0x6), condition_mask(0x7),
    condition_mask(0x8), condition_mask(0x9), condition_mask(0xA), condition_mask(0xB),
    condition_mask(0xC), condition_mask(0xD), condition_mask(0xE), condition_mask(0xF),
};

// The 16-bit flags, or with `wide` the 24-bit ones, tested for condition cc.
inline bool condition(const mn10200_context& c, int cc, bool wide) {
  const unsigned flags = (wide ? c.psw >> 4 : c.psw) & 0xF;
  return (kConditions[cc & 0xF] >> flags) & 1;
}

// A relative branch: the displacement counts from the next instruction.
int branch(mn10200_context& c, bool taken, uint32_t displacement, int cycles) {
  if (!taken) return cycles;
  c.pc = (c.pc + displacement) & MASK24;
  return cycles + 1;
}

// ---- Memory operands -------------------------------------------------------------------

// 16-bit loads sign-extend into a data register.
void load16(mn10200_context& c, int dn, uint32_t address) { c.d[dn] = sext16(read16(address)); }
void load_byte(mn10200_context& c, int dn, uint32_t address, bool is_signed) {
  const uint32_t b = read8(address);
  c.d[dn] = is_signed ? sext8(b) : b;
}

// One memory move of a register: the kind names the width and direction.
enum Move { NONE, ST_D16, ST_A24, ST_B8, ST_X24, LD_D16, LD_A24, LD_B8, LD_BU8, LD_X24 };

// The (d24,An) rows of F4 and the (d16,An) rows of F7 by the operand byte's
// bits 7-4 (NONE: another instruction).
constexpr Move kD24Rows[16] = {ST_D16, ST_A24, ST_B8, ST_X24, NONE,   NONE,   NONE,  NONE,
                               LD_D16, LD_BU8, LD_B8, LD_X24, NONE,   NONE,   NONE,  LD_A24};
constexpr Move kD16Rows[16] = {NONE,   NONE,  NONE,   NONE,   NONE,   LD_BU8, ST_X24, LD_X24,
                               ST_D16, ST_B8, ST_A24, LD_A24, LD_D16, LD_B8,  NONE,   NONE};

// Moves the register and returns the data cycles (two for a 24-bit access).
int move(mn10200_context& c, Move kind, int r, uint32_t address) {
  switch (kind) {
    case ST_D16: write16(address, c.d[r]); return 1;
    case ST_A24: write24(address, c.a[r]); return 2;
    case ST_B8: write8(address, c.d[r]); return 1;
    case ST_X24: write24(address, c.d[r]); return 2;
    case LD_D16: load16(c, r, address); return 1;
    case LD_A24: c.a[r] = read24(address); return 2;
    case LD_B8: load_byte(c, r, address, true); return 1;
    case LD_BU8: load_byte(c, r, address, false); return 1;
    case LD_X24: c.d[r] = read24(address); return 2;
    case NONE: break;
  }
  return 1;
}

// ---- Extension groups -------------------------------------------------------------------

// F0: JMP (An), JSR (An), BSET/BCLR Dm,(An) and the register-indexed byte
// moves.
int group_f0(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const int an = (op >> 2) & 3, r = op & 3;
  switch (op & 0xF0) {
    case 0x00:
      if ((op & 3) == 0) {
        c.pc = c.a[an];
        return 3;
      }
      if ((op & 3) == 1) {
        push_pc(c, c.pc);
        c.pc = c.a[an];
        return 5;
      }
      return 2;
    case 0x20:
    case 0x30: {
      // Z from the bits of the byte under the mask, then set or clear them.
      const uint32_t mask = c.d[r] & 0xFF;
      const uint32_t v = read8(c.a[an]);
      set_flags(c, static_cast<uint16_t>((c.psw & PSW_FLAGS & ~PSW_Z) | ((v & mask) == 0 ? PSW_Z : 0)));
      write8(c.a[an], (op & 0x10) ? (v & ~mask) : (v | mask));
      return 4;
    }
    default: {
      // MOVB (Di,An),Dm / MOVBU (Di,An),Dm / MOVB Dm,(Di,An) by bits 7-6.
      if (op < 0x40) return 2;
      static constexpr Move kinds[4] = {NONE, LD_B8, LD_BU8, ST_B8};
      const uint32_t address = c.d[(op >> 4) & 3] + c.a[an];
      return 2 + move(c, kinds[op >> 6], r, address);
    }
  }
}

// F1: the register-indexed word moves, MOV (Di,An),Am / MOV (Di,An),Dm /
// MOV Am,(Di,An) / MOV Dm,(Di,An) by bits 7-6.
int group_f1(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  static constexpr Move kinds[4] = {LD_A24, LD_D16, ST_A24, ST_D16};
  const uint32_t address = c.d[(op >> 4) & 3] + c.a[(op >> 2) & 3];
  return 2 + move(c, kinds[op >> 6], op & 3, address);
}

// F2: register-to-register arithmetic and moves between D and A registers;
// bits 3-2 the source, 1-0 the destination.
int group_f2(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const int m = (op >> 2) & 3, n = op & 3;
  const uint32_t carry = (c.psw & PSW_C) ? 1 : 0;
  switch (op & 0xF0) {
    case 0x00: c.a[n] = add(c, c.a[n], c.d[m], 0, false); break;  // ADD Dm,An
    case 0x10: c.a[n] = sub(c, c.a[n], c.d[m], 0, false); break;  // SUB Dm,An
    case 0x20: sub(c, c.a[n], c.d[m], 0, false); break;           // CMP Dm,An
    case 0x30: c.a[n] = c.d[m]; break;                            // MOV Dm,An
    case 0x40: c.a[n] = add(c, c.a[n], c.a[m], 0, false); break;  // ADD Am,An
    case 0x50: c.a[n] = sub(c, c.a[n], c.a[m], 0, false); break;  // SUB Am,An
    case 0x60: sub(c, c.a[n], c.a[m], 0, false); break;           // CMP Am,An
    case 0x70: c.a[n] = c.a[m]; break;                            // MOV Am,An
    case 0x80: c.d[n] = add(c, c.d[n], c.d[m], carry, true); break;  // ADDC Dm,Dn
    case 0x90: c.d[n] = sub(c, c.d[n], c.d[m], carry, true); break;  // SUBC Dm,Dn
    case 0xC0: c.d[n] = add(c, c.d[n], c.a[m], 0, false); break;  // ADD Am,Dn
    case 0xD0: c.d[n] = sub(c, c.d[n], c.a[m], 0, false); break;  // SUB Am,Dn
    case 0xE0: sub(c, c.d[n], c.a[m], 0, false); break;           // CMP Am,Dn
    case 0xF0: c.d[n] = c.a[m]; break;                            // MOV Am,Dn
    default: break;
  }
  return 2;
}

// MUL / MULU: 16 x 16 bits, the low half in Dn, the high half in MDR.
void multiply(mn10200_context& c, int m, int n, bool is_signed) {
  const uint32_t a = c.d[n] & 0xFFFF, b = c.d[m] & 0xFFFF;
  const uint32_t r = is_signed ? static_cast<uint32_t>(static_cast<int16_t>(a) * static_cast<int16_t>(b)) : a * b;
  c.d[n] = r & 0xFFFF;
  c.mdr = static_cast<uint16_t>(r >> 16);
  set_flags(c, static_cast<uint16_t>((r == 0 ? PSW_Z : 0) | ((r & 0x80000000u) ? PSW_N : 0)));
}

// DIVU: MDR:Dn (32 bits) / Dm (16 bits), quotient to Dn, remainder to MDR;
// V when the divisor is zero or the quotient needs more than 16 bits (the
// registers are then left alone).
void divide(mn10200_context& c, int m, int n) {
  const uint32_t dividend = static_cast<uint32_t>(c.mdr) << 16 | (c.d[n] & 0xFFFF);
  const uint32_t divisor = c.d[m] & 0xFFFF;
  if (divisor == 0 || dividend / divisor > 0xFFFF) {
    set_flags(c, PSW_V);
    return;
  }
  const uint32_t q = dividend / divisor;
  c.d[n] = q;
  c.mdr = static_cast<uint16_t>(dividend % divisor);
  set_flags(c, static_cast<uint16_t>((q == 0 ? PSW_Z : 0) | ((q & 0x8000) ? PSW_N : 0)));
}

// F3: 16-bit logic, shifts, multiply and divide, CMP Dm,Dn, EXT, and the
// moves of PSW and MDR.
int group_f3(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const int m = (op >> 2) & 3, n = op & 3;
  switch (op & 0xF0) {
    case 0x00: c.d[n] = logic(c, c.d[n] & c.d[m]); return 2;  // AND Dm,Dn
    case 0x10: c.d[n] = logic(c, c.d[n] | c.d[m]); return 2;  // OR
    case 0x20: c.d[n] = logic(c, c.d[n] ^ c.d[m]); return 2;  // XOR
    case 0x30: c.d[n] = shift(c, m, c.d[n]); return 2;        // ROL ROR ASR LSR (bits 3-2)
    case 0x40: multiply(c, m, n, true); return 12;
    case 0x50: multiply(c, m, n, false); return 12;
    case 0x60: divide(c, m, n); return 13;
    case 0x90: sub(c, c.d[n], c.d[m], 0, false); return 2;  // CMP Dm,Dn
    case 0xC0:  // the register in bits 3-2
      if (n == 0) c.mdr = static_cast<uint16_t>(c.d[m]);           // MOV Dn,MDR
      else if (n == 1) c.mdr = (c.d[m] & 0x8000) ? 0xFFFF : 0;     // EXT Dn
      return 2;
    case 0xD0:
      if (n != 0) return 2;
      c.psw = static_cast<uint16_t>(c.d[m]);  // MOV Dn,PSW
      return 3;
    case 0xE0:
      if (m == 0) c.d[n] = c.mdr;                   // MOV MDR,Dn
      else if (m == 1) c.d[n] = logic(c, ~c.d[n]);  // NOT Dn
      return 2;
    case 0xF0:
      if (m == 0) c.d[n] = c.psw;  // MOV PSW,Dn
      return 2;
    default: return 2;
  }
}

// F4: 24-bit immediates and addresses (five bytes).
int group_f4(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const uint32_t imm = fetch24(c);
  const int r = op & 3;
  switch (op & 0xFC) {
    case 0x60: c.d[r] = add(c, c.d[r], imm, 0, false); return 5;
    case 0x64: c.a[r] = add(c, c.a[r], imm, 0, false); return 5;
    case 0x68: c.d[r] = sub(c, c.d[r], imm, 0, false); return 5;
    case 0x6C: c.a[r] = sub(c, c.a[r], imm, 0, false); return 5;
    case 0x70: c.d[r] = imm; return 5;
    case 0x74: c.a[r] = imm; return 5;
    case 0x78: sub(c, c.d[r], imm, 0, false); return 5;
    case 0x7C: sub(c, c.a[r], imm, 0, false); return 5;
    default: break;
  }
  if (op == 0xE0) return branch(c, true, imm, 5);  // JMP label24
  if (op == 0xE1) {                                 // JSR label24
    push_pc(c, c.pc);
    return branch(c, true, imm, 7);
  }
  // (d24,An) rows: bits 3-2 An, 1-0 the register.
  if (const Move kind = kD24Rows[op >> 4]; kind != NONE) return 5 + move(c, kind, r, c.a[(op >> 2) & 3] + imm);
  // (abs24) rows: bits 1-0 the register.
  switch (op & 0xFC) {
    case 0x40: return 5 + move(c, ST_D16, r, imm);  // MOV Dn,(abs24)
    case 0x44: return 5 + move(c, ST_B8, r, imm);   // MOVB Dn,(abs24)
    case 0x50: return 5 + move(c, ST_A24, r, imm);  // MOV An,(abs24)
    case 0xC0: return 5 + move(c, LD_D16, r, imm);  // MOV (abs24),Dn
    case 0xC4: return 5 + move(c, LD_B8, r, imm);   // MOVB (abs24),Dn
    case 0xC8: return 5 + move(c, LD_BU8, r, imm);  // MOVBU (abs24),Dn
    case 0xD0: return 5 + move(c, LD_A24, r, imm);  // MOV (abs24),An
    default: return 5;
  }
}

// F5: byte immediates, 8-bit displacement byte and 24-bit moves, and the
// branches on the 24-bit flags (three bytes).
int group_f5(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const uint32_t imm = fetch8(c);
  const int an = (op >> 2) & 3, r = op & 3;
  const uint32_t address = c.a[an] + sext8(imm);
  switch (op & 0xF0) {
    case 0x00:
      switch (op & 0x0C) {
        case 0x00: c.d[r] = logic(c, c.d[r] & imm); return 3;             // AND imm8,Dn
        case 0x04:                                                        // BTST imm8,Dn
          set_flags(c, static_cast<uint16_t>(zn(c.d[r] & imm) & (PSW_Z | PSW_N)));
          return 3;
        case 0x08: c.d[r] = logic(c, c.d[r] | imm); return 3;  // OR imm8,Dn
        default: c.a[r] = (c.a[r] + sext8(imm)) & MASK24; return 3;  // ADDNF imm8,An
      }
    case 0x10: write8(address, c.d[r]); return 4;                      // MOVB Dm,(d8,An)
    case 0x20: load_byte(c, r, address, true); return 4;               // MOVB (d8,An),Dm
    case 0x30: load_byte(c, r, address, false); return 4;              // MOVBU (d8,An),Dm
    case 0x50: write24(address, c.d[r]); return 5;                     // MOVX Dm,(d8,An)
    case 0x70: c.d[r] = read24(address); return 5;                     // MOVX (d8,An),Dm
    case 0xE0:  // BccX; EA and EB are free
      if (op == 0xEA || op == 0xEB) return 3;
      return branch(c, condition(c, static_cast<int>(op & 0xF), true), sext8(imm), 3);
    case 0xF0:
      if (op >= 0xFC) return branch(c, condition(c, static_cast<int>(op & 0xF), false), sext8(imm), 3);
      return 3;
    default: return 3;
  }
}

// F7: 16-bit immediates and 16-bit displacements (four bytes).
int group_f7(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const uint32_t imm = fetch16(c);
  const int r = op & 3, an = (op >> 2) & 3;
  // (d16,An) rows: bits 3-2 An, 1-0 the register.
  if (const Move kind = kD16Rows[op >> 4]; kind != NONE) return 4 + move(c, kind, r, c.a[an] + sext16(imm));
  switch (op & 0xFC) {
    case 0x20: return 4 + move(c, ST_A24, r, imm);  // MOV An,(abs16)
    case 0x30: return 4 + move(c, LD_A24, r, imm);  // MOV (abs16),An
    default: break;
  }
  switch (op & 0xFC) {
    case 0x00: c.d[r] = logic(c, c.d[r] & imm); break;                 // AND imm16,Dn
    case 0x04: set_flags(c, static_cast<uint16_t>(zn(c.d[r] & imm) & (PSW_Z | PSW_N))); break;  // BTST
    case 0x08: c.a[r] = add(c, c.a[r], sext16(imm), 0, false); break;  // ADD imm16,An
    case 0x0C: c.a[r] = sub(c, c.a[r], imm, 0, false); break;          // SUB imm16,An (zero-extended)
    case 0x10:                                                         // AND imm16,PSW
      if (r == 0) c.psw &= static_cast<uint16_t>(imm);
      break;
    case 0x14:                                                         // OR imm16,PSW
      if (r == 0) c.psw |= static_cast<uint16_t>(imm);
      break;
    case 0x18: c.d[r] = add(c, c.d[r], sext16(imm), 0, false); break;  // ADD imm16,Dn
    case 0x1C: c.d[r] = sub(c, c.d[r], imm, 0, false); break;          // SUB imm16,Dn (zero-extended)
    case 0x40: c.d[r] = logic(c, c.d[r] | imm); break;                 // OR imm16,Dn
    case 0x48: sub(c, c.d[r], sext16(imm), 0, false); break;           // CMP imm16,Dn
    case 0x4C: c.d[r] = logic(c, c.d[r] ^ imm); break;                 // XOR imm16,Dn
    default: break;
  }
  return 4;
}

int return_from_interrupt(mn10200_context& c) {
  c.psw = static_cast<uint16_t>(read16(c.a[3]));
  c.pc = read24(c.a[3] + 2);
  c.a[3] = (c.a[3] + 6) & MASK24;
  return 6;
}

// Runs the instruction at PC; returns its cycles. Inlined into the execute
// loop below.
[[gnu::always_inline]] inline int execute_instruction(mn10200_context& c) {
  const uint32_t op = fetch8(c);
  const int m = (op >> 2) & 3, n = op & 3;
  switch (op >> 4) {
    case 0x0: write16(c.a[m], c.d[n]); return 2;            // MOV Dn,(Am)
    case 0x1: write8(c.a[m], c.d[n]); return 2;             // MOVB Dn,(Am)
    case 0x2: load16(c, n, c.a[m]); return 2;               // MOV (Am),Dn
    case 0x3: load_byte(c, n, c.a[m], false); return 2;     // MOVBU (Am),Dn
    case 0x4: write16(c.a[m] + sext8(fetch8(c)), c.d[n]); return 3;  // MOV Dn,(d8,Am)
    case 0x5: write24(c.a[m] + sext8(fetch8(c)), c.a[n]); return 4;  // MOV An,(d8,Am)
    case 0x6: load16(c, n, c.a[m] + sext8(fetch8(c))); return 3;     // MOV (d8,Am),Dn
    case 0x7: c.a[n] = read24(c.a[m] + sext8(fetch8(c))); return 4;  // MOV (d8,Am),An
    case 0x8:  // MOV Dm,Dn; with both fields equal MOV imm8,Dn
      if (m == n) {
        c.d[n] = sext8(fetch8(c));
        return 2;
      }
      c.d[n] = c.d[m];
      return 1;
    case 0x9: c.d[n] = add(c, c.d[n], c.d[m], 0, false); return 1;  // ADD Dm,Dn
    case 0xA: c.d[n] = sub(c, c.d[n], c.d[m], 0, false); return 1;  // SUB Dm,Dn
    case 0xB:  // EXTX, EXTXU, EXTXB, EXTXBU Dn
      switch (m) {
        case 0: c.d[n] = sext16(c.d[n]); break;
        case 1: c.d[n] &= 0xFFFF; break;
        case 2: c.d[n] = sext8(c.d[n]); break;
        default: c.d[n] &= 0xFF; break;
      }
      return 1;
    case 0xC: {
      const uint32_t address = fetch16(c);
      switch (m) {
        case 0: write16(address, c.d[n]); break;          // MOV Dn,(abs16)
        case 1: write8(address, c.d[n]); break;           // MOVB Dn,(abs16)
        case 2: load16(c, n, address); break;             // MOV (abs16),Dn
        default: load_byte(c, n, address, false); break;  // MOVBU (abs16),Dn
      }
      return 4;
    }
    case 0xD:
      switch (m) {
        case 0: c.a[n] = add(c, c.a[n], sext8(fetch8(c)), 0, false); return 2;  // ADD imm8,An
        case 1: c.d[n] = add(c, c.d[n], sext8(fetch8(c)), 0, false); return 2;  // ADD imm8,Dn
        case 2: sub(c, c.d[n], sext8(fetch8(c)), 0, false); return 2;           // CMP imm8,Dn
        default: c.a[n] = fetch16(c); return 3;                                 // MOV imm16,An
      }
    case 0xE:
      if (op <= 0xEA) return branch(c, condition(c, static_cast<int>(op & 0xF), false), sext8(fetch8(c)), 2);
      if (op == 0xEB) return return_from_interrupt(c);
      sub(c, c.a[n], fetch16(c), 0, false);  // CMP imm16,An
      return 3;
    default: break;
  }
  switch (op) {
    case 0xF0: return group_f0(c);
    case 0xF1: return group_f1(c);
    case 0xF2: return group_f2(c);
    case 0xF3: return group_f3(c);
    case 0xF4: return group_f4(c);
    case 0xF5: return group_f5(c);
    case 0xF6: return 1;  // NOP
    case 0xF7: return group_f7(c);
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: c.d[n] = sext16(fetch16(c)); return 3;  // MOV imm16,Dn
    case 0xFC: {  // JMP label16
      const uint32_t d = sext16(fetch16(c));
      return branch(c, true, d, 3);
    }
    case 0xFD: {  // JSR label16
      const uint32_t d = sext16(fetch16(c));
      push_pc(c, c.pc);
      return branch(c, true, d, 5);
    }
    case 0xFE: c.pc = pop_pc(c); return 5;  // RTS
    default: return 1;
  }
}

}  // namespace

// The execute loop, with the re-entry guard: one instruction or interrupt
// entry at a time, the timers ticked by what each took.
int execute(int cycles) {
  mn10200_context& c = ctx;
  // A handler of the running call (a peripheral's callback, say) may call
  // execute again: that call runs nothing, and what it changed acts at the
  // outer call's next instruction.
  if (c.in_execute) return 0;
  c.in_execute = 1;
  c.icount = cycles;
  const bool timers = timers_running(c);
  while (c.icount > 0) {
    const int group = pending_group(c);
    int spent;
    if (group >= 0) {
      accept_interrupt(c, group);
      spent = INTERRUPT_CYCLES;
    } else {
      c.prev_pc = c.pc;
      spent = execute_instruction(c);
    }
    c.icount -= spent;
    if (timers || timers_running(c)) tick_timers(c, spent);
    if (c.pc == c.prev_pc && group < 0) [[unlikely]] idle_turns(c, spent);
  }
  c.in_execute = 0;
  return cycles - c.icount;
}

}  // namespace mn10200
