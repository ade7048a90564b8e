// Motorola 68000 family interpreter: 68000, 68020 and 68EC020.
//
// Each model is reached through its own info function. A model keeps one
// active context; boards with several processors of one model swap contexts
// with CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT around every execute call.
// Memory goes through the CPU environment's active slot (cpu/env/cpumem.h):
// the 68000 and 68EC020 drive 24 address lines, the 68020 32 (the environment
// wraps them after 4096 pages). Long accesses are made as two word accesses,
// high word first, as the 68000's 16-bit bus does, so boards that install only
// byte and word handlers see every access.
//
// Input line n (1-7) is interrupt level n, as the processor sees its three
// priority inputs: the pending level is the highest line still asserted (or
// held), worked out again on every assert and clear and after each
// acknowledge. Without an acknowledge callback interrupts are autovectored
// and taking one clears its line; with a callback the callback gives the
// vector (-1 autovector, -2 spurious, else the vector number) and the line
// stays until the board clears it. Level 7 is taken on its rising edge
// whatever the mask. An interrupt the mask allows is taken inside the call
// that asserts the line.
//
// Input line 16 is the bus-error input (BERR). Asserted inside a memory
// handler, it ends the bus cycle in progress with a bus error: the
// instruction stops there and the bus-error exception (vector 2) stacks the
// group-0 frame with that access's address. Asserted outside an access, it
// faults the next one, the instruction fetch at the next instruction
// boundary if nothing comes before.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

enum m68k_model : int32_t { M68K_MODEL_68000 = 0, M68K_MODEL_68020 = 1, M68K_MODEL_68EC020 = 2 };

// Register numbers of CPU_INFO_REGISTER + n.
enum : int {
  M68K_REG_PC = 1,
  M68K_REG_SP = 2,
  M68K_REG_ISP = 3,  // supervisor (interrupt) stack pointer
  M68K_REG_USP = 4,
  M68K_REG_MSP = 5,  // 68020 master stack pointer
  M68K_REG_SR = 6,
  M68K_REG_VBR = 7,
  M68K_REG_SFC = 8,
  M68K_REG_DFC = 9,
  M68K_REG_CACR = 10,
  M68K_REG_CAAR = 11,
  M68K_REG_PREF_ADDR = 12,  // address of the instruction being run
  M68K_REG_IR = 13,         // its first word
  M68K_REG_D0 = 14,         // D0-D7: 14-21
  M68K_REG_A0 = 22,         // A0-A7: 22-29
  M68K_REG_COUNT = 30
};

// Acknowledge-callback answers besides a vector number.
inline constexpr int M68K_INT_ACK_AUTOVECTOR = -1;
inline constexpr int M68K_INT_ACK_SPURIOUS = -2;

// The bus-error input line (set-info code CPU_INFO_INPUT_STATE + 16 = 45).
inline constexpr int M68K_LINE_BUS_ERROR = 16;

// Set-info code: the next execute call of n cycles runs as `value` calls of
// n cycles each (1 to INT32_MAX; anything else is 1) that nothing comes
// between: no line, register or memory changes from outside the processor.
// Each slice ends as a call does (its cycles spent, STOP, or the cycle
// counter set to 0 from a handler, which ends that slice only); the call
// returns what they ran together. A board that runs the processor in short
// slices with nothing reaching it between them runs them in one call. The
// count applies to one call of the model it is set on.
inline constexpr uint32_t M68K_INFO_SLICES = 0x18010;
// Info code: the slice the running call is in (0 the first, and outside a
// call).
inline constexpr uint32_t M68K_INFO_SLICE = 0x18011;
// Set-info code: the idle port, an address whose byte or word writes do
// nothing but end the running slice (a board's handler that calls its
// end-of-slice and nothing else): the core ends the slice itself after the
// writing instruction, with no handler called. Such a slice counts only the
// cycles it ran (what a board's elapsed count keeps of a slice its handler
// ended). In a call of several slices (M68K_INFO_SLICES), a slice that makes
// nothing but plain reads (memory, no handler) and such writes, and ends with
// every register as it began, is the one every later slice repeats: they
// pass at once (cpu_loop::enabled). A negative value: none (the default,
// and after init). Reads of the address still go to the map.
inline constexpr uint32_t M68K_INFO_IDLE_PORT = 0x18012;

// The whole state of one processor. Plain data: copied byte for byte by the
// context functions.
struct m68k_context {
  uint32_t d[8];
  uint32_t a[8];  // a[7] is the stack pointer of the current mode
  uint32_t pc;
  uint32_t prev_pc;  // address of the instruction being (or last) run
  uint32_t usp, isp, msp;  // inactive stack pointers are kept here
  uint32_t vbr, sfc, dfc, cacr, caar;
  // Status register, split: flags as 0/1, the system byte as fields.
  uint32_t flag_x, flag_n, flag_z, flag_v, flag_c;
  uint32_t trace;  // T1 (bit 15); the 68020's T0 in trace0
  uint32_t trace0;
  uint32_t s, m;  // supervisor, master (68020)
  uint32_t int_mask;
  uint32_t ir;  // opcode of the current instruction
  int32_t model;
  uint32_t addr_mask;  // 0xFFFFFF on 24-bit buses
  int32_t stopped;     // 1 STOP, 2 halted by a double bus fault
  int32_t pending_level;  // 0 none
  int32_t nmi_taken;      // level 7 already taken since it was asserted
  int32_t line_state[8];
  int32_t icount;       // cycles left in the running execute call
  int32_t in_execute;
  int32_t trace_pending;  // trace exception due after the current instruction
  int32_t bus_error_line;  // state of input line 16
  int32_t bus_fault;       // BERR asserted: the next bus cycle ends in a bus error
  cpu_irq_callback irq_callback;
  uint32_t idle_port;     // M68K_INFO_IDLE_PORT, when idle_port_on
  int32_t idle_port_on;
  int32_t idle_cut;       // cycles a slice's idle-port write left unrun
};

void m68000_info(uint32_t code, cpu_info_value* value);
void m68020_info(uint32_t code, cpu_info_value* value);
void m68ec020_info(uint32_t code, cpu_info_value* value);
