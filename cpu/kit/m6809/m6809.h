// Motorola 6809 and Hitachi HD6309 interpreter.
//
// One core serves both processors; each is reached through its own info
// function and keeps its own active context, so a board may run one of each.
// Boards with several processors of one kind swap contexts through
// CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT. Memory is reached only through
// the CPU environment's active slot (16-bit addresses, big-endian words).
//
// Input lines: 0 IRQ and 1 FIRQ, level-sensitive: asserting a line that the
// condition codes leave unmasked takes the interrupt at once (so a pulse,
// assert and clear between two execute calls, is taken), and a line that
// stays asserted is taken as soon as the mask allows. Line 32 (state code
// 61) is the NMI, taken on its rising edge, and ignored after reset until
// the program first loads S. The core never clears a line itself; a held
// line (state 2) is released by the acknowledge callback.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum m6809_register : int {
  M6809_PC = 1,
  M6809_S = 2,
  M6809_CC = 3,
  M6809_A = 4,
  M6809_B = 5,
  M6809_U = 6,
  M6809_X = 7,
  M6809_Y = 8,
  M6809_DP = 9,
  HD6309_E = 10,  // HD6309 only
  HD6309_F = 11,
  HD6309_V = 12,
  HD6309_MD = 13,
};

inline constexpr int M6809_IRQ_LINE = 0;
inline constexpr int M6809_FIRQ_LINE = 1;

// Waiting states of m6809_context::wait.
enum : uint8_t {
  M6809_RUNNING = 0,
  M6809_CWAI = 1,  // entire state stacked, waiting for an unmasked interrupt
  M6809_SYNC = 2,  // waiting for any interrupt line, masked or not
};

struct m6809_context {
  uint16_t pc;
  uint16_t prev_pc;  // address of the instruction last started
  uint16_t s, u, x, y;
  uint16_t v;  // HD6309
  uint8_t a, b, dp, cc;
  uint8_t e, f, md;  // HD6309
  uint8_t irq_state, firq_state, nmi_state;  // 0 clear, 1 assert, 2 hold
  uint8_t nmi_pending;  // rising NMI edge not yet taken
  uint8_t nmi_armed;    // S has been loaded since reset
  uint8_t wait;         // M6809_RUNNING, M6809_CWAI or M6809_SYNC
  uint8_t hd6309;       // 1 for the HD6309 context
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void m6809_info(uint32_t code, cpu_info_value* value);
void hd6309_info(uint32_t code, cpu_info_value* value);
