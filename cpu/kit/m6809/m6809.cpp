// Info and set-info codes of the 6809 and HD6309: facts, registers, input
// lines, context copies and the control entry points.
#include "cpu/kit/m6809/m6809.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/m6809/core.h"

namespace m6809_core {

namespace {

// Answers info and set-info requests for the 6809 and HD6309 from one set of templates, where H is
// true for the HD6309. Each instantiation reaches its own global Core, so the two processors share
// code but no registers. A request enters through m6809_info or hd6309_info, which hand the
// matching constant record to cpu_kit_info; the record points back at the register, line, text and
// control functions here. Those work on the active context in place, so they show whichever
// context is currently loaded.
template <bool H>
constexpr Core& core() {
  return H ? hd6309_cpu : m6809_cpu;
}

// Registers that exist only on the HD6309 read as 0 on the 6809, as do unknown numbers.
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
  // Values are cut to the register's width: 0x12345 written to X stores 0x2345, and written to A
  // stores 0x45.
  const auto word = static_cast<uint16_t>(value);
  const auto byte = static_cast<uint8_t>(value);
  switch (n) {
    case M6809_PC: r.pc = word; break;
    // Writing S from outside counts as the program's first load of S, so it also arms the NMI.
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
int line_state(int line) {
  const m6809_context& r = core<H>().c;
  // The NMI is matched by its own line number, outside the two numbered lines; any other line
  // reads as clear.
  return line == CPU_INPUT_LINE_NMI ? r.nmi_state
         : line == M6809_IRQ_LINE   ? r.irq_state
         : line == M6809_FIRQ_LINE  ? r.firq_state
                                    : 0;
}

// The variant's mark on its context.
template <bool H>
void mark() {
  core<H>().c.hd6309 = H ? 1 : 0;
}

template <bool H>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(core<H>().c, index, clock, irq_callback);
  // Marked after cpu_kit_keep_init, so the mark holds whatever that call leaves in the context.
  mark<H>();
  cpu_core_register(H ? CPU_CORE_HD6309 : CPU_CORE_M6809, H ? &hd6309_info : &m6809_info);
}

template <bool H>
void register_text(int n, char* text, size_t size) {
  // Indexed by register number, so the order must follow m6809_register; the empty entry fills
  // number 0, which names no register.
  static const char* const names[] = {"", "PC", "S", "CC", "A", "B", "U", "X", "Y", "DP", "E", "F", "V", "MD"};
  cpu_kit_register_text(text, size, n, M6809_PC, H ? HD6309_MD : M6809_DP, names, &get_register<H>, [](int r) {
    const bool word = r == M6809_PC || r == M6809_S || r == M6809_U || r == M6809_X || r == M6809_Y || r == HD6309_V;
    // The hex digits each width needs: four for 16 bits, two for 8.
    return word ? 4 : 2;
  });
}

template <bool H>
void flags_text(char* text) {
  cpu_kit_flag_bits(text, core<H>().c.cc, "EFHINZVC");
}

// The second cycle table is the HD6309's native-mode one.
bool own(uint32_t code, cpu_info_value* value) {
  if (code != CPU_INFO_CYCLE_TABLE + 1) return false;
  value->cycle_table = &cycles_native;
  return true;
}

// Built at compile time, so it is ready before any dynamic initialization runs. The callback and
// icount pointers aim into the fixed Core object and stay valid when contexts are swapped.
template <bool H>
constinit const cpu_kit_core record = {
    .state = {&get_register<H>, &set_register<H>, &line_state<H>, &cpu_kit_set_line<core<H>()>, &register_text<H>,
              &flags_text<H>, M6809_PC, M6809_S, &core<H>().c.irq_callback, &core<H>().icount,
              H ? "HD6309" : "6809", H ? "Hitachi HD6309" : "Motorola 6809", "1.0", "cpu/kit/m6809/m6809.cpp",
              "mirl 6809/HD6309 interpreter"},
    .facts = {
        .context_size = sizeof(m6809_context),
        .input_lines = 2,
        .big_endian = 1,
        .max_instr_bytes = 5,
        .min_cycles = H ? 1 : 2,
        .max_cycles = H ? 37 : 20,
        .data_width = {8, 0, 0},
        .addr_width = {16, 0, 0},
    },
    .entries = {&cpu_kit_set_info<record<H>>, &cpu_member_context_copy_out<core<H>(), &Core::c>,
                &cpu_kit_marked_context_in<core<H>(), &mark<H>>, &init<H>, &cpu_kit_marked_reset<core<H>(), &mark<H>>,
                &cpu_kit_no_exit, &cpu_kit_execute<core<H>()>, &cpu_kit_no_burn},
    .prev_pc = []() -> int64_t { return core<H>().c.prev_pc; },
    .cycle_table = &cycles_6809,
    .own = &own,
};

}  // namespace

}  // namespace m6809_core

void m6809_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, m6809_core::record<false>); }
void hd6309_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, m6809_core::record<true>); }
