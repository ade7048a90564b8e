// Info and set-info codes of the M37710, the execute loop, the interrupt
// controller's selection and entry, and reset.
#include "cpu/kit/m37710/m37710.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/m37710/core.h"

namespace m37710_core {

Core m37710_cpu;

namespace {

// Vector of each line (interrupt control register 0x70 + line).
constexpr uint16_t kVector[M37710_LINES] = {
    0xFFD6,                                  // A/D conversion
    0xFFDC, 0xFFDE, 0xFFD8, 0xFFDA,          // UART0 transmit, receive; UART1 transmit, receive
    0xFFEE, 0xFFEC, 0xFFEA, 0xFFE8, 0xFFE6,  // timers A0-A4
    0xFFE4, 0xFFE2, 0xFFE0,                  // timers B0-B2
    0xFFF4, 0xFFF2, 0xFFF0,                  // INT0-INT2
};

// Lines by falling hardware priority, for requests of one level.
constexpr uint8_t kPriorityOrder[M37710_LINES] = {13, 14, 15, 5, 6, 7, 8, 9, 10, 11, 12, 2, 1, 4, 3, 0};

constexpr uint8_t IC_REQUEST = 0x08;
constexpr uint8_t IC_LEVEL = 0x07;

}  // namespace

// ---- Interrupts ------------------------------------------------------------------------

// A request whose level is above the processor's priority level, with I clear.
bool Core::interrupt_pending() const {
  if (c.ps & PS_I) return false;
  const int ipl = (c.ps & PS_IPL) >> 8;
  for (int line = 0; line < M37710_LINES; ++line) {
    const uint8_t ic = c.sfr[0x70 + line];
    if ((ic & IC_REQUEST) && (ic & IC_LEVEL) > ipl) return true;
  }
  return false;
}

// Entry: PG, PC and PS pushed, I set, PG 0, PC from the vector in bank 0.
void Core::interrupt_entry(uint16_t vector) {
  push8(c.pg);
  push16(c.pc);
  push16(c.ps);
  c.ps |= PS_I;
  c.pg = 0;
  c.pc = rd16(vector);
  c.wait = 0;
}

// The request of the highest level (the fixed order among equal ones); the
// processor's priority level becomes that level.
bool Core::take_interrupt() {
  int best = -1;
  int best_level = (c.ps & PS_IPL) >> 8;
  for (int line : kPriorityOrder) {
    const uint8_t ic = c.sfr[0x70 + line];
    if ((ic & IC_REQUEST) && (ic & IC_LEVEL) > best_level) {
      best = line;
      best_level = ic & IC_LEVEL;
    }
  }
  if (best < 0) return false;
  c.sfr[0x70 + best] &= static_cast<uint8_t>(~IC_REQUEST);
  icount -= 15;
  interrupt_entry(kVector[best]);
  c.ps = static_cast<uint16_t>((c.ps & ~PS_IPL) | (best_level << 8));
  const bool pin = best >= M37710_LINE_IRQ0;
  if (pin && c.irq_callback) c.irq_callback(best);
  if (hook) hook(best);
  if (pin && !c.irq_callback && !hook && c.line_state[best] == CPU_LINE_HOLD) c.line_state[best] = CPU_LINE_CLEAR;
  return true;
}

// Asserting a line (from clear) latches its request bit.
void Core::set_input_line(int line, int state) {
  if (line < 0 || line >= M37710_LINES) return;
  if (state != CPU_LINE_CLEAR && c.line_state[line] == CPU_LINE_CLEAR) c.sfr[0x70 + line] |= IC_REQUEST;
  c.line_state[line] = static_cast<uint8_t>(state);
}

// ---- Execute loop and reset ------------------------------------------------------------------

int Core::execute(int cycles) {
  icount = cycles;
  do {
    if (interrupt_pending()) [[unlikely]]
      take_interrupt();
    if (c.wait) {
      c.total_cycles += icount > 0 ? icount : 0;
      icount = 0;
      break;
    }
    const int32_t before = icount;
    c.prev_pc = pc_address();
    use_b = false;
    step();
    c.total_cycles += before - icount;
  } while (icount > 0);
  return cycles - icount;
}

// Reset: 16-bit registers (m and x clear), I set, priority level 0, banks
// and D 0, PC from the reset vector.
void Core::reset() {
  c.a = c.b = c.x = c.y = 0;
  c.d = 0;
  c.s = 0x01FF;
  c.pg = c.dt = 0;
  c.ps = PS_I;
  c.wait = 0;
  onchip_reset();
  c.pc = rd16(VECTOR_RESET);
  c.prev_pc = c.pc;
}

// ---- Protocol --------------------------------------------------------------------------

namespace {

Core& k = m37710_cpu;

int64_t get_register(int n) {
  const m37710_context& r = k.c;
  switch (n) {
    case M37710_PC: return k.pc_address();
    case M37710_SP: return r.s;
    case M37710_PS: return r.ps;
    case M37710_A: return r.a;
    case M37710_B: return r.b;
    case M37710_X: return r.x;
    case M37710_Y: return r.y;
    case M37710_PB: return r.pg;
    case M37710_DB: return r.dt;
    case M37710_D: return r.d;
    case M37710_E: return r.e;
    default: return 0;
  }
}

void set_register(int n, int64_t value) {
  m37710_context& r = k.c;
  const auto word = static_cast<uint16_t>(value);
  switch (n) {
    case M37710_PC:
      r.pc = word;
      r.pg = static_cast<uint8_t>(value >> 16);
      break;
    case M37710_SP: r.s = word; break;
    case M37710_PS: k.set_ps(word); break;
    case M37710_A: r.a = word; break;
    case M37710_B: r.b = word; break;
    case M37710_X: k.set_index(r.x, word); break;
    case M37710_Y: k.set_index(r.y, word); break;
    case M37710_PB: r.pg = static_cast<uint8_t>(value); break;
    case M37710_DB: r.dt = static_cast<uint8_t>(value); break;
    case M37710_D: r.d = word; break;
    case M37710_E: r.e = word; break;
    default: break;
  }
}

int line_state(int line) { return line >= 0 && line < M37710_LINES ? k.c.line_state[line] : 0; }

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(k.c, index, clock, irq_callback);
  cpu_core_register(CPU_CORE_M37710, &m37710_info);
}

void burn(int cycles) {
  if (cycles > 0) k.c.total_cycles += cycles;
}

void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"", "PC", "SP", "PS", "A", "B", "X", "Y", "PB", "DB", "D", "E"};
  cpu_kit_register_text(text, size, n, M37710_PC, M37710_E, names, &get_register,
                        [](int r) { return r == M37710_PC ? 6 : (r == M37710_PB || r == M37710_DB) ? 2 : 4; });
}

void flags_text(char* text) { cpu_kit_flag_bits(text, k.c.ps, "NVmxDIZC"); }

constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &cpu_kit_set_line<m37710_cpu>, &register_text,
              &flags_text, M37710_PC, M37710_SP, &m37710_cpu.c.irq_callback, &m37710_cpu.icount, "M37710",
              "Mitsubishi 7700", "1.0", "cpu/kit/m37710/m37710.cpp", "mirl M37710 interpreter"},
    .facts = {
        .context_size = sizeof(m37710_context),
        .input_lines = M37710_LINES,
        .max_instr_bytes = 6,
        .min_cycles = 1,
        .max_cycles = 30,
        .data_width = {16, 0, 8},
        .addr_width = {24, 0, 8},
    },
    .entries = cpu_kit_object_entries<core, m37710_cpu, &Core::c>(&init, &cpu_kit_no_exit, &burn),
    .prev_pc = []() -> int64_t { return m37710_cpu.c.prev_pc; },
    .cycle_table = mode_cycles,
};

}  // namespace

}  // namespace m37710_core

void m37710_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, m37710_core::core); }

void m37710_set_irq_hook(m37710_irq_hook hook) { m37710_core::m37710_cpu.hook = hook; }
