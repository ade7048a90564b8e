// Private to the Z180 core: the module state, the memory and port steps that
// every instruction uses, the tables, and the entries the files share.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpumem.h"

using z180_handler = void (*)();

// ---- Module state (z180.cpp) -------------------------------------------------------
extern z180_context z180_ctx;      // the one processor
extern int32_t z180_cycles_left;   // cycles left in the current execute call
extern uint32_t z180_ea;           // effective address of the last CALL, LD (nn), indexed form
extern int32_t z180_after_ei;      // 1 while EI runs the instruction after it

// Interrupt lines and their acceptance.
void z180_set_irq_line(int line, int state);
void z180_take_interrupt(int line);
// After EI or RETN sets IFF1: the first asserted of INT0, INT1, INT2, or -1.
int z180_pending_line();

// ---- Flag tables (flags.cpp) ---------------------------------------------------------
// Every value is the whole new F.
extern const std::array<uint8_t, 256> z180_sz;         // S, Z, F5, F3
extern const std::array<uint8_t, 256> z180_sz_bit;     // BIT: Z and PV when the tested bit is 0
extern const std::array<uint8_t, 256> z180_szp;        // with PV = even parity
extern const std::array<uint8_t, 256> z180_szhv_inc;   // INC by its result
extern const std::array<uint8_t, 256> z180_szhv_dec;   // DEC by its result
// Indexed by carry-in x 65,536 + old A x 256 + new A.
extern const std::array<uint8_t, 131072> z180_szhvc_add;
extern const std::array<uint8_t, 131072> z180_szhvc_sub;
// AF after DAA, indexed by A + 256 x C + 512 x H + 1,024 x N.
extern const std::array<uint16_t, 2048> z180_daa_table;
// PV of the block I/O instructions: the inc and dec tables by (C & 3) x 4 +
// (byte & 3), the B table by the new B; each entry is 0 or 1.
extern const std::array<uint8_t, 16> z180_io_flag_inc;
extern const std::array<uint8_t, 16> z180_io_flag_dec;
extern const std::array<uint8_t, 256> z180_io_flag_b;

// ---- Cycle tables (cycles.cpp) ------------------------------------------------------
extern const std::array<uint8_t, 256> z180_default_cycles[Z180_TABLE_COUNT];
// The tables in use: the defaults until set-info replaces them.
extern const uint8_t* z180_cycles[Z180_TABLE_COUNT];

// ---- Handler tables (decode.cpp) ------------------------------------------------------
extern const std::array<z180_handler, 256> z180_ops_main;
extern const std::array<z180_handler, 256> z180_ops_cb;
extern const std::array<z180_handler, 256> z180_ops_dd;
extern const std::array<z180_handler, 256> z180_ops_ed;
extern const std::array<z180_handler, 256> z180_ops_fd;
extern const std::array<z180_handler, 256> z180_ops_xycb;

// ---- MMU and internal registers (io.cpp) ------------------------------------------------
void z180_mmu_update();
uint8_t z180_read_io_register(uint16_t port);
void z180_write_io_register(uint16_t port, uint8_t value);

// ---- DMA channels (dma.cpp) ---------------------------------------------------------------
void z180_dma0();
void z180_dma1();

// ---- Busy-loop skips (skips.cpp) ------------------------------------------------------------
// After JR e or JP nn at `jump` (K is that opcode's table entry).
void z180_jump_skip(uint16_t jump, uint8_t opcode);
// After DEC BC (0), DEC DE (1) or DEC HL (2).
void z180_counted_loop_skip(int pair);

// ---- Memory and port steps ------------------------------------------------------------------

// The 20-bit physical address of a logical address.
inline uint32_t z180_translate(uint16_t a) { return (a & 0xFFFu) | z180_ctx.mmu[a >> 12]; }

