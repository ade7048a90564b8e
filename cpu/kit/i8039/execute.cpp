// The 8039 execute loop: interrupt entry between instructions, the stack of
// return addresses in data RAM, and the timer/event counter.
#include <cstdint>

#include "cpu/kit/i8039/core.h"

namespace i8039_core {

Core cpu;

// ---- Stack ----------------------------------------------------------------------
// Each level holds PC bits 0-7, then PC bits 8-11 with PSW bits 4-7 above them.

void Core::push_pc() {
  const unsigned at = STACK_BASE + 2u * (c.psw & PSW_SP);
  c.ram[at] = static_cast<uint8_t>(c.pc);
  c.ram[at + 1] = static_cast<uint8_t>(((c.pc >> 8) & 0x0F) | (c.psw & 0xF0));
  c.psw = static_cast<uint8_t>((c.psw & ~PSW_SP) | ((c.psw + 1) & PSW_SP));
}

void Core::pop_pc(bool restore_psw) {
  c.psw = static_cast<uint8_t>((c.psw & ~PSW_SP) | ((c.psw - 1) & PSW_SP));
  const unsigned at = STACK_BASE + 2u * (c.psw & PSW_SP);
  c.pc = static_cast<uint16_t>(c.ram[at] | ((c.ram[at + 1] & 0x0F) << 8));
  if (restore_psw) c.psw = static_cast<uint8_t>((c.psw & 0x0F) | (c.ram[at + 1] & 0xF0));
}

// ---- Timer / event counter ---------------------------------------------------------

void Core::count() {
  if (++c.timer.count != 0) return;
  c.timer.overflow = 1;
  if (c.tcnti_enable) c.timer.request = 1;
}

void Core::tick_timer(int machine_cycles) {
  i8039_context::Timer& t = c.timer;
  if (t.mode == I8039_TIMER_RUNNING) {
    t.prescaler = static_cast<uint8_t>(t.prescaler + machine_cycles);
    if (t.prescaler >= PRESCALE) {
      t.prescaler = static_cast<uint8_t>(t.prescaler - PRESCALE);
      count();
    }
  } else if (t.mode == I8039_COUNTER_RUNNING) {
    const uint8_t level = cpumem_port_read(I8039_PORT_T1) & 1;
    if (t.t1 && !level) count();  // the counter steps on a high-to-low edge
    t.t1 = level;
  }
}

// ---- Interrupts ------------------------------------------------------------------------

// The external interrupt goes before the timer's; either is a CALL to its
// vector that keeps further interrupts out until RETR.
void Core::take_interrupt() {
  uint16_t vector;
  if (c.int_state && c.int_enable) {
    if (c.irq_callback) c.irq_callback(I8039_INT_LINE);  // the vector is fixed
    vector = VECTOR_INT;
  } else {
    c.timer.request = 0;
    vector = VECTOR_TIMER;
  }
  push_pc();
  c.pc = vector;
  c.in_interrupt = 1;
  icount -= INTERRUPT_CYCLES;
  tick_timer(INTERRUPT_CYCLES);
}

void Core::set_input_line(int line, int state) {
  if (line == I8039_INT_LINE) c.int_state = static_cast<uint8_t>(state);
}

void Core::reset() {
  c.pc = VECTOR_RESET;
  c.prev_pc = VECTOR_RESET;
  c.psw = PSW_ONE;
  c.f1 = 0;
  c.dbf = 0;
  c.timer.mode = I8039_TIMER_STOPPED;
  c.timer.prescaler = 0;
  c.timer.overflow = 0;
  c.timer.request = 0;
  c.int_enable = 0;
  c.tcnti_enable = 0;
  c.in_interrupt = 0;
}

int Core::execute(int cycles) {
  icount = cycles;
  do {
    if (!c.in_interrupt && ((c.int_state && c.int_enable) || (c.timer.request && c.tcnti_enable))) [[unlikely]]
      take_interrupt();
    c.prev_pc = c.pc;
    const uint8_t op = cpumem_fetch_opcode8(c.pc);
    c.pc = next(c.pc);
    const int n = i8039_core::cycles.v[op];
    icount -= n;
    if (c.timer.mode) tick_timer(n);  // counts during the instruction; STRT starts after it
    step(op);
  } while (icount > 0);
  return cycles - icount;
}

}  // namespace i8039_core
