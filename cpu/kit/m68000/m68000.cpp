// 68000 family: info and set-info codes, reset, the execute loop, exception
// processing and interrupts.
#include "cpu/kit/m68000/m68000.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cpu/kit/frame.h"
#include "cpu/kit/m68000/m68k_private.h"

namespace m68k {

cpu_loop::Watch<LoopState> loop;

namespace {

// One active context per model.
m68k_context contexts[3];

// Set while an address error is being processed: a second one halts the
// processor, as a double bus fault does.
bool in_group0 = false;
// Set while the acknowledge callback runs, so that a line it changes does
// not start another interrupt inside this one.
bool in_acknowledge = false;

void push_frame(m68k_context& c, uint32_t old_sr, uint32_t vector, uint32_t pc) {
  if (is_020(c)) push16(c, vector << 2);  // format 0
  push32(c, pc);
  push16(c, old_sr);
}

// Enters supervisor state with tracing off; returns the SR before.
uint32_t enter_supervisor(m68k_context& c) {
  const uint32_t old_sr = get_sr(c);
  set_sr(c, (old_sr | 0x2000) & ~0xC000u);
  c.trace_pending = 0;
  return old_sr;
}

// Loads PC from the vector; exception processing ends with the prefetch at
// the handler, and on the 68000 an odd handler address faults there (not
// inside an instruction). Callers have charged the exception's time, of
// which the two prefetch reads (8 clocks) are then not spent.
void jump_vector(m68k_context& c, uint32_t vector) {
  c.pc = read32(c, c.vbr + vector * 4);
  if ((c.pc & 1) && !is_020(c)) [[unlikely]]
    address_error(c, c.pc, true, true, 8, false);
}

}  // namespace

// The level the three priority inputs encode: the highest line asserted.
void update_pending_level(m68k_context& c) {
  int level = 0;
  for (int line = 7; line >= 1; --line) {
    if (c.line_state[line] != CPU_LINE_CLEAR) {
      level = line;
      break;
    }
  }
  c.pending_level = level;
}

namespace {

void take_interrupt(m68k_context& c, int level) {
  loop.spoil();  // the acknowledge callback
  c.stopped = 0;
  uint32_t vector = VEC_AUTOVECTOR_BASE + static_cast<uint32_t>(level);
  if (c.irq_callback) {
    in_acknowledge = true;
    const int v = c.irq_callback(level);
    in_acknowledge = false;
    if (v == M68K_INT_ACK_SPURIOUS)
      vector = VEC_SPURIOUS;
    else if (v != M68K_INT_ACK_AUTOVECTOR)
      vector = static_cast<uint32_t>(v) & 0xFF;
  } else {
    // Autovectored: the request is withdrawn once it is taken.
    c.line_state[level] = CPU_LINE_CLEAR;
  }
  // The acknowledge may have changed the lines: the inputs are read again.
  update_pending_level(c);
  if (level == 7) c.nmi_taken = 1;
  const uint32_t old_sr = enter_supervisor(c);
  c.int_mask = static_cast<uint32_t>(level);
  push_frame(c, old_sr, vector, c.pc);
  if (c.m) {
    // 68020 with the master stack: the interrupt stack gets a throwaway frame.
    const uint32_t sr = get_sr(c);
    set_sr(c, sr & ~0x1000u);
    push16(c, 0x1000 | (vector << 2));
    push32(c, c.pc);
    push16(c, sr);
  }
  charge(c, cyc(c, CYC_INTERRUPT, CYC_020_INTERRUPT));
  jump_vector(c, vector);
}

}  // namespace

uint32_t get_sr(const m68k_context& c) {
  return (c.trace << 15) | (c.trace0 << 14) | (c.s << 13) | (c.m << 12) | (c.int_mask << 8) | get_ccr(c);
}

void set_sr(m68k_context& c, uint32_t sr) {
  sr &= is_020(c) ? 0xF71Fu : 0xA71Fu;
  if (c.s)
    (c.m ? c.msp : c.isp) = c.a[7];
  else
    c.usp = c.a[7];
  c.trace = (sr >> 15) & 1;
  c.trace0 = (sr >> 14) & 1;
  c.s = (sr >> 13) & 1;
  c.m = (sr >> 12) & 1;
  c.int_mask = (sr >> 8) & 7;
  set_ccr(c, sr);
  c.a[7] = c.s ? (c.m ? c.msp : c.isp) : c.usp;
}

void exception(m68k_context& c, uint32_t vector, uint32_t pc, int cycles) {
  const uint32_t old_sr = enter_supervisor(c);
  push_frame(c, old_sr, vector, pc);
  charge(c, cycles);
  jump_vector(c, vector);
}

void exception_format2(m68k_context& c, uint32_t vector, uint32_t pc, uint32_t fault_pc, int cycles) {
  if (!is_020(c)) {
    exception(c, vector, pc, cycles);
    return;
  }
  const uint32_t old_sr = enter_supervisor(c);
  push32(c, fault_pc);
  push16(c, 0x2000 | (vector << 2));
  push32(c, pc);
  push16(c, old_sr);
  charge(c, cycles);
  jump_vector(c, vector);
}

void illegal(m68k_context& c, uint32_t op) {
  const uint32_t vector = (op >> 12) == 0xA ? VEC_LINE_A : (op >> 12) == 0xF ? VEC_LINE_F : VEC_ILLEGAL;
  exception(c, vector, c.prev_pc, trap_cycles(c));
}

void privilege_violation(m68k_context& c) { exception(c, VEC_PRIVILEGE, c.prev_pc, trap_cycles(c)); }

namespace {

// Group-0 exception processing (address and bus errors): the long frame,
// then the handler; a second one before the first has stacked its frame is
// a double fault and halts the processor. Throws bus_abort.
[[noreturn]] void group0_exception(m68k_context& c, uint32_t vector, uint32_t address, bool read, bool program,
                                   int refund, bool in_instruction) {
  if (in_group0) {
    c.stopped = 2;  // double fault: the processor halts
    throw bus_abort{};
  }
  in_group0 = true;
  c.icount += refund;
  const uint32_t fc = (c.s ? 4u : 0u) | (program ? 2u : 1u);
  const uint32_t old_sr = enter_supervisor(c);
  try {
    if (!is_020(c)) {
      // Group-0 frame, from the new stack pointer up: status word (R/W,
      // I/N, function code), access address, instruction register, SR, PC.
      push32(c, c.pc);
      push16(c, old_sr);
      push16(c, c.ir);
      push32(c, address);
      push16(c, (read ? 0x10u : 0u) | (in_instruction ? 0u : 0x08u) | fc);
    } else {
      // Short bus-cycle fault frame (format A).
      for (int i = 0; i < 4; ++i) push16(c, 0);  // internal, data output buffer
      push32(c, address);                        // data cycle fault address
      push16(c, 0);                              // pipe stage B
      push16(c, 0);                              // pipe stage C
      push16(c, (read ? 0x40u : 0u) | fc);       // special status word
      push16(c, 0);                              // internal
      push16(c, 0xA000 | (vector << 2));
      push32(c, c.pc);
      push16(c, old_sr);
    }
    charge(c, CYC_ADDRESS_ERROR);  // a bus error takes as long
    jump_vector(c, vector);
  } catch (bus_abort&) {
    in_group0 = false;
    throw;
  }
  in_group0 = false;
  throw bus_abort{};
}

}  // namespace

void address_error(m68k_context& c, uint32_t address, bool read, bool program, int refund, bool in_instruction) {
  group0_exception(c, VEC_ADDRESS_ERROR, address, read, program, refund, in_instruction);
}

void bus_error(m68k_context& c, uint32_t address, bool read, bool program, bool in_instruction) {
  c.bus_fault = 0;  // this bus cycle takes it
  group0_exception(c, VEC_BUS_ERROR, address, read, program, 0, in_instruction);
}

void operand_address_error(m68k_context& c, uint32_t mode, uint32_t reg, int sz, bool timed, bool writes) {
  // A long -(An) operand is reached low word first: that is where it faults.
  const uint32_t address = mode == 4 ? c.a[reg] - 2 : c.a[reg];
  // A timed decode has charged the address with its access; otherwise the
  // predecrement's two clocks are spent (MOVE's destination has none).
  if (!timed && mode == 4 && !writes) charge(c, 2);
  address_error(c, address, !writes, false, timed ? (sz == 4 ? 8 : 4) : 0);
}

void branch_address_error(m68k_context& c, uint32_t target, int elapsed) {
  c.pc = target;  // the frame holds the target the prefetch was going to read
  charge(c, elapsed);
  address_error(c, target, true, true, 0);
}

bool check_interrupts(m68k_context& c) {
  const int level = c.pending_level;
  if (level == 0 || c.stopped == 2) return false;
  if (level == 7 ? c.nmi_taken != 0 : level <= static_cast<int>(c.int_mask)) return false;
  take_interrupt(c, level);
  return true;
}

namespace {

// ---- Execute loop -------------------------------------------------------------

void run(m68k_context& c, const handler* table) {
  while (c.icount > 0) {
    // A pending level at or below the mask (other than an NMI not yet
    // taken) waits without a call.
    if (interrupt_due(c) && check_interrupts(c)) continue;
    if (c.stopped) {
      c.icount = 0;  // STOP waits for an interrupt; a halted chip does nothing
      break;
    }
    // BERR raised outside an access faults the next one: this fetch.
    if (c.bus_fault) [[unlikely]]
      bus_error(c, c.pc, true, true);
    c.prev_pc = c.pc;
    c.trace_pending = c.trace;
    c.ir = fetch16(c);
    table[c.ir](c, c.ir);
    if (c.trace_pending) {
      c.trace_pending = 0;
      exception_format2(c, VEC_TRACE, c.pc, c.prev_pc, cyc(c, CYC_TRAP, CYC_020_TRACE));
    }
  }
}

// The slices asked for the next call of each model (M68K_INFO_SLICES) and
// the slice the running call of each is in.
int requested_slices[3] = {1, 1, 1};
int slice_index[3] = {};

// One slice: what a call of its own runs (a slice the idle port ended, only
// the cycles it ran).
int run_slice(m68k_context& c, const handler* table, int cycles) {
  c.icount = cycles;
  c.idle_cut = 0;
  loop.reset();
  do {
    try {
      run(c, table);
    } catch (bus_abort&) {
    }
  } while (c.icount > 0 && c.stopped == 0);
  if (c.stopped && c.icount > 0) c.icount = 0;
  loop.reset();  // a call made from a handler leaves the outer call's watch unarmed
  const int cut = c.idle_cut;
  c.idle_cut = 0;
  return cycles - c.icount - cut;
}

LoopState state_of(const m68k_context& c) {
  LoopState s;
  std::memcpy(s.bytes, &c, sizeof s.bytes);
  return s;
}

int execute_context(m68k_context& c, int cycles) {
  static const handler* const tables[2] = {opcode_table(M68K_MODEL_68000), opcode_table(M68K_MODEL_68020)};
  const handler* table = tables[is_020(c)];
  const int model = c.model;
  const int slices = requested_slices[model];
  requested_slices[model] = 1;
  // Slices repeated: watched when there are later ones to pass over.
  const bool watch = slices > 1 && cpu_loop::enabled;
  c.in_execute = 1;
  int64_t run = 0;
  for (int s = 0; s < slices; ++s) {
    slice_index[model] = s;
    LoopState start;
    if (watch) {
      start = state_of(c);
      loop.begin_slice();
    }
    const int ran = run_slice(c, table, cycles);
    run += ran;
    if (watch && loop.slice_clean() && state_of(c) == start) {
      // Nothing outside runs between the slices: the later ones start where
      // this one did and run as it ran.
      const int later = slices - s - 1;
      run += int64_t{later} * ran;
      cpu_loop::turns_passed += static_cast<uint64_t>(later);
      break;
    }
  }
  // A call made from a handler: the outer slice reached a handler already.
  loop.spoil();
  slice_index[model] = 0;
  c.in_execute = 0;
  return static_cast<int>(std::clamp<int64_t>(run, INT32_MIN, INT32_MAX));
}

// Runs one piece of exception processing outside the execute loop.
template <typename F>
void guarded(m68k_context& c, F f) {
  try {
    f();
  } catch (bus_abort&) {
  }
  (void)c;
}

void reset_context(m68k_context& c) {
  c.trace = c.trace0 = 0;
  c.m = 0;
  c.s = 1;
  c.int_mask = 7;
  c.vbr = 0;
  c.cacr = 0;
  c.stopped = 0;
  c.nmi_taken = 0;
  c.trace_pending = 0;
  c.bus_fault = 0;
  guarded(c, [&] {
    c.a[7] = c.isp = read32(c, 0);
    c.pc = read32(c, 4);
  });
  c.prev_pc = c.pc;
}

void set_line(m68k_context& c, int line, int state) {
  if (line == M68K_LINE_BUS_ERROR) {
    // BERR: the bus cycle it is asserted in (or the next one) faults.
    if (state != CPU_LINE_CLEAR && c.bus_error_line == CPU_LINE_CLEAR && c.stopped != 2) c.bus_fault = 1;
    c.bus_error_line = state;
    return;
  }
  if (line == CPU_INPUT_LINE_NMI) line = 7;
  if (line < 0 || line > 7) return;
  const int before = c.line_state[line];
  c.line_state[line] = state;
  // Level 7 is taken once for each rising edge.
  if (line == 7 && before == CPU_LINE_CLEAR && state != CPU_LINE_CLEAR) c.nmi_taken = 0;
  update_pending_level(c);
  // Taken at once unless an instruction is running (the loop takes it
  // before the next one).
  if (c.pending_level && !c.in_execute && !in_acknowledge) guarded(c, [&] { check_interrupts(c); });
}

uint32_t& stack_slot(m68k_context& c, int which) {
  // which: 0 USP, 1 ISP, 2 MSP; the active one lives in A7.
  const int active = c.s ? (c.m ? 2 : 1) : 0;
  if (which == active) return c.a[7];
  return which == 0 ? c.usp : which == 1 ? c.isp : c.msp;
}

int64_t get_register(m68k_context& c, int n) {
  if (n >= M68K_REG_D0 && n < M68K_REG_D0 + 8) return c.d[n - M68K_REG_D0];
  if (n >= M68K_REG_A0 && n < M68K_REG_A0 + 8) return c.a[n - M68K_REG_A0];
  switch (n) {
    case M68K_REG_PC: return c.pc;
    case M68K_REG_SP: return c.a[7];
    case M68K_REG_ISP: return stack_slot(c, 1);
    case M68K_REG_USP: return stack_slot(c, 0);
    case M68K_REG_MSP: return stack_slot(c, 2);
    case M68K_REG_SR: return get_sr(c);
    case M68K_REG_VBR: return c.vbr;
    case M68K_REG_SFC: return c.sfc;
    case M68K_REG_DFC: return c.dfc;
    case M68K_REG_CACR: return c.cacr;
    case M68K_REG_CAAR: return c.caar;
    case M68K_REG_PREF_ADDR: return c.prev_pc;
    case M68K_REG_IR: return c.ir;
    default: return 0;
  }
}

void set_register(m68k_context& c, int n, uint32_t v) {
  if (n >= M68K_REG_D0 && n < M68K_REG_D0 + 8) {
    c.d[n - M68K_REG_D0] = v;
    return;
  }
  if (n >= M68K_REG_A0 && n < M68K_REG_A0 + 8) {
    c.a[n - M68K_REG_A0] = v;
    return;
  }
  switch (n) {
    case M68K_REG_PC: c.pc = v; break;
    case M68K_REG_SP: c.a[7] = v; break;
    case M68K_REG_ISP: stack_slot(c, 1) = v; break;
    case M68K_REG_USP: stack_slot(c, 0) = v; break;
    case M68K_REG_MSP: stack_slot(c, 2) = v; break;
    case M68K_REG_SR: set_sr(c, v); break;
    case M68K_REG_VBR: c.vbr = v; break;
    case M68K_REG_SFC: c.sfc = v & 7; break;
    case M68K_REG_DFC: c.dfc = v & 7; break;
    case M68K_REG_CACR: c.cacr = v & 0x0F; break;
    case M68K_REG_CAAR: c.caar = v; break;
    default: break;
  }
}

void register_text(m68k_context& c, int n, char* out, size_t size) {
  static const char* const names[M68K_REG_COUNT] = {
      nullptr, "PC", "SP", "ISP", "USP", "MSP", "SR", "VBR", "SFC", "DFC", "CACR", "CAAR", "PPC", "IR",
      "D0",    "D1", "D2", "D3",  "D4",  "D5",  "D6", "D7",  "A0",  "A1",  "A2",   "A3",   "A4",  "A5",
      "A6",    "A7"};
  if (n <= 0 || n >= M68K_REG_COUNT) {
    out[0] = '\0';
    return;
  }
  const uint32_t v = static_cast<uint32_t>(get_register(c, n));
  if (n == M68K_REG_SR || n == M68K_REG_IR)
    std::snprintf(out, size, "%s:%04X", names[n], v & 0xFFFF);
  else if (n == M68K_REG_PC && c.model != M68K_MODEL_68020)
    std::snprintf(out, size, "%s:%06X", names[n], v & 0xFFFFFF);
  else
    std::snprintf(out, size, "%s:%08X", names[n], v);
}

// ---- Per-model entry points ----------------------------------------------------

template <int Model>
struct entry {
  static constexpr m68k_context& ctx() { return contexts[Model]; }

