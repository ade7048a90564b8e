// Toshiba TLCS-90 (TMP90840) interpreter of the processor kit.
//
// Reached through its info function `tmp90840_info` (cpu/env/cpu_info.h).
// One active context; boards with two swap it with CPU_INFO_GET_CONTEXT /
// CPU_INFO_SET_CONTEXT. Every memory access goes through the CPU
// environment's active slot (16-bit addresses, bytes, words low byte first),
// including the on-chip registers at 0xFFC0-0xFFFF: the core does not
// intercept them. A board maps that range to `t90_internal_registers_r` /
// `t90_internal_registers_w` (index = address - 0xFFC0), which act on the
// active context.
//
// Execute counts states (two oscillator periods each). Input lines: 0 INT0,
// 1 INT1, 2 INT2 (levels, taken while asserted, the interrupt enable flag of
// F and the line's enable bit set); 32 NMI (rising edge). The acknowledge
// callback is called with the line number when an external interrupt is
// taken; its value is not used (the vectors are fixed).
//
// On-chip registers kept (index: name):
//   0x02 IRFL, 0x03 IRFH  interrupt request flags (read; a 0 written clears a flag)
//   0x14-0x17 TREG0-3     8-bit timer compare values (0 counts as 256)
//   0x18 TCLK             timer clocks, two bits per timer (T0 in bits 0-1):
//                         1 phi-T1 (4 states), 2 phi-T16 (64), 3 phi-T256
//                         (1024); 0 is T0's external input (not counted) and,
//                         for T1-T3, the match output of the timer below
//   0x1A TMOD             timer modes; only the 8-bit interval mode is run
//   0x1B TRUN             bits 0-3 T0RUN-T3RUN, bit 5 PRRUN (prescaler)
//   0x26 INTEL, 0x27 INTEH interrupt enables
// The others read back what was written. Interrupt sources, highest priority
// first, with their vectors and their bit (E: INTEH/IRFH, L: INTEL/IRFL):
//   NMI 0x18 (not maskable), SWI 0x10 (the instruction),
//   INT0 0x28 E2, INTT0 0x30 E1, INTT1 0x38 L7, INTT2 0x40 L6, INTT3 0x48 L5,
//   INTT4 0x50 L4, INT1 0x58 L3, INTT5 0x60 L2, INT2 0x68 L1, INTRX 0x70 L0,
//   INTTX 0x78 E0.
// A timer whose count reaches its TREG sets its request flag and starts again.
// The timers run on the emulated-time timer service (cpu/env/timer): they
// are allocated at init when the service is running; without it they do
// not count. They belong to the core, not to a context: one TLCS-90 of a
// board runs them.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register pairs assume a little-endian host");

union t90_pair {
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

// Register numbers of CPU_INFO_REGISTER + n (the panel's numbering).
enum t90_register : int {
  T90_A = 1,
  T90_B, T90_C, T90_D, T90_E, T90_H,
  T90_BC = 7,
  T90_DE = 8,
  T90_HL = 9,
  T90_L = 10,
  T90_IX = 11,
  T90_IY = 12,
  T90_SP = 13,
  T90_AF = 14,
  T90_PC = 15,
  T90_BC2 = 16,
  T90_DE2 = 17,
  T90_HL2 = 18,
  T90_AF2 = 19,
  T90_F = 20,
};

inline constexpr int T90_INT0_LINE = 0;
inline constexpr int T90_INT1_LINE = 1;
inline constexpr int T90_INT2_LINE = 2;

inline constexpr int T90_INTERNAL_REGISTERS = 0x40;
inline constexpr uint16_t T90_INTERNAL_BASE = 0xFFC0;

struct t90_context {
  t90_pair pc, sp, af, bc, de, hl, ix, iy;
  t90_pair af2, bc2, de2, hl2;
  uint16_t prev_pc;
  uint8_t halt;
  uint8_t ei_delay;      // EI ran: no interrupt before the next instruction
  uint8_t lines[3];      // INT0-INT2: 0 clear, 1 assert, 2 hold
  uint8_t nmi_state;
  uint8_t nmi_pending;
  uint8_t pad;
  uint16_t irf;          // request flags, bit 8 + n for INTEH bit n, bit n for INTEL bit n
  uint8_t sfr[T90_INTERNAL_REGISTERS];
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void tmp90840_info(uint32_t code, cpu_info_value* value);

// The on-chip register block 0xFFC0-0xFFFF of the active context.
uint8_t t90_internal_registers_r(int index);
void t90_internal_registers_w(int index, uint8_t value);
