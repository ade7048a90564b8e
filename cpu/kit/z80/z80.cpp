// Z80 core: the info and set-info codes, reset, the execute loop and the
// acceptance of interrupts.
#include "cpu/kit/z80/z80.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cpu/env/cpu_core_facts.h"
#include "cpu/kit/z80/internal.h"

namespace z80 {

z80_context ctx{};
namespace {

// The daisy chain of the last init (configuration, not part of a context).
const Z80DaisyEntry* daisy = nullptr;

bool daisy_end(const Z80DaisyEntry& e) { return e.param == -1; }

int daisy_state(const Z80DaisyEntry& e) { return e.state ? e.state(e.param) : 0; }

// The vector of the first requesting device, or `fallback` when none
// requests before one in service (or the end of the list).
int daisy_acknowledge(int fallback) {
  for (const Z80DaisyEntry* e = daisy; e && !daisy_end(*e); ++e) {
    const int s = daisy_state(*e);
    if (s & Z80_DAISY_INT) return e->acknowledge ? e->acknowledge(e->param) : fallback;
    if (s & Z80_DAISY_IEO) break;
  }
  return fallback;
}

// Inside an execute call interrupt cycles come off the running count;
// between calls they are owed to the next call.
void charge_interrupt(int n) {
  if (ctx.in_execute) ctx.icount -= n;
  else ctx.extra_cycles += n;
}

// NMI: IFF1 is cleared and IFF2 keeps the interrupt state for RETN; the
// processor calls 0066h. Leaving HALT needs no PC change: PC already points
// past the HALT.
void take_nmi() {
  loop.spoil();
  ctx.nmi_pending = 0;
  ctx.halt = 0;
  ++ctx.r;  // the acknowledge is an M1 cycle
  ctx.iff1 = 0;
  push16(ctx.pc.w);
  ctx.pc.w = 0x0066;
  ctx.wz.w = ctx.pc.w;
  charge_interrupt(NMI_CYCLES);
}

// Maskable interrupt: the acknowledge callback supplies the byte on the bus.
void take_irq() {
  loop.spoil();  // the acknowledge callback
  ctx.irq_latched = 0;
  ctx.halt = 0;
  ++ctx.r;
  ctx.iff1 = ctx.iff2 = 0;
  int v = ctx.irq_callback ? ctx.irq_callback(0) : 0xFF;
  if (daisy) v = daisy_acknowledge(v);
  const uint8_t* op_cycles = cycles[Z80_TABLE_OP];
  switch (ctx.im) {
    case 2: {
      // The vector byte and I form the address of the handler's address.
      const uint16_t table = static_cast<uint16_t>((ctx.i << 8) | (v & 0xFF));
      push16(ctx.pc.w);
      ctx.pc.w = rm16(table);
      ctx.wz.w = ctx.pc.w;
      charge_interrupt(IM2_CYCLES);
      return;
    }
    case 1:
      push16(ctx.pc.w);
      ctx.pc.w = 0x0038;
      ctx.wz.w = ctx.pc.w;
      charge_interrupt(IM1_CYCLES);
      return;
    default: {
      // Mode 0 executes the instruction on the bus. A callback may answer a
      // whole CALL (0xCDnnnn) or JP (0xC3nnnn); a single byte is an RST, or
      // a NOP for 00h.
      if ((v & 0xFF0000) == 0xCD0000) {
        push16(ctx.pc.w);
        ctx.pc.w = static_cast<uint16_t>(v);
        ctx.wz.w = ctx.pc.w;
        charge_interrupt(op_cycles[0xCD] + INT_ACK_WAIT);
      } else if ((v & 0xFF0000) == 0xC30000) {
        ctx.pc.w = static_cast<uint16_t>(v);
        ctx.wz.w = ctx.pc.w;
        charge_interrupt(op_cycles[0xC3] + INT_ACK_WAIT);
      } else if ((v & 0xFF) == 0x00) {
        charge_interrupt(op_cycles[0x00] + INT_ACK_WAIT);
      } else {
        push16(ctx.pc.w);
        ctx.pc.w = static_cast<uint16_t>(v & 0x38);
        ctx.wz.w = ctx.pc.w;
        charge_interrupt(op_cycles[0xC7 | (v & 0x38)] + INT_ACK_WAIT);
      }
      return;
    }
  }
}

void set_irq_line(int state) {
  ctx.irq_state = static_cast<uint8_t>(state);
  if (state == CPU_LINE_CLEAR || !ctx.iff1 || ctx.no_int) return;
  // Enabled: the interrupt is taken now, or at the end of the instruction
  // that is running when a handler raised the line, even if the line is
  // cleared again before that.
  if (ctx.in_execute) ctx.irq_latched = 1;
  else take_irq();
}

void set_nmi_line(int state) {
  const bool rising = ctx.nmi_state == CPU_LINE_CLEAR && state != CPU_LINE_CLEAR;
  ctx.nmi_state = static_cast<uint8_t>(state);
  if (!rising) return;
  if (ctx.in_execute) ctx.nmi_pending = 1;
  else take_nmi();
}

// ---- Registers by number -----------------------------------------------------------

bool register_value(int n, int64_t& out) {
  switch (n) {
    case Z80_PC: out = ctx.pc.w; return true;
    case Z80_SP: out = ctx.sp.w; return true;
    case Z80_A: out = ctx.af.h; return true;
    case Z80_B: out = ctx.bc.h; return true;
    case Z80_C: out = ctx.bc.l; return true;
    case Z80_D: out = ctx.de.h; return true;
    case Z80_E: out = ctx.de.l; return true;
    case Z80_H: out = ctx.hl.h; return true;
    case Z80_L: out = ctx.hl.l; return true;
    case Z80_AF: out = ctx.af.w; return true;
    case Z80_BC: out = ctx.bc.w; return true;
    case Z80_DE: out = ctx.de.w; return true;
    case Z80_HL: out = ctx.hl.w; return true;
    case Z80_IX: out = ctx.ix.w; return true;
    case Z80_IY: out = ctx.iy.w; return true;
    case Z80_AF2: out = ctx.af2.w; return true;
    case Z80_BC2: out = ctx.bc2.w; return true;
    case Z80_DE2: out = ctx.de2.w; return true;
    case Z80_HL2: out = ctx.hl2.w; return true;
    case Z80_R: out = (ctx.r & 0x7F) | (ctx.r7 & 0x80); return true;
    case Z80_I: out = ctx.i; return true;
    case Z80_IM: out = ctx.im; return true;
    case Z80_IFF1: out = ctx.iff1; return true;
    case Z80_IFF2: out = ctx.iff2; return true;
    default: return false;
  }
}

void set_register(int n, int64_t value) {
  const uint16_t w = static_cast<uint16_t>(value);
  const uint8_t b = static_cast<uint8_t>(value);
  switch (n) {
    case Z80_PC:
      ctx.pc.w = w;
      ctx.halt = 0;  // a new PC starts a halted processor there
      return;
    case Z80_SP: ctx.sp.w = w; return;
    case Z80_A: ctx.af.h = b; return;
    case Z80_B: ctx.bc.h = b; return;
    case Z80_C: ctx.bc.l = b; return;
    case Z80_D: ctx.de.h = b; return;
    case Z80_E: ctx.de.l = b; return;
    case Z80_H: ctx.hl.h = b; return;
    case Z80_L: ctx.hl.l = b; return;
    case Z80_AF: ctx.af.w = w; return;
    case Z80_BC: ctx.bc.w = w; return;
    case Z80_DE: ctx.de.w = w; return;
    case Z80_HL: ctx.hl.w = w; return;
    case Z80_IX: ctx.ix.w = w; return;
    case Z80_IY: ctx.iy.w = w; return;
    case Z80_AF2: ctx.af2.w = w; return;
    case Z80_BC2: ctx.bc2.w = w; return;
    case Z80_DE2: ctx.de2.w = w; return;
    case Z80_HL2: ctx.hl2.w = w; return;
    case Z80_R:
      ctx.r = b;
      ctx.r7 = b & 0x80;
      return;
    case Z80_I: ctx.i = b; return;
    case Z80_IM:
      if (value >= 0 && value <= 2) ctx.im = b;
      return;
    case Z80_IFF1: ctx.iff1 = value ? 1 : 0; return;
    case Z80_IFF2: ctx.iff2 = value ? 1 : 0; return;
    default: return;
  }
}

const char* register_format(int n) {
  static const char* const formats[] = {
      nullptr,   "PC:%04X",  "SP:%04X",  "A:%02X",   "B:%02X",  "C:%02X",  "D:%02X",
      "E:%02X",  "H:%02X",   "L:%02X",   "AF:%04X",  "BC:%04X", "DE:%04X", "HL:%04X",
      "IX:%04X", "IY:%04X",  "AF':%04X", "BC':%04X", "DE':%04X", "HL':%04X", "R:%02X",
      "I:%02X",  "IM:%X",    "IFF1:%X",  "IFF2:%X",
  };
  if (n <= 0 || n >= static_cast<int>(sizeof(formats) / sizeof(formats[0]))) return nullptr;
  return formats[n];
}

void flags_text(char* out) {
  static const char letters[] = "SZYHXPNC";
  const uint8_t f = ctx.af.l;
  for (int bit = 0; bit < 8; ++bit) out[bit] = (f & (0x80 >> bit)) ? letters[bit] : '.';
  out[8] = '\0';
}

constexpr int REGISTER_COUNT = Z80_IFF2;

}  // namespace

void daisy_return_from_interrupt() {
  loop.spoil();
  for (const Z80DaisyEntry* e = daisy; e && !daisy_end(*e); ++e) {
    if (daisy_state(*e) & (Z80_DAISY_INT | Z80_DAISY_IEO)) {
      if (e->return_from_interrupt) e->return_from_interrupt(e->param);
      return;
    }
  }
}

bool take_pending() {
  if (ctx.nmi_pending) {
    take_nmi();
    return true;
  }
  if ((ctx.irq_state | ctx.irq_latched) && ctx.iff1) {
    take_irq();
    return true;
  }
  return false;
}

}  // namespace z80

