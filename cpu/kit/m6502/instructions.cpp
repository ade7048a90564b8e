// Instructions of the 6502 family that touch the interrupt logic or stop the
// processor, and the one undocumented opcode too long to sit in the header.
#include "cpu/kit/m6502/instructions.h"

namespace m6502_core {

template <Variant V>
void step() {
  auto& c = cpu<V>;
  c.prev_pc = c.pc;
  const uint8_t op = fetch_opcode<V>();
  icount<V> -= cycles<V>()[op];
  ops<V>()[op]();
}

template <Variant V>
void enter_interrupt(uint16_t vector, bool brk) {
  auto& c = cpu<V>;
  push16<V>(c.pc);
  push<V>(static_cast<uint8_t>((c.p & ~FLAG_B) | FLAG_R | (brk ? FLAG_B : 0)));
  c.p |= FLAG_I;
  if constexpr (V == Variant::Cmos) c.p &= static_cast<uint8_t>(~FLAG_D);
  c.pc = read16(vector);
}

template <Variant V>
void take_irq() {
  auto& c = cpu<V>;
  c.irq_latched = 0;
  if (c.irq_callback) {
    c.irq_callback(0);
  } else if (c.irq_state == CPU_LINE_HOLD) {
    c.irq_state = CPU_LINE_CLEAR;
  }
  enter_interrupt<V>(VECTOR_IRQ, false);
  add_cycles<V>(7);
}

// BRK skips its signature byte and pushes the status with B set.
template <Variant V>
void i_brk() {
  auto& c = cpu<V>;
  c.pc++;
  enter_interrupt<V>(VECTOR_IRQ, true);
}

template <Variant V>
void i_rti() {
  auto& c = cpu<V>;
  c.p = static_cast<uint8_t>((pull<V>() & ~FLAG_B) | FLAG_R);
  c.pc = pull16<V>();
}

// The processor samples its IRQ input before CLI, SEI and PLP change I, so a
// waiting request follows the old mask: after CLI one more instruction runs
// before it is taken, after SEI it is still taken once (and the pushed status
// shows I set).
template <Variant V>
void change_mask(uint8_t new_p) {
  auto& c = cpu<V>;
  const bool was_masked = (c.p & FLAG_I) != 0;
  c.p = new_p;
  const bool masked = (c.p & FLAG_I) != 0;
  if (was_masked == masked || !irq_requested<V>()) return;
  if (masked) {
    take_irq<V>();
  } else {
    step<V>();
  }
}

template <Variant V>
void i_cli() {
  change_mask<V>(static_cast<uint8_t>(cpu<V>.p & ~FLAG_I));
}
template <Variant V>
void i_sei() {
  change_mask<V>(static_cast<uint8_t>(cpu<V>.p | FLAG_I));
}
template <Variant V>
void i_plp() {
  change_mask<V>(static_cast<uint8_t>((pull<V>() & ~FLAG_B) | FLAG_R));
}

// JAM (NMOS): the processor locks up until reset; PC stays on the opcode.
void i_jam() {
  auto& c = cpu<Variant::Nmos>;
  c.pc--;
  c.halted = 1;
}

// WAI (65C02): sleeps until an interrupt line is active.
void i_wai() { cpu<Variant::Cmos>.waiting = 1; }

// STP (65C02): stops the clock until reset.
void i_stp() { cpu<Variant::Cmos>.halted = 1; }

// ARR #: AND, then ROR A with C and V from bits 6 and 5 of the result; with D
// set the NMOS part also adjusts each digit of the result.
void i_arr_nmos(uint8_t m) {
  auto& c = cpu<Variant::Nmos>;
  const uint8_t t = static_cast<uint8_t>(c.a & m);
  uint8_t r = static_cast<uint8_t>((t >> 1) | ((c.p & FLAG_C) << 7));
  uint8_t p = set_nz(c.p, r);
  if (!(c.p & FLAG_D)) {
    p = static_cast<uint8_t>(p & ~(FLAG_C | FLAG_V));
    if (r & 0x40) p |= FLAG_C;
    if ((r ^ (r << 1)) & 0x40) p |= FLAG_V;
  } else {
    p = static_cast<uint8_t>(p & ~(FLAG_C | FLAG_V));
    if ((t ^ r) & 0x40) p |= FLAG_V;
    if ((t & 0x0F) + (t & 0x01) > 0x05) r = static_cast<uint8_t>((r & 0xF0) | ((r + 0x06) & 0x0F));
    if ((t & 0xF0) + (t & 0x10) > 0x50) {
      r = static_cast<uint8_t>(r + 0x60);
      p |= FLAG_C;
    }
  }
  c.a = r;
  c.p = p;
}

#define M6502_INSTANTIATE(V)                            \
  template void step<V>();                              \
  template void enter_interrupt<V>(uint16_t, bool);     \
  template void take_irq<V>();                          \
  template void i_brk<V>();                             \
  template void i_rti<V>();                             \
  template void i_cli<V>();                             \
  template void i_sei<V>();                             \
  template void i_plp<V>();

M6502_INSTANTIATE(Variant::Nmos)
M6502_INSTANTIATE(Variant::Cmos)

#undef M6502_INSTANTIATE

}  // namespace m6502_core
