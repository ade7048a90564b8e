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

int64_t get_register(const mn10200_context& c, int n) {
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

void get_context(void* dst) {
  if (dst) std::memcpy(dst, &ctx, sizeof ctx);
}
void set_context(const void* src) {
  if (src) std::memcpy(&ctx, src, sizeof ctx);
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
void burn(int cycles) { ctx.icount -= cycles; }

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

constexpr cpu_core_entries kEntries = {&set_info, &get_context, &set_context, &init,
                                       &reset,    &exit,        &execute,     &burn};

void register_text(const mn10200_context& c, int n, char* out, size_t size) {
  static const char* const names[MN10200_REG_COUNT] = {"PC", "PSW", "MDR", "D0", "D1",    "D2",  "D3",
                                                       "A0", "A1",  "A2",  "A3", "NMICR", "IAGR"};
  if (n < 0 || n >= MN10200_REG_COUNT) {
    out[0] = '\0';
    return;
  }
  const uint32_t v = static_cast<uint32_t>(get_register(c, n));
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
  mn10200_context& c = ctx;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const uint32_t line = code - CPU_INFO_INPUT_STATE;
    value->i = line < MN10200_IRQ_LINES ? c.line_state[line] : line == CPU_INPUT_LINE_NMI ? c.nmi_state : 0;
    return;
  }
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + MN10200_REG_COUNT) {
    value->i = get_register(c, static_cast<int>(code - CPU_INFO_REGISTER));
    return;
  }
  if (code >= CPU_INFO_REGISTER_TEXT && code < CPU_INFO_REGISTER_TEXT + MN10200_REG_COUNT) {
    char text[32];
    register_text(c, static_cast<int>(code - CPU_INFO_REGISTER_TEXT), text, sizeof text);
    cpu_info_copy_text(value, text);
    return;
  }
  if (cpu_info_answer_facts(code, value, kFacts) || cpu_info_answer_entries(code, value, kEntries)) return;
  switch (code) {
    case CPU_INFO_SP: value->i = c.a[3]; break;
    case CPU_INFO_PC: value->i = c.pc; break;
    case CPU_INFO_PREV_PC: value->i = c.prev_pc; break;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = c.irq_callback; break;
    case CPU_INFO_CYCLE_COUNTER: value->icount = &c.icount; break;
    case CPU_INFO_NAME: cpu_info_copy_text(value, "MN10200"); break;
    case CPU_INFO_FAMILY: cpu_info_copy_text(value, "Panasonic MN10200"); break;
    case CPU_INFO_VERSION: cpu_info_copy_text(value, "1.0"); break;
    case CPU_INFO_SOURCE_FILE: cpu_info_copy_text(value, "cpu/kit/mn10200/mn10200.cpp"); break;
    case CPU_INFO_CREDITS: cpu_info_copy_text(value, "mirl MN10200 interpreter"); break;
    case CPU_INFO_FLAGS_TEXT: {
      // VX CX NX ZX V C N Z, bit 7 first
      static constexpr char letters[] = "vcnzVCNZ";
      char f[9];
      for (int i = 0; i < 8; ++i) f[i] = (c.psw & (0x80 >> i)) ? letters[i] : '.';
      f[8] = '\0';
      cpu_info_copy_text(value, f);
      break;
    }
    default: break;
  }
}
