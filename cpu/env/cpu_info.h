// The processor-core protocol.
//
// Every emulated processor is reached through one entry point, its info
// function (`cpu_info_fn`). A driver asks it for facts (context size, bus
// widths, register values) and for the core's control functions (init, reset,
// execute, set-info, context copy), then drives the core with them. Cores
// reach memory and ports only through the CPU environment (cpu/env/cpumem.h).
//
// A core's info function writes the answer into the value cell and leaves the
// cell untouched for codes it does not know; a set-info function ignores codes
// it does not know.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/env/stubs.h"

union cpu_info_value;

// ---- Function types handed out through the protocol -------------------------

using cpu_info_fn = void (*)(uint32_t code, cpu_info_value* value);
using cpu_set_info_fn = void (*)(uint32_t code, const cpu_info_value* value);

// Interrupt-acknowledge callback: called by a core when it takes the interrupt
// of an input line; returns the vector the board puts on the bus.
using cpu_irq_callback = int (*)(int line);

using cpu_get_context_fn = void (*)(void* destination);
using cpu_set_context_fn = void (*)(const void* source);
// init (index, clock, configuration or null, acknowledge callback or null)
using cpu_init_fn = void (*)(int index, int clock, const void* config, cpu_irq_callback irq_callback);
using cpu_reset_fn = void (*)();
using cpu_exit_fn = void (*)();
// Runs about `cycles` cycles; returns the cycles actually run.
using cpu_execute_fn = int (*)(int cycles);
using cpu_burn_fn = void (*)(int cycles);
// Builds the on-chip register map of cores that have one (core-specific).
using cpu_internal_map_fn = void (*)();

// One 64-bit cell: an integer, a pointer, a function pointer, or, for the
// text codes, the caller's text buffer (at least CPU_INFO_TEXT_SIZE bytes)
// into which the core copies a zero-terminated text.
union cpu_info_value {
  int64_t i;
  void* p;
  char* text;
  int32_t* icount;  // CPU_INFO_CYCLE_COUNTER
  const void* cycle_table;
  cpu_set_info_fn set_info;
  cpu_get_context_fn get_context;
  cpu_set_context_fn set_context;
  cpu_init_fn init;
  cpu_reset_fn reset;
  cpu_exit_fn exit;
  cpu_execute_fn execute;
  cpu_burn_fn burn;
  cpu_irq_callback irq_callback;
  cpu_internal_map_fn internal_map;
};
static_assert(sizeof(cpu_info_value) == 8, "the info cell is 64 bits");

// Size of the caller's buffer for text codes.
inline constexpr size_t CPU_INFO_TEXT_SIZE = 256;

// ---- Input lines ------------------------------------------------------------

inline constexpr int CPU_LINE_CLEAR = 0;
inline constexpr int CPU_LINE_ASSERT = 1;
// Hold: taken once; the acknowledge callback clears it when the core takes it.
inline constexpr int CPU_LINE_HOLD = 2;

// Input line number of the non-maskable interrupt (state code 29 + 32 = 61).
inline constexpr int CPU_INPUT_LINE_NMI = 32;

// Address spaces, added to the width and shift codes.
inline constexpr uint32_t CPU_SPACE_PROGRAM = 0;
inline constexpr uint32_t CPU_SPACE_DATA = 1;
inline constexpr uint32_t CPU_SPACE_IO = 2;

// ---- Codes ------------------------------------------------------------------