using z80::ctx;

void z80_init(int, int, const void* config, cpu_irq_callback irq_callback) {
  ctx.irq_callback = irq_callback;
  z80::daisy = static_cast<const Z80DaisyEntry*>(config);
  cpu_core_register(CPU_CORE_Z80, &z80_info);
}

// Power-on state: PC, I, R, IM and both interrupt flip-flops 0; AF and SP
// read FFFFh. The input lines, the callback and the running count belong to
// the board and the execute call, not to the reset.
void z80_reset() {
  const z80_context keep = ctx;
  ctx = z80_context{};
  ctx.irq_callback = keep.irq_callback;
  ctx.irq_state = keep.irq_state;
  ctx.nmi_state = keep.nmi_state;
  ctx.icount = keep.icount;
  ctx.in_execute = keep.in_execute;
  ctx.af.w = 0xFFFF;
  ctx.sp.w = 0xFFFF;
  for (const Z80DaisyEntry* e = z80::daisy; e && e->param != -1; ++e)
    if (e->reset) e->reset(e->param);
}

void z80_exit() {}

namespace z80 {
namespace {

// Slices asked for the next execute call (Z80_INFO_SLICES).
int requested_slices = 1;

// One slice: what a call of its own runs.
int run_slice(int cycles) {
  ctx.icount = cycles - ctx.extra_cycles;
  ctx.extra_cycles = 0;
  int shadow_overrun = 0;
  for (;;) {
    if (ctx.icount > 0 && !needs_attention(attention_mask())) [[likely]] {
      run_instructions();
      continue;
    }
    if (ctx.icount <= 0) {
      // The instruction after EI (or after a prefix) still runs in this call,
      // so that no call ends inside that window and a line raised between
      // calls always meets a processor that can take it. Bounded, for memory
      // filled with EI or prefix bytes.
      if (!ctx.no_int || ++shadow_overrun > 8) break;
    }
    if (ctx.no_int) {
      ctx.no_int = 0;  // after EI or a prefix the next instruction starts unsampled
    } else if ((ctx.nmi_pending || ((ctx.irq_state | ctx.irq_latched) && ctx.iff1)) && take_pending()) {
      continue;
    }
    if (ctx.halt) {
      // HALT repeats NOPs (4 cycles and one refresh each) until an
      // interrupt; nothing can raise one before this call ends.
      if (ctx.icount <= 0) break;
      const int n = (ctx.icount + 3) / 4;
      ctx.r = static_cast<uint8_t>(ctx.r + n);
      ctx.icount -= 4 * n;
      break;
    }
    execute_one();
  }
  const int run = cycles - ctx.icount;
  ctx.total_cycles += static_cast<uint64_t>(run > 0 ? run : 0);
  return run;
}

}  // namespace
}  // namespace z80

