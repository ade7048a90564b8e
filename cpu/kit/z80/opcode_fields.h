// The register and condition fields of Z80 opcodes, for any core that keeps
// its registers as pairs with high and low bytes (bc.h is B, bc.l is C, and
// so on). Shared by the kit's Z80 and the Z180 core.
#pragma once

#include <cstdint>

#include "cpu/kit/z80/flag_rules.h"

namespace z80_fields {

// Register field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, (6 is (HL)), 7 A.
template <int I, typename Registers>
inline uint8_t& reg(Registers& r) {
  static_assert(I != 6, "field 6 is the memory operand");
  if constexpr (I == 0) return r.bc.h;
  else if constexpr (I == 1) return r.bc.l;
  else if constexpr (I == 2) return r.de.h;
  else if constexpr (I == 3) return r.de.l;
  else if constexpr (I == 4) return r.hl.h;
  else if constexpr (I == 5) return r.hl.l;
  else return r.af.h;
}

// Condition field: NZ Z NC C PO PE P M, tested on F.
template <int C>
inline constexpr bool cond(uint8_t f) {
  using namespace z80_rules;
  if constexpr (C == 0) return !(f & ZF);
  else if constexpr (C == 1) return f & ZF;
  else if constexpr (C == 2) return !(f & CF);
  else if constexpr (C == 3) return f & CF;
  else if constexpr (C == 4) return !(f & PF);
  else if constexpr (C == 5) return f & PF;
  else if constexpr (C == 6) return !(f & SF);
  else return f & SF;
}

}  // namespace z80_fields
