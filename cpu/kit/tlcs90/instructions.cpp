// The TLCS-90 instruction set: the one-byte map, the source-memory prefixes
// (E0-E7, F0-F3), the destination-memory prefixes (E8-EF, F4-F7) and the
// register prefixes (F8-FE, FE also the block and conditional-return group),
// with each instruction's states.
#include <cstdint>

#include "cpu/kit/tlcs90/alu.h"
#include "cpu/kit/tlcs90/core.h"

namespace t90_core {

namespace {

Core& k = cpu;

// 8-bit register fields: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 A.
uint8_t& r8(int n) {
  t90_context& r = k.c;
  switch (n & 7) {
    case 0: return r.bc.h;
    case 1: return r.bc.l;
    case 2: return r.de.h;
    case 3: return r.de.l;
    case 4: return r.hl.h;
    case 5: return r.hl.l;
    default: return r.af.h;
  }
}

// 16-bit register fields: 0 BC, 1 DE, 2 HL, 4 IX, 5 IY, 6 SP (3 and 7 name HL).
uint16_t& r16(int n) {
  t90_context& r = k.c;
  switch (n & 7) {
    case 0: return r.bc.w;
    case 1: return r.de.w;
    case 4: return r.ix.w;
    case 5: return r.iy.w;
    case 6: return r.sp.w;
    default: return r.hl.w;
  }
}
// PUSH / POP: 6 is AF.
uint16_t& stack_pair(int n) { return (n & 7) == 6 ? k.c.af.w : r16(n); }

uint8_t& flags() { return k.c.af.l; }

// Conditions: F LT LE ULE OV MI Z C, T GE GT UGT NOV PL NZ NC.
bool condition(int cc) {
  const uint8_t f = k.c.af.l;
  const bool s = f & FLAG_S, z = f & FLAG_Z, v = f & FLAG_V, c = f & FLAG_C;
  bool t;
  switch (cc & 7) {
    case 0: t = false; break;
    case 1: t = s != v; break;
    case 2: t = (s != v) || z; break;
    case 3: t = c || z; break;
    case 4: t = v; break;
    case 5: t = s; break;
    case 6: t = z; break;
    default: t = c; break;
  }
  return (cc & 8) ? !t : t;
}

void charge(int states) { k.icount -= states; }
void taken(int states) { k.icount -= states; }

// MUL: HL = L x operand. DIV: HL / operand, quotient in L, remainder in H;
// a quotient above 255 or a zero divisor sets V and leaves HL.
void multiply(uint8_t v) { k.c.hl.w = static_cast<uint16_t>(k.c.hl.l * v); }
void divide(uint8_t v) {
  uint8_t& f = flags();
  const uint16_t hl = k.c.hl.w;
  if (v == 0 || hl / v > 0xFF) {
    f = static_cast<uint8_t>(f | FLAG_V);
    return;
  }
  f = static_cast<uint8_t>(f & ~FLAG_V);
  k.c.hl.l = static_cast<uint8_t>(hl / v);
  k.c.hl.h = static_cast<uint8_t>(hl % v);
}

// ADD IX/IY/SP,value: H, N, C and X change; S, Z and V are kept.
void add_index(int n, uint16_t v) {
  uint16_t& d = r16(4 + n);
  uint8_t& f = flags();
  const unsigned t = d + v;
  f = static_cast<uint8_t>((f & (FLAG_I | FLAG_S | FLAG_Z | FLAG_V)) | ((((d & 0xFFF) + (v & 0xFFF)) & 0x1000) ? FLAG_H : 0) |
                           carry_bits(t > 0xFFFF));
  d = static_cast<uint16_t>(t);
}

void jump_relative(int8_t d) { k.c.pc.w = static_cast<uint16_t>(k.c.pc.w + d); }

void call(uint16_t to) {
  k.push(k.c.pc.w);
  k.c.pc.w = to;
}

// RLD / RRD: the low digit of A and the two digits of the byte rotate.
void rotate_digits(uint16_t ea, bool left) {
  const uint8_t m = Core::rd8(ea);
  uint8_t& a = k.c.af.h;
  uint8_t nm;
  uint8_t na;
  if (left) {
    nm = static_cast<uint8_t>((m << 4) | (a & 0x0F));
    na = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
  } else {
    nm = static_cast<uint8_t>((a << 4) | (m >> 4));
    na = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
  }
  Core::wr8(ea, nm);
  a = na;
  uint8_t& f = flags();
  f = static_cast<uint8_t>((f & (FLAG_I | FLAG_C | FLAG_X)) | sz8(a) | (parity_even(a) ? FLAG_V : 0));
}

// LDI LDIR LDD LDDR CPI CPIR CPD CPDR: one transfer or comparison; the
// repeating forms run again (PC back on the instruction) until BC is 0 or,
// for the searches, A matches.
void block(uint8_t op) {
  t90_context& r = k.c;
  const int step = (op & 2) ? -1 : 1;
  const bool repeat = op & 1;
  uint8_t& f = flags();
  bool again;
  if (op < 0x5C) {
    Core::wr8(r.de.w, Core::rd8(r.hl.w));
    r.de.w = static_cast<uint16_t>(r.de.w + step);
    r.hl.w = static_cast<uint16_t>(r.hl.w + step);
    --r.bc.w;
    f = static_cast<uint8_t>((f & (FLAG_I | FLAG_S | FLAG_Z | FLAG_C | FLAG_X)) | (r.bc.w ? FLAG_V : 0));
    again = repeat && r.bc.w;
  } else {
    const uint8_t m = Core::rd8(r.hl.w);
    const auto d = static_cast<uint8_t>(r.af.h - m);
    r.hl.w = static_cast<uint16_t>(r.hl.w + step);
    --r.bc.w;
    f = static_cast<uint8_t>((f & (FLAG_I | FLAG_C | FLAG_X)) | sz8(d) | FLAG_N | (((r.af.h & 0x0F) < (m & 0x0F)) ? FLAG_H : 0) |
                             (r.bc.w ? FLAG_V : 0));
    again = repeat && r.bc.w && d != 0;
  }
  charge(14);
  if (again) {
    r.pc.w = static_cast<uint16_t>(r.pc.w - 2);
    charge(2);
  }
}

// Operations whose operand is a byte or word of memory at `ea` (prefixes
// E0-E7 and F0-F3); `mode` states are added for the address calculation.
void source_memory(uint16_t ea, int mode) {
  const uint8_t op = k.fetch8();
  uint8_t& f = flags();
  t90_context& r = k.c;
  charge(mode);
  switch (op & 0xF8) {
    case 0x18: {  // TSET b,(ea)
      const uint8_t v = Core::rd8(ea);
      test_bit(f, op & 7, v);
      Core::wr8(ea, static_cast<uint8_t>(v | (1 << (op & 7))));
      charge(12);
      return;
    }
    case 0x28: r8(op) = Core::rd8(ea); charge(6); return;                      // LD r,(ea)
    case 0x48: r16(op) = Core::rd16(ea); charge(8); return;                    // LD rr,(ea)
    case 0x50: {                                                               // EX (ea),rr
      const uint16_t v = Core::rd16(ea);
      Core::wr16(ea, r16(op));
      r16(op) = v;
      charge(14);
      return;
    }
    case 0x60: r.af.h = alu8(f, op & 7, r.af.h, Core::rd8(ea)); charge(6); return;   // ALU A,(ea)
    case 0x70: r.hl.w = alu16(f, op & 7, r.hl.w, Core::rd16(ea)); charge(8); return;  // ALU HL,(ea)
    case 0xA0: Core::wr8(ea, shift8(f, op & 7, Core::rd8(ea))); charge(12); return;   // shifts
    case 0xA8: test_bit(f, op & 7, Core::rd8(ea)); charge(8); return;                 // BIT
    case 0xB0: Core::wr8(ea, static_cast<uint8_t>(Core::rd8(ea) & ~(1 << (op & 7)))); charge(12); return;  // RES
    case 0xB8: Core::wr8(ea, static_cast<uint8_t>(Core::rd8(ea) | (1 << (op & 7)))); charge(12); return;   // SET
    default: break;
  }
  switch (op) {
    case 0x10: rotate_digits(ea, true); charge(16); return;   // RLD
    case 0x11: rotate_digits(ea, false); charge(16); return;  // RRD
    case 0x12: multiply(Core::rd8(ea)); charge(20); return;   // MUL HL,(ea)
    case 0x13: divide(Core::rd8(ea)); charge(18); return;     // DIV HL,(ea)
    case 0x14: case 0x15: case 0x16: add_index(op - 0x14, Core::rd16(ea)); charge(10); return;
    case 0x87: Core::wr8(ea, inc8(f, Core::rd8(ea))); charge(10); return;
    case 0x8F: Core::wr8(ea, dec8(f, Core::rd8(ea))); charge(10); return;
    case 0x97: Core::wr16(ea, inc16(f, Core::rd16(ea))); charge(14); return;
    case 0x9F: Core::wr16(ea, dec16(f, Core::rd16(ea))); charge(14); return;
    default: charge(2); return;  // not an instruction: skipped
  }
}

// Operations that write memory at `ea` or use it as an address (prefixes
// E8-EF and F4-F7).
void destination_memory(uint16_t ea, int mode) {
  const uint8_t op = k.fetch8();
  uint8_t& f = flags();
  charge(mode);
  switch (op & 0xF8) {
    case 0x20: if ((op & 7) != 7) { Core::wr8(ea, r8(op)); charge(6); return; } break;   // LD (ea),r
    case 0x40: if ((op & 7) != 7) { Core::wr16(ea, r16(op)); charge(8); return; } break;  // LD (ea),rr
    case 0x38: if ((op & 7) != 7) { r16(op) = ea; charge(4); return; } break;             // LDA rr,ea
    case 0x68: {                                                                           // ALU (ea),n
      const uint8_t n = k.fetch8();
      const uint8_t v = alu8(f, op & 7, Core::rd8(ea), n);
      if ((op & 7) != 7) Core::wr8(ea, v);
      charge(10);
      return;
    }
    default: break;
  }
  switch (op & 0xF0) {
    case 0xC0:  // JP cc,ea
      charge(4);
      if (condition(op & 0x0F)) {
        k.c.pc.w = ea;
        taken(4);
      }
      return;
    case 0xD0:  // CALL cc,ea
      charge(4);
      if (condition(op & 0x0F)) {
        call(ea);
        taken(10);
      }
      return;
    default: break;
  }
  switch (op) {
    case 0x27: Core::wr8(ea, k.c.af.h); charge(6); return;
    case 0x37: Core::wr8(ea, k.fetch8()); charge(8); return;    // LD (ea),n
    case 0x3F: Core::wr16(ea, k.fetch16()); charge(12); return;  // LDW (ea),mn
    default: charge(2); return;
  }
}

// Operations on register g (prefixes F8-FE: g = prefix - F8, a byte or a
// pair by the operation).
void register_operand(int g) {
  const uint8_t op = k.fetch8();
  uint8_t& f = flags();
  t90_context& r = k.c;
  if (g == 6) {
    if (op >= 0x58 && op <= 0x5F) {
      block(op);
      return;
    }
    if ((op & 0xF0) == 0xD0) {  // RET cc
      charge(6);
      if (condition(op & 0x0F)) {
        r.pc.w = k.pop();
        taken(6);
      }
      return;
    }
  }
  switch (op & 0xF8) {
    case 0x18: {  // TSET b,g
      uint8_t& v = r8(g);
      test_bit(f, op & 7, v);
      v = static_cast<uint8_t>(v | (1 << (op & 7)));
      charge(6);
      return;
    }
    case 0x30: if ((op & 7) != 7) { r8(op) = r8(g); charge(4); return; } break;    // LD r,g
    case 0x38: if ((op & 7) != 7) { r16(op) = r16(g); charge(6); return; } break;  // LD rr,gg
    case 0x60: r.af.h = alu8(f, op & 7, r.af.h, r8(g)); charge(4); return;          // ALU A,g
    case 0x68: {                                                                     // ALU g,n
      const uint8_t n = k.fetch8();
      const uint8_t v = alu8(f, op & 7, r8(g), n);
      if ((op & 7) != 7) r8(g) = v;
      charge(6);
      return;
    }
    case 0x70: r.hl.w = alu16(f, op & 7, r.hl.w, r16(g)); charge(6); return;  // ALU HL,gg
    case 0xA0: r8(g) = shift8(f, op & 7, r8(g)); charge(4); return;
    case 0xA8: test_bit(f, op & 7, r8(g)); charge(4); return;
    case 0xB0: r8(g) = static_cast<uint8_t>(r8(g) & ~(1 << (op & 7))); charge(4); return;
    case 0xB8: r8(g) = static_cast<uint8_t>(r8(g) | (1 << (op & 7))); charge(4); return;
    default: break;
  }
  switch (op) {
    case 0x12: multiply(r8(g)); charge(18); return;
    case 0x13: divide(r8(g)); charge(16); return;
    case 0x14: case 0x15: case 0x16: add_index(op - 0x14, r16(g)); charge(8); return;
    default: charge(2); return;
  }
}

uint16_t direct(uint8_t n) { return static_cast<uint16_t>(0xFF00 | n); }

}  // namespace

void Core::step(uint8_t op) {
  t90_context& r = c;
  uint8_t& f = r.af.l;
  // Prefixes.
  if (op >= 0xE0) {
    if (op == 0xFF) {  // SWI
      interrupt_to(VECTOR_SWI);
      return;
    }
    if (op >= 0xF8) {
      register_operand(op - 0xF8);
      return;
    }
    const bool dst = (op & 0x08) != 0;
    uint16_t ea;
    int mode;
    if (op < 0xF0) {
      const int gg = op & 7;
      if (gg == 3) {
        ea = fetch16();
        mode = 6;
      } else if (gg == 7) {
        ea = direct(fetch8());
        mode = 4;
      } else {
        ea = r16(gg == 6 ? 6 : gg);
        mode = 2;
      }
    } else {
      const int ix = op & 3;
      if (ix == 3) {
        ea = static_cast<uint16_t>(r.hl.w + r.af.h);  // (HL+A)
        mode = 6;
      } else {
        const auto d = static_cast<int8_t>(fetch8());
        ea = static_cast<uint16_t>(r16(4 + ix) + d);
        mode = 4;
      }
    }
    if (op >= 0xF0) {
      if (op >= 0xF4)
        destination_memory(ea, mode);
      else
        source_memory(ea, mode);
    } else if (dst) {
      destination_memory(ea, mode);
    } else {
      source_memory(ea, mode);
    }
    return;
  }

  switch (op & 0xF8) {
    case 0x20: if (op != 0x27) { r.af.h = r8(op); icount -= 2; return; } break;  // LD A,r
    case 0x28: if (op != 0x2F) { r8(op) = r.af.h; icount -= 2; return; } break;  // LD r,A
    case 0x30: if (op != 0x37) { r8(op) = fetch8(); icount -= 4; return; } break;  // LD r,n
    case 0x38: if (op != 0x3F) { r16(op) = fetch16(); icount -= 6; return; } break;  // LD rr,mn
    case 0x40: if (op != 0x47) { r.hl.w = r16(op); icount -= 4; return; } break;  // LD HL,rr
    case 0x48: if (op != 0x4F) { r16(op) = r.hl.w; icount -= 4; return; } break;  // LD rr,HL
    case 0x50: push(stack_pair(op)); icount -= 8; return;                        // PUSH
    case 0x58: stack_pair(op) = pop(); icount -= 10; return;                     // POP
    case 0x60: r.af.h = alu8(f, op & 7, r.af.h, rd8(direct(fetch8()))); icount -= 6; return;
    case 0x68: r.af.h = alu8(f, op & 7, r.af.h, fetch8()); icount -= 4; return;
    case 0x70: r.hl.w = alu16(f, op & 7, r.hl.w, rd16(direct(fetch8()))); icount -= 8; return;
    case 0x78: r.hl.w = alu16(f, op & 7, r.hl.w, fetch16()); icount -= 6; return;
    case 0x80: if (op != 0x87) { r8(op) = inc8(f, r8(op)); icount -= 2; return; } break;
    case 0x88: if (op != 0x8F) { r8(op) = dec8(f, r8(op)); icount -= 2; return; } break;
    case 0x90: if (op != 0x97) {  // INC rr: X takes the carry, nothing else changes
      uint16_t& p = r16(op);
      ++p;
      f = static_cast<uint8_t>((f & ~FLAG_X) | (p == 0 ? FLAG_X : 0));
      icount -= 4;
      return;
    } break;
    case 0x98: if (op != 0x9F) {
      uint16_t& p = r16(op);
      f = static_cast<uint8_t>((f & ~FLAG_X) | (p == 0 ? FLAG_X : 0));
      --p;
      icount -= 4;
      return;
    } break;
    case 0xA0: {  // RLCA RRCA RLA RRA (only C, X, H and N change) and SLAA SRAA SLLA SRLA
      const uint8_t before = f;
      r.af.h = shift8(f, op & 7, r.af.h);
      if ((op & 7) < 4) f = static_cast<uint8_t>((before & (FLAG_I | FLAG_S | FLAG_Z | FLAG_V)) | (f & (FLAG_C | FLAG_X)));
      icount -= 2;
      return;
    }
    case 0xA8: test_bit(f, op & 7, rd8(direct(fetch8()))); icount -= 8; return;  // BIT b,(n)
    case 0xB0: { const uint16_t a = direct(fetch8()); wr8(a, static_cast<uint8_t>(rd8(a) & ~(1 << (op & 7)))); icount -= 12; return; }
    case 0xB8: { const uint16_t a = direct(fetch8()); wr8(a, static_cast<uint8_t>(rd8(a) | (1 << (op & 7)))); icount -= 12; return; }
    case 0xC0: case 0xC8: {  // JR cc,d
      const auto d = static_cast<int8_t>(fetch8());
      icount -= 4;
      if (condition(op & 0x0F)) {
        jump_relative(d);
        icount -= 4;
      }
      return;
    }
    default: break;
  }

  switch (op) {
    case 0x00: icount -= 2; return;                    // NOP
    case 0x01: r.halt = 1; icount -= 4; return;        // HALT
    case 0x02: f &= static_cast<uint8_t>(~FLAG_I); icount -= 2; return;  // DI
    case 0x03: f |= FLAG_I; r.ei_delay = 1; icount -= 2; return;        // EI
    case 0x07: case 0x0F: {  // INCX / DECX (n): only when X is set
      const uint16_t a = direct(fetch8());
      icount -= 6;
      if (f & FLAG_X) {
        wr8(a, op == 0x07 ? inc8(f, rd8(a)) : dec8(f, rd8(a)));
        icount -= 4;
      }
      return;
    }
    case 0x08: { const uint16_t t = r.de.w; r.de.w = r.hl.w; r.hl.w = t; icount -= 2; return; }  // EX DE,HL
    case 0x09: { const uint16_t t = r.af.w; r.af.w = r.af2.w; r.af2.w = t; icount -= 2; return; }  // EX AF,AF'
    case 0x0A: {  // EXX
      uint16_t t = r.bc.w; r.bc.w = r.bc2.w; r.bc2.w = t;
      t = r.de.w; r.de.w = r.de2.w; r.de2.w = t;
      t = r.hl.w; r.hl.w = r.hl2.w; r.hl2.w = t;
      icount -= 2;
      return;
    }
    case 0x0B: {  // DAA A
      uint8_t a = r.af.h;
      const bool n = f & FLAG_N;
      unsigned adjust = 0;
      bool carry = f & FLAG_C;
      if ((f & FLAG_H) || (a & 0x0F) > 9) adjust = 0x06;
      if (carry || a > 0x99) {
        adjust |= 0x60;
        carry = true;
      }
      const bool half = n ? ((f & FLAG_H) && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
      a = static_cast<uint8_t>(n ? a - adjust : a + adjust);
      r.af.h = a;
      f = static_cast<uint8_t>((f & (FLAG_I | FLAG_N)) | sz8(a) | (half ? FLAG_H : 0) | (parity_even(a) ? FLAG_V : 0) |
                               carry_bits(carry));
      icount -= 4;
      return;
    }
    case 0x0C: f = static_cast<uint8_t>(f & ~(FLAG_C | FLAG_X | FLAG_H | FLAG_N)); icount -= 2; return;  // RCF
    case 0x0D: f = static_cast<uint8_t>((f & ~(FLAG_H | FLAG_N)) | FLAG_C | FLAG_X); icount -= 2; return;  // SCF
    case 0x0E: {  // CCF: H takes the old carry
      const bool cy = f & FLAG_C;
      f = static_cast<uint8_t>((f & ~(FLAG_H | FLAG_N | FLAG_C | FLAG_X)) | (cy ? FLAG_H : 0) | carry_bits(!cy));
      icount -= 2;
      return;
    }
    case 0x10: r.af.h = static_cast<uint8_t>(~r.af.h); f |= FLAG_H | FLAG_N; icount -= 2; return;  // CPL A
    case 0x11: r.af.h = alu8(f, 2, 0, r.af.h); icount -= 2; return;                               // NEG A
    case 0x12: multiply(fetch8()); icount -= 18; return;  // MUL HL,n
    case 0x13: divide(fetch8()); icount -= 16; return;    // DIV HL,n
    case 0x14: case 0x15: case 0x16: add_index(op - 0x14, fetch16()); icount -= 6; return;  // ADD IX/IY/SP,mn
    case 0x17: { const uint16_t d = fetch16(); r.hl.w = static_cast<uint16_t>(r.pc.w + d); icount -= 6; return; }  // LDAR
    case 0x18: {  // DJNZ d
      const auto d = static_cast<int8_t>(fetch8());
      icount -= 6;
      if (--r.bc.h) {
        jump_relative(d);
        icount -= 4;
      }
      return;
    }
    case 0x19: {  // DJNZ BC,d
      const auto d = static_cast<int8_t>(fetch8());
      icount -= 6;
      if (--r.bc.w) {
        jump_relative(d);
        icount -= 4;
      }
      return;
    }
    case 0x1A: r.pc.w = fetch16(); icount -= 8; return;                                                    // JP mn
    case 0x1B: { const uint16_t d = fetch16(); r.pc.w = static_cast<uint16_t>(r.pc.w + d); icount -= 8; return; }  // JRL
    case 0x1C: { const uint16_t to = fetch16(); call(to); icount -= 14; return; }                          // CALL mn
    case 0x1D: { const uint16_t d = fetch16(); call(static_cast<uint16_t>(r.pc.w + d)); icount -= 14; return; }  // CALR
    case 0x1E: r.pc.w = pop(); icount -= 10; return;  // RET
    case 0x1F:                                        // RETI: AF, then PC
      r.af.w = pop();
      r.pc.w = pop();
      icount -= 14;
      return;
    case 0x27: r.af.h = rd8(direct(fetch8())); icount -= 6; return;                                  // LD A,(n)
    case 0x2F: wr8(direct(fetch8()), r.af.h); icount -= 6; return;                                   // LD (n),A
    case 0x37: { const uint16_t a = direct(fetch8()); wr8(a, fetch8()); icount -= 8; return; }       // LD (n),m
    case 0x3F: { const uint16_t a = direct(fetch8()); wr16(a, fetch16()); icount -= 12; return; }    // LDW (n),mn
    case 0x47: r.hl.w = rd16(direct(fetch8())); icount -= 8; return;                                 // LD HL,(n)
    case 0x4F: wr16(direct(fetch8()), r.hl.w); icount -= 8; return;                                  // LD (n),HL
    case 0x87: { const uint16_t a = direct(fetch8()); wr8(a, inc8(f, rd8(a))); icount -= 10; return; }
    case 0x8F: { const uint16_t a = direct(fetch8()); wr8(a, dec8(f, rd8(a))); icount -= 10; return; }
    case 0x97: { const uint16_t a = direct(fetch8()); wr16(a, inc16(f, rd16(a))); icount -= 14; return; }
    case 0x9F: { const uint16_t a = direct(fetch8()); wr16(a, dec16(f, rd16(a))); icount -= 14; return; }
    default: icount -= 2; return;  // undefined: a 2-state no-op
  }
}

}  // namespace t90_core
