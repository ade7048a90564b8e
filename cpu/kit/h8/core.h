// Private to the H8/3002 interpreter: the active context, register and
// memory access, flag helpers and the entry points shared by its files.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/h8/h8.h"

namespace h8 {

// Condition code register.
enum : uint8_t {
  CCR_C = 0x01,
  CCR_V = 0x02,
  CCR_Z = 0x04,
  CCR_N = 0x08,
  CCR_U = 0x10,
  CCR_H = 0x20,
  CCR_UI = 0x40,
  CCR_I = 0x80,
};

inline constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
inline constexpr uint32_t VECTOR_RESET = 0;
inline constexpr uint32_t VECTOR_TRAPA = 8;  // TRAPA #0-#3: 8-11
inline constexpr uint32_t VECTOR_IRQ0 = 12;  // IRQ0-IRQ5: 12-17
inline constexpr uint32_t VECTOR_ITU0 = 24;  // channel n: IMIA 24+4n, IMIB 25+4n, OVI 26+4n
inline constexpr uint8_t SYSCR_UE = 0x08;     // UI is a user bit (1) or a second mask (0)
// Interrupt entry in advanced mode: I=2 fetches, J=2 vector words, K=2 stack
// words, 4 internal states; two states per access.
inline constexpr int INTERRUPT_STATES = 16;

extern h8_context ctx;

// ---- Registers ---------------------------------------------------------------
// Byte registers 0-7 are R0H-R7H, 8-15 R0L-R7L; word registers 0-7 are R0-R7
// (the low halves), 8-15 E0-E7.
inline uint8_t reg8(const h8_context& c, int n) {
  return static_cast<uint8_t>(n & 8 ? c.er[n & 7] : c.er[n & 7] >> 8);
}
inline void set_reg8(h8_context& c, int n, uint32_t v) {
  uint32_t& r = c.er[n & 7];
  if (n & 8)
    r = (r & 0xFFFFFF00u) | (v & 0xFF);
  else
    r = (r & 0xFFFF00FFu) | ((v & 0xFF) << 8);
}
inline uint16_t reg16(const h8_context& c, int n) {
  return static_cast<uint16_t>(n & 8 ? c.er[n & 7] >> 16 : c.er[n & 7]);
}
inline void set_reg16(h8_context& c, int n, uint32_t v) {
  uint32_t& r = c.er[n & 7];
  if (n & 8)
    r = (r & 0x0000FFFFu) | ((v & 0xFFFF) << 16);
  else
    r = (r & 0xFFFF0000u) | (v & 0xFFFF);
}
// An operand of `size` bytes (1, 2 or 4) in register n of that size.
inline uint32_t reg(const h8_context& c, int size, int n) {
  return size == 1 ? reg8(c, n) : size == 2 ? reg16(c, n) : c.er[n & 7];
}
inline void set_reg(h8_context& c, int size, int n, uint32_t v) {
  if (size == 1)
    set_reg8(c, n, v);
  else if (size == 2)
    set_reg16(c, n, v);
  else
    c.er[n & 7] = v;
}

// ---- Memory -------------------------------------------------------------------
// Word and longword accesses ignore address bit 0: an odd address reaches the
// word below it.
inline uint32_t read8(uint32_t a) { return cpumem_read8(a & ADDRESS_MASK); }
inline uint32_t read16(uint32_t a) { return cpumem_read16(a & 0xFFFFFE); }
inline uint32_t read32(uint32_t a) {
  a &= 0xFFFFFE;
  return (static_cast<uint32_t>(cpumem_read16(a)) << 16) | cpumem_read16((a + 2) & ADDRESS_MASK);
}
inline void write8(uint32_t a, uint32_t v) { cpumem_write8(a & ADDRESS_MASK, static_cast<uint8_t>(v)); }
inline void write16(uint32_t a, uint32_t v) { cpumem_write16(a & 0xFFFFFE, static_cast<uint16_t>(v)); }
inline void write32(uint32_t a, uint32_t v) {
  a &= 0xFFFFFE;
  cpumem_write16(a, static_cast<uint16_t>(v >> 16));
  cpumem_write16((a + 2) & ADDRESS_MASK, static_cast<uint16_t>(v));
}
inline uint32_t read(int size, uint32_t a) { return size == 1 ? read8(a) : size == 2 ? read16(a) : read32(a); }
inline void write(int size, uint32_t a, uint32_t v) {
  if (size == 1)
    write8(a, v);
  else if (size == 2)
    write16(a, v);
  else
    write32(a, v);
}

// Instruction words come from the fetch pages; PC stays even.
inline uint32_t fetch16(h8_context& c) {
  const uint32_t w = cpumem_fetch_opcode16(c.pc & 0xFFFFFE);
  c.pc = (c.pc + 2) & ADDRESS_MASK;
  return w;
}
inline uint32_t fetch32(h8_context& c) {
  const uint32_t hi = fetch16(c);
  return (hi << 16) | fetch16(c);
}
// The 24-bit displacement or address of the 4-byte extension "00 dd dd dd".
inline uint32_t fetch24(h8_context& c) {
  const uint32_t hi = fetch16(c) & 0xFF;
  return (hi << 16) | fetch16(c);
}
inline uint32_t sign16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }

// Advanced mode: a stacked PC is a longword, and the 8-bit absolute area is
// 0xFFFF00-0xFFFFFF.
inline void push32(h8_context& c, uint32_t v) {
  c.er[7] -= 4;
  write32(c.er[7], v);
}
inline uint32_t pop32(h8_context& c) {
  const uint32_t v = read32(c.er[7]);
  c.er[7] += 4;
  return v;
}
inline uint32_t abs8(uint32_t aa) { return 0xFFFF00u | (aa & 0xFF); }
inline uint32_t abs16(uint32_t aa) { return sign16(aa) & ADDRESS_MASK; }

// ---- Sizes and flags -------------------------------------------------------------
inline constexpr uint32_t size_mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
inline constexpr uint32_t sign_bit(int size) { return size == 1 ? 0x80u : size == 2 ? 0x8000u : 0x80000000u; }

inline void set_flag(h8_context& c, uint8_t flag, bool on) {
  c.ccr = static_cast<uint8_t>(on ? c.ccr | flag : c.ccr & ~flag);
}
// N and Z of a result, V cleared: moves, logic, extensions.
inline void set_nz_v0(h8_context& c, int size, uint32_t v) {
  v &= size_mask(size);
  c.ccr = static_cast<uint8_t>((c.ccr & ~(CCR_N | CCR_Z | CCR_V)) | ((v & sign_bit(size)) ? CCR_N : 0) |
                               (v == 0 ? CCR_Z : 0));
}

// alu (instructions.cpp): results with the flags the manual gives them.
uint32_t add(h8_context& c, int size, uint32_t a, uint32_t b, uint32_t carry, bool keep_z);
uint32_t sub(h8_context& c, int size, uint32_t a, uint32_t b, uint32_t borrow, bool keep_z);

// instructions.cpp: runs the instruction at PC; returns its states.
int execute_instruction(h8_context& c);
// Exception entry (TRAPA, interrupts): pushes PC and CCR, masks, jumps.
void enter_exception(h8_context& c, uint32_t vector);

// onchip.cpp
void onchip_reset(h8_context& c);
void update_request(h8_context& c);
bool request_accepted(const h8_context& c);
void acknowledge_irq(h8_context& c, int vector);
void set_irq_line(h8_context& c, int line, int state);
void itu_attach_timers();
void itu_stop_timers();

}  // namespace h8
