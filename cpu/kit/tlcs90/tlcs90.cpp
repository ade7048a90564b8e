// Info and set-info codes of the TMP90840: facts, registers, input lines,
// context copies and the control entry points.
#include "cpu/kit/tlcs90/tlcs90.h"

#include <cstdio>

#include "cpu/kit/frame.h"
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

constexpr auto get_register = &cpu_kit_cell_register<&word_register, &byte_register>;
constexpr auto set_register = &cpu_kit_set_cell_register<&word_register, &byte_register>;

int line_state(int line) {
  if (line == CPU_INPUT_LINE_NMI) return cpu.c.nmi_state;
  if (line >= T90_INT0_LINE && line <= T90_INT2_LINE) return cpu.c.lines[line];
  return 0;
}

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(cpu.c, index, clock, irq_callback);
  for (emutimer_slot*& s : cpu.timer_slot) s = nullptr;
  allocate_timers();
  cpu_core_register(CPU_CORE_TMP90840, &tmp90840_info);
}

// The timer service frees its timers after this: the core lets go of them.
void exit_core() {
  for (emutimer_slot*& s : cpu.timer_slot) s = nullptr;
}

void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"",   "A",  "B",  "C",  "D",  "E",  "H",   "BC",  "DE",  "HL", "L",
                                      "IX", "IY", "SP", "AF", "PC", "BC'", "DE'", "HL'", "AF'", "F"};
  cpu_kit_register_text(text, size, n, T90_A, T90_F, names, get_register, &cpu_kit_cell_digits<&word_register>);
}

void flags_text(char* text) { cpu_kit_flag_bits(text, cpu.c.af.l, "SZIHXVNC"); }

// The service's timers belong to the core, not to a context: loading one
// leaves them running as they are (re-arming there would restart them at
// every slice of a board that swaps contexts).
constinit const cpu_kit_core core = {
    .state = {get_register, set_register, &line_state, &cpu_kit_set_line<cpu>, &register_text, &flags_text,
              T90_PC, T90_SP, &cpu.c.irq_callback, &cpu.icount, "TMP90840", "Toshiba TLCS-90", "1.0",
              "cpu/kit/tlcs90/tlcs90.cpp", "mirl TLCS-90 interpreter"},
    .facts = {
        .context_size = sizeof(t90_context),
        .input_lines = 3,
        .clock_divider = 2,  // oscillator periods per state
        .max_instr_bytes = 6,
        .min_cycles = 2,
        .max_cycles = 26,
        .data_width = {8, 0, 0},
        .addr_width = {16, 0, 0},
    },
    .entries = cpu_kit_object_entries<core, cpu, &Core::c>(&init, &exit_core),
    .prev_pc = []() -> int64_t { return cpu.c.prev_pc; },
};

}  // namespace

}  // namespace t90_core

void tmp90840_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, t90_core::core); }
