// Private to the 8085 interpreter: the processor record shared by the
// protocol entry points, the execute loop and the instructions.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/bus.h"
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

struct Core : cpu_kit_pair_core<i8085_context> {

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
};

extern Core cpu;

}  // namespace i8085_core
