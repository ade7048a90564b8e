// H8/300H instructions in advanced mode: the decoder of the first word and
// the operations, each charging the execution states of the manual's tables
// (instruction words, branch address reads, stack, byte and word accesses,
// two states each on a 16-bit two-state bus, plus internal states).
#include <cstdint>

#include "cpu/kit/h8/core.h"

namespace h8 {

// ---- Arithmetic ---------------------------------------------------------------------

// a + b + carry. H is the carry out of bit 3, 11 or 27; ADDX keeps Z when
// the result is zero (keep_z).
uint32_t add(h8_context& c, int size, uint32_t a, uint32_t b, uint32_t carry, bool keep_z) {
  const uint32_t m = size_mask(size), s = sign_bit(size), hm = (s >> 3) - 1;  // H: carry out of bit 3, 11 or 27
  const uint64_t wide = static_cast<uint64_t>(a & m) + (b & m) + carry;
  const uint32_t r = static_cast<uint32_t>(wide) & m;
  const uint32_t low_nibbles = (a & hm) + (b & hm) + carry;
  uint8_t f = c.ccr & ~(CCR_H | CCR_N | CCR_V | CCR_C | (keep_z ? 0 : CCR_Z));
  if (low_nibbles > hm) f |= CCR_H;
  if (r & s) f |= CCR_N;
  if (r != 0) f &= ~CCR_Z;
  else if (!keep_z) f |= CCR_Z;
  if ((~(a ^ b) & (a ^ r)) & s) f |= CCR_V;
  if (wide > m) f |= CCR_C;
  c.ccr = f;
  return r;
}

// a - b - borrow, the flags as ADD's with borrows.
uint32_t sub(h8_context& c, int size, uint32_t a, uint32_t b, uint32_t borrow, bool keep_z) {
  const uint32_t m = size_mask(size), s = sign_bit(size), hm = (s >> 3) - 1;  // H: carry out of bit 3, 11 or 27
  a &= m;
  b &= m;
  const uint32_t r = (a - b - borrow) & m;
  uint8_t f = c.ccr & ~(CCR_H | CCR_N | CCR_V | CCR_C | (keep_z ? 0 : CCR_Z));
  if ((b & hm) + borrow > (a & hm)) f |= CCR_H;
  if (r & s) f |= CCR_N;
  if (r != 0) f &= ~CCR_Z;
  else if (!keep_z) f |= CCR_Z;
  if (((a ^ b) & (a ^ r)) & s) f |= CCR_V;
  if (static_cast<uint64_t>(b) + borrow > a) f |= CCR_C;
  c.ccr = f;
  return r;
}

namespace {

uint32_t carry(const h8_context& c) { return c.ccr & CCR_C; }

// N and Z of a result, the other flags kept (MULXS).
void set_nz(h8_context& c, int size, uint32_t v) {
  const uint8_t v_flag = c.ccr & CCR_V;
  set_nz_v0(c, size, v);
  c.ccr |= v_flag;
}

// INC and DEC: N, Z, V; H and C unchanged.
uint32_t inc_dec(h8_context& c, int size, uint32_t a, uint32_t by, bool dec) {
  const uint32_t m = size_mask(size), s = sign_bit(size);
  const uint32_t r = (dec ? a - by : a + by) & m;
  const bool overflow = dec ? ((a & s) && !(r & s)) : (!(a & s) && (r & s));
  const uint8_t keep = c.ccr & (CCR_I | CCR_UI | CCR_H | CCR_U | CCR_C);
  c.ccr = static_cast<uint8_t>(keep | ((r & s) ? CCR_N : 0) | (r == 0 ? CCR_Z : 0) | (overflow ? CCR_V : 0));
  return r;
}

// Decimal adjust after ADD.B/ADDX (daa) or SUB.B/SUBX/NEG.B (das) from the
// C and H flags and the two nibbles; V is left clear.
uint32_t decimal_adjust(h8_context& c, uint32_t v, bool subtract) {
  const bool cf = c.ccr & CCR_C, hf = c.ccr & CCR_H;
  uint32_t r = v;
  bool carry_out = cf;
  if (!subtract) {
    uint32_t adjust = 0;
    if (hf || (v & 0x0F) > 9) adjust |= 0x06;
    if (cf || v > 0x99) adjust |= 0x60, carry_out = true;
    r = (v + adjust) & 0xFF;
  } else {
    r = (v - (hf ? 0x06 : 0) - (cf ? 0x60 : 0)) & 0xFF;
  }
  c.ccr = static_cast<uint8_t>((c.ccr & (CCR_I | CCR_UI | CCR_H | CCR_U)) | ((r & 0x80) ? CCR_N : 0) |
                               (r == 0 ? CCR_Z : 0) | (carry_out ? CCR_C : 0));
  return r;
}

uint32_t logic(h8_context& c, int size, int op, uint32_t a, uint32_t b) {
  const uint32_t r = op == 0 ? (a | b) : op == 1 ? (a ^ b) : (a & b);
  set_nz_v0(c, size, r);
  return r & size_mask(size);
}

// Shifts and rotates of one bit: kind 0 SHLL/SHAL, 1 SHLR/SHAR, 2 ROTXL/ROTL,
// 3 ROTXR/ROTR; alt picks the second of each pair.
uint32_t shift(h8_context& c, int size, int kind, bool alt, uint32_t v) {
  const uint32_t m = size_mask(size), s = sign_bit(size);
  v &= m;
  uint32_t r = 0;
  bool out = false, overflow = false;
  switch (kind) {
    case 0:
      out = v & s;
      r = (v << 1) & m;
      overflow = alt && ((v ^ r) & s);  // SHAL: the sign changed
      break;
    case 1:
      out = v & 1;
      r = (v >> 1) | (alt ? (v & s) : 0);
      break;
    case 2:
      out = v & s;
      r = ((v << 1) & m) | (alt ? (out ? 1 : 0) : carry(c));
      break;
    default:
      out = v & 1;
      r = (v >> 1) | ((alt ? out : carry(c) != 0) ? s : 0);
      break;
  }
  c.ccr = static_cast<uint8_t>((c.ccr & (CCR_I | CCR_UI | CCR_H | CCR_U)) | ((r & s) ? CCR_N : 0) |
                               (r == 0 ? CCR_Z : 0) | (overflow ? CCR_V : 0) | (out ? CCR_C : 0));
  return r;
}

// ---- Bit manipulation -----------------------------------------------------------------

// One bit instruction on the byte v (opcode as in its register form: 0x60/70
// BSET, 61/71 BNOT, 62/72 BCLR, 63/73 BTST, 67 BST/BIST, 74 BOR, 75 BXOR,
// 76 BAND, 77 BLD; `invert` picks the I form). True when v is to be written.
bool bit_operation(h8_context& c, uint32_t opcode, bool invert, int bit, uint8_t& v) {
  const uint8_t m = static_cast<uint8_t>(1u << (bit & 7));
  const bool b = (v & m) != 0;
  const bool operand = invert ? !b : b;
  const bool cf = c.ccr & CCR_C;
  switch (opcode) {
    case 0x60: case 0x70: v |= m; return true;
    case 0x61: case 0x71: v ^= m; return true;
    case 0x62: case 0x72: v &= static_cast<uint8_t>(~m); return true;
    case 0x63: case 0x73: set_flag(c, CCR_Z, !b); return false;
    case 0x67: v = static_cast<uint8_t>((invert ? !cf : cf) ? v | m : v & ~m); return true;
    case 0x74: set_flag(c, CCR_C, cf || operand); return false;
    case 0x75: set_flag(c, CCR_C, cf != operand); return false;
    case 0x76: set_flag(c, CCR_C, cf && operand); return false;
    case 0x77: set_flag(c, CCR_C, operand); return false;
    default: return false;
  }
}

bool has_invert_form(uint32_t opcode) { return opcode == 0x67 || (opcode >= 0x74 && opcode <= 0x77); }

// A bit instruction on a register byte: 60-63 take the bit number from the
// low three bits of a byte register, 67 and 70-77 from the instruction.
void bit_register(h8_context& c, uint32_t opcode, uint32_t operand) {
  const int rd = operand & 0xF;
  const int bit = opcode < 0x64 ? reg8(c, static_cast<int>(operand >> 4)) & 7 : (operand >> 4) & 7;
  uint8_t v = reg8(c, rd);
  if (bit_operation(c, opcode, has_invert_form(opcode) && (operand & 0x80), bit, v)) set_reg8(c, rd, v);
}

// The memory forms (prefixes 7C-7F): the second word holds the operation.
// Read-modify-write forms take two byte accesses, the tests one.
int bit_memory(h8_context& c, uint32_t address) {
  const uint32_t w = fetch16(c);
  const uint32_t opcode = w >> 8, operand = w & 0xFF;
  const int bit = opcode < 0x64 ? reg8(c, static_cast<int>(operand >> 4)) & 7 : (operand >> 4) & 7;
  uint8_t v = static_cast<uint8_t>(read8(address));
  if (bit_operation(c, opcode, has_invert_form(opcode) && (operand & 0x80), bit, v)) {
    write8(address, v);
    return 8;
  }
  return 6;
}

// ---- Moves ------------------------------------------------------------------------

void load(h8_context& c, int size, int r, uint32_t address) {
  const uint32_t v = read(size, address);
  set_reg(c, size, r, v);
  set_nz_v0(c, size, v);
}

void store(h8_context& c, int size, int r, uint32_t address) {
  const uint32_t v = reg(c, size, r);
  write(size, address, v);
  set_nz_v0(c, size, v);
}

// The register-indirect group shared by MOV.B (68/6C/6E), MOV.W (69/6D/6F)
// and MOV.L (01 00 then 69/6D/6F): bit 7 of the operand byte selects a
// store; `mode` 0 @ERn, 1 @ERn+ / @-ERn, 2 @(d:16,ERn). Returns the data and
// address states beyond the first instruction word.
int move_indirect(h8_context& c, int size, int mode, uint32_t operand) {
  const bool to_memory = operand & 0x80;
  const int ern = (operand >> 4) & 7;
  const int r = size == 4 ? operand & 7 : operand & 0xF;
  const int data = size == 4 ? 4 : 2;
  uint32_t address = c.er[ern];
  int states = data;
  if (mode == 2) {
    address += sign16(fetch16(c));
    states += 2;
  } else if (mode == 1) {
    states += 2;
    if (to_memory) {
      c.er[ern] -= static_cast<uint32_t>(size);
      address = c.er[ern];
    } else {
      c.er[ern] += static_cast<uint32_t>(size);
    }
  }
  if (to_memory)
    store(c, size, r, address);
  else
    load(c, size, r, address);
  return states;
}

// Absolute @aa:16 / @aa:24 (6A, 6B and 01 00 6B): the high nibble of the
// operand byte is 0/2 (load aa:16/aa:24) or 8/A (store).
int move_absolute(h8_context& c, int size, uint32_t operand) {
  const bool to_memory = operand & 0x80;
  const bool wide = operand & 0x20;
  const int r = size == 4 ? operand & 7 : operand & 0xF;
  const uint32_t address = wide ? fetch24(c) : abs16(fetch16(c));
  if (to_memory)
    store(c, size, r, address);
  else
    load(c, size, r, address);
  return (wide ? 4 : 2) + (size == 4 ? 4 : 2);
}

// @(d:24,ERn) (78, and 01 00 78): the second word is 6A/6B with the
// direction and register, then the displacement.
int move_displacement24(h8_context& c, int size, uint32_t first_operand) {
  const int ern = (first_operand >> 4) & 7;
  const uint32_t w = fetch16(c) & 0xFF;
  const uint32_t address = c.er[ern] + fetch24(c);
  const int r = size == 4 ? w & 7 : w & 0xF;
  if (w & 0x80)
    store(c, size, r, address);
  else
    load(c, size, r, address);
  return 6 + (size == 4 ? 4 : 2);
}

int move_long(h8_context& c) {
  const uint32_t w = fetch16(c);
  const uint32_t operand = w & 0xFF;
  switch (w >> 8) {
    case 0x69: return 4 + move_indirect(c, 4, 0, operand);
    case 0x6B: return 4 + move_absolute(c, 4, operand);
    case 0x6D: return 4 + move_indirect(c, 4, 1, operand);
    case 0x6F: return 4 + move_indirect(c, 4, 2, operand);
    case 0x78: return 4 + move_displacement24(c, 4, operand);
    default: return 4;
  }
}

// LDC/STC with memory (01 40 prefix): a word access whose high byte is CCR.
void ccr_transfer(h8_context& c, bool store_ccr, uint32_t address) {
  if (store_ccr)
    write16(address, static_cast<uint32_t>(c.ccr) << 8);
  else
    c.ccr = static_cast<uint8_t>(read16(address) >> 8);
}

int ccr_memory(h8_context& c) {
  const uint32_t w = fetch16(c);
  const uint32_t operand = w & 0xFF;
  const bool to_memory = operand & 0x80;
  const int ern = (operand >> 4) & 7;
  switch (w >> 8) {
    case 0x69: ccr_transfer(c, to_memory, c.er[ern]); return 6;
    case 0x6B: {
      const bool wide = operand & 0x20;
      ccr_transfer(c, to_memory, wide ? fetch24(c) : abs16(fetch16(c)));
      return wide ? 10 : 8;
    }
    case 0x6D:
      if (to_memory) {
        c.er[ern] -= 2;
        ccr_transfer(c, true, c.er[ern]);
      } else {
        ccr_transfer(c, false, c.er[ern]);
        c.er[ern] += 2;
      }
      return 8;
    case 0x6F: ccr_transfer(c, to_memory, c.er[ern] + sign16(fetch16(c))); return 8;
    case 0x78: {
      const bool store_ccr = fetch16(c) & 0x80;
      ccr_transfer(c, store_ccr, c.er[ern] + fetch24(c));
      return 12;
    }
    default: return 4;
  }
}

// ---- Multiply and divide -------------------------------------------------------------

// MULXU/MULXS: byte x byte into a word register, word x word into ERd.
void multiply(h8_context& c, int size, bool is_signed, uint32_t operand) {
  const int rs = static_cast<int>(operand >> 4), rd = static_cast<int>(operand & 0xF);
  if (size == 1) {
    const uint32_t a = reg16(c, rd) & 0xFF, b = reg8(c, rs);
    const uint32_t r = is_signed ? static_cast<uint32_t>(static_cast<int8_t>(a) * static_cast<int8_t>(b)) : a * b;
    set_reg16(c, rd, r);
    if (is_signed) set_nz(c, 2, r);
  } else {
    const uint32_t a = c.er[rd & 7] & 0xFFFF, b = reg16(c, rs);
    const uint32_t r =
        is_signed ? static_cast<uint32_t>(static_cast<int16_t>(a) * static_cast<int32_t>(static_cast<int16_t>(b)))
                  : a * b;
    c.er[rd & 7] = r;
    if (is_signed) set_nz(c, 4, r);
  }
}

// DIVXU/DIVXS: word / byte (remainder in RdH, quotient in RdL) and
// longword / word (remainder in Ed, quotient in Rd). Division by zero leaves
// the dividend and sets Z.
void divide(h8_context& c, int size, bool is_signed, uint32_t operand) {
  const int rs = static_cast<int>(operand >> 4), rd = static_cast<int>(operand & 0xF);
  const int half = size == 1 ? 8 : 16;
  const uint32_t half_mask = size == 1 ? 0xFFu : 0xFFFFu;
  const uint32_t divisor = size == 1 ? reg8(c, rs) : reg16(c, rs);
  const uint32_t dividend = size == 1 ? reg16(c, rd) : c.er[rd & 7];
  uint8_t f = c.ccr & ~(CCR_N | CCR_Z);
  uint32_t q = 0, r = 0;
  if (!is_signed) {
    if (divisor & (1u << (half - 1))) f |= CCR_N;
    if (divisor != 0) q = dividend / divisor, r = dividend % divisor;
  } else {
    const int32_t n = size == 1 ? static_cast<int16_t>(dividend) : static_cast<int32_t>(dividend);
    const int32_t d = size == 1 ? static_cast<int8_t>(divisor) : static_cast<int16_t>(divisor);
    if (d != 0) {
      const int64_t sq = static_cast<int64_t>(n) / d, sr = static_cast<int64_t>(n) % d;
      q = static_cast<uint32_t>(sq);
      r = static_cast<uint32_t>(sr);
      if (sq < 0) f |= CCR_N;
    }
  }
  if (divisor == 0) {
    c.ccr = f | CCR_Z;
    return;
  }
  c.ccr = f;
  const uint32_t result = ((r & half_mask) << half) | (q & half_mask);
  if (size == 1)
    set_reg16(c, rd, result);
  else
    c.er[rd & 7] = result;
}

// ---- Branches --------------------------------------------------------------------------

bool condition(const h8_context& c, uint32_t cc) {
  const bool C = c.ccr & CCR_C, V = c.ccr & CCR_V, Z = c.ccr & CCR_Z, N = c.ccr & CCR_N;
  switch (cc & 0xF) {
    case 0x0: return true;
    case 0x1: return false;
    case 0x2: return !(C || Z);  // BHI
    case 0x3: return C || Z;     // BLS
    case 0x4: return !C;
    case 0x5: return C;
    case 0x6: return !Z;
    case 0x7: return Z;
    case 0x8: return !V;
    case 0x9: return V;
    case 0xA: return !N;
    case 0xB: return N;
    case 0xC: return N == V;         // BGE
    case 0xD: return N != V;         // BLT
    case 0xE: return !Z && N == V;   // BGT
    default: return Z || N != V;     // BLE
  }
}

void jump(h8_context& c, uint32_t target) { c.pc = target & 0xFFFFFE; }

void call(h8_context& c, uint32_t target) {
  push32(c, c.pc);
  jump(c, target);
}

// ---- Block transfer --------------------------------------------------------------------

// EEPMOV.B (count R4L) and EEPMOV.W (count R4): bytes from @ER5+ to @ER6+.
int block_move(h8_context& c, bool word_count) {
  fetch16(c);  // 59 8F
  uint32_t n = word_count ? reg16(c, 4) : reg8(c, 12);
  const int states = 8 + 4 * static_cast<int>(n);
  for (; n > 0; --n) {
    write8(c.er[6], read8(c.er[5]));
    ++c.er[5];
    ++c.er[6];
  }
  if (word_count)
    set_reg16(c, 4, 0);
  else
    set_reg8(c, 12, 0);
  return states;
}

// ---- Groups of the first byte ---------------------------------------------------------

// 79 (word) and 7A (longword) immediates: MOV, ADD, CMP, SUB, OR, XOR, AND.
int immediate_op(h8_context& c, int size, uint32_t operand) {
  const int rd = static_cast<int>(operand & 0xF);
  const uint32_t imm = size == 2 ? fetch16(c) : fetch32(c);
  const uint32_t a = reg(c, size, rd);
  switch (operand >> 4) {
    case 0: set_reg(c, size, rd, imm), set_nz_v0(c, size, imm); break;
    case 1: set_reg(c, size, rd, add(c, size, a, imm, 0, false)); break;
    case 2: sub(c, size, a, imm, 0, false); break;
    case 3: set_reg(c, size, rd, sub(c, size, a, imm, 0, false)); break;
    case 4: set_reg(c, size, rd, logic(c, size, 0, a, imm)); break;
    case 5: set_reg(c, size, rd, logic(c, size, 1, a, imm)); break;
    case 6: set_reg(c, size, rd, logic(c, size, 2, a, imm)); break;
    default: break;
  }
  return size == 2 ? 4 : 6;
}

// 0B / 1B: ADDS/SUBS #1, #2, #4 (no flags), INC/DEC.W #1/#2, INC/DEC.L #1/#2.
void step_op(h8_context& c, bool dec, uint32_t operand) {
  const int r = static_cast<int>(operand & 0xF);
  switch (operand >> 4) {
    case 0x0: c.er[r & 7] += dec ? ~0u : 1u; break;
    case 0x8: c.er[r & 7] += dec ? static_cast<uint32_t>(-2) : 2u; break;
    case 0x9: c.er[r & 7] += dec ? static_cast<uint32_t>(-4) : 4u; break;
    case 0x5: set_reg16(c, r, inc_dec(c, 2, reg16(c, r), 1, dec)); break;
    case 0xD: set_reg16(c, r, inc_dec(c, 2, reg16(c, r), 2, dec)); break;
    case 0x7: c.er[r & 7] = inc_dec(c, 4, c.er[r & 7], 1, dec); break;
    case 0xF: c.er[r & 7] = inc_dec(c, 4, c.er[r & 7], 2, dec); break;
    default: break;
  }
}

// 10-13: the shift pair of the first byte, size from bits 4-5 of the operand.
void shift_op(h8_context& c, int kind, uint32_t operand) {
  const int size_code = (operand >> 4) & 3;
  const int size = size_code == 0 ? 1 : size_code == 1 ? 2 : 4;
  const int r = static_cast<int>(operand & 0xF);
  set_reg(c, size, r, shift(c, size, kind, operand & 0x80, reg(c, size, r)));
}

// 17: NOT, EXTU, NEG, EXTS.
void unary_op(h8_context& c, uint32_t operand) {
  const int r = static_cast<int>(operand & 0xF);
  const uint32_t code = operand >> 4;
  const int size = (code & 3) == 0 ? 1 : (code & 3) == 1 ? 2 : 4;
  const uint32_t v = reg(c, size, r);
  switch (code) {
    case 0x0: case 0x1: case 0x3: set_reg(c, size, r, logic(c, size, 1, v, size_mask(size))); break;
    case 0x8: case 0x9: case 0xB: set_reg(c, size, r, sub(c, size, 0, v, 0, false)); break;
    case 0x5: case 0x7: case 0xD: case 0xF: {
      const int half = size == 2 ? 8 : 16;
      const uint32_t low = v & ((1u << half) - 1);
      const bool negative = (code & 8) && (low & (1u << (half - 1)));
      const uint32_t r_value = negative ? (low | (size_mask(size) & ~((1u << half) - 1))) : low;
      set_reg(c, size, r, r_value);
      set_nz_v0(c, size, r_value);
      break;
    }
    default: break;
  }
}

int prefix_01(h8_context& c, uint32_t second) {
  switch (second) {
    case 0x00: return move_long(c);
    case 0x40: return ccr_memory(c);
    case 0x80: c.sleeping = 1; return 2;  // SLEEP
    case 0xC0: {
      const uint32_t w = fetch16(c);
      multiply(c, (w >> 8) == 0x50 ? 1 : 2, true, w & 0xFF);
      return (w >> 8) == 0x50 ? 16 : 24;
    }
    case 0xD0: {
      const uint32_t w = fetch16(c);
      divide(c, (w >> 8) == 0x51 ? 1 : 2, true, w & 0xFF);
      return (w >> 8) == 0x51 ? 16 : 24;
    }
    case 0xF0: {
      const uint32_t w = fetch16(c);
      const int op = static_cast<int>(w >> 8) - 0x64;
      if (op >= 0 && op <= 2) {
        const int rs = (w >> 4) & 7, rd = w & 7;
        c.er[rd] = logic(c, 4, op, c.er[rd], c.er[rs]);
      }
      return 4;
    }
    default: return 2;
  }
}

}  // namespace

void enter_exception(h8_context& c, uint32_t vector) {
  push32(c, (static_cast<uint32_t>(c.ccr) << 24) | c.pc);
  c.ccr |= CCR_I;
  if (!(c.syscr & SYSCR_UE)) c.ccr |= CCR_UI;
  jump(c, read32(vector * 4));
  c.sleeping = 0;
}

int execute_instruction(h8_context& c) {
  const uint32_t op = fetch16(c);
  const uint32_t hi = op >> 8, lo = op & 0xFF;
  const int rs = static_cast<int>(lo >> 4), rd = static_cast<int>(lo & 0xF);
  switch (hi) {
    case 0x00: return 2;  // NOP
    case 0x01: return prefix_01(c, lo);
    case 0x02: set_reg8(c, rd, c.ccr); return 2;  // STC CCR,Rd
    case 0x03: c.ccr = reg8(c, rd); return 2;     // LDC Rs,CCR
    case 0x04: c.ccr |= lo; return 2;             // ORC
    case 0x05: c.ccr ^= lo; return 2;             // XORC
    case 0x06: c.ccr &= lo; return 2;             // ANDC
    case 0x07: c.ccr = static_cast<uint8_t>(lo); return 2;  // LDC #xx
    case 0x08: set_reg8(c, rd, add(c, 1, reg8(c, rd), reg8(c, rs), 0, false)); return 2;
    case 0x09: set_reg16(c, rd, add(c, 2, reg16(c, rd), reg16(c, rs), 0, false)); return 2;
    case 0x0A:
      if (lo & 0x80)
        c.er[rd & 7] = add(c, 4, c.er[rd & 7], c.er[rs & 7], 0, false);  // ADD.L ERs,ERd
      else
        set_reg8(c, rd, inc_dec(c, 1, reg8(c, rd), 1, false));  // INC.B
      return 2;
    case 0x0B: step_op(c, false, lo); return 2;
    case 0x0C: set_reg8(c, rd, reg8(c, rs)), set_nz_v0(c, 1, reg8(c, rs)); return 2;
    case 0x0D: set_reg16(c, rd, reg16(c, rs)), set_nz_v0(c, 2, reg16(c, rs)); return 2;
    case 0x0E: set_reg8(c, rd, add(c, 1, reg8(c, rd), reg8(c, rs), carry(c), true)); return 2;  // ADDX
    case 0x0F:
      if (lo & 0x80)
        c.er[rd & 7] = c.er[rs & 7], set_nz_v0(c, 4, c.er[rs & 7]);  // MOV.L ERs,ERd
      else
        set_reg8(c, rd, decimal_adjust(c, reg8(c, rd), false));  // DAA
      return 2;
    case 0x10: case 0x11: case 0x12: case 0x13: shift_op(c, static_cast<int>(hi - 0x10), lo); return 2;
    case 0x14: case 0x15: case 0x16:
      set_reg8(c, rd, logic(c, 1, static_cast<int>(hi - 0x14), reg8(c, rd), reg8(c, rs)));
      return 2;
    case 0x17: unary_op(c, lo); return 2;
    case 0x18: set_reg8(c, rd, sub(c, 1, reg8(c, rd), reg8(c, rs), 0, false)); return 2;
    case 0x19: set_reg16(c, rd, sub(c, 2, reg16(c, rd), reg16(c, rs), 0, false)); return 2;
    case 0x1A:
      if (lo & 0x80)
        c.er[rd & 7] = sub(c, 4, c.er[rd & 7], c.er[rs & 7], 0, false);  // SUB.L
      else
        set_reg8(c, rd, inc_dec(c, 1, reg8(c, rd), 1, true));  // DEC.B
      return 2;
    case 0x1B: step_op(c, true, lo); return 2;
    case 0x1C: sub(c, 1, reg8(c, rd), reg8(c, rs), 0, false); return 2;
    case 0x1D: sub(c, 2, reg16(c, rd), reg16(c, rs), 0, false); return 2;
    case 0x1E: set_reg8(c, rd, sub(c, 1, reg8(c, rd), reg8(c, rs), carry(c), true)); return 2;  // SUBX
    case 0x1F:
      if (lo & 0x80)
        sub(c, 4, c.er[rd & 7], c.er[rs & 7], 0, false);  // CMP.L
      else
        set_reg8(c, rd, decimal_adjust(c, reg8(c, rd), true));  // DAS
      return 2;
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
      if (condition(c, hi)) jump(c, c.pc + static_cast<uint32_t>(static_cast<int8_t>(lo)));
      return 4;
    case 0x50: multiply(c, 1, false, lo); return 14;
    case 0x51: divide(c, 1, false, lo); return 14;
    case 0x52: multiply(c, 2, false, lo); return 22;
    case 0x53: divide(c, 2, false, lo); return 22;
    case 0x54: jump(c, pop32(c)); return 10;  // RTS
    case 0x55: call(c, c.pc + static_cast<uint32_t>(static_cast<int8_t>(lo))); return 8;  // BSR d:8
    case 0x56: {  // RTE
      const uint32_t v = pop32(c);
      c.ccr = static_cast<uint8_t>(v >> 24);
      jump(c, v);
      return 10;
    }
    case 0x57: enter_exception(c, VECTOR_TRAPA + ((lo >> 4) & 3)); return 16;  // TRAPA
    case 0x58: {  // Bcc d:16
      const uint32_t d = sign16(fetch16(c));
      if (condition(c, lo >> 4)) jump(c, c.pc + d);
      return 6;
    }
    case 0x59: jump(c, c.er[rs & 7]); return 4;
    case 0x5A: jump(c, (lo << 16) | fetch16(c)); return 6;
    case 0x5B: jump(c, read32(lo)); return 10;
    case 0x5C: {  // BSR d:16
      const uint32_t d = sign16(fetch16(c));
      call(c, c.pc + d);
      return 10;
    }
    case 0x5D: call(c, c.er[rs & 7]); return 8;
    case 0x5E: {
      const uint32_t target = (lo << 16) | fetch16(c);
      call(c, target);
      return 10;
    }
    case 0x5F: call(c, read32(lo)); return 12;
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x67:
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
      bit_register(c, hi, lo);
      return 2;
    case 0x64: case 0x65: case 0x66:
      set_reg16(c, rd, logic(c, 2, static_cast<int>(hi - 0x64), reg16(c, rd), reg16(c, rs)));
      return 2;
    case 0x68: return 2 + move_indirect(c, 1, 0, lo);
    case 0x69: return 2 + move_indirect(c, 2, 0, lo);
    case 0x6A: return 2 + move_absolute(c, 1, lo);
    case 0x6B: return 2 + move_absolute(c, 2, lo);
    case 0x6C: return 2 + move_indirect(c, 1, 1, lo);
    case 0x6D: return 2 + move_indirect(c, 2, 1, lo);
    case 0x6E: return 2 + move_indirect(c, 1, 2, lo);
    case 0x6F: return 2 + move_indirect(c, 2, 2, lo);
    case 0x78: {
      // 78 r0 6A/6B ...: the second word's first byte gives the size.
      const uint32_t size_word = cpumem_fetch_opcode16(c.pc & 0xFFFFFE);
      return 2 + move_displacement24(c, (size_word >> 8) == 0x6A ? 1 : 2, lo);
    }
    case 0x79: return immediate_op(c, 2, lo);
    case 0x7A: return immediate_op(c, 4, lo);
    case 0x7B: return block_move(c, lo == 0xD4);
    case 0x7C: case 0x7D: return bit_memory(c, c.er[rs & 7]);
    case 0x7E: case 0x7F: return bit_memory(c, abs8(lo));
    default: break;
  }
  if (hi >= 0x20 && hi < 0x40) {  // MOV.B @aa:8,Rd / Rs,@aa:8
    if (hi < 0x30)
      load(c, 1, static_cast<int>(hi & 0xF), abs8(lo));
    else
      store(c, 1, static_cast<int>(hi & 0xF), abs8(lo));
    return 4;
  }
  if (hi >= 0x80) {  // byte immediates: ADD, ADDX, CMP, SUBX, OR, XOR, AND, MOV
    const int r = static_cast<int>(hi & 0xF);
    const uint32_t a = reg8(c, r);
    switch (hi >> 4) {
      case 0x8: set_reg8(c, r, add(c, 1, a, lo, 0, false)); break;
      case 0x9: set_reg8(c, r, add(c, 1, a, lo, carry(c), true)); break;
      case 0xA: sub(c, 1, a, lo, 0, false); break;
      case 0xB: set_reg8(c, r, sub(c, 1, a, lo, carry(c), true)); break;
      case 0xC: set_reg8(c, r, logic(c, 1, 0, a, lo)); break;
      case 0xD: set_reg8(c, r, logic(c, 1, 1, a, lo)); break;
      case 0xE: set_reg8(c, r, logic(c, 1, 2, a, lo)); break;
      default: set_reg8(c, r, lo), set_nz_v0(c, 1, lo); break;
    }
    return 2;
  }
  return 2;  // codes the H8/300H does not define run as two-state no-ops
}

}  // namespace h8
