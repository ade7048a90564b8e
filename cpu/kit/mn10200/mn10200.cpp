// MN10200 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, input lines, context copies, init and exit.
#include "cpu/kit/mn10200/mn10200.h"

#include <cstdio>
#include <cstring>

#include "cpu/env/cpu_core_facts.h"
#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

int execute(int cycles);
void reset();

namespace {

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

void set_info(uint32_t code, const cpu_info_value* value) {
  mn10200_context& c = ctx;
  const uint32_t v = static_cast<uint32_t>(value->i);
  if (code == CPU_INFO_SP)
    c.a[3] = v & MASK24;
  else if (code == CPU_INFO_PC)
    c.pc = v & MASK24;
  else if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE)
    set_line(c, static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(value->i));
  else if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + MN10200_REG_COUNT)
    set_register(c, static_cast<int>(code - CPU_INFO_REGISTER), v);
  else if (code == CPU_INFO_IRQ_CALLBACK)
    c.irq_callback = value->irq_callback;
}


// The clock and the acknowledge callback are optional: the core counts its
// own cycles and takes vectors from its interrupt controller.
void init(int, int, const void*, cpu_irq_callback cb) {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.irq_callback = cb;
  onchip_reset(ctx);
  cpu_core_register(CPU_CORE_MN10200, &mn10200_info);
}

void exit() {}

constexpr cpu_core_facts kFacts = {
    .context_size = sizeof(mn10200_context),
    .input_lines = MN10200_IRQ_LINES,
    .default_irq_vector = 0,
    .big_endian = 0,
    .clock_multiplier = 1,
    .clock_divider = 1,
    .min_instr_bytes = 1,
    .max_instr_bytes = 7,
    .min_cycles = 1,
    .max_cycles = 13,  // DIVU
    .data_width = {16, 0, 8},
    .addr_width = {24, 0, 16},
    .addr_shift = {0, 0, 0},
};

constexpr cpu_core_texts kTexts = {"MN10200", "Panasonic MN10200", "1.0", "cpu/kit/mn10200/mn10200.cpp",
                                   "mirl MN10200 interpreter"};

constexpr cpu_core_entries kEntries = {&set_info, &cpu_context_copy_out<ctx>, &cpu_context_copy_in<ctx>,
                                       &init,     &reset,                     &exit,
                                       &execute,  &cpu_context_burn<ctx>};

void register_text(int n, char* out, size_t size) {
  static const char* const names[MN10200_REG_COUNT] = {"PC", "PSW", "MDR", "D0", "D1",    "D2",  "D3",
                                                       "A0", "A1",  "A2",  "A3", "NMICR", "IAGR"};
  if (n < 0 || n >= MN10200_REG_COUNT) {
    out[0] = '\0';
    return;
  }
  const uint32_t v = static_cast<uint32_t>(get_register(n));
  if (n == MN10200_PSW || n == MN10200_MDR)
    std::snprintf(out, size, "%s:%04X", names[n], v);
  else if (n >= MN10200_NMICR)
    std::snprintf(out, size, "%s:%02X", names[n], v);
  else
    std::snprintf(out, size, "%s:%06X", names[n], v);
}

}  // namespace

}  // namespace mn10200

void mn10200_info(uint32_t code, cpu_info_value* value) {
  using namespace mn10200;
  if (!value) return;
  const mn10200_context& c = ctx;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const uint32_t line = code - CPU_INFO_INPUT_STATE;
    value->i = line < MN10200_IRQ_LINES ? c.line_state[line] : line == CPU_INPUT_LINE_NMI ? c.nmi_state : 0;
    return;
  }
  const cpu_core_live state = {c.a[3], c.pc, c.prev_pc, c.irq_callback, &ctx.icount};
  if (cpu_info_answer_registers(code, value, MN10200_REG_COUNT, &get_register, &register_text) ||
      cpu_info_answer_facts(code, value, kFacts) || cpu_info_answer_entries(code, value, kEntries) ||
      cpu_info_answer_texts(code, value, kTexts) || cpu_info_answer_live(code, value, state))
    return;
  if (code == CPU_INFO_FLAGS_TEXT) cpu_info_flags_text(value, c.psw, "vcnzVCNZ");  // VX CX NX ZX V C N Z
}
