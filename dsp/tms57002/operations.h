// Inside the TMS57002: the operand addressing that the decoder and every
// memory-operand operation share, the multiplier-output arithmetic, and the
// decoded variants of the category-1 operations and category-2 stores and
// transfers (operations.cpp). Included only by the core's own sources.
#pragma once

#include <cstdint>

#include "dsp/tms57002/tms57002.h"

namespace tms57002 {

// Pointer increments of an end step.
enum : uint16_t { kIncCA = 1, kIncID = 2 };

// The memory operands an operation has.
enum : uint8_t { kNoOperand = 0, kDataOperand = 1, kCoefOperand = 2 };

// How a category-1/2 word's bits 10-7 address the operands an operation
// has, and the increments that asks for. Bit 10 picks the operand that may
// be direct (clear: the data word, set: the coefficient), bit 8 makes it
// direct; a data word through ID steps ID by bit 7 (bit 10 clear) or bit 9
// (set), a coefficient through CA steps CA by bit 9 (bit 10 clear) or bit 7.
struct Addressing {
  bool data_direct = false;
  bool coef_direct = false;
  uint16_t increments = 0;
};

constexpr Addressing addressing_of(uint32_t w, uint8_t operands) {
  const bool select = (w >> 10) & 1, direct = (w >> 8) & 1;
  const bool bit9 = (w >> 9) & 1, bit7 = (w >> 7) & 1;
  Addressing a;
  if (operands & kDataOperand) {
    a.data_direct = !select && direct;
    if (!a.data_direct && (select ? bit9 : bit7)) a.increments |= kIncID;
  }
  if (operands & kCoefOperand) {
    a.coef_direct = select && direct;
    if (!a.coef_direct && (select ? bit7 : bit9)) a.increments |= kIncCA;
  }
  return a;
}

// Step code of the word's category-1 operation, or of its category-2
// pre-operation among the stores, pointer loads and transfers, for the modes
// of st1; 0 when the word has none. The operands' increments are merged
// into `increments`.
uint16_t category1_step(uint32_t w, uint32_t st1, uint16_t& increments);
uint16_t pre_operation_step(uint32_t w, uint32_t st1, uint16_t& increments);

// The variants, by step code - kCategory1Base.
using OperationFn = void (*)(TMS57002& core, uint8_t param);
extern const OperationFn* const kOperations;

// ---- multiplier output ----------------------------------------------------------------

// Bits hi..lo of v all zeros or all ones.
constexpr bool bits_equal(uint64_t v, int hi, int lo) {
  const uint64_t m = (uint64_t(1) << (hi - lo + 1)) - 1;
  const uint64_t f = (v >> lo) & m;
  return f == 0 || f == m;
}

inline constexpr int64_t kMacMin = -(int64_t(1) << 47);
inline constexpr int64_t kMacMax = (int64_t(1) << 47) - 1;

// Addend and kept bits of each MacRound value; 5-7 act as 0.
struct Rounding {
  uint64_t addend;
  uint64_t mask;
};
inline constexpr Rounding kRounding[8] = {
    {0, ~uint64_t(0)},          {0x8000, ~uint64_t(0xFFFF)},
    {0x800000, ~uint64_t(0xFFFFFF)}, {0x20000, ~uint64_t(0x3FFFF)},
    {0x80000000, ~uint64_t(0xFFFFFFFF)}, {0, ~uint64_t(0)},
    {0, ~uint64_t(0)},          {0, ~uint64_t(0)},
};

// The rounded multiplier output of x (MacDelay2) for MacOutShift `shift`
// and MacRound `round`: overflow of the 48-bit range sets MacOverflow in
// st1 and, with `saturate`, gives the limit by bit 51. The shifts wrap as
// unsigned 64-bit values.
inline int64_t mac_rounded(int64_t x, uint32_t shift, uint32_t round, bool saturate, uint32_t& st1) {
  const Rounding& k = kRounding[round & 7];
  const uint64_t u = uint64_t(x);
  uint64_t r = 0;
  bool overflow = false;
  switch (shift & 3) {
    case 0: r = u; overflow = !bits_equal(u, 51, 47); break;
    case 1: r = u << 2; overflow = !bits_equal(u, 51, 45); break;
    case 2: r = u << 4; overflow = !bits_equal(u, 51, 43); break;
    default: r = uint64_t(x >> 8); break;
  }
  r = (r + k.addend) & k.mask;
  overflow = overflow || !bits_equal(r, 51, 47);
  if (!overflow) return int64_t(r);
  st1 |= TMS57002::kMacOverflow;
  if (!saturate) return int64_t(r);
  return ((r >> 51) & 1) ? kMacMin : kMacMax;
}

// The plain multiplier output: x itself, tested as MacOutShift says.
inline int64_t mac_plain(int64_t x, uint32_t shift, bool saturate, uint32_t& st1) {
  static constexpr int kLowBit[4] = {47, 45, 43, 0};
  shift &= 3;
  if (shift == 3 || bits_equal(uint64_t(x), 51, kLowBit[shift])) return x;
  st1 |= TMS57002::kMacOverflow;
  if (!saturate) return x;
  return ((uint64_t(x) >> 51) & 1) ? kMacMin : kMacMax;
}

}  // namespace tms57002
