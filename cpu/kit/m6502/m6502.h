// MOS 6502 family interpreter: the NMOS 6502 (with decimal mode and the
// stable undocumented opcodes) and the CMOS 65C02 (WDC set, with the Rockwell
// bit instructions, WAI and STP).
//
// Each variant is reached through its info function and keeps one active
// context; boards with several processors of one kind swap contexts through
// CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT. Memory is reached only through
// the CPU environment's active slot (16-bit addresses).
//
// Input line 0 is IRQ: a non-zero state latches a request that stays pending
// until the processor takes it, even when the line is cleared at once; while
// the line stays asserted it requests again after every RTI (level). The NMI
// (line 32, state code 61) is taken on its rising edge. A held line (state 2)
// is released by the acknowledge callback when the IRQ is taken; without a
// callback the core releases it itself.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

enum m6502_variant : uint8_t {
  M6502_NMOS = 0,
  M6502_CMOS = 1,  // 65C02
};

// Register numbers of CPU_INFO_REGISTER + n.
enum m6502_register : int {
  M6502_PC = 1,
  M6502_SP = 2,
  M6502_PSR = 3,
  M6502_A = 4,
  M6502_X = 5,
  M6502_Y = 6,
};

struct m6502_context {
  uint16_t pc;
  uint16_t prev_pc;  // address of the instruction last started
  uint8_t a, x, y;
  uint8_t s;  // stack pointer within page 1
  uint8_t p;  // status; bit 5 always reads 1, B exists only in pushed copies
  uint8_t irq_state;    // line 0: 0 clear, 1 assert, 2 hold
  uint8_t nmi_state;    // NMI line
  uint8_t irq_latched;  // an IRQ request seen since the last one was taken
  uint8_t nmi_pending;  // rising NMI edge not yet taken
  uint8_t halted;       // NMOS JAM or 65C02 STP: stopped until reset
  uint8_t waiting;      // 65C02 WAI: asleep until an interrupt line is active
  uint8_t variant;      // m6502_variant
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void m6502_info(uint32_t code, cpu_info_value* value);
void m65c02_info(uint32_t code, cpu_info_value* value);
