// The shift and rotate groups (0xC0, 0xC1, 0xD0-0xD3): the dispatchers and
// the 64 operation routines of `i286_group_shift`, eight rows (by one or by
// a count; byte or word; register or memory) of ROL, ROR, RCL, RCR, SHL,
// SHR, SHL, SAR. Counts are taken modulo 32; a count of 0 changes nothing
// (a memory operand is still written back). The V30 translates its counts
// first (`v30_shift_count*`) and runs the same routines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "machines/cpu286/core.h"

using namespace i286_internal;

namespace {

// A register (in place) or a linear address.
union shift_operand {
  uint8_t* r8;
  uint16_t* r16;
  uint32_t address;
};
using shift_routine = void (*)(shift_operand, unsigned count);

enum Op { kRol, kRor, kRcl, kRcr, kShl, kShr, kShl6, kSar };

template <typename T>
constexpr unsigned kMsb = kSign<T>;
template <typename T>
constexpr unsigned kMsb1 = kSign<T> >> 1;

inline void set_cf_of(unsigned carry, bool of) {
  S.flags = static_cast<uint16_t>((S.flags & ~I286_CF) | (carry & 1));
  S.overflow = of ? 1 : 0;
}
// The low byte rebuilt from the result, with CF and AF.
template <typename T>
inline void rebuild_low(uint32_t r, unsigned carry, bool af, bool of) {
  set_low_flags(szp<T>(r) | (carry & 1) | (af ? I286_AF : 0));
  S.overflow = of ? 1 : 0;
}

// The operation on a value, count 1-31 (ByCount false: the by-one forms).
template <Op O, typename T, bool ByCount>
T operate(T v, unsigned n) {
  constexpr unsigned bits = kBits<T>;
  constexpr bool word = sizeof(T) == 2;
  const bool of_kept = ByCount && word && n != 1;  // word rotates by more than one keep OF
  const bool old_of = S.overflow != 0;
  if constexpr (O == kRol || O == kRor) {
    const unsigned k = n % bits;
    const uint32_t x = v;
    const T r = static_cast<T>(k == 0 ? x
                               : O == kRol ? (x << k | x >> (bits - k))
                                           : (x >> k | x << (bits - k)));
    const unsigned carry = O == kRol ? (r & 1) : ((r & kMsb<T>) ? 1 : 0);
    const bool of = O == kRol ? (((r & kMsb<T>) != 0) != (carry != 0))
                              : (((r & kMsb<T>) != 0) != ((r & kMsb1<T>) != 0));
    set_cf_of(carry, of_kept ? old_of : of);
    return r;
  } else if constexpr (O == kRcl || O == kRcr) {
    // Through CF over bits + 1 bits.
    const unsigned k = n % (bits + 1);
    const uint32_t mask = (1u << (bits + 1)) - 1;
    uint32_t x = v | (cf() << bits);
    if (k != 0) x = (O == kRcl ? (x << k | x >> (bits + 1 - k)) : (x >> k | x << (bits + 1 - k))) & mask;
    const T r = static_cast<T>(x);
    const unsigned carry = (x >> bits) & 1;
    const bool of = O == kRcl ? (((r & kMsb<T>) != 0) != (carry != 0))
                              : (((r & kMsb<T>) != 0) != ((r & kMsb1<T>) != 0));
    set_cf_of(carry, of_kept ? old_of : of);
    return r;
  } else if constexpr (O == kShl || O == kShl6) {
    const bool af = !(ByCount && word);
    if constexpr (!ByCount) {
      const T r = static_cast<T>(v << 1);
      rebuild_low<T>(r, (v & kMsb<T>) ? 1 : 0, true, ((v & kMsb<T>) != 0) != ((v & kMsb1<T>) != 0));
      return r;
    } else if constexpr (!word) {
      // The 9-bit value of v shifted by the count (at most 10).
      const uint32_t x = (static_cast<uint32_t>(v) << (n < 10 ? n : 10)) & 0x1FF;
      rebuild_low<T>(x, x >> 8, af, ((x >> 8) & 1) != ((x >> 7) & 1));
      return static_cast<T>(x);
    } else {
      const uint32_t x = n > bits ? 0 : static_cast<uint32_t>(v) << n;
      const T r = static_cast<T>(x);
      rebuild_low<T>(r, (x >> bits) & 1, af,
                     n == 1 && (((v & kMsb<T>) != 0) != ((v & kMsb1<T>) != 0)));
      return r;
    }
  } else if constexpr (O == kShr) {
    const bool af = !(ByCount && word);
    const T r = static_cast<T>(n >= bits ? 0 : v >> n);
    const unsigned carry = n > bits ? 0 : (v >> (n - 1)) & 1;
    rebuild_low<T>(r, carry, af, n == 1 && (v & kMsb<T>));
    return r;
  } else {  // SAR
    const bool af = !(ByCount && word);
    using S_t = std::conditional_t<word, int16_t, int8_t>;
    const int32_t sv = static_cast<S_t>(v);
    const T r = static_cast<T>(n >= bits ? (sv < 0 ? -1 : 0) : sv >> n);
    const unsigned carry = n >= bits ? (sv < 0 ? 1 : 0) : (static_cast<uint32_t>(sv) >> (n - 1)) & 1;
    rebuild_low<T>(r, carry, af, false);
    return r;
  }
}

template <typename T>
inline T& reg_of(shift_operand o) {
  if constexpr (sizeof(T) == 1) return *o.r8;
  else return *o.r16;
}

template <Op O, typename T, bool ByCount>
void on_register(shift_operand o, unsigned count) {
  const unsigned n = ByCount ? count % 32 : 1;
  if (n == 0) return;
  T& r = reg_of<T>(o);
  r = operate<O, T, ByCount>(r, n);
}
template <Op O, typename T, bool ByCount>
void on_memory(shift_operand o, unsigned count) {
  const unsigned n = ByCount ? count % 32 : 1;
  const T v = load<T>(o.address);
  store<T>(o.address, n == 0 ? v : operate<O, T, ByCount>(v, n));
}

// Row r, slot s of the table.
template <std::size_t I>
constexpr shift_routine entry() {
  constexpr std::size_t row = I / 8;
  constexpr Op op = I % 8 == static_cast<std::size_t>(kShl6) ? kShl : static_cast<Op>(I % 8);
  constexpr bool by_count = row >= 4;
  constexpr bool word = (row & 2) != 0;
  constexpr bool memory = (row & 1) != 0;
  if constexpr (word) {
    if constexpr (memory) return on_memory<op, uint16_t, by_count>;
    else return on_register<op, uint16_t, by_count>;
  } else {
    if constexpr (memory) return on_memory<op, uint8_t, by_count>;
    else return on_register<op, uint8_t, by_count>;
  }
}
template <std::size_t... I>
constexpr std::array<shift_routine, 64> make_group(std::index_sequence<I...>) {
  return {entry<I>()...};
}

}  // namespace

