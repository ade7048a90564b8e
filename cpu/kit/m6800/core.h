// Private to the 6800-family interpreter: the processor record shared by the
// protocol entry points, the execute loop, the instructions, the on-chip
// registers and the cycle tables.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"

namespace m6800_core {

// Condition codes.
enum : uint8_t {
  CC_C = 0x01,
  CC_V = 0x02,
  CC_Z = 0x04,
  CC_N = 0x08,
  CC_I = 0x10,
  CC_H = 0x20,
  CC_ONES = 0xC0,  // bits 6 and 7 read as 1
};

inline constexpr uint16_t VECTOR_TRAP = 0xFFEE;  // HD63701: undefined opcode
inline constexpr uint16_t VECTOR_SCI = 0xFFF0;
inline constexpr uint16_t VECTOR_TOF = 0xFFF2;
inline constexpr uint16_t VECTOR_OCF = 0xFFF4;
inline constexpr uint16_t VECTOR_ICF = 0xFFF6;
inline constexpr uint16_t VECTOR_IRQ = 0xFFF8;
inline constexpr uint16_t VECTOR_SWI = 0xFFFA;
inline constexpr uint16_t VECTOR_NMI = 0xFFFC;
inline constexpr uint16_t VECTOR_RESET = 0xFFFE;

inline constexpr int INTERRUPT_CYCLES = 12;  // stacking seven bytes and the vector
inline constexpr int WAI_WAKE_CYCLES = 4;    // the vector fetch after WAI: the state is stacked already
inline constexpr int UNDEFINED_CYCLES = 2;   // 6800/6801 undefined opcodes run as no-ops
inline constexpr uint16_t COUNTER_PRESET = 0xFFF8;  // a write of the counter's high byte

// Cycles of each opcode; 0 marks an opcode the variant does not have.
struct CycleTable {
  uint8_t v[256];
};
extern const CycleTable cycles_6800;
extern const CycleTable cycles_6801;
extern const CycleTable cycles_hd6301;

struct Core {
  m6800_context c{};
  int32_t icount = 0;
  bool in_execute = false;  // a line set from a memory handler waits for the instruction's end

  bool has_onchip() const { return c.variant != M6800_VARIANT_6800; }
  bool hd6301() const { return c.variant == M6800_VARIANT_HD63701; }
  const CycleTable& table() const {
    return c.variant == M6800_VARIANT_6800 ? cycles_6800 : hd6301() ? cycles_hd6301 : cycles_6801;
  }

  // execute.cpp
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  bool take_interrupts();
  void enter(uint16_t vector);
  void idle();
  void push_state();
  // Cycles spent: the slice's counter and the free-running timer.
  void spend(int n) {
    icount -= n;
    advance_timer(n);
  }

  // instructions.cpp
  void step();
  void undefined();

  // onchip.cpp
  void advance_timer(int n) {
    m6800_context::Timer& t = c.timer;
    const uint16_t old = t.counter;
    // The compare register matched on one of the counts old+1 .. old+n.
    if (static_cast<uint16_t>(t.output_compare - old - 1) < static_cast<unsigned>(n)) t.csr |= M6801_TCSR_OCF;
    if (old + n > 0xFFFF) t.csr |= M6801_TCSR_TOF;
    t.counter = static_cast<uint16_t>(old + n);
  }
  // Enabled timer flags (ICF/OCF/TOF with EICI/EOCI/ETOI).
  uint8_t timer_requests() const { return c.timer.csr & static_cast<uint8_t>(c.timer.csr << 3) & 0xE0; }
  int cycles_to_timer_event() const;
  void capture_edge(int old_state, int state);
  uint8_t read_register(unsigned reg);
  void write_register(unsigned reg, uint8_t value);
};

extern Core m6800_cpu;
extern Core m6801_cpu;
extern Core m6803_cpu;
extern Core hd63701_cpu;
// The variant that runs or ran last: the target of the on-chip register handlers.
extern Core* active;

}  // namespace m6800_core
