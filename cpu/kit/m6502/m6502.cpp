// Info and set-info codes, reset, the execute loop and the interrupt inputs
// of the 6502 family interpreter.
#include "cpu/kit/m6502/m6502.h"

#include <cstdio>
#include <cstring>

#include "cpu/kit/frame.h"
#include "cpu/kit/m6502/instructions.h"

namespace m6502_core {

namespace {

// Interrupts are looked at between instructions: a rising NMI edge first,
// then an IRQ request when I is clear. WAI wakes for any active line, masked
// or not.
template <Variant V>
void service_interrupts() {
  auto& c = cpu<V>;
  if (c.nmi_pending) {
    c.nmi_pending = 0;
    c.waiting = 0;
    enter_interrupt<V>(VECTOR_NMI, false);
    add_cycles<V>(7);
    // The IRQ latch is left alone here. Entering the NMI handler sets I, so a request arriving
    // together with the NMI waits until the mask is cleared again, for example by the handler's
    // RTI.
    return;
  }
  if (irq_requested<V>()) {
    c.waiting = 0;
    if (!(c.p & FLAG_I)) take_irq<V>();
  }
}

template <Variant V>
int execute(int cycles) {
  auto& c = cpu<V>;
  // A reference to the variant's shared counter, so the cycles that handlers and interrupt entry
  // subtract show up in the loop test.
  int32_t& left = icount<V>;
  left = cycles;
  do {
    if (needs_service<V>()) [[unlikely]] {
      // Stopped (JAM, STP) or asleep (WAI): the time passes with nothing run.
      if (c.halted) {
        // Zeroing the counter makes the return value equal the whole request. The halted test
        // comes before interrupt service, so not even an NMI restarts a stopped processor.
        left = 0;
        break;
      }
      service_interrupts<V>();
      if (c.waiting) {
        left = 0;
        break;
      }
    }
    run_instructions<V>();
  } while (left > 0);
  // The last instruction may overshoot and leave the counter negative, which is reported as extra
  // time: a request of 100 that ends at -3 returns 103.
  return cycles - left;
}

template <Variant V>
void reset() {
  auto& c = cpu<V>;
  c.a = c.x = c.y = 0;
  c.s = 0xFD;  // the reset sequence runs three stack cycles down from 0
  c.p = static_cast<uint8_t>(FLAG_I | FLAG_R);
  c.irq_latched = 0;
  // Pending requests are dropped but the recorded line levels stay, so an NMI line held through
  // reset must be cleared and raised again to count as an edge.
  c.nmi_pending = 0;
  c.halted = 0;
  c.waiting = 0;
  // The vector is read through the bus, so the memory map has to be in place before reset.
  c.pc = read16(VECTOR_RESET);
  c.prev_pc = c.pc;
}

template <Variant V>
void set_input_line(int line, int state) {
  auto& c = cpu<V>;
  if (line == CPU_INPUT_LINE_NMI) {
    // Compare with the old level before it is overwritten below: 0 to 1 is an edge, while 1 to 2
    // or a repeated 1 is not.
    if (state != CPU_LINE_CLEAR && c.nmi_state == CPU_LINE_CLEAR) c.nmi_pending = 1;
    c.nmi_state = static_cast<uint8_t>(state);
  } else if (line == 0) {
    c.irq_state = static_cast<uint8_t>(state);
    if (state != CPU_LINE_CLEAR) c.irq_latched = 1;
  }
}

template <Variant V>
int64_t get_register(int n) {
  const auto& c = cpu<V>;
  switch (n) {
    case M6502_PC: return c.pc;
    case M6502_SP: return c.s;
    case M6502_PSR: return c.p | FLAG_R;
    case M6502_A: return c.a;
    case M6502_X: return c.x;
    case M6502_Y: return c.y;
    default: return 0;
  }
}

template <Variant V>
void set_register(int n, int64_t value) {
  auto& c = cpu<V>;
  // Wider values are cut to the low byte, so a stack pointer given as 0x1FD is stored as 0xFD.
  const auto byte = static_cast<uint8_t>(value);
  switch (n) {
    case M6502_PC: c.pc = static_cast<uint16_t>(value); break;
    case M6502_SP: c.s = byte; break;
    case M6502_PSR: c.p = static_cast<uint8_t>((byte & ~FLAG_B) | FLAG_R); break;
    case M6502_A: c.a = byte; break;
    case M6502_X: c.x = byte; break;
    case M6502_Y: c.y = byte; break;
    default: break;
  }
}

template <Variant V>
int line_state(int line) {
  const auto& c = cpu<V>;
  return line == CPU_INPUT_LINE_NMI ? c.nmi_state : line == 0 ? c.irq_state : 0;
}

template <Variant V>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  auto& c = cpu<V>;
  cpu_kit_keep_init(c, index, clock, irq_callback);
  c.variant = static_cast<uint8_t>(V);
  cpu_core_register(CPU_CORE_M6502, V == Variant::Nmos ? &m6502_info : &m65c02_info);
}

template <Variant V>
void register_text(int n, char* text, size_t size) {
  // Indexed by register number, which starts at 1, so entry 0 is a filler and the order must
  // follow m6502_register.
  static const char* const names[] = {"", "PC", "S", "P", "A", "X", "Y"};
  cpu_kit_register_text(text, size, n, M6502_PC, M6502_Y, names, &get_register<V>,
                        [](int r) { return r == M6502_PC ? 4 : 2; });
}

template <Variant V>
void flags_text(char* text) {
  cpu_kit_flag_bits(text, cpu<V>.p | FLAG_R, "NVRBDIZC");
}

// The stack pointer reads as its address in page 1.
template <Variant V>
bool own(uint32_t code, cpu_info_value* value) {
  if (code != CPU_INFO_SP) return false;
  // With S at 0xFD this gives 0x1FD, whereas get_register returns the bare 0xFD.
  value->i = 0x100 | cpu<V>.s;
  return true;
}

// One constant table per variant, bound to that variant's own context and cycle counter, so the
// two processors share no state through it. The state and entries values are positional and must
// keep the order of their fields.
template <Variant V>
constinit const cpu_kit_core record = {
    .state = {&get_register<V>, &set_register<V>, &line_state<V>, &set_input_line<V>, &register_text<V>,
              &flags_text<V>, M6502_PC, M6502_SP, &cpu<V>.irq_callback, &icount<V>,
              V == Variant::Cmos ? "65C02" : "6502", "MOS 6502", "1.0", "cpu/kit/m6502/m6502.cpp",
              "mirl 6502 family interpreter"},
    .facts = {
        .context_size = sizeof(m6502_context),
        .input_lines = 1,
        .max_instr_bytes = 3,
        .min_cycles = V == Variant::Cmos ? 1 : 2,
        .max_cycles = 8,
        .data_width = {8, 0, 0},
        .addr_width = {16, 0, 0},
    },
    .entries = {&cpu_kit_set_info<record<V>>, &cpu_context_copy_out<cpu<V>>, &cpu_context_copy_in<cpu<V>>,
                &init<V>, &reset<V>, &cpu_kit_no_exit, &execute<V>, &cpu_kit_no_burn},
    .prev_pc = []() -> int64_t { return cpu<V>.prev_pc; },
    .cycle_table = cycles<V>(),
    .own = &own<V>,
};

}  // namespace

}  // namespace m6502_core

void m6502_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6502_core::record<m6502_core::Variant::Nmos>);
}

void m65c02_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m6502_core::record<m6502_core::Variant::Cmos>);
}
