// The 6800-family execute loop: interrupt entry and priorities, WAI and
// SLP, the input lines, reset.
#include <cstdint>

#include "cpu/kit/m6800/alu.h"
#include "cpu/kit/m6800/core.h"

namespace m6800_core {

Core m6800_cpu;
Core m6801_cpu;
Core m6803_cpu;
Core hd63701_cpu;
Core* active = &m6803_cpu;

// ---- Interrupts --------------------------------------------------------------------

// PC, X, A, B, CC: seven bytes, CC at the lowest address.
void Core::push_state() {
  m6800_context& r = c;
  push16(r, r.pc);
  push16(r, r.x);
  push8(r, r.a);
  push8(r, r.b);
  push8(r, r.cc);
}

// Entry through `vector`: after WAI the state is on the stack already.
void Core::enter(uint16_t vector) {
  m6800_context& r = c;
  if (r.wait == M6800_WAI) {
    spend(WAI_WAKE_CYCLES);
  } else {
    push_state();
    spend(INTERRUPT_CYCLES);
  }
  r.wait = M6800_RUNNING;
  r.cc |= CC_I;
  r.pc = rd16(vector);
}

// NMI first, then IRQ1, then the timer's input capture, output compare and
// overflow, each as its mask allows. A request the I mask holds back ends
// the HD63701's sleep. Returns whether an interrupt was taken.
bool Core::take_interrupts() {
  m6800_context& r = c;
  if (r.nmi_pending) {
    r.nmi_pending = 0;
    enter(VECTOR_NMI);
    return true;
  }
  const uint8_t timer = timer_requests();
  if (!r.irq_state && !timer) return false;
  if (r.cc & CC_I) {
    if (r.wait == M6800_SLP) r.wait = M6800_RUNNING;
    return false;
  }
  if (r.irq_state) {
    if (r.irq_callback) r.irq_callback(M6800_IRQ_LINE);
    enter(VECTOR_IRQ);
    return true;
  }
  if (r.irq_callback) r.irq_callback(M6800_ONCHIP_LINE);
  enter((timer & M6801_TCSR_ICF) ? VECTOR_ICF : (timer & M6801_TCSR_OCF) ? VECTOR_OCF : VECTOR_TOF);
  return true;
}

// Waiting in WAI or SLP: the counter runs on to its next event or the end
// of the slice.
void Core::idle() {
  int n = cycles_to_timer_event();
  if (n > icount) n = icount;
  if (n < 1) n = 1;
  spend(n);
}

void Core::set_input_line(int line, int state) {
  m6800_context& r = c;
  const auto st = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    if (state != CPU_LINE_CLEAR && r.nmi_state == CPU_LINE_CLEAR) r.nmi_pending = 1;
    r.nmi_state = st;
  } else if (line == M6800_IRQ_LINE) {
    r.irq_state = st;
  } else if (line == M6800_TIN_LINE && has_onchip()) {
    capture_edge(r.tin_state, state);
    r.tin_state = st;
  } else {
    return;
  }
  // Between execute calls an unmasked request is taken at once, so that a
  // pulse (assert, then clear before the next slice) is seen. From inside
  // an instruction (a memory handler) it waits for the instruction's end.
  if (!in_execute) take_interrupts();
}

void Core::reset() {
  m6800_context& r = c;
  r.cc = CC_ONES | CC_I;
  r.wait = M6800_RUNNING;
  r.nmi_pending = 0;
  r.ports = {};
  r.timer = {};
  r.timer.output_compare = 0xFFFF;
  r.control = {};
  r.control.serial_csr = 0x20;   // transmit data register empty
  r.control.ram_control = 0xC0;  // standby power, RAM enabled
  r.pc = rd16(VECTOR_RESET);
  r.prev_pc = r.pc;
}

int Core::execute(int cycles) {
  m6800_context& r = c;
  active = this;
  icount = cycles;
  in_execute = true;
  do {
    if (r.nmi_pending | r.irq_state | r.wait | timer_requests()) [[unlikely]] {
      take_interrupts();
      if (r.wait) {
        idle();
        continue;
      }
    }
    r.prev_pc = r.pc;
    step();
  } while (icount > 0);
  in_execute = false;
  return cycles - icount;
}

}  // namespace m6800_core
