// Z180 core: the info and set-info codes, reset, the context copies, the
// execute loop with its DMA steps, and the acceptance of interrupts.
#include "cpu/cores/z180/z180.h"

#include <cstring>

#include "cpu/cores/z180/internal.h"
#include "cpu/env/cpu_core_facts.h"

z180_context z180_ctx{};
int32_t z180_cycles_left = 0;
uint32_t z180_ea = 0;
int32_t z180_after_ei = 0;

namespace {

constexpr uint32_t kNoPrevPc = 0xFFFFFFFF;  // prev_pc after an interrupt is accepted
constexpr int kNmiCycles = 11;
constexpr uint16_t kNmiVector = 0x0066;
constexpr uint16_t kIm1Vector = 0x0038;
// INT0 acknowledged with no callback set: the data bus floats high, which in
// mode 0 is RST 38h.
constexpr int kFloatingBus = 0xFF;

bool dma_enabled() { return z180_ctx.io[Z180_DSTAT] & Z180_DSTAT_DME; }

// An acceptance while halted returns after the HALT (HALT left PC on
// itself); after SLP, PC already points past it.
void leave_halt() {
  if (z180_ctx.halt == 1) ++z180_ctx.pc.w;
  z180_ctx.halt = 0;
}

void accept_nmi() {
  z180_context& c = z180_ctx;
  c.prev_pc = kNoPrevPc;
  leave_halt();
  c.io[Z180_DSTAT] &= static_cast<uint8_t>(~Z180_DSTAT_DME);
  c.iff1 = 0;  // IFF2 keeps the state for RETN
  z180_push16(c.pc.w);
  c.extra_cycles += kNmiCycles;
  c.pc.w = kNmiVector;
}

// INT0 in the three modes; the acknowledge callback gives the bus value.
// In mode 0 a value 0xCDnnnn is a CALL, 0xC3nnnn a JP, anything else an RST.
void accept_int0() {
  z180_context& c = z180_ctx;
  const int v = c.irq_callback ? c.irq_callback(Z180_INT0) : kFloatingBus;
  const int ack = z180_cycles[Z180_TABLE_EX][0xFF];
  switch (c.im) {
    case 2:
      z180_push16(c.pc.w);
      c.pc.w = z180_read16(static_cast<uint16_t>((c.i << 8) | (v & 0xFF)));
      c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xCD];
      return;
    case 1:
      z180_push16(c.pc.w);
      c.pc.w = kIm1Vector;
      c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xFF] + ack;
      return;
    default:
      if ((v & 0xFF0000) == 0xCD0000) {
        z180_push16(c.pc.w);
        c.pc.w = static_cast<uint16_t>(v);
        c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xCD] + ack;
      } else if ((v & 0xFF0000) == 0xC30000) {
        c.pc.w = static_cast<uint16_t>(v);
        c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xC3] + ack;
      } else {
        z180_push16(c.pc.w);
        c.pc.w = static_cast<uint16_t>(v & 0x38);
        c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xC7 | (v & 0x38)] + ack;
      }
      return;
  }
}

// INT1, INT2, PRT0 and the DMA end: a call through the internal vector
// table at I, IL bits 7 to 5, and 2 x (line - 1); no acknowledge cycle.
void accept_internal(int line) {
  z180_context& c = z180_ctx;
  const unsigned offset = ((c.io[Z180_IL] & 0xE0u) + 2u * static_cast<unsigned>(line - 1)) & 0xFF;
  z180_push16(c.pc.w);
  c.pc.w = z180_read16(static_cast<uint16_t>((c.i << 8) | offset));
  c.extra_cycles += z180_cycles[Z180_TABLE_OP][0xCD];
}

// ---- Execute loop ---------------------------------------------------------------------

enum class Phase { Plain, Dma, Done };

// Instructions while cycles remain; a program that enables the DMA moves
// the loop to the DMA phase.
Phase run_plain() {
  if (z180_cycles_left <= 0) return Phase::Done;
  z180_run_instructions();
  return dma_enabled() ? Phase::Dma : Phase::Done;
}

// Burst mode moves the block before the next instruction; otherwise each
// instruction (run even with no cycles left) is followed by one step of
// each channel.
Phase run_dma() {
  const uint8_t* io = z180_ctx.io;
  if ((io[Z180_DSTAT] & Z180_DSTAT_DE0) && (io[Z180_DMODE] & Z180_DMODE_MMOD)) {
    z180_dma0();
    return Phase::Plain;
  }
  do {
    z180_run_one();
    z180_dma0();
    z180_dma1();
    if (!dma_enabled()) return Phase::Plain;
  } while (z180_cycles_left > 0);
  return Phase::Done;
}

// ---- Registers by number -----------------------------------------------------------

constexpr z180_cell z180_context::*kCells[] = {
    &z180_context::pc,  &z180_context::sp,  &z180_context::af,  &z180_context::bc,
    &z180_context::de,  &z180_context::hl,  &z180_context::ix,  &z180_context::iy,
    &z180_context::af2, &z180_context::bc2, &z180_context::de2, &z180_context::hl2,
};

