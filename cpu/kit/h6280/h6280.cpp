// Info and set-info codes, reset, the execute loop, the interrupt inputs and
// the on-chip interrupt controller and timer of the HuC6280 interpreter.
#include "cpu/kit/h6280/h6280.h"

#include <cstdio>

#include "cpu/kit/frame.h"
#include "cpu/kit/h6280/instructions.h"

namespace h6280_core {

namespace {

// Runs the HuC6280 one opcode at a time, charging each instruction's cycles to `icount`, and
// emulates its interrupt controller and timer. Everything works on the one active context, `cpu`.
// Input lines, timer expiry and acknowledges change their own fields and then call
// `refresh_irq_status`; the execute loop tests the result against `irq_mask` before each
// instruction. The `core` table hands these functions to the shared CPU-info code, while boards
// call the `h6280_irq_*` and `h6280_timer_*` functions directly.
void service_interrupts() {
  auto& c = cpu;
  if (c.nmi_pending) {
    c.nmi_pending = 0;
    enter_interrupt(VECTOR_NMI, false);
    add_cycles(8);
    return;
  }
  if (!(c.p & FLAG_I)) take_irq();
}

// The timer counts down once per 1024 input clocks; counting past 0 reloads it
// and raises its request, so it fires every (reload + 1) x 1024 clocks.
void tick_timer(int32_t clocks) {
  auto& c = cpu;
  // Overshoot carries into the next count: with 10 clocks left, a 28-clock instruction gives -18,
  // then 1006 after one count. The loop is needed because a long block transfer can span hundreds
  // of counts; several expiries within it merge into one request.
  c.timer_clocks -= clocks;
  while (c.timer_clocks <= 0) {
    c.timer_clocks += H6280_TIMER_PRESCALE;
    if (c.timer_value == 0) {
      c.timer_value = c.timer_reload;
      c.timer_request = 1;
      refresh_irq_status();
    } else {
      --c.timer_value;
    }
  }
}

int execute(int cycles_to_run) {
  auto& c = cpu;
  icount = cycles_to_run;
  do {
    spent = 0;
    // `spent` is zeroed before this test so that the clocks of an interrupt entry also reach the
    // timer.
    if (c.nmi_pending | (c.irq_status & ~c.irq_mask)) [[unlikely]]
      service_interrupts();
    c.prev_pc = c.pc;
    // Sampling T after interrupt service matters: an interrupt landing right after SET pushes P
    // with T still set and clears it for the handler, and RTI brings it back for the instruction
    // that was waiting. Clearing T before the handler runs lets a T set by that handler survive to
    // the next pass.
    c.t_active = c.p & FLAG_T;  // SET applies to the one instruction after it
    c.p = static_cast<uint8_t>(c.p & ~FLAG_T);
    const uint8_t op = fetch_opcode();
    add_cycles(cycles[op]);
    ops[op]();
    if (c.timer_enabled) [[unlikely]]
      tick_timer(spent);
  } while (icount > 0);
  // The last instruction may overrun the budget, and the overrun is reported: a request for 100
  // that ends with `icount` at -4 returns 104.
  return cycles_to_run - icount;
}

// Reset clears the bank registers (MPR7 = 0 puts the vectors in physical page
// 0), selects low speed, masks interrupts and stops the timer.
void reset() {
  auto& c = cpu;
  std::memset(c.mpr, 0, sizeof c.mpr);
  c.a = c.x = c.y = 0;
  c.s = 0xFF;
  c.p = FLAG_I;
  c.clock_shift = 2;
  c.t_active = 0;
  c.nmi_pending = 0;
  c.irq_mask = 0;
  c.timer_request = 0;
  c.timer_enabled = 0;
  c.timer_reload = 0;
  c.timer_value = 0;
  c.timer_clocks = H6280_TIMER_PRESCALE;
  refresh_irq_status();
  c.pc = read16(VECTOR_RESET);
  c.prev_pc = c.pc;
}

void set_input_line(int line, int state) {
  auto& c = cpu;
  if (line == CPU_INPUT_LINE_NMI) {
    // Each asserting write queues an NMI, even without a clear in between, but the flag holds just
    // one: two writes before the next instruction give one NMI.
    if (state != CPU_LINE_CLEAR) c.nmi_pending = 1;
    c.nmi_state = static_cast<uint8_t>(state);
  } else if (line >= 0 && line < 3) {
    // The state is stored as given because `acknowledge` must tell a held line, which it can
    // release itself, from an asserted one.
    c.line_state[line] = static_cast<uint8_t>(state);
    refresh_irq_status();
  }
}

int64_t get_register(int n) {
  const auto& c = cpu;
  if (n >= H6280_MPR0 && n <= H6280_MPR7) return c.mpr[n - H6280_MPR0];
  switch (n) {
    case H6280_PC: return c.pc;
    case H6280_S: return c.s;
    case H6280_P: return c.p;
    case H6280_A: return c.a;
    case H6280_X: return c.x;
    case H6280_Y: return c.y;
    default: return 0;
  }
}

void set_register(int n, int64_t value) {
  auto& c = cpu;
  const auto byte = static_cast<uint8_t>(value);
  if (n >= H6280_MPR0 && n <= H6280_MPR7) {
    c.mpr[n - H6280_MPR0] = byte;
    return;
  }
  switch (n) {
    case H6280_PC: c.pc = static_cast<uint16_t>(value); break;
    case H6280_S: c.s = byte; break;
    case H6280_P: c.p = byte; break;
    case H6280_A: c.a = byte; break;
    case H6280_X: c.x = byte; break;
    case H6280_Y: c.y = byte; break;
    default: break;
  }
}

int line_state(int line) {
  const auto& c = cpu;
  return line == CPU_INPUT_LINE_NMI ? c.nmi_state : (line >= 0 && line < 3 ? c.line_state[line] : 0);
}

void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(cpu, index, clock, irq_callback);
  cpu_core_register(CPU_CORE_HUC6280, &h6280_info);
}

const char* register_format(int n) {
  static const char* const mpr[8] = {"MPR0:%02X", "MPR1:%02X", "MPR2:%02X", "MPR3:%02X",
                                     "MPR4:%02X", "MPR5:%02X", "MPR6:%02X", "MPR7:%02X"};
  if (n >= H6280_MPR0 && n <= H6280_MPR7) return mpr[n - H6280_MPR0];
  switch (n) {
    case H6280_PC: return "PC:%04X";
    case H6280_S: return "S:%02X";
    case H6280_P: return "P:%02X";
    case H6280_A: return "A:%02X";
    case H6280_X: return "X:%02X";
    case H6280_Y: return "Y:%02X";
    default: return nullptr;
  }
}

void register_text(int n, char* text, size_t size) {
  // Unknown register numbers yield an empty string; that path ignores `size`, so the buffer needs
  // room for at least one byte.
  if (const char* format = register_format(n))
    std::snprintf(text, size, format, static_cast<unsigned>(get_register(n)));
  else
    text[0] = '\0';
}

void flags_text(char* text) { cpu_kit_flag_bits(text, cpu.p, "NVTBDIZC"); }

// The stack pointer reads as its address in the stack page.
bool own(uint32_t code, cpu_info_value* value) {
  if (code != CPU_INFO_SP) return false;
  // With S at 0xFF this gives 0x21FF.
  value->i = STACK_PAGE | cpu.s;
  return true;
}

// The `.state` and `.entries` initializers are positional, so their order must match the
// structure's fields. Seven bytes is a block transfer: the opcode and three 16-bit operands.
constinit const cpu_kit_core core = {
    .state = {&get_register, &set_register, &line_state, &set_input_line, &register_text, &flags_text, H6280_PC,
              H6280_S, &cpu.irq_callback, &icount, "HuC6280", "Hudson HuC6280", "1.0", "cpu/kit/h6280/h6280.cpp",
              "mirl HuC6280 interpreter"},
    .facts = {
        .context_size = sizeof(h6280_context),
        .input_lines = 3,
        .max_instr_bytes = 7,
        .min_cycles = 2,
        .max_cycles = 17 + 6 * 65536,  // a block transfer of 65536 bytes
        .data_width = {8, 0, 8},
        .addr_width = {21, 0, 2},
    },
    .entries = {&cpu_kit_set_info<core>, &cpu_context_copy_out<cpu>, &cpu_context_copy_in<cpu>, &init, &reset,
                &cpu_kit_no_exit, &execute, &cpu_kit_no_burn},
    .prev_pc = []() -> int64_t { return cpu.prev_pc; },
    .cycle_table = cycles.data(),
    .own = &own,
};

}  // namespace

}  // namespace h6280_core

