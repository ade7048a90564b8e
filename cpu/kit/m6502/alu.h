// Flag and arithmetic helpers of the 6502 family, shared by the NMOS 6502, the
// 65C02 and the HuC6280 interpreters.
//
// The helpers work on the accumulator-like operand and the status byte passed
// in, so each core keeps its registers where it likes. Binary arithmetic is
// inline; the decimal-mode forms, taken only with D set, live in alu.cpp.
#pragma once

#include <cstdint>

namespace m6502_alu {

// Status register bits.
inline constexpr uint8_t FLAG_C = 0x01;  // carry
inline constexpr uint8_t FLAG_Z = 0x02;  // zero
inline constexpr uint8_t FLAG_I = 0x04;  // interrupt disable
inline constexpr uint8_t FLAG_D = 0x08;  // decimal mode
inline constexpr uint8_t FLAG_B = 0x10;  // break: set only in the copy BRK/PHP push
inline constexpr uint8_t FLAG_R = 0x20;  // 6502: always reads 1; HuC6280: T (memory operation)
inline constexpr uint8_t FLAG_V = 0x40;  // overflow
inline constexpr uint8_t FLAG_N = 0x80;  // negative

// N and Z from a result.
inline uint8_t set_nz(uint8_t p, uint8_t value) {
  return static_cast<uint8_t>((p & ~(FLAG_N | FLAG_Z)) | (value & FLAG_N) | (value ? 0 : FLAG_Z));
}

// A + M + C in binary: N, V, Z, C.
inline void adc_binary(uint8_t& a, uint8_t& p, uint8_t m) {
  const unsigned sum = a + m + (p & FLAG_C);
  const uint8_t r = static_cast<uint8_t>(sum);
  uint8_t f = static_cast<uint8_t>(p & ~(FLAG_C | FLAG_V));
  if (sum > 0xFF) f |= FLAG_C;
  if ((~(a ^ m) & (a ^ r)) & 0x80) f |= FLAG_V;
  a = r;
  p = set_nz(f, r);
}

// A - M - !C in binary: N, V, Z, C (C set when no borrow).
inline void sbc_binary(uint8_t& a, uint8_t& p, uint8_t m) {
  adc_binary(a, p, static_cast<uint8_t>(~m));
}

// Decimal-mode ADC and SBC. The NMOS 6502 takes Z from the binary sum and N
// and V from the sum before the high digit is adjusted (ADC), or all flags
// from the binary difference (SBC). The 65C02 gives valid N and Z for the
// decimal result; its V follows the NMOS rule for ADC and the binary
// difference for SBC. Non-BCD digits give the values the silicon gives for
// them.
void adc_decimal_nmos(uint8_t& a, uint8_t& p, uint8_t m);
void sbc_decimal_nmos(uint8_t& a, uint8_t& p, uint8_t m);
void adc_decimal_cmos(uint8_t& a, uint8_t& p, uint8_t m);
void sbc_decimal_cmos(uint8_t& a, uint8_t& p, uint8_t m);
// The HuC6280: N and Z from the decimal result, C as the other parts, V left
// alone; its subtraction adjusts each digit on its own (a borrow out of the
// low digit takes 6 from that digit only), as the NMOS part's does.
void adc_decimal_huc6280(uint8_t& a, uint8_t& p, uint8_t m);
void sbc_decimal_huc6280(uint8_t& a, uint8_t& p, uint8_t m);

// CMP/CPX/CPY: N, Z, C of reg - m.
inline void compare(uint8_t& p, uint8_t reg, uint8_t m) {
  const unsigned diff = static_cast<unsigned>(reg) - m;
  uint8_t f = static_cast<uint8_t>(p & ~FLAG_C);
  if (reg >= m) f |= FLAG_C;
  p = set_nz(f, static_cast<uint8_t>(diff));
}

// BIT: N and V from the operand, Z from A & M.
inline void bit(uint8_t& p, uint8_t a, uint8_t m) {
  p = static_cast<uint8_t>((p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) | ((a & m) ? 0 : FLAG_Z));
}

// Shifts and rotates: the new value, with N, Z and C set.
inline uint8_t asl(uint8_t& p, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v << 1);
  p = set_nz(static_cast<uint8_t>((p & ~FLAG_C) | (v >> 7)), r);
  return r;
}
inline uint8_t lsr(uint8_t& p, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v >> 1);
  p = set_nz(static_cast<uint8_t>((p & ~FLAG_C) | (v & 1)), r);
  return r;
}
inline uint8_t rol(uint8_t& p, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>((v << 1) | (p & FLAG_C));
  p = set_nz(static_cast<uint8_t>((p & ~FLAG_C) | (v >> 7)), r);
  return r;
}
inline uint8_t ror(uint8_t& p, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>((v >> 1) | ((p & FLAG_C) << 7));
  p = set_nz(static_cast<uint8_t>((p & ~FLAG_C) | (v & 1)), r);
  return r;
}

}  // namespace m6502_alu
