// Decimal-mode arithmetic of the 6502 family.
//
// Each function adjusts the low digit, then the high digit, as the silicon's
// adder does; the differences between the NMOS and CMOS parts are only in
// which intermediate the N, V and Z flags come from.
#include "cpu/kit/m6502/alu.h"

namespace m6502_alu {

namespace {

struct DecimalSum {
  int result;  // before the final 8-bit cut; >= 0x100 means carry out
  bool negative;
  bool overflow;
};

// ADC with D set: the low digit is corrected first and carries into the high
// digit; N and V are taken from the high-digit sum before its correction.
DecimalSum add_decimal(uint8_t a, uint8_t m, int carry) {
  int low = (a & 0x0F) + (m & 0x0F) + carry;
  if (low >= 0x0A) low = ((low + 0x06) & 0x0F) + 0x10;
  int sum = (a & 0xF0) + (m & 0xF0) + low;
  const int signed_sum = static_cast<int8_t>(a & 0xF0) + static_cast<int8_t>(m & 0xF0) + low;
  DecimalSum d{};
  d.negative = (sum & 0x80) != 0;
  d.overflow = signed_sum < -128 || signed_sum > 127;
  if (sum >= 0xA0) sum += 0x60;
  d.result = sum;
  return d;
}

uint8_t with_flag(uint8_t p, uint8_t flag, bool on) {
  return static_cast<uint8_t>(on ? (p | flag) : (p & ~flag));
}

// SBC with D set, digit by digit: a low digit that borrows is corrected
// within its own four bits, and the high digit by 6 when the whole borrows.
uint8_t subtract_decimal_digits(uint8_t a, uint8_t m, int borrow) {
  int low = (a & 0x0F) - (m & 0x0F) - borrow;
  if (low < 0) low = ((low - 0x06) & 0x0F) - 0x10;
  int r = (a & 0xF0) - (m & 0xF0) + low;
  if (r < 0) r -= 0x60;
  return static_cast<uint8_t>(r);
}

}  // namespace

void adc_decimal_nmos(uint8_t& a, uint8_t& p, uint8_t m) {
  const int carry = p & FLAG_C;
  const DecimalSum d = add_decimal(a, m, carry);
  const uint8_t binary = static_cast<uint8_t>(a + m + carry);
  uint8_t f = p;
  f = with_flag(f, FLAG_C, d.result >= 0x100);
  f = with_flag(f, FLAG_V, d.overflow);
  f = with_flag(f, FLAG_N, d.negative);
  f = with_flag(f, FLAG_Z, binary == 0);
  a = static_cast<uint8_t>(d.result);
  p = f;
}

void adc_decimal_cmos(uint8_t& a, uint8_t& p, uint8_t m) {
  const int carry = p & FLAG_C;
  const DecimalSum d = add_decimal(a, m, carry);
  uint8_t f = p;
  f = with_flag(f, FLAG_C, d.result >= 0x100);
  f = with_flag(f, FLAG_V, d.overflow);
  a = static_cast<uint8_t>(d.result);
  p = set_nz(f, a);
}

void sbc_decimal_nmos(uint8_t& a, uint8_t& p, uint8_t m) {
  const uint8_t result = subtract_decimal_digits(a, m, 1 - (p & FLAG_C));
  // Every flag comes from the binary difference.
  uint8_t binary = a;
  sbc_binary(binary, p, m);
  a = result;
}

void sbc_decimal_cmos(uint8_t& a, uint8_t& p, uint8_t m) {
  const int borrow = 1 - (p & FLAG_C);
  const int low = (a & 0x0F) - (m & 0x0F) - borrow;
  int r = a - m - borrow;
  if (r < 0) r -= 0x60;
  if (low < 0) r -= 0x06;
  // C and V from the binary difference, N and Z from the decimal result.
  uint8_t binary = a;
  sbc_binary(binary, p, m);
  a = static_cast<uint8_t>(r);
  p = set_nz(p, a);
}

void adc_decimal_huc6280(uint8_t& a, uint8_t& p, uint8_t m) {
  const DecimalSum d = add_decimal(a, m, p & FLAG_C);
  a = static_cast<uint8_t>(d.result);
  p = set_nz(with_flag(p, FLAG_C, d.result >= 0x100), a);
}

void sbc_decimal_huc6280(uint8_t& a, uint8_t& p, uint8_t m) {
  const int borrow = 1 - (p & FLAG_C);
  const bool no_borrow = a >= m + borrow;
  a = subtract_decimal_digits(a, m, borrow);
  p = set_nz(with_flag(p, FLAG_C, no_borrow), a);
}

}  // namespace m6502_alu
