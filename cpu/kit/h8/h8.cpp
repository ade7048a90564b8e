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

int64_t get_register(int n) {
  const h8_context& c = ctx;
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


void init(int, int, const void*, cpu_irq_callback cb) {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.ccr = CCR_I;
  ctx.irq_callback = cb;
  itu_attach_timers();
  onchip_reset(ctx);
  cpu_core_register(CPU_CORE_H8_3002, &h8_3002_info);
}

void exit() { itu_stop_timers(); }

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

constexpr cpu_core_texts kTexts = {"H8/3002", "Hitachi H8/300H", "1.0", "cpu/kit/h8/h8.cpp",
                                   "mirl H8/3002 interpreter"};

constexpr cpu_core_entries kEntries = {&set_info, &cpu_context_copy_out<ctx>, &cpu_context_copy_in<ctx>,
                                       &init,     &reset,                     &exit,
                                       &execute,  &cpu_context_burn<ctx>};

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

}  // namespace

}  // namespace h8

void h8_3002_info(uint32_t code, cpu_info_value* value) {
  using namespace h8;
  if (!value) return;
  const h8_context& c = ctx;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const uint32_t line = code - CPU_INFO_INPUT_STATE;
    value->i = line < H8_IRQ_LINES ? c.line_state[line] : 0;
    return;
  }
  const cpu_core_live state = {c.er[7], c.pc, c.prev_pc, c.irq_callback, &ctx.icount};
  if (cpu_info_answer_registers(code, value, H8_REG_COUNT, &get_register, &register_text) ||
      cpu_info_answer_facts(code, value, kFacts) || cpu_info_answer_entries(code, value, kEntries) ||
      cpu_info_answer_texts(code, value, kTexts) || cpu_info_answer_live(code, value, state))
    return;
  if (code == CPU_INFO_FLAGS_TEXT) cpu_info_flags_text(value, c.ccr, "IUHUNZVC");
}
