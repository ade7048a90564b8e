// Private to the MN10200 interpreter: the active context, memory access,
// flag helpers and the entry points shared by its files.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/mn10200/mn10200.h"

namespace mn10200 {

// PSW: the 16-bit result flags in bits 0-3, the 24-bit ones in 4-7, the
// interrupt mask level in 8-10 and the interrupt enable in 11.
enum : uint16_t {
  PSW_Z = 0x0001,
  PSW_N = 0x0002,
  PSW_C = 0x0004,
  PSW_V = 0x0008,
  PSW_ZX = 0x0010,
  PSW_NX = 0x0020,
  PSW_CX = 0x0040,
  PSW_VX = 0x0080,
  PSW_IM = 0x0700,
  PSW_IE = 0x0800,
  PSW_FLAGS = 0x00FF,
};

inline constexpr uint32_t MASK24 = 0xFFFFFF;
inline constexpr uint32_t RESET_ADDRESS = 0x080000;
inline constexpr uint32_t INTERRUPT_ADDRESS = 0x080008;
inline constexpr int INTERRUPT_CYCLES = 7;

extern mn10200_context ctx;

inline uint32_t sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int8_t>(v)) & MASK24; }
inline uint32_t sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int16_t>(v)) & MASK24; }

// ---- Memory (little-endian) ------------------------------------------------------
inline uint32_t read8(uint32_t a) { return cpumem_read8(a & MASK24); }
inline uint32_t read16(uint32_t a) {
  a &= MASK24;
  if (a & 1) return read8(a) | read8(a + 1) << 8;
  return cpumem_read16(a);
}
inline uint32_t read24(uint32_t a) { return read16(a) | read8(a + 2) << 16; }
inline void write8(uint32_t a, uint32_t v) { cpumem_write8(a & MASK24, static_cast<uint8_t>(v)); }
inline void write16(uint32_t a, uint32_t v) {
  a &= MASK24;
  if (a & 1) {
    write8(a, v);
    write8(a + 1, v >> 8);
    return;
  }
  cpumem_write16(a, static_cast<uint16_t>(v));
}
inline void write24(uint32_t a, uint32_t v) {
  write16(a, v);
  write8(a + 2, v >> 16);
}

// Instruction bytes.
inline uint32_t fetch8(mn10200_context& c) {
  const uint32_t b = cpumem_fetch_arg8(c.pc);
  c.pc = (c.pc + 1) & MASK24;
  return b;
}
inline uint32_t fetch16(mn10200_context& c) {
  const uint32_t lo = fetch8(c);
  return lo | fetch8(c) << 8;
}
inline uint32_t fetch24(mn10200_context& c) {
  const uint32_t lo = fetch16(c);
  return lo | fetch8(c) << 16;
}

// The stack holds a return address as four bytes.
inline void push_pc(mn10200_context& c, uint32_t pc) {
  c.a[3] = (c.a[3] - 4) & MASK24;
  write24(c.a[3], pc);
  write8(c.a[3] + 3, 0);
}
inline uint32_t pop_pc(mn10200_context& c) {
  const uint32_t pc = read24(c.a[3]);
  c.a[3] = (c.a[3] + 4) & MASK24;
  return pc;
}

// instructions.cpp: the execute loop (mn10200.cpp's execute).
int execute(int cycles);
// execute.cpp: after an instruction that left PC where it began, `turn`
// cycles: the turns of a plain branch to itself left in the run, counted at
// once.
void idle_turns(mn10200_context& c, int turn);

// onchip.cpp
void onchip_reset(mn10200_context& c);
// After a change of a group control register: the ready set and group.
void update_ready(mn10200_context& c);
// The group the processor takes before its next instruction: NMI (0) first;
// then, with IE set, the ready group when its level is below the PSW's
// mask. -1 none.
inline int pending_group(const mn10200_context& c) {
  if (c.nmi_pending) return 0;
  if (!c.ready || !(c.psw & PSW_IE) || c.ready_level >= ((c.psw & PSW_IM) >> 8)) return -1;
  return c.ready_group;
}
void accept_interrupt(mn10200_context& c, int group);
void set_line(mn10200_context& c, int line, int state);
void tick_timers(mn10200_context& c, int cycles);
// Cycles until the count of a running timer that underflows (INT64_MAX with
// none running): ticks of fewer cycles raise no request.
int64_t cycles_to_underflow(const mn10200_context& c);
inline bool timers_running(const mn10200_context& c) { return c.timers_on != 0; }

}  // namespace mn10200
