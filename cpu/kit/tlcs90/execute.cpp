// The TLCS-90 execute loop: interrupt entry by priority between
// instructions, HALT, and EI's one-instruction delay.
#include <cstdint>

#include "cpu/kit/tlcs90/core.h"

namespace t90_core {

Core cpu;

namespace {

struct Source {
  uint16_t bit;
  uint16_t vector;
  int line;  // the external line acknowledged, or -1
};

// Maskable sources, highest priority first.
constexpr Source kSources[] = {
    {IRQ_INT0, 0x28, T90_INT0_LINE}, {IRQ_T0, 0x30, -1},   {IRQ_T1, 0x38, -1}, {IRQ_T2, 0x40, -1},
    {IRQ_T3, 0x48, -1},              {IRQ_T4, 0x50, -1},   {IRQ_INT1, 0x58, T90_INT1_LINE},
    {IRQ_T5, 0x60, -1},              {IRQ_INT2, 0x68, T90_INT2_LINE}, {IRQ_RX, 0x70, -1},
    {IRQ_TX, 0x78, -1},
};

}  // namespace

void Core::reset() {
  c.pc.w = 0;
  c.prev_pc = 0;
  c.af.l = 0;  // interrupts disabled
  c.halt = 0;
  c.ei_delay = 0;
  c.nmi_pending = 0;
  c.irf = 0;
  for (uint8_t& r : c.sfr) r = 0;
  program_timers();
}

void Core::set_input_line(int line, int state) {
  const auto s = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    if (s && !c.nmi_state) c.nmi_pending = 1;
    c.nmi_state = s;
  } else if (line >= T90_INT0_LINE && line <= T90_INT2_LINE) {
    c.lines[line] = s;
  }
}

// The requests that may be taken now: the flags and the asserted lines,
// masked by INTEH/INTEL (the external lines are levels: their request
// follows the line).
uint16_t Core::pending() const {
  uint16_t requests = c.irf;
  if (c.lines[T90_INT0_LINE]) requests |= IRQ_INT0;
  if (c.lines[T90_INT1_LINE]) requests |= IRQ_INT1;
  if (c.lines[T90_INT2_LINE]) requests |= IRQ_INT2;
  const uint16_t enable = static_cast<uint16_t>(c.sfr[SFR_INTEL] | ((c.sfr[SFR_INTEH] & 0x07) << 8));
  return requests & enable;
}

// PC and AF are saved (the interrupt enable flag with F), interrupts are
// disabled and the fixed vector is run.
void Core::interrupt_to(uint16_t vector) {
  push(c.pc.w);
  push(c.af.w);
  c.af.l &= static_cast<uint8_t>(~FLAG_I);
  c.pc.w = vector;
  icount -= INTERRUPT_STATES;
}

void Core::take_interrupt() {
  c.halt = 0;
  if (c.nmi_pending) {
    c.nmi_pending = 0;
    interrupt_to(VECTOR_NMI);
    return;
  }
  const uint16_t requests = pending();
  for (const Source& s : kSources) {
    if (!(requests & s.bit)) continue;
    c.irf &= static_cast<uint16_t>(~s.bit);
    if (s.line >= 0 && c.irq_callback) c.irq_callback(s.line);
    interrupt_to(s.vector);
    return;
  }
}

int Core::execute(int cycles) {
  icount = cycles;
  do {
    if (c.ei_delay) {
      c.ei_delay = 0;
    } else if (c.nmi_pending || ((c.af.l & FLAG_I) && pending())) [[unlikely]] {
      take_interrupt();
    }
    if (c.halt) {
      if (icount > 0) icount = 0;
      break;
    }
    c.prev_pc = c.pc.w;
    step(cpumem_fetch_opcode8(c.pc.w++));
  } while (icount > 0);
  return cycles - icount;
}

}  // namespace t90_core
