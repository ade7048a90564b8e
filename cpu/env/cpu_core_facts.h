// Answers of a core's info function that are plain data: the integer facts
// of a processor and its control entry points. A core fills the two records
// once and lets these helpers answer those codes, keeping its own switch for
// what depends on its state (registers, lines, PC, texts).
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

struct cpu_core_facts {
  int64_t context_size;        // CPU_INFO_CONTEXT_SIZE
  int input_lines;             // CPU_INFO_INPUT_LINES
  int default_irq_vector;      // CPU_INFO_DEFAULT_IRQ_VECTOR
  int big_endian;              // CPU_INFO_ENDIANNESS
  int clock_multiplier, clock_divider;
  int min_instr_bytes, max_instr_bytes;
  int min_cycles, max_cycles;
  int data_width[3];           // program, data, I/O (0: no such space)
  int addr_width[3];
  int addr_shift[3];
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
