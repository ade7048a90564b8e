// Private to the HuC6280 interpreter: the active context, the mapped bus,
// zero page and stack, interrupt bookkeeping.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "cpu/kit/m6502/alu.h"

namespace h6280_core {

using namespace m6502_alu;

inline constexpr uint8_t FLAG_T = FLAG_R;  // bit 5: the next ALU op works on zero page [X]

inline h6280_context cpu{};
inline int32_t icount = 0;
// Clocks taken by the instruction (and interrupt entry) now running; the
// timer counts these, whatever a handler does to the remaining-cycle counter.
inline int32_t spent = 0;

using op_fn = void (*)();
extern const std::array<op_fn, 256> ops;
extern const std::array<uint8_t, 256> cycles;

// Vectors (logical addresses in the page MPR7 maps).
inline constexpr uint16_t VECTOR_IRQ2 = 0xFFF6;  // also BRK
inline constexpr uint16_t VECTOR_IRQ1 = 0xFFF8;
inline constexpr uint16_t VECTOR_TIMER = 0xFFFA;
inline constexpr uint16_t VECTOR_NMI = 0xFFFC;
inline constexpr uint16_t VECTOR_RESET = 0xFFFE;

// Zero page and stack are logical pages 0x20 and 0x21 (in the 8 KB page MPR1
// maps, normally the work RAM).
inline constexpr uint16_t ZERO_PAGE = 0x2000;
inline constexpr uint16_t STACK_PAGE = 0x2100;

// Table cycles, scaled to fast-clock cycles by the speed mode.
inline void add_cycles(int n) {
  const int32_t clocks = n << cpu.clock_shift;
  icount -= clocks;
  spent += clocks;
}

// ---- Bus ----------------------------------------------------------------------

inline uint32_t physical(uint16_t logical) {
  return (static_cast<uint32_t>(cpu.mpr[logical >> 13]) << 13) | (logical & 0x1FFF);
}
inline uint8_t read(uint16_t address) { return cpumem_read8(physical(address)); }
inline void write(uint16_t address, uint8_t value) { cpumem_write8(physical(address), value); }
inline uint16_t read16(uint16_t address) {
  return static_cast<uint16_t>(read(address) | (read(static_cast<uint16_t>(address + 1)) << 8));
}
inline uint8_t read_zp(uint8_t zp) { return read(static_cast<uint16_t>(ZERO_PAGE | zp)); }
inline void write_zp(uint8_t zp, uint8_t value) { write(static_cast<uint16_t>(ZERO_PAGE | zp), value); }
// A pointer in zero page: the high byte wraps within the page.
inline uint16_t read16_zp(uint8_t zp) {
  return static_cast<uint16_t>(read_zp(zp) | (read_zp(static_cast<uint8_t>(zp + 1)) << 8));
}

inline uint8_t fetch_opcode() { return cpumem_fetch_opcode8(physical(cpu.pc++)); }
inline uint8_t fetch_arg() { return cpumem_fetch_arg8(physical(cpu.pc++)); }
inline uint16_t fetch_arg16() {
  const uint8_t lo = fetch_arg();
  return static_cast<uint16_t>(lo | (fetch_arg() << 8));
}

inline void push(uint8_t value) { write(static_cast<uint16_t>(STACK_PAGE | cpu.s--), value); }
inline uint8_t pull() { return read(static_cast<uint16_t>(STACK_PAGE | ++cpu.s)); }
inline void push16(uint16_t value) {
  push(static_cast<uint8_t>(value >> 8));
  push(static_cast<uint8_t>(value));
}
inline uint16_t pull16() {
  const uint8_t lo = pull();
  return static_cast<uint16_t>(lo | (pull() << 8));
}

// ---- Interrupts (h6280.cpp) -----------------------------------------------------

// Recomputes the request status from the lines and the timer.
inline void refresh_irq_status() {
  auto& c = cpu;
  c.irq_status = static_cast<uint8_t>((c.line_state[H6280_IRQ2] ? H6280_INT_IRQ2 : 0) |
                                      (c.line_state[H6280_IRQ1] ? H6280_INT_IRQ1 : 0) |
                                      ((c.line_state[H6280_TIMER] || c.timer_request) ? H6280_INT_TIMER : 0));
}

// Requests that the disable register lets through (I not considered).
inline uint8_t irq_requested() { return static_cast<uint8_t>(cpu.irq_status & ~cpu.irq_mask); }

// Pushes PC and P (B set for BRK), sets I, clears D and T, jumps through the vector.
void enter_interrupt(uint16_t vector, bool brk);
// Takes the highest-priority unmasked request now (timer, IRQ1, IRQ2).
void take_irq();

}  // namespace h6280_core
