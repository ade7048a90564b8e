// The plain-data answers of a core's info function.
#include "cpu/env/cpu_core_facts.h"

bool cpu_info_answer_facts(uint32_t code, cpu_info_value* value, const cpu_core_facts& f) {
  if (code >= CPU_INFO_DATA_WIDTH && code < CPU_INFO_DATA_WIDTH + 3) {
    value->i = f.data_width[code - CPU_INFO_DATA_WIDTH];
    return true;
  }
  if (code >= CPU_INFO_ADDR_WIDTH && code < CPU_INFO_ADDR_WIDTH + 3) {
    value->i = f.addr_width[code - CPU_INFO_ADDR_WIDTH];
    return true;
  }
  if (code >= CPU_INFO_ADDR_SHIFT && code < CPU_INFO_ADDR_SHIFT + 3) {
    value->i = f.addr_shift[code - CPU_INFO_ADDR_SHIFT];
    return true;
  }
  switch (code) {
    case CPU_INFO_CONTEXT_SIZE: value->i = f.context_size; return true;
    case CPU_INFO_INPUT_LINES: value->i = f.input_lines; return true;
    case CPU_INFO_DEFAULT_IRQ_VECTOR: value->i = f.default_irq_vector; return true;
    case CPU_INFO_ENDIANNESS: value->i = f.big_endian; return true;
    case CPU_INFO_CLOCK_MULTIPLIER: value->i = f.clock_multiplier; return true;
    case CPU_INFO_CLOCK_DIVIDER: value->i = f.clock_divider; return true;
    case CPU_INFO_MIN_INSTR_BYTES: value->i = f.min_instr_bytes; return true;
    case CPU_INFO_MAX_INSTR_BYTES: value->i = f.max_instr_bytes; return true;
    case CPU_INFO_MIN_CYCLES: value->i = f.min_cycles; return true;
    case CPU_INFO_MAX_CYCLES: value->i = f.max_cycles; return true;
    default: return false;
  }
}

bool cpu_info_answer_entries(uint32_t code, cpu_info_value* value, const cpu_core_entries& e) {
  switch (code) {
    case CPU_INFO_SET_INFO: value->set_info = e.set_info; return true;
    case CPU_INFO_GET_CONTEXT: value->get_context = e.get_context; return true;
    case CPU_INFO_SET_CONTEXT: value->set_context = e.set_context; return true;
    case CPU_INFO_INIT: value->init = e.init; return true;
    case CPU_INFO_RESET: value->reset = e.reset; return true;
    case CPU_INFO_EXIT: value->exit = e.exit; return true;
    case CPU_INFO_EXECUTE: value->execute = e.execute; return true;
    case CPU_INFO_BURN: value->burn = e.burn; return true;
    default: return false;
  }
}
