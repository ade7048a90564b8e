// The uPD7810 instructions built so far: the one-byte page (moves, the
// accumulator and working-area immediates with their skips, INR/DCR, INX/DCX,
// LXI, LDAX/STAX in every addressing form, BLOCK, jumps, calls, CALT, CALF,
// returns, PUSH/POP, DMOV, EXA/EXX/EXH, EI/DI, SOFTI, DAA), the 60 page
// (register-register arithmetic), the 4C/4D pages (MOV A,sr / MOV sr,A), the
// 74 page (A with a working-area byte; the 16-bit EA operations DADD, DSUB,
// DAN, DOR and the rest with BC, DE, HL) and SKIT/SKNIT, MUL and DIV of the
// 48 page. Other opcodes run as 4-state no-ops of their
// length.
#include <cstdint>

#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

Core& k = cpu;

// Register fields: 0 V, 1 A, 2 B, 3 C, 4 D, 5 E, 6 H, 7 L.
uint8_t& r8(int n) {
  upd7810_context& r = k.c;
  switch (n & 7) {
    case 0: return r.va.h;
    case 1: return r.va.l;
    case 2: return r.bc.h;
    case 3: return r.bc.l;
    case 4: return r.de.h;
    case 5: return r.de.l;
    case 6: return r.hl.h;
    default: return r.hl.l;
  }
}
uint8_t& acc() { return k.c.va.l; }

void charge(int states) { k.icount -= states; }
void set_flag(uint8_t flag, bool on) { k.c.psw = static_cast<uint8_t>((k.c.psw & ~flag) | (on ? flag : 0)); }
void skip_next(bool condition) {
  if (condition) k.c.psw |= PSW_SK;
}

uint8_t add(uint8_t a, uint8_t b, unsigned carry) {
  const unsigned t = a + b + carry;
  const auto r = static_cast<uint8_t>(t);
  set_flag(PSW_CY, t > 0xFF);
  set_flag(PSW_HC, ((a & 0x0F) + (b & 0x0F) + carry) > 0x0F);
  set_flag(PSW_Z, r == 0);
  return r;
}
uint8_t sub(uint8_t a, uint8_t b, unsigned borrow) {
  const int t = a - b - static_cast<int>(borrow);
  const auto r = static_cast<uint8_t>(t);
  set_flag(PSW_CY, t < 0);
  set_flag(PSW_HC, (a & 0x0F) < (b & 0x0F) + borrow);
  set_flag(PSW_Z, r == 0);
  return r;
}
uint8_t logic(uint8_t r) {
  set_flag(PSW_Z, r == 0);
  return r;
}

// The sixteen operations of the immediate and register pages (0 unused):
// ANA XRA ORA ADDNC GTA SUBNB LTA ADD ONA ADC OFFA SUB NEA SBB EQA.
// Returns whether the result is stored into the first operand.
bool operate(int code, uint8_t& a, uint8_t b) {
  const unsigned cy = k.c.psw & PSW_CY;
  switch (code) {
    case 1: a = logic(a & b); return true;
    case 2: a = logic(a ^ b); return true;
    case 3: a = logic(a | b); return true;
    case 4: a = add(a, b, 0); skip_next(!(k.c.psw & PSW_CY)); return true;   // ADDNC
    case 5: sub(a, b, 1); skip_next(!(k.c.psw & PSW_CY)); return false;      // GT: a > b
    case 6: a = sub(a, b, 0); skip_next(!(k.c.psw & PSW_CY)); return true;   // SUBNB
    case 7: sub(a, b, 0); skip_next(k.c.psw & PSW_CY); return false;         // LT: a < b
    case 8: a = add(a, b, 0); return true;
    case 9: skip_next(logic(a & b) != 0); return false;                      // ON
    case 10: a = add(a, b, cy); return true;
    case 11: skip_next(logic(a & b) == 0); return false;                     // OFF
    case 12: a = sub(a, b, 0); return true;
    case 13: skip_next(sub(a, b, 0) != 0); return false;                     // NE
    case 14: a = sub(a, b, cy); return true;
    case 15: skip_next(sub(a, b, 0) == 0); return false;                     // EQ
    default: return false;
  }
}

// Main-page immediates on A (07, 16, 17, ..., 77) and on a working-area byte
// (05, 15, ..., 75) by their opcode.
int immediate_code(uint8_t op) { return ((op >> 4) * 2) + (op & 1); }
int working_area_code(uint8_t op) {
  static constexpr int codes[8] = {1, 3, 5, 7, 9, 11, 13, 15};  // ANIW ORIW GTIW LTIW ONIW OFFIW NEIW EQIW
  return codes[op >> 4];
}

