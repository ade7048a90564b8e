// Info and set-info codes of the uPD7810: facts, registers in the panel's
// numbering, input lines, context copies and the control entry points.
#include "cpu/kit/upd7810/upd7810.h"

#include <cstdio>

#include "cpu/env/cpu_core_facts.h"
#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

// Pairs by register number, then bytes (high byte first after each pair).
uint16_t* word_register(int n) {
  upd7810_context& r = cpu.c;
  switch (n) {
    case UPD7810_PC: return &r.pc.w;
    case UPD7810_SP: return &r.sp.w;
    case UPD7810_EA: return &r.ea.w;
    case UPD7810_VA: return &r.va.w;
    case UPD7810_BC: return &r.bc.w;
    case UPD7810_DE: return &r.de.w;
    case UPD7810_HL: return &r.hl.w;
    case UPD7810_EA2: return &r.ea2.w;
    case UPD7810_VA2: return &r.va2.w;
    case UPD7810_BC2: return &r.bc2.w;
    case UPD7810_DE2: return &r.de2.w;
    case UPD7810_HL2: return &r.hl2.w;
    default: return nullptr;
  }
}

uint8_t* byte_register(int n) {
  upd7810_context& r = cpu.c;
  switch (n) {
    case UPD7810_PSW: return &r.psw;
    case UPD7810_V: return &r.va.h;
    case UPD7810_A: return &r.va.l;
    case UPD7810_B: return &r.bc.h;
    case UPD7810_C: return &r.bc.l;
    case UPD7810_D: return &r.de.h;
    case UPD7810_E: return &r.de.l;
    case UPD7810_H: return &r.hl.h;
    case UPD7810_L: return &r.hl.l;
    case UPD7810_V2: return &r.va2.h;
    case UPD7810_A2: return &r.va2.l;
    case UPD7810_B2: return &r.bc2.h;
    case UPD7810_C2: return &r.bc2.l;
    case UPD7810_D2: return &r.de2.h;
    case UPD7810_E2: return &r.de2.l;
    case UPD7810_H2: return &r.hl2.h;
    case UPD7810_L2: return &r.hl2.l;
    case UPD7810_CNT0: return &r.cnt0;
    case UPD7810_CNT1: return &r.cnt1;
    case UPD7810_TM0: return &r.sr[UPD7810_SR_TM0];
    case UPD7810_TM1: return &r.sr[UPD7810_SR_TM1];
    default: return nullptr;
  }
}

int64_t get_register(int n) {
  if (const uint16_t* w = word_register(n)) return *w;
  if (const uint8_t* b = byte_register(n)) return *b;
  return 0;
}

void set_register(int n, int64_t value) {
  if (uint16_t* w = word_register(n)) *w = static_cast<uint16_t>(value);
  else if (uint8_t* b = byte_register(n)) *b = static_cast<uint8_t>(value);
}

int line_state(int line) {
  if (line == CPU_INPUT_LINE_NMI) return cpu.c.nmi_state;
  if (line == UPD7810_LINE_INT1 || line == UPD7810_LINE_INT2) return cpu.c.lines[line];
  return 0;
}

void set_line(int line, int state) { cpu.set_input_line(line, state); }


void init(int index, int, const void* config, cpu_irq_callback irq_callback) {
  const auto* cfg = static_cast<const upd7810_config*>(config);
  cpu.c.index = index;
  cpu.c.type = cfg ? cfg->type : UPD7810_TYPE_7810;
  cpu.c.io_callback = cfg ? cfg->io_callback : nullptr;
  cpu.c.irq_callback = irq_callback;
  cpu_core_register(CPU_CORE_UPD7810, &upd7810_info);
}

void reset() { cpu.reset(); }
int execute(int cycles) { return cpu.execute(cycles); }
void exit_core() {}
void burn(int) {}

void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"",    "PC",  "SP",  "PSW", "EA",  "V",   "A",   "VA",  "BC",   "B",   "C",  "DE",
                                      "D",   "E",   "HL",  "H",   "L",   "EA'", "V'",  "A'",  "VA'",  "BC'", "B'", "C'",
                                      "DE'", "D'",  "E'",  "HL'", "H'",  "L'",  "CNT0", "CNT1", "TM0", "TM1"};
  if (n < UPD7810_PC || n > UPD7810_TM1) {
    text[0] = '\0';
    return;
  }
  const unsigned v = static_cast<unsigned>(get_register(n));
  std::snprintf(text, size, word_register(n) ? "%s:%04X" : "%s:%02X", names[n], v);
}

// Z SK HC L1 L0 CY, then the interrupt enable and the halt state.
void flags_text(char* text) {
  const upd7810_context& r = cpu.c;
  text[0] = (r.psw & PSW_Z) ? 'Z' : '.';
  text[1] = (r.psw & PSW_SK) ? 'S' : '.';
  text[2] = (r.psw & PSW_HC) ? 'H' : '.';
  text[3] = (r.psw & PSW_L1) ? '1' : '.';
  text[4] = (r.psw & PSW_L0) ? '0' : '.';
  text[5] = (r.psw & PSW_CY) ? 'C' : '.';
  text[6] = r.iff ? 'I' : '.';
  text[7] = r.halt ? 'H' : '.';
  text[8] = '\0';
}

const cpu_core_state state = {
    &get_register, &set_register, &line_state, &set_line, &register_text, &flags_text, UPD7810_PC, UPD7810_SP,
    &cpu.c.irq_callback, &cpu.icount, "uPD7810", "NEC uCOM-87", "0.1", "cpu/kit/upd7810/upd7810.cpp",
    "mirl uPD7810 interpreter",
};

void set_info(uint32_t code, const cpu_info_value* value) { cpu_set_info_state(code, value, state); }

constexpr cpu_core_facts facts = {
    .context_size = sizeof(upd7810_context),
    .input_lines = 3,
    .default_irq_vector = 0,
    .big_endian = 0,
    .clock_multiplier = 1,
    .clock_divider = 1,
    .min_instr_bytes = 1,
    .max_instr_bytes = 4,
    .min_cycles = 4,
    .max_cycles = 60,
    .data_width = {8, 0, 8},
    .addr_width = {16, 0, 8},
    .addr_shift = {0, 0, 0},
};

constexpr cpu_core_entries entries = {&set_info,
                                      &cpu_member_context_copy_out<cpu, &Core::c>,
                                      &cpu_member_context_copy_in<cpu, &Core::c>,
                                      &init, &reset, &exit_core, &execute, &burn};

}  // namespace

void info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  if (cpu_info_answer_state(code, value, state) || cpu_info_answer_facts(code, value, facts) ||
      cpu_info_answer_entries(code, value, entries))
    return;
  if (code == CPU_INFO_PREV_PC) value->i = cpu.c.prev_pc;
}

}  // namespace upd7810_core

void upd7810_info(uint32_t code, cpu_info_value* value) { upd7810_core::info(code, value); }
