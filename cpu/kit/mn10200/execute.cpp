// MN10200 reset and the branch to itself counted at once (the execute
// loop is in instructions.cpp, with the instructions it dispatches).
#include <algorithm>
#include <cstdint>

#include "cpu/kit/loop_watch.h"
#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

mn10200_context ctx;

namespace {

// The branches that change nothing but PC (Bcc, BccX, JMP label16/24, JMP
// (An)), by the instruction at `at`.
bool is_plain_branch(uint32_t at) {
  const uint32_t op = cpumem_fetch_arg8(at);
  if (op >= 0xE0 && op <= 0xEA) return true;  // Bcc d8
  if (op == 0xFC) return true;                 // JMP label16
  const uint32_t ext = cpumem_fetch_arg8((at + 1) & MASK24);
  if (op == 0xF4) return ext == 0xE0;                                      // JMP label24
  if (op == 0xF5) return (ext >= 0xE0 && ext <= 0xE9) || ext >= 0xEC;     // BccX, and Bcc on F5 FC-FF
  if (op == 0xF0) return (ext & 0xF3) == 0x00;                             // JMP (An)
  return false;
}

// A plain branch to itself (the loop a program waits for its interrupts
// in) has just turned once, `turn` cycles: the turns after it change nothing
// but the time while no interrupt can be taken, so those up to the end of
// the run, or up to the one whose timer count underflows, are counted at
// once, each as long as this one. The loop then goes on turn by turn.
}  // namespace

void idle_turns(mn10200_context& c, int turn) {
  if (!is_plain_branch(c.pc)) return;
  if (!cpu_loop::enabled || c.icount <= 0 || turn <= 0 || pending_group(c) >= 0) return;
  int64_t n = (c.icount + turn - 1) / turn;
  if (timers_running(c)) n = std::min(n, (cycles_to_underflow(c) - 1) / turn);
  if (n <= 0) return;
  const int cycles = static_cast<int>(n * turn);
  c.icount -= cycles;
  tick_timers(c, cycles);
  cpu_loop::turns_passed += static_cast<uint64_t>(n);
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
