// Info and set-info codes of the 6809 and HD6309: facts, registers, input
// lines, context copies and the control entry points.
#include "cpu/kit/m6809/m6809.h"

#include <cstdio>
#include <cstring>

#include "cpu/kit/m6809/core.h"

namespace m6809_core {

namespace {

template <bool H>
Core& core() {
  return H ? hd6309_cpu : m6809_cpu;
}

template <bool H>
int64_t get_register(int n) {
  const m6809_context& r = core<H>().c;
  switch (n) {
    case M6809_PC: return r.pc;
    case M6809_S: return r.s;
    case M6809_CC: return r.cc;
    case M6809_A: return r.a;
    case M6809_B: return r.b;
    case M6809_U: return r.u;
    case M6809_X: return r.x;
    case M6809_Y: return r.y;
    case M6809_DP: return r.dp;
    case HD6309_E: return H ? r.e : 0;
    case HD6309_F: return H ? r.f : 0;
    case HD6309_V: return H ? r.v : 0;
    case HD6309_MD: return H ? r.md : 0;
    default: return 0;
  }
}

template <bool H>
void set_register(int n, int64_t value) {
  m6809_context& r = core<H>().c;
  const auto word = static_cast<uint16_t>(value);
  const auto byte = static_cast<uint8_t>(value);
  switch (n) {
    case M6809_PC: r.pc = word; break;
    case M6809_S: r.s = word; r.nmi_armed = 1; break;
    case M6809_CC: r.cc = byte; break;
    case M6809_A: r.a = byte; break;
    case M6809_B: r.b = byte; break;
    case M6809_U: r.u = word; break;
    case M6809_X: r.x = word; break;
    case M6809_Y: r.y = word; break;
    case M6809_DP: r.dp = byte; break;
    case HD6309_E: if (H) r.e = byte; break;
    case HD6309_F: if (H) r.f = byte; break;
    case HD6309_V: if (H) r.v = word; break;
    case HD6309_MD: if (H) r.md = byte; break;
    default: break;
  }
}

template <bool H>
void set_info(uint32_t code, const cpu_info_value* value) {
  if (!value) return;
  Core& k = core<H>();
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    k.set_input_line(static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(value->i));
  } else if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + 64) {
    set_register<H>(static_cast<int>(code - CPU_INFO_REGISTER), value->i);
  } else if (code == CPU_INFO_PC) {
    k.c.pc = static_cast<uint16_t>(value->i);
  } else if (code == CPU_INFO_SP) {
    set_register<H>(M6809_S, value->i);
  } else if (code == CPU_INFO_IRQ_CALLBACK) {
    k.c.irq_callback = value->irq_callback;
  }
}

template <bool H>
void get_context(void* destination) {
  if (destination) std::memcpy(destination, &core<H>().c, sizeof(m6809_context));
}
template <bool H>
void set_context(const void* source) {
  if (!source) return;
  std::memcpy(&core<H>().c, source, sizeof(m6809_context));
  core<H>().c.hd6309 = H ? 1 : 0;  // a cleared context keeps its processor
}

template <bool H>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  m6809_context& r = core<H>().c;
  r.index = index;
  r.clock = clock;
  r.irq_callback = irq_callback;
  r.hd6309 = H ? 1 : 0;
  cpu_core_register(H ? CPU_CORE_HD6309 : CPU_CORE_M6809, H ? &hd6309_info : &m6809_info);
}

template <bool H>
void reset() {
  core<H>().c.hd6309 = H ? 1 : 0;
  core<H>().reset();
}

template <bool H>
int execute(int cycles) {
  return core<H>().execute(cycles);
}

void exit_core() {}
void burn(int) {}

template <bool H>
void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"", "PC", "S", "CC", "A", "B", "U", "X", "Y", "DP", "E", "F", "V", "MD"};
  const int last = H ? HD6309_MD : M6809_DP;
  if (n < M6809_PC || n > last) {
    text[0] = '\0';
    return;
  }
  const unsigned v = static_cast<unsigned>(get_register<H>(n));
  const bool word = n == M6809_PC || n == M6809_S || n == M6809_U || n == M6809_X || n == M6809_Y ||
                    n == HD6309_V;
  std::snprintf(text, size, word ? "%s:%04X" : "%s:%02X", names[n], v);
}

