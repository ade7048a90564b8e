// The unprefixed instructions that do not fall into the regular blocks.
#include "cpu/cores/z180/instructions.h"

#include <utility>

namespace z180 {

namespace {

z180_context& c = z180_ctx;

// EI followed by EI: the later ones are stepped over. Memory holding nothing
// but EI bytes would keep this going round the address space, so the walk
// stops after one full turn.
constexpr int kMaxEiRun = 0x10000;

}  // namespace

// ---- Loads through BC, DE and nn ----------------------------------------------------------

void op_ld_bc_a() { z180_write8(c.bc.w, A()); }
void op_ld_de_a() { z180_write8(c.de.w, A()); }
void op_ld_a_bc() { A() = z180_read8(c.bc.w); }
void op_ld_a_de() { A() = z180_read8(c.de.w); }

void op_ld_nn_hl() {
  z180_ea = z180_fetch_arg16();
  z180_write16(static_cast<uint16_t>(z180_ea), c.hl.w);
}

void op_ld_hl_nn() {
  z180_ea = z180_fetch_arg16();
  c.hl.w = z180_read16(static_cast<uint16_t>(z180_ea));
}

void op_ld_nn_a() {
  z180_ea = z180_fetch_arg16();
  z180_write8(static_cast<uint16_t>(z180_ea), A());
}

void op_ld_a_nn() {
  z180_ea = z180_fetch_arg16();
  A() = z180_read8(static_cast<uint16_t>(z180_ea));
}

// ---- Rotates of A, DAA and the carry group ---------------------------------------------------
// S, Z and PV are kept, H and N cleared. F5 and F3 follow the new A, except
// for RRCA, which takes C, F5 and F3 from A before the rotate.

void op_rlca() {
  const auto a = static_cast<uint8_t>((A() << 1) | (A() >> 7));
  A() = a;
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (F5 | F3 | CF)));
}

void op_rrca() {
  const uint8_t old = A();
  A() = static_cast<uint8_t>((old >> 1) | (old << 7));
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (old & (F5 | F3 | CF)));
}

void op_rla() {
  const uint8_t old = A();
  const auto a = static_cast<uint8_t>((old << 1) | (F() & CF));
  A() = a;
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (F5 | F3)) | (old >> 7));
}

void op_rra() {
  const uint8_t old = A();
  const auto a = static_cast<uint8_t>((old >> 1) | ((F() & CF) << 7));
  A() = a;
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (a & (F5 | F3)) | (old & CF));
}

void op_daa() {
  const uint8_t f = F();
  const unsigned index = A() | ((f & CF) << 8) | (((f & HF) >> 4) << 9) | (((f & NF) >> 1) << 10);
  c.af.w = z180_daa_table[index];
}

void op_cpl() {
  A() = static_cast<uint8_t>(~A());
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF | CF)) | HF | NF | (A() & (F5 | F3)));
}

void op_scf() { F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (A() & (F5 | F3)) | CF); }

void op_ccf() {
  const uint8_t f = F();
  F() = static_cast<uint8_t>((f & (SF | ZF | PF)) | (A() & (F5 | F3)) | ((f & CF) ? HF : CF));
}

// ---- Exchanges -----------------------------------------------------------------------------------

void op_ex_af() { std::swap(c.af, c.af2); }

void op_exx() {
  std::swap(c.bc, c.bc2);
  std::swap(c.de, c.de2);
  std::swap(c.hl, c.hl2);
}

void op_ex_de_hl() { std::swap(c.de, c.hl); }

void exchange_with_stack(z180_cell& rr) {
  const uint16_t sp = c.sp.w;
  const uint8_t lo = z180_read8(sp);
  const uint8_t hi = z180_read8(static_cast<uint16_t>(sp + 1));
  z180_write8(sp, rr.l);
  z180_write8(static_cast<uint16_t>(sp + 1), rr.h);
  rr.w = static_cast<uint16_t>(lo | (hi << 8));
}

void op_ex_sp_hl() { exchange_with_stack(c.hl); }

void op_ld_sp_hl() { c.sp.w = c.hl.w; }

// ---- Jumps, calls and returns ------------------------------------------------------------------

void op_djnz() {
  if (--c.bc.h != 0) {
    const auto e = static_cast<int8_t>(z180_fetch_arg8());
    c.pc.w = static_cast<uint16_t>(c.pc.w + e);
    z180_charge(z180_cycles[Z180_TABLE_EX][0x10]);
  } else {
    ++c.pc.w;
  }
}

void op_jr() {
  const auto jump = static_cast<uint16_t>(c.pc.w - 1);
  const auto e = static_cast<int8_t>(z180_fetch_arg8());
  c.pc.w = static_cast<uint16_t>(c.pc.w + e);
  z180_jump_skip(jump, 0x18);
}

void op_jp() {
  const auto jump = static_cast<uint16_t>(c.pc.w - 1);
  c.pc.w = z180_fetch_arg16();
  z180_jump_skip(jump, 0xC3);
}

void op_jp_hl() { c.pc.w = c.hl.w; }

void op_call() {
  z180_ea = z180_fetch_arg16();
  z180_push16(c.pc.w);
  c.pc.w = static_cast<uint16_t>(z180_ea);
}

void op_ret() { c.pc.w = z180_pop16(); }

// ---- Ports: A is the high byte of the port address ------------------------------------------------

void op_out_n_a() {
  const uint8_t n = z180_fetch_arg8();
  z180_port_out(static_cast<uint16_t>((A() << 8) | n), A());
}

void op_in_a_n() {
  const uint8_t n = z180_fetch_arg8();
  A() = z180_port_in(static_cast<uint16_t>((A() << 8) | n));
}

// ---- HALT, DI and EI --------------------------------------------------------------------------------

// HALT steps PC back onto itself, so the next step fetches it again, and
// burns what is left of the call in 3-cycle refresh steps (not while it is
// the instruction after EI, which takes an interrupt next).
void op_halt() {
  c.halt = 1;
  --c.pc.w;
  if (!z180_after_ei && z180_cycles_left > 0) {
    const int n = (z180_cycles_left + 2) / 3;
    c.r = static_cast<uint8_t>(c.r + n);
    z180_cycles_left -= 3 * n;
  }
}

void op_di() { c.iff1 = c.iff2 = 0; }

// EI with interrupts disabled enables them after the following instruction,
// which it runs itself; then the first asserted line is accepted.
void op_ei() {
  if (c.iff1) {
    c.iff2 = 1;
    return;
  }
  c.prev_pc = c.pc.w;
  ++c.r;  // the fetch of the following instruction
  c.iff1 = c.iff2 = 1;
  for (int n = 0; n < kMaxEiRun && z180_peek_opcode(c.pc.w) == 0xFB; ++n) {
    z180_charge(z180_cycles[Z180_TABLE_OP][0xFB]);
    ++c.r;
    c.prev_pc = c.pc.w;
    ++c.pc.w;
  }
  const int line = z180_pending_line();
  if (line >= 0) z180_after_ei = 1;
  const uint8_t op = z180_fetch_opcode();
  z180_charge(z180_cycles[Z180_TABLE_OP][op]);
  z180_ops_main[op]();
  if (line >= 0) {
    z180_after_ei = 0;
    z180_take_interrupt(line);
  }
}

}  // namespace z180
