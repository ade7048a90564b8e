// The 6809/HD6309 execute loop: interrupt entry, decoding of the three opcode
// pages, addressing modes and the instructions.
#include <cstdint>

#include "cpu/kit/m6809/alu.h"
#include "cpu/kit/m6809/core.h"

namespace m6809_core {

Core m6809_cpu;
Core hd6309_cpu;

// ---- Registers by transfer code (TFR, EXG and the HD6309 register ops) ---------------

namespace {

// Transfer codes 0-7 name 16-bit registers, 8-15 8-bit ones.
bool is_16bit_code(int code) { return code < 8; }

}  // namespace

uint16_t Core::read_reg(int code) const {
  const m6809_context& r = c;
  switch (code) {
    case 0x0: return d_of(r);
    case 0x1: return r.x;
    case 0x2: return r.y;
    case 0x3: return r.u;
    case 0x4: return r.s;
    case 0x5: return r.pc;
    case 0x6: return r.hd6309 ? w_of(r) : 0xFFFF;
    case 0x7: return r.hd6309 ? r.v : 0xFFFF;
    case 0x8: return r.a;
    case 0x9: return r.b;
    case 0xA: return r.cc;
    case 0xB: return r.dp;
    case 0xE: return r.hd6309 ? r.e : 0xFF;
    case 0xF: return r.hd6309 ? r.f : 0xFF;
    default: return r.hd6309 ? 0 : 0xFF;  // the HD6309 zero register
  }
}

void Core::write_reg(int code, uint16_t v) {
  m6809_context& r = c;
  const auto lo = static_cast<uint8_t>(v);
  switch (code) {
    case 0x0: set_d(r, v); break;
    case 0x1: r.x = v; break;
    case 0x2: r.y = v; break;
    case 0x3: r.u = v; break;
    case 0x4: r.s = v; r.nmi_armed = 1; break;
    case 0x5: r.pc = v; break;
    case 0x6: if (r.hd6309) set_w(r, v); break;
    case 0x7: if (r.hd6309) r.v = v; break;
    case 0x8: r.a = lo; break;
    case 0x9: r.b = lo; break;
    case 0xA: r.cc = lo; break;
    case 0xB: r.dp = lo; break;
    case 0xE: if (r.hd6309) r.e = lo; break;
    case 0xF: if (r.hd6309) r.f = lo; break;
    default: break;
  }
}

namespace {

// A register read for a transfer into a register of `dest_code`: an 8-bit
// source moved into a 16-bit register reads 0xFF in its high byte.
uint16_t transfer_value(const Core& k, int src, int dest) {
  uint16_t v = k.read_reg(src);
  if (!is_16bit_code(src) && is_16bit_code(dest)) v = static_cast<uint16_t>(0xFF00 | (v & 0xFF));
  return v;
}

}  // namespace

// ---- Indexed addressing --------------------------------------------------------

namespace {

// The address of indexed mode `m` (the postbyte's low four bits) on the
// register `reg`, before any indirection. The HD6309's E, F and W offsets
// (modes 7, A and E) are plain ,R on the 6809, as is mode F.
[[gnu::always_inline]] inline uint16_t indexed_address(m6809_context& r, unsigned m, uint16_t* reg, bool h) {
  switch (m) {
    case 0x0: return (*reg)++;  // ,R+
    case 0x1: {                 // ,R++
      const uint16_t ea = *reg;
      *reg = static_cast<uint16_t>(*reg + 2);
      return ea;
    }
    case 0x2: return --(*reg);  // ,-R
    case 0x3: *reg = static_cast<uint16_t>(*reg - 2); return *reg;  // ,--R
    case 0x5: return static_cast<uint16_t>(*reg + static_cast<int8_t>(r.b));
    case 0x6: return static_cast<uint16_t>(*reg + static_cast<int8_t>(r.a));
    case 0x7: return h ? static_cast<uint16_t>(*reg + static_cast<int8_t>(r.e)) : *reg;
    case 0x8: return static_cast<uint16_t>(*reg + static_cast<int8_t>(arg8(r)));
    case 0x9: return static_cast<uint16_t>(*reg + arg16(r));
    case 0xA: return h ? static_cast<uint16_t>(*reg + static_cast<int8_t>(r.f)) : *reg;
    case 0xB: return static_cast<uint16_t>(*reg + d_of(r));
    case 0xC: {
      const auto off = static_cast<int8_t>(arg8(r));
      return static_cast<uint16_t>(r.pc + off);
    }
    case 0xD: {
      const uint16_t off = arg16(r);
      return static_cast<uint16_t>(r.pc + off);
    }
    case 0xE: return h ? static_cast<uint16_t>(*reg + w_of(r)) : *reg;
    default: return *reg;  // ,R (mode 4) and mode F
  }
}

}  // namespace

uint16_t Core::indexed() {
  m6809_context& r = c;
  const uint8_t post = arg8(r);
  icount -= (native() ? indexed_native : indexed_6809).v[post];
  uint16_t* reg;
  switch ((post >> 5) & 3) {
    case 0: reg = &r.x; break;
    case 1: reg = &r.y; break;
    case 2: reg = &r.u; break;
    default: reg = &r.s; break;
  }
  if (!(post & 0x80)) {  // 5-bit signed offset
    const int off = (post & 0x10) ? static_cast<int>(post & 0x1F) - 32 : (post & 0x0F);
    return static_cast<uint16_t>(*reg + off);
  }
  const bool h = r.hd6309;
  const unsigned mode = post & 0x1F;
  if (mode == 0x1F) return rd16(arg16(r));  // [n16]
  if (mode <= 0x0E) return indexed_address(r, mode, reg, h);
  // Indirect forms 0x0F-0x1E: the same effective address, then a word read
  // from it. The HD6309 W forms sit on the postbytes the 6809 has no use for
  // (0x8F, 0x90, 0xAF, 0xB0, 0xCF, 0xD0, 0xEF, 0xF0).
  if (h && (post == 0x8F || post == 0x90 || post == 0xAF || post == 0xB0 || post == 0xCF || post == 0xD0 ||
            post == 0xEF || post == 0xF0)) {
    uint16_t ea;
    uint16_t w = w_of(r);
    switch (post) {
      case 0x8F: case 0x90: ea = w; break;
      case 0xAF: case 0xB0: ea = static_cast<uint16_t>(w + arg16(r)); break;
      case 0xCF: case 0xD0: ea = w; set_w(r, static_cast<uint16_t>(w + 2)); break;
      default: w = static_cast<uint16_t>(w - 2); set_w(r, w); ea = w; break;
    }
    if (post & 0x10) ea = rd16(ea);
    return ea;
  }
  return rd16(indexed_address(r, post & 0x0F, reg, h));
}

// The address of a memory operand in the column's mode (bits 5-4 of the
// opcode): 1 direct, 2 indexed, 3 extended.
uint16_t Core::memory_operand(unsigned mode) {
  switch (mode) {
    case 1: return direct_ea(c);
    case 2: return indexed();
    default: return arg16(c);
  }
}

// ---- Interrupts -----------------------------------------------------------------

// Pushes PC, U, Y, X, DP, (F, E in native mode), B, A, CC: CC ends lowest.
void Core::push_entire(uint16_t& sp, bool nat) {
  m6809_context& r = c;
  push16(sp, r.pc);
  push16(sp, r.u);
  push16(sp, r.y);
  push16(sp, r.x);
  push8(sp, r.dp);
  if (nat) {
    push8(sp, r.f);
    push8(sp, r.e);
  }
  push8(sp, r.b);
  push8(sp, r.a);
  push8(sp, r.cc);
}

// Stacks the state (unless CWAI already did), masks and jumps through the
// vector.
void Core::interrupt_entry(uint16_t vector, uint8_t mask, bool entire) {
  m6809_context& r = c;
  if (r.wait == M6809_CWAI) {
    r.wait = M6809_RUNNING;
  } else {
    r.wait = M6809_RUNNING;
    if (entire) {
      r.cc |= CC_E;
      push_entire(r.s, native());
    } else {
      r.cc &= static_cast<uint8_t>(~CC_E);
      push16(r.s, r.pc);
      push8(r.s, r.cc);
    }
  }
  r.cc |= mask;
  r.pc = rd16(vector);
}

// Takes the NMI edge, then FIRQ, then IRQ when their masks allow. Returns
// whether one was taken. SYNC ends for any active line.
bool Core::take_interrupts() {
  m6809_context& r = c;
  if (r.nmi_pending && r.nmi_armed) {
    r.nmi_pending = 0;
    const bool cwai = r.wait == M6809_CWAI;
    interrupt_entry(VECTOR_NMI, CC_I | CC_F, true);
    icount -= cwai ? 7 : (native() ? 21 : 19);
    return true;
  }
  if (r.wait == M6809_SYNC && (r.firq_state || r.irq_state || r.nmi_pending)) r.wait = M6809_RUNNING;
  if (r.firq_state && !(r.cc & CC_F)) {
    const bool cwai = r.wait == M6809_CWAI;
    const bool entire = cwai || (r.hd6309 && (r.md & MD_FIRQ_ALL));
    if (r.irq_callback) r.irq_callback(M6809_FIRQ_LINE);
    interrupt_entry(VECTOR_FIRQ, CC_I | CC_F, entire);
    icount -= cwai ? 7 : entire ? (native() ? 21 : 19) : 10;
    return true;
  }
  if (r.irq_state && !(r.cc & CC_I)) {
    const bool cwai = r.wait == M6809_CWAI;
    if (r.irq_callback) r.irq_callback(M6809_IRQ_LINE);
    interrupt_entry(VECTOR_IRQ, CC_I, true);
    icount -= cwai ? 7 : (native() ? 21 : 19);
    return true;
  }
  return false;
}

void Core::check_interrupts() { take_interrupts(); }

bool Core::interrupt_due() const {
  const m6809_context& r = c;
  return (r.nmi_pending && r.nmi_armed) || (r.firq_state && !(r.cc & CC_F)) || (r.irq_state && !(r.cc & CC_I));
}

void Core::set_input_line(int line, int state) {
  m6809_context& r = c;
  const auto st = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    if (state != CPU_LINE_CLEAR && r.nmi_state == CPU_LINE_CLEAR) r.nmi_pending = 1;
    r.nmi_state = st;
    if (!r.nmi_armed) r.nmi_pending = 0;
  } else if (line == M6809_IRQ_LINE) {
    r.irq_state = st;
  } else if (line == M6809_FIRQ_LINE) {
    r.firq_state = st;
  } else {
    return;
  }
  // Between execute calls an unmasked line is taken at once, so that a pulse
  // (assert, then clear before the next slice) is seen. From inside an
  // instruction (a memory handler) it waits for the instruction's end.
  if (state != CPU_LINE_CLEAR && !in_execute) take_interrupts();
}

