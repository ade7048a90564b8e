// Condition codes of the arithmetic, BCD and comparison instructions.
#include "cpu/kit/m68000/m68k_private.h"

namespace m68k {

uint32_t alu_add(m68k_context& c, uint32_t d, uint32_t s, uint32_t x, int sz, bool extend) {
  const uint32_t m = size_mask(sz), msb = size_msb(sz);
  d &= m;
  s &= m;
  const uint64_t wide = static_cast<uint64_t>(d) + s + x;
  const uint32_t res = static_cast<uint32_t>(wide) & m;
  c.flag_n = (res & msb) ? 1 : 0;
  if (extend) {
    if (res) c.flag_z = 0;  // ADDX only clears Z
  } else {
    c.flag_z = res == 0;
  }
  c.flag_v = ((s ^ res) & (d ^ res) & msb) ? 1 : 0;
  c.flag_c = c.flag_x = static_cast<uint32_t>((wide >> (sz * 8)) & 1);
  return res;
}

uint32_t alu_sub(m68k_context& c, uint32_t d, uint32_t s, uint32_t x, int sz, bool extend) {
  const uint32_t m = size_mask(sz), msb = size_msb(sz);
  d &= m;
  s &= m;
  const uint64_t wide = static_cast<uint64_t>(d) - s - x;
  const uint32_t res = static_cast<uint32_t>(wide) & m;
  c.flag_n = (res & msb) ? 1 : 0;
  if (extend) {
    if (res) c.flag_z = 0;
  } else {
    c.flag_z = res == 0;
  }
  c.flag_v = ((s ^ d) & (res ^ d) & msb) ? 1 : 0;
  c.flag_c = c.flag_x = static_cast<uint32_t>((wide >> (sz * 8)) & 1);
  return res;
}

void alu_cmp(m68k_context& c, uint32_t d, uint32_t s, int sz) {
  const uint32_t m = size_mask(sz), msb = size_msb(sz);
  d &= m;
  s &= m;
  const uint64_t wide = static_cast<uint64_t>(d) - s;
  const uint32_t res = static_cast<uint32_t>(wide) & m;
  c.flag_n = (res & msb) ? 1 : 0;
  c.flag_z = res == 0;
  c.flag_v = ((s ^ d) & (res ^ d) & msb) ? 1 : 0;
  c.flag_c = static_cast<uint32_t>((wide >> (sz * 8)) & 1);
}

// Decimal add of two packed BCD bytes with X. The chip adjusts the binary sum
// digit by digit: the low digit when it is above 9 or carried, then the high
// digit of that partly adjusted sum when it is above 9 or carried out, so
// invalid digits can leave $9A-$9F with no carry. N follows bit 7 of the
// adjusted result and V is set when the adjustment turned bit 7 on (the flags
// the manual leaves undefined).
uint32_t alu_abcd(m68k_context& c, uint32_t d, uint32_t s) {
  d &= 0xFF;
  s &= 0xFF;
  const uint32_t binary = d + s + c.flag_x;
  uint32_t res = binary;
  if (((d & 0x0F) + (s & 0x0F) + c.flag_x) > 9) res += 0x06;
  const bool carry = res > 0x9F;
  if (carry) res += 0x60;
  c.flag_c = c.flag_x = carry;
  c.flag_v = ((~binary & res) & 0x80) ? 1 : 0;
  res &= 0xFF;
  c.flag_n = (res & 0x80) ? 1 : 0;
  if (res) c.flag_z = 0;
  return res;
}

// Decimal subtract d - s - X; V is set when the adjustment turned bit 7 off.
uint32_t alu_sbcd(m68k_context& c, uint32_t d, uint32_t s) {
  d &= 0xFF;
  s &= 0xFF;
  const int binary = static_cast<int>(d) - static_cast<int>(s) - static_cast<int>(c.flag_x);
  int res = binary;
  const int low = static_cast<int>(d & 0x0F) - static_cast<int>(s & 0x0F) - static_cast<int>(c.flag_x);
  if (low < 0) res -= 0x06;
  const bool borrow = binary < 0;
  if (borrow) res -= 0x60;
  c.flag_c = c.flag_x = borrow || res < 0;
  c.flag_v = ((binary & ~res) & 0x80) ? 1 : 0;
  const uint32_t out = static_cast<uint32_t>(res) & 0xFF;
  c.flag_n = (out & 0x80) ? 1 : 0;
  if (out) c.flag_z = 0;
  return out;
}

bool condition(const m68k_context& c, uint32_t cc) {
  switch (cc & 15) {
    case 0: return true;                                   // T
    case 1: return false;                                  // F
    case 2: return !c.flag_c && !c.flag_z;                 // HI
    case 3: return c.flag_c || c.flag_z;                   // LS
    case 4: return !c.flag_c;                              // CC
    case 5: return c.flag_c;                               // CS
    case 6: return !c.flag_z;                              // NE
    case 7: return c.flag_z;                               // EQ
    case 8: return !c.flag_v;                              // VC
    case 9: return c.flag_v;                               // VS
    case 10: return !c.flag_n;                             // PL
    case 11: return c.flag_n;                              // MI
    case 12: return c.flag_n == c.flag_v;                  // GE
    case 13: return c.flag_n != c.flag_v;                  // LT
    case 14: return !c.flag_z && c.flag_n == c.flag_v;     // GT
    default: return c.flag_z || c.flag_n != c.flag_v;      // LE
  }
}

}  // namespace m68k