uint16_t working_area(uint8_t offset) { return static_cast<uint16_t>((k.c.va.h << 8) | offset); }

// LDAX / STAX addressing: 1 (BC), 2 (DE), 3 (HL), 4 (DE+), 5 (HL+), 6 (DE-),
// 7 (HL-); the AB-AF / BB-BF forms (DE+byte), (HL+A), (HL+B), (HL+EA), (HL+byte).
uint16_t indirect(int mode) {
  upd7810_context& r = k.c;
  switch (mode) {
    case 1: return r.bc.w;
    case 2: return r.de.w;
    case 3: return r.hl.w;
    case 4: return r.de.w++;
    case 5: return r.hl.w++;
    case 6: return r.de.w--;
    case 7: return r.hl.w--;
    default: return r.hl.w;
  }
}
uint16_t indexed(int form) {
  upd7810_context& r = k.c;
  switch (form) {
    case 0: return static_cast<uint16_t>(r.de.w + k.fetch8());
    case 1: return static_cast<uint16_t>(r.hl.w + r.va.l);
    case 2: return static_cast<uint16_t>(r.hl.w + r.bc.h);
    case 3: return static_cast<uint16_t>(r.hl.w + r.ea.w);
    default: return static_cast<uint16_t>(r.hl.w + k.fetch8());
  }
}

uint16_t& pair(int n) {
  upd7810_context& r = k.c;
  switch (n & 7) {
    case 0: return r.va.w;
    case 1: return r.bc.w;
    case 2: return r.de.w;
    case 3: return r.hl.w;
    default: return r.ea.w;
  }
}

void call(uint16_t to) {
  k.push16(k.c.pc.w);
  k.c.pc.w = to;
}

// Bytes of each instruction by its first byte (and, for 70, its second).
int length(uint8_t op, uint8_t next) {
  switch (op) {
    case 0x04: case 0x14: case 0x24: case 0x34: case 0x44: case 0x54: case 0x64:
    case 0x05: case 0x15: case 0x25: case 0x35: case 0x45: case 0x55: case 0x65: case 0x75: case 0x71:
      return 3;
    case 0x70: {
      const uint8_t low = next & 0x0F;
      return ((next < 0x40 && (low == 0x0E || low == 0x0F)) || (next >= 0x68 && next < 0x80)) ? 4 : 2;
    }
    case 0x74: return (next >= 0x80 && (next & 7) == 0) ? 3 : 2;
    case 0x01: case 0x07: case 0x16: case 0x17: case 0x20: case 0x26: case 0x27: case 0x30: case 0x36: case 0x37:
    case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x56: case 0x57: case 0x60: case 0x63: case 0x66: case 0x67: case 0x76: case 0x77:
    case 0xAB: case 0xAF: case 0xBB: case 0xBF:
      return 2;
    default:
      if ((op >= 0x68 && op <= 0x6F) || (op >= 0x78 && op <= 0x7F) || (op >= 0x58 && op <= 0x5F)) return 2;
      return 1;
  }
}

// The 60 page: bit 7 set, A = A op r; clear, r = r op A.
void register_page() {
  const uint8_t op = k.fetch8();
  const int code = (op >> 3) & 0x0F;
  charge(8);
  if (op & 0x80) {
    operate(code, acc(), r8(op));
  } else {
    uint8_t& r = r8(op);
    operate(code, r, acc());
  }
}

