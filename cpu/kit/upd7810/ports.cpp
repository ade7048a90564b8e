// The special registers reached with MOV sr: the ports A, B and C through
// the environment's ports 0-2 under their mode registers, the timer and
// serial registers, and the rest kept as written.
#include <cstdint>

#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

// The input bits of a port (1 = input): MA, MB; for port C, MC, and the
// bits MCC gives to their control function count as inputs too.
uint8_t input_bits(const upd7810_context& c, int port) {
  switch (port) {
    case 0: return c.sr[UPD7810_SR_MA];
    case 1: return c.sr[UPD7810_SR_MB];
    default: return static_cast<uint8_t>(c.sr[UPD7810_SR_MC] | c.sr[UPD7810_SR_MCC]);
  }
}

}  // namespace

uint8_t Core::special_read(int sr) {
  switch (sr) {
    case UPD7810_SR_PA: case UPD7810_SR_PB: case UPD7810_SR_PC: {
      const uint8_t in = input_bits(c, sr);
      const uint8_t pins = in ? cpumem_port_read(static_cast<uint16_t>(sr)) : 0;
      return static_cast<uint8_t>((pins & in) | (c.latch[sr] & ~in));
    }
    case UPD7810_SR_RXB:  // reading the byte lets the receiver take the next one
      if (c.serial.bits == 8) c.serial.bits = 9;  // the bit timer restarts after this instruction
      return c.sr[sr];
    case UPD7810_SR_TM0: return c.cnt0;  // reading the timer registers gives the counters
    case UPD7810_SR_TM1: return c.cnt1;
    default: return (sr >= 0 && sr < UPD7810_SR_COUNT) ? c.sr[sr] : 0xFF;
  }
}

void Core::special_write(int sr, uint8_t value) {
  if (sr < 0 || sr >= UPD7810_SR_COUNT) return;
  switch (sr) {
    case UPD7810_SR_PA: case UPD7810_SR_PB: case UPD7810_SR_PC: {
      c.latch[sr] = value;
      const uint8_t in = input_bits(c, sr);
      if (in != 0xFF) cpumem_port_write(static_cast<uint16_t>(sr), static_cast<uint8_t>(value & ~in));
      return;
    }
    case UPD7810_SR_RXB: return;  // read only
    default: c.sr[sr] = value; return;
  }
}

}  // namespace upd7810_core
