// The special registers reached with MOV sr: the ports A, B, C, D and F
// through the environment's ports 0-3 and 5 under their mode registers, the
// timer and serial registers, and the rest kept as written.
#include <cstdint>

#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

// The input bits of a port (1 = input): MA, MB, MF; for port C, MC, and
// the bits MCC gives to their control function count as inputs too; port D
// turns as a whole, an output port while MM bit 3 is set.
uint8_t input_bits(const upd7810_context& c, int port) {
  switch (port) {
    case UPD7810_SR_PA: return c.sr[UPD7810_SR_MA];
    case UPD7810_SR_PB: return c.sr[UPD7810_SR_MB];
    case UPD7810_SR_PD: return (c.sr[UPD7810_SR_MM] & 0x08) ? 0x00 : 0xFF;
    case UPD7810_SR_PF: return c.sr[UPD7810_SR_MF];
    default: return static_cast<uint8_t>(c.sr[UPD7810_SR_MC] | c.sr[UPD7810_SR_MCC]);
  }
}

// States of one transmitted frame: SML bits 1-0 give the rate factor (0 the
// synchronous mode, sending the data bits alone), bits 3-2 the character
// length (5-8 bits), bit 4 a parity bit, bits 7-6 the stop bits (1, 1.5, 2).
int frame_states(uint8_t sml) {
  static constexpr int factor[4] = {1, 1, 16, 64};
  const int bit_states = SERIAL_BASE_STATES * factor[sml & 3];
  const int data = 5 + ((sml >> 2) & 3);
  if ((sml & 3) == 0) return data * bit_states;
  static constexpr int stop_halves[4] = {2, 2, 3, 4};
  const int halves = 2 * (1 + data + ((sml >> 4) & 1)) + stop_halves[sml >> 6];
  return halves * bit_states / 2;
}

}  // namespace

uint8_t Core::special_read(int sr) {
  switch (sr) {
    case UPD7810_SR_PA: case UPD7810_SR_PB: case UPD7810_SR_PC: case UPD7810_SR_PD: case UPD7810_SR_PF: {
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
    case UPD7810_SR_PA: case UPD7810_SR_PB: case UPD7810_SR_PC: case UPD7810_SR_PD: case UPD7810_SR_PF: {
      c.latch[sr] = value;
      const uint8_t in = input_bits(c, sr);
      if (in != 0xFF) cpumem_port_write(static_cast<uint16_t>(sr), static_cast<uint8_t>(value & ~in));
      return;
    }
    case UPD7810_SR_RXB: return;  // read only
    case UPD7810_SR_TXB:  // with TXE (SMH bit 3) the byte goes out; INTST when its frame is sent
      c.sr[sr] = value;
      if (c.sr[UPD7810_SR_SMH] & 0x08) {
        c.transmitter.busy = 1;
        c.transmitter.states = frame_states(c.sr[UPD7810_SR_SML]);
      }
      return;
    default: c.sr[sr] = value; return;
  }
}

}  // namespace upd7810_core