// Integer facts.
inline constexpr uint32_t CPU_INFO_CONTEXT_SIZE = 0;
inline constexpr uint32_t CPU_INFO_INPUT_LINES = 1;
inline constexpr uint32_t CPU_INFO_DEFAULT_IRQ_VECTOR = 3;
inline constexpr uint32_t CPU_INFO_ENDIANNESS = 4;  // 0 little-endian, 1 big-endian
inline constexpr uint32_t CPU_INFO_CLOCK_MULTIPLIER = 5;
inline constexpr uint32_t CPU_INFO_CLOCK_DIVIDER = 6;
inline constexpr uint32_t CPU_INFO_MIN_INSTR_BYTES = 7;
inline constexpr uint32_t CPU_INFO_MAX_INSTR_BYTES = 8;
inline constexpr uint32_t CPU_INFO_MIN_CYCLES = 9;
inline constexpr uint32_t CPU_INFO_MAX_CYCLES = 10;
inline constexpr uint32_t CPU_INFO_DATA_WIDTH = 11;  // + CPU_SPACE_x (0: no such space)
inline constexpr uint32_t CPU_INFO_ADDR_WIDTH = 14;  // + CPU_SPACE_x
inline constexpr uint32_t CPU_INFO_ADDR_SHIFT = 17;  // + CPU_SPACE_x
inline constexpr uint32_t CPU_INFO_SP = 26;
inline constexpr uint32_t CPU_INFO_PC = 27;
inline constexpr uint32_t CPU_INFO_PREV_PC = 28;
inline constexpr uint32_t CPU_INFO_INPUT_STATE = 29;  // + line number
inline constexpr uint32_t CPU_INFO_NMI_STATE = CPU_INFO_INPUT_STATE + CPU_INPUT_LINE_NMI;  // 61
inline constexpr uint32_t CPU_INFO_REGISTER = 96;  // + register number (1: PC in most cores)

// Pointers and functions.
inline constexpr uint32_t CPU_INFO_SET_INFO = 0x10000;
inline constexpr uint32_t CPU_INFO_GET_CONTEXT = 0x10001;
inline constexpr uint32_t CPU_INFO_SET_CONTEXT = 0x10002;
inline constexpr uint32_t CPU_INFO_INIT = 0x10003;
inline constexpr uint32_t CPU_INFO_RESET = 0x10004;
inline constexpr uint32_t CPU_INFO_EXIT = 0x10005;
inline constexpr uint32_t CPU_INFO_EXECUTE = 0x10006;
inline constexpr uint32_t CPU_INFO_BURN = 0x10007;
inline constexpr uint32_t CPU_INFO_IRQ_CALLBACK = 0x1000E;
inline constexpr uint32_t CPU_INFO_CYCLE_COUNTER = 0x1000F;  // int32_t*: cycles left in this execute
inline constexpr uint32_t CPU_INFO_INTERNAL_MAP = 0x10010;
inline constexpr uint32_t CPU_INFO_CYCLE_TABLE = 0x18000;  // + 0..5, core-specific tables
inline constexpr uint32_t CPU_INFO_CYCLE_TABLE_COUNT = 6;

// Texts (value.text is the caller's buffer).
inline constexpr uint32_t CPU_INFO_NAME = 0x20000;
inline constexpr uint32_t CPU_INFO_FAMILY = 0x20001;
inline constexpr uint32_t CPU_INFO_VERSION = 0x20002;
inline constexpr uint32_t CPU_INFO_SOURCE_FILE = 0x20003;
inline constexpr uint32_t CPU_INFO_CREDITS = 0x20004;
inline constexpr uint32_t CPU_INFO_FLAGS_TEXT = 0x20005;  // eight characters
inline constexpr uint32_t CPU_INFO_REGISTER_TEXT = 0x20006;  // + register number

// ---- Helpers for drivers and cores ------------------------------------------

// Copies `text` into the caller's buffer of a text code (bounded by
// CPU_INFO_TEXT_SIZE, always terminated); nothing when the buffer is null.
void cpu_info_copy_text(cpu_info_value* value, const char* text);

// Asks `info` for an integer code; 0 when the core leaves the cell untouched.
inline int64_t cpu_get_int(cpu_info_fn info, uint32_t code) {
  cpu_info_value v{};
  info(code, &v);
  return v.i;
}

// Asks `info` for a pointer or function code; the cell is zeroed first, so an
// unknown code gives null members.
inline cpu_info_value cpu_get_info(cpu_info_fn info, uint32_t code) {
  cpu_info_value v{};
  info(code, &v);
  return v;
}

