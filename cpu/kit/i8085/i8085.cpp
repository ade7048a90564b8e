// Info and set-info codes of the 8085A: facts, registers, the input lines,
// context copies and the control entry points.
#include "cpu/kit/i8085/i8085.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/i8085/alu.h"
#include "cpu/kit/i8085/core.h"

namespace i8085_core {

namespace {

// Maps a register number to its byte in the live context, so get_register and set_register share
// one mapping. Pairs, IM and unknown numbers give null, which both callers test before they
// dereference.
uint8_t* byte_register(int n) {
  i8085_context& r = cpu.c;
  switch (n) {
    case I8085_A: return &r.af.h;
    case I8085_B: return &r.bc.h;
    case I8085_C: return &r.bc.l;
    case I8085_D: return &r.de.h;
    case I8085_E: return &r.de.l;
    case I8085_H: return &r.hl.h;
    case I8085_L: return &r.hl.l;
    default: return nullptr;
  }
}

int64_t get_register(int n) {
  const i8085_context& r = cpu.c;
  switch (n) {
    case I8085_PC: return r.pc.w;
    case I8085_SP: return r.sp.w;
    // The stored flag byte can still lack the fixed bits, since reset leaves AF alone; flags_of
    // supplies them, so A = 0x12 with a flag byte of 0 reads as 0x1202.
    case I8085_AF: return (r.af.h << 8) | flags_of(r.af.l);
    case I8085_BC: return r.bc.w;
    case I8085_DE: return r.de.w;
    case I8085_HL: return r.hl.w;
    // IE = 1 with masks 5 reads as 0x0D. Unlike RIM, this takes the current IE even after a TRAP
    // and leaves trap_ie untouched, so inspecting the register does not disturb the program.
    case I8085_IM: return (r.ie << 3) | r.masks;
    default:
      if (const uint8_t* b = byte_register(n)) return *b;
      return 0;
  }
}

void set_register(int n, int64_t value) {
  i8085_context& r = cpu.c;
  const auto word = static_cast<uint16_t>(value);
  switch (n) {
    // The halt state is not cleared here: a halted processor given a new PC stays halted until an
    // interrupt or a reset.
    case I8085_PC: r.pc.w = word; break;
    case I8085_SP: r.sp.w = word; break;
    // Writing 0x12FF stores A = 0x12 and flags 0xD7, as POP PSW would.
    case I8085_AF:
      r.af.h = static_cast<uint8_t>(word >> 8);
      r.af.l = flags_of(static_cast<uint8_t>(word));
      break;
    case I8085_BC: r.bc.w = word; break;
    case I8085_DE: r.de.w = word; break;
    case I8085_HL: r.hl.w = word; break;
    // Bits above 3 are dropped. ei_delay is not set as EI does, so a waiting request can be taken
    // before the next instruction.
    case I8085_IM:
      r.ie = (word >> 3) & 1;
      r.masks = word & 7;
      break;
    default:
      if (uint8_t* b = byte_register(n)) *b = static_cast<uint8_t>(word);
      break;
  }
}

int line_state(int line) {
  // TRAP's number lies outside lines[], so it is tested first. The result is the input level, not
  // the pending edge.
  if (line == I8085_TRAP_LINE) return cpu.c.trap_state;
  if (line >= 0 && line <= I8085_RST75_LINE) return cpu.c.lines[line];
  return 0;
}

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(cpu.c, index, clock, irq_callback);
  cpu_core_register(CPU_CORE_I8085, &i8085_info);
}

void register_text(int n, char* text, size_t size) {
  // Indexed by register number, so the order must follow the enum; the blank fills the unused
  // number 0.
  static const char* const names[] = {"", "PC", "SP", "AF", "BC", "DE", "HL", "A", "B", "C", "D", "E", "H", "L", "IM"};
  cpu_kit_register_text(text, size, n, I8085_PC, I8085_IM, names, &get_register,
                        [](int r) { return r <= I8085_HL ? 4 : 2; });
}

// S Z AC P CY, then IE and the halt state.
void flags_text(char* text) {
  const i8085_context& r = cpu.c;
  const uint8_t f = r.af.l;
  // Values pair with letters by position; the final false belongs to the dot.
  cpu_kit_flag_letters(text, "SZAPCEH.",
                       {(f & FLAG_S) != 0, (f & FLAG_Z) != 0, (f & FLAG_AC) != 0, (f & FLAG_P) != 0,
                        (f & FLAG_CY) != 0, r.ie != 0, r.halt != 0, false});
}

// max_cycles covers one instruction, such as CALL or a taken Ccc (9 + 9); an interrupt entry
// before it costs extra.
constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &cpu_kit_set_line<cpu>, &register_text, &flags_text,
              I8085_PC, I8085_SP, &cpu.c.irq_callback, &cpu.icount, "8085A", "Intel 8080", "1.0",
              "cpu/kit/i8085/i8085.cpp", "mirl 8085A interpreter"},
    .facts = {
        .context_size = sizeof(i8085_context),
        .input_lines = 4,
        .default_irq_vector = 0xFF,
        .clock_divider = 2,  // X1/X2 input over two per T-state
        .max_instr_bytes = 3,
        .min_cycles = 4,
        .max_cycles = 18,
        .data_width = {8, 0, 8},
        .addr_width = {16, 0, 8},
    },
    .entries = cpu_kit_object_entries<core, cpu, &Core::c>(&init),
    .prev_pc = []() -> int64_t { return cpu.c.prev_pc; },
    .cycle_table = &cycles,
};

}  // namespace

}  // namespace i8085_core

void i8085_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, i8085_core::core); }
