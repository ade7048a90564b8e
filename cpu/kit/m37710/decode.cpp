// Addressing modes, the arithmetic and logic unit and the decoding of the
// one-byte map and of the 0x89 page (MPY, DIV, XAB, RLA, LDT).
#include <cstdint>

#include "cpu/kit/m37710/core.h"

namespace m37710_core {

// Read cycles of each addressing mode (LDA and its kin).
const uint8_t mode_cycles[MODE_COUNT] = {
    2,  // IMM
    4, 5, 5,  // DIR, DIR,X, DIR,Y
    6, 7, 7,  // (DIR), (DIR,X), (DIR),Y
    8, 9,     // L(DIR), L(DIR),Y
    4, 5, 5,  // ABS, ABS,X, ABS,Y
    5, 6,     // ABL, ABL,X
    5, 8,     // STK, (STK),Y
};

namespace {

constexpr uint8_t NONE = 0xFF;

// Addressing mode of the ALU column (ORA AND EOR ADC STA LDA CMP SBC) by the
// low five bits of the opcode.
constexpr uint8_t kAluMode[32] = {
    NONE, DIR_X_IND, NONE, STK,       NONE, DIR,   NONE, DIR_LIND,   NONE, IMM,   NONE, NONE, NONE, ABS,   NONE, ABL,
    NONE, DIR_IND_Y, DIR_IND, STK_IND_Y, NONE, DIR_X, NONE, DIR_LIND_Y, NONE, ABS_Y, NONE, NONE, NONE, ABS_X, NONE, ABL_X,
};

}  // namespace

// ---- Bus and addressing ----------------------------------------------------------

uint16_t Core::rd16(uint32_t a) {
  a &= 0xFFFFFF;
  if (!(a & 1)) return cpumem_read16(a);
  const uint8_t lo = rd8(a);
  return static_cast<uint16_t>(lo | (rd8(a + 1) << 8));
}

void Core::wr16(uint32_t a, uint16_t v) {
  a &= 0xFFFFFF;
  if (!(a & 1)) {
    cpumem_write16(a, v);
    return;
  }
  wr8(a, static_cast<uint8_t>(v));
  wr8(a + 1, static_cast<uint8_t>(v >> 8));
}

// Direct page: bank 0, D + offset; a D whose low byte is not 0 costs a cycle.
uint32_t Core::direct(uint16_t offset) {
  if (c.d & 0xFF) icount -= 1;
  return static_cast<uint16_t>(c.d + offset);
}

uint32_t Core::effective(Mode mode) {
  const uint32_t bank = static_cast<uint32_t>(c.dt) << 16;
  icount -= mode_cycles[mode];
  auto indexed = [&](uint32_t base, uint16_t index) {
    const uint32_t a = (base + index) & 0xFFFFFF;
    if ((a ^ base) & 0xFF0000) icount -= 1;  // crossing into the next bank
    return a;
  };
  switch (mode) {
    case DIR: return direct(fetch8());
    case DIR_X: return direct(static_cast<uint16_t>(fetch8() + c.x));
    case DIR_Y: return direct(static_cast<uint16_t>(fetch8() + c.y));
    case DIR_IND: return bank | rd16(direct(fetch8()));
    case DIR_X_IND: return bank | rd16(direct(static_cast<uint16_t>(fetch8() + c.x)));
    case DIR_IND_Y: return indexed(bank | rd16(direct(fetch8())), c.y);
    case DIR_LIND: return rd24(direct(fetch8()));
    case DIR_LIND_Y: return indexed(rd24(direct(fetch8())), c.y);
    case ABS: return bank | fetch16();
    case ABS_X: return indexed(bank | fetch16(), c.x);
    case ABS_Y: return indexed(bank | fetch16(), c.y);
    case ABL: return fetch24();
    case ABL_X: return indexed(fetch24(), c.x);
    case STK: return static_cast<uint16_t>(c.s + fetch8());
    case STK_IND_Y: return indexed(bank | rd16(static_cast<uint16_t>(c.s + fetch8())), c.y);
    default: return 0;
  }
}

uint32_t Core::read_operand(Mode mode, bool wide) {
  if (mode == IMM) {
    icount -= mode_cycles[IMM];
    return wide ? fetch16() : fetch8();
  }
  const uint32_t a = effective(mode);
  return wide ? rd16(a) : rd8(a);
}

// ---- Arithmetic and logic --------------------------------------------------------------

void Core::set_ps(uint16_t v) {
  c.ps = v & 0x07FF;
  if (c.ps & PS_X) {
    c.x &= 0xFF;
    c.y &= 0xFF;
  }
}

void Core::nz(uint32_t v, bool wide) {
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  c.ps = static_cast<uint16_t>((c.ps & ~(PS_N | PS_Z)) | ((v & mask) == 0 ? PS_Z : 0) |
                               ((v >> (wide ? 15 : 7)) & 1 ? PS_N : 0));
}

// ADC: binary or, with D set, decimal digit by digit; V from the binary rule.
uint32_t Core::add(uint32_t a, uint32_t b, bool wide) {
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  const uint32_t sign = wide ? 0x8000 : 0x80;
  uint32_t carry = c.ps & PS_C;
  uint32_t r;
  if (c.ps & PS_D) {
    r = 0;
    for (int i = 0; i < (wide ? 4 : 2); ++i) {
      uint32_t d = ((a >> (4 * i)) & 0xF) + ((b >> (4 * i)) & 0xF) + carry;
      carry = d > 9;
      if (carry) d -= 10;
      r |= (d & 0xF) << (4 * i);
    }
  } else {
    r = a + b + carry;
    carry = r > mask;
    r &= mask;
  }
  c.ps = static_cast<uint16_t>((c.ps & ~(PS_C | PS_V)) | (carry ? PS_C : 0) | ((~(a ^ b) & (a ^ r) & sign) ? PS_V : 0));
  nz(r, wide);
  return r;
}

// SBC: a - b - (1 - C); C set when nothing was borrowed.
uint32_t Core::sub(uint32_t a, uint32_t b, bool wide) {
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  const uint32_t sign = wide ? 0x8000 : 0x80;
  int borrow = (c.ps & PS_C) ? 0 : 1;
  uint32_t r;
  if (c.ps & PS_D) {
    r = 0;
    for (int i = 0; i < (wide ? 4 : 2); ++i) {
      int d = static_cast<int>((a >> (4 * i)) & 0xF) - static_cast<int>((b >> (4 * i)) & 0xF) - borrow;
      borrow = d < 0;
      if (borrow) d += 10;
      r |= static_cast<uint32_t>(d & 0xF) << (4 * i);
    }
  } else {
    const int64_t d = static_cast<int64_t>(a) - b - borrow;
    borrow = d < 0;
    r = static_cast<uint32_t>(d) & mask;
  }
  c.ps = static_cast<uint16_t>((c.ps & ~(PS_C | PS_V)) | (borrow ? 0 : PS_C) | (((a ^ b) & (a ^ r) & sign) ? PS_V : 0));
  nz(r, wide);
  return r;
}

void Core::compare(uint32_t a, uint32_t b, bool wide) {
  c.ps = static_cast<uint16_t>((c.ps & ~PS_C) | (a >= b ? PS_C : 0));
  nz(a - b, wide);
}

// ASL ROL LSR ROR by one bit.
uint32_t Core::shift(int op, uint32_t v, bool wide) {
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  const uint32_t top = wide ? 0x8000 : 0x80;
  const uint32_t carry_in = c.ps & PS_C;
  uint32_t r, out;
  switch (op) {
    case 0: out = v & top; r = (v << 1) & mask; break;
    case 1: out = v & top; r = ((v << 1) | carry_in) & mask; break;
    case 2: out = v & 1; r = v >> 1; break;
    default: out = v & 1; r = (v >> 1) | (carry_in ? top : 0); break;
  }
  c.ps = static_cast<uint16_t>((c.ps & ~PS_C) | (out ? PS_C : 0));
  nz(r, wide);
  return r;
}

// An 8-bit accumulator keeps its high byte.
void Core::set_acc(uint32_t v) {
  uint16_t& r = acc();
  r = m8() ? static_cast<uint16_t>((r & 0xFF00) | (v & 0xFF)) : static_cast<uint16_t>(v);
}

void Core::set_index(uint16_t& r, uint32_t v) { r = static_cast<uint16_t>(x8() ? v & 0xFF : v); }

void Core::branch(bool cond) {
  const auto d = static_cast<int8_t>(fetch8());
  icount -= 2;
  if (cond) {
    c.pc = static_cast<uint16_t>(c.pc + d);
    icount -= 2;
  }
}

// MPY: A times the operand into B (high) and A (low), 16 x 16 = 32 bits, or
// 8 x 8 = 16 bits with the m flag. N and Z from the product, C and V cleared.
void Core::multiply(uint32_t m) {
  icount -= 14;
  if (m8()) {
    const uint32_t r = (c.a & 0xFF) * (m & 0xFF);
    c.a = static_cast<uint16_t>((c.a & 0xFF00) | (r & 0xFF));
    c.b = static_cast<uint16_t>((c.b & 0xFF00) | (r >> 8));
    c.ps = static_cast<uint16_t>((c.ps & ~(PS_N | PS_Z | PS_C | PS_V)) | (r & 0x8000 ? PS_N : 0) | (r ? 0 : PS_Z));
  } else {
    const uint32_t r = static_cast<uint32_t>(c.a) * (m & 0xFFFF);
    c.a = static_cast<uint16_t>(r);
    c.b = static_cast<uint16_t>(r >> 16);
    c.ps = static_cast<uint16_t>((c.ps & ~(PS_N | PS_Z | PS_C | PS_V)) | (r & 0x80000000u ? PS_N : 0) | (r ? 0 : PS_Z));
  }
}

// DIV: B:A (B high) by the operand, quotient into A and remainder into B. A
// divisor of 0 takes the zero-divide interrupt; a quotient too wide for A
// sets V and C and leaves A and B alone.
void Core::divide(uint32_t m) {
  icount -= 23;
  const bool narrow = m8();
  const uint32_t divisor = m & (narrow ? 0xFF : 0xFFFF);
  if (divisor == 0) {
    interrupt_entry(VECTOR_ZERO_DIVIDE);
    return;
  }
  const uint32_t dividend = narrow ? ((c.b & 0xFF) << 8) | (c.a & 0xFF) : (static_cast<uint32_t>(c.b) << 16) | c.a;
  const uint32_t q = dividend / divisor;
  const uint32_t r = dividend % divisor;
  c.ps = static_cast<uint16_t>(c.ps & ~(PS_N | PS_Z | PS_C | PS_V));
  if (q > (narrow ? 0xFFu : 0xFFFFu)) {
    c.ps |= PS_V | PS_C;
    return;
  }
  if (narrow) {
    c.a = static_cast<uint16_t>((c.a & 0xFF00) | q);
    c.b = static_cast<uint16_t>((c.b & 0xFF00) | r);
  } else {
    c.a = static_cast<uint16_t>(q);
    c.b = static_cast<uint16_t>(r);
  }
  nz(q, !narrow);
}

// MVN/MVP dst, src: bytes from src:X to dst:Y until A (the count less one,
// 16 bits) passes 0; X and Y count up (MVN) or down (MVP); DT becomes dst.
// A move that the slice ends goes on at the next call.
void Core::block_move(bool next) {
  const uint16_t start = static_cast<uint16_t>(c.pc - 1);
  const uint8_t dst = fetch8();
  const uint8_t src = fetch8();
  c.dt = dst;
  icount -= 3;
  for (;;) {
    wr8((static_cast<uint32_t>(dst) << 16) | c.y, rd8((static_cast<uint32_t>(src) << 16) | c.x));
    const int step = next ? 1 : -1;
    set_index(c.x, static_cast<uint16_t>(c.x + step));
    set_index(c.y, static_cast<uint16_t>(c.y + step));
    c.a = static_cast<uint16_t>(c.a - 1);
    icount -= 7;
    if (c.a == 0xFFFF) return;
    if (icount <= 0 || interrupt_pending()) {
      c.pc = start;
      return;
    }
  }
}

// ---- Decoding ------------------------------------------------------------------------

void Core::step() {
  uint8_t op = fetch8();
  if (op == 0x42) {  // the next instruction works on B
    use_b = true;
    icount -= 1;
    op = fetch8();
  }
  const bool wm = !m8();  // 16-bit accumulator and memory
  const bool wx = !x8();  // 16-bit index registers
  if ((op & 0x1F) != 0 && kAluMode[op & 0x1F] != NONE && op != 0x89) {
    const auto mode = static_cast<Mode>(kAluMode[op & 0x1F]);
    const int fn = op >> 5;
    if (fn == 4) {  // STA
      const uint32_t a = effective(mode);
      if (wm) wr16(a, acc()); else wr8(a, static_cast<uint8_t>(acc()));
      return;
    }
    const uint32_t v = read_operand(mode, wm);
    const uint32_t a = acc() & (wm ? 0xFFFF : 0xFF);
    switch (fn) {
      case 0: set_acc(a | v); nz(a | v, wm); break;
      case 1: set_acc(a & v); nz(a & v, wm); break;
      case 2: set_acc(a ^ v); nz(a ^ v, wm); break;
      case 3: set_acc(add(a, v, wm)); break;
      case 5: set_acc(v); nz(v, wm); break;
      case 6: compare(a, v, wm); break;
      default: set_acc(sub(a, v, wm)); break;
    }
    return;
  }
  // Read-modify-write: ASL ROL LSR ROR (x6/xE by the column), DEC, INC.
  if (((op & 0x0F) == 0x06 || (op & 0x0F) == 0x0E) && (op < 0x80 || op >= 0xC0)) {
    const Mode mode = (op & 0x1F) == 0x06 ? DIR : (op & 0x1F) == 0x0E ? ABS : (op & 0x1F) == 0x16 ? DIR_X : ABS_X;
    const uint32_t a = effective(mode);
    icount -= 3;
    const uint32_t v = wm ? rd16(a) : rd8(a);
    uint32_t r;
    if (op >= 0xC0) {
      r = (op >= 0xE0 ? v + 1 : v - 1) & (wm ? 0xFFFF : 0xFF);
      nz(r, wm);
    } else {
      r = shift(op >> 5, v, wm);
    }
    if (wm) wr16(a, static_cast<uint16_t>(r)); else wr8(a, static_cast<uint8_t>(r));
    return;
  }
  switch (op) {
    // Accumulator shifts, INC and DEC.
    case 0x0A: case 0x2A: case 0x4A: case 0x6A:
      icount -= 1;
      set_acc(shift(op >> 5, acc() & (wm ? 0xFFFF : 0xFF), wm));
      return;
    case 0x1A: case 0x3A: {
      icount -= 1;
      const uint32_t r = (acc() + (op == 0x1A ? 1 : -1)) & (wm ? 0xFFFF : 0xFF);
      set_acc(r);
      nz(r, wm);
      return;
    }
    // Index registers.
    case 0xA2: case 0xA6: case 0xAE: case 0xB6: case 0xBE:     // LDX
    case 0xA0: case 0xA4: case 0xAC: case 0xB4: case 0xBC: {  // LDY: indexed by the other register
      const bool is_x = (op & 2) != 0;
      const unsigned column = op & 0x1C;
      const Mode mode = column == 0x00   ? IMM
                        : column == 0x04 ? DIR
                        : column == 0x0C ? ABS
                        : column == 0x14 ? (is_x ? DIR_Y : DIR_X)
                                         : (is_x ? ABS_Y : ABS_X);
      const uint32_t v = read_operand(mode, wx);
      set_index(is_x ? c.x : c.y, v);
      nz(v, wx);
      return;
    }
    case 0x86: case 0x8E: case 0x96: case 0x84: case 0x8C: case 0x94: {
      const bool is_x = (op & 2) != 0;
      const Mode mode = (op & 0x1F) == 0x06 || (op & 0x1F) == 0x04 ? DIR
                        : (op & 0x1F) >= 0x0C && (op & 0x1F) <= 0x0E ? ABS
                        : is_x ? DIR_Y : DIR_X;
      const uint32_t a = effective(mode);
      const uint16_t v = is_x ? c.x : c.y;
      if (wx) wr16(a, v); else wr8(a, static_cast<uint8_t>(v));
      return;
    }
    case 0xE0: case 0xE4: case 0xEC: case 0xC0: case 0xC4: case 0xCC: {
      const Mode mode = (op & 0x0F) == 0 ? IMM : (op & 0x0F) == 4 ? DIR : ABS;
      compare(op >= 0xE0 ? c.x : c.y, read_operand(mode, wx), wx);
      return;
    }
    case 0xE8: icount -= 1; set_index(c.x, c.x + 1u); nz(c.x, wx); return;
    case 0xCA: icount -= 1; set_index(c.x, c.x - 1u); nz(c.x, wx); return;
    case 0xC8: icount -= 1; set_index(c.y, c.y + 1u); nz(c.y, wx); return;
    case 0x88: icount -= 1; set_index(c.y, c.y - 1u); nz(c.y, wx); return;

    // SEB/CLB #imm, dp or abs; BBS/BBC #imm, dp or abs, rel; LDM #imm, dest.
    case 0x04: case 0x0C: case 0x14: case 0x1C: {
      const uint32_t a = effective((op & 0x08) ? ABS : DIR);
      icount -= 4;
      const uint32_t mask = wm ? fetch16() : fetch8();
      const uint32_t v = wm ? rd16(a) : rd8(a);
      const uint32_t r = op < 0x10 ? v | mask : v & ~mask;
      if (wm) wr16(a, static_cast<uint16_t>(r)); else wr8(a, static_cast<uint8_t>(r));
      return;
    }
    case 0x24: case 0x2C: case 0x34: case 0x3C: {
      const uint32_t a = effective((op & 0x08) ? ABS : DIR);
      const uint32_t mask = wm ? fetch16() : fetch8();
      const uint32_t v = wm ? rd16(a) : rd8(a);
      icount -= 1;
      branch(op < 0x30 ? (v & mask) == mask : (v & mask) == 0);
      return;
    }
    case 0x64: case 0x74: case 0x9C: case 0x9E: {
      const Mode mode = op == 0x64 ? DIR : op == 0x74 ? DIR_X : op == 0x9C ? ABS : ABS_X;
      const uint32_t a = effective(mode);
      icount -= 1;
      if (wm) wr16(a, fetch16()); else wr8(a, fetch8());
      return;
    }
    case 0x44: block_move(false); return;  // MVP
    case 0x54: block_move(true); return;   // MVN

    // Branches and jumps.
    case 0x10: branch(!(c.ps & PS_N)); return;
    case 0x30: branch(c.ps & PS_N); return;
    case 0x50: branch(!(c.ps & PS_V)); return;
    case 0x70: branch(c.ps & PS_V); return;
    case 0x90: branch(!(c.ps & PS_C)); return;
    case 0xB0: branch(c.ps & PS_C); return;
    case 0xD0: branch(!(c.ps & PS_Z)); return;
    case 0xF0: branch(c.ps & PS_Z); return;
    case 0x80: branch(true); return;
    case 0x82: {
      const uint16_t d = fetch16();
      icount -= 5;
      c.pc = static_cast<uint16_t>(c.pc + d);
      return;
    }
    case 0x4C: icount -= 2; c.pc = fetch16(); return;
    case 0x5C: {
      icount -= 4;
      const uint32_t t = fetch24();
      c.pc = static_cast<uint16_t>(t);
      c.pg = static_cast<uint8_t>(t >> 16);
      return;
    }
    case 0x6C: icount -= 5; c.pc = rd16(fetch16()); return;
    case 0x7C: icount -= 6; c.pc = rd16((static_cast<uint32_t>(c.pg) << 16) | static_cast<uint16_t>(fetch16() + c.x)); return;
    case 0xDC: {
      icount -= 8;
      const uint32_t t = rd24(fetch16());
      c.pc = static_cast<uint16_t>(t);
      c.pg = static_cast<uint8_t>(t >> 16);
      return;
    }
    case 0x20: {
      icount -= 6;
      const uint16_t t = fetch16();
      push16(c.pc);
      c.pc = t;
      return;
    }
    case 0x22: {
      icount -= 8;
      const uint32_t t = fetch24();
      push8(c.pg);
      push16(c.pc);
      c.pc = static_cast<uint16_t>(t);
      c.pg = static_cast<uint8_t>(t >> 16);
      return;
    }
    case 0xFC: {
      icount -= 8;
      const uint16_t base = fetch16();
      push16(c.pc);
      c.pc = rd16((static_cast<uint32_t>(c.pg) << 16) | static_cast<uint16_t>(base + c.x));
      return;
    }
    case 0x60: icount -= 5; c.pc = pull16(); return;
    case 0x6B: icount -= 6; c.pc = pull16(); c.pg = pull8(); return;
    case 0x40:  // RTI: PS (with the priority level), PC, PG
      icount -= 8;
      set_ps(pull16());
      c.pc = pull16();
      c.pg = pull8();
      return;
    case 0x00:  // BRK: two bytes, the second is skipped
      fetch8();
      icount -= 13;
      interrupt_entry(VECTOR_BRK);
      return;

    // Stack.
    case 0x48: icount -= 4; if (wm) push16(acc()); else push8(static_cast<uint8_t>(acc())); return;
    case 0x68: {
      icount -= 5;
      const uint32_t v = wm ? pull16() : pull8();
      set_acc(v);
      nz(v, wm);
      return;
    }
    case 0xDA: case 0x5A: {
      icount -= 4;
      const uint16_t v = op == 0xDA ? c.x : c.y;
      if (wx) push16(v); else push8(static_cast<uint8_t>(v));
      return;
    }
    case 0xFA: case 0x7A: {
      icount -= 5;
      const uint32_t v = wx ? pull16() : pull8();
      set_index(op == 0xFA ? c.x : c.y, v);
      nz(v, wx);
      return;
    }
    case 0x08: icount -= 4; push16(c.ps); return;
    case 0x28: icount -= 5; set_ps(pull16()); return;
    case 0x0B: icount -= 4; push16(c.d); return;
    case 0x2B: icount -= 5; c.d = pull16(); nz(c.d, true); return;
    case 0x4B: icount -= 3; push8(c.pg); return;
    case 0x8B: icount -= 3; push8(c.dt); return;
    case 0xAB: icount -= 5; c.dt = pull8(); nz(c.dt, false); return;
    case 0xF4: icount -= 5; push16(fetch16()); return;
    case 0xD4: icount -= 6; push16(rd16(direct(fetch8()))); return;
    case 0x62: {
      icount -= 5;
      const uint16_t d = fetch16();
      push16(static_cast<uint16_t>(c.pc + d));
      return;
    }
    case 0xEB: {  // PSH: PS PG DT D Y X B A (bit 7 first)
      const uint8_t mask = fetch8();
      icount -= 6;
      if (mask & 0x80) { push16(c.ps); icount -= 2; }
      if (mask & 0x40) { push8(c.pg); icount -= 1; }
      if (mask & 0x20) { push8(c.dt); icount -= 1; }
      if (mask & 0x10) { push16(c.d); icount -= 2; }
      if (mask & 0x08) { if (wx) push16(c.y); else push8(static_cast<uint8_t>(c.y)); icount -= 2; }
      if (mask & 0x04) { if (wx) push16(c.x); else push8(static_cast<uint8_t>(c.x)); icount -= 2; }
      if (mask & 0x02) { if (wm) push16(c.b); else push8(static_cast<uint8_t>(c.b)); icount -= 2; }
      if (mask & 0x01) { if (wm) push16(c.a); else push8(static_cast<uint8_t>(c.a)); icount -= 2; }
      return;
    }
    case 0xFB: {  // PUL: A B X Y D DT PS (PG is not pulled); widths as pushed
      const uint8_t mask = fetch8();
      icount -= 6;
      if (mask & 0x01) { c.a = wm ? pull16() : static_cast<uint16_t>((c.a & 0xFF00) | pull8()); icount -= 2; }
      if (mask & 0x02) { c.b = wm ? pull16() : static_cast<uint16_t>((c.b & 0xFF00) | pull8()); icount -= 2; }
      if (mask & 0x04) { c.x = wx ? pull16() : pull8(); icount -= 2; }
      if (mask & 0x08) { c.y = wx ? pull16() : pull8(); icount -= 2; }
      if (mask & 0x10) { c.d = pull16(); icount -= 2; }
      if (mask & 0x20) { c.dt = pull8(); icount -= 1; }
      if (mask & 0x80) { set_ps(pull16()); icount -= 2; }
      return;
    }

    // Transfers (A or, after 0x42, B).
    case 0xAA: icount -= 2; set_index(c.x, acc()); nz(c.x, wx); return;  // TAX
    case 0xA8: icount -= 2; set_index(c.y, acc()); nz(c.y, wx); return;  // TAY
    case 0x8A: icount -= 2; set_acc(c.x); nz(c.x, wm); return;           // TXA
    case 0x98: icount -= 2; set_acc(c.y); nz(c.y, wm); return;           // TYA
    case 0x9A: icount -= 2; c.s = c.x; return;                           // TXS
    case 0xBA: icount -= 2; set_index(c.x, c.s); nz(c.x, wx); return;    // TSX
    case 0x9B: icount -= 2; set_index(c.y, c.x); nz(c.y, wx); return;    // TXY
    case 0xBB: icount -= 2; set_index(c.x, c.y); nz(c.x, wx); return;    // TYX
    case 0x1B: icount -= 2; c.s = acc(); return;                         // TAS
    case 0x3B: icount -= 2; acc() = c.s; nz(c.s, true); return;          // TSA
    case 0x5B: icount -= 2; c.d = acc(); nz(c.d, true); return;          // TAD
    case 0x7B: icount -= 2; acc() = c.d; nz(c.d, true); return;          // TDA

    // Flags.
    case 0x18: icount -= 1; c.ps &= ~PS_C; return;
    case 0x38: icount -= 1; c.ps |= PS_C; return;
    case 0x58: icount -= 2; c.ps &= ~PS_I; return;
    case 0x78: icount -= 2; c.ps |= PS_I; return;
    case 0xB8: icount -= 1; c.ps &= ~PS_V; return;
    case 0xD8: icount -= 1; c.ps &= ~PS_M; return;  // CLM
    case 0xF8: icount -= 1; c.ps |= PS_M; return;   // SEM
    case 0xC2: icount -= 4; set_ps(static_cast<uint16_t>(c.ps & ~fetch8())); return;  // CLP
    case 0xE2: icount -= 3; set_ps(static_cast<uint16_t>(c.ps | fetch8())); return;   // SEP

    case 0x89: step_89(); return;
    case 0xCB: icount -= 3; c.wait = 1; return;  // WIT
    case 0xDB: icount -= 3; c.wait = 2; return;  // STP
    default: icount -= 1; return;  // NOP and the undefined codes
  }
}

// The 0x89 page: MPY (the ORA column's modes), DIV (the AND column's), XAB,
// RLA #imm and LDT #imm.
void Core::step_89() {
  const uint8_t op = fetch8();
  icount -= 1;
  const bool wm = !m8();
  if (op < 0x40 && kAluMode[op & 0x1F] != NONE && (op & 0x1F) != 0) {
    const uint32_t v = read_operand(static_cast<Mode>(kAluMode[op & 0x1F]), wm);
    if (op < 0x20) multiply(v); else divide(v);
    return;
  }
  switch (op) {
    case 0x28: {  // XAB
      icount -= 3;
      const uint16_t t = c.a;
      c.a = c.b;
      c.b = t;
      nz(c.a, wm);
      return;
    }
    case 0x49: {  // RLA #imm: rotate A left by n bits
      const uint32_t n = wm ? fetch16() : fetch8();
      const int bits = wm ? 16 : 8;
      const uint32_t mask = wm ? 0xFFFF : 0xFF;
      uint32_t v = c.a & mask;
      for (uint32_t i = 0; i < n % bits; ++i) v = ((v << 1) | (v >> (bits - 1))) & mask;
      set_acc(v);
      icount -= 6 + static_cast<int>(n);
      return;
    }
    case 0xC2: icount -= 4; c.dt = fetch8(); return;  // LDT #imm
    default: icount -= 1; return;
  }
}

}  // namespace m37710_core
