// The 6800-family instruction set: decoding by opcode group, the addressing
// modes and the instructions (results and flags as Motorola's 6800/6801 and
// Hitachi's HD6301 manuals give them). The cycle tables say which opcodes a
// variant has; the others are no-ops on the 6800/6801 and a trap on the
// HD63701.
#include <cstdint>

#include "cpu/kit/m6800/alu.h"
#include "cpu/kit/m6800/core.h"

namespace m6800_core {

namespace {

bool branch_taken(uint8_t op, uint8_t cc) {
  const bool c = cc & CC_C, v = cc & CC_V, z = cc & CC_Z, n = cc & CC_N;
  switch (op & 0x0F) {
    case 0x0: return true;        // BRA
    case 0x1: return false;       // BRN
    case 0x2: return !(c || z);   // BHI
    case 0x3: return c || z;      // BLS
    case 0x4: return !c;          // BCC
    case 0x5: return c;           // BCS
    case 0x6: return !z;          // BNE
    case 0x7: return z;           // BEQ
    case 0x8: return !v;          // BVC
    case 0x9: return v;           // BVS
    case 0xA: return !n;          // BPL
    case 0xB: return n;           // BMI
    case 0xC: return n == v;      // BGE
    case 0xD: return n != v;      // BLT
    case 0xE: return !z && n == v;  // BGT
    default: return z || n != v;    // BLE
  }
}

// Effective address of the 0x80-0xFF groups: mode 1 direct, 2 indexed, 3 extended.
uint16_t address(m6800_context& r, unsigned mode) {
  switch (mode) {
    case 1: return arg8(r);
    case 2: return static_cast<uint16_t>(r.x + arg8(r));
    default: return arg16(r);
  }
}

uint8_t operand8(m6800_context& r, unsigned mode) { return mode == 0 ? arg8(r) : rd(address(r, mode)); }
uint16_t operand16(m6800_context& r, unsigned mode) { return mode == 0 ? arg16(r) : rd16(address(r, mode)); }

// The 0x40-0x7F operations by low nibble; TST gives its operand back unchanged.
uint8_t modify(m6800_context& r, unsigned op, uint8_t v) {
  switch (op) {
    case 0x0: return alu_neg(r, v);
    case 0x3: return alu_com(r, v);
    case 0x4: return alu_lsr(r, v);
    case 0x6: return alu_ror(r, v);
    case 0x7: return alu_asr(r, v);
    case 0x8: return alu_asl(r, v);
    case 0x9: return alu_rol(r, v);
    case 0xA: return alu_dec(r, v);
    case 0xC: return alu_inc(r, v);
    case 0xD: alu_tst(r, v); return v;
    default: return alu_clr(r);  // 0xF
  }
}

// CPX: the 6801 and HD63701 compare all 16 bits; the 6800 takes N and V
// from the high bytes alone and leaves C.
void compare_x(Core& k, uint16_t m) {
  m6800_context& r = k.c;
  if (k.has_onchip()) {
    sub16(r, r.x, m);
    return;
  }
  const auto xh = static_cast<uint8_t>(r.x >> 8), mh = static_cast<uint8_t>(m >> 8);
  const auto hi = static_cast<uint8_t>(xh - mh);
  uint8_t f = (hi & 0x80) ? CC_N : 0;
  if ((xh ^ mh) & (xh ^ hi) & 0x80) f |= CC_V;
  if (r.x == m) f |= CC_Z;
  set_flags(r, CC_N | CC_Z | CC_V, f);
}

void register_group(Core& k, uint8_t op) {
  m6800_context& r = k.c;
  const unsigned mode = (op >> 4) & 3;
  const bool b_side = op & 0x40;
  uint8_t& acc = b_side ? r.b : r.a;
  switch (op & 0x0F) {
    case 0x0: acc = sub8(r, acc, operand8(r, mode), 0); break;  // SUB
    case 0x1: sub8(r, acc, operand8(r, mode), 0); break;        // CMP
    case 0x2: acc = sub8(r, acc, operand8(r, mode), (r.cc & CC_C) ? 1 : 0); break;  // SBC
    case 0x3: {  // SUBD / ADDD
      const uint16_t m = operand16(r, mode);
      set_d(r, b_side ? add16(r, d_of(r), m) : sub16(r, d_of(r), m));
      break;
    }
    case 0x4: acc &= operand8(r, mode); logic8(r, acc); break;  // AND
    case 0x5: logic8(r, acc & operand8(r, mode)); break;        // BIT
    case 0x6: acc = operand8(r, mode); logic8(r, acc); break;   // LDA
    case 0x7: {                                                   // STA
      const uint16_t ea = address(r, mode);
      wr(ea, acc);
      logic8(r, acc);
      break;
    }
    case 0x8: acc ^= operand8(r, mode); logic8(r, acc); break;  // EOR
    case 0x9: acc = add8(r, acc, operand8(r, mode), (r.cc & CC_C) ? 1 : 0); break;  // ADC
    case 0xA: acc |= operand8(r, mode); logic8(r, acc); break;  // ORA
    case 0xB: acc = add8(r, acc, operand8(r, mode), 0); break;  // ADD
    case 0xC:
      if (b_side) {  // LDD
        set_d(r, operand16(r, mode));
        logic16(r, d_of(r));
      } else {       // CPX
        compare_x(k, operand16(r, mode));
      }
      break;
    case 0xD:
      if (b_side) {  // STD
        const uint16_t ea = address(r, mode);
        wr16(ea, d_of(r));
        logic16(r, d_of(r));
      } else if (mode == 0) {  // BSR
        const auto offset = static_cast<int8_t>(arg8(r));
        push16(r, r.pc);
        r.pc = static_cast<uint16_t>(r.pc + offset);
      } else {  // JSR
        const uint16_t ea = address(r, mode);
        push16(r, r.pc);
        r.pc = ea;
      }
      break;
    case 0xE: {  // LDS / LDX
      const uint16_t v = operand16(r, mode);
      (b_side ? r.x : r.s) = v;
      logic16(r, v);
      break;
    }
    default: {  // STS / STX
      const uint16_t ea = address(r, mode);
      const uint16_t v = b_side ? r.x : r.s;
      wr16(ea, v);
      logic16(r, v);
      break;
    }
  }
}

// 0x40-0x7F: accumulator A, accumulator B, indexed, extended; on the
// HD63701 the 0x_1, 0x_2, 0x_5 and 0x_B columns of the memory rows are
// AIM, OIM, EIM and TIM (0x6_ indexed, 0x7_ direct).
void modify_group(Core& k, uint8_t op) {
  m6800_context& r = k.c;
  const unsigned lo = op & 0x0F;
  if (op < 0x60) {
    uint8_t& acc = op < 0x50 ? r.a : r.b;
    acc = modify(r, lo, acc);
    return;
  }
  const bool row7 = op >= 0x70;
  if (lo == 0x1 || lo == 0x2 || lo == 0x5 || lo == 0xB) {
    const uint8_t mask = arg8(r);
    const uint16_t ea = row7 ? arg8(r) : static_cast<uint16_t>(r.x + arg8(r));
    const uint8_t m = rd(ea);
    const auto v = static_cast<uint8_t>(lo == 0x1 ? (m & mask) : lo == 0x2 ? (m | mask) : lo == 0x5 ? (m ^ mask) : (m & mask));
    logic8(r, v);
    if (lo != 0xB) wr(ea, v);
    return;
  }
  const uint16_t ea = row7 ? arg16(r) : static_cast<uint16_t>(r.x + arg8(r));
  if (lo == 0xE) {  // JMP
    r.pc = ea;
    return;
  }
  if (lo == 0xF) {  // CLR
    wr(ea, alu_clr(r));
    return;
  }
  const uint8_t v = modify(r, lo, rd(ea));
  if (lo != 0xD) wr(ea, v);  // TST only reads
}

}  // namespace

void Core::undefined() {
  m6800_context& r = c;
  if (!hd6301()) {
    spend(UNDEFINED_CYCLES);
    return;
  }
  // HD63701 trap: like SWI through 0xFFEE, the stacked PC after the opcode.
  push_state();
  r.cc |= CC_I;
  r.pc = rd16(VECTOR_TRAP);
  spend(INTERRUPT_CYCLES);
}

void Core::step() {
  m6800_context& r = c;
  const uint8_t op = cpumem_fetch_opcode8(r.pc++);
  const int n = table().v[op];
  if (n == 0) [[unlikely]] {
    undefined();
    return;
  }
  spend(n);
  if (op >= 0x80) {
    register_group(*this, op);
    return;
  }
  if (op >= 0x40) {
    modify_group(*this, op);
    return;
  }
  if ((op & 0xF0) == 0x20) {  // branches
    const auto offset = static_cast<int8_t>(arg8(r));
    if (branch_taken(op, r.cc)) r.pc = static_cast<uint16_t>(r.pc + offset);
    return;
  }
  switch (op) {
    case 0x01: break;  // NOP
    case 0x04: {       // LSRD
      const uint16_t d = d_of(r);
      set_d(r, static_cast<uint16_t>(d >> 1));
      set_flags(r, CC_N | CC_Z | CC_V | CC_C, static_cast<uint8_t>(nz16(d_of(r)) | ((d & 1) ? CC_C | CC_V : 0)));
      break;
    }
    case 0x05: {  // ASLD
      const uint16_t d = d_of(r);
      set_d(r, static_cast<uint16_t>(d << 1));
      const bool carry = d & 0x8000;
      uint8_t f = nz16(d_of(r));
      if (carry) f |= CC_C;
      if (((f & CC_N) != 0) != carry) f |= CC_V;
      set_flags(r, CC_N | CC_Z | CC_V | CC_C, f);
      break;
    }
    case 0x06: r.cc = r.a | CC_ONES; break;  // TAP
    case 0x07: r.a = r.cc | CC_ONES; break;  // TPA
    case 0x08: ++r.x; set_flags(r, CC_Z, r.x ? 0 : CC_Z); break;  // INX
    case 0x09: --r.x; set_flags(r, CC_Z, r.x ? 0 : CC_Z); break;  // DEX
    case 0x0A: r.cc &= static_cast<uint8_t>(~CC_V); break;  // CLV
    case 0x0B: r.cc |= CC_V; break;                         // SEV
    case 0x0C: r.cc &= static_cast<uint8_t>(~CC_C); break;  // CLC
    case 0x0D: r.cc |= CC_C; break;                         // SEC
    case 0x0E: r.cc &= static_cast<uint8_t>(~CC_I); break;  // CLI
    case 0x0F: r.cc |= CC_I; break;                         // SEI
    case 0x10: r.a = sub8(r, r.a, r.b, 0); break;           // SBA
    case 0x11: sub8(r, r.a, r.b, 0); break;                 // CBA
    case 0x16: r.b = r.a; logic8(r, r.b); break;            // TAB
    case 0x17: r.a = r.b; logic8(r, r.a); break;            // TBA
    case 0x18: {                                            // XGDX
      const uint16_t d = d_of(r);
      set_d(r, r.x);
      r.x = d;
      break;
    }
    case 0x19: r.a = alu_daa(r, r.a); break;   // DAA
    case 0x1A: r.wait = M6800_SLP; break;      // SLP
    case 0x1B: r.a = add8(r, r.a, r.b, 0); break;  // ABA
    case 0x30: r.x = static_cast<uint16_t>(r.s + 1); break;  // TSX
    case 0x31: ++r.s; break;                   // INS
    case 0x32: r.a = pull8(r); break;          // PULA
    case 0x33: r.b = pull8(r); break;          // PULB
    case 0x34: --r.s; break;                   // DES
    case 0x35: r.s = static_cast<uint16_t>(r.x - 1); break;  // TXS
    case 0x36: push8(r, r.a); break;           // PSHA
    case 0x37: push8(r, r.b); break;           // PSHB
    case 0x38: r.x = pull16(r); break;         // PULX
    case 0x39: r.pc = pull16(r); break;        // RTS
    case 0x3A: r.x = static_cast<uint16_t>(r.x + r.b); break;  // ABX
    case 0x3B:                                 // RTI
      r.cc = pull8(r) | CC_ONES;
      r.b = pull8(r);
      r.a = pull8(r);
      r.x = pull16(r);
      r.pc = pull16(r);
      break;
    case 0x3C: push16(r, r.x); break;          // PSHX
    case 0x3D:                                 // MUL: C is bit 7 of the low byte
      set_d(r, static_cast<uint16_t>(r.a * r.b));
      set_flags(r, CC_C, (r.b & 0x80) ? CC_C : 0);
      break;
    case 0x3E:                                 // WAI
      push_state();
      r.wait = M6800_WAI;
      break;
    case 0x3F:                                 // SWI
      push_state();
      r.cc |= CC_I;
      r.pc = rd16(VECTOR_SWI);
      break;
    default: break;
  }
}

}  // namespace m6800_core
