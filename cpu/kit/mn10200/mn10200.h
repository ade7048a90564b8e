// Panasonic MN10200: 24-bit data registers D0-D3 and address registers
// A0-A3 (A3 the stack pointer), a 16-bit MDR and PSW, variable-length
// instructions of one to seven bytes, on a 24-bit little-endian bus
// (boards use cpumem_set_bus24_le).
//
// One active context. Memory and ports go through the CPU environment's
// active slot; a word at an odd address is read and written byte by byte.
// The on-chip registers (0xFC00-0xFFFF) are not intercepted: the board maps
// them to mn10200_onchip_r/w by offset (0-0x3FF).
//
// Ports. The processor has no I/O instructions: its ports P0-P9 are on-chip
// registers that the program moves data to and from. A write of the output
// register PnOUT (0xFFC0 + n) latches the byte and hands it to the CPU
// environment's port n (cpumem_port_write); a read of PnOUT gives the latch
// back; a read of the input register PnIN (0xFFD0 + n) asks port n
// (cpumem_port_read). The direction registers (0xFFE0 + n) only hold what is
// written: every latched byte goes out.
//
// Input lines 0-3 are the external interrupt pins IRQ0-IRQ3 and
// CPU_INPUT_LINE_NMI the NMI pin. An assertion sets the pin's request flag
// in its interrupt control register, so a pulse (assert, then clear with no
// cycles between) is taken once; while a pin stays asserted its flag cannot
// be cleared, so a level requests until it drops. The interrupt is taken at
// the next instruction of the running or next execute call.
//
// Reset starts the program at 0x080000; every interrupt enters at
// 0x080008 with IAGR holding the accepted group.
//
// Cycle model. The interpreter counts cycles by a model, not by the maker's
// per-instruction timings (which the encoding table it follows does not
// give): an instruction costs
//   - one cycle per instruction byte (one to five);
//   - one per 8- or 16-bit data access and two per 24-bit one, a return
//     address pushed by JSR counting as one 24-bit access (BSET and BCLR
//     read and write: two);
//   - one more when a branch is taken, and for every jump and call;
// with these fixed exceptions: MUL and MULU 12, DIVU 13, MOV Dn,PSW 3, RTS
// 5, RTI 6, and 7 for the entry to an interrupt or NMI. There are no wait
// states and no pipeline overlap; the on-chip timers count the same cycles.
// The codes the instruction map leaves free cost their length as no-ops.
//
// execute is not re-entrant: a call from inside a memory or port handler of
// the running call runs nothing and returns 0 (what it changed, such as an
// input line, acts from the outer call's next instruction).
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n (the panel's numbering).
enum : int {
  MN10200_PC = 0,
  MN10200_PSW = 1,
  MN10200_MDR = 2,
  MN10200_D0 = 3,  // D0-D3: 3-6
  MN10200_A0 = 7,  // A0-A3: 7-10
  MN10200_NMICR = 11,
  MN10200_IAGR = 12,
  MN10200_REG_COUNT = 13
};

inline constexpr int MN10200_IRQ_LINES = 4;
inline constexpr uint32_t MN10200_ONCHIP_START = 0xFC00;
inline constexpr uint32_t MN10200_ONCHIP_SIZE = 0x400;
inline constexpr int MN10200_GROUPS = 16;  // interrupt groups 0 (NMI) - 15
inline constexpr int MN10200_TIMERS = 10;  // 8-bit timers 0-9
inline constexpr int MN10200_PORTS = 10;   // P0-P9
inline constexpr uint32_t MN10200_PORT_OUT = 0x3C0;  // PnOUT: offset 0x3C0 + n (0xFFC0 + n)
inline constexpr uint32_t MN10200_PORT_IN = 0x3D0;   // PnIN: offset 0x3D0 + n (0xFFD0 + n)

// One 8-bit timer: a down counter reloaded from its base register.
struct mn10200_timer {
  uint8_t mode;     // bit 7 counts; bits 0-1 the clock: 0 system clock, 1 / 4, 2 / 16, 3 / 64
  uint8_t base;     // reload value
  uint8_t count;    // binary counter
  uint8_t spare;
  int32_t prescale;  // system clock cycles left before the next count
};

// The whole state of one processor. Plain data: copied byte for byte; an
// all-zero context is a valid one.
struct mn10200_context {
  uint32_t d[4];  // 24 bits each
  uint32_t a[4];
  uint32_t pc;
  uint32_t prev_pc;
  uint16_t psw;
  uint16_t mdr;
  // Interrupt controller: NMICR, IAGR and the groups' control registers
  // (bits 0-3 request flags, 8-11 enables, 12-14 level).
  uint8_t nmicr;
  uint8_t iagr;
  uint8_t line_state[MN10200_IRQ_LINES];
  uint8_t nmi_state;
  uint8_t nmi_pending;  // an NMI edge not yet taken
  uint8_t timers_on;    // number of counting timers
  // The groups whose request is enabled, kept current on every change of a
  // control register (bit g: group g), and of them the one the processor
  // takes first: the lowest level, the lower group among equals. Zero
  // (none) in an all-zero context, which has no requests either.
  uint8_t ready_level;
  uint16_t ready;
  uint8_t ready_group;
  uint8_t pad[3];
  uint16_t icr[MN10200_GROUPS];
  mn10200_timer timer[MN10200_TIMERS];
  int32_t icount;
  int32_t in_execute;
  uint8_t held[MN10200_ONCHIP_SIZE];  // registers without behaviour here
  cpu_irq_callback irq_callback;
};

void mn10200_info(uint32_t code, cpu_info_value* value);

// onchip.cpp: the on-chip registers of the active processor by offset from
// 0xFC00 (offsets past 0x3FF read 0 and ignore writes).
uint8_t mn10200_onchip_r(uint32_t offset);
void mn10200_onchip_w(uint32_t offset, uint8_t value);
