// Private to the 8085 interpreter: the processor record shared by the
// protocol entry points, the execute loop and the instructions.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/i8085/i8085.h"

namespace i8085_core {

// Flags of the PSW low byte. Bit 1 reads 1 and bits 3 and 5 read 0, as
// PUSH PSW stores them.
enum : uint8_t {
  FLAG_S = 0x80,
  FLAG_Z = 0x40,
  FLAG_AC = 0x10,
  FLAG_P = 0x04,
  FLAG_ONE = 0x02,
  FLAG_CY = 0x01,
  FLAG_MASK = FLAG_S | FLAG_Z | FLAG_AC | FLAG_P | FLAG_CY,
};

inline constexpr uint16_t VECTOR_TRAP = 0x24;
inline constexpr uint16_t VECTOR_RST55 = 0x2C;
inline constexpr uint16_t VECTOR_RST65 = 0x34;
inline constexpr uint16_t VECTOR_RST75 = 0x3C;
inline constexpr int INTERRUPT_T_STATES = 12;  // the restart entered for TRAP and RST n.5
inline constexpr uint8_t OP_CALL = 0xCD;

// T-states of each opcode (cycles.cpp); a taken conditional jump, call or
// return adds `taken`.
struct CycleTable {
  uint8_t base[256];
  uint8_t taken[256];
};
extern const CycleTable cycles;

struct Core {
  i8085_context c{};
  int32_t icount = 0;

  // execute.cpp
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  bool interrupt_pending() const;
  void take_interrupt();
  void restart(uint16_t vector);
  // instructions.cpp: one instruction whose opcode has been fetched.
  void step(uint8_t op);
  uint8_t read_interrupt_mask();
  void set_interrupt_mask(uint8_t a);

  uint8_t fetch8() { return cpumem_fetch_arg8(c.pc.w++); }
  uint16_t fetch16() {
    const uint8_t l = fetch8();
    return static_cast<uint16_t>(l | (fetch8() << 8));
  }
  uint16_t read16(uint16_t a) { return static_cast<uint16_t>(cpumem_read8(a) | (cpumem_read8(static_cast<uint16_t>(a + 1)) << 8)); }
  void write16(uint16_t a, uint16_t v) {
    cpumem_write8(a, static_cast<uint8_t>(v));
    cpumem_write8(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
  }
  void push(uint16_t v) {
    c.sp.w = static_cast<uint16_t>(c.sp.w - 2);
    write16(c.sp.w, v);
  }
  uint16_t pop() {
    const uint16_t v = read16(c.sp.w);
    c.sp.w = static_cast<uint16_t>(c.sp.w + 2);
    return v;
  }
};

extern Core cpu;

}  // namespace i8085_core
