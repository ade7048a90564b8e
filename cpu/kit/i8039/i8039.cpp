// Info and set-info codes of the 8039: facts, registers, the INT line,
// context copies and the control entry points.
#include "cpu/kit/i8039/i8039.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/i8039/core.h"

namespace i8039_core {

namespace {

// Reads the live context. R0-R7 go through reg(), so they come from the bank PSW selects at that
// moment, and an unassigned number such as 5 gives 0.
int64_t get_register(int n) {
  Core& k = cpu;
  switch (n) {
    case I8039_PC: return k.c.pc;
    case I8039_SP: return k.c.psw & PSW_SP;
    // Bit 3 is forced on because the context starts zeroed and holds it clear until reset().
    case I8039_PSW: return k.c.psw | PSW_ONE;
    case I8039_A: return k.c.a;
    default:
      if (n >= I8039_R0 && n <= I8039_R7) return k.reg(n - I8039_R0);
      return 0;
  }
}

// Values are cut to the register's width: 0x1234 written to PC leaves 0x234, and 9 written to SP
// leaves 1 with the flags untouched. Write PSW before R0-R7, since its bank bit decides where they
// land: R3 is ram[3] in bank 0 and ram[27] in bank 1.
void set_register(int n, int64_t value) {
  Core& k = cpu;
  const auto byte = static_cast<uint8_t>(value);
  switch (n) {
    case I8039_PC: k.c.pc = static_cast<uint16_t>(value & 0xFFF); break;
    case I8039_SP: k.c.psw = static_cast<uint8_t>((k.c.psw & ~PSW_SP) | (byte & PSW_SP)); break;
    case I8039_PSW: k.c.psw = byte | PSW_ONE; break;
    case I8039_A: k.c.a = byte; break;
    default:
      if (n >= I8039_R0 && n <= I8039_R7) k.reg(n - I8039_R0) = byte;
      break;
  }
}

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(cpu.c, index, clock, irq_callback);
  cpu_core_register(CPU_CORE_I8039, &i8039_info);
}

// Gives the stored state itself, so a held line reads 2, not 1.
int line_state(int line) { return line == I8039_INT_LINE ? cpu.c.int_state : 0; }

// The names are indexed by register number, hence the empty entry 0. An unknown number writes only
// the terminator, so the buffer needs at least one byte.
void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"", "PC", "SP", "PSW", "A"};
  const unsigned v = static_cast<unsigned>(get_register(n));
  if (n >= I8039_PC && n <= I8039_A)
    std::snprintf(text, size, n == I8039_PC ? "%s:%03X" : "%s:%02X", names[n], v);
  else if (n >= I8039_R0 && n <= I8039_R7)
    std::snprintf(text, size, "R%d:%02X", n - I8039_R0, v);
  else
    text[0] = '\0';
}

// CY, AC, F0, the register bank, F1, the memory bank flip-flop, then the
// stack pointer.
void flags_text(char* text) {
  // Fills nine bytes, terminator included: PSW 0x9A with F1 and the bank flip-flop clear gives
  // "C..B..S2".
  const i8039_context& r = cpu.c;
  text[0] = (r.psw & PSW_CY) ? 'C' : '.';
  text[1] = (r.psw & PSW_AC) ? 'A' : '.';
  text[2] = (r.psw & PSW_F0) ? 'F' : '.';
  text[3] = (r.psw & PSW_BS) ? 'B' : '.';
  text[4] = r.f1 ? '1' : '.';
  text[5] = r.dbf ? 'M' : '.';
  text[6] = 'S';
  text[7] = static_cast<char>('0' + (r.psw & PSW_SP));
  text[8] = '\0';
}

// constinit demands compile-time initialization, so the table holds addresses into cpu and cycles
// rather than values read from them.
constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &cpu_kit_set_line<cpu>, &register_text, &flags_text,
              I8039_PC, I8039_SP, &cpu.c.irq_callback, &cpu.icount, "8039", "Intel MCS-48", "1.0",
              "cpu/kit/i8039/i8039.cpp", "mirl 8039 interpreter"},
    .facts = {
        .context_size = sizeof(i8039_context),
        .input_lines = 1,
        .clock_divider = 15,  // oscillator periods per machine cycle
        .max_instr_bytes = 2,
        .min_cycles = 1,
        .max_cycles = 2,
        .data_width = {8, 0, 8},
        .addr_width = {12, 0, 9},  // I/O: 0x000-0x1FF, external data and the pins
    },
    .entries = cpu_kit_object_entries<core, cpu, &Core::c>(&init),
    .prev_pc = []() -> int64_t { return cpu.c.prev_pc; },
    .cycle_table = &cycles,
};

}  // namespace

}  // namespace i8039_core

void i8039_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, i8039_core::core); }