// HD6309 trap (illegal opcode or division by zero): entire state, vector 0xFFF0.
void Core::trap(uint8_t reason) {
  m6809_context& r = c;
  r.md = static_cast<uint8_t>((r.md & (MD_NATIVE | MD_FIRQ_ALL)) | reason);
  r.cc |= CC_E;
  push_entire(r.s, native());
  r.cc |= CC_I | CC_F;
  r.pc = rd16(VECTOR_TRAP);
  icount -= native() ? 22 : 20;
}

void Core::illegal() {
  if (c.hd6309) trap(MD_ILLEGAL);
  // The 6809 leaves undefined opcodes undefined; they are taken as no-ops.
}

void Core::reset() {
  m6809_context& r = c;
  r.dp = 0;
  r.cc = CC_I | CC_F;
  r.md = 0;
  r.wait = M6809_RUNNING;
  r.nmi_pending = 0;
  r.nmi_armed = 0;
  r.pc = rd16(VECTOR_RESET);
  r.prev_pc = r.pc;
}

int Core::execute(int cycles) {
  m6809_context& r = c;
  icount = cycles;
  in_execute = true;
  do {
    if (r.nmi_pending | r.firq_state | r.irq_state | r.wait) [[unlikely]] {
      take_interrupts();
      if (r.wait) {
        icount = 0;
        break;
      }
    }
    r.prev_pc = r.pc;
    step();
  } while (icount > 0);
  in_execute = false;
  return cycles - icount;
}