bool register_value(int n, int64_t& out) {
  const z180_context& c = z180_ctx;
  if (n >= Z180_PC && n <= Z180_HL2) {
    out = (c.*kCells[n - Z180_PC]).w;
    return true;
  }
  if (n >= Z180_DAISY0 && n < Z180_DAISY0 + 4) {
    out = c.daisy_state[n - Z180_DAISY0];
    return true;
  }
  if (n >= Z180_IO && n < Z180_IO + 64) {
    out = c.io[n - Z180_IO];
    return true;
  }
  switch (n) {
    case Z180_R: out = (c.r & 0x7F) | (c.r_bit7 & 0x80); return true;
    case Z180_I: out = c.i; return true;
    case Z180_IM: out = c.im; return true;
    case Z180_IFF1: out = c.iff1; return true;
    case Z180_IFF2: out = c.iff2; return true;
    case Z180_HALT: out = c.halt; return true;
    case Z180_IO_LINES: out = c.io_lines; return true;
    default: return false;
  }
}

void set_register(int n, int64_t value) {
  z180_context& c = z180_ctx;
  const auto b = static_cast<uint8_t>(value);
  if (n >= Z180_PC && n <= Z180_HL2) {
    (c.*kCells[n - Z180_PC]).w = static_cast<uint16_t>(value);
    return;
  }
  if (n >= Z180_DAISY0 && n < Z180_DAISY0 + 4) {
    c.daisy_state[n - Z180_DAISY0] = b;
    return;
  }
  if (n >= Z180_IO && n < Z180_IO + 64) {
    // A raw store: no masks, latches or port access; the page bases follow
    // CBR, BBR and CBAR.
    const int a = n - Z180_IO;
    c.io[a] = b;
    if (a == Z180_CBR || a == Z180_BBR || a == Z180_CBAR) z180_mmu_update();
    return;
  }
  switch (n) {
    case Z180_R:
      c.r = b;
      c.r_bit7 = b & 0x80;
      return;
    case Z180_I: c.i = b; return;
    case Z180_IM: c.im = b; return;
    case Z180_IFF1: c.iff1 = b; return;
    case Z180_IFF2: c.iff2 = b; return;
    case Z180_HALT: c.halt = b; return;
    case Z180_IO_LINES:
      c.io_lines = (c.io_lines & ~Z180_IO_LINES_WRITABLE) | (static_cast<uint32_t>(value) & Z180_IO_LINES_WRITABLE);
      return;
    default: return;
  }
}

// Internal registers after reset; the rest are 0. The channel 1 reload
// registers reset to 0, not to 0xFF as those of channel 0 do.
void reset_io_registers() {
  uint8_t* io = z180_ctx.io;
  io[Z180_CNTLA0] = 0x10;
  io[Z180_CNTLA1] = 0x10;
  io[Z180_CNTLB0] = 0x07;
  io[Z180_CNTLB1] = 0x07;
  io[Z180_CNTR] = 0x07;
  io[Z180_RLDR0L] = 0xFF;
  io[Z180_RLDR0H] = 0xFF;
  io[0x1E] = 0x7F;
  io[Z180_DSTAT] = 0x30;  // DWE1 and DWE0 read 1
  io[Z180_ITC] = 0x01;
  io[Z180_RCR] = 0xC0;
  io[Z180_CBAR] = 0xF0;  // with CBR = BBR = 0 every page maps to itself
}

}  // namespace

// ---- Interrupts ---------------------------------------------------------------------------

void z180_take_interrupt(int line) {
  z180_context& c = z180_ctx;
  if (!c.iff1) return;  // the line's state waits for EI or RETN
  c.prev_pc = kNoPrevPc;
  leave_halt();
  c.iff1 = c.iff2 = 0;
  if (line == Z180_INT0) accept_int0();
  else accept_internal(line);
}

// Any state but 0, including hold, asserts a line. The NMI acts on a change
// to an asserted state; a maskable line is tried at once and stays in its
// state for EI and RETN to find.
void z180_set_irq_line(int line, int state) {
  z180_context& c = z180_ctx;
  const auto s = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    if (s == c.nmi_state) return;
    c.nmi_state = s;
    if (s) accept_nmi();
    return;
  }
  if (line < Z180_INT0 || line > Z180_PRT0) return;
  c.irq_state[line] = s;
  if (s) z180_take_interrupt(line);
}

int z180_pending_line() {
  const uint8_t* s = z180_ctx.irq_state;
  if (s[Z180_INT0]) return Z180_INT0;
  if (s[Z180_INT1]) return Z180_INT1;
  if (s[Z180_INT2]) return Z180_INT2;
  return -1;
}

// ---- Entries ---------------------------------------------------------------------------------

void z180_reset() {
  z180_context& c = z180_ctx;
  c = z180_context{};  // also clears the callback, the owed cycles and the line states
  c.af.l = z180::ZF;
  c.ix.w = 0xFFFF;
  c.iy.w = 0xFFFF;
  reset_io_registers();
  z180_mmu_update();
  cpu_core_register(CPU_CORE_Z180, &z180_info);
}

// The flag tables are constants and nothing else is allocated.
void z180_exit() {}

