// HuC6280 instructions that touch the interrupt logic, and the block
// transfers.
#include "cpu/kit/h6280/instructions.h"

namespace h6280_core {

void enter_interrupt(uint16_t vector, bool brk) {
  auto& c = cpu;
  push16(c.pc);
  push(static_cast<uint8_t>((c.p & ~FLAG_B) | (brk ? FLAG_B : 0)));
  c.p = static_cast<uint8_t>((c.p | FLAG_I) & ~(FLAG_D | FLAG_T));
  c.pc = read16(vector);
}

namespace {

// The request a line makes is acknowledged as the processor takes it: by the
// board's callback, or (without one) by releasing a held line.
void acknowledge(int line) {
  auto& c = cpu;
  if (c.irq_callback) {
    c.irq_callback(line);
  } else if (c.line_state[line] == CPU_LINE_HOLD) {
    c.line_state[line] = CPU_LINE_CLEAR;
    refresh_irq_status();
  }
}

void step() {
  auto& c = cpu;
  c.prev_pc = c.pc;
  c.t_active = c.p & FLAG_T;
  c.p = static_cast<uint8_t>(c.p & ~FLAG_T);
  const uint8_t op = fetch_opcode();
  add_cycles(cycles[op]);
  ops[op]();
}

// As on the 6502, the request input is sampled before CLI, SEI and PLP change
// I: after CLI one more instruction runs first; SEI right after CLI still
// lets a waiting request in.
void change_mask(uint8_t new_p) {
  auto& c = cpu;
  const bool was_masked = (c.p & FLAG_I) != 0;
  c.p = new_p;
  const bool masked = (c.p & FLAG_I) != 0;
  if (was_masked == masked || !irq_requested()) return;
  if (masked) {
    take_irq();
  } else {
    step();
  }
}

}  // namespace

// Priority among the maskable requests: timer, IRQ1, IRQ2.
void take_irq() {
  const uint8_t active = irq_requested();
  int line;
  uint16_t vector;
  if (active & H6280_INT_TIMER) {
    line = H6280_TIMER;
    vector = VECTOR_TIMER;
  } else if (active & H6280_INT_IRQ1) {
    line = H6280_IRQ1;
    vector = VECTOR_IRQ1;
  } else {
    line = H6280_IRQ2;
    vector = VECTOR_IRQ2;
  }
  acknowledge(line);
  enter_interrupt(vector, false);
  add_cycles(8);
}

// BRK skips its signature byte and shares IRQ2's vector, with B pushed set.
void i_brk() {
  cpu.pc++;
  enter_interrupt(VECTOR_IRQ2, true);
}

void i_rti() {
  cpu.p = static_cast<uint8_t>(pull() & ~FLAG_B);
  cpu.pc = pull16();
}

void i_cli() { change_mask(static_cast<uint8_t>(cpu.p & ~FLAG_I)); }
void i_sei() { change_mask(static_cast<uint8_t>(cpu.p | FLAG_I)); }
void i_plp() { change_mask(static_cast<uint8_t>(pull() & ~FLAG_B)); }

// Block transfers: source, destination and length operands (a length of 0
// moves 65,536 bytes); 17 cycles plus 6 per byte. The chip keeps Y, A and X
// on the stack while it moves the block, and no interrupt is taken until the
// move ends.
template <Transfer K>
void i_block() {
  auto& c = cpu;
  uint16_t source = fetch_arg16();
  uint16_t destination = fetch_arg16();
  const uint16_t length_field = fetch_arg16();
  const uint32_t length = length_field ? length_field : 0x10000u;
  push(c.y);
  push(c.a);
  push(c.x);
  int alternate = 0;
  for (uint32_t n = 0; n < length; ++n) {
    if constexpr (K == Transfer::Tai) {
      write(destination, read(static_cast<uint16_t>(source + alternate)));
    } else if constexpr (K == Transfer::Tia) {
      write(static_cast<uint16_t>(destination + alternate), read(source));
    } else {
      write(destination, read(source));
    }
    alternate ^= 1;
    switch (K) {
      case Transfer::Tii: ++source; ++destination; break;
      case Transfer::Tdd: --source; --destination; break;
      case Transfer::Tin: ++source; break;
      case Transfer::Tia: ++source; break;
      case Transfer::Tai: ++destination; break;
    }
  }
  c.x = pull();
  c.a = pull();
  c.y = pull();
  add_cycles(static_cast<int>(6 * length));
}

template void i_block<Transfer::Tii>();
template void i_block<Transfer::Tdd>();
template void i_block<Transfer::Tin>();
template void i_block<Transfer::Tia>();
template void i_block<Transfer::Tai>();

}  // namespace h6280_core
