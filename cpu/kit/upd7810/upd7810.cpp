// Info and set-info codes of the uPD7810: facts, registers in the panel's
// numbering, input lines, context copies and the control entry points.
#include "cpu/kit/upd7810/upd7810.h"

#include <cstdio>

#include "cpu/kit/frame.h"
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
    // The twelve pairs here and the twenty-one bytes in byte_register split the numbers 1 to 33
    // without overlap, so null for a number in that range means the other lookup holds it.
    default: return nullptr;
  }
}

// The pointer leads into the live context, so a write through it takes effect at once. The halves
// share storage with their pair: storing 12h through V turns VA = 3456h into 1256h.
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
    // These point at the raw special-register storage, so a value stored through them does not
    // pass through special_write.
    case UPD7810_TM0: return &r.sr[UPD7810_SR_TM0];
    case UPD7810_TM1: return &r.sr[UPD7810_SR_TM1];
    default: return nullptr;
  }
}

constexpr auto get_register = &cpu_kit_cell_register<&word_register, &byte_register>;
constexpr auto set_register = &cpu_kit_set_cell_register<&word_register, &byte_register>;

int line_state(int line) {
  if (line == CPU_INPUT_LINE_NMI) return cpu.c.nmi_state;
  if (line == UPD7810_LINE_INT1 || line == UPD7810_LINE_INT2) return cpu.c.lines[line];
  return 0;
}

// Sets only the identity and the callbacks; registers keep their values and the third argument is
// ignored. A null configuration selects the uPD7810 type with no I/O callback.
void init(int index, int, const void* config, cpu_irq_callback irq_callback) {
  const auto* cfg = static_cast<const upd7810_config*>(config);
  cpu.c.index = index;
  cpu.c.type = cfg ? cfg->type : UPD7810_TYPE_7810;
  cpu.c.io_callback = cfg ? cfg->io_callback : nullptr;
  cpu.c.irq_callback = irq_callback;
  cpu_core_register(CPU_CORE_UPD7810, &upd7810_info);
}


void register_text(int n, char* text, size_t size) {
  // Indexed by register number, so the order must follow upd7810_register. The empty entry fills
  // the unused number 0; number 17, for instance, is UPD7810_EA2 and picks EA'.
  static const char* const names[] = {"",    "PC",  "SP",  "PSW", "EA",  "V",   "A",   "VA",  "BC",   "B",   "C",  "DE",
                                      "D",   "E",   "HL",  "H",   "L",   "EA'", "V'",  "A'",  "VA'",  "BC'", "B'", "C'",
                                      "DE'", "D'",  "E'",  "HL'", "H'",  "L'",  "CNT0", "CNT1", "TM0", "TM1"};
  cpu_kit_register_text(text, size, n, UPD7810_PC, UPD7810_TM1, names, get_register, &cpu_kit_cell_digits<&word_register>);
}

// Z SK HC L1 L0 CY, then the interrupt enable and the halt state.
void flags_text(char* text) {
  const upd7810_context& r = cpu.c;
  // Letters and conditions pair up by position, so the two lists must change together. The second
  // H is the halt state and shows for HALT (1) and STOP (2) alike.
  cpu_kit_flag_letters(text, "ZSH10CIH",
                       {(r.psw & PSW_Z) != 0, (r.psw & PSW_SK) != 0, (r.psw & PSW_HC) != 0, (r.psw & PSW_L1) != 0,
                        (r.psw & PSW_L0) != 0, (r.psw & PSW_CY) != 0, r.iff != 0, r.halt != 0});
}

// constinit demands constant initialisation, so the table is complete before any dynamic
// initialiser can use it.
constinit const cpu_kit_core core = {
    .state = {get_register, set_register, &line_state, &cpu_kit_set_line<cpu>, &register_text, &flags_text,
              UPD7810_PC, UPD7810_SP, &cpu.c.irq_callback, &cpu.icount, "uPD7810", "NEC uCOM-87", "0.1",
              "cpu/kit/upd7810/upd7810.cpp", "mirl uPD7810 interpreter"},
    .facts = {
        .context_size = sizeof(upd7810_context),
        .input_lines = 3,
        .max_instr_bytes = 4,
        .min_cycles = 4,
        .max_cycles = 60,
        .data_width = {8, 0, 8},
        .addr_width = {16, 0, 8},
    },
    .entries = cpu_kit_object_entries<core, cpu, &Core::c>(&init),
    .prev_pc = []() -> int64_t { return cpu.c.prev_pc; },
};

}  // namespace

}  // namespace upd7810_core

void upd7810_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, upd7810_core::core); }