inline uint8_t z180_fetch_opcode() {
  const uint8_t op = cpumem_fetch_opcode8(z180_translate(z180_ctx.pc.w));
  ++z180_ctx.pc.w;
  return op;
}
inline uint8_t z180_fetch_arg8() {
  const uint8_t v = cpumem_fetch_arg8(z180_translate(z180_ctx.pc.w));
  ++z180_ctx.pc.w;
  return v;
}
inline uint16_t z180_fetch_arg16() {
  const uint8_t lo = z180_fetch_arg8();
  return static_cast<uint16_t>(lo | (z180_fetch_arg8() << 8));
}

// Look-ahead reads of the skips and of EI: the byte an opcode or operand
// fetch would see, without moving PC.
inline uint8_t z180_peek_opcode(uint16_t a) { return cpumem_fetch_opcode8(z180_translate(a)); }
inline uint8_t z180_peek_arg(uint16_t a) { return cpumem_fetch_arg8(z180_translate(a)); }

inline uint8_t z180_read8(uint16_t a) { return cpumem_read8(z180_translate(a)); }
inline void z180_write8(uint16_t a, uint8_t v) { cpumem_write8(z180_translate(a), v); }

// Words: low byte first, each byte through its own page.
inline uint16_t z180_read16(uint16_t a) {
  const uint8_t lo = z180_read8(a);
  return static_cast<uint16_t>(lo | (z180_read8(static_cast<uint16_t>(a + 1)) << 8));
}
inline void z180_write16(uint16_t a, uint16_t v) {
  z180_write8(a, static_cast<uint8_t>(v));
  z180_write8(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}

// The stack: SP moves first, then the low byte goes to SP and the high byte
// to SP + 1.
inline void z180_push16(uint16_t v) {
  z180_ctx.sp.w = static_cast<uint16_t>(z180_ctx.sp.w - 2);
  z180_write16(z180_ctx.sp.w, v);
}
inline uint16_t z180_pop16() {
  const uint16_t v = z180_read16(z180_ctx.sp.w);
  z180_ctx.sp.w = static_cast<uint16_t>(z180_ctx.sp.w + 2);
  return v;
}

// A port selects the internal registers when its bits 15 to 8 are 0 and its
// bits 7 and 6 equal those of ICR.
inline bool z180_is_internal_port(uint16_t port) {
  return ((port ^ z180_ctx.io[Z180_ICR]) & 0xFFC0) == 0;
}
inline uint8_t z180_port_in(uint16_t port) {
  if (z180_is_internal_port(port)) return z180_read_io_register(port);
  return cpumem_port_read(port);
}
inline void z180_port_out(uint16_t port, uint8_t v) {
  if (z180_is_internal_port(port)) z180_write_io_register(port, v);
  else cpumem_port_write(port, v);
}

inline void z180_charge(int n) { z180_cycles_left -= n; }

// Instructions while cycles are left and the DMA is off, at least one
// (decode.cpp).
void z180_run_instructions();

// One instruction of the main loop: its table charge is taken before it runs.
inline void z180_run_one() {
  z180_ctx.prev_pc = z180_ctx.pc.w;
  ++z180_ctx.r;
  const uint8_t op = z180_fetch_opcode();
  z180_cycles_left -= z180_cycles[Z180_TABLE_OP][op];
  z180_ops_main[op]();
}

namespace z180 {

// Flag bits of F.
inline constexpr uint8_t SF = 0x80;
inline constexpr uint8_t ZF = 0x40;
inline constexpr uint8_t F5 = 0x20;  // copy of bit 5 of a result
inline constexpr uint8_t HF = 0x10;
inline constexpr uint8_t F3 = 0x08;  // copy of bit 3 of a result
inline constexpr uint8_t PF = 0x04;  // parity / overflow
inline constexpr uint8_t NF = 0x02;
inline constexpr uint8_t CF = 0x01;

inline uint8_t& A() { return z180_ctx.af.h; }
inline uint8_t& F() { return z180_ctx.af.l; }

}  // namespace z180
