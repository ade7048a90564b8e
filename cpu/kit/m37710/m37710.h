// Mitsubishi M37710 (7700 family) interpreter.
//
// The 7700 instruction set as Mitsubishi's 7700 Family Software Manual gives
// it: accumulators A and B (8 or 16 bits by the m flag), index registers X
// and Y (by the x flag), direct page D, stack S, program and data banks PG
// and DT, the processor status PS with its interrupt priority level, MPY and
// DIV into B and A, LDM, BBS/BBC, SEB/CLB, MVN/MVP, PSH/PUL and decimal mode.
//
// Memory and ports only through the CPU environment: 24-bit little-endian
// data addresses (bank:offset), an even word through the word accessors and
// an odd one as two bytes. The core does not intercept its on-chip registers
// at 0x0000-0x007F: the board maps that range to m37710_internal_r/_w (bytes)
// or m37710_internal_word_r/_w (words). On-chip ports P0-P8 reach the
// environment's port handlers as ports 0-8, and the A/D registers at
// 0x20-0x2F read ports 0x10-0x1F.
//
// Input lines 0-15 are the interrupt sources in the order of their interrupt
// control registers at 0x70-0x7F (13, 14, 15: the INT0, INT1, INT2 pins,
// state codes 42-44). Asserting a pin latches its request; a request is taken
// between instructions when its priority level is above the processor's
// interrupt priority level and I is clear. Taking an interrupt calls the
// acknowledge callback (pins only) and the interrupt hook with the line.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum m37710_register : int {
  M37710_PC = 1,  // 24 bits: PG << 16 | PC
  M37710_SP = 2,
  M37710_PS = 3,
  M37710_A = 4,
  M37710_B = 5,
  M37710_X = 6,
  M37710_Y = 7,
  M37710_PB = 8,  // PG
  M37710_DB = 9,  // DT
  M37710_D = 10,
  M37710_E = 11,  // kept for the panel's row; no instruction uses it
};

// Input lines (interrupt control register 0x70 + line).
enum : int {
  M37710_LINE_ADC = 0,
  M37710_LINE_UART0_TX = 1,
  M37710_LINE_UART0_RX = 2,
  M37710_LINE_UART1_TX = 3,
  M37710_LINE_UART1_RX = 4,
  M37710_LINE_TIMER_A0 = 5,  // to A4 = 9
  M37710_LINE_TIMER_B0 = 10,  // to B2 = 12
  M37710_LINE_IRQ0 = 13,
  M37710_LINE_IRQ1 = 14,
  M37710_LINE_IRQ2 = 15,
  M37710_LINES = 16,
};

// One on-chip timer in timer mode: counting from `start_cycle` with the
// reload value latched then.
struct m37710_timer_state {
  int64_t start_cycle;
  uint16_t reload;
  uint8_t running;
};

// The context a board saves and loads. A context cleared over its first 512
// bytes (the drivers do this before init) is a valid start; the size is at
// least 512 bytes.
struct m37710_context {
  uint16_t a, b, x, y, s, d;
  uint16_t pc;
  uint16_t ps;  // flags in bits 0-7, interrupt priority level in bits 8-10
  uint16_t e;
  uint8_t pg, dt;
  uint32_t prev_pc;
  uint8_t line_state[M37710_LINES];
  uint8_t wait;  // 1 WIT, 2 STP: stopped until an interrupt
  uint8_t reserved0[3];
  uint8_t sfr[128];  // on-chip registers 0x00-0x7F
  m37710_timer_state timer[8];  // TA0-TA4, TB0-TB2
  int64_t total_cycles;
  int32_t index;
  int32_t clock;
  uint8_t reserved1[200];  // keeps the callback past the 512 bytes the drivers clear
  cpu_irq_callback irq_callback;
};
static_assert(sizeof(m37710_context) >= 512, "the drivers clear 512 bytes of the context");

void m37710_info(uint32_t code, cpu_info_value* value);

// On-chip registers of the active core (offset 0x00-0x7F). A word offset n
// covers bytes 2n and 2n + 1; a mask of 0 accesses both bytes, 0xFF00 only
// the low byte and 0x00FF only the high byte (the mask names the bytes left
// alone). A word equals its two byte accesses.
uint8_t m37710_internal_r(int offset);
void m37710_internal_w(int offset, uint8_t value);
uint16_t m37710_internal_word_r(int word_offset, uint16_t mask);
void m37710_internal_word_w(int word_offset, uint16_t value, uint16_t mask);

// Called with the line number whenever the active core takes an interrupt
// (null: none).
using m37710_irq_hook = void (*)(int line);
void m37710_set_irq_hook(m37710_irq_hook hook);
