#include "cpu/kit/z80/alu.h"

#include <array>

namespace z80 {

namespace {

constexpr std::array<uint8_t, 256> make_sz(bool with_parity) {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    t[v] = with_parity ? z80_rules::szp(b) : z80_rules::sz(b);
  }
  return t;
}

}  // namespace

const std::array<uint8_t, 256> sz_table = make_sz(false);
const std::array<uint8_t, 256> szp_table = make_sz(true);

// DAA: corrects A after a BCD addition (N clear) or subtraction (N set).
void op_daa() {
  const uint16_t af = z80_rules::daa(A(), F());
  A() = static_cast<uint8_t>(af >> 8);
  set_f(static_cast<uint8_t>(af));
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
