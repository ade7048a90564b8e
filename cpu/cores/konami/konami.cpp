// The protocol of the Konami core: info and set-info codes, init, reset,
// the execute loop, the input lines and interrupt entries.
#include <cstdio>
#include <cstring>

#include "cpu/cores/konami/core.h"
#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_core_facts.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"

// Runs the processor in slices and connects it to its host through info and set-info codes. Each
// pass of the execute loop fetches an opcode, calls its routine through the main table and charges
// the base cycles. Interrupt lines can change between slices or inside an instruction, so an entry
// stacks state and redirects PC at once but records its cost in `pending_cycles`, which the
// execute loop settles later. The wait bits, the line states and the masks in CC together decide
// whether an entry happens; whatever changes a mask has to call `konami_check_irq_lines`
// afterwards.
konami_context konami_ctx{};
uint32_t konami_effective_address = 0;
// Signed because an instruction may spend more than is left; the negative remainder is the
// overspend.
int32_t konami_icount = 0;

using namespace konami_detail;

namespace {

// Vectors at the top of the address space.
constexpr uint16_t kVectorFirq = 0xFFF6;
constexpr uint16_t kVectorIrq = 0xFFF8;
constexpr uint16_t kVectorNmi = 0xFFFC;
constexpr uint16_t kVectorReset = 0xFFFE;

// Entry cycles: FIRQ stacks PC and CC, IRQ and NMI the entire state; an
// entry from a wait with the registers already stacked costs 7.
constexpr int kFirqEntryCycles = 10;
constexpr int kFullEntryCycles = 19;
constexpr int kStackedEntryCycles = 7;

void acknowledge(int line) {
  // The acknowledge callback is optional.
  if (ctx.ack_callback) ctx.ack_callback(line);
}

// Either stacks the entire state (19 cycles) or, when a wait had stacked it
// already, only ends that wait (7 cycles).
void enter_with_entire_state() {
  if (ctx.wait_state & KONAMI_WAIT_STACKED) {
    ctx.wait_state &= static_cast<uint8_t>(~KONAMI_WAIT_STACKED);
    // The cost goes to `pending_cycles` because an entry may happen outside a slice, where
    // `konami_icount` would be overwritten at the next start.
    ctx.pending_cycles += kStackedEntryCycles;
  } else {
    // E must be set before the push so that the stacked CC carries it; RTI reads it there to know
    // that it must pull every register.
    ctx.cc |= KONAMI_CC_E;
    push_entire_state();
    ctx.pending_cycles += kFullEntryCycles;
  }
}

void take_nmi() {
  ctx.wait_state &= static_cast<uint8_t>(~KONAMI_WAIT);
  enter_with_entire_state();
  // The masks are raised after stacking, so the saved CC keeps the old ones and RTI restores them.
  ctx.cc |= KONAMI_CC_F | KONAMI_CC_I;
  ctx.pc.w = read16(kVectorNmi);
}

int64_t register_value(int n) {
  switch (n) {
    case KONAMI_PC: return ctx.pc.d;
    case KONAMI_S: return ctx.s.w;
    case KONAMI_CC: return ctx.cc;
    case KONAMI_A: return ctx.d.h;
    case KONAMI_B: return ctx.d.l;
    case KONAMI_U: return ctx.u.w;
    case KONAMI_X: return ctx.x.w;
    case KONAMI_Y: return ctx.y.w;
    case KONAMI_DP: return ctx.dp.h;
    default: return 0;
  }
}

void register_text(int n, char* out, size_t size) {
  // The position in this array is the register number, so the order must follow the numbering.
  // `konami_info` checks the range before it calls here, as there is no bounds check.
  static constexpr const char* kFormats[] = {
      "", "PC:%04X", "S:%04X", "CC:%02X", "A:%02X", "B:%02X", "U:%04X", "X:%04X", "Y:%04X", "DP:%02X",
  };
  std::snprintf(out, size, kFormats[n], static_cast<unsigned>(register_value(n)));
}

void flags_text(char* out, size_t size) {
  static constexpr char kLetters[] = "EFHINZVC";
  char text[9];
  // Goes from bit 7 down to bit 0, so the text reads like the byte: 0x50 gives ".F.I....".
  for (int bit = 0; bit < 8; ++bit) text[bit] = (ctx.cc & (0x80 >> bit)) ? kLetters[bit] : '.';
  text[8] = '\0';
  std::snprintf(out, size, "%s", text);
}

}  // namespace

// ---- Interrupts ------------------------------------------------------------------