// Eight rows: by one (byte reg, byte mem, word reg, word mem), then by a
// count in the same order; within a row by the reg field.
const std::array<shift_routine, 64> i286_group_shift = make_group(std::make_index_sequence<64>());

// The V30 reduces counts before the shift: by 16 (RCL, RCR: by 9 or 17),
// keeping 1-16 (1-9, 1-17) for every nonzero count.
template <unsigned Modulus>
constexpr std::array<uint8_t, 256> make_v30_count() {
  std::array<uint8_t, 256> t{};
  for (unsigned n = 1; n < 256; ++n) t[n] = static_cast<uint8_t>((n - 1) % Modulus + 1);
  return t;
}
constexpr std::array<uint8_t, 256> v30_shift_count = make_v30_count<16>();
constexpr std::array<uint8_t, 256> v30_shift_count_rc8 = make_v30_count<9>();
constexpr std::array<uint8_t, 256> v30_shift_count_rc16 = make_v30_count<17>();

namespace {

enum CountFrom { kOne, kCl, kImmediate };

template <typename T, CountFrom C, bool V30>
void shift_dispatch() {
  const uint8_t m = fetch8();
  const int slot = (m >> 3) & 7;
  const bool memory = !is_register(m);
  shift_operand o;
  if (memory) o.address = ea_linear[m]();
  else if constexpr (sizeof(T) == 1) o.r8 = reg8_by_rm[m];
  else o.r16 = reg16_by_rm[m];
  unsigned count = 1;
  if constexpr (C == kCl) count = *reg8_by_rm[1];
  else if constexpr (C == kImmediate) count = fetch8();
  unsigned charged = count;  // 0xD2/0xD3 charge the untranslated CL
  if constexpr (V30) {
    const auto& table = slot == 2 || slot == 3 ? (sizeof(T) == 1 ? v30_shift_count_rc8 : v30_shift_count_rc16)
                                               : v30_shift_count;
    count = table[count];
    if constexpr (C == kImmediate) charged = count;
  }
  if constexpr (C == kOne) charge(memory ? 7 : 2);
  else charge(static_cast<int>((memory ? 8 : 5) + charged));
  const std::size_t row = (C == kOne ? 0 : 4) + (sizeof(T) == 2 ? 2 : 0) + (memory ? 1 : 0);
  i286_group_shift[row * 8 + static_cast<std::size_t>(slot)](o, count);
}

}  // namespace

namespace i286_internal {

void set_shift_ops(i286_table& t) {
  t[0xC0] = shift_dispatch<uint8_t, kImmediate, false>;
  t[0xC1] = shift_dispatch<uint16_t, kImmediate, false>;
  t[0xD0] = shift_dispatch<uint8_t, kOne, false>;
  t[0xD1] = shift_dispatch<uint16_t, kOne, false>;
  t[0xD2] = shift_dispatch<uint8_t, kCl, false>;
  t[0xD3] = shift_dispatch<uint16_t, kCl, false>;
}

void set_v30_shift_ops(i286_table& t) {
  t[0xC0] = shift_dispatch<uint8_t, kImmediate, true>;
  t[0xC1] = shift_dispatch<uint16_t, kImmediate, true>;
  t[0xD2] = shift_dispatch<uint8_t, kCl, true>;
  t[0xD3] = shift_dispatch<uint16_t, kCl, true>;
}

}  // namespace i286_internal
