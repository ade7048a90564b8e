// H8/3002 reset, the execute loop and interrupt entry.
#include "cpu/kit/h8/core.h"

namespace h8 {

h8_context ctx;

namespace {

// Interrupt exception handling: the IRQ's acknowledge, then PC and CCR on the
// stack and the vector's handler.
void take_interrupt(h8_context& c) {
  const int vector = c.request;
  acknowledge_irq(c, vector);
  enter_exception(c, static_cast<uint32_t>(vector));
  c.icount -= INTERRUPT_STATES;
}

}  // namespace

int execute(int cycles) {
  h8_context& c = ctx;
  c.icount = cycles;
  while (c.icount > 0) {
    if (c.request && request_accepted(c)) {
      take_interrupt(c);
      continue;
    }
    if (c.sleeping) {  // SLEEP waits for an interrupt
      c.icount = 0;
      break;
    }
    c.prev_pc = c.pc;
    const int states = execute_instruction(c);
    c.icount -= states;
  }
  return cycles - c.icount;
}

// The reset vector's address, I set, the on-chip units at their reset values.
void reset() {
  h8_context& c = ctx;
  c.ccr = CCR_I;
  c.sleeping = 0;
  onchip_reset(c);
  c.pc = read32(VECTOR_RESET * 4) & 0xFFFFFE;
  c.prev_pc = c.pc;
}

}  // namespace h8