template <bool H>
void info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  Core& k = core<H>();
  const m6809_context& r = k.c;
  char text[32];
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const int line = static_cast<int>(code - CPU_INFO_INPUT_STATE);
    value->i = line == CPU_INPUT_LINE_NMI ? r.nmi_state
               : line == M6809_IRQ_LINE   ? r.irq_state
               : line == M6809_FIRQ_LINE  ? r.firq_state
                                          : 0;
    return;
  }
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + 64) {
    value->i = get_register<H>(static_cast<int>(code - CPU_INFO_REGISTER));
    return;
  }
  if (code >= CPU_INFO_REGISTER_TEXT && code < CPU_INFO_REGISTER_TEXT + 64) {
    register_text<H>(static_cast<int>(code - CPU_INFO_REGISTER_TEXT), text, sizeof text);
    cpu_info_copy_text(value, text);
    return;
  }
  switch (code) {
    case CPU_INFO_CONTEXT_SIZE: value->i = sizeof(m6809_context); break;
    case CPU_INFO_INPUT_LINES: value->i = 2; break;
    case CPU_INFO_DEFAULT_IRQ_VECTOR: value->i = 0; break;
    case CPU_INFO_ENDIANNESS: value->i = 1; break;
    case CPU_INFO_CLOCK_MULTIPLIER: value->i = 1; break;
    case CPU_INFO_CLOCK_DIVIDER: value->i = 1; break;
    case CPU_INFO_MIN_INSTR_BYTES: value->i = 1; break;
    case CPU_INFO_MAX_INSTR_BYTES: value->i = 5; break;
    case CPU_INFO_MIN_CYCLES: value->i = H ? 1 : 2; break;
    case CPU_INFO_MAX_CYCLES: value->i = H ? 37 : 20; break;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM: value->i = 8; break;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_DATA:
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM: value->i = 16; break;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_DATA:
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_PROGRAM:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_DATA:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_SP: value->i = r.s; break;
    case CPU_INFO_PC: value->i = r.pc; break;
    case CPU_INFO_PREV_PC: value->i = r.prev_pc; break;

    case CPU_INFO_SET_INFO: value->set_info = &set_info<H>; break;
    case CPU_INFO_GET_CONTEXT: value->get_context = &get_context<H>; break;
    case CPU_INFO_SET_CONTEXT: value->set_context = &set_context<H>; break;
    case CPU_INFO_INIT: value->init = &init<H>; break;
    case CPU_INFO_RESET: value->reset = &reset<H>; break;
    case CPU_INFO_EXIT: value->exit = &exit_core; break;
    case CPU_INFO_EXECUTE: value->execute = &execute<H>; break;
    case CPU_INFO_BURN: value->burn = &burn; break;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = r.irq_callback; break;
    case CPU_INFO_CYCLE_COUNTER: value->icount = &k.icount; break;
    case CPU_INFO_CYCLE_TABLE: value->cycle_table = &cycles_6809; break;
    case CPU_INFO_CYCLE_TABLE + 1: value->cycle_table = &cycles_native; break;

    case CPU_INFO_NAME: cpu_info_copy_text(value, H ? "HD6309" : "6809"); break;
    case CPU_INFO_FAMILY: cpu_info_copy_text(value, H ? "Hitachi HD6309" : "Motorola 6809"); break;
    case CPU_INFO_VERSION: cpu_info_copy_text(value, "1.0"); break;
    case CPU_INFO_SOURCE_FILE: cpu_info_copy_text(value, "cpu/kit/m6809/m6809.cpp"); break;
    case CPU_INFO_CREDITS: cpu_info_copy_text(value, "mirl 6809/HD6309 interpreter"); break;
    case CPU_INFO_FLAGS_TEXT: {
      static constexpr char letters[] = "EFHINZVC";
      for (int i = 0; i < 8; ++i) text[i] = (r.cc & (0x80 >> i)) ? letters[i] : '.';
      text[8] = '\0';
      cpu_info_copy_text(value, text);
      break;
    }
    default: break;
  }
}

}  // namespace

}  // namespace m6809_core

void m6809_info(uint32_t code, cpu_info_value* value) { m6809_core::info<false>(code, value); }
void hd6309_info(uint32_t code, cpu_info_value* value) { m6809_core::info<true>(code, value); }
