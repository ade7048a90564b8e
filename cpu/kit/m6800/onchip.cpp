// On-chip registers of the 6801, 6803 and HD63701 at 0x00-0x1F: the four
// I/O ports with their data-direction registers, the 16-bit timer (free-
// running counter, output compare, input capture and their flags), and the
// serial and RAM control registers, kept as plain storage.
#include <cstdint>

#include "cpu/kit/m6800/core.h"

namespace m6800_core {

namespace {

enum : unsigned {
  REG_DDR1 = 0x00,
  REG_DDR2 = 0x01,
  REG_PORT1 = 0x02,
  REG_PORT2 = 0x03,
  REG_DDR3 = 0x04,
  REG_DDR4 = 0x05,
  REG_PORT3 = 0x06,
  REG_PORT4 = 0x07,
  REG_TCSR = 0x08,
  REG_COUNTER_HI = 0x09,
  REG_COUNTER_LO = 0x0A,
  REG_OCR_HI = 0x0B,
  REG_OCR_LO = 0x0C,
  REG_ICR_HI = 0x0D,
  REG_ICR_LO = 0x0E,
  REG_PORT3_CSR = 0x0F,
  REG_RMCR = 0x10,
  REG_TRCSR = 0x11,
  REG_RDR = 0x12,
  REG_TDR = 0x13,
  REG_RAM_CONTROL = 0x14,
};

constexpr uint8_t TCSR_FLAGS = M6801_TCSR_ICF | M6801_TCSR_OCF | M6801_TCSR_TOF;
constexpr uint8_t TCSR_WRITABLE = 0x1F;
constexpr uint8_t TRCSR_WRITABLE = 0x1E;  // RIE, RE, TIE, TE; the status bits are the chip's

// Port of a register 0-7: the DDR and data registers of one port.
struct PortIndex {
  unsigned port;  // 0-3
  bool data;
};
constexpr PortIndex port_of(unsigned reg) {
  return reg < 4 ? PortIndex{reg & 1, reg >= 2} : PortIndex{2 + (reg & 1), reg >= 6};
}

}  // namespace

// Counts to the next compare match or overflow (1 to 65536).
int Core::cycles_to_timer_event() const {
  const m6800_context::Timer& t = c.timer;
  const int to_overflow = 0x10000 - t.counter;
  int to_compare = static_cast<uint16_t>(t.output_compare - t.counter);
  if (to_compare == 0) to_compare = 0x10000;
  return to_compare < to_overflow ? to_compare : to_overflow;
}

// The input-capture pin: the edge that IEDG selects latches the counter.
void Core::capture_edge(int old_state, int state) {
  const bool was_high = old_state != CPU_LINE_CLEAR;
  const bool high = state != CPU_LINE_CLEAR;
  if (was_high == high) return;
  const bool rising = (c.timer.csr & M6801_TCSR_IEDG) != 0;
  if (high != rising) return;
  c.timer.input_capture = c.timer.counter;
  c.timer.csr |= M6801_TCSR_ICF;
}

uint8_t Core::read_register(unsigned reg) {
  m6800_context& r = c;
  m6800_context::Timer& t = r.timer;
  if (reg < 8) {
    const PortIndex p = port_of(reg);
    const uint8_t ddr = r.ports.ddr[p.port];
    if (!p.data) return ddr;
    return static_cast<uint8_t>((ddr & r.ports.data[p.port]) | (~ddr & cpumem_port_read(reg)));
  }
  switch (reg) {
    case REG_TCSR:
      t.clear_armed = t.csr & TCSR_FLAGS;
      return t.csr;
    case REG_COUNTER_HI:
      t.csr &= static_cast<uint8_t>(~(t.clear_armed & M6801_TCSR_TOF));
      t.clear_armed &= static_cast<uint8_t>(~M6801_TCSR_TOF);
      return static_cast<uint8_t>(t.counter >> 8);
    case REG_COUNTER_LO: return static_cast<uint8_t>(t.counter);
    case REG_OCR_HI: return static_cast<uint8_t>(t.output_compare >> 8);
    case REG_OCR_LO: return static_cast<uint8_t>(t.output_compare);
    case REG_ICR_HI:
      t.csr &= static_cast<uint8_t>(~(t.clear_armed & M6801_TCSR_ICF));
      t.clear_armed &= static_cast<uint8_t>(~M6801_TCSR_ICF);
      return static_cast<uint8_t>(t.input_capture >> 8);
    case REG_ICR_LO: return static_cast<uint8_t>(t.input_capture);
    case REG_PORT3_CSR: return r.control.port3_csr;
    case REG_RMCR: return r.control.rate_mode;
    case REG_TRCSR: return r.control.serial_csr;
    case REG_RDR: return r.control.serial_rx;
    case REG_TDR: return r.control.serial_tx;
    case REG_RAM_CONTROL: return r.control.ram_control;
    default: return 0xFF;  // reserved
  }
}

void Core::write_register(unsigned reg, uint8_t value) {
  m6800_context& r = c;
  m6800_context::Timer& t = r.timer;
  if (reg < 8) {
    const PortIndex p = port_of(reg);
    (p.data ? r.ports.data : r.ports.ddr)[p.port] = value;
    cpumem_port_write(reg, value);
    return;
  }
  switch (reg) {
    case REG_TCSR: t.csr = static_cast<uint8_t>((t.csr & ~TCSR_WRITABLE) | (value & TCSR_WRITABLE)); break;
    case REG_COUNTER_HI: t.counter = COUNTER_PRESET; break;
    case REG_OCR_HI:
    case REG_OCR_LO:
      if (reg == REG_OCR_HI)
        t.output_compare = static_cast<uint16_t>((value << 8) | (t.output_compare & 0xFF));
      else
        t.output_compare = static_cast<uint16_t>((t.output_compare & 0xFF00) | value);
      t.csr &= static_cast<uint8_t>(~(t.clear_armed & M6801_TCSR_OCF));
      t.clear_armed &= static_cast<uint8_t>(~M6801_TCSR_OCF);
      break;
    case REG_PORT3_CSR: r.control.port3_csr = value; break;
    case REG_RMCR: r.control.rate_mode = value; break;
    case REG_TRCSR:
      r.control.serial_csr = static_cast<uint8_t>((r.control.serial_csr & ~TRCSR_WRITABLE) | (value & TRCSR_WRITABLE));
      break;
    case REG_TDR: r.control.serial_tx = value; break;
    case REG_RAM_CONTROL: r.control.ram_control = value; break;
    default: break;  // the counter's low byte, the capture register, RDR and the reserved ones are read-only
  }
}

}  // namespace m6800_core

uint32_t m6803_internal_registers_r(uint32_t address) {
  return m6800_core::active->read_register(address & 0x1F);
}

void m6803_internal_registers_w(uint32_t address, uint32_t value) {
  m6800_core::active->write_register(address & 0x1F, static_cast<uint8_t>(value));
}
