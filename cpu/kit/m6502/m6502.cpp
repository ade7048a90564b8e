// Info and set-info codes, reset, the execute loop and the interrupt inputs
// of the 6502 family interpreter.
#include "cpu/kit/m6502/m6502.h"

#include <cstdio>
#include <cstring>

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
  int32_t& left = icount<V>;
  left = cycles;
  do {
    if (needs_service<V>()) [[unlikely]] {
      // Stopped (JAM, STP) or asleep (WAI): the time passes with nothing run.
      if (c.halted) {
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
  return cycles - left;
}

template <Variant V>
void reset() {
  auto& c = cpu<V>;
  c.a = c.x = c.y = 0;
  c.s = 0xFD;  // the reset sequence runs three stack cycles down from 0
  c.p = static_cast<uint8_t>(FLAG_I | FLAG_R);
  c.irq_latched = 0;
  c.nmi_pending = 0;
  c.halted = 0;
  c.waiting = 0;
  c.pc = read16(VECTOR_RESET);
  c.prev_pc = c.pc;
}

template <Variant V>
void set_input_line(int line, int state) {
  auto& c = cpu<V>;
  if (line == CPU_INPUT_LINE_NMI) {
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
void set_info(uint32_t code, const cpu_info_value* value) {
  if (!value) return;
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    set_input_line<V>(static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(value->i));
  } else if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + 64) {
    set_register<V>(static_cast<int>(code - CPU_INFO_REGISTER), value->i);
  } else if (code == CPU_INFO_PC) {
    cpu<V>.pc = static_cast<uint16_t>(value->i);
  } else if (code == CPU_INFO_SP) {
    cpu<V>.s = static_cast<uint8_t>(value->i);
  } else if (code == CPU_INFO_IRQ_CALLBACK) {
    cpu<V>.irq_callback = value->irq_callback;
  }
}

template <Variant V>
void get_context(void* destination) {
  if (destination) std::memcpy(destination, &cpu<V>, sizeof(m6502_context));
}
template <Variant V>
void set_context(const void* source) {
  if (source) std::memcpy(&cpu<V>, source, sizeof(m6502_context));
}

template <Variant V>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  auto& c = cpu<V>;
  c.index = index;
  c.clock = clock;
  c.irq_callback = irq_callback;
  c.variant = static_cast<uint8_t>(V);
  cpu_core_register(CPU_CORE_M6502, V == Variant::Nmos ? &m6502_info : &m65c02_info);
}

void exit_core() {}
void burn(int) {}

template <Variant V>
void info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  const auto& c = cpu<V>;
  constexpr bool cmos = V == Variant::Cmos;
  char text[32];
  if (code >= CPU_INFO_INPUT_STATE && code <= CPU_INFO_NMI_STATE) {
    const int line = static_cast<int>(code - CPU_INFO_INPUT_STATE);
    value->i = line == CPU_INPUT_LINE_NMI ? c.nmi_state : line == 0 ? c.irq_state : 0;
    return;
  }
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + 64) {
    value->i = get_register<V>(static_cast<int>(code - CPU_INFO_REGISTER));
    return;
  }
  if (code >= CPU_INFO_REGISTER_TEXT && code < CPU_INFO_REGISTER_TEXT + 64) {
    const int n = static_cast<int>(code - CPU_INFO_REGISTER_TEXT);
    const unsigned v = static_cast<unsigned>(get_register<V>(n));
    switch (n) {
      case M6502_PC: std::snprintf(text, sizeof text, "PC:%04X", v); break;
      case M6502_SP: std::snprintf(text, sizeof text, "S:%02X", v); break;
      case M6502_PSR: std::snprintf(text, sizeof text, "P:%02X", v); break;
      case M6502_A: std::snprintf(text, sizeof text, "A:%02X", v); break;
      case M6502_X: std::snprintf(text, sizeof text, "X:%02X", v); break;
      case M6502_Y: std::snprintf(text, sizeof text, "Y:%02X", v); break;
      default: text[0] = '\0'; break;
    }
    cpu_info_copy_text(value, text);
    return;
  }
  switch (code) {
    case CPU_INFO_CONTEXT_SIZE: value->i = sizeof(m6502_context); break;
    case CPU_INFO_INPUT_LINES: value->i = 1; break;
    case CPU_INFO_DEFAULT_IRQ_VECTOR: value->i = 0; break;
    case CPU_INFO_ENDIANNESS: value->i = 0; break;
    case CPU_INFO_CLOCK_MULTIPLIER: value->i = 1; break;
    case CPU_INFO_CLOCK_DIVIDER: value->i = 1; break;
    case CPU_INFO_MIN_INSTR_BYTES: value->i = 1; break;
    case CPU_INFO_MAX_INSTR_BYTES: value->i = 3; break;
    case CPU_INFO_MIN_CYCLES: value->i = cmos ? 1 : 2; break;
    case CPU_INFO_MAX_CYCLES: value->i = 8; break;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM: value->i = 8; break;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_DATA: value->i = 0; break;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM: value->i = 16; break;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_DATA: value->i = 0; break;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_PROGRAM:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_DATA:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_IO: value->i = 0; break;
    case CPU_INFO_SP: value->i = 0x100 | c.s; break;
    case CPU_INFO_PC: value->i = c.pc; break;
    case CPU_INFO_PREV_PC: value->i = c.prev_pc; break;

    case CPU_INFO_SET_INFO: value->set_info = &set_info<V>; break;
    case CPU_INFO_GET_CONTEXT: value->get_context = &get_context<V>; break;
    case CPU_INFO_SET_CONTEXT: value->set_context = &set_context<V>; break;
    case CPU_INFO_INIT: value->init = &init<V>; break;
    case CPU_INFO_RESET: value->reset = &reset<V>; break;
    case CPU_INFO_EXIT: value->exit = &exit_core; break;
    case CPU_INFO_EXECUTE: value->execute = &execute<V>; break;
    case CPU_INFO_BURN: value->burn = &burn; break;
    case CPU_INFO_IRQ_CALLBACK: value->irq_callback = c.irq_callback; break;
    case CPU_INFO_CYCLE_COUNTER: value->icount = &icount<V>; break;
    case CPU_INFO_CYCLE_TABLE: value->cycle_table = m6502_core::cycles<V>(); break;

    case CPU_INFO_NAME: cpu_info_copy_text(value, cmos ? "65C02" : "6502"); break;
    case CPU_INFO_FAMILY: cpu_info_copy_text(value, "MOS 6502"); break;
    case CPU_INFO_VERSION: cpu_info_copy_text(value, "1.0"); break;
    case CPU_INFO_SOURCE_FILE: cpu_info_copy_text(value, "cpu/kit/m6502/m6502.cpp"); break;
    case CPU_INFO_CREDITS: cpu_info_copy_text(value, "mirl 6502 family interpreter"); break;
    case CPU_INFO_FLAGS_TEXT: {
      const uint8_t p = static_cast<uint8_t>(c.p | FLAG_R);
      static constexpr char letters[] = "NVRBDIZC";
      for (int i = 0; i < 8; ++i) text[i] = (p & (0x80 >> i)) ? letters[i] : '.';
      text[8] = '\0';
      cpu_info_copy_text(value, text);
      break;
    }
    default: break;
  }
}

}  // namespace

}  // namespace m6502_core

void m6502_info(uint32_t code, cpu_info_value* value) {
  m6502_core::info<m6502_core::Variant::Nmos>(code, value);
}

void m65c02_info(uint32_t code, cpu_info_value* value) {
  m6502_core::info<m6502_core::Variant::Cmos>(code, value);
}