void konami_check_irq_lines() {
  if (ctx.irq_line_state == CPU_LINE_CLEAR && ctx.firq_line_state == CPU_LINE_CLEAR) return;
  // Any asserted IRQ or FIRQ line ends a wait, masked or not.
  ctx.wait_state &= static_cast<uint8_t>(~KONAMI_WAIT);
  // At most one entry is taken per call. The line state is not changed here, so a line that stays
  // asserted is taken again once its mask is cleared.
  if (ctx.firq_line_state != CPU_LINE_CLEAR && !(ctx.cc & KONAMI_CC_F)) {
    // FIRQ goes first and stacks only PC and CC.
    if (ctx.wait_state & KONAMI_WAIT_STACKED) {
      ctx.wait_state &= static_cast<uint8_t>(~KONAMI_WAIT_STACKED);
      ctx.pending_cycles += kStackedEntryCycles;
    } else {
      // E is cleared before CC is pushed so that RTI pulls just CC and PC. PC goes first because
      // RTI pulls CC first.
      ctx.cc &= static_cast<uint8_t>(~KONAMI_CC_E);
      push16(ctx.s, ctx.pc.w);
      push8(ctx.s, ctx.cc);
      ctx.pending_cycles += kFirqEntryCycles;
    }
    ctx.cc |= KONAMI_CC_F | KONAMI_CC_I;
    ctx.pc.w = read16(kVectorFirq);
    acknowledge(KONAMI_FIRQ_LINE);
  } else if (ctx.irq_line_state != CPU_LINE_CLEAR && !(ctx.cc & KONAMI_CC_I)) {
    enter_with_entire_state();
    // F is left alone, so a FIRQ can still interrupt an IRQ handler.
    ctx.cc |= KONAMI_CC_I;
    ctx.pc.w = read16(kVectorIrq);
    acknowledge(KONAMI_IRQ_LINE);
  }
}

void konami_set_irq_line(int line, int state) {
  const auto s = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    // Edge-triggered and unmaskable, but ignored until the program has
    // loaded S after a reset.
    if (s == ctx.nmi_line_state) return;
    // The new state is stored even when the NMI is then ignored. An edge that comes before S is
    // loaded is therefore lost, and the line has to be released and asserted again.
    ctx.nmi_line_state = s;
    if (s == CPU_LINE_CLEAR || !(ctx.wait_state & KONAMI_S_LOADED)) return;
    take_nmi();
    return;
  }
  if (line == KONAMI_IRQ_LINE) ctx.irq_line_state = s;
  else if (line == KONAMI_FIRQ_LINE) ctx.firq_line_state = s;
  else return;
  // Releasing a line cannot start an interrupt, so no check is needed.
  if (s != CPU_LINE_CLEAR) konami_check_irq_lines();
}

// ---- Entries -----------------------------------------------------------------------

void konami_init(int, int, const void*, cpu_irq_callback ack) {
  ctx.ack_callback = ack;
  cpu_core_register(CPU_CORE_KONAMI, &konami_info);
}

void konami_reset() {
  ctx.cc |= KONAMI_CC_I | KONAMI_CC_F;
  // This also forgets that S was loaded, which holds off NMI until the program loads it again.
  ctx.wait_state = 0;
  ctx.nmi_line_state = CPU_LINE_CLEAR;
  ctx.irq_line_state = CPU_LINE_CLEAR;
  ctx.dp.d = 0;
  // The vector is stored high byte first. Assigning the whole cell also clears the bits above the
  // 16-bit PC.
  ctx.pc.d = static_cast<uint32_t>(cpumem_read8(kVectorReset) << 8) | cpumem_read8(kVectorReset + 1);
}

int konami_execute(int cycles) {
  // Entries taken since the last slice are paid for first.
  konami_icount = cycles - ctx.pending_cycles;
  ctx.pending_cycles = 0;
  if (ctx.wait_state & (KONAMI_WAIT_STACKED | KONAMI_WAIT)) {
    // Waiting for an interrupt: the slice passes and owed cycles are dropped.
    konami_icount = 0;
    return cycles;
  }
  // The test is at the end, so at least one instruction runs even if the owed cycles exceed the
  // slice.
  do {
    ctx.previous_pc.d = ctx.pc.d;
    const uint8_t op = cpumem_fetch_opcode8(ctx.pc.w);
    ctx.opcode = op;
    // Stepping the 16-bit half makes PC wrap from 0xFFFF to 0 without disturbing the upper bits,
    // and it must happen before the call because routines fetch their operands from PC.
    ++ctx.pc.w;
    konami_main_table[op]();
    // The base cost comes on top of whatever the routine itself took from the count.
    konami_icount -= konami_cycles[op];
  } while (konami_icount > 0);
  // Charges entries taken during this slice. With 100 cycles asked, a count of -3 and 10 owed, the
  // count becomes -13 and 113 is returned.
  konami_icount -= ctx.pending_cycles;
  ctx.pending_cycles = 0;
  return cycles - konami_icount;
}

void konami_get_context(void* destination) { cpu_context_copy_out<konami_ctx>(destination); }

void konami_set_context(const void* source) {
  cpu_context_copy_in<konami_ctx>(source);
  // The restored state may hold an asserted line that its CC does not mask.
  konami_check_irq_lines();
}

// ---- Protocol ----------------------------------------------------------------------

