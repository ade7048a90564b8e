// Hudson HuC6280 interpreter: the 65C02-derived core of the PC Engine with
// its memory-mapping unit (eight MPR registers mapping 8 KB logical pages to a
// 21-bit physical bus), block transfers, two clock speeds, the T flag, the
// VDC store instructions (ST0/ST1/ST2 as writes to ports 0, 2 and 3), its
// interval timer and three maskable interrupt lines.
//
// Reached through `h6280_info`; one active context (boards with several swap
// contexts through CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT). Memory is
// reached only through the CPU environment's active slot at physical
// addresses ((MPR << 13) | (logical & 0x1FFF)).
//
// Cycles are counted in the fast clock (the chip's input clock / 1 = 7.16 MHz
// on the PC Engine): after reset and CSL every instruction costs four times
// its table count, after CSH its table count.
//
// Input lines: 0 IRQ1, 1 IRQ2, 2 the timer interrupt (TIQ), level-triggered
// and gated by the interrupt-disable register and I; the NMI (line 32, state
// code 61) is taken once for every write that asserts it. The interrupt
// controller's registers are reached through h6280_irq_read/h6280_irq_write:
// offset 2 the disable mask (bit 0 IRQ2, bit 1 IRQ1, bit 2 TIQ), offset 3 the
// request status (same bits); a write to offset 3 acknowledges the timer,
// clearing line 2 and the on-chip timer's request.
//
// The on-chip timer counts only when a board hands it its registers through
// h6280_timer_read/h6280_timer_write (offset 0 reload, offset 1 enable); a
// board that models the timer itself asserts line 2 instead.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum h6280_register : int {
  H6280_PC = 1,
  H6280_S = 2,
  H6280_P = 3,
  H6280_A = 4,
  H6280_X = 5,
  H6280_Y = 6,
  H6280_MPR0 = 13,  // MPR0..MPR7 are 13..20
  H6280_MPR7 = 20,
};

// Input lines.
inline constexpr int H6280_IRQ1 = 0;
inline constexpr int H6280_IRQ2 = 1;
inline constexpr int H6280_TIMER = 2;

// Bits of the disable and status registers.
inline constexpr uint8_t H6280_INT_IRQ2 = 0x01;
inline constexpr uint8_t H6280_INT_IRQ1 = 0x02;
inline constexpr uint8_t H6280_INT_TIMER = 0x04;

// The timer counts down once every 1024 input clocks.
inline constexpr int H6280_TIMER_PRESCALE = 1024;

struct h6280_context {
  uint16_t pc;
  uint16_t prev_pc;
  uint8_t a, x, y;
  uint8_t s;  // stack pointer within logical page 0x21xx
  uint8_t p;  // status; bit 5 is T
  uint8_t mpr[8];
  uint8_t clock_shift;   // 2 in low-speed mode (4 clocks per cycle), 0 in high speed
  uint8_t t_active;      // T was set for the instruction now running
  uint8_t line_state[3];  // input lines 0-2: 0 clear, 1 assert, 2 hold
  uint8_t nmi_state;
  uint8_t nmi_pending;
  uint8_t irq_mask;    // interrupt-disable register
  uint8_t irq_status;  // requests: lines and the timer's own
  uint8_t timer_request;
  uint8_t timer_enabled;
  uint8_t timer_reload;  // 7 bits
  uint8_t timer_value;
  int32_t timer_clocks;  // clocks to the next count
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void h6280_info(uint32_t code, cpu_info_value* value);

// Interrupt-controller registers of the active HuC6280 (offsets 0-3 of the
// block at physical 0x1FF400); offsets 0, 1 read 0 and ignore writes.
uint8_t h6280_irq_read(int offset);
void h6280_irq_write(int offset, uint8_t data);

// Timer registers of the active HuC6280 (offsets 0-1 of the block at
// physical 0x1FEC00): offset 0 reads the count and sets the 7-bit reload,
// offset 1 reads and sets the enable bit.
uint8_t h6280_timer_read(int offset);
void h6280_timer_write(int offset, uint8_t data);
