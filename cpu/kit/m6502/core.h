// Private to the 6502 family interpreter: the active contexts, the bus and
// the stack, shared by the execute loop, the decoder and the instructions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6502/alu.h"
#include "cpu/kit/m6502/cycles.h"
#include "cpu/kit/m6502/m6502.h"

namespace m6502_core {

using namespace m6502_alu;

enum class Variant : uint8_t { Nmos = M6502_NMOS, Cmos = M6502_CMOS };

// One active context and one remaining-cycle counter per variant.
template <Variant V>
inline m6502_context cpu{};
template <Variant V>
inline int32_t icount = 0;

using op_fn = void (*)();

// Opcode handlers, indexed by opcode (decode.cpp); the base cycles are in
// cycles.h.
extern const std::array<op_fn, 256> ops_nmos;
extern const std::array<op_fn, 256> ops_cmos;

template <Variant V>
inline const op_fn* ops() {
  return V == Variant::Nmos ? ops_nmos.data() : ops_cmos.data();
}
template <Variant V>
constexpr const uint8_t* cycles() {
  return V == Variant::Nmos ? cycles_nmos.data() : cycles_cmos.data();
}

// Interrupt vectors.
inline constexpr uint16_t VECTOR_NMI = 0xFFFA;
inline constexpr uint16_t VECTOR_RESET = 0xFFFC;
inline constexpr uint16_t VECTOR_IRQ = 0xFFFE;  // IRQ and BRK

// ---- Bus ----------------------------------------------------------------------

[[gnu::always_inline]] inline uint8_t read(uint16_t address) { return cpumem_read8(address); }
[[gnu::always_inline]] inline void write(uint16_t address, uint8_t value) { cpumem_write8(address, value); }
[[gnu::always_inline]] inline uint16_t read16(uint16_t address) {
  return static_cast<uint16_t>(read(address) | (read(static_cast<uint16_t>(address + 1)) << 8));
}
// A pointer in zero page: the high byte wraps within the page.
[[gnu::always_inline]] inline uint16_t read16_zp(uint8_t address) {
  return static_cast<uint16_t>(read(address) | (read(static_cast<uint8_t>(address + 1)) << 8));
}

template <Variant V>
[[gnu::always_inline]] inline uint8_t fetch_opcode() {
  return cpumem_fetch_opcode8(cpu<V>.pc++);
}
template <Variant V>
[[gnu::always_inline]] inline uint8_t fetch_arg() {
  return cpumem_fetch_arg8(cpu<V>.pc++);
}
template <Variant V>
[[gnu::always_inline]] inline uint16_t fetch_arg16() {
  const uint8_t lo = fetch_arg<V>();
  return static_cast<uint16_t>(lo | (fetch_arg<V>() << 8));
}

// ---- Stack (page 1) -------------------------------------------------------------

template <Variant V>
[[gnu::always_inline]] inline void push(uint8_t value) {
  write(static_cast<uint16_t>(0x100 | cpu<V>.s--), value);
}
template <Variant V>
[[gnu::always_inline]] inline uint8_t pull() {
  return read(static_cast<uint16_t>(0x100 | ++cpu<V>.s));
}
template <Variant V>
[[gnu::always_inline]] inline void push16(uint16_t value) {
  push<V>(static_cast<uint8_t>(value >> 8));
  push<V>(static_cast<uint8_t>(value));
}
template <Variant V>
[[gnu::always_inline]] inline uint16_t pull16() {
  const uint8_t lo = pull<V>();
  return static_cast<uint16_t>(lo | (pull<V>() << 8));
}

// Runs instructions while cycles are left and nothing needs service, at
// least one (decode.cpp).
template <Variant V>
void run_instructions();

// ---- Interrupts (m6502.cpp) ----------------------------------------------------

// What makes the execute loop look at more than the next opcode: a rising
// NMI edge, a stop, a wait, or, while I is clear, an IRQ line or request.
// With I set a request only waits, so the test then watches for I to clear
// instead (CLI, PLP, RTI). The bytes after P are tested in one load of the
// word that holds them (the NMI line's level does not count), and P on its
// own: almost every instruction stores P, and a wide load over a byte just
// stored waits for the store to reach the cache. The test is
// (word & mask) != 0 or (~P & p_mask) != 0.
inline constexpr uint64_t kIrqBytes = 0x0000'0000'00FF'00FF;    // irq_state, irq_latched
inline constexpr uint64_t kOtherBytes = 0x0000'FFFF'FF00'0000;  // nmi_pending, halted, waiting
static_assert(offsetof(m6502_context, irq_state) == offsetof(m6502_context, p) + 1);
static_assert(offsetof(m6502_context, irq_latched) == offsetof(m6502_context, p) + 3);
static_assert(offsetof(m6502_context, nmi_pending) == offsetof(m6502_context, p) + 4);
static_assert(offsetof(m6502_context, halted) == offsetof(m6502_context, p) + 5);
static_assert(offsetof(m6502_context, waiting) == offsetof(m6502_context, p) + 6);
static_assert(offsetof(m6502_context, p) + 1 + sizeof(uint64_t) <= sizeof(m6502_context));
struct ServiceTest {
  uint64_t mask;
  uint32_t p_mask;
};
template <Variant V>
[[gnu::always_inline]] inline ServiceTest service_test() {
  if (cpu<V>.p & FLAG_I) return {kOtherBytes, FLAG_I};
  return {kOtherBytes | kIrqBytes, 0};
}
template <Variant V>
[[gnu::always_inline]] inline bool needs_service(ServiceTest t) {
  uint64_t word;
  std::memcpy(&word, &cpu<V>.p + 1, sizeof word);
  return ((word & t.mask) | (~uint32_t(cpu<V>.p) & t.p_mask)) != 0;
}
template <Variant V>
[[gnu::always_inline]] inline bool needs_service() {
  return needs_service<V>(service_test<V>());
}

// True when an IRQ request is present (latched or line active).
template <Variant V>
inline bool irq_requested() {
  return cpu<V>.irq_latched || cpu<V>.irq_state != CPU_LINE_CLEAR;
}

// Pushes PC and P (with B when `brk`), sets I (the 65C02 also clears D) and
// jumps through the vector; takes 7 cycles.
template <Variant V>
void enter_interrupt(uint16_t vector, bool brk);

// Takes the pending IRQ now: clears the latch, acknowledges the line.
template <Variant V>
void take_irq();

}  // namespace m6502_core
