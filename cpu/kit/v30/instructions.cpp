// Operands, the arithmetic and logic unit, the string instructions and NEC's
// own bit, BCD-string and bit-field instructions.
#include <cstdint>

#include "cpu/kit/v30/core.h"

namespace v30_core {

// ---- Bus --------------------------------------------------------------------------

uint8_t Core::read8(uint32_t a) {
  if (onchip() && internal(a)) return internal_read(a);
  return cpumem_read8(a);
}

void Core::write8(uint32_t a, uint8_t v) {
  if (onchip() && internal(a)) {
    internal_write(a, v);
    return;
  }
  cpumem_write8(a, v);
}

// An even word within a 4 KB page is one word access; the environment takes
// a word's bytes from its first byte's page, so others go as two bytes.
uint16_t Core::read16(uint32_t a) {
  if (!(a & 1) && !(onchip() && internal(a))) return cpumem_read16(a);
  const uint8_t lo = read8(a);
  return static_cast<uint16_t>(lo | (read8((a + 1) & 0xFFFFF) << 8));
}

void Core::write16(uint32_t a, uint16_t v) {
  if (!(a & 1) && !(onchip() && internal(a))) {
    cpumem_write16(a, v);
    return;
  }
  write8(a, static_cast<uint8_t>(v));
  write8((a + 1) & 0xFFFFF, static_cast<uint8_t>(v >> 8));
}

// A word at offset 0xFFFF takes its high byte from offset 0 of the segment.
uint16_t Core::rd16(int seg, uint16_t off) {
  if (off != 0xFFFF) return read16(linear(seg, off));
  const uint8_t lo = rd8(seg, off);
  return static_cast<uint16_t>(lo | (rd8(seg, 0) << 8));
}

void Core::wr16(int seg, uint16_t off, uint16_t v) {
  if (off != 0xFFFF) {
    write16(linear(seg, off), v);
    return;
  }
  wr8(seg, off, static_cast<uint8_t>(v));
  wr8(seg, 0, static_cast<uint8_t>(v >> 8));
}

void Core::push(uint16_t v) {
  c.w[SP] = static_cast<uint16_t>(c.w[SP] - 2);
  wr16(SS, c.w[SP], v);
  icount -= cycles->word_access;
}

uint16_t Core::pop() {
  const uint16_t v = rd16(SS, c.w[SP]);
  c.w[SP] = static_cast<uint16_t>(c.w[SP] + 2);
  icount -= cycles->word_access;
  return v;
}

// ---- Operands -----------------------------------------------------------------------

Operand Core::modrm(uint8_t m) {
  const int mod = m >> 6;
  const int rm = m & 7;
  if (mod == 3) return {true, rm, 0, 0};
  uint16_t off = 0;
  int seg = DS0;
  switch (rm) {
    case 0: off = static_cast<uint16_t>(c.w[BW] + c.w[IX]); break;
    case 1: off = static_cast<uint16_t>(c.w[BW] + c.w[IY]); break;
    case 2: off = static_cast<uint16_t>(c.w[BP] + c.w[IX]); seg = SS; break;
    case 3: off = static_cast<uint16_t>(c.w[BP] + c.w[IY]); seg = SS; break;
    case 4: off = c.w[IX]; break;
    case 5: off = c.w[IY]; break;
    case 6:
      if (mod == 0) {
        off = fetch16();
      } else {
        off = c.w[BP];
        seg = SS;
      }
      break;
    default: off = c.w[BW]; break;
  }
  if (mod == 1) off = static_cast<uint16_t>(off + static_cast<int8_t>(fetch8()));
  if (mod == 2) off = static_cast<uint16_t>(off + fetch16());
  return {false, 0, data_seg(seg), off};
}

uint8_t Core::reg8(int n) const {
  const uint16_t r = c.w[n & 3];
  return static_cast<uint8_t>(n & 4 ? r >> 8 : r);
}

void Core::set_reg8(int n, uint8_t v) {
  uint16_t& r = c.w[n & 3];
  r = n & 4 ? static_cast<uint16_t>((r & 0x00FF) | (v << 8)) : static_cast<uint16_t>((r & 0xFF00) | v);
}

uint8_t Core::get8(const Operand& o) { return o.is_reg ? reg8(o.reg) : rd8(o.seg, o.off); }
void Core::put8(const Operand& o, uint8_t v) {
  if (o.is_reg)
    set_reg8(o.reg, v);
  else
    wr8(o.seg, o.off, v);
}
uint16_t Core::get16(const Operand& o) {
  if (o.is_reg) return c.w[o.reg];
  icount -= cycles->word_access;
  return rd16(o.seg, o.off);
}
void Core::put16(const Operand& o, uint16_t v) {
  if (o.is_reg) {
    c.w[o.reg] = v;
    return;
  }
  icount -= cycles->word_access;
  wr16(o.seg, o.off, v);
}

// ---- Arithmetic and logic -----------------------------------------------------------------

void Core::set_szp(uint32_t v, bool word) {
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  c.z = (v & mask) == 0;
  c.s = (v >> (word ? 15 : 7)) & 1;
  c.p = parity_table[v & 0xFF];
}

// The eight operations of the 00-3F block and group 80-83, in their order.
uint32_t Core::alu(int op, uint32_t a, uint32_t b, bool word) {
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  const uint32_t sign = word ? 0x8000 : 0x80;
  uint32_t r;
  switch (op) {
    case 0:  // ADD
    case 2: {  // ADDC
      const uint32_t carry = op == 2 ? c.cy : 0;
      r = a + b + carry;
      c.cy = r > mask;
      c.v = ((a ^ r) & (b ^ r) & sign) != 0;
      c.ac = ((a ^ b ^ r) & 0x10) != 0;
      break;
    }
    case 3:  // SUBC
    case 5:  // SUB
    case 7: {  // CMP
      const uint32_t borrow = op == 3 ? c.cy : 0;
      r = a - b - borrow;
      c.cy = a < b + borrow;
      c.v = ((a ^ b) & (a ^ r) & sign) != 0;
      c.ac = ((a ^ b ^ r) & 0x10) != 0;
      break;
    }
    case 1: r = a | b; c.cy = c.v = c.ac = 0; break;
    case 4: r = a & b; c.cy = c.v = c.ac = 0; break;
    default: r = a ^ b; c.cy = c.v = c.ac = 0; break;  // XOR
  }
  r &= mask;
  set_szp(r, word);
  return r;
}

// INC and DEC leave CY alone.
uint32_t Core::inc_dec(uint32_t a, bool dec, bool word) {
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  const uint32_t sign = word ? 0x8000 : 0x80;
  const uint32_t r = (dec ? a - 1 : a + 1) & mask;
  c.v = dec ? a == sign : r == sign;
  c.ac = ((a ^ r) & 0x10) != 0;
  set_szp(r, word);
  return r;
}

// ROL ROR ROLC RORC SHL SHR (SHL) SHRA by `count`; a count of 0 changes
// nothing. V follows the rule of a one-bit shift for every count.
uint32_t Core::shift(int op, uint32_t a, int count, bool word) {
  if (count == 0) return a;
  const int bits = word ? 16 : 8;
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  const uint32_t sign = word ? 0x8000 : 0x80;
  uint32_t r = a;
  switch (op) {
    case 0:  // ROL
      for (int i = 0; i < count % bits + (count % bits == 0 ? bits : 0); ++i)
        r = ((r << 1) | (r >> (bits - 1))) & mask;
      c.cy = r & 1;
      c.v = ((r & sign) != 0) != (c.cy != 0);
      return r;
    case 1:  // ROR
      for (int i = 0; i < count % bits + (count % bits == 0 ? bits : 0); ++i)
        r = ((r >> 1) | (r << (bits - 1))) & mask;
      c.cy = (r & sign) != 0;
      c.v = (((r << 1) ^ r) & sign) != 0;
      return r;
    case 2:  // ROLC
      for (int i = 0; i < count % (bits + 1); ++i) {
        const uint32_t out = (r & sign) != 0;
        r = ((r << 1) | c.cy) & mask;
        c.cy = static_cast<uint8_t>(out);
      }
      c.v = ((r & sign) != 0) != (c.cy != 0);
      return r;
    case 3:  // RORC
      for (int i = 0; i < count % (bits + 1); ++i) {
        const uint32_t out = r & 1;
        r = (r >> 1) | (c.cy ? sign : 0);
        c.cy = static_cast<uint8_t>(out);
      }
      c.v = (((r << 1) ^ r) & sign) != 0;
      return r;
    case 4:
    case 6:  // SHL
      c.cy = count <= bits ? (a >> (bits - count)) & 1 : 0;
      r = count < bits ? (a << count) & mask : 0;
      c.v = ((r & sign) != 0) != (c.cy != 0);
      break;
    case 5:  // SHR
      c.cy = count <= bits ? (a >> (count - 1)) & 1 : 0;
      r = count < bits ? a >> count : 0;
      c.v = (a & sign) != 0 && count == 1;
      break;
    default: {  // SHRA
      const int32_t s = word ? static_cast<int16_t>(a) : static_cast<int8_t>(a);
      const int n = count < bits ? count : bits;
      c.cy = (s >> (n - 1)) & 1;
      r = static_cast<uint32_t>(s >> (n < bits ? n : bits - 1)) & mask;
      c.v = 0;
      break;
    }
  }
  c.ac = 0;
  set_szp(r, word);
  return r;
}

void Core::divide_error() { interrupt(VEC_DIVIDE); }

// Group F6/F7: TEST, NOT, NEG, MULU, MUL, DIVU, DIV.
void Core::group_f6(uint8_t op, const Operand& o, bool word) {
  const int fn = (op >> 3) & 7;
  const uint32_t a = word ? get16(o) : get8(o);
  switch (fn) {
    case 0:
    case 1: alu(4, a, word ? fetch16() : fetch8(), word); return;  // TEST
    case 2:
      if (word) put16(o, static_cast<uint16_t>(~a)); else put8(o, static_cast<uint8_t>(~a));
      return;
    case 3: {  // NEG
      const uint32_t r = alu(5, 0, a, word);
      if (word) put16(o, static_cast<uint16_t>(r)); else put8(o, static_cast<uint8_t>(r));
      return;
    }
    case 4:  // MULU
      if (word) {
        const uint32_t r = static_cast<uint32_t>(c.w[AW]) * a;
        c.w[AW] = static_cast<uint16_t>(r);
        c.w[DW] = static_cast<uint16_t>(r >> 16);
        c.cy = c.v = c.w[DW] != 0;
      } else {
        c.w[AW] = static_cast<uint16_t>((c.w[AW] & 0xFF) * a);
        c.cy = c.v = (c.w[AW] >> 8) != 0;
      }
      c.z = word ? (c.w[AW] | c.w[DW]) == 0 : c.w[AW] == 0;
      return;
    case 5:  // MUL (signed)
      if (word) {
        const int32_t r = static_cast<int16_t>(c.w[AW]) * static_cast<int16_t>(a);
        c.w[AW] = static_cast<uint16_t>(r);
        c.w[DW] = static_cast<uint16_t>(static_cast<uint32_t>(r) >> 16);
        c.cy = c.v = r != static_cast<int16_t>(r);
      } else {
        const int16_t r = static_cast<int16_t>(static_cast<int8_t>(c.w[AW]) * static_cast<int8_t>(a));
        c.w[AW] = static_cast<uint16_t>(r);
        c.cy = c.v = r != static_cast<int8_t>(r);
      }
      c.z = word ? (c.w[AW] | c.w[DW]) == 0 : c.w[AW] == 0;
      return;
    case 6:  // DIVU
      if (word) {
        const uint32_t n = (static_cast<uint32_t>(c.w[DW]) << 16) | c.w[AW];
        if (a == 0 || n / a > 0xFFFF) return divide_error();
        c.w[AW] = static_cast<uint16_t>(n / a);
        c.w[DW] = static_cast<uint16_t>(n % a);
      } else {
        const uint32_t n = c.w[AW];
        if (a == 0 || n / a > 0xFF) return divide_error();
        c.w[AW] = static_cast<uint16_t>(((n % a) << 8) | (n / a));
      }
      return;
    default:  // DIV (signed); the quotient must lie within +-(2^(n-1) - 1)
      if (word) {
        const int32_t n = static_cast<int32_t>((static_cast<uint32_t>(c.w[DW]) << 16) | c.w[AW]);
        const int32_t d = static_cast<int16_t>(a);
        if (d == 0 || (n == INT32_MIN && d == -1)) return divide_error();
        const int32_t q = n / d;
        if (q > 0x7FFF || q < -0x7FFF) return divide_error();
        c.w[AW] = static_cast<uint16_t>(q);
        c.w[DW] = static_cast<uint16_t>(n % d);
      } else {
        const int32_t n = static_cast<int16_t>(c.w[AW]);
        const int32_t d = static_cast<int8_t>(a);
        if (d == 0) return divide_error();
        const int32_t q = n / d;
        if (q > 0x7F || q < -0x7F) return divide_error();
        c.w[AW] = static_cast<uint16_t>(((n % d) & 0xFF) << 8 | (q & 0xFF));
      }
      return;
  }
}

// MUL reg16, rm16, imm (0x69, 0x6B).
void Core::mul_signed_imm(const Operand& o, int16_t imm, int reg) {
  const int32_t r = static_cast<int16_t>(get16(o)) * imm;
  c.w[reg] = static_cast<uint16_t>(r);
  c.cy = c.v = r != static_cast<int16_t>(r);
}

void Core::jump_if(bool cond) {
  const auto d = static_cast<int8_t>(fetch8());
  if (cond) {
    c.pc = static_cast<uint16_t>(c.pc + d);
    icount -= cycles->taken;
  }
}

void Core::far_call(uint16_t seg, uint16_t off) {
  push(c.sreg[PS]);
  push(c.pc);
  c.sreg[PS] = seg;
  c.pc = off;
}

// ---- Block transfer and compare ----------------------------------------------------------

// One element of a string instruction; false when a compare ends a repeat.
bool Core::string_step(uint8_t op) {
  const bool word = op & 1;
  const int step = (word ? 2 : 1) * (c.dir ? -1 : 1);
  const int src = data_seg(DS0);
  auto advance = [&](int reg) { c.w[reg] = static_cast<uint16_t>(c.w[reg] + step); };
  auto read_src = [&]() -> uint32_t { return word ? rd16(src, c.w[IX]) : rd8(src, c.w[IX]); };
  auto read_dst = [&]() -> uint32_t { return word ? rd16(DS1, c.w[IY]) : rd8(DS1, c.w[IY]); };
  auto write_dst = [&](uint32_t v) {
    if (word) wr16(DS1, c.w[IY], static_cast<uint16_t>(v)); else wr8(DS1, c.w[IY], static_cast<uint8_t>(v));
  };
  bool compare = false;
  switch (op) {
    case 0x6C: case 0x6D: {  // INM
      const uint16_t port = c.w[DW];
      uint32_t v = cpumem_port_read(port);
      if (word) v |= static_cast<uint32_t>(cpumem_port_read(port + 1u)) << 8;
      write_dst(v);
      advance(IY);
      break;
    }
    case 0x6E: case 0x6F: {  // OUTM
      const uint32_t v = read_src();
      cpumem_port_write(c.w[DW], static_cast<uint8_t>(v));
      if (word) cpumem_port_write(c.w[DW] + 1u, static_cast<uint8_t>(v >> 8));
      advance(IX);
      break;
    }
    case 0xA4: case 0xA5: write_dst(read_src()); advance(IX); advance(IY); break;  // MOVBK
    case 0xA6: case 0xA7: {  // CMPBK
      const uint32_t a = read_src();
      alu(7, a, read_dst(), word);
      advance(IX);
      advance(IY);
      compare = true;
      break;
    }
    case 0xAA: case 0xAB: write_dst(word ? c.w[AW] : c.w[AW] & 0xFF); advance(IY); break;  // STM
    case 0xAC: case 0xAD: {  // LDM
      const uint32_t v = read_src();
      if (word) c.w[AW] = static_cast<uint16_t>(v); else set_reg8(0, static_cast<uint8_t>(v));
      advance(IX);
      break;
    }
    default:  // CMPM
      alu(7, word ? c.w[AW] : c.w[AW] & 0xFF, read_dst(), word);
      advance(IY);
      compare = true;
      break;
  }
  if (!rep) return true;
  switch (rep) {
    case 0xF3: return !compare || c.z;   // REP / REPE
    case 0xF2: return !compare || !c.z;  // REPNE
    case 0x65: return c.cy;              // REPC: while carry
    default: return !c.cy;               // REPNC: while no carry
  }
}

// A repeated string instruction runs while CW is not 0; when the slice ends
// or an interrupt is due between two elements, PC goes back to the first
// prefix so the instruction resumes where it stopped.
void Core::string_op(uint8_t op) {
  icount -= cycles->reg[op];
  if (!rep) {
    string_step(op);
    return;
  }
  while (c.w[CW] != 0) {
    const bool go_on = string_step(op);
    c.w[CW] = static_cast<uint16_t>(c.w[CW] - 1);
    icount -= cycles->mem[op];
    if (!go_on || c.w[CW] == 0) return;
    if (icount <= 0 || (c.ie && c.int_state) || c.nmi_pending || (onchip() && c.ie && onchip_pending())) {
      c.pc = instr_start;
      return;
    }
  }
}

// ---- NEC's own instructions ---------------------------------------------------------------

// ADD4S, SUB4S and CMP4S: packed BCD strings of CL digits, source DS0:IX,
// destination DS1:IY, lowest byte first. Z is set when every result byte is
// zero; CY is the final decimal carry or borrow.
void Core::bcd_string(int kind) {
  const int bytes = (c.w[CW] & 0xFF) / 2 + ((c.w[CW] & 1) ? 1 : 0);
  const int src = data_seg(DS0);
  uint8_t carry = 0;
  bool zero = true;
  for (int i = 0; i < bytes; ++i) {
    const int a = rd8(DS1, static_cast<uint16_t>(c.w[IY] + i));
    const int b = rd8(src, static_cast<uint16_t>(c.w[IX] + i));
    int lo, hi;
    if (kind == 0) {
      lo = (a & 0xF) + (b & 0xF) + carry;
      const int lc = lo > 9;
      if (lc) lo -= 10;
      hi = (a >> 4) + (b >> 4) + lc;
      carry = hi > 9;
      if (carry) hi -= 10;
    } else {
      lo = (a & 0xF) - (b & 0xF) - carry;
      const int lb = lo < 0;
      if (lb) lo += 10;
      hi = (a >> 4) - (b >> 4) - lb;
      carry = hi < 0;
      if (carry) hi += 10;
    }
    const auto r = static_cast<uint8_t>((hi << 4) | lo);
    if (r) zero = false;
    if (kind != 2) wr8(DS1, static_cast<uint16_t>(c.w[IY] + i), r);
    icount -= 19;
  }
  c.cy = carry;
  c.z = zero;
}

// TEST1/CLR1/SET1/NOT1 on a bit of a byte or word operand (0F 10-1F): the
// bit number comes from CL (10-17) or an immediate (18-1F), taken modulo the
// operand width. TEST1 sets Z when the bit is 0 and clears CY and V.
void Core::bit_op(uint8_t op) {
  const Operand o = modrm(fetch8());
  const bool word = op & 1;
  const int bits = word ? 16 : 8;
  const int n = ((op & 8) ? fetch8() : c.w[CW] & 0xFF) % bits;
  const uint32_t v = word ? get16(o) : get8(o);
  const uint32_t bit = 1u << n;
  uint32_t r = v;
  switch (op & 6) {
    case 0:
      c.z = (v & bit) == 0;
      c.cy = c.v = 0;
      icount -= o.is_reg ? 3 : 12;
      return;
    case 2: r = v & ~bit; break;
    case 4: r = v | bit; break;
    default: r = v ^ bit; break;
  }
  if (word) put16(o, static_cast<uint16_t>(r)); else put8(o, static_cast<uint8_t>(r));
  icount -= o.is_reg ? 4 : 13;
}

// ROL4/ROR4: the low digit of AL and the two digits of the operand rotate as
// three digits.
void Core::rotate_nibble(bool left, const Operand& o) {
  const uint8_t m = get8(o);
  const uint8_t al = static_cast<uint8_t>(c.w[AW]);
  uint8_t r, a;
  if (left) {
    r = static_cast<uint8_t>((m << 4) | (al & 0x0F));
    a = static_cast<uint8_t>((al & 0xF0) | (m >> 4));
  } else {
    r = static_cast<uint8_t>(((al & 0x0F) << 4) | (m >> 4));
    a = static_cast<uint8_t>((al & 0xF0) | (m & 0x0F));
  }
  put8(o, r);
  set_reg8(0, a);
  icount -= o.is_reg ? 25 : 28;
}

// INS: the low `length` bits of AW go into the bit field at DS1:IY, starting
// at the bit the offset register gives; the offset moves past the field and
// IY to the next word when it passes bit 15.
void Core::insert_field(int offset_reg, int length) {
  const int off = reg8(offset_reg) & 0x0F;
  const uint32_t lo = rd16(DS1, c.w[IY]);
  const uint32_t hi = rd16(DS1, static_cast<uint16_t>(c.w[IY] + 2));
  const uint32_t mask = ((1u << length) - 1u) << off;
  const uint32_t v = (((hi << 16) | lo) & ~mask) | ((static_cast<uint32_t>(c.w[AW]) << off) & mask);
  wr16(DS1, c.w[IY], static_cast<uint16_t>(v));
  if (off + length > 16) wr16(DS1, static_cast<uint16_t>(c.w[IY] + 2), static_cast<uint16_t>(v >> 16));
  const int next = off + length;
  if (next >= 16) c.w[IY] = static_cast<uint16_t>(c.w[IY] + 2);
  set_reg8(offset_reg, static_cast<uint8_t>(next & 0x0F));
  icount -= 31 + 2 * length;
}

// EXT: the bit field at DS0:IX into AW (zero-extended), moving on like INS.
void Core::extract_field(int offset_reg, int length) {
  const int off = reg8(offset_reg) & 0x0F;
  const uint32_t lo = rd16(DS0, c.w[IX]);
  const uint32_t hi = rd16(DS0, static_cast<uint16_t>(c.w[IX] + 2));
  c.w[AW] = static_cast<uint16_t>((((hi << 16) | lo) >> off) & ((1u << length) - 1u));
  const int next = off + length;
  if (next >= 16) c.w[IX] = static_cast<uint16_t>(c.w[IX] + 2);
  set_reg8(offset_reg, static_cast<uint8_t>(next & 0x0F));
  icount -= 26 + 2 * length;
}

const uint8_t parity_table[256] = {
#define P2(n) n, n ^ 1, n ^ 1, n
#define P4(n) P2(n), P2(n ^ 1), P2(n ^ 1), P2(n)
#define P6(n) P4(n), P4(n ^ 1), P4(n ^ 1), P4(n)
    P6(1), P6(0), P6(0), P6(1)
#undef P6
#undef P4
#undef P2
};

}  // namespace v30_core