// The slices of a call run one after another, as calls of their own with
// nothing between them; a polling loop's turns may pass over their ends
// (loops.cpp), which then counts those slices and what they ran.
int z80_execute(int cycles) {
  using z80::slices;
  slices.length = cycles;
  slices.left = z80::requested_slices - 1;
  slices.passed_run = 0;
  z80::requested_slices = 1;
  ctx.in_execute = 1;
  z80::loop.reset();
  int64_t run = 0;
  for (;;) {
    z80::loop.set_later_cycles(int64_t{slices.left} * cycles);
    run += z80::run_slice(cycles);
    if (slices.left <= 0) break;
    --slices.left;
    // The next slice starts afresh: the watch's count moves with the core's.
    z80::loop.shift(cycles - ctx.icount);
  }
  run += slices.passed_run;
  ctx.in_execute = 0;
  z80::loop.reset();
  return static_cast<int>(std::clamp<int64_t>(run, INT32_MIN, INT32_MAX));
}

void z80_burn(int cycles) {
  if (cycles <= 0) return;
  const int n = (cycles + 3) / 4;  // as NOPs
  ctx.r = static_cast<uint8_t>(ctx.r + n);
  ctx.icount -= 4 * n;
}

void z80_get_context(void* destination) { cpu_context_copy_out<ctx>(destination); }
void z80_set_context(const void* source) { cpu_context_copy_in<ctx>(source); }

