// Hitachi H8/3002: an H8/300H processor in advanced mode (24-bit addresses)
// with the H8/3002's on-chip interrupt controller, ITU and I/O ports.
//
// One active context. Memory goes through the CPU environment's active slot
// on a 24-bit big-endian bus (boards use cpumem_set_bus20_be, whose 4,096
// pages of 4 KB cover the whole 16 MB): bytes through the byte accessors,
// words through the word accessors, longwords as two words, high word first.
// The core does not intercept its own on-chip areas: the board maps the
// on-chip RAM (0xFFFD10-0xFFFF0F) to memory and the register area
// (0xFFFF10-0xFFFFFF) to h8_register_r/w (bytes) and h8_itu_r/w (words).
//
// Input lines 0-5 are IRQ0-IRQ5: a non-zero state sets the line's flag in
// ISR (every assertion in edge mode, and again while asserted in level
// mode); IER and the CCR mask then decide when it is taken. Other line codes
// are accepted and ignored. The acknowledge callback, when given, is called
// with the line number as an IRQ is taken.
//
// The ITU channels count on the emulated-time timer service: the core takes
// five timers from it at init (none when the service is not running, and
// then the channels hold their registers without counting).
//
// The I/O port data registers read and write the environment's ports: port
// n's data register is port number n (1-11).
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "cpu/env/timer/emutimer.h"

// Register numbers of CPU_INFO_REGISTER + n (the panel's numbering).
enum : int {
  H8_ER0 = 1,  // ER0-ER7: 1-8
  H8_ER7 = 8,
  H8_PC = 9,   // 24 bits
  H8_CCR = 10,
  H8_REG_COUNT = 11
};

// Input lines 0-5: IRQ0-IRQ5.
inline constexpr int H8_IRQ_LINES = 6;

inline constexpr uint32_t H8_ONCHIP_RAM_START = 0xFFFD10;
inline constexpr uint32_t H8_ONCHIP_RAM_END = 0xFFFF0F;
inline constexpr uint32_t H8_REGISTERS_START = 0xFFFF10;
inline constexpr uint32_t H8_REGISTERS_END = 0xFFFFFF;
inline constexpr int H8_ITU_CHANNELS = 5;

// One ITU channel: its registers and the count as of `base_time`.
struct h8_itu_channel {
  uint8_t tcr, tior, tier, tsr;
  uint16_t gra, grb, bra, brb;
  uint16_t base_count;     // TCNT at base_time
  emutime base_time;       // when the channel last started, was written or matched
  uint32_t event_value;    // TCNT value whose end the armed timer marks (0x10000: none)
};

// The whole state of one processor. Plain data: copied byte for byte.
struct h8_context {
  uint32_t er[8];
  uint32_t pc;       // 24 bits
  uint32_t prev_pc;  // address of the instruction being (or last) run
  uint8_t ccr;       // I UI H U N Z V C
  uint8_t sleeping;
  uint8_t line_state[H8_IRQ_LINES];
  int32_t icount;  // states left in the running execute call
  // Interrupt controller.
  uint8_t syscr, iscr, ier, isr, ipra, iprb;
  int16_t request;          // vector of the interrupt to take, 0 none
  uint8_t request_priority;  // 1 when IPRA/IPRB give it priority 1
  // ITU.
  uint8_t tstr, tsnc, tmdr, tfcr, toer, tocr;
  h8_itu_channel itu[H8_ITU_CHANNELS];
  // Registers without behaviour here (DMAC, SCI, A/D, WDT, DDRs, ...): held.
  uint8_t held[H8_REGISTERS_END - H8_REGISTERS_START + 1];
  cpu_irq_callback irq_callback;
};

void h8_3002_info(uint32_t code, cpu_info_value* value);

// onchip.cpp: the on-chip register area of the active processor.
// Byte access by full address (0xFFFF10-0xFFFFFF; other addresses read 0xFF
// and ignore writes).
uint32_t h8_register_r(uint32_t address);
void h8_register_w(uint32_t address, uint32_t value);
// Word access by word offset from 0xFFFF10 (the word at 0xFFFF10 + 2n). A mask
// bit set leaves that bit's byte alone (mask 0: both bytes); high byte at the
// even address.
uint16_t h8_itu_r(uint32_t offset, uint32_t mask);
void h8_itu_w(uint32_t offset, uint32_t value, uint32_t mask);
