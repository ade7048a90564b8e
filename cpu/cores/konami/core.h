// Module state of the Konami core and the helpers its files share: operand
// fetches, 16-bit memory accesses and the two stacks. Internal to the core.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpumem.h"

// konami.cpp: the one processor's state.
extern konami_context konami_ctx;
extern uint32_t konami_effective_address;  // of the current memory operand
extern int32_t konami_icount;              // cycles left in the running execute call

// konami.cpp: takes FIRQ or IRQ when a line is asserted and its mask is clear.
void konami_check_irq_lines();

// decode.cpp: the opcode routines (memory forms lead to the post-byte decoder).
using konami_routine = void (*)();
extern const std::array<konami_routine, 256> konami_main_table;
extern const std::array<konami_routine, 256> konami_indexed_table;
extern const std::array<konami_routine, 256> konami_direct_table;
extern const std::array<konami_routine, 256> konami_extended_table;
void konami_decode_postbyte();

// cycles.cpp: base cycles by opcode, charged after the routine.
extern const uint8_t konami_cycles[256];

namespace konami_detail {

inline konami_context& ctx = konami_ctx;

// ---- Instruction stream --------------------------------------------------------

inline uint8_t fetch8() {
  const uint8_t v = cpumem_fetch_arg8(ctx.pc.w);
  ++ctx.pc.w;
  return v;
}

inline uint16_t fetch16() {
  const uint8_t hi = fetch8();
  return static_cast<uint16_t>((hi << 8) | fetch8());
}

// ---- Data memory -----------------------------------------------------------------
// Every address is taken modulo 65,536: a word at 0xFFFF takes its low byte
// from 0x0000, as the processor's 16-bit address bus wraps.

inline uint8_t read8(uint32_t address) { return cpumem_read8(address & 0xFFFF); }
inline void write8(uint32_t address, uint8_t v) { cpumem_write8(address & 0xFFFF, v); }

inline uint16_t read16(uint32_t address) {
  const uint8_t hi = read8(address);
  return static_cast<uint16_t>((hi << 8) | read8(address + 1));
}

// High byte first, at the address; the low byte at the address plus one.
inline void write16(uint32_t address, uint16_t v) {
  write8(address, static_cast<uint8_t>(v >> 8));
  write8(address + 1, static_cast<uint8_t>(v));
}

// ---- Stacks (S or U) --------------------------------------------------------------
// A push decrements the pointer and writes at the new value; a word goes low
// byte first so that it lies big-endian. A pull reads and then increments.

inline void push8(konami_cell& sp, uint8_t v) {
  --sp.w;
  write8(sp.w, v);
}
inline void push16(konami_cell& sp, uint16_t v) {
  push8(sp, static_cast<uint8_t>(v));
  push8(sp, static_cast<uint8_t>(v >> 8));
}
inline uint8_t pull8(konami_cell& sp) {
  const uint8_t v = read8(sp.w);
  ++sp.w;
  return v;
}
inline uint16_t pull16(konami_cell& sp) {
  const uint8_t hi = pull8(sp);
  return static_cast<uint16_t>((hi << 8) | pull8(sp));
}

// The entire state, as IRQ and NMI entries stack it: PC, U, Y, X, DP, B, A,
// CC, which leaves CC at the lowest address.
inline void push_entire_state() {
  konami_cell& s = ctx.s;
  push16(s, ctx.pc.w);
  push16(s, ctx.u.w);
  push16(s, ctx.y.w);
  push16(s, ctx.x.w);
  push8(s, ctx.dp.h);
  push8(s, ctx.d.l);
  push8(s, ctx.d.h);
  push8(s, ctx.cc);
}

}  // namespace konami_detail
