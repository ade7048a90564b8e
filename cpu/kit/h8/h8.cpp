// H8/3002 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, input lines, context copies, init and exit.
#include "cpu/kit/h8/h8.h"

#include <cstdio>
#include <cstring>

#include "cpu/env/cpu_core_facts.h"
#include "cpu/kit/h8/core.h"

namespace h8 {

int execute(int cycles);
void reset();

namespace {

int64_t get_register(const h8_context& c, int n) {
  if (n >= H8_ER0 && n <= H8_ER7) return c.er[n - H8_ER0];
  if (n == H8_PC) return c.pc;
  if (n == H8_CCR) return c.ccr;
  return 0;
}

void set_register(h8_context& c, int n, uint32_t v) {
  if (n >= H8_ER0 && n <= H8_ER7)
    c.er[n - H8_ER0] = v;
  else if (n == H8_PC)
    c.pc = v & ADDRESS_MASK;
  else if (n == H8_CCR)
    c.ccr = static_cast<uint8_t>(v);
}

void set_info(uint32_t code, const cpu_info_value* value) {
  h8_context& c = ctx;
  const uint32_t v = static_cast<uint32_t>(value->i);
  if (code == CPU_INFO_SP)
    c.er[7] = v;
  else if (code == CPU_INFO_PC)
    c.pc = v & ADDRESS_MASK;
  else if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE)
    set_irq_line(c, static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(value->i));
  else if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + H8_REG_COUNT)
    set_register(c, static_cast<int>(code - CPU_INFO_REGISTER), v);
  else if (code == CPU_INFO_IRQ_CALLBACK)
    c.irq_callback = value->irq_callback;
}

void get_context(void* dst) {
  if (dst) std::memcpy(dst, &ctx, sizeof ctx);
}
void set_context(const void* src) {
  if (src) std::memcpy(&ctx, src, sizeof ctx);
}

void init(int, int, const void*, cpu_irq_callback cb) {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.ccr = CCR_I;
  ctx.irq_callback = cb;
  itu_attach_timers();
  onchip_reset(ctx);
  cpu_core_register(CPU_CORE_H8_3002, &h8_3002_info);
}

void exit() { itu_stop_timers(); }
void burn(int cycles) { ctx.icount -= cycles; }

constexpr cpu_core_facts kFacts = {
    .context_size = sizeof(h8_context),
    .input_lines = H8_IRQ_LINES,
    .default_irq_vector = 0,
    .big_endian = 1,
    .clock_multiplier = 1,
    .clock_divider = 1,
    .min_instr_bytes = 2,
    .max_instr_bytes = 10,  // MOV.L with @(d:24,ERn)
    .min_cycles = 2,
    .max_cycles = 24,  // MULXS.W / DIVXS.W (EEPMOV grows with its count)
    .data_width = {16, 0, 8},
    .addr_width = {24, 0, 9},  // port numbers 0-0x1FF
    .addr_shift = {0, 0, 0},
};

constexpr cpu_core_entries kEntries = {&set_info, &get_context, &set_context, &init,
                                       &reset,    &exit,        &execute,     &burn};

void register_text(const h8_context& c, int n, char* out, size_t size) {
  if (n >= H8_ER0 && n <= H8_ER7)
    std::snprintf(out, size, "ER%d:%08X", n - H8_ER0, c.er[n - H8_ER0]);
  else if (n == H8_PC)
    std::snprintf(out, size, "PC:%06X", c.pc);
  else if (n == H8_CCR)
    std::snprintf(out, size, "CCR:%02X", c.ccr);
  else
    out[0] = '\0';
}

}  // namespace

}  // namespace h8

void h8_3002_info(uint32_t code, cpu_info_value* value) {
  using namespace h8;
  if (!value) return;
  h8_context& c = ctx;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const uint32_t line = code - CPU_INFO_INPUT_STATE;
    value->i = line < H8_IRQ_LINES ? c.line_state[line] : 0;
    return;
  }
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + H8_REG_COUNT) {
    value->i = get_register(c, static_cast<int>(code - CPU_INFO_REGISTER));
    return;
  }
  if (code >= CPU_INFO_REGISTER_TEXT && code < CPU_INFO_REGISTER_TEXT + H8_REG_COUNT) {
    char text[32];
    register_text(c, static_cast<int>(code - CPU_INFO_REGISTER_TEXT), text, sizeof text);
    cpu_info_copy_text(value, text);
    return;
  }
  if (cpu_info_answer_facts(code, value, kFacts) || cpu_info_answer_entries(code, value, kEntries)) return;
  switch (code) {
    case CPU_INFO_SP: value->i = c.er[7]; break;
    case CPU_INFO_PC: value->i = c.pc; break;
    case CPU_INFO_PREV_PC: value->i = c.prev_pc; break;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = c.irq_callback; break;
    case CPU_INFO_CYCLE_COUNTER: value->icount = &c.icount; break;
    case CPU_INFO_NAME: cpu_info_copy_text(value, "H8/3002"); break;
    case CPU_INFO_FAMILY: cpu_info_copy_text(value, "Hitachi H8/300H"); break;
    case CPU_INFO_VERSION: cpu_info_copy_text(value, "1.0"); break;
    case CPU_INFO_SOURCE_FILE: cpu_info_copy_text(value, "cpu/kit/h8/h8.cpp"); break;
    case CPU_INFO_CREDITS: cpu_info_copy_text(value, "mirl H8/3002 interpreter"); break;
    case CPU_INFO_FLAGS_TEXT: {
      static constexpr char letters[] = "IUHUNZVC";
      char f[9];
      for (int i = 0; i < 8; ++i) f[i] = (c.ccr & (0x80 >> i)) ? letters[i] : '.';
      f[8] = '\0';
      cpu_info_copy_text(value, f);
      break;
    }
    default: break;
  }
}