void h6280_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, h6280_core::core); }

uint8_t h6280_irq_read(int offset) {
  const auto& c = h6280_core::cpu;
  switch (offset & 3) {
    case 2: return c.irq_mask;
    // Status is returned before masking, so a disabled source can still be polled.
    case 3: return c.irq_status;
    default: return 0;
  }
}

void h6280_irq_write(int offset, uint8_t data) {
  auto& c = h6280_core::cpu;
  switch (offset & 3) {
    // No refresh is needed, as the execute loop applies the mask afresh on each pass.
    case 2: c.irq_mask = data & 0x07; break;
    case 3:  // timer acknowledge
      c.timer_request = 0;
      c.line_state[H6280_TIMER] = CPU_LINE_CLEAR;
      h6280_core::refresh_irq_status();
      break;
    default: break;
  }
}

uint8_t h6280_timer_read(int offset) {
  const auto& c = h6280_core::cpu;
  return (offset & 1) ? c.timer_enabled : static_cast<uint8_t>(c.timer_value & 0x7F);
}

void h6280_timer_write(int offset, uint8_t data) {
  auto& c = h6280_core::cpu;
  if (offset & 1) {
    const uint8_t enable = data & 1;
    // Writing 1 to a running timer leaves its count alone. A reload value of 4 puts the first
    // request 5 x 1024 = 5120 clocks after the start.
    if (enable && !c.timer_enabled) {  // starting: count from the reload value
      c.timer_value = c.timer_reload;
      c.timer_clocks = H6280_TIMER_PRESCALE;
    }
    c.timer_enabled = enable;
  } else {
    // A new reload value waits for the next expiry or start; the current count continues.
    c.timer_reload = data & 0x7F;
  }
}
