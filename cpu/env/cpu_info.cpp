/*
 * Implements the driver's side of the core protocol: it clears or swaps whole contexts through the
 * functions a core hands out, and keeps one info function per processor kind. The shared callbacks
 * find their core in that table, so they do nothing to a line until a core of that kind is
 * registered.
 */
#include "cpu/env/cpu_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cpu/env/cpumem.h"

namespace {

// Zero-initialised, so a lookup before registration gives null.
cpu_info_fn registered[CPU_CORE_KIND_COUNT] = {};

}  // namespace

void cpu_info_copy_text(cpu_info_value* value, const char* text) {
  if (!value || !value->text) return;
  if (!text) text = "";
  // One byte is kept for the terminator: a text of 300 characters is cut to 255 and text[255]
  // becomes zero.
  const size_t n = strnlen(text, CPU_INFO_TEXT_SIZE - 1);
  std::memcpy(value->text, text, n);
  value->text[n] = '\0';
}

bool cpu_clear_context(cpu_info_fn info) {
  if (!info) return false;
  // Contexts are a few hundred bytes; anything beyond this is not a context.
  constexpr int64_t kMaxContext = 1 << 24;
  const int64_t size = cpu_get_int(info, CPU_INFO_CONTEXT_SIZE);
  cpu_get_context_fn get = cpu_get_info(info, CPU_INFO_GET_CONTEXT).get_context;
  cpu_set_context_fn set = cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context;
  // A size the core does not answer arrives as 0 and is refused here, before anything is allocated
  // or changed.
  if (size <= 0 || size > kMaxContext || !get || !set) return false;
  std::vector<uint8_t> context(static_cast<size_t>(size));
  get(context.data());
  std::fill(context.begin(), context.end(), uint8_t{0});
  set(context.data());
  return true;
}

// The slot and context must both be in place before execute runs, and the context is saved
// afterwards or the run's progress would be lost. The slot stays selected on return.
int cpu_execute_in_slot(cpu_info_fn info, int slot, void* context, int cycles) {
  if (!info || !context) return 0;
  cpu_get_context_fn get = cpu_get_info(info, CPU_INFO_GET_CONTEXT).get_context;
  cpu_set_context_fn set = cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context;
  cpu_execute_fn execute = cpu_get_info(info, CPU_INFO_EXECUTE).execute;
  if (!get || !set || !execute) return 0;
  cpumem_select_cpu(slot);
  set(context);
  const int run = execute(cycles);
  get(context);
  return run;
}

void cpu_release_held_line(cpu_info_fn info, int line) {
  if (!info) return;
  if (cpu_input_state(info, line) == CPU_LINE_HOLD) cpu_set_input_line(info, line, CPU_LINE_CLEAR);
}

void cpu_core_register(cpu_core_kind kind, cpu_info_fn info) {
  if (kind < 0 || kind >= CPU_CORE_KIND_COUNT) return;
  registered[kind] = info;
}

cpu_info_fn cpu_core_lookup(cpu_core_kind kind) {
  if (kind < 0 || kind >= CPU_CORE_KIND_COUNT) return nullptr;
  return registered[kind];
}

int cpu_irq_ack_ff(int) { return 0xFF; }

int z80_irq_ack_clear(int) {
  // With no Z80 registered the line is left alone, but the vector is still returned.
  if (cpu_info_fn z80 = cpu_core_lookup(CPU_CORE_Z80)) cpu_set_input_line(z80, 0, CPU_LINE_CLEAR);
  return 0xFF;
}

void z80_pulse_nmi(cpu_info_fn z80) {
  if (!z80) return;
  cpu_set_input_line(z80, CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  cpu_set_input_line(z80, CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

void z80_pulse_nmi() { z80_pulse_nmi(cpu_core_lookup(CPU_CORE_Z80)); }

void m68k_raise_irq(cpu_info_fn m68k, int n) {
  if (!m68k) return;
  cpu_set_input_line(m68k, n, CPU_LINE_ASSERT);
}

void m68k_raise_irq(int n) { m68k_raise_irq(cpu_core_lookup(CPU_CORE_M68000), n); }

uint32_t cpu_read_ff(uint32_t) { return 0xFF; }
uint8_t cpu_read_ff(uint16_t) { return 0xFF; }
