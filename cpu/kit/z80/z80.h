// Zilog Z80 interpreter of the processor kit.
//
// Reached through its info function `z80_info` (cpu/env/cpu_info.h): drivers
// ask it for the control functions (init, reset, execute, set-info, context
// copies) and the facts of the core. Memory and ports go through the CPU
// environment's active slot (cpu/env/cpumem.h), bytes only.
//
// The core keeps one active context. Several Z80s on one board each keep a
// context buffer of CPU_INFO_CONTEXT_SIZE (88) bytes and swap it in and out
// with CPU_INFO_SET_CONTEXT / CPU_INFO_GET_CONTEXT around their execute calls.
// The cycle tables (codes 0x18000 to 0x18005) are configuration shared by all
// Z80s of the process, not part of a context.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register pairs assume a little-endian host");

// A register pair: the 16-bit value and its two bytes (low byte first).
union z80_pair {
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

struct z80_context {
  z80_pair pc, sp, af, bc, de, hl, ix, iy;
  z80_pair af2, bc2, de2, hl2;  // the alternate set
  z80_pair wz;                  // MEMPTR, the internal address latch
  uint16_t prev_pc;             // address of the instruction being run / last run
  uint8_t r;                    // refresh counter; only its low 7 bits count
  uint8_t r7;                   // bit 7 of R as last loaded by LD R,A
  uint8_t i;
  uint8_t im;
  uint8_t iff1, iff2;
  uint8_t halt;       // 1 while halted; PC already points after the HALT
  uint8_t no_int;     // 1: the next instruction starts without sampling interrupts (after EI or a prefix)
  uint8_t irq_state;  // input line 0: 0 clear, 1 assert, 2 hold
  uint8_t nmi_state;
  uint8_t nmi_pending;  // rising edge of the NMI line not yet taken
  uint8_t irq_latched;  // line 0 raised during an execute while enabled: taken after this instruction
  uint8_t q;            // flags written by the last instruction (0 when it wrote none)
  uint8_t q_last;       // q of the instruction before the current one
  uint8_t in_execute;   // inside z80_execute: interrupts wait for the instruction boundary
  uint8_t pad0;
  int32_t icount;        // cycles left in the current execute call
  int32_t extra_cycles;  // owed by interrupts taken between execute calls
  int32_t pad1;
  cpu_irq_callback irq_callback;
  uint64_t total_cycles;  // cycles run by completed execute calls since reset
  uint8_t reserved[16];
};
static_assert(sizeof(z80_context) == 88, "the protocol fixes the Z80 context at 88 bytes");

// Register numbers of CPU_INFO_REGISTER (96 + n) and CPU_INFO_REGISTER_TEXT.
enum z80_register : int {
  Z80_PC = 1,
  Z80_SP,
  Z80_A,
  Z80_B,
  Z80_C,
  Z80_D,
  Z80_E,
  Z80_H,
  Z80_L,
  Z80_AF,
  Z80_BC,
  Z80_DE,
  Z80_HL,
  Z80_IX,
  Z80_IY,
  Z80_AF2,
  Z80_BC2,
  Z80_DE2,
  Z80_HL2,
  Z80_R,
  Z80_I,
  Z80_IM,
  Z80_IFF1,
  Z80_IFF2,
};

// The six cycle tables (codes CPU_INFO_CYCLE_TABLE + index). Each entry is the
// whole cost of its instruction including prefixes; the extra table holds
// what a taken conditional branch (by unprefixed opcode) or a repeating block
// instruction (by its ED opcode) costs on top.
enum z80_cycle_table : int {
  Z80_TABLE_OP = 0,
  Z80_TABLE_CB,
  Z80_TABLE_ED,
  Z80_TABLE_XY,    // DD and FD
  Z80_TABLE_XYCB,  // DD CB and FD CB
  Z80_TABLE_EX,
  Z80_TABLE_COUNT
};

// Set-info code: the next execute call of n cycles runs as `value` calls of
// n cycles each (1 to INT32_MAX; anything else is 1) that nothing comes
// between: no line, register or memory changes from outside the processor.
// It returns what they ran together. A board that runs the processor in
// short slices with nothing reaching it between them runs them in one call,
// so that the turns of a polling loop pass over the slices' ends (see
// loops.cpp). The count applies to one call.
inline constexpr uint32_t Z80_INFO_SLICES = 0x18010;

// One device of the interrupt daisy chain, the configuration z80_init takes
// (an array ended by an entry whose param is -1; null: no chain). The entry
// nearest the processor comes first. `state` answers bit 0 (Z80_DAISY_INT)
// while the device requests an interrupt and bit 1 (Z80_DAISY_IEO) while one
// of its interrupts is in service. When the processor accepts an interrupt
// the first device whose state shows a request is acknowledged and gives the
// vector byte; a device in service blocks the ones behind it. RETI (ED 4D)
// reaches the first device that is requesting or in service. Any callback
// may be null.
inline constexpr int Z80_DAISY_INT = 0x01;
inline constexpr int Z80_DAISY_IEO = 0x02;
struct Z80DaisyEntry {
  void (*reset)(int param);
  int (*state)(int param);
  int (*acknowledge)(int param);
  void (*return_from_interrupt)(int param);
  int param;  // -1 ends the list
};

void z80_info(uint32_t code, cpu_info_value* value);
void z80_set_info(uint32_t code, const cpu_info_value* value);

void z80_init(int index, int clock, const void* config, cpu_irq_callback irq_callback);
void z80_reset();
void z80_exit();
int z80_execute(int cycles);
void z80_burn(int cycles);
void z80_get_context(void* destination);
void z80_set_context(const void* source);