void konami_set_info(uint32_t code, const cpu_info_value* value) {
  if (!value) return;
  const auto v = static_cast<uint64_t>(value->i);
  switch (code) {
    case CPU_INFO_SP:
    case CPU_INFO_REGISTER + KONAMI_S: ctx.s.w = static_cast<uint16_t>(v); return;
    case CPU_INFO_PC:
    case CPU_INFO_REGISTER + KONAMI_PC: ctx.pc.w = static_cast<uint16_t>(v); return;
    case CPU_INFO_INPUT_STATE + KONAMI_IRQ_LINE: konami_set_irq_line(KONAMI_IRQ_LINE, static_cast<int>(v)); return;
    case CPU_INFO_INPUT_STATE + KONAMI_FIRQ_LINE: konami_set_irq_line(KONAMI_FIRQ_LINE, static_cast<int>(v)); return;
    case CPU_INFO_NMI_STATE: konami_set_irq_line(CPU_INPUT_LINE_NMI, static_cast<int>(v)); return;
    case CPU_INFO_REGISTER + KONAMI_CC:
      ctx.cc = static_cast<uint8_t>(v);
      // Writing CC from outside can unmask a held line, just as ANDCC can.
      konami_check_irq_lines();
      return;
    case CPU_INFO_REGISTER + KONAMI_A: ctx.d.h = static_cast<uint8_t>(v); return;
    case CPU_INFO_REGISTER + KONAMI_B: ctx.d.l = static_cast<uint8_t>(v); return;
    case CPU_INFO_REGISTER + KONAMI_U: ctx.u.w = static_cast<uint16_t>(v); return;
    case CPU_INFO_REGISTER + KONAMI_X: ctx.x.w = static_cast<uint16_t>(v); return;
    case CPU_INFO_REGISTER + KONAMI_Y: ctx.y.w = static_cast<uint16_t>(v); return;
    // Matches the layout used by the pull routines, with DP in bits 8 to 15.
    case CPU_INFO_REGISTER + KONAMI_DP: ctx.dp.d = static_cast<uint32_t>(v & 0xFF) << 8; return;
    case CPU_INFO_KONAMI_LINES_CALLBACK:
      ctx.lines_callback = reinterpret_cast<konami_lines_callback>(value->p);
      return;
    default: return;
  }
}

namespace {

constexpr cpu_core_facts kFacts = {
    .context_size = sizeof(konami_context),
    .input_lines = 2,
    .big_endian = 1,
    .max_instr_bytes = 4,
    .min_cycles = 1,
    .max_cycles = 13,
    .data_width = {8, 0, 0},
    .addr_width = {16, 0, 0},
};

constexpr cpu_core_entries kEntries = {&konami_set_info, &konami_get_context, &konami_set_context, &konami_init,
                                       &konami_reset,    stub_noop,           &konami_execute,     nullptr};

constexpr cpu_core_texts kTexts = {"KONAMI", "KONAMI 5000x", "1.0", "cpu/cores/konami/konami.cpp",
                                   "Konami custom processor core of mirl"};

}  // namespace

void konami_info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  if (code >= CPU_INFO_REGISTER + KONAMI_PC && code <= CPU_INFO_REGISTER + KONAMI_DP) {
    // Register codes are consecutive, so subtracting the base gives the register number.
    value->i = register_value(static_cast<int>(code - CPU_INFO_REGISTER));
    return;
  }
  if (code >= CPU_INFO_REGISTER_TEXT + KONAMI_PC && code <= CPU_INFO_REGISTER_TEXT + KONAMI_DP) {
    char text[16];
    register_text(static_cast<int>(code - CPU_INFO_REGISTER_TEXT), text, sizeof text);
    cpu_info_copy_text(value, text);
    return;
  }
  // Evaluation stops at the first table that answers; codes none of them knows go on to the switch
  // for live state.
  if (cpu_info_answer_facts(code, value, kFacts) || cpu_info_answer_entries(code, value, kEntries) ||
      cpu_info_answer_texts(code, value, kTexts))
    return;
  switch (code) {
    case CPU_INFO_SP: value->i = ctx.s.w; return;
    case CPU_INFO_PC: value->i = ctx.pc.d; return;
    case CPU_INFO_PREV_PC: value->i = ctx.previous_pc.w; return;
    case CPU_INFO_INPUT_STATE + KONAMI_IRQ_LINE: value->i = ctx.irq_line_state; return;
    case CPU_INFO_INPUT_STATE + KONAMI_FIRQ_LINE: value->i = ctx.firq_line_state; return;
    case CPU_INFO_NMI_STATE: value->i = ctx.nmi_line_state; return;

    // Hands out the counter's address, not its value, so the caller sees the count as it changes.
    case CPU_INFO_CYCLE_COUNTER: value->icount = &konami_icount; return;
    case CPU_INFO_KONAMI_LINES_CALLBACK: value->p = reinterpret_cast<void*>(ctx.lines_callback); return;

    case CPU_INFO_FLAGS_TEXT: {
      char text[16];
      flags_text(text, sizeof text);
      cpu_info_copy_text(value, text);
      return;
    }
    default: return;
  }
}
