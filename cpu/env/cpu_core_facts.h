// Answers of a core's info function that are plain data: the integer facts
// of a processor and its control entry points. A core fills the two records
// once and lets these helpers answer those codes, keeping its own switch for
// what depends on its state (registers, lines, PC, texts).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "cpu/env/cpu_info.h"

// The defaults are what most processors have: a little-endian part that
// runs one cycle per input clock, with instructions of one byte or more and
// byte-addressed spaces; a core names only the facts that differ.
struct cpu_core_facts {
  int64_t context_size;        // CPU_INFO_CONTEXT_SIZE
  int input_lines;             // CPU_INFO_INPUT_LINES
  int default_irq_vector = 0;  // CPU_INFO_DEFAULT_IRQ_VECTOR
  int big_endian = 0;          // CPU_INFO_ENDIANNESS
  int clock_multiplier = 1, clock_divider = 1;
  int min_instr_bytes = 1, max_instr_bytes;
  int min_cycles, max_cycles;
  int data_width[3];           // program, data, I/O (0: no such space)
  int addr_width[3];
  int addr_shift[3] = {0, 0, 0};
};

struct cpu_core_entries {
  cpu_set_info_fn set_info;
  cpu_get_context_fn get_context;
  cpu_set_context_fn set_context;
  cpu_init_fn init;
  cpu_reset_fn reset;
  cpu_exit_fn exit;
  cpu_execute_fn execute;
  cpu_burn_fn burn;
};

// Writes the answer and returns true when `code` is one of the records'
// codes; returns false and leaves the cell alone otherwise.
bool cpu_info_answer_facts(uint32_t code, cpu_info_value* value, const cpu_core_facts& facts);
bool cpu_info_answer_entries(uint32_t code, cpu_info_value* value, const cpu_core_entries& entries);

// The texts of a core's info function (CPU_INFO_NAME to CPU_INFO_CREDITS).
struct cpu_core_texts {
  const char* name;
  const char* family;
  const char* version;
  const char* source_file;
  const char* credits;
};
bool cpu_info_answer_texts(uint32_t code, cpu_info_value* value, const cpu_core_texts& texts);

// The codes that depend on a core's state but are answered the same way by
// every kit core: input-line states, registers and their texts, PC and SP,
// the acknowledge callback, the cycle counter, the flags text and the fixed
// texts. The core gives its accessors once; `irq_callback` and `icount`
// point at where the core keeps them.
struct cpu_core_state {
  int64_t (*get_register)(int n);
  void (*set_register)(int n, int64_t value);
  int (*line_state)(int line);
  void (*set_line)(int line, int state);
  void (*register_text)(int n, char* text, size_t size);  // empty for a number the core lacks
  void (*flags_text)(char* text);                          // eight characters and the terminator
  int pc_register, sp_register;
  cpu_irq_callback* irq_callback;
  int32_t* icount;
  cpu_core_texts texts;
  int register_count = 64;  // register numbers 0 to count - 1 are the core's
};

// Answers `code` and returns true when it is one of those codes.
bool cpu_info_answer_state(uint32_t code, cpu_info_value* value, const cpu_core_state& state);
// Carries out the set-info codes 26, 27, 29 + n, 96 + n and 0x1000E.
void cpu_set_info_state(uint32_t code, const cpu_info_value* value, const cpu_core_state& state);

// What an info function answers from the running state: CPU_INFO_SP, PC,
// PREV_PC, IRQ_CALLBACK and CYCLE_COUNTER.
struct cpu_core_live {
  int64_t sp, pc, prev_pc;
  cpu_irq_callback irq_callback;
  int32_t* cycle_counter;
};
bool cpu_info_answer_live(uint32_t code, cpu_info_value* value, const cpu_core_live& live);

// Replaceable cycle tables of 256 entries: the core charges from
// `current[0]` to `current[count - 1]`; code CPU_INFO_CYCLE_TABLE + t reads
// table t, and setting it replaces the table from the next instruction on
// (null puts `defaults[t]` back). Both return true when `code` is one of the
// tables' codes.
bool cpu_info_answer_cycle_tables(uint32_t code, cpu_info_value* value, const uint8_t* const* current, int count);
bool cpu_set_info_cycle_table(uint32_t code, const cpu_info_value* value, const uint8_t** current,
                              const std::array<uint8_t, 256>* defaults, int count);

// CPU_INFO_GET_CONTEXT, SET_CONTEXT and BURN of a core whose one active
// context is the plain struct `Context` (with its cycle counter `icount`).
template <auto& Context>
void cpu_context_copy_out(void* destination) {
  if (destination) std::memcpy(destination, &Context, sizeof Context);
}
template <auto& Context>
void cpu_context_copy_in(const void* source) {
  if (source) std::memcpy(&Context, source, sizeof Context);
}
// The same for a context that is the member `Member` of the object `Owner`
// (a subobject cannot itself be a template argument on every compiler).
template <auto& Owner, auto Member>
void cpu_member_context_copy_out(void* destination) {
  if (destination) std::memcpy(destination, &(Owner.*Member), sizeof(Owner.*Member));
}
template <auto& Owner, auto Member>
void cpu_member_context_copy_in(const void* source) {
  if (source) std::memcpy(&(Owner.*Member), source, sizeof(Owner.*Member));
}
template <auto& Context>
void cpu_context_burn(int cycles) {
  Context.icount -= cycles;
}