// ---- Decoding -----------------------------------------------------------------------

void Core::step() {
  m6809_context& r = c;
  const uint8_t op = cpumem_fetch_opcode8(r.pc++);
  icount -= tables().page[0][op];
  const unsigned lo = op & 0x0F;

  if (op < 0x80) {
    if (op >= 0x40 && op < 0x60) {  // inherent on A / B
      if (lo == 1 || lo == 2 || lo == 5 || lo == 0xB || lo == 0xE) return illegal();
      uint8_t& acc = op < 0x50 ? r.a : r.b;
      acc = rmw8(r, lo, acc);
      return;
    }
    if (op < 0x10 || op >= 0x60) {  // memory: direct, indexed, extended
      if (lo == 0x1 || lo == 0x2 || lo == 0x5 || lo == 0xB) {
        // HD6309 OIM, AIM, EIM, TIM: the immediate byte precedes the address.
        if (!r.hd6309) return illegal();
        const uint8_t imm = arg8(r);
        const uint16_t ea = op < 0x10 ? direct_ea(r) : op < 0x70 ? indexed() : arg16(r);
        uint8_t m = rd(ea);
        switch (lo) {
          case 0x1: m |= imm; break;
          case 0x2: m &= imm; break;
          case 0x5: m ^= imm; break;
          default: logic8(r, static_cast<uint8_t>(m & imm)); return;  // TIM
        }
        wr(ea, m);
        logic8(r, m);
        return;
      }
      const uint16_t ea = op < 0x10 ? direct_ea(r) : op < 0x70 ? indexed() : arg16(r);
      switch (lo) {
        case 0xE: r.pc = ea; return;  // JMP
        case 0xD: logic8(r, rd(ea)); return;  // TST
        case 0xF: wr(ea, rmw8(r, lo, 0)); return;  // CLR (the 6809 reads first; no effect here)
        default: wr(ea, rmw8(r, lo, rd(ea))); return;
      }
    }
    switch (op) {
      case 0x10: return step_page2();
      case 0x11: return step_page3();
      case 0x12: return;  // NOP
      case 0x13: r.wait = M6809_SYNC; return;
      case 0x16: { const uint16_t off = arg16(r); r.pc = static_cast<uint16_t>(r.pc + off); return; }  // LBRA
      case 0x17: {  // LBSR
        const uint16_t off = arg16(r);
        push16(r.s, r.pc);
        r.pc = static_cast<uint16_t>(r.pc + off);
        return;
      }
      case 0x19: {  // DAA
        const uint8_t a = r.a;
        unsigned cf = 0;
        if ((r.cc & CC_H) || (a & 0x0F) > 9) cf |= 0x06;
        if ((r.cc & CC_C) || (a & 0xF0) > 0x90 || ((a & 0xF0) > 0x80 && (a & 0x0F) > 9)) cf |= 0x60;
        const unsigned t = a + cf;
        r.a = static_cast<uint8_t>(t);
        if (t & 0x100) r.cc |= CC_C;
        r.cc &= static_cast<uint8_t>(~CC_V);
        nz8(r, r.a);
        return;
      }
      case 0x1A: r.cc |= arg8(r); return;  // ORCC
      case 0x1C: r.cc &= arg8(r); return;  // ANDCC
      case 0x1D:  // SEX
        r.a = (r.b & 0x80) ? 0xFF : 0x00;
        nz16(r, d_of(r));
        return;
      case 0x1E: {  // EXG
        const uint8_t post = arg8(r);
        const int s = post >> 4, d = post & 0x0F;
        const uint16_t vs = transfer_value(*this, s, d), vd = transfer_value(*this, d, s);
        write_reg(d, vs);
        write_reg(s, vd);
        return;
      }
      case 0x1F: {  // TFR
        const uint8_t post = arg8(r);
        write_reg(post & 0x0F, transfer_value(*this, post >> 4, post & 0x0F));
        return;
      }
      case 0x14:  // HD6309 SEXW
        if (!r.hd6309) return illegal();
        set_d(r, (r.e & 0x80) ? 0xFFFF : 0x0000);
        nz16(r, static_cast<uint16_t>(d_of(r) | w_of(r)));  // N and Z of Q
        return;
      default: break;
    }
    if (op >= 0x20 && op < 0x30) {  // short branches
      const auto off = static_cast<int8_t>(arg8(r));
      if (condition(r.cc, lo)) {
        r.pc = static_cast<uint16_t>(r.pc + off);
        // A branch to itself (a program's idle loop) changes nothing but the
        // time until an interrupt is taken: while none can be, the run's
        // remaining turns are counted at once, each as long as this one.
        if (r.pc == r.prev_pc && icount > 0 && !interrupt_due()) {
          const int turn = tables().page[0][op];
          if (turn > 0) icount -= (icount + turn - 1) / turn * turn;
        }
      }
      return;
    }
    switch (op) {
      case 0x30: r.x = indexed(); set_flag(r, CC_Z, r.x == 0); return;  // LEAX
      case 0x31: r.y = indexed(); set_flag(r, CC_Z, r.y == 0); return;  // LEAY
      case 0x32: r.s = indexed(); r.nmi_armed = 1; return;              // LEAS
      case 0x33: r.u = indexed(); return;                               // LEAU
      case 0x34: case 0x36: {  // PSHS / PSHU
        const uint8_t m = arg8(r);
        const bool s_stack = op == 0x34;
        uint16_t& sp = s_stack ? r.s : r.u;
        if (m & 0x80) { push16(sp, r.pc); icount -= 2; }
        if (m & 0x40) { push16(sp, s_stack ? r.u : r.s); icount -= 2; }
        if (m & 0x20) { push16(sp, r.y); icount -= 2; }
        if (m & 0x10) { push16(sp, r.x); icount -= 2; }
        if (m & 0x08) { push8(sp, r.dp); icount -= 1; }
        if (m & 0x04) { push8(sp, r.b); icount -= 1; }
        if (m & 0x02) { push8(sp, r.a); icount -= 1; }
        if (m & 0x01) { push8(sp, r.cc); icount -= 1; }
        return;
      }
      case 0x35: case 0x37: {  // PULS / PULU
        const uint8_t m = arg8(r);
        const bool s_stack = op == 0x35;
        uint16_t& sp = s_stack ? r.s : r.u;
        if (m & 0x01) { r.cc = pull8(sp); icount -= 1; }
        if (m & 0x02) { r.a = pull8(sp); icount -= 1; }
        if (m & 0x04) { r.b = pull8(sp); icount -= 1; }
        if (m & 0x08) { r.dp = pull8(sp); icount -= 1; }
        if (m & 0x10) { r.x = pull16(sp); icount -= 2; }
        if (m & 0x20) { r.y = pull16(sp); icount -= 2; }
        if (m & 0x40) {
          const uint16_t v = pull16(sp);
          if (s_stack) r.u = v; else { r.s = v; r.nmi_armed = 1; }
          icount -= 2;
        }
        if (m & 0x80) { r.pc = pull16(sp); icount -= 2; }
        return;
      }
      case 0x39: r.pc = pull16(r.s); return;  // RTS
      case 0x3A: r.x = static_cast<uint16_t>(r.x + r.b); return;  // ABX
      case 0x3B: {  // RTI
        r.cc = pull8(r.s);
        if (r.cc & CC_E) {
          r.a = pull8(r.s);
          r.b = pull8(r.s);
          if (native()) {
            r.e = pull8(r.s);
            r.f = pull8(r.s);
            icount -= 2;
          }
          r.dp = pull8(r.s);
          r.x = pull16(r.s);
          r.y = pull16(r.s);
          r.u = pull16(r.s);
          icount -= 9;
        }
        r.pc = pull16(r.s);
        return;
      }
      case 0x3C:  // CWAI
        r.cc &= arg8(r);
        r.cc |= CC_E;
        push_entire(r.s, native());
        r.wait = M6809_CWAI;
        return;
      case 0x3D: {  // MUL
        const uint16_t p = static_cast<uint16_t>(r.a * r.b);
        set_d(r, p);
        set_flag(r, CC_Z, p == 0);
        set_flag(r, CC_C, p & 0x80);
        return;
      }
      case 0x3F:  // SWI
        r.cc |= CC_E;
        push_entire(r.s, native());
        r.cc |= CC_I | CC_F;
        r.pc = rd16(VECTOR_SWI);
        return;
      default: return illegal();
    }
  }

  // 0x80-0xFF: accumulator and 16-bit register group.
  const unsigned mode = (op >> 4) & 3;
  const bool on_b = op >= 0xC0;
  uint8_t& acc = on_b ? r.b : r.a;
  auto ea_of = [&] { return memory_operand(mode); };
  switch (lo) {
    case 0x3: {  // SUBD / ADDD
      const uint16_t m = mode == 0 ? arg16(r) : rd16(ea_of());
      set_d(r, on_b ? add16(r, d_of(r), m, 0) : sub16(r, d_of(r), m, 0));
      return;
    }
    case 0x7: {  // STA / STB
      if (mode == 0) return illegal();
      const uint16_t ea = ea_of();
      wr(ea, acc);
      logic8(r, acc);
      return;
    }
    case 0xC: {  // CMPX / LDD
      const uint16_t m = mode == 0 ? arg16(r) : rd16(ea_of());
      if (on_b) {
        set_d(r, m);
        logic16(r, m);
      } else {
        sub16(r, r.x, m, 0);
      }
      return;
    }
    case 0xD: {  // BSR / JSR ; STD
      if (!on_b) {
        if (mode == 0) {
          const auto off = static_cast<int8_t>(arg8(r));
          push16(r.s, r.pc);
          r.pc = static_cast<uint16_t>(r.pc + off);
        } else {
          const uint16_t ea = ea_of();
          push16(r.s, r.pc);
          r.pc = ea;
        }
        return;
      }
      if (mode == 0) {  // HD6309 LDQ immediate
        if (!r.hd6309) return illegal();
        const uint16_t hi = arg16(r), lo16 = arg16(r);
        set_d(r, hi);
        set_w(r, lo16);
        r.cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V));
        if (hi & 0x8000) r.cc |= CC_N;
        if (!(hi | lo16)) r.cc |= CC_Z;
        return;
      }
      const uint16_t ea = ea_of();
      wr16(ea, d_of(r));
      logic16(r, d_of(r));
      return;
    }
    case 0xE: {  // LDX / LDU
      const uint16_t m = mode == 0 ? arg16(r) : rd16(ea_of());
      (on_b ? r.u : r.x) = m;
      logic16(r, m);
      return;
    }
    case 0xF: {  // STX / STU
      if (mode == 0) return illegal();
      const uint16_t ea = ea_of();
      const uint16_t v = on_b ? r.u : r.x;
      wr16(ea, v);
      logic16(r, v);
      return;
    }
    default: {
      const uint8_t m = mode == 0 ? arg8(r) : rd(ea_of());
      acc = alu8(r, lo, acc, m);
      return;
    }
  }
}

