// MN10200 reset, the execute loop, interrupt entry and the re-entry guard.
#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

mn10200_context ctx;

int execute(int cycles) {
  mn10200_context& c = ctx;
  // A handler of the running call (a peripheral's callback, say) may call
  // execute again: that call runs nothing, and what it changed acts at the
  // outer call's next instruction.
  if (c.in_execute) return 0;
  c.in_execute = 1;
  c.icount = cycles;
  const bool timers = timers_running(c);
  while (c.icount > 0) {
    const int group = pending_group(c);
    int spent;
    if (group >= 0) {
      accept_interrupt(c, group);
      spent = INTERRUPT_CYCLES;
    } else {
      c.prev_pc = c.pc;
      spent = execute_instruction(c);
    }
    c.icount -= spent;
    if (timers || timers_running(c)) tick_timers(c, spent);
  }
  c.in_execute = 0;
  return cycles - c.icount;
}

// Reset: the program starts at 0x080000 with interrupts disabled.
void reset() {
  mn10200_context& c = ctx;
  c.psw = 0;
  c.pc = RESET_ADDRESS;
  c.prev_pc = c.pc;
  onchip_reset(c);
}

}  // namespace mn10200
