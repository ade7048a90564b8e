// MN10200 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, input lines, context copies, init and exit.
#include "cpu/kit/mn10200/mn10200.h"

#include <cstdio>
#include <cstring>

#include "cpu/kit/frame.h"
#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

// Adapts the interpreter to the CPU-info interface by gathering accessors and entry points in one
// constant table, which mn10200_info passes to the shared kit code for each request. The accessors
// work on the one active context, ctx, which the interpreter and on-chip code share. init clears
// that context and registers the core.
int execute(int cycles);
void reset();

namespace {

// D0-D3 and A0-A3 are handled as ranges, so number 8 gives a[1]; an unknown number reads as 0.
int64_t get_register(int n) {
  const mn10200_context& c = ctx;
  if (n >= MN10200_D0 && n < MN10200_D0 + 4) return c.d[n - MN10200_D0];
  if (n >= MN10200_A0 && n < MN10200_A0 + 4) return c.a[n - MN10200_A0];
  switch (n) {
    case MN10200_PC: return c.pc;
    case MN10200_PSW: return c.psw;
    case MN10200_MDR: return c.mdr;
    case MN10200_NMICR: return c.nmicr;
    case MN10200_IAGR: return c.iagr;
    default: return 0;
  }
}

// Trims each value to its register's width, so the core's 24-bit invariant holds whatever the
// caller passes. Setting NMICR changes only the register and leaves nmi_pending alone, so it
// requests no NMI.
void set_register(mn10200_context& c, int n, uint32_t v) {
  if (n >= MN10200_D0 && n < MN10200_D0 + 4) {
    c.d[n - MN10200_D0] = v & MASK24;
    return;
  }
  if (n >= MN10200_A0 && n < MN10200_A0 + 4) {
    c.a[n - MN10200_A0] = v & MASK24;
    return;
  }
  switch (n) {
    case MN10200_PC: c.pc = v & MASK24; break;
    case MN10200_PSW: c.psw = static_cast<uint16_t>(v); break;
    case MN10200_MDR: c.mdr = static_cast<uint16_t>(v); break;
    case MN10200_NMICR: c.nmicr = static_cast<uint8_t>(v & 7); break;
    case MN10200_IAGR: c.iagr = static_cast<uint8_t>(v); break;
    default: break;
  }
}

// The cast keeps the low 32 bits, so -1 written to D0 ends up as 0xFFFFFF.
void set_register(int n, int64_t value) { set_register(ctx, n, static_cast<uint32_t>(value)); }

int line_state(int line) {
  const mn10200_context& c = ctx;
  return line >= 0 && line < MN10200_IRQ_LINES ? c.line_state[line] : line == CPU_INPUT_LINE_NMI ? c.nmi_state : 0;
}

// The qualifier is needed: unqualified, the name would find this two-argument function, which
// hides the outer one.
void set_line(int line, int state) { mn10200::set_line(ctx, line, state); }

// The clock and the acknowledge callback are optional: the core counts its
// own cycles and takes vectors from its interrupt controller.
void init(int, int, const void*, cpu_irq_callback cb) {
  // Must come first, since it also wipes the callback and the line states that onchip_reset reads
  // to set held requests.
  std::memset(&ctx, 0, sizeof ctx);
  ctx.irq_callback = cb;
  onchip_reset(ctx);
  cpu_core_register(CPU_CORE_MN10200, &mn10200_info);
}

void register_text(int n, char* out, size_t size) {
  static const char* const names[MN10200_REG_COUNT] = {"PC", "PSW", "MDR", "D0", "D1",    "D2",  "D3",
                                                       "A0", "A1",  "A2",  "A3", "NMICR", "IAGR"};
  cpu_kit_register_text(out, size, n, 0, MN10200_REG_COUNT - 1, names, &get_register, [](int r) {
    // Hex digits by register width: 4 for 16 bits, 2 for NMICR and IAGR, 6 for 24 bits.
    return r == MN10200_PSW || r == MN10200_MDR ? 4 : r >= MN10200_NMICR ? 2 : 6;
  });
}

void flags_text(char* text) { cpu_kit_flag_bits(text, ctx.psw, "vcnzVCNZ"); }  // VX CX NX ZX V C N Z

// constinit guarantees the table is ready before any dynamic initialiser can call mn10200_info.
constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &set_line, &register_text, &flags_text, MN10200_PC,
              MN10200_A0 + 3, &ctx.irq_callback, &ctx.icount, "MN10200", "Panasonic MN10200", "1.0",
              "cpu/kit/mn10200/mn10200.cpp", "mirl MN10200 interpreter", MN10200_REG_COUNT},
    .facts = {
        .context_size = sizeof(mn10200_context),
        .input_lines = MN10200_IRQ_LINES,
        .max_instr_bytes = 7,
        .min_cycles = 1,
        .max_cycles = 13,  // DIVU
        .data_width = {16, 0, 8},
        .addr_width = {24, 0, 16},
    },
    .entries = {&cpu_kit_set_info<core>, &cpu_context_copy_out<ctx>, &cpu_context_copy_in<ctx>, &init, &reset,
                &cpu_kit_no_exit, &execute, &cpu_context_burn<ctx>},
    .prev_pc = []() -> int64_t { return ctx.prev_pc; },
};

}  // namespace

}  // namespace mn10200

void mn10200_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, mn10200::core); }