void Core::step_page2() {
  m6809_context& r = c;
  const uint8_t op = cpumem_fetch_opcode8(r.pc++);
  icount -= tables().page[1][op];
  const unsigned lo = op & 0x0F;
  if (op >= 0x21 && op < 0x30) {  // long conditional branches
    const uint16_t off = arg16(r);
    if (condition(r.cc, lo)) {
      r.pc = static_cast<uint16_t>(r.pc + off);
      icount -= 1;  // the taken branch adds its 16-bit offset
    }
    return;
  }
  if (op == 0x3F) {  // SWI2
    r.cc |= CC_E;
    push_entire(r.s, native());
    r.pc = rd16(VECTOR_SWI2);
    return;
  }
  if (op >= 0x80) {
    const unsigned mode = (op >> 4) & 3;
    const bool on_s = op >= 0xC0;
    auto ea_of = [&] { return memory_operand(mode); };
    switch (lo) {
      case 0x3:  // CMPD
        if (on_s) break;
        sub16(r, d_of(r), mode == 0 ? arg16(r) : rd16(ea_of()), 0);
        return;
      case 0xC:  // CMPY
        if (on_s) break;
        sub16(r, r.y, mode == 0 ? arg16(r) : rd16(ea_of()), 0);
        return;
      case 0xE: {  // LDY / LDS
        const uint16_t m = mode == 0 ? arg16(r) : rd16(ea_of());
        if (on_s) {
          r.s = m;
          r.nmi_armed = 1;
        } else {
          r.y = m;
        }
        logic16(r, m);
        return;
      }
      case 0xF: {  // STY / STS
        if (mode == 0) break;
        const uint16_t ea = ea_of();
        const uint16_t v = on_s ? r.s : r.y;
        wr16(ea, v);
        logic16(r, v);
        return;
      }
      default: break;
    }
  }
  if (r.hd6309 && step_page2_6309(op)) return;
  illegal();
}

void Core::step_page3() {
  m6809_context& r = c;
  const uint8_t op = cpumem_fetch_opcode8(r.pc++);
  icount -= tables().page[2][op];
  const unsigned lo = op & 0x0F;
  if (op == 0x3F) {  // SWI3
    r.cc |= CC_E;
    push_entire(r.s, native());
    r.pc = rd16(VECTOR_SWI3);
    return;
  }
  if (op >= 0x80 && op < 0xC0 && (lo == 0x3 || lo == 0xC)) {  // CMPU / CMPS
    const unsigned mode = (op >> 4) & 3;
    const uint16_t m = mode == 0 ? arg16(r)
                       : mode == 1 ? rd16(direct_ea(r))
                       : mode == 2 ? rd16(indexed())
                                   : rd16(arg16(r));
    sub16(r, lo == 0x3 ? r.u : r.s, m, 0);
    return;
  }
  if (r.hd6309 && step_page3_6309(op)) return;
  illegal();
}

}  // namespace m6809_core
