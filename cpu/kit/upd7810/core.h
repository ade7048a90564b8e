// Private to the uPD7810 interpreter: the processor record shared by the
// protocol entry points, the execute loop, the on-chip units and the
// instructions.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/bus.h"
#include "cpu/kit/upd7810/upd7810.h"

namespace upd7810_core {

// PSW: zero, skip, half carry, the two string-instruction flags, carry.
enum : uint8_t {
  PSW_Z = 0x40,
  PSW_SK = 0x20,
  PSW_HC = 0x10,
  PSW_L1 = 0x08,
  PSW_L0 = 0x04,
  PSW_CY = 0x01,
};

// Interrupt request flags (context irf), numbered as SKIT names them.
enum : int {
  IRF_NMI = 0, IRF_FT0, IRF_FT1, IRF_F1, IRF_F2, IRF_FE0, IRF_FE1, IRF_FEIN, IRF_FAD, IRF_FSR, IRF_FST,
};

inline constexpr uint16_t VECTOR_SOFTI = 0x0060;
inline constexpr int INTERRUPT_STATES = 13;
inline constexpr int TIMER_CLOCK[2] = {12, 384};  // states per count: phi-12, phi-384
inline constexpr int SERIAL_BASE_STATES = 32;     // states per bit at the x1 rate

struct Core : cpu_kit_pair_core<upd7810_context> {

  // execute.cpp
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  bool take_interrupt();
  void interrupt_to(uint16_t vector);
  void run_units(int states);
  bool wakes() const;
  unsigned unmasked_requests() const;
  // ports.cpp
  uint8_t special_read(int sr);
  void special_write(int sr, uint8_t value);
  // instructions.cpp: one instruction whose first byte has been fetched.
  void step(uint8_t op);
  void skip(uint8_t op);
  int instruction_length(uint8_t op) const;

  int io_line(int line, int state) const { return c.io_callback ? c.io_callback(line, state) : 0; }
};

extern Core cpu;

}  // namespace upd7810_core
