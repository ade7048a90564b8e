// Info and set-info codes of the 6800, 6801, 6803 and HD63701: facts,
// registers, input lines, context copies and the control entry points.
#include "cpu/kit/m6800/m6800.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/m6800/core.h"

namespace m6800_core {

namespace {

// Gives the variant's own Core among the four globals, chosen at compile time. Being constexpr,
// the reference can serve as a template argument and inside the constinit record below. A V other
// than the first three variants falls through to hd63701_cpu.
template <uint8_t V>
constexpr Core& core() {
  if constexpr (V == M6800_VARIANT_6800) return m6800_cpu;
  else if constexpr (V == M6800_VARIANT_6801) return m6801_cpu;
  else if constexpr (V == M6800_VARIANT_6803) return m6803_cpu;
  else return hd63701_cpu;
}

struct VariantFacts {
  const char* name;
  const char* family;
  // One on the HD63701, whose register-only instructions take a single cycle, and two on the
  // others.
  int min_cycles;
  int clock_divider;  // oscillator periods per cycle: the 6801 family divides its crystal by 4
  int input_lines;
  const CycleTable* cycles;
  cpu_info_fn info;
};

// Indexed by V, so the rows must stay in the order of the M6800_VARIANT_ values: facts[3] is the
// HD63701. The 6801 and 6803 share one cycle table but not a Core.
constexpr VariantFacts facts[] = {
    {"6800", "Motorola 6800", 2, 1, 1, &cycles_6800, &m6800_info},
    {"6801", "Motorola 6801", 2, 4, 2, &cycles_6801, &m6801_info},
    {"6803", "Motorola 6803", 2, 4, 2, &cycles_6801, &m6803_info},
    {"HD63701", "Hitachi HD63701", 1, 4, 2, &cycles_hd6301, &hd63701_info},
};

template <uint8_t V>
int64_t get_register(int n) {
  const m6800_context& r = core<V>().c;
  switch (n) {
    case M6800_PC: return r.pc;
    case M6800_S: return r.s;
    case M6800_A: return r.a;
    case M6800_B: return r.b;
    case M6800_X: return r.x;
    case M6800_CC: return r.cc;
    default: return 0;
  }
}

template <uint8_t V>
void set_register(int n, int64_t value) {
  m6800_context& r = core<V>().c;
  const auto word = static_cast<uint16_t>(value);
  const auto byte = static_cast<uint8_t>(value);
  switch (n) {
    case M6800_PC: r.pc = word; break;
    case M6800_S: r.s = word; break;
    case M6800_A: r.a = byte; break;
    case M6800_B: r.b = byte; break;
    case M6800_X: r.x = word; break;
    // Bits 6 and 7 are forced on, as TAP and RTI do: writing 0x10 leaves 0xD0.
    case M6800_CC: r.cc = byte | 0xC0; break;
    default: break;
  }
}

// Reports the stored level of a line. For NMI this is not the pending edge: after the interrupt is
// taken, the line still reads asserted until it is cleared.
template <uint8_t V>
int line_state(int line) {
  const m6800_context& r = core<V>().c;
  return line == CPU_INPUT_LINE_NMI ? r.nmi_state
         : line == M6800_IRQ_LINE   ? r.irq_state
         : line == M6800_TIN_LINE   ? r.tin_state
                                    : 0;
}

// The variant's mark on its context; its processor becomes the one the
// on-chip register handlers reach.
template <uint8_t V>
void mark() {
  // The variant lives inside the context, so a context copied in brings its own value; marking it
  // again keeps it in step with this Core.
  core<V>().c.variant = V;
  active = &core<V>();
}

template <uint8_t V>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(core<V>().c, index, clock, irq_callback);
  mark<V>();
  cpu_core_register(CPU_CORE_M6800, facts[V].info);
}

// Installs the on-chip register handlers over 0x0000-0x001F of the active slot.
void internal_map() {
  // The range also takes in the reserved addresses 0x15-0x1F, which read 0xFF and ignore writes.
  cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
  cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
}

template <uint8_t V>
void register_text(int n, char* text, size_t size) {
  // Register numbers start at M6800_PC = 1, so entry 0 is only a filler.
  static const char* const names[] = {"", "PC", "S", "A", "B", "X", "CC"};
  cpu_kit_register_text(text, size, n, M6800_PC, M6800_CC, names, &get_register<V>,
                        [](int r) { return r == M6800_PC || r == M6800_S || r == M6800_X ? 4 : 2; });
}

template <uint8_t V>
void flags_text(char* text) {
  cpu_kit_flag_bits(text, core<V>().c.cc, "..HINZVC");  // bits 7 and 6 are always 1
}

// One constant record per variant, tying the functions above to that variant's Core. The maximum
// of 12 cycles is SWI's count, the largest entry in each cycle table. The 6800 has no on-chip
// registers, hence no port space and a null internal_map.
template <uint8_t V>
constinit const cpu_kit_core record = {
    .state = {&get_register<V>, &set_register<V>, &line_state<V>, &cpu_kit_set_line<core<V>()>, &register_text<V>,
              &flags_text<V>, M6800_PC, M6800_S, &core<V>().c.irq_callback, &core<V>().icount, facts[V].name,
              facts[V].family, "1.0", "cpu/kit/m6800/m6800.cpp", "mirl 6800/6801/HD63701 interpreter"},
    .facts = {
        .context_size = sizeof(m6800_context),
        .input_lines = facts[V].input_lines,
        .big_endian = 1,
        .clock_divider = facts[V].clock_divider,
        .max_instr_bytes = 3,
        .min_cycles = facts[V].min_cycles,
        .max_cycles = 12,
        // The on-chip ports are an I/O space of eight port numbers.
        .data_width = {8, 0, V == M6800_VARIANT_6800 ? 0 : 8},
        .addr_width = {16, 0, V == M6800_VARIANT_6800 ? 0 : 3},
    },
    .entries = {&cpu_kit_set_info<record<V>>, &cpu_member_context_copy_out<core<V>(), &Core::c>,
                &cpu_kit_marked_context_in<core<V>(), &mark<V>>, &init<V>, &cpu_kit_marked_reset<core<V>(), &mark<V>>,
                &cpu_kit_no_exit, &cpu_kit_execute<core<V>()>, &cpu_kit_no_burn},
    .prev_pc = []() -> int64_t { return core<V>().c.prev_pc; },
    .cycle_table = facts[V].cycles,
    .internal_map = V == M6800_VARIANT_6800 ? nullptr : &internal_map,
};

}  // namespace

}  // namespace m6800_core

void m6800_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6800_core::record<M6800_VARIANT_6800>);
}
void m6801_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6800_core::record<M6800_VARIANT_6801>);
}
void m6803_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6800_core::record<M6800_VARIANT_6803>);
}
void hd63701_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6800_core::record<M6800_VARIANT_HD63701>);
}
