// Intel 8085A interpreter of the processor kit.
//
// Reached through its info function `i8085_info` (cpu/env/cpu_info.h). One
// active context; a board with two 8085s swaps contexts with
// CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT around its execute calls.
// Memory goes through the CPU environment's active slot (16-bit addresses,
// bytes only); IN and OUT use the environment's ports 0x00-0xFF, the port
// number being the instruction's second byte.
//
// Execute counts T-states (the clock input divided by two) as Intel's 8085
// tables give them; execute(1) runs exactly one instruction (after an
// interrupt entry, if one is taken first) and returns its T-states.
//
// Input lines:
//   0  INTR     a level; taken while interrupts are enabled. The acknowledge
//               callback's value is the instruction the board puts on the bus
//               during INTA: an RST, or CALL (0xCD) with its address in bits
//               8-23; any other one-byte instruction runs as it is. Without a
//               callback the bus reads 0xFF (RST 7).
//   1  RST 5.5  a level, to 0x2C, masked by SIM bit 0
//   2  RST 6.5  a level, to 0x34, masked by SIM bit 1
//   3  RST 7.5  rising-edge latched, to 0x3C, masked by SIM bit 2; the latch
//               is kept while masked and reset by SIM bit 4 or when taken
//   32 TRAP     rising edge, to 0x24, not maskable; takes priority over all
// The callback is called with the line number when any of lines 0-3 is taken
// (a board's callback clears a held line there). Every interrupt disables
// further ones (the IE flip-flop); EI enables them after the instruction that
// follows it. RIM's IE bit right after a TRAP shows IE as it was before the
// TRAP.
//
// SID and SOD are the environment's port I8085_PORT_SERIAL: RIM reads its
// bit 0 as SID; SIM with SDE set writes SOD (0 or 1) to it.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register pairs assume a little-endian host");

union i8085_pair {
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

// Register numbers of CPU_INFO_REGISTER + n.
enum i8085_register : int {
  I8085_PC = 1,
  I8085_SP = 2,
  I8085_AF = 3,
  I8085_BC = 4,
  I8085_DE = 5,
  I8085_HL = 6,
  I8085_A = 7,
  I8085_B,
  I8085_C,
  I8085_D,
  I8085_E,
  I8085_H,
  I8085_L,
  I8085_IM = 14,  // the interrupt masks and IE as RIM bits 0-3 show them
};

inline constexpr int I8085_INTR_LINE = 0;
inline constexpr int I8085_RST55_LINE = 1;
inline constexpr int I8085_RST65_LINE = 2;
inline constexpr int I8085_RST75_LINE = 3;
inline constexpr int I8085_TRAP_LINE = CPU_INPUT_LINE_NMI;

inline constexpr uint16_t I8085_PORT_SERIAL = 0x100;  // SID (read, bit 0) and SOD (write)

struct i8085_context {
  i8085_pair pc, sp, af, bc, de, hl;
  uint16_t prev_pc;  // address of the instruction last started
  uint8_t halt;      // 1 in the HALT state; PC already points after the HLT
  uint8_t ie;        // interrupt enable flip-flop
  uint8_t ei_delay;  // 1 for the instruction after EI: no interrupt before it
  uint8_t masks;     // SIM bits 0-2: RST 5.5, 6.5, 7.5 masked when set
  uint8_t rst75;     // RST 7.5 request latch
  uint8_t trap_ie;   // bit 1: a TRAP was taken and RIM has not read since; bit 0: IE before it
  uint8_t sod;       // serial output data latch
  uint8_t lines[4];  // INTR, RST 5.5, RST 6.5, RST 7.5: 0 clear, 1 assert, 2 hold
  uint8_t trap_state;
  uint8_t trap_pending;  // rising edge of TRAP not yet taken
  uint8_t pad[3];
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void i8085_info(uint32_t code, cpu_info_value* value);
