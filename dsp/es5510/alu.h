// Inside the ES5510: the ALU operations with their flags, the routing and
// RAM-control tables of the instruction word, and the internal-register
// reads and writes, shared by the word-by-word interpreter (interpret.cpp),
// the decoder (decode.cpp) and the decoded program's loop (execute.cpp).
// The register access is written once over the state it works on: the
// object itself, or the loop's local copy of the same fields.
// Included only by the core's own sources.
#pragma once

#include <cstdint>

#include "dsp/es5510/es5510.h"

// The step loop of execute.cpp keeps its state in a local that must not
// leave registers: what it calls with that state is always inlined.
#define ES5510_INLINE inline __attribute__((always_inline))

namespace es5510 {

using Dest = ES5510::Dest;
using Access = ES5510::Access;

inline constexpr uint32_t k24 = 0xFFFFFF;
inline constexpr uint32_t kSign = 0x800000;
inline constexpr uint32_t kMinValue = 0xFF800000u;
inline constexpr uint32_t kMaxValue = 0x7FFFFFu;
inline constexpr uint64_t k48 = 0xFFFFFFFFFFFFull;
inline constexpr int64_t kMac48Min = -(int64_t(1) << 47);
inline constexpr int64_t kMac48Max = (int64_t(1) << 47) - 1;

// Routing select: where the ALU's first operand comes from, where its result
// goes, and the same for the multiplier.
struct Route {
  bool alu_from_delay;
  Dest alu_dest;
  bool mul_from_delay;
  Dest mul_dest;
};
inline constexpr Dest R = Dest::Register, Q = Dest::Queue, B = Dest::Both;
inline constexpr Route kRoutes[16] = {
    {false, R, false, R}, {false, R, false, Q}, {false, R, false, B}, {false, R, true, R},
    {false, R, true, B},  {false, Q, false, R}, {false, Q, true, R},  {false, B, false, R},
    {false, B, true, R},  {true, R, false, R},  {true, R, false, Q},  {true, R, false, B},
    {true, R, true, R},   {true, R, true, B},   {true, B, false, R},  {true, B, true, R},
};

// RAM control: access kind and space.
enum class Space : uint8_t { Delay, TableA, TableB, Io };
struct RamMode {
  Access kind;
  Space space;
};
inline constexpr RamMode kRamModes[8] = {
    {Access::Read, Space::Delay},  {Access::Write, Space::Delay}, {Access::Read, Space::TableA},
    {Access::Write, Space::TableA}, {Access::Read, Space::TableB}, {Access::Dump, Space::Delay},
    {Access::Read, Space::Io},     {Access::Write, Space::Io},
};

// What a fetch past the 160 program words gives: every register field names
// constant 0 (whose writes are ignored), the ALU moves it, the multiplier
// accumulates 0 and the memory access is an I/O read, so the word changes
// nothing but DelayIn.
inline constexpr uint64_t kEmptyWord = word(255, 255, 255, 255, MOV, 0, false, true, 6);

inline bool is_two_operand(uint8_t op) { return op <= XOR; }

inline uint8_t bit23(uint32_t v) { return uint8_t((v >> 23) & 1); }

inline int64_t signed24(uint32_t v) { return int32_t(v << 8) >> 8; }

inline int64_t sign_extend48(uint64_t v) { return int64_t(v << 16) >> 16; }

// The additions: s = p + q in 32 bits, flags from s.
ES5510_INLINE uint32_t add_flags(uint32_t p, uint32_t q, uint8_t& ccr) {
  static_assert(ES5510::kFlagN == 1 << 7 && ES5510::kFlagC == 1 << 6 && ES5510::kFlagV == 1 << 5 &&
                ES5510::kFlagLT == 1 << 4 && ES5510::kFlagZ == 1 << 3);
  constexpr uint8_t kAll = ES5510::kFlagN | ES5510::kFlagC | ES5510::kFlagV | ES5510::kFlagLT | ES5510::kFlagZ;
  const uint32_t s = p + q;
  const uint32_t n = (s >> 23) & 1;
  const uint32_t c = (s >> 24) & 1;
  const uint32_t v = ((~(p ^ q) & (p ^ s)) >> 23) & 1;  // p and q of one sign, s of the other
  const uint32_t z = s == 0;
  ccr = uint8_t((ccr & ~kAll) | n << 7 | c << 6 | v << 5 | (n ^ v) << 4 | z << 3);
  return s;
}

// A saturating addition: on overflow the extreme of a's sign.
ES5510_INLINE uint32_t add_saturating(uint32_t a, uint32_t q, uint8_t& ccr) {
  const uint32_t sum = add_flags(a, q, ccr);
  const uint32_t limit = (a & kSign) ? kMinValue : kMaxValue;
  return (ccr & ES5510::kFlagV) ? limit : sum & k24;
}

inline uint32_t negate24(uint32_t b) { return (0u - b) & k24; }

ES5510_INLINE uint32_t shift_left(uint32_t x, int n, uint8_t& ccr) {
  const uint32_t r = x << n;
  if (bit23(r) != bit23(x)) {
    ccr |= ES5510::kFlagV;
    return (x & kSign) ? kMinValue : kMaxValue;
  }
  ccr &= uint8_t(~ES5510::kFlagV);
  return r;
}

// One ALU operation on operands a, b (x = a for the one-operand ones).
ES5510_INLINE uint32_t alu(uint8_t op, uint32_t a, uint32_t b, uint8_t& ccr) {
  switch (op) {
    case ADD: return add_saturating(a, b, ccr);
    case SUB: return add_saturating(a, negate24(b), ccr);
    case ADDU: return add_flags(a, b, ccr) & k24;
    case SUBU: return add_flags(a, negate24(b), ccr) & k24;
    case CMP: add_flags(a, negate24(b), ccr); return a;
    case AND: return a & b;
    case OR: return a | b;
    case XOR: return a ^ b;
    case ABS: return (a & kSign) ? a ^ k24 : a;
    case MOV: return a;
    case ASL2: return shift_left(a, 2, ccr);
    case ASL8: return shift_left(a, 8, ccr);
    case LS15: return (a & 0xFF) << 15;
    case DIFF: return add_flags(kMaxValue, negate24(a), ccr) & k24;
    case ASR: return (a & kSign) | uint32_t(int32_t(a) >> 1);
    default: return 0;  // END
  }
}

// ---- internal registers -----------------------------------------------------------
// S has the register fields of ES5510 under their names (Serial may be a
// pointer to the channels, GeneralRegisters to the register file).

// Memory size: n = the run of ones from bit 0. Addresses keep their upper
// 24 - n bits and step by 2^n.
template <class S>
ES5510_INLINE void set_memory_size(S& s, uint32_t value) {
  int n = 0;
  while (n < 24 && ((value >> n) & 1)) ++n;
  s.MemShift = uint8_t(n);
  s.MemHighMask = ~(k24 >> (24 - n)) & k24;
  s.MemIncrement = 1u << n;
}

template <class S>
ES5510_INLINE uint32_t read_register(const S& s, uint32_t reg) {
  reg &= 0xFF;
  if (reg < uint32_t(ES5510::kRegisters)) return s.GeneralRegisters[reg];
  if (reg >= ES5510::kSer0R && reg < ES5510::kSer0R + ES5510::kSerialChannels)
    return uint32_t(int32_t(s.Serial[reg - ES5510::kSer0R]) * 256);
  const bool negative = s.MacAccumulator < 0;
  switch (reg) {
    case ES5510::kMacL:
      if (s.MacSaturated) return negative ? k24 : 0;
      return uint32_t(s.MacAccumulator) & k24;
    case ES5510::kMacH:
      if (s.MacSaturated) return negative ? kMinValue : kMaxValue;
      return uint32_t(s.MacAccumulator >> 24) & k24;
    case ES5510::kDil: return uint32_t(s.DelayIn);
    case ES5510::kDlength: return s.DelayLength;
    case ES5510::kAbase: return s.ABASE;
    case ES5510::kBbase: return s.BBASE;
    case ES5510::kDbase: return s.DBASE;
    case ES5510::kSigreg: return s.SignalRegister;
    case ES5510::kCcr: return uint32_t(int32_t(int8_t(s.CCR)));
    case ES5510::kCmr: return uint32_t(int32_t(int8_t(s.CMR)));
    case ES5510::kMinusOne: return k24;
    case ES5510::kMin: return kMinValue;
    case ES5510::kMax: return kMaxValue;
    default: return 0;
  }
}

template <class S>
ES5510_INLINE void write_register(S& s, uint32_t reg, uint32_t value) {
  reg &= 0xFF;
  value &= k24;
  if (reg < uint32_t(ES5510::kRegisters)) {
    s.GeneralRegisters[reg] = value;
    return;
  }
  if (reg >= ES5510::kSer0R && reg < ES5510::kSer0R + ES5510::kSerialChannels) {
    s.Serial[reg - ES5510::kSer0R] = int16_t(value >> 8);
    return;
  }
  switch (reg) {
    case ES5510::kMacL:
      s.MacAccumulator = sign_extend48((uint64_t(s.MacAccumulator) & ~uint64_t(k24) & k48) | value);
      break;
    case ES5510::kMacH:
      s.MacAccumulator = sign_extend48((uint64_t(value) << 24) | (uint64_t(s.MacAccumulator) & k24));
      s.MacSaturated = false;
      break;
    case ES5510::kDil: set_memory_size(s, value); break;
    case ES5510::kDlength: s.DelayLength = value; break;
    case ES5510::kAbase: s.ABASE = value; break;
    case ES5510::kBbase: s.BBASE = value; break;
    case ES5510::kDbase: s.DBASE = value; break;
    case ES5510::kSigreg: s.SignalRegister = value; break;
    case ES5510::kCcr: s.CCR = uint8_t(value); break;
    case ES5510::kCmr: s.CMR = uint8_t(value); break;
    default: break;
  }
}

// ---- delay-memory addresses ---------------------------------------------------------

template <class S>
ES5510_INLINE uint32_t delay_address(const S& s, uint32_t o) {
  const uint64_t ring = uint64_t(s.DelayLength) + s.MemIncrement;
  uint64_t x = uint64_t(s.DBASE) + o;
  if (x >= ring) x %= ring;  // the division only where the sum passes the ring
  const uint32_t a = uint32_t(x) & s.MemHighMask;
  // With fewer than four address bits dropped an address can reach past the
  // one million words: it wraps inside the memory.
  return (a >> s.MemShift) & (ES5510::kDelayWords - 1);
}

template <class S>
ES5510_INLINE uint32_t table_address(const S& s, uint32_t base, uint32_t o) {
  return (((base + o) & s.MemHighMask) >> s.MemShift) & (ES5510::kDelayWords - 1);
}

}  // namespace es5510
