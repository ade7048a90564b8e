// The string instructions (INS, OUTS, MOVS, CMPS, STOS, LODS, SCAS) alone
// and after a repeat prefix. The source is at `ea_ds_base` + SI (a segment
// prefix applies), the destination at ES:DI (none does). A repeated form
// loops inside one handler call; MOVS, LODS and STOS may stop between
// elements when the slice runs out and set `ip` back to the instruction's
// first prefix, so that the next slice decodes it again and continues.
#include <cstdint>

#include "machines/cpu286/core.h"

using namespace i286_internal;

namespace {

// SI and DI move by the operand size, down when DF is set.
template <typename T>
inline uint16_t step() {
  return static_cast<uint16_t>((S.flags & I286_DF) ? -static_cast<int>(sizeof(T)) : static_cast<int>(sizeof(T)));
}

inline uint32_t source() { return S.ea_ds_base + S.si; }
inline uint32_t destination() { return S.es_base + S.di; }

template <typename T>
inline T port_in(uint16_t port) {
  if constexpr (sizeof(T) == 1) return S.host.in8(port);
  else return S.host.in16(port);
}
template <typename T>
inline void port_out(uint16_t port, T v) {
  if constexpr (sizeof(T) == 1) S.host.out8(port, v);
  else S.host.out16(port, v);
}

// ---- One element of each instruction (the step is read by the caller) -------

enum Kind { kIns, kOuts, kMovs, kCmps, kStos, kLods, kScas };

template <Kind K, typename T>
inline void element(uint16_t delta) {
  if constexpr (K == kIns) {
    const T v = port_in<T>(S.dx);
    store<T>(destination(), v);
    S.di = static_cast<uint16_t>(S.di + delta);
  } else if constexpr (K == kOuts) {
    const T v = load<T>(source());
    S.si = static_cast<uint16_t>(S.si + delta);
    port_out<T>(S.dx, v);
  } else if constexpr (K == kMovs) {
    store<T>(destination(), load<T>(source()));
    S.si = static_cast<uint16_t>(S.si + delta);
    S.di = static_cast<uint16_t>(S.di + delta);
  } else if constexpr (K == kCmps) {
    const T first = load<T>(source());
    const T second = load<T>(destination());
    sub<T>(first, second);
    S.si = static_cast<uint16_t>(S.si + delta);
    S.di = static_cast<uint16_t>(S.di + delta);
  } else if constexpr (K == kStos) {
    if constexpr (sizeof(T) == 1) store<T>(destination(), AL());
    else store<T>(destination(), S.ax);
    S.di = static_cast<uint16_t>(S.di + delta);
  } else if constexpr (K == kLods) {
    const T v = load<T>(source());
    if constexpr (sizeof(T) == 1) AL() = v;
    else S.ax = v;
    S.si = static_cast<uint16_t>(S.si + delta);
  } else {
    const T v = load<T>(destination());
    if constexpr (sizeof(T) == 1) sub<T>(AL(), v);
    else sub<T>(S.ax, v);
    S.di = static_cast<uint16_t>(S.di + delta);
  }
}

// Clocks: the single instruction, the repeated form's setup and per element.
struct string_clocks {
  int single, setup, element;
  bool may_stop;  // a repeated form that yields when the slice runs out
};
constexpr string_clocks kClocks[] = {
    {5, 5, 4, false},  // INS
    {3, 5, 4, false},  // OUTS
    {5, 5, 4, true},   // MOVS
    {8, 5, 9, false},  // CMPS
    {3, 4, 3, true},   // STOS
    {5, 5, 4, true},   // LODS
    {7, 5, 8, false},  // SCAS
};

template <Kind K, typename T>
void single() {
  charge(kClocks[K].single);
  element<K, T>(step<T>());
}

// Condition 0: until CX is 0; 1: also while ZF is set (REPE); 2: also while
// ZF is clear (REPNE).
template <Kind K, typename T, int Condition>
void repeated() {
  constexpr string_clocks c = kClocks[K];
  charge(c.setup);
  if (S.cx == 0) return;
  const uint16_t delta = step<T>();
  for (;;) {
    element<K, T>(delta);
    S.cx = static_cast<uint16_t>(S.cx - 1);
    charge(c.element);
    if (S.cx == 0) return;
    if constexpr (Condition == 1) {
      if (!(S.flags & I286_ZF)) return;
    } else if constexpr (Condition == 2) {
      if (S.flags & I286_ZF) return;
    }
    if constexpr (c.may_stop) {
      if (S.clocks_left <= 0) {
        // Back to the first prefix byte: this prefix and those before it.
        S.ip = static_cast<uint16_t>(S.ip - (S.prefix_depth + 1));
        return;
      }
    }
  }
}

}  // namespace

namespace i286_internal {

void set_string_ops(i286_table& t) {
  t[0x6C] = single<kIns, uint8_t>;
  t[0x6D] = single<kIns, uint16_t>;
  t[0x6E] = single<kOuts, uint8_t>;
  t[0x6F] = single<kOuts, uint16_t>;
  t[0xA4] = single<kMovs, uint8_t>;
  t[0xA5] = single<kMovs, uint16_t>;
  t[0xA6] = single<kCmps, uint8_t>;
  t[0xA7] = single<kCmps, uint16_t>;
  t[0xAA] = single<kStos, uint8_t>;
  t[0xAB] = single<kStos, uint16_t>;
  t[0xAC] = single<kLods, uint8_t>;
  t[0xAD] = single<kLods, uint16_t>;
  t[0xAE] = single<kScas, uint8_t>;
  t[0xAF] = single<kScas, uint16_t>;
}

void set_repeated_string_ops(i286_table& t, bool repne) {
  t[0x6C] = repeated<kIns, uint8_t, 0>;
  t[0x6D] = repeated<kIns, uint16_t, 0>;
  t[0x6E] = repeated<kOuts, uint8_t, 0>;
  t[0x6F] = repeated<kOuts, uint16_t, 0>;
  t[0xA4] = repeated<kMovs, uint8_t, 0>;
  t[0xA5] = repeated<kMovs, uint16_t, 0>;
  t[0xAA] = repeated<kStos, uint8_t, 0>;
  t[0xAB] = repeated<kStos, uint16_t, 0>;
  t[0xAC] = repeated<kLods, uint8_t, 0>;
  t[0xAD] = repeated<kLods, uint16_t, 0>;
  t[0xA6] = repne ? repeated<kCmps, uint8_t, 2> : repeated<kCmps, uint8_t, 1>;
  t[0xA7] = repne ? repeated<kCmps, uint16_t, 2> : repeated<kCmps, uint16_t, 1>;
  t[0xAE] = repne ? repeated<kScas, uint8_t, 2> : repeated<kScas, uint8_t, 1>;
  t[0xAF] = repne ? repeated<kScas, uint16_t, 2> : repeated<kScas, uint16_t, 1>;
}

}  // namespace i286_internal