  static int64_t get_register(int n) { return m68k::get_register(ctx(), n); }
  static void set_register(int n, int64_t value) { m68k::set_register(ctx(), n, static_cast<uint32_t>(value)); }
  static int line_state(int line) {
    const m68k_context& c = ctx();
    if (line == CPU_INPUT_LINE_NMI) line = 7;
    return line >= 0 && line <= 7 ? c.line_state[line] : line == M68K_LINE_BUS_ERROR ? c.bus_error_line : 0;
  }
  static void set_line(int line, int state) { m68k::set_line(ctx(), line, state); }
  static void register_text(int n, char* text, size_t size) { m68k::register_text(ctx(), n, text, size); }
  // T S mask X N Z V C
  static void flags_text(char* text) {
    const uint32_t sr = get_sr(ctx());
    cpu_kit_flag_letters(text, "TS XNZVC",
                         {(sr & 0x8000) != 0, (sr & 0x2000) != 0, false, (sr & 0x10) != 0, (sr & 0x08) != 0,
                          (sr & 0x04) != 0, (sr & 0x02) != 0, (sr & 0x01) != 0});
    text[2] = static_cast<char>('0' + ((sr >> 8) & 7));
  }
  static void get_context(void* dst) {
    if (dst) std::memcpy(dst, &ctx(), sizeof(m68k_context));
  }
  static void set_context(const void* src) {
    if (src) std::memcpy(&ctx(), src, sizeof(m68k_context));
  }
  static void init(int, int, const void*, cpu_irq_callback cb) {
    m68k_context& c = ctx();
    std::memset(&c, 0, sizeof c);
    c.model = Model;
    c.addr_mask = Model == M68K_MODEL_68020 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    c.s = 1;
    c.int_mask = 7;
    c.irq_callback = cb;
    opcode_table(Model);
    cpu_core_register(CPU_CORE_M68000, Model == M68K_MODEL_68000   ? &::m68000_info
                                       : Model == M68K_MODEL_68020 ? &::m68020_info
                                                                   : &::m68ec020_info);
  }
  static void reset() { reset_context(ctx()); }
  static int execute(int cycles) {
    m68k_context& c = ctx();
    // A context loaded from another model's buffer keeps its own model.
    c.model = Model;
    return execute_context(c, cycles);
  }
  static void burn(int cycles) { ctx().icount -= cycles; }
  static void set_info(uint32_t code, const cpu_info_value* value);
  static bool own_info(uint32_t code, cpu_info_value* value) {
    if (code != M68K_INFO_SLICE) return false;
    value->i = slice_index[Model];
    return true;
  }
};

template <int Model>
constexpr bool wide = Model != M68K_MODEL_68000;

template <int Model>
constinit const cpu_kit_core record = {
    .state = {&entry<Model>::get_register, &entry<Model>::set_register, &entry<Model>::line_state,
              &entry<Model>::set_line, &entry<Model>::register_text, &entry<Model>::flags_text, M68K_REG_PC,
              M68K_REG_SP, &contexts[Model].irq_callback, &contexts[Model].icount,
              Model == M68K_MODEL_68000 ? "68000" : Model == M68K_MODEL_68020 ? "68020" : "68EC020", "Motorola 68K",
              "1.0", "cpu/kit/m68000/m68000.cpp", "mirl 68000 family interpreter", M68K_REG_COUNT},
    .facts = {
        .context_size = sizeof(m68k_context),
        .input_lines = 8,
        .default_irq_vector = M68K_INT_ACK_AUTOVECTOR,
        .big_endian = 1,
        .min_instr_bytes = 2,
        .max_instr_bytes = wide<Model> ? 22 : 10,
        .min_cycles = wide<Model> ? 2 : 4,
        .max_cycles = wide<Model> ? 518 : 158,  // RESET, DIVS
        .data_width = {wide<Model> ? 32 : 16, 0, 0},
        .addr_width = {Model == M68K_MODEL_68020 ? 32 : 24, 0, 0},
    },
    .entries = {&entry<Model>::set_info, &entry<Model>::get_context, &entry<Model>::set_context,
                &entry<Model>::init, &entry<Model>::reset, &cpu_kit_no_exit, &entry<Model>::execute,
                &entry<Model>::burn},
    .prev_pc = []() -> int64_t { return contexts[Model].prev_pc; },
    .own = &entry<Model>::own_info,
};

template <int Model>
void entry<Model>::set_info(uint32_t code, const cpu_info_value* value) {
  if (code == M68K_INFO_SLICES) {
    requested_slices[Model] = value && value->i >= 1 && value->i <= INT32_MAX ? static_cast<int>(value->i) : 1;
    return;
  }
  if (code == M68K_INFO_IDLE_PORT) {
    m68k_context& c = ctx();
    c.idle_port_on = value && value->i >= 0;
    c.idle_port = c.idle_port_on ? static_cast<uint32_t>(value->i) & c.addr_mask : 0;
    return;
  }
  cpu_kit_set_info<record<Model>>(code, value);
}

}  // namespace

}  // namespace m68k

void m68000_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, m68k::record<M68K_MODEL_68000>); }
void m68020_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, m68k::record<M68K_MODEL_68020>); }
void m68ec020_info(uint32_t code, cpu_info_value* value) {
  cpu_kit_info(code, value, m68k::record<M68K_MODEL_68EC020>);
}