// Sets an integer code through the core's set-info function.
inline void cpu_set_int(cpu_info_fn info, uint32_t code, int64_t value) {
  cpu_set_info_fn set = cpu_get_info(info, CPU_INFO_SET_INFO).set_info;
  if (!set) return;
  cpu_info_value v{};
  v.i = value;
  set(code, &v);
}

inline int cpu_input_state(cpu_info_fn info, int line) {
  return static_cast<int>(cpu_get_int(info, CPU_INFO_INPUT_STATE + static_cast<uint32_t>(line)));
}

inline void cpu_set_input_line(cpu_info_fn info, int line, int state) {
  cpu_set_int(info, CPU_INFO_INPUT_STATE + static_cast<uint32_t>(line), state);
}

// Starts a core from a clean context: asks its size (CPU_INFO_CONTEXT_SIZE),
// copies the context out, clears it and copies it back. False when the core
// lacks the size or the context functions.
bool cpu_clear_context(cpu_info_fn info);

// One processor of a board with several: a kit core keeps one active context
// and the environment one active slot, so around each execute call the
// driver selects the processor's slot, loads its context, executes, and saves
// the context again. `context` holds CPU_INFO_CONTEXT_SIZE bytes, saved once
// after the processor is set up. Returns the cycles run (0 when the core
// lacks the functions).
int cpu_execute_in_slot(cpu_info_fn info, int slot, void* context, int cycles);

// What a board's acknowledge callback does with a line: a held line (state 2)
// is cleared, an asserted or clear one is left as it is.
void cpu_release_held_line(cpu_info_fn info, int line);

// ---- The active core of each kind --------------------------------------------
//
// The shared callbacks below act on "the active Z80" or "the active 68000"
// without a parameter. A kit core keeps one active context, so its info
// function is enough to reach it: a core registers its info function for its
// kind when it is initialised (CPU_INFO_INIT), and a driver may register one
// itself. Registration replaces the earlier one of that kind.
enum cpu_core_kind : int {
  CPU_CORE_Z80 = 0,
  CPU_CORE_M68000,
  CPU_CORE_M6502,
  CPU_CORE_HUC6280,
  CPU_CORE_M6809,
  CPU_CORE_HD6309,
  CPU_CORE_M6800,  // 6800/6801/6803 and HD63701
  CPU_CORE_V30,
  CPU_CORE_V25,
  CPU_CORE_H8_3002,
  CPU_CORE_I8039,
  CPU_CORE_I8085,
  CPU_CORE_M37710,
  CPU_CORE_TMP90840,
  CPU_CORE_UPD7810,
  CPU_CORE_MN10200,
  CPU_CORE_Z180,
  CPU_CORE_KONAMI,
  CPU_CORE_KIND_COUNT
};

void cpu_core_register(cpu_core_kind kind, cpu_info_fn info);
// The registered info function of that kind, or null.
cpu_info_fn cpu_core_lookup(cpu_core_kind kind);

// ---- Shared callbacks ---------------------------------------------------------

// Acknowledge callback that leaves every line alone and returns vector 0xFF.
int cpu_irq_ack_ff(int line);

// Acknowledge callback of the Z80: clears input line 0 of the active Z80 and
// returns 0xFF (the bus floats high in interrupt mode 0/1).
int z80_irq_ack_clear(int line);

// Asserts and then clears the NMI line of the active Z80 (or of `z80`).
void z80_pulse_nmi();
void z80_pulse_nmi(cpu_info_fn z80);

// Asserts input line n (interrupt level n) of the active 68000 (or of `m68k`).
void m68k_raise_irq(int n);
void m68k_raise_irq(cpu_info_fn m68k, int n);

// Read callbacks answering 0xFF: a default for unconnected memory and ports.
uint32_t cpu_read_ff(uint32_t address);
uint8_t cpu_read_ff(uint16_t port);