int z180_execute(int cycles) {
  z180_cycles_left = cycles - z180_ctx.extra_cycles;
  z180_ctx.extra_cycles = 0;
  Phase phase = dma_enabled() ? Phase::Dma : Phase::Plain;
  while (phase != Phase::Done) phase = phase == Phase::Plain ? run_plain() : run_dma();
  // Interrupts accepted during the run are charged at its end.
  z180_cycles_left -= z180_ctx.extra_cycles;
  z180_ctx.extra_cycles = 0;
  return cycles - z180_cycles_left;
}

// Burnt time counts as 3-cycle refresh steps.
void z180_burn(int cycles) {
  if (cycles <= 0) return;
  const int n = (cycles + 2) / 3;
  z180_ctx.r = static_cast<uint8_t>(z180_ctx.r + n);
  z180_cycles_left -= 3 * n;
}

void z180_get_context(void* destination) { cpu_context_copy_out<z180_ctx>(destination); }
void z180_set_context(const void* source) { cpu_context_copy_in<z180_ctx>(source); }

void z180_set_info(uint32_t code, const cpu_info_value* value) {
  if (!value) return;
  const int64_t v = value->i;
  if (code >= CPU_INFO_REGISTER + Z180_PC && code <= CPU_INFO_REGISTER + Z180_IO_LINES) {
    set_register(static_cast<int>(code - CPU_INFO_REGISTER), v);
    return;
  }
  if (cpu_set_info_cycle_table(code, value, z180_cycles, z180_default_cycles, Z180_TABLE_COUNT)) return;
  switch (code) {
    case CPU_INFO_SP: set_register(Z180_SP, v); return;
    case CPU_INFO_PC: set_register(Z180_PC, v); return;
    case CPU_INFO_INPUT_STATE + Z180_INT0:
    case CPU_INFO_INPUT_STATE + Z180_INT1:
    case CPU_INFO_INPUT_STATE + Z180_INT2:
    case CPU_INFO_INPUT_STATE + Z180_PRT0:
      z180_set_irq_line(static_cast<int>(code - CPU_INFO_INPUT_STATE), static_cast<int>(v));
      return;
    case CPU_INFO_NMI_STATE: z180_set_irq_line(CPU_INPUT_LINE_NMI, static_cast<int>(v)); return;
    case CPU_INFO_IRQ_CALLBACK: z180_ctx.irq_callback = value->irq_callback; return;
    default: return;
  }
}

namespace {

constexpr cpu_core_entries kEntries = {&z180_set_info, &z180_get_context, &z180_set_context,
                                       stub_noop,  // nothing to set up before reset
                                       &z180_reset,    &z180_exit,        &z180_execute,     &z180_burn};

}  // namespace

void z180_info(uint32_t code, cpu_info_value* value) {
  if (!value) return;
  if (code >= CPU_INFO_REGISTER + Z180_PC && code <= CPU_INFO_REGISTER + Z180_IO_LINES) {
    int64_t r;
    if (register_value(static_cast<int>(code - CPU_INFO_REGISTER), r)) value->i = r;
    return;
  }
  if (cpu_info_answer_cycle_tables(code, value, z180_cycles, Z180_TABLE_COUNT)) return;
  const z180_context& c = z180_ctx;
  const cpu_core_live live = {c.sp.d, c.pc.d, c.prev_pc & 0xFFFF, c.irq_callback, &z180_cycles_left};
  if (cpu_info_answer_entries(code, value, kEntries) || cpu_info_answer_live(code, value, live)) return;
  switch (code) {
    case CPU_INFO_CONTEXT_SIZE: value->i = sizeof(z180_context); return;
    case CPU_INFO_INPUT_LINES: value->i = 1; return;
    case CPU_INFO_DEFAULT_IRQ_VECTOR: value->i = 0xFF; return;
    case CPU_INFO_ENDIANNESS: value->i = 0; return;
    case CPU_INFO_CLOCK_DIVIDER: value->i = 1; return;
    case CPU_INFO_MIN_INSTR_BYTES: value->i = 1; return;
    case CPU_INFO_MAX_INSTR_BYTES: value->i = 4; return;
    case CPU_INFO_MIN_CYCLES: value->i = 1; return;
    case CPU_INFO_MAX_CYCLES: value->i = 16; return;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM: value->i = 8; return;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_DATA: value->i = 0; return;
    case CPU_INFO_DATA_WIDTH + CPU_SPACE_IO: value->i = 8; return;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM: value->i = 20; return;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_DATA: value->i = 0; return;
    case CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO: value->i = 16; return;
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_PROGRAM:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_DATA:
    case CPU_INFO_ADDR_SHIFT + CPU_SPACE_IO: value->i = 0; return;
    case CPU_INFO_INPUT_STATE + Z180_INT0:
    case CPU_INFO_INPUT_STATE + Z180_INT1:
    case CPU_INFO_INPUT_STATE + Z180_INT2: value->i = c.irq_state[code - CPU_INFO_INPUT_STATE]; return;
    case CPU_INFO_NMI_STATE: value->i = c.nmi_state; return;
    default: return;  // no texts
  }
}
