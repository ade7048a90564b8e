// The 8085 execute loop: the interrupt inputs and their priorities, the
// HALT state and the EI delay.
#include <cstdint>

#include "cpu/kit/i8085/core.h"

namespace i8085_core {

Core cpu;

void Core::reset() {
  c.pc.w = 0;
  c.prev_pc = 0;
  c.halt = 0;
  c.ie = 0;
  c.ei_delay = 0;
  c.masks = 0x07;  // RESET IN masks RST 5.5, 6.5 and 7.5
  c.rst75 = 0;
  c.trap_ie = 0;
  c.sod = 0;
  c.trap_pending = 0;
}

void Core::set_input_line(int line, int state) {
  const auto s = static_cast<uint8_t>(state);
  if (line == I8085_TRAP_LINE) {
    if (s && !c.trap_state) c.trap_pending = 1;
    c.trap_state = s;
    return;
  }
  if (line < 0 || line > I8085_RST75_LINE) return;
  if (line == I8085_RST75_LINE && s && !c.lines[line]) c.rst75 = 1;  // the latch takes the rising edge
  c.lines[line] = s;
}

// TRAP, then RST 7.5, 6.5, 5.5 and INTR.
bool Core::interrupt_pending() const {
  if (c.trap_pending) return true;
  if (!c.ie) return false;
  return (c.rst75 && !(c.masks & 4)) || (c.lines[I8085_RST65_LINE] && !(c.masks & 2)) ||
         (c.lines[I8085_RST55_LINE] && !(c.masks & 1)) || c.lines[I8085_INTR_LINE];
}

void Core::restart(uint16_t vector) {
  push(c.pc.w);
  c.pc.w = vector;
  icount -= INTERRUPT_T_STATES;
}

void Core::take_interrupt() {
  c.halt = 0;
  if (c.trap_pending) {
    c.trap_pending = 0;
    c.trap_ie = static_cast<uint8_t>(2 | c.ie);
    c.ie = 0;
    restart(VECTOR_TRAP);
    return;
  }
  c.ie = 0;
  int line;
  uint16_t vector;
  if (c.rst75 && !(c.masks & 4)) {
    c.rst75 = 0;
    line = I8085_RST75_LINE;
    vector = VECTOR_RST75;
  } else if (c.lines[I8085_RST65_LINE] && !(c.masks & 2)) {
    line = I8085_RST65_LINE;
    vector = VECTOR_RST65;
  } else if (c.lines[I8085_RST55_LINE] && !(c.masks & 1)) {
    line = I8085_RST55_LINE;
    vector = VECTOR_RST55;
  } else {
    // INTR: the instruction on the data bus during INTA.
    const int bus = c.irq_callback ? c.irq_callback(I8085_INTR_LINE) : 0xFF;
    const auto op = static_cast<uint8_t>(bus);
    if (op == OP_CALL) {
      push(c.pc.w);
      c.pc.w = static_cast<uint16_t>(bus >> 8);
      icount -= cycles.base[OP_CALL];
    } else {
      icount -= cycles.base[op];
      step(op);
    }
    return;
  }
  if (c.irq_callback) c.irq_callback(line);
  restart(vector);
}

int Core::execute(int cycles_requested) {
  icount = cycles_requested;
  do {
    if (c.ei_delay) {
      c.ei_delay = 0;
    } else if (interrupt_pending()) [[unlikely]] {
      take_interrupt();
    }
    if (c.halt) {
      // HALT: the clock runs on with no bus cycles until an interrupt.
      if (icount > 0) icount = 0;
      break;
    }
    c.prev_pc = c.pc.w;
    const uint8_t op = cpumem_fetch_opcode8(c.pc.w++);
    icount -= cycles.base[op];
    step(op);
  } while (icount > 0);
  return cycles_requested - icount;
}

}  // namespace i8085_core
