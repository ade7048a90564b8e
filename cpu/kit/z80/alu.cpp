#include "cpu/kit/z80/alu.h"

#include <array>

namespace z80 {

namespace {

constexpr std::array<uint8_t, 256> make_sz(bool with_parity) {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint8_t f = static_cast<uint8_t>(v & (SF | YF | XF));
    if (v == 0) f |= ZF;
    if (with_parity && (__builtin_popcount(v) & 1) == 0) f |= PF;
    t[v] = f;
  }
  return t;
}

}  // namespace

const std::array<uint8_t, 256> sz_table = make_sz(false);
const std::array<uint8_t, 256> szp_table = make_sz(true);

// DAA: corrects A after a BCD addition (N clear) or subtraction (N set).
void op_daa() {
  const uint8_t a = A();
  const uint8_t f = F();
  uint8_t diff = 0;
  uint8_t carry = f & CF;
  if ((f & HF) || (a & 0x0F) > 9) diff |= 0x06;
  if (carry || a > 0x99) {
    diff |= 0x60;
    carry = CF;
  }
  uint8_t half;
  uint8_t r;
  if (f & NF) {
    r = static_cast<uint8_t>(a - diff);
    half = ((f & HF) && (a & 0x0F) < 6) ? HF : 0;
  } else {
    r = static_cast<uint8_t>(a + diff);
    half = ((a & 0x0F) > 9) ? HF : 0;
  }
  A() = r;
  set_f(static_cast<uint8_t>(szp_table[r] | (f & NF) | half | carry));
}

void op_rlca() {
  const uint8_t a = static_cast<uint8_t>((A() << 1) | (A() >> 7));
  A() = a;
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (XF | YF | CF))));
}

void op_rrca() {
  const uint8_t c = A() & 1;
  const uint8_t a = static_cast<uint8_t>((A() >> 1) | (c << 7));
  A() = a;
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (XF | YF)) | c));
}

void op_rla() {
  const uint8_t c = A() >> 7;
  const uint8_t a = static_cast<uint8_t>((A() << 1) | (F() & CF));
  A() = a;
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (XF | YF)) | c));
}

void op_rra() {
  const uint8_t c = A() & 1;
  const uint8_t a = static_cast<uint8_t>((A() >> 1) | ((F() & CF) << 7));
  A() = a;
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (XF | YF)) | c));
}

void op_cpl() {
  A() = static_cast<uint8_t>(~A());
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF | CF)) | HF | NF | (A() & (XF | YF))));
}

// SCF and CCF: on the NMOS Z80 bits 5 and 3 are A's bits ORed with the flags
// when the instruction before changed no flag, and A's bits alone when it did.
namespace {
uint8_t carry_group_xy() {
  return static_cast<uint8_t>(((ctx.q_last ^ F()) | A()) & (XF | YF));
}
}  // namespace

void op_scf() {
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | CF | carry_group_xy()));
}

void op_ccf() {
  const uint8_t f = F();
  set_f(static_cast<uint8_t>((f & (SF | ZF | PF)) | ((f & CF) ? HF : CF) | carry_group_xy()));
}

}  // namespace z80
