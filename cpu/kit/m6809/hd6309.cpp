// HD6309 additions of the prefixed opcode pages 0x10 and 0x11: register-to-
// register arithmetic, 16-bit operations on D and W, E and F accumulators,
// the 32-bit Q loads and stores, bit transfers, TFM block moves, the mode
// register, division and multiplication.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "cpu/kit/m6809/alu.h"
#include "cpu/kit/m6809/core.h"

namespace m6809_core {

namespace {

inline uint32_t q_of(const m6809_context& r) { return (static_cast<uint32_t>(d_of(r)) << 16) | w_of(r); }
inline void set_q(m6809_context& r, uint32_t q) {
  set_d(r, static_cast<uint16_t>(q >> 16));
  set_w(r, static_cast<uint16_t>(q));
}
inline void nz32(m6809_context& r, uint32_t v) {
  r.cc = static_cast<uint8_t>((r.cc & ~(CC_N | CC_Z)) | ((v & 0x80000000u) ? CC_N : 0) | (v ? 0 : CC_Z));
}

bool is_word_reg(int code) { return code < 8; }

// Effective address of the memory modes (1 direct, 2 indexed, 3 extended).
inline uint16_t ea_of(Core& k, unsigned mode) {
  switch (mode) {
    case 1: return direct_ea(k.c);
    case 2: return k.indexed();
    default: return arg16(k.c);
  }
}
inline uint16_t operand16(Core& k, unsigned mode) { return mode == 0 ? arg16(k.c) : rd16(ea_of(k, mode)); }
inline uint8_t operand8(Core& k, unsigned mode) { return mode == 0 ? arg8(k.c) : rd(ea_of(k, mode)); }

// ADDR ADCR SUBR SBCR ANDR ORR EORR CMPR: source in the high nibble of the
// postbyte, destination in the low one; the destination's size decides.
void register_op(Core& k, unsigned op) {
  m6809_context& r = k.c;
  const uint8_t post = arg8(r);
  const int src = post >> 4, dst = post & 0x0F;
  const bool wide = is_word_reg(dst);
  const uint16_t a = k.read_reg(dst);
  const uint16_t b = k.read_reg(src);
  const unsigned carry = r.cc & CC_C;
  uint16_t res;
  if (wide) {
    switch (op) {
      case 0: res = add16(r, a, b, 0); break;
      case 1: res = add16(r, a, b, carry); break;
      case 2: res = sub16(r, a, b, 0); break;
      case 3: res = sub16(r, a, b, carry); break;
      case 4: res = static_cast<uint16_t>(a & b); logic16(r, res); break;
      case 5: res = static_cast<uint16_t>(a | b); logic16(r, res); break;
      case 6: res = static_cast<uint16_t>(a ^ b); logic16(r, res); break;
      default: sub16(r, a, b, 0); return;
    }
  } else {
    const auto a8 = static_cast<uint8_t>(a), b8 = static_cast<uint8_t>(b);
    switch (op) {
      case 0: res = add8(r, a8, b8, 0); break;
      case 1: res = add8(r, a8, b8, carry); break;
      case 2: res = sub8(r, a8, b8, 0); break;
      case 3: res = sub8(r, a8, b8, carry); break;
      case 4: res = static_cast<uint8_t>(a8 & b8); logic8(r, static_cast<uint8_t>(res)); break;
      case 5: res = static_cast<uint8_t>(a8 | b8); logic8(r, static_cast<uint8_t>(res)); break;
      case 6: res = static_cast<uint8_t>(a8 ^ b8); logic8(r, static_cast<uint8_t>(res)); break;
      default: sub8(r, a8, b8, 0); return;
    }
  }
  k.write_reg(dst, res);
}

// DIVD (D / signed byte -> B quotient, A remainder) and DIVQ (Q / signed
// word -> W quotient, D remainder), by the width of the divisor and the
// quotient. A quotient beyond the range one bit wider than the quotient
// leaves the registers alone with V set; one beyond the quotient's own
// signed range is stored with V set.
template <class Quotient>
void divide(Core& k, int64_t dividend, Quotient divisor) {
  using Signed = std::make_signed_t<Quotient>;
  constexpr int64_t kMax = std::numeric_limits<Quotient>::max();
  constexpr int64_t kSignedMax = std::numeric_limits<Signed>::max();
  constexpr Quotient kSign = static_cast<Quotient>(kSignedMax + 1);
  m6809_context& r = k.c;
  if (!divisor) return k.trap(MD_DIV0);
  const int64_t s = static_cast<Signed>(divisor);
  const int64_t q = dividend / s;
  const int64_t rem = dividend % s;
  r.cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
  if (q > kMax || q < -(kMax + 1)) {
    r.cc |= CC_V;
    return;
  }
  const auto w = static_cast<Quotient>(q);
  if constexpr (sizeof(Quotient) == 1) {
    r.a = static_cast<uint8_t>(rem);
    r.b = w;
  } else {
    set_d(r, static_cast<uint16_t>(rem));
    set_w(r, w);
  }
  if (q > kSignedMax || q < -(kSignedMax + 1)) r.cc |= CC_V;
  if (w & kSign) r.cc |= CC_N;
  if (!w) r.cc |= CC_Z;
  if (w & 1) r.cc |= CC_C;
}

// BAND BIAND BOR BIOR BEOR BIEOR LDBT STBT: postbyte register (CC, A, B),
// memory bit, register bit; then a direct-page address.
bool bit_op(Core& k, unsigned op) {
  m6809_context& r = k.c;
  const uint8_t post = arg8(r);
  const uint16_t ea = direct_ea(r);
  const unsigned which = post >> 6;
  if (which == 3) return false;
  uint8_t& reg = which == 0 ? r.cc : which == 1 ? r.a : r.b;
  const unsigned mbit = (post >> 3) & 7, rbit = post & 7;
  const uint8_t m = rd(ea);
  const bool mb = (m >> mbit) & 1, rb = (reg >> rbit) & 1;
  bool res;
  switch (op) {
    case 0: res = rb && mb; break;
    case 1: res = rb && !mb; break;
    case 2: res = rb || mb; break;
    case 3: res = rb || !mb; break;
    case 4: res = rb != mb; break;
    case 5: res = rb != !mb; break;
    case 6: res = mb; break;
    default:  // STBT
      wr(ea, static_cast<uint8_t>(rb ? (m | (1u << mbit)) : (m & ~(1u << mbit))));
      return true;
  }
  reg = static_cast<uint8_t>(res ? (reg | (1u << rbit)) : (reg & ~(1u << rbit)));
  return true;
}

// TFM: W bytes from the source to the destination register's address, three
// cycles a byte. The move is interruptible: when the slice runs out it backs
// up to its own opcode and goes on with the next execute.
bool tfm(Core& k, unsigned op) {
  m6809_context& r = k.c;
  const uint8_t post = arg8(r);
  const int src = post >> 4, dst = post & 0x0F;
  if (src > 4 || dst > 4) return false;
  uint16_t s = k.read_reg(src), d = k.read_reg(dst);
  uint16_t w = w_of(r);
  while (w) {
    wr(d, rd(s));
    switch (op) {
      case 0: ++s; ++d; break;  // r+,r+
      case 1: --s; --d; break;  // r-,r-
      case 2: ++s; break;       // r+,r
      default: ++d; break;      // r,r+
    }
    --w;
    k.icount -= 3;
    if (w && k.icount <= 0) {
      r.pc = static_cast<uint16_t>(r.pc - 3);
      k.icount += k.tables().page[2][0x38 + op];  // charged again when it resumes
      break;
    }
  }
  set_w(r, w);
  k.write_reg(src, s);
  k.write_reg(dst, d);
  return true;
}

}  // namespace

bool Core::step_page2_6309(uint8_t op) {
  m6809_context& r = c;
  const unsigned lo = op & 0x0F;
  if (op >= 0x30 && op < 0x38) {
    register_op(*this, op - 0x30);
    return true;
  }
  switch (op) {
    case 0x38: push16(r.s, w_of(r)); return true;  // PSHSW
    case 0x39: set_w(r, pull16(r.s)); return true;  // PULSW
    case 0x3A: push16(r.u, w_of(r)); return true;  // PSHUW
    case 0x3B: set_w(r, pull16(r.u)); return true;  // PULUW
    default: break;
  }
  if (op >= 0x40 && op < 0x50) {  // on D
    if (lo == 1 || lo == 2 || lo == 5 || lo == 0xB || lo == 0xE) return false;
    set_d(r, rmw16(r, lo, d_of(r)));
    return true;
  }
  if (op >= 0x50 && op < 0x60) {  // on W
    if (lo == 0 || lo == 1 || lo == 2 || lo == 5 || lo == 7 || lo == 8 || lo == 0xB || lo == 0xE) return false;
    set_w(r, rmw16(r, lo, w_of(r)));
    return true;
  }
  if (op < 0x80) return false;
  const unsigned mode = (op >> 4) & 3;
  if (op >= 0xC0) {
    if (mode == 0) return false;
    if (lo == 0xC) {  // LDQ
      const uint16_t ea = ea_of(*this, mode);
      const uint32_t q = (static_cast<uint32_t>(rd16(ea)) << 16) | rd16(static_cast<uint16_t>(ea + 2));
      set_q(r, q);
      r.cc &= static_cast<uint8_t>(~CC_V);
      nz32(r, q);
      return true;
    }
    if (lo == 0xD) {  // STQ
      const uint16_t ea = ea_of(*this, mode);
      wr16(ea, d_of(r));
      wr16(static_cast<uint16_t>(ea + 2), w_of(r));
      r.cc &= static_cast<uint8_t>(~CC_V);
      nz32(r, q_of(r));
      return true;
    }
    return false;
  }
  switch (lo) {
    case 0x0: set_w(r, sub16(r, w_of(r), operand16(*this, mode), 0)); return true;           // SUBW
    case 0x1: sub16(r, w_of(r), operand16(*this, mode), 0); return true;                      // CMPW
    case 0x2: set_d(r, sub16(r, d_of(r), operand16(*this, mode), r.cc & CC_C)); return true; // SBCD
    case 0x4: set_d(r, static_cast<uint16_t>(d_of(r) & operand16(*this, mode))); logic16(r, d_of(r)); return true;
    case 0x5: logic16(r, static_cast<uint16_t>(d_of(r) & operand16(*this, mode))); return true;  // BITD
    case 0x6: set_w(r, operand16(*this, mode)); logic16(r, w_of(r)); return true;              // LDW
    case 0x7:                                                                                   // STW
      if (mode == 0) return false;
      wr16(ea_of(*this, mode), w_of(r));
      logic16(r, w_of(r));
      return true;
    case 0x8: set_d(r, static_cast<uint16_t>(d_of(r) ^ operand16(*this, mode))); logic16(r, d_of(r)); return true;
    case 0x9: set_d(r, add16(r, d_of(r), operand16(*this, mode), r.cc & CC_C)); return true;  // ADCD
    case 0xA: set_d(r, static_cast<uint16_t>(d_of(r) | operand16(*this, mode))); logic16(r, d_of(r)); return true;
    case 0xB: set_w(r, add16(r, w_of(r), operand16(*this, mode), 0)); return true;            // ADDW
    default: return false;
  }
}

bool Core::step_page3_6309(uint8_t op) {
  m6809_context& r = c;
  const unsigned lo = op & 0x0F;
  if (op >= 0x30 && op < 0x38) return bit_op(*this, op - 0x30);
  if (op >= 0x38 && op < 0x3C) return tfm(*this, op - 0x38);
  if (op == 0x3C) {  // BITMD: tests the trap bits and clears those tested
    const uint8_t imm = arg8(r);
    const uint8_t hit = static_cast<uint8_t>(r.md & imm & (MD_DIV0 | MD_ILLEGAL));
    set_flag(r, CC_Z, hit == 0);
    r.md = static_cast<uint8_t>(r.md & ~hit);
    return true;
  }
  if (op == 0x3D) {  // LDMD: native mode and FIRQ mode
    r.md = static_cast<uint8_t>((r.md & (MD_DIV0 | MD_ILLEGAL)) | (arg8(r) & (MD_NATIVE | MD_FIRQ_ALL)));
    return true;
  }
  if (op >= 0x40 && op < 0x60) {  // inherent on E / F
    if (lo != 0x3 && lo != 0xA && lo != 0xC && lo != 0xD && lo != 0xF) return false;
    uint8_t& acc = op < 0x50 ? r.e : r.f;
    acc = rmw8(r, lo, acc);
    return true;
  }
  if (op < 0x80) return false;
  const unsigned mode = (op >> 4) & 3;
  uint8_t& acc = op < 0xC0 ? r.e : r.f;
  switch (lo) {
    case 0x0: case 0x1: case 0x6: case 0xB:  // SUB CMP LD ADD on E / F
      acc = alu8(r, lo, acc, operand8(*this, mode));
      return true;
    case 0x7:  // STE / STF
      if (mode == 0) return false;
      wr(ea_of(*this, mode), acc);
      logic8(r, acc);
      return true;
    default: break;
  }
  if (op >= 0xC0) return false;
  switch (lo) {
    case 0xD: {  // DIVD; the operand is read first (its addressing may step W)
      const uint8_t divisor = operand8(*this, mode);
      divide(*this, static_cast<int16_t>(d_of(r)), divisor);
      return true;
    }
    case 0xE: {  // DIVQ
      const uint16_t divisor = operand16(*this, mode);
      divide(*this, static_cast<int32_t>(q_of(r)), divisor);
      return true;
    }
    case 0xF: {  // MULD: signed D * word -> Q
      const int32_t p = static_cast<int16_t>(d_of(r)) * static_cast<int32_t>(static_cast<int16_t>(operand16(*this, mode)));
      set_q(r, static_cast<uint32_t>(p));
      nz32(r, static_cast<uint32_t>(p));
      return true;
    }
    default: return false;
  }
}

}  // namespace m6809_core
