// Private to the TLCS-90 interpreter: the processor record shared by the
// protocol entry points, the execute loop, the on-chip registers and the
// instructions.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/bus.h"
#include "cpu/kit/tlcs90/tlcs90.h"

struct emutimer_slot;

namespace t90_core {

// F: sign, zero, interrupt enable, half carry, extension carry, parity or
// overflow, subtract, carry.
enum : uint8_t {
  FLAG_S = 0x80,
  FLAG_Z = 0x40,
  FLAG_I = 0x20,
  FLAG_H = 0x10,
  FLAG_X = 0x08,
  FLAG_V = 0x04,
  FLAG_N = 0x02,
  FLAG_C = 0x01,
};

// Interrupt request bits of t90_context::irf.
enum : uint16_t {
  IRQ_RX = 1u << 0,
  IRQ_INT2 = 1u << 1,
  IRQ_T5 = 1u << 2,
  IRQ_INT1 = 1u << 3,
  IRQ_T4 = 1u << 4,
  IRQ_T3 = 1u << 5,
  IRQ_T2 = 1u << 6,
  IRQ_T1 = 1u << 7,
  IRQ_TX = 1u << 8,
  IRQ_T0 = 1u << 9,
  IRQ_INT0 = 1u << 10,
};

// On-chip register indexes (address - 0xFFC0).
enum : int {
  SFR_IRFL = 0x02,
  SFR_IRFH = 0x03,
  SFR_TREG0 = 0x14,
  SFR_TCLK = 0x18,
  SFR_TMOD = 0x1A,
  SFR_TRUN = 0x1B,
  SFR_INTEL = 0x26,
  SFR_INTEH = 0x27,
};

inline constexpr uint16_t VECTOR_SWI = 0x0010;
inline constexpr uint16_t VECTOR_NMI = 0x0018;
inline constexpr int INTERRUPT_STATES = 18;  // two pushes and the vector fetch
inline constexpr int TIMERS = 4;
inline constexpr int PRESCALE[4] = {0, 4, 64, 1024};  // states per count of phi-T1, phi-T16, phi-T256

struct Core : cpu_kit_pair_core<t90_context> {
  emutimer_slot* timer_slot[TIMERS] = {};

  // execute.cpp
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  uint16_t pending() const;
  void take_interrupt();
  void interrupt_to(uint16_t vector);
  // onchip.cpp
  uint8_t sfr_read(int index) const;
  void sfr_write(int index, uint8_t value);
  void program_timers();
  // instructions.cpp: one instruction whose first byte has been fetched.
  void step(uint8_t op);
};

extern Core cpu;

}  // namespace t90_core
