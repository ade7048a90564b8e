// Private to the 6809/HD6309 interpreter: the processor record shared by the
// protocol entry points, the execute loop and the cycle tables.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"

namespace m6809_core {

// Condition codes.
enum : uint8_t {
  CC_C = 0x01,
  CC_V = 0x02,
  CC_Z = 0x04,
  CC_N = 0x08,
  CC_I = 0x10,  // IRQ mask
  CC_H = 0x20,
  CC_F = 0x40,  // FIRQ mask
  CC_E = 0x80,  // entire state on the stack
};

// HD6309 mode register.
enum : uint8_t {
  MD_NATIVE = 0x01,    // native mode: faster timing, E and F stacked
  MD_FIRQ_ALL = 0x02,  // FIRQ stacks the entire state like IRQ
  MD_ILLEGAL = 0x40,   // the last trap was an illegal instruction
  MD_DIV0 = 0x80,      // the last trap was a division by zero
};

inline constexpr uint16_t VECTOR_TRAP = 0xFFF0;  // HD6309 illegal opcode / divide by zero
inline constexpr uint16_t VECTOR_SWI3 = 0xFFF2;
inline constexpr uint16_t VECTOR_SWI2 = 0xFFF4;
inline constexpr uint16_t VECTOR_FIRQ = 0xFFF6;
inline constexpr uint16_t VECTOR_IRQ = 0xFFF8;
inline constexpr uint16_t VECTOR_SWI = 0xFFFA;
inline constexpr uint16_t VECTOR_NMI = 0xFFFC;
inline constexpr uint16_t VECTOR_RESET = 0xFFFE;

// Base cycles per opcode of each page (0: unprefixed, 1: 0x10, 2: 0x11);
// indexed modes add their own cycles. [0] emulation (6809) timing, [1] the
// HD6309 native mode.
struct CycleTables {
  uint8_t page[3][256];
};
extern const CycleTables cycles_6809;
extern const CycleTables cycles_native;

// Extra cycles of the indexed postbytes (6809 and native timing).
struct IndexedCycles {
  uint8_t v[256];
};
extern const IndexedCycles indexed_6809;
extern const IndexedCycles indexed_native;

struct Core {
  m6809_context c{};
  int32_t icount = 0;
  bool in_execute = false;  // a line set from a memory handler waits for the instruction's end

  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  void check_interrupts();

  // Helpers of the execute loop (execute.cpp).
  void step();
  void step_page2();
  void step_page3();
  // HD6309 opcodes of the prefixed pages (hd6309.cpp); false when undefined.
  bool step_page2_6309(uint8_t op);
  bool step_page3_6309(uint8_t op);
  bool take_interrupts();
  bool interrupt_due() const;  // an interrupt would be taken before the next instruction
  void push_entire(uint16_t& sp, bool native);
  void interrupt_entry(uint16_t vector, uint8_t mask, bool entire);
  void trap(uint8_t reason);
  void illegal();
  uint16_t indexed();
  uint16_t memory_operand(unsigned mode);
  uint16_t read_reg(int code) const;
  void write_reg(int code, uint16_t value);
  bool native() const { return c.hd6309 && (c.md & MD_NATIVE); }
  const CycleTables& tables() const { return native() ? cycles_native : cycles_6809; }
};

extern Core m6809_cpu;
extern Core hd6309_cpu;

}  // namespace m6809_core
