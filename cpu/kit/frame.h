// The protocol frame of a kit core. A core describes itself once in a
// `cpu_kit_core` record (its accessors and fixed texts, its integer facts,
// its control entry points, and the few codes that differ between cores) and
// its info function is one call of `cpu_kit_info`. The small templates below
// are the entry points most cores have in the same form: the processor
// object's reset, execute and input-line members, a set-info that goes
// through the record, and the empty exit and burn of a core with nothing to
// free or count.
//
// Only the protocol entry points pass through here; the execute loop of a
// core stays its own, so nothing here sits on an instruction's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cpu/env/cpu_core_facts.h"

struct cpu_kit_core {
  cpu_core_state state;
  cpu_core_facts facts;
  cpu_core_entries entries;
  int64_t (*prev_pc)() = nullptr;              // CPU_INFO_PREV_PC; null: not answered
  const void* cycle_table = nullptr;           // CPU_INFO_CYCLE_TABLE; null: not answered
  cpu_internal_map_fn internal_map = nullptr;  // CPU_INFO_INTERNAL_MAP; null: not answered
  // Codes the core answers its own way, asked before the rest; true when it
  // answered. Null for a core that has none.
  bool (*own)(uint32_t code, cpu_info_value* value) = nullptr;
};

// The info function of the core `core`: answers every code the record covers
// and leaves the cell alone for the rest.
inline void cpu_kit_info(uint32_t code, cpu_info_value* value, const cpu_kit_core& core) {
  if (!value) return;
  if (core.own && core.own(code, value)) return;
  if (cpu_info_answer_state(code, value, core.state) || cpu_info_answer_facts(code, value, core.facts) ||
      cpu_info_answer_entries(code, value, core.entries))
    return;
  if (code == CPU_INFO_PREV_PC && core.prev_pc) value->i = core.prev_pc();
  else if (code == CPU_INFO_CYCLE_TABLE && core.cycle_table) value->cycle_table = core.cycle_table;
  else if (code == CPU_INFO_INTERNAL_MAP && core.internal_map) value->internal_map = core.internal_map;
}

// The set-info function of the core whose record is `Core`.
template <const cpu_kit_core& Core>
void cpu_kit_set_info(uint32_t code, const cpu_info_value* value) {
  cpu_set_info_state(code, value, Core.state);
}

// Entry points of a processor object `Cpu` with members reset(),
// execute(cycles) and set_input_line(line, state).
template <auto& Cpu>
void cpu_kit_reset() {
  Cpu.reset();
}
template <auto& Cpu>
int cpu_kit_execute(int cycles) {
  return Cpu.execute(cycles);
}
template <auto& Cpu>
void cpu_kit_set_line(int line, int state) {
  Cpu.set_input_line(line, state);
}
// The context copy-in and reset of such an object `Cpu` (its context the
// member `c`) in a core of several variants: `Mark` marks the context with
// the entry's variant again after the copy, since a cleared context keeps
// its processor, and before the reset.
template <auto& Cpu, void (*Mark)()>
void cpu_kit_marked_context_in(const void* source) {
  if (!source) return;
  std::memcpy(&Cpu.c, source, sizeof Cpu.c);
  Mark();
}
template <auto& Cpu, void (*Mark)()>
void cpu_kit_marked_reset() {
  Mark();
  Cpu.reset();
}
inline void cpu_kit_no_exit() {}
inline void cpu_kit_no_burn(int) {}

// The entry points of a core whose record is `Record` and whose processor
// object `Cpu` keeps its context in the member `Context`: set-info through
// the record, the member's context copies, the object's reset and execute,
// and the core's own init (with exit and burn where it has them).
template <const cpu_kit_core& Record, auto& Cpu, auto Context>
constexpr cpu_core_entries cpu_kit_object_entries(cpu_init_fn init, cpu_exit_fn exit = &cpu_kit_no_exit,
                                                  cpu_burn_fn burn = &cpu_kit_no_burn) {
  return {&cpu_kit_set_info<Record>, &cpu_member_context_copy_out<Cpu, Context>,
          &cpu_member_context_copy_in<Cpu, Context>, init, &cpu_kit_reset<Cpu>, exit, &cpu_kit_execute<Cpu>, burn};
}

// What every init keeps of its arguments: the index, the clock and the
// acknowledge callback, in the context's fields of those names.
template <class Context>
void cpu_kit_keep_init(Context& c, int index, int clock, cpu_irq_callback irq_callback) {
  c.index = index;
  c.clock = clock;
  c.irq_callback = irq_callback;
}

// CPU_INFO_REGISTER_TEXT of a core whose registers `first` to `last` are
// named names[n]: "NAME:value" with the value read through `get` and shown
// in digits(n) hex digits; an empty text for any other number.
inline void cpu_kit_register_text(char* text, size_t size, int n, int first, int last, const char* const* names,
                                  int64_t (*get)(int), int (*digits)(int)) {
  if (n < first || n > last) {
    text[0] = '\0';
    return;
  }
  std::snprintf(text, size, "%s:%0*X", names[n], digits(n), static_cast<unsigned>(get(n)));
}

// CPU_INFO_FLAGS_TEXT of eight flag bits, bit 7 first: letters[i] where bit
// 7 - i is set, '.' where it is clear.
inline void cpu_kit_flag_bits(char* text, uint32_t bits, const char* letters) {
  for (int i = 0; i < 8; ++i) text[i] = (bits & (0x80u >> i)) ? letters[i] : '.';
  text[8] = '\0';
}

// CPU_INFO_FLAGS_TEXT of eight conditions, first character first: letters[i]
// where set[i] holds, '.' where it does not.
inline void cpu_kit_flag_letters(char* text, const char* letters, const bool (&set)[8]) {
  for (int i = 0; i < 8; ++i) text[i] = set[i] ? letters[i] : '.';
  text[8] = '\0';
}

// Register access of a core that finds each register number as a 16-bit or
// an 8-bit cell (`Word` and `Byte` give null for a number that is not one).
template <uint16_t* (*Word)(int), uint8_t* (*Byte)(int)>
int64_t cpu_kit_cell_register(int n) {
  if (const uint16_t* w = Word(n)) return *w;
  if (const uint8_t* b = Byte(n)) return *b;
  return 0;
}
template <uint16_t* (*Word)(int), uint8_t* (*Byte)(int)>
void cpu_kit_set_cell_register(int n, int64_t value) {
  if (uint16_t* w = Word(n)) *w = static_cast<uint16_t>(value);
  else if (uint8_t* b = Byte(n)) *b = static_cast<uint8_t>(value);
}
// The hex digits of such a register in its text: four for a 16-bit cell, two
// for the rest.
template <uint16_t* (*Word)(int)>
int cpu_kit_cell_digits(int n) {
  return Word(n) ? 4 : 2;
}