// The 16-bit forms of the same operations on EA and a register pair: CY
// from bit 15, HC from bit 3 of the low byte, Z of the 16-bit result.
uint16_t add16(uint16_t a, uint16_t b, unsigned carry) {
  const unsigned t = a + b + carry;
  const auto r = static_cast<uint16_t>(t);
  set_flag(PSW_CY, t > 0xFFFF);
  set_flag(PSW_HC, ((a & 0x0F) + (b & 0x0F) + carry) > 0x0F);
  set_flag(PSW_Z, r == 0);
  return r;
}
uint16_t sub16(uint16_t a, uint16_t b, unsigned borrow) {
  const int t = a - b - static_cast<int>(borrow);
  const auto r = static_cast<uint16_t>(t);
  set_flag(PSW_CY, t < 0);
  set_flag(PSW_HC, (a & 0x0F) < (b & 0x0F) + borrow);
  set_flag(PSW_Z, r == 0);
  return r;
}
bool operate16(int code, uint16_t& a, uint16_t b) {
  const unsigned cy = k.c.psw & PSW_CY;
  auto logic16 = [](uint16_t r) {
    set_flag(PSW_Z, r == 0);
    return r;
  };
  switch (code) {
    case 1: a = logic16(a & b); return true;                                    // DAN
    case 2: a = logic16(a ^ b); return true;                                    // DXR
    case 3: a = logic16(a | b); return true;                                    // DOR
    case 4: a = add16(a, b, 0); skip_next(!(k.c.psw & PSW_CY)); return true;   // DADDNC
    case 5: sub16(a, b, 1); skip_next(!(k.c.psw & PSW_CY)); return false;      // DGT
    case 6: a = sub16(a, b, 0); skip_next(!(k.c.psw & PSW_CY)); return true;   // DSUBNB
    case 7: sub16(a, b, 0); skip_next(k.c.psw & PSW_CY); return false;         // DLT
    case 8: a = add16(a, b, 0); return true;                                    // DADD
    case 9: skip_next(logic16(a & b) != 0); return false;                      // DON
    case 10: a = add16(a, b, cy); return true;                                  // DADC
    case 11: skip_next(logic16(a & b) == 0); return false;                     // DOFF
    case 12: a = sub16(a, b, 0); return true;                                   // DSUB
    case 13: skip_next(sub16(a, b, 0) != 0); return false;                     // DNE
    case 14: a = sub16(a, b, cy); return true;                                  // DSBB
    case 15: skip_next(sub16(a, b, 0) == 0); return false;                     // DEQ
    default: return false;
  }
}

// The 74 page: 88-F8 (low bits 0) A op (V:wa); low bits 5-7 EA op BC, DE, HL.
void page_74() {
  const uint8_t op = k.fetch8();
  const int code = (op >> 3) & 0x0F;
  if (op < 0x80) {
    charge(8);
    return;
  }
  if ((op & 7) == 0) {
    const uint8_t v = Core::rd8(working_area(k.fetch8()));
    operate(code, acc(), v);
    charge(14);
  } else if ((op & 7) >= 5) {
    operate16(code, k.c.ea.w, pair(op & 3));
    charge(11);
  } else {
    charge(8);
  }
}

// MUL r (A, B, C): EA = A x r. DIV r: EA / r, quotient in EA, remainder in
// r; a zero divisor leaves EA at FFFFh and r at the low byte of EA.
void multiply(uint8_t v) { k.c.ea.w = static_cast<uint16_t>(k.c.va.l * v); }
void divide(uint8_t& v) {
  upd7810_context& r = k.c;
  if (v == 0) {
    v = r.ea.l;
    r.ea.w = 0xFFFF;
    return;
  }
  const uint16_t q = static_cast<uint16_t>(r.ea.w / v);
  v = static_cast<uint8_t>(r.ea.w % v);
  r.ea.w = q;
}

// The 48 page: SKIT f (40 + f) and SKNIT f (60 + f) test and clear a request
// flag; MUL (2D-2F) and DIV (3D-3F) on A, B or C.
void page_48() {
  const uint8_t op = k.fetch8();
  if (op >= 0x2D && op <= 0x2F) {
    multiply(r8(op - 0x2C));
    charge(32);
    return;
  }
  if (op >= 0x3D && op <= 0x3F) {
    divide(r8(op - 0x3C));
    charge(59);
    return;
  }
  charge(8);
  const int f = op & 0x1F;
  if ((op & 0xE0) == 0x40 || (op & 0xE0) == 0x60) {
    const uint16_t bit = static_cast<uint16_t>(1u << f);
    const bool set = f < 16 && (k.c.irf & bit);
    if (f < 16) k.c.irf &= static_cast<uint16_t>(~bit);
    skip_next((op & 0xE0) == 0x40 ? set : !set);
  }
}

}  // namespace

// A skipped instruction is fetched, not run: four states per byte.
void Core::skip(uint8_t op) {
  const int n = length(op, cpumem_fetch_arg8(c.pc.w));
  c.pc.w = static_cast<uint16_t>(c.pc.w + n - 1);
  icount -= 4 * n;
}

