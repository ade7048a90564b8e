// The bus side that the 8-bit kit processors share: bytes through the CPU
// environment, and words as two byte accesses (a word may cross a page) in
// the processor's byte order, for data and for the operand bytes after an
// opcode. A core's private header brings in the set for its byte order with
// a using-directive; everything is inline, so the instructions compile to
// the same accesses as when each core spelled them out.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"

namespace cpu_kit_bus {

inline uint8_t rd(uint16_t a) { return cpumem_read8(a); }
inline void wr(uint16_t a, uint8_t v) { cpumem_write8(a, v); }

// Operand bytes at the context's 16-bit `pc`, which steps past them.
template <class Context>
uint8_t arg8(Context& r) {
  return cpumem_fetch_arg8(r.pc++);
}

}  // namespace cpu_kit_bus

// High byte first (Motorola order).
namespace cpu_kit_bus_be {

using cpu_kit_bus::arg8;
using cpu_kit_bus::rd;
using cpu_kit_bus::wr;

inline uint16_t rd16(uint16_t a) { return static_cast<uint16_t>((rd(a) << 8) | rd(static_cast<uint16_t>(a + 1))); }
inline void wr16(uint16_t a, uint16_t v) {
  wr(a, static_cast<uint8_t>(v >> 8));
  wr(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v));
}
template <class Context>
uint16_t arg16(Context& r) {
  const uint8_t hi = arg8(r);
  return static_cast<uint16_t>((hi << 8) | arg8(r));
}

}  // namespace cpu_kit_bus_be

// The processor object of an 8-bit core whose context keeps PC and SP in
// 16-bit register pairs (`pc.w`, `sp.w`) and whose words are low byte first
// (the 8080 line): the context, the cycle counter, and the operand fetches,
// words and descending word stack that its instructions call.
template <class Context>
struct cpu_kit_pair_core {
  Context c{};
  int32_t icount = 0;

  uint8_t fetch8() { return cpumem_fetch_arg8(c.pc.w++); }
  uint16_t fetch16() {
    const uint8_t l = fetch8();
    return static_cast<uint16_t>(l | (fetch8() << 8));
  }
  static uint8_t rd8(uint16_t a) { return cpumem_read8(a); }
  static void wr8(uint16_t a, uint8_t v) { cpumem_write8(a, v); }
  static uint16_t rd16(uint16_t a) { return static_cast<uint16_t>(rd8(a) | (rd8(static_cast<uint16_t>(a + 1)) << 8)); }
  static void wr16(uint16_t a, uint16_t v) {
    wr8(a, static_cast<uint8_t>(v));
    wr8(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
  }
  void push(uint16_t v) {
    c.sp.w = static_cast<uint16_t>(c.sp.w - 2);
    wr16(c.sp.w, v);
  }
  uint16_t pop() {
    const uint16_t v = rd16(c.sp.w);
    c.sp.w = static_cast<uint16_t>(c.sp.w + 2);
    return v;
  }
};
