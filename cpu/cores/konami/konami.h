// Konami custom 8-bit processor ("KONAMI 5000x"): a 6809 derivative with its
// own opcode map, a post-byte on every memory operand (direct and extended
// addressing are post-byte values too) and instructions of its own (shifts
// of D by a count, LMUL, DIVX, block moves and fills, SETLN, DBJNZ/DXJNZ).
//
// A C-style module with one processor: drivers reach it only through
// `konami_info` (cpu/env/cpu_info.h), which hands out init, reset, execute,
// set-info and the context copies. Memory is reached through the CPU
// environment's active slot (16-bit big-endian bus, cpu/env/cpumem.h).
//
// Base cycles are charged after an instruction's routine has run; routines
// charge only their further cycles (addressing, stacked registers, taken long
// branches, block loops). Interrupt entries are owed in `pending_cycles` and
// charged by the execute call that runs next (or the one running). The input
// lines are examined only when they or the masks change, never between
// instructions: a line raised through set-info is taken at once when CC lets
// it through, otherwise by the ANDCC, ORCC, RTI or pull of CC that opens it.
//
// Init records the acknowledge callback and registers the core as the
// panel's Konami processor (CPU_CORE_KONAMI).
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register cells assume a little-endian host");

// Pointer code of the lines callback of SETLN (get and set).
inline constexpr uint32_t CPU_INFO_KONAMI_LINES_CALLBACK = 0x18000;

// Input lines of the state codes CPU_INFO_INPUT_STATE + line.
inline constexpr int KONAMI_IRQ_LINE = 0;
inline constexpr int KONAMI_FIRQ_LINE = 1;

// Register numbers n of CPU_INFO_REGISTER + n.
enum konami_register : int {
  KONAMI_PC = 1,
  KONAMI_S,
  KONAMI_CC,
  KONAMI_A,
  KONAMI_B,
  KONAMI_U,
  KONAMI_X,
  KONAMI_Y,
  KONAMI_DP,
};

// Condition-code bits.
enum : uint8_t {
  KONAMI_CC_C = 0x01,  // carry / borrow
  KONAMI_CC_V = 0x02,  // overflow
  KONAMI_CC_Z = 0x04,  // zero
  KONAMI_CC_N = 0x08,  // negative
  KONAMI_CC_I = 0x10,  // IRQ mask
  KONAMI_CC_H = 0x20,  // half carry
  KONAMI_CC_F = 0x40,  // FIRQ mask
  KONAMI_CC_E = 0x80,  // entire state stacked
};

// Bits of `wait_state`. No instruction sets the two wait bits; they arrive
// with a loaded context.
enum : uint8_t {
  KONAMI_WAIT_STACKED = 0x08,  // waiting, registers already stacked
  KONAMI_WAIT = 0x10,          // waiting for any IRQ or FIRQ line, masked or not
  KONAMI_S_LOADED = 0x20,      // LDS or LEAS has run since reset: the NMI is armed
};

// Callback of SETLN: the instruction's byte (0 to 255).
using konami_lines_callback = void (*)(int lines);
// Interrupt acknowledge: the line taken; the result is ignored.
using konami_ack_callback = cpu_irq_callback;

// A 16-bit register in the low half of a 32-bit slot (upper half zero); D
// keeps A in its high byte and B in its low byte, DP keeps the page in its
// high byte so that the slot is the direct page's base address.
union konami_cell {
  uint32_t d;
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

struct konami_context {
  konami_cell pc;
  konami_cell previous_pc;  // the instruction being run
  konami_cell d;
  konami_cell dp;
  konami_cell u, s, x, y;
  uint8_t cc;
  uint8_t opcode;  // first byte of the instruction being run
  uint8_t irq_line_state;   // line 0: 0 clear, 1 assert, 2 hold
  uint8_t firq_line_state;  // line 1
  int32_t pending_cycles;   // owed for interrupt entries
  konami_ack_callback ack_callback;
  uint8_t wait_state;  // KONAMI_WAIT_STACKED | KONAMI_WAIT | KONAMI_S_LOADED
  uint8_t nmi_line_state;
  konami_lines_callback lines_callback;
};
static_assert(sizeof(konami_context) == 64, "the context record is copied whole");

// konami.cpp: the protocol and the entries it hands out.
void konami_info(uint32_t code, cpu_info_value* value);
void konami_set_info(uint32_t code, const cpu_info_value* value);
void konami_init(int index, int clock, const void* config, cpu_irq_callback ack);
void konami_reset();
int konami_execute(int cycles);
void konami_get_context(void* destination);
void konami_set_context(const void* source);
void konami_set_irq_line(int line, int state);
