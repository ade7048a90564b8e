// The plain-data answers of a core's info function.
#include "cpu/env/cpu_core_facts.h"

// The codes for widths and shifts come in runs of three, one per address space, so they are
// matched as ranges before the switch handles the single codes. The cell is written without a null
// check, so a caller must pass a real one. On false nothing has been written, and the core can go
// on to its other helpers.
bool cpu_info_answer_facts(uint32_t code, cpu_info_value* value, const cpu_core_facts& f) {
  if (code >= CPU_INFO_DATA_WIDTH && code < CPU_INFO_DATA_WIDTH + 3) {
    value->i = f.data_width[code - CPU_INFO_DATA_WIDTH];
    return true;
  }
  // The offset from the base code is the space number: code 15 is 14 + 1, which picks
  // addr_width[1], the data space.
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

// A null entry is still answered: the cell gets null and the result is true. Callers therefore
// test the pointer itself, as cpu_execute_in_slot does.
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

// Values are fetched through the core's accessors at the moment of the call. Codes that match no
// range and no case fall through to the fixed texts, whose result becomes the result here.
bool cpu_info_answer_state(uint32_t code, cpu_info_value* value, const cpu_core_state& s) {
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    value->i = s.line_state(static_cast<int>(code - CPU_INFO_INPUT_STATE));
    return true;
  }
  // With the default count of 64, the register codes run from 96 to 159, and the text codes span
  // as many numbers from their own base.
  const auto registers = static_cast<uint32_t>(s.register_count);
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + registers) {
    value->i = s.get_register(static_cast<int>(code - CPU_INFO_REGISTER));
    return true;
  }
  // The buffer starts uninitialised, so both text accessors must terminate what they write. Only
  // register_text is told the size; flags_text relies on its fixed nine bytes fitting.
  char text[32];
  if (code >= CPU_INFO_REGISTER_TEXT && code < CPU_INFO_REGISTER_TEXT + registers) {
    s.register_text(static_cast<int>(code - CPU_INFO_REGISTER_TEXT), text, sizeof text);
    cpu_info_copy_text(value, text);
    return true;
  }
  switch (code) {
    case CPU_INFO_SP: value->i = s.get_register(s.sp_register); return true;
    case CPU_INFO_PC: value->i = s.get_register(s.pc_register); return true;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = *s.irq_callback; return true;
    // This hands out the address of the counter, not its value, so the receiver sees and can
    // change the live count.
    case CPU_INFO_CYCLE_COUNTER: value->icount = s.icount; return true;
    case CPU_INFO_FLAGS_TEXT:
      s.flags_text(text);
      cpu_info_copy_text(value, text);
      return true;
    default: return cpu_info_answer_texts(code, value, s.texts);
  }
}

// Codes 26 and 27 go through the same set_register accessor as the numbered registers, so any side
// effect the core attaches to a PC write happens either way. Line states are narrowed to int,
// while registers pass on all 64 bits.
void cpu_set_info_state(uint32_t code, const cpu_info_value* value, const cpu_core_state& s) {
  if (!value) return;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    s.set_line(static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(value->i));
  } else if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + static_cast<uint32_t>(s.register_count)) {
    s.set_register(static_cast<int>(code - CPU_INFO_REGISTER), value->i);
  } else if (code == CPU_INFO_PC) {
    s.set_register(s.pc_register, value->i);
  } else if (code == CPU_INFO_SP) {
    s.set_register(s.sp_register, value->i);
  } else if (code == CPU_INFO_IRQ_CALLBACK) {
    *s.irq_callback = value->irq_callback;
  }
}

// True means the code was recognised, even if a null buffer kept the text from being copied.
bool cpu_info_answer_texts(uint32_t code, cpu_info_value* value, const cpu_core_texts& t) {
  switch (code) {
    case CPU_INFO_NAME: cpu_info_copy_text(value, t.name); return true;
    case CPU_INFO_FAMILY: cpu_info_copy_text(value, t.family); return true;
    case CPU_INFO_VERSION: cpu_info_copy_text(value, t.version); return true;
    case CPU_INFO_SOURCE_FILE: cpu_info_copy_text(value, t.source_file); return true;
    case CPU_INFO_CREDITS: cpu_info_copy_text(value, t.credits); return true;
    default: return false;
  }
}

// The record holds plain values, so the core has to fill it afresh for each query; only the cycle
// counter is a pointer and stays live.
bool cpu_info_answer_live(uint32_t code, cpu_info_value* value, const cpu_core_live& s) {
  switch (code) {
    case CPU_INFO_SP: value->i = s.sp; return true;
    case CPU_INFO_PC: value->i = s.pc; return true;
    case CPU_INFO_PREV_PC: value->i = s.prev_pc; return true;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = s.irq_callback; return true;
    case CPU_INFO_CYCLE_COUNTER: value->icount = s.cycle_counter; return true;
    default: return false;
  }
}

bool cpu_info_answer_cycle_tables(uint32_t code, cpu_info_value* value, const uint8_t* const* current, int count) {
  // The lower bound is tested first, so the unsigned subtraction below cannot wrap. A count of 6
  // accepts 0x18000 to 0x18005.
  if (code < CPU_INFO_CYCLE_TABLE || code >= CPU_INFO_CYCLE_TABLE + static_cast<uint32_t>(count)) return false;
  value->cycle_table = current[code - CPU_INFO_CYCLE_TABLE];
  return true;
}

// Only the pointer is stored, so a driver's table must have 256 entries and outlive its use by the
// core.
bool cpu_set_info_cycle_table(uint32_t code, const cpu_info_value* value, const uint8_t** current,
                              const std::array<uint8_t, 256>* defaults, int count) {
  if (code < CPU_INFO_CYCLE_TABLE || code >= CPU_INFO_CYCLE_TABLE + static_cast<uint32_t>(count)) return false;
  const uint32_t t = code - CPU_INFO_CYCLE_TABLE;
  const auto* table = static_cast<const uint8_t*>(value->cycle_table);
  // A null table pointer restores the built-in table of the same index, which lets a driver undo
  // its replacement.
  current[t] = table ? table : defaults[t].data();
  return true;
}
