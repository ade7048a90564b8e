// Private to the Z80 core: the active context, bus access, cycle tables and
// the helpers shared by the instruction files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/env/cpumem.h"
#include "cpu/kit/loop_watch.h"
#include "cpu/kit/z80/z80.h"

namespace z80 {

// The active context; every instruction works on it.
extern z80_context ctx;

// Current cycle tables (replaceable through set-info) and the defaults.
extern const uint8_t* cycles[Z80_TABLE_COUNT];
extern const std::array<uint8_t, 256> default_cycles[Z80_TABLE_COUNT];

// Flag bits of F.
inline constexpr uint8_t CF = 0x01;
inline constexpr uint8_t NF = 0x02;
inline constexpr uint8_t PF = 0x04;  // parity / overflow
inline constexpr uint8_t XF = 0x08;  // undocumented bit 3
inline constexpr uint8_t HF = 0x10;
inline constexpr uint8_t YF = 0x20;  // undocumented bit 5
inline constexpr uint8_t ZF = 0x40;
inline constexpr uint8_t SF = 0x80;

// Cycles of interrupt acceptance: the acknowledge cycle has two wait states.
inline constexpr int NMI_CYCLES = 11;
inline constexpr int IM1_CYCLES = 13;
inline constexpr int IM2_CYCLES = 19;
inline constexpr int INT_ACK_WAIT = 2;

// ---- Polling loops (cpu/kit/loop_watch.h) ----------------------------------

// What a turn of a loop must come back to: the context up to the cycle
// count, without the refresh counter R, which runs on by the M1 cycles of
// each turn.
struct LoopState {
  uint8_t below_r[offsetof(z80_context, r)];
  uint8_t above_r[offsetof(z80_context, icount) - offsetof(z80_context, r7)];
  bool operator==(const LoopState& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
extern cpu_loop::Watch<LoopState> loop;
// The running call's slices (Z80_INFO_SLICES): their length, how many are
// still to start after the one running, and what the slices a polling loop's
// turns passed over ran.
struct Slices {
  int32_t length = 0;
  int32_t left = 0;
  int64_t passed_run = 0;
};
extern Slices slices;
// loops.cpp: at a taken jump back to `target`, the turns left of a polling
// loop pass at once, in this slice or over the ends of the call's later ones.
void pass_loop_turns(uint16_t target);

// ---- Bus (bytes only; the Z80 has an 8-bit data bus) ------------------------

[[gnu::always_inline]] inline uint8_t rm(uint16_t a) {
  loop.read(a, CPUMEM_BYTE);
  return cpumem_read8(a);
}
[[gnu::always_inline]] inline void wm(uint16_t a, uint8_t v) {
  loop.spoil();
  cpumem_write8(a, v);
}
[[gnu::always_inline]] inline uint16_t rm16(uint16_t a) {
  const uint8_t lo = rm(a);
  return static_cast<uint16_t>(lo | (rm(static_cast<uint16_t>(a + 1)) << 8));
}
[[gnu::always_inline]] inline void wm16(uint16_t a, uint16_t v) {
  wm(a, static_cast<uint8_t>(v));
  wm(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}
[[gnu::always_inline]] inline uint8_t in(uint16_t port) {
  loop.spoil();
  return cpumem_port_read(port);
}
[[gnu::always_inline]] inline void out(uint16_t port, uint8_t v) {
  loop.spoil();
  cpumem_port_write(port, v);
}

// An M1 cycle: opcode (or prefix) fetch, with a refresh count.
[[gnu::always_inline]] inline uint8_t fetch_m1() {
  ++ctx.r;
  return cpumem_fetch_opcode8(ctx.pc.w++);
}
// An operand byte.
[[gnu::always_inline]] inline uint8_t arg8() { return cpumem_fetch_arg8(ctx.pc.w++); }
[[gnu::always_inline]] inline uint16_t arg16() {
  const uint8_t lo = arg8();
  return static_cast<uint16_t>(lo | (arg8() << 8));
}

[[gnu::always_inline]] inline void push16(uint16_t v) {
  wm(--ctx.sp.w, static_cast<uint8_t>(v >> 8));
  wm(--ctx.sp.w, static_cast<uint8_t>(v));
}
[[gnu::always_inline]] inline uint16_t pop16() {
  const uint8_t lo = rm(ctx.sp.w++);
  return static_cast<uint16_t>(lo | (rm(ctx.sp.w++) << 8));
}

[[gnu::always_inline]] inline void charge(int n) { ctx.icount -= n; }
[[gnu::always_inline]] inline void charge_extra(uint8_t op) { ctx.icount -= cycles[Z80_TABLE_EX][op]; }

// ---- The execute loop's fast path ----------------------------------------------

// What keeps the next instruction from simply starting: a halt, the window
// after EI or a prefix, a pending NMI, or, while IFF1 is set, a raised INT
// line or latched request. With IFF1 clear a request only waits, so the
// mask then watches IFF1 itself instead (EI, RETN or a register write that
// sets it). The bytes are tested in one load of the word that holds them
// from IFF1 on (IFF2 and the NMI line's level do not count).
inline constexpr uint64_t kIff1Byte = 0x0000'0000'0000'00FF;
inline constexpr uint64_t kIrqBytes = 0xFF00'00FF'0000'0000;    // irq_state, irq_latched
inline constexpr uint64_t kOtherBytes = 0x00FF'0000'FFFF'0000;  // halt, no_int, nmi_pending
static_assert(offsetof(z80_context, halt) == offsetof(z80_context, iff1) + 2);
static_assert(offsetof(z80_context, no_int) == offsetof(z80_context, iff1) + 3);
static_assert(offsetof(z80_context, irq_state) == offsetof(z80_context, iff1) + 4);
static_assert(offsetof(z80_context, nmi_pending) == offsetof(z80_context, iff1) + 6);
static_assert(offsetof(z80_context, irq_latched) == offsetof(z80_context, iff1) + 7);
[[gnu::always_inline]] inline uint64_t attention_mask() {
  return ctx.iff1 ? kOtherBytes | kIrqBytes : kOtherBytes | kIff1Byte;
}
[[gnu::always_inline]] inline bool needs_attention(uint64_t mask) {
  uint64_t word;
  std::memcpy(&word, &ctx.iff1, sizeof word);
  return (word & mask) != 0;
}

// ---- Instruction groups (decode.cpp) -------------------------------------------

void execute_one();  // one whole instruction from the current PC
// Whole instructions while cycles are left and none needs the execute
// loop's attention (needs_attention with the mask of the first); at least
// one.
void run_instructions();
void execute_main(uint8_t op);  // an unprefixed opcode already fetched and charged

// ---- Interrupts (z80.cpp) -------------------------------------------------------

// RETI: passed to the daisy chain given at init (nothing without one).
void daisy_return_from_interrupt();

bool take_pending();  // at an instruction boundary: takes the NMI or INT that is due

}  // namespace z80
