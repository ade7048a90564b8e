// H8/3002 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, input lines, context copies, init and exit.
#include "cpu/kit/h8/h8.h"

#include <cstdio>
#include <cstring>

#include "cpu/kit/frame.h"
#include "cpu/kit/h8/core.h"

namespace h8 {

// Exposes the H8/3002 interpreter's single context, `ctx`, through the CPU-info protocol. The
// `core` table gathers the accessors here with `execute` and `reset`, which are defined in
// execute.cpp, and `h8_3002_info` passes it to the shared code. `init` prepares the context and
// attaches the on-chip timers, and `exit` stops them.
int execute(int cycles);
void reset();

namespace {

int64_t get_register(int n) {
  const h8_context& c = ctx;
  if (n >= H8_ER0 && n <= H8_ER7) return c.er[n - H8_ER0];
  if (n == H8_PC) return c.pc;
  if (n == H8_CCR) return c.ccr;
  return 0;
}

// PC is cut to 24 bits, so 0x12345678 becomes 0x345678. An odd value is kept as written, and
// `fetch16` drops bit 0 when it reads.
void set_register(h8_context& c, int n, uint32_t v) {
  if (n >= H8_ER0 && n <= H8_ER7)
    c.er[n - H8_ER0] = v;
  else if (n == H8_PC)
    c.pc = v & ADDRESS_MASK;
  else if (n == H8_CCR)
    c.ccr = static_cast<uint8_t>(v);
}

void set_register(int n, int64_t value) { set_register(ctx, n, static_cast<uint32_t>(value)); }

int line_state(int line) { return line >= 0 && line < H8_IRQ_LINES ? ctx.line_state[line] : 0; }

void set_line(int line, int state) { set_irq_line(ctx, line, state); }

void init(int, int, const void*, cpu_irq_callback cb) {
  // This wipes the whole context, callback included, so whatever must survive is assigned after
  // it.
  std::memset(&ctx, 0, sizeof ctx);
  ctx.ccr = CCR_I;
  ctx.irq_callback = cb;
  itu_attach_timers();
  onchip_reset(ctx);
  cpu_core_register(CPU_CORE_H8_3002, &h8_3002_info);
}

void exit() { itu_stop_timers(); }

void register_text(int n, char* out, size_t size) {
  const h8_context& c = ctx;
  if (n >= H8_ER0 && n <= H8_ER7)
    std::snprintf(out, size, "ER%d:%08X", n - H8_ER0, c.er[n - H8_ER0]);
  else if (n == H8_PC)
    std::snprintf(out, size, "PC:%06X", c.pc);
  else if (n == H8_CCR)
    std::snprintf(out, size, "CCR:%02X", c.ccr);
  else
    out[0] = '\0';
}

// Letters run from bit 7 down: the first U is UI (bit 6), the second the user bit U (bit 4).
void flags_text(char* text) { cpu_kit_flag_bits(text, ctx.ccr, "IUHUNZVC"); }

// ER7 is given as the stack pointer because `push32` and `pop32` work through it. `set_register`
// is overloaded, and the field's type picks the version that takes no context.
constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &set_line, &register_text, &flags_text, H8_PC, H8_ER0 + 7,
              &ctx.irq_callback, &ctx.icount, "H8/3002", "Hitachi H8/300H", "1.0", "cpu/kit/h8/h8.cpp",
              "mirl H8/3002 interpreter", H8_REG_COUNT},
    .facts = {
        .context_size = sizeof(h8_context),
        .input_lines = H8_IRQ_LINES,
        .big_endian = 1,
        .min_instr_bytes = 2,
        .max_instr_bytes = 10,  // MOV.L with @(d:24,ERn)
        .min_cycles = 2,
        .max_cycles = 24,  // MULXS.W / DIVXS.W (EEPMOV grows with its count)
        .data_width = {16, 0, 8},
        .addr_width = {24, 0, 9},  // port numbers 0-0x1FF
    },
    .entries = {&cpu_kit_set_info<core>, &cpu_context_copy_out<ctx>, &cpu_context_copy_in<ctx>, &init, &reset,
                &exit, &execute, &cpu_context_burn<ctx>},
    .prev_pc = []() -> int64_t { return ctx.prev_pc; },
};

}  // namespace

}  // namespace h8

void h8_3002_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, h8::core); }
