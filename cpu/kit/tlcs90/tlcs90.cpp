// Info and set-info codes of the TMP90840: facts, registers, input lines,
// context copies and the control entry points.
#include "cpu/kit/tlcs90/tlcs90.h"

#include <cstdio>

#include "cpu/env/cpu_core_facts.h"
#include "cpu/kit/tlcs90/core.h"

namespace t90_core {

void allocate_timers();  // onchip.cpp

namespace {

uint16_t* word_register(int n) {
  t90_context& r = cpu.c;
  switch (n) {
    case T90_BC: return &r.bc.w;
    case T90_DE: return &r.de.w;
    case T90_HL: return &r.hl.w;
    case T90_IX: return &r.ix.w;
    case T90_IY: return &r.iy.w;
    case T90_SP: return &r.sp.w;
    case T90_AF: return &r.af.w;
    case T90_PC: return &r.pc.w;
    case T90_BC2: return &r.bc2.w;
    case T90_DE2: return &r.de2.w;
    case T90_HL2: return &r.hl2.w;
    case T90_AF2: return &r.af2.w;
    default: return nullptr;
  }
}

uint8_t* byte_register(int n) {
  t90_context& r = cpu.c;
  switch (n) {
    case T90_A: return &r.af.h;
    case T90_B: return &r.bc.h;
    case T90_C: return &r.bc.l;
    case T90_D: return &r.de.h;
    case T90_E: return &r.de.l;
    case T90_H: return &r.hl.h;
    case T90_L: return &r.hl.l;
    case T90_F: return &r.af.l;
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
  if (line >= T90_INT0_LINE && line <= T90_INT2_LINE) return cpu.c.lines[line];
  return 0;
}


void set_line(int line, int state) { cpu.set_input_line(line, state); }

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu.c.index = index;
  cpu.c.clock = clock;
  cpu.c.irq_callback = irq_callback;
  for (emutimer_slot*& s : cpu.timer_slot) s = nullptr;
  allocate_timers();
  cpu_core_register(CPU_CORE_TMP90840, &tmp90840_info);
}

void reset() { cpu.reset(); }
int execute(int cycles) { return cpu.execute(cycles); }
// The timer service frees its timers after this: the core lets go of them.
void exit_core() {
  for (emutimer_slot*& s : cpu.timer_slot) s = nullptr;
}
void burn(int) {}

void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"",   "A",  "B",  "C",  "D",  "E",  "H",   "BC",  "DE",  "HL", "L",
                                      "IX", "IY", "SP", "AF", "PC", "BC'", "DE'", "HL'", "AF'", "F"};
  if (n < T90_A || n > T90_F) {
    text[0] = '\0';
    return;
  }
  const unsigned v = static_cast<unsigned>(get_register(n));
  std::snprintf(text, size, word_register(n) ? "%s:%04X" : "%s:%02X", names[n], v);
}

void flags_text(char* text) {
  static const char letters[] = "SZIHXVNC";
  const uint8_t f = cpu.c.af.l;
  for (int i = 0; i < 8; ++i) text[i] = (f & (0x80 >> i)) ? letters[i] : '.';
  text[8] = '\0';
}

const cpu_core_state state = {
    &get_register, &set_register, &line_state, &set_line, &register_text, &flags_text, T90_PC, T90_SP,
    &cpu.c.irq_callback, &cpu.icount, "TMP90840", "Toshiba TLCS-90", "1.0", "cpu/kit/tlcs90/tlcs90.cpp",
    "mirl TLCS-90 interpreter",
};

void set_info(uint32_t code, const cpu_info_value* value) { cpu_set_info_state(code, value, state); }

constexpr cpu_core_facts facts = {
    .context_size = sizeof(t90_context),
    .input_lines = 3,
    .default_irq_vector = 0,
    .big_endian = 0,
    .clock_multiplier = 1,
    .clock_divider = 2,  // oscillator periods per state
    .min_instr_bytes = 1,
    .max_instr_bytes = 6,
    .min_cycles = 2,
    .max_cycles = 26,
    .data_width = {8, 0, 0},
    .addr_width = {16, 0, 0},
    .addr_shift = {0, 0, 0},
};

// The service's timers belong to the core, not to a context: loading one
// leaves them running as they are (re-arming there would restart them at
// every slice of a board that swaps contexts).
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

}  // namespace t90_core

void tmp90840_info(uint32_t code, cpu_info_value* value) { t90_core::info(code, value); }