void z80_set_info(uint32_t code, const cpu_info_value* value) {
  if (!value) return;
  const int64_t v = value->i;
  if (code >= CPU_INFO_REGISTER && code <= CPU_INFO_REGISTER + z80::REGISTER_COUNT) {
    z80::set_register(static_cast<int>(code - CPU_INFO_REGISTER), v);
    return;
  }
  if (cpu_set_info_cycle_table(code, value, z80::cycles, z80::default_cycles, Z80_TABLE_COUNT)) return;
  switch (code) {
    case CPU_INFO_SP: ctx.sp.w = static_cast<uint16_t>(v); return;
    case CPU_INFO_PC: z80::set_register(Z80_PC, v); return;
    case CPU_INFO_INPUT_STATE: z80::set_irq_line(static_cast<int>(v)); return;
    case CPU_INFO_NMI_STATE: z80::set_nmi_line(static_cast<int>(v)); return;
    case CPU_INFO_IRQ_CALLBACK: ctx.irq_callback = value->irq_callback; return;
    case Z80_INFO_SLICES: z80::requested_slices = v >= 1 && v <= INT32_MAX ? static_cast<int>(v) : 1; return;
    default: return;
  }
}

namespace z80 {
namespace {

constexpr cpu_core_facts facts = {
    .context_size = sizeof(z80_context),
    .input_lines = 1,
    .default_irq_vector = 0xFF,
    .max_instr_bytes = 4,
    .min_cycles = 4,
    .max_cycles = 23,
    .data_width = {8, 0, 8},
    .addr_width = {16, 0, 16},
};

constexpr cpu_core_entries entries = {&z80_set_info, &z80_get_context, &z80_set_context, &z80_init,
                                      &z80_reset,    &z80_exit,        &z80_execute,     &z80_burn};

constexpr cpu_core_texts texts = {"Z80", "Zilog Z80", "1.0", "cpu/kit/z80/z80.cpp", "mirl"};

}  // namespace
}  // namespace z80

void z80_info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  if (code >= CPU_INFO_REGISTER && code <= CPU_INFO_REGISTER + z80::REGISTER_COUNT) {
    int64_t r;
    if (z80::register_value(static_cast<int>(code - CPU_INFO_REGISTER), r)) value->i = r;
    return;
  }
  if (cpu_info_answer_cycle_tables(code, value, z80::cycles, Z80_TABLE_COUNT)) return;
  if (code >= CPU_INFO_REGISTER_TEXT && code <= CPU_INFO_REGISTER_TEXT + z80::REGISTER_COUNT) {
    const int n = static_cast<int>(code - CPU_INFO_REGISTER_TEXT);
    const char* format = z80::register_format(n);
    int64_t r;
    if (!format || !z80::register_value(n, r)) return;
    char text[32];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned>(r));
    cpu_info_copy_text(value, text);
    return;
  }
  if (cpu_info_answer_facts(code, value, z80::facts) || cpu_info_answer_entries(code, value, z80::entries) ||
      cpu_info_answer_texts(code, value, z80::texts))
    return;
  const cpu_core_live live = {ctx.sp.w, ctx.pc.w, ctx.prev_pc, ctx.irq_callback, &ctx.icount};
  if (cpu_info_answer_live(code, value, live)) return;
  switch (code) {
    case CPU_INFO_INPUT_STATE: value->i = ctx.irq_state; return;
    case CPU_INFO_NMI_STATE: value->i = ctx.nmi_state; return;
    case CPU_INFO_FLAGS_TEXT: {
      char text[9];
      z80::flags_text(text);
      cpu_info_copy_text(value, text);
      return;
    }
    default: return;
  }
}