void Core::step(uint8_t op) {
  upd7810_context& r = c;
  if (op >= 0xC0) {  // JR: six-bit displacement from the next instruction
    const int d = (op & 0x20) ? (op & 0x3F) - 0x40 : (op & 0x1F);
    r.pc.w = static_cast<uint16_t>(r.pc.w + d);
    icount -= 10;
    return;
  }
  if (op >= 0x80 && op < 0xA0) {  // CALT: through the table at 0x80
    call(rd16(static_cast<uint16_t>(0x80 + 2 * (op & 0x1F))));
    icount -= 16;
    return;
  }
  if (op >= 0x78 && op < 0x80) {  // CALF: 0800h-0FFFh
    const uint8_t low = fetch8();
    call(static_cast<uint16_t>(0x0800 | ((op & 7) << 8) | low));
    icount -= 13;
    return;
  }
  if (op >= 0x68 && op < 0x70) {  // MVI r,byte
    r8(op) = fetch8();
    icount -= 7;
    return;
  }
  switch (op) {
    case 0x07: case 0x16: case 0x17: case 0x26: case 0x27: case 0x36: case 0x37: case 0x46:
    case 0x47: case 0x56: case 0x57: case 0x66: case 0x67: case 0x76: case 0x77:
      operate(immediate_code(op), acc(), fetch8());
      icount -= 7;
      return;
    case 0x05: case 0x15: case 0x25: case 0x35: case 0x45: case 0x55: case 0x65: case 0x75: {
      const uint16_t at = working_area(fetch8());
      uint8_t v = rd8(at);
      if (operate(working_area_code(op), v, fetch8())) wr8(at, v);
      icount -= (op == 0x05 || op == 0x15) ? 19 : 13;
      return;
    }
    case 0x00: icount -= 4; return;  // NOP
    case 0x01: r.va.l = rd8(working_area(fetch8())); icount -= 10; return;  // LDAW
    case 0x63: wr8(working_area(fetch8()), r.va.l); icount -= 10; return;  // STAW
    case 0x71: { const uint16_t at = working_area(fetch8()); wr8(at, fetch8()); icount -= 13; return; }  // MVIW
    case 0x20: case 0x30: {  // INRW / DCRW: skip on the carry or borrow
      const uint16_t at = working_area(fetch8());
      const uint8_t v = rd8(at);
      const auto n = static_cast<uint8_t>(op == 0x20 ? v + 1 : v - 1);
      wr8(at, n);
      set_flag(PSW_Z, n == 0);
      skip_next(op == 0x20 ? n == 0 : v == 0);
      icount -= 16;
      return;
    }
    case 0x02: ++r.sp.w; icount -= 7; return;
    case 0x03: --r.sp.w; icount -= 7; return;
    case 0x12: ++r.bc.w; icount -= 7; return;
    case 0x13: --r.bc.w; icount -= 7; return;
    case 0x22: ++r.de.w; icount -= 7; return;
    case 0x23: --r.de.w; icount -= 7; return;
    case 0x32: ++r.hl.w; icount -= 7; return;
    case 0x33: --r.hl.w; icount -= 7; return;
    case 0xA8: ++r.ea.w; icount -= 7; return;
    case 0xA9: --r.ea.w; icount -= 7; return;
    case 0x04: r.sp.w = fetch16(); icount -= 10; return;
    case 0x14: r.bc.w = fetch16(); icount -= 10; return;
    case 0x24: r.de.w = fetch16(); icount -= 10; return;
    case 0x34: r.hl.w = fetch16(); icount -= 10; return;
    case 0x08: r.va.l = r.ea.h; icount -= 4; return;  // MOV A,EAH
    case 0x09: r.va.l = r.ea.l; icount -= 4; return;  // MOV A,EAL
    case 0x18: r.ea.h = r.va.l; icount -= 4; return;  // MOV EAH,A
    case 0x19: r.ea.l = r.va.l; icount -= 4; return;  // MOV EAL,A
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
      r.va.l = r8(op - 0x08); icount -= 4; return;  // MOV A,r
    case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
      r8(op - 0x18) = r.va.l; icount -= 4; return;  // MOV r,A
    case 0x10: {  // EXA: VA and EA with their alternates
      uint16_t t = r.va.w; r.va.w = r.va2.w; r.va2.w = t;
      t = r.ea.w; r.ea.w = r.ea2.w; r.ea2.w = t;
      icount -= 4;
      return;
    }
    case 0x11: {  // EXX: BC, DE and HL
      uint16_t t = r.bc.w; r.bc.w = r.bc2.w; r.bc2.w = t;
      t = r.de.w; r.de.w = r.de2.w; r.de2.w = t;
      t = r.hl.w; r.hl.w = r.hl2.w; r.hl2.w = t;
      icount -= 4;
      return;
    }
    case 0x50: { const uint16_t t = r.hl.w; r.hl.w = r.hl2.w; r.hl2.w = t; icount -= 4; return; }  // EXH
    case 0x41: case 0x42: case 0x43: {  // INR A/B/C: skip on the carry
      uint8_t& v = r8(op - 0x40);
      ++v;
      set_flag(PSW_Z, v == 0);
      skip_next(v == 0);
      icount -= 4;
      return;
    }
    case 0x51: case 0x52: case 0x53: {  // DCR A/B/C: skip on the borrow
      uint8_t& v = r8(op - 0x50);
      const bool borrow = v == 0;
      --v;
      set_flag(PSW_Z, v == 0);
      skip_next(borrow);
      icount -= 4;
      return;
    }
    case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
      r.va.l = rd8(indirect(op & 7)); icount -= 7; return;  // LDAX
    case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
      wr8(indirect(op & 7), r.va.l); icount -= 7; return;  // STAX
    case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      r.va.l = rd8(indexed(op - 0xAB)); icount -= 13; return;
    case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      wr8(indexed(op - 0xBB), r.va.l); icount -= 13; return;
    case 0x31:  // BLOCK: (DE+) <- (HL+) until C passes 0
      wr8(r.de.w++, rd8(r.hl.w++));
      if (r.bc.l-- != 0) r.pc.w = static_cast<uint16_t>(r.pc.w - 1);
      icount -= 13;
      return;
    case 0x21: r.pc.w = r.bc.w; icount -= 4; return;                           // JB
    case 0x54: r.pc.w = fetch16(); icount -= 10; return;                       // JMP
    case 0x4E: { const uint8_t d = fetch8(); r.pc.w = static_cast<uint16_t>(r.pc.w + d); icount -= 10; return; }
    case 0x4F: { const uint8_t d = fetch8(); r.pc.w = static_cast<uint16_t>(r.pc.w + d - 256); icount -= 10; return; }
    case 0x44: { const uint16_t to = fetch16(); call(to); icount -= 16; return; }  // CALL
    case 0xB8: r.pc.w = pop16(); icount -= 10; return;                       // RET
    case 0xB9: r.pc.w = pop16(); r.psw |= PSW_SK; icount -= 10; return;      // RETS
    case 0x62:                                                                // RETI
      r.pc.w = pop16();
      r.psw = rd8(r.sp.w++);
      r.iff = 1;
      icount -= 13;
      return;
    case 0x72: interrupt_to(VECTOR_SOFTI); icount += INTERRUPT_STATES - 16; return;  // SOFTI
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: pair(op - 0xA0) = pop16(); icount -= 10; return;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: push16(pair(op - 0xB0)); icount -= 13; return;
    case 0xA5: case 0xA6: case 0xA7: r.ea.w = pair(op - 0xA4); icount -= 4; return;  // DMOV EA,rp
    case 0xB5: case 0xB6: case 0xB7: pair(op - 0xB4) = r.ea.w; icount -= 4; return;  // DMOV rp,EA
    case 0xAA: r.iff = 1; icount -= 4; return;  // EI
    case 0xBA: r.iff = 0; icount -= 4; return;  // DI
    case 0x61: {  // DAA
      uint8_t a = r.va.l;
      unsigned adjust = 0;
      bool carry = r.psw & PSW_CY;
      if ((a & 0x0F) > 9 || (r.psw & PSW_HC)) adjust = 0x06;
      if (a > 0x99 || carry) {
        adjust |= 0x60;
        carry = true;
      }
      const bool half = (a & 0x0F) > 9;
      a = static_cast<uint8_t>(a + adjust);
      r.va.l = a;
      set_flag(PSW_CY, carry);
      set_flag(PSW_HC, half);
      set_flag(PSW_Z, a == 0);
      icount -= 4;
      return;
    }
    case 0x60: register_page(); return;
    case 0x48: page_48(); return;
    case 0x74: page_74(); return;
    case 0x4C: {  // MOV A,sr
      const uint8_t sub = fetch8();
      icount -= 10;
      if (sub >= 0xC0) r.va.l = special_read(sub - 0xC0);
      return;
    }
    case 0x4D: {  // MOV sr,A
      const uint8_t sub = fetch8();
      icount -= 10;
      if (sub >= 0xC0) special_write(sub - 0xC0, r.va.l);
      return;
    }
    default: {  // not built: consumed by its length
      const int n = length(op, cpumem_fetch_arg8(r.pc.w));
      r.pc.w = static_cast<uint16_t>(r.pc.w + n - 1);
      icount -= 4 * n;
      return;
    }
  }
}

}  // namespace upd7810_core
