// Info and set-info codes of the V20/V30/V33/V25/V35, the execute loop,
// interrupt entry, reset and the processor status word.
#include "cpu/kit/v30/v30.h"

#include <cstdio>
#include <cstring>

#include "cpu/kit/frame.h"
#include "cpu/kit/v30/core.h"

namespace v30_core {

// Holds one core object per chip variant and implements its run loop, interrupt entry, status word
// and reset, then wraps each core for the emulator's CPU interface. A query enters through an info
// function such as v30_info, which hands the kit a record whose template index V selects the core,
// variant and name. Registers and line states live in the context c, while the cycle budget icount
// and the cycle table pointer sit beside it in Core. The variant must therefore be marked, which
// also selects the table, before a core executes.
Core v20_cpu, v30_cpu, v33_cpu, v25_cpu, v35_cpu;

// ---- Processor status word ----------------------------------------------------------

// V20/V30/V33: MD V DIR IE BRK S Z - AC - P - CY, bits 12-14 and 1 read as 1.
// V25/V35: bits 12-14 are the register bank RB, F1 at bit 5 and F0 at bit 3,
// bit 15 reads as 1.
uint16_t Core::psw() const {
  // The fields are shifted in without masking, so each flag must hold exactly 0 or 1 or it would
  // spill into its neighbours. With only Z and CY set this gives 0x0043, which becomes 0xF043 on a
  // native-mode V30 and 0xA043 on a V25 in bank 2.
  uint16_t v = static_cast<uint16_t>(c.v << 11 | c.dir << 10 | c.ie << 9 | c.brk << 8 | c.s << 7 | c.z << 6 |
                                     c.ac << 4 | c.p << 2 | 0x0002 | c.cy);
  if (onchip()) return static_cast<uint16_t>(v | 0x8000 | c.rb << 12 | c.f1 << 5 | c.f0 << 3);
  return static_cast<uint16_t>(v | 0x7000 | (emulation_allowed() ? c.md : 1) << 15);
}

// MD changes only through BRKEM, RETEM, CALLN and RETI (with_md).
void Core::set_psw(uint16_t v, bool with_md) {
  c.cy = v & 1;
  c.p = (v >> 2) & 1;
  c.ac = (v >> 4) & 1;
  c.z = (v >> 6) & 1;
  c.s = (v >> 7) & 1;
  c.brk = (v >> 8) & 1;
  c.ie = (v >> 9) & 1;
  c.dir = (v >> 10) & 1;
  c.v = (v >> 11) & 1;
  if (with_md && emulation_allowed()) c.md = (v >> 15) & 1;
  if (onchip()) {
    c.f0 = (v >> 3) & 1;
    c.f1 = (v >> 5) & 1;
    // A new bank number stores the working and segment registers in the old bank and loads them
    // from the new one, so PS and SS may change here while PC does not. Callers must read what
    // they need from the old bank first.
    switch_bank((v >> 12) & 7);
  }
}

// ---- Interrupts --------------------------------------------------------------------------

// Vectored entry: PSW, PS and PC pushed, IE and BRK cleared, native mode,
// PS:PC from the vector table at vector * 4.
void Core::interrupt(int vector) {
  // PSW is pushed before IE, BRK and MD change, so the saved word restores the interrupted state.
  // PC goes last and ends on top of the stack.
  push(psw());
  push(c.sreg[PS]);
  push(c.pc);
  c.ie = 0;
  c.brk = 0;
  c.md = 1;
  c.halted = 0;
  // The mask keeps the entry inside the 1 KB table. Vector 0x21 reads PC from 0x84 and PS from
  // 0x86.
  const uint32_t at = static_cast<uint32_t>(vector & 0xFF) * 4;
  c.pc = read16(at);
  c.sreg[PS] = read16(at + 2);
}

// Enters at most one interrupt per call and returns whether it did. NMI comes first and ignores
// IE, then the on-chip sources, then the INT line.
bool Core::take_interrupts() {
  if (c.nmi_pending) {
    c.nmi_pending = 0;
    // A held line drops back to clear, so the next NMI request counts as a new edge in
    // set_input_line.
    if (c.nmi_state == CPU_LINE_HOLD) c.nmi_state = CPU_LINE_CLEAR;
    icount -= 50;
    interrupt(VEC_NMI);
    return true;
  }
  if (!c.ie) return false;
  if (onchip() && take_onchip_interrupt()) return true;
  if (c.int_state == CPU_LINE_CLEAR) return false;
  int vector = 0;
  // Without a callback the vector is 0, and a held request is dropped here so that it is taken
  // once. An asserted line stays set and is taken again when IE allows.
  if (c.irq_callback) {
    vector = c.irq_callback(V30_INT_LINE);
  } else if (c.int_state == CPU_LINE_HOLD) {
    c.int_state = CPU_LINE_CLEAR;
  }
  icount -= 50;
  interrupt(vector);
  return true;
}

// NMI is edge-triggered: only a change from clear makes it pending, and clearing the line later
// does not withdraw it. INT is a level that the execute loop samples between instructions.
void Core::set_input_line(int line, int state) {
  if (line == CPU_INPUT_LINE_NMI) {
    if (state != CPU_LINE_CLEAR && c.nmi_state == CPU_LINE_CLEAR) c.nmi_pending = 1;
    c.nmi_state = static_cast<uint8_t>(state);
  } else if (line == V30_INT_LINE) {
    c.int_state = static_cast<uint8_t>(state);
  }
}

// ---- Execute loop and reset ------------------------------------------------------------------

int Core::execute(int cycles_asked) {
  // The last instruction may overrun the budget, and the return value includes the overrun: 10
  // cycles asked with two 7-cycle instructions returns 14.
  icount = cycles_asked;
  in_execute = true;
  do {
    // The delay is cleared before the step, so an instruction that sets it lets exactly one more
    // instruction run before interrupts, NMI included, are looked at again.
    const bool blocked = c.ie_delay;
    c.ie_delay = 0;
    if (!blocked && (c.nmi_pending || (c.ie && (c.int_state || (onchip() && onchip_pending()))))) [[unlikely]]
      take_interrupts();
    // Tested after interrupt entry, which clears the halt. A halted core uses up the rest of its
    // slice, and total_cycles still advances because the on-chip timer counts are derived from it.
    if (c.halted) {
      c.total_cycles += icount > 0 ? icount : 0;
      icount = 0;
      break;
    }
    const int32_t before = icount;
    // BRK is sampled before the step, so the instruction that sets it does not trap, while the one
    // that clears it still does.
    const bool trace = c.brk;
    c.prev_pc = c.pc;
    if (c.md || !emulation_allowed()) [[likely]]
      step();
    else
      step_8080();
    if (trace) [[unlikely]]
      interrupt(VEC_BRK_FLAG);
    c.total_cycles += before - icount;
  } while (icount > 0);
  in_execute = false;
  return cycles_asked - icount;
}

// The table pointer is outside the context, so it must be selected again whenever the variant
// changes.
void Core::select_cycles() {
  switch (c.variant) {
    case V30_VARIANT_V20:
    case V30_VARIANT_V25: cycles = &cycles_v20; break;  // 8-bit external bus
    case V30_VARIANT_V33: cycles = &cycles_v33; break;
    default: cycles = &cycles_v30; break;
  }
}

// Reset: PS = 0xFFFF, PC = 0 (the first fetch at 0xFFFF0), the other
// segments and the flags cleared, native mode.
void Core::reset() {
  std::memset(c.w, 0, sizeof c.w);
  std::memset(c.sreg, 0, sizeof c.sreg);
  c.sreg[PS] = 0xFFFF;
  c.pc = 0;
  c.prev_pc = 0;
  c.cy = c.p = c.ac = c.z = c.s = c.brk = c.ie = c.dir = c.v = 0;
  c.f0 = c.f1 = 0;
  c.md = 1;
  // Set directly, because switch_bank would overwrite the cleared registers with words from
  // internal RAM.
  c.rb = 0;
  c.halted = 0;
  c.ie_delay = 0;
  c.nmi_pending = 0;
  select_cycles();
  if (onchip()) onchip_reset();
}

// ---- Protocol ----------------------------------------------------------------------------

namespace {

// These arrays, the list in core() and the record indices at the end share one order; changing one
// alone would pair a core with another chip's data.
constexpr v30_variant kVariants[] = {V30_VARIANT_V20, V30_VARIANT_V30, V30_VARIANT_V33, V30_VARIANT_V25,
                                     V30_VARIANT_V35};
constexpr const char* kNames[] = {"V20", "V30", "V33", "V25", "V35"};
constexpr cpu_info_fn kInfo[] = {&v20_info, &v30_info, &v33_info, &v25_info, &v35_info};

template <int V>
constexpr Core& core() {
  Core* const cores[] = {&v20_cpu, &v30_cpu, &v33_cpu, &v25_cpu, &v35_cpu};
  return *cores[V];
}

template <int V>
constexpr bool has_onchip() {
  return kVariants[V] == V30_VARIANT_V25 || kVariants[V] == V30_VARIANT_V35;
}

template <int V>
int64_t get_register(int n) {
  Core& k = core<V>();
  const v30_context& r = k.c;
  switch (n) {
    case V25_LINEAR_PC: return has_onchip<V>() ? k.linear(PS, r.pc) : 0;
    case V30_PC: return r.pc;
    case V30_AW: return r.w[AW];
    case V30_CW: return r.w[CW];
    case V30_DW: return r.w[DW];
    case V30_BW: return r.w[BW];
    case V30_SP: return r.w[SP];
    case V30_BP: return r.w[BP];
    case V30_IX: return r.w[IX];
    case V30_IY: return r.w[IY];
    case V30_PSW: return k.psw();
    case V30_DS1: return r.sreg[DS1];
    case V30_PS: return r.sreg[PS];
    case V30_SS: return r.sreg[SS];
    case V30_DS0: return r.sreg[DS0];
    default: return 0;
  }
}

template <int V>
void set_register(int n, int64_t value) {
  Core& k = core<V>();
  v30_context& r = k.c;
  const auto word = static_cast<uint16_t>(value);
  switch (n) {
    case V25_LINEAR_PC:
      if (has_onchip<V>()) {
        // The linear address is split with the smallest offset: 0x12345 becomes PS 0x1234 and PC
        // 5.
        r.sreg[PS] = static_cast<uint16_t>((value >> 4) & 0xFFFF);
        r.pc = static_cast<uint16_t>(value & 0x0F);
      }
      break;
    case V30_PC: r.pc = word; break;
    case V30_AW: r.w[AW] = word; break;
    case V30_CW: r.w[CW] = word; break;
    case V30_DW: r.w[DW] = word; break;
    case V30_BW: r.w[BW] = word; break;
    case V30_SP: r.w[SP] = word; break;
    case V30_BP: r.w[BP] = word; break;
    case V30_IX: r.w[IX] = word; break;
    case V30_IY: r.w[IY] = word; break;
    // On V25/V35 this can switch banks and replace the working registers, so a caller restoring a
    // full set must write PSW before them.
    case V30_PSW: k.set_psw(word, true); break;
    case V30_DS1: r.sreg[DS1] = word; break;
    case V30_PS: r.sreg[PS] = word; break;
    case V30_SS: r.sreg[SS] = word; break;
    case V30_DS0: r.sreg[DS0] = word; break;
    default: break;
  }
}

template <int V>
int line_state(int line) {
  const v30_context& r = core<V>().c;
  return line == CPU_INPUT_LINE_NMI ? r.nmi_state : line == V30_INT_LINE ? r.int_state : 0;
}

// The variant's mark on its context, and the cycle table that goes with it
// (the reset selects it again).
template <int V>
void mark() {
  core<V>().c.variant = kVariants[V];
  core<V>().select_cycles();
}

template <int V>
void init(int index, int clock, const void*, cpu_irq_callback irq_callback) {
  cpu_kit_keep_init(core<V>().c, index, clock, irq_callback);
  mark<V>();
  cpu_core_register(has_onchip<V>() ? CPU_CORE_V25 : CPU_CORE_V30, kInfo[V]);
}

template <int V>
void burn(int cycles) {
  // Advances only the running total, not icount; zero and negative counts are ignored.
  if (cycles > 0) core<V>().c.total_cycles += cycles;
}

template <int V>
void register_text(int n, char* text, size_t size) {
  static const char* const names[] = {"LPC", "PC", "AW", "CW", "DW", "BW", "SP", "BP",
                                      "IX",  "IY", "PSW", "DS1", "PS", "SS", "DS0"};
  cpu_kit_register_text(text, size, n, has_onchip<V>() ? V25_LINEAR_PC : V30_PC, V30_DS0, names, &get_register<V>,
                        [](int r) { return r == V25_LINEAR_PC ? 5 : 4; });
}

template <int V>
void flags_text(char* text) {
  const v30_context& r = core<V>().c;
  // Letters and values pair up by position; A is AC and C is CY, and parity is not shown.
  cpu_kit_flag_letters(text, "VDIBSZAC",
                       {r.v != 0, r.dir != 0, r.ie != 0, r.brk != 0, r.s != 0, r.z != 0, r.ac != 0, r.cy != 0});
}

// SP and PC read as linear addresses; the cycle table is the variant's.
template <int V>
bool own(uint32_t code, cpu_info_value* value) {
  const Core& k = core<V>();
  switch (code) {
    case CPU_INFO_SP: value->i = k.linear(SS, k.c.w[SP]); return true;
    case CPU_INFO_PC: value->i = k.linear(PS, k.c.pc); return true;
    case CPU_INFO_CYCLE_TABLE: value->cycle_table = k.cycles; return true;
    default: return false;
  }
}

constexpr bool bus8(int v) { return kVariants[v] == V30_VARIANT_V20 || kVariants[v] == V30_VARIANT_V25; }

// The callback and icount are given as addresses, so the kit reads live values. Context load and
// reset both carry mark, which keeps variant and cycle table matched to the core.
template <int V>
constinit const cpu_kit_core record = {
    .state = {&get_register<V>, &set_register<V>, &line_state<V>, &cpu_kit_set_line<core<V>()>, &register_text<V>,
              &flags_text<V>, V30_PC, V30_SP, &core<V>().c.irq_callback, &core<V>().icount, kNames[V],
              "NEC V-series", "1.0", "cpu/kit/v30/v30.cpp", "mirl V20/V30/V33/V25/V35 interpreter"},
    .facts = {
        .context_size = sizeof(v30_context),
        .input_lines = 1,
        .max_instr_bytes = 8,
        .min_cycles = 1,
        .max_cycles = 80,
        .data_width = {bus8(V) ? 8 : 16, 0, bus8(V) ? 8 : 16},
        .addr_width = {20, 0, 16},
    },
    .entries = {&cpu_kit_set_info<record<V>>, &cpu_member_context_copy_out<core<V>(), &Core::c>,
                &cpu_kit_marked_context_in<core<V>(), &mark<V>>, &init<V>, &cpu_kit_marked_reset<core<V>(), &mark<V>>,
                &cpu_kit_no_exit, &cpu_kit_execute<core<V>()>, &burn<V>},
    .prev_pc = []() -> int64_t { return core<V>().linear(PS, core<V>().c.prev_pc); },
    .own = &own<V>,
};

}  // namespace

}  // namespace v30_core

void v20_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, v30_core::record<0>); }
void v30_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, v30_core::record<1>); }
void v33_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, v30_core::record<2>); }
void v25_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, v30_core::record<3>); }
void v35_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, v30_core::record<4>); }
