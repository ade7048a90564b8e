// The extended instructions that do not fall into the regular columns: the
// tests with an operand byte, NEG, the digit rotates, the I and R loads,
// the returns, SLP and the block instructions.
#include "cpu/cores/z180/instructions_ed.h"

namespace z180 {

namespace {

z180_context& c = z180_ctx;

// Steps of the block instructions: +1 for the incrementing forms, -1 for
// the decrementing ones.
using step = int;

// A repeating form goes round again: PC back onto the ED byte, and the
// repeat's extra cycles on top (`opcode` is the byte after ED whose entry
// counts).
void repeat(uint8_t opcode) {
  c.pc.w = static_cast<uint16_t>(c.pc.w - 2);
  z180_charge(z180_cycles[Z180_TABLE_EX][opcode]);
}

void advance(uint16_t& w, step s) { w = static_cast<uint16_t>(w + s); }

// ---- Block transfer and compare ----------------------------------------------------------------

// LDI / LDD: S, Z and C kept; F5 is bit 1 and F3 bit 3 of A + the byte; PV
// while BC is not 0.
void load_step(step s) {
  const uint8_t v = z180_read8(c.hl.w);
  z180_write8(c.de.w, v);
  advance(c.hl.w, s);
  advance(c.de.w, s);
  --c.bc.w;
  const auto n = static_cast<uint8_t>(A() + v);
  F() = static_cast<uint8_t>((F() & (SF | ZF | CF)) | ((n << 4) & F5) | (n & F3) | (c.bc.w ? PF : 0));
}

// CPI / CPD: A - byte with C kept and N set; F5 and F3 from bits 1 and 3 of
// the difference less H; PV while BC is not 0.
void compare_step(step s) {
  const uint8_t v = z180_read8(c.hl.w);
  const uint8_t a = A();
  const auto res = static_cast<uint8_t>(a - v);
  advance(c.hl.w, s);
  --c.bc.w;
  const auto h = static_cast<uint8_t>((a ^ v ^ res) & HF);
  const auto t = static_cast<uint8_t>(res - (h ? 1 : 0));
  F() = static_cast<uint8_t>((F() & CF) | (z180_sz[res] & (SF | ZF)) | h | NF | ((t << 4) & F5) | (t & F3) |
                             (c.bc.w ? PF : 0));
}

// ---- Block input and output ----------------------------------------------------------------------

// F rebuilt from the new B and the byte moved: S, Z, F5, F3 from B; N from
// bit 7 of the byte; H and C when C + byte + 1 (incrementing) or C + byte - 1
// (decrementing) leaves 8 bits; PV from the parity tables.
void block_io_flags(uint8_t v, step s) {
  const unsigned cr = c.bc.l;
  const int sum = static_cast<int>(cr) + v + s;
  const std::array<uint8_t, 16>& t = s > 0 ? z180_io_flag_inc : z180_io_flag_dec;
  const unsigned pv = t[(cr & 3) * 4 + (v & 3)] ^ z180_io_flag_b[c.bc.h] ^ ((cr >> 2) & 1) ^ ((v >> 2) & 1);
  const bool carry = s > 0 ? sum > 0xFF : (sum & 0x100) != 0;
  F() = static_cast<uint8_t>(z180_sz[c.bc.h] | ((v & 0x80) ? NF : 0) | (carry ? HF | CF : 0) | (pv ? PF : 0));
}

// INI / IND: the byte from port BC (B before its decrement) to HL.
void input_step(step s) {
  const uint8_t v = z180_port_in(c.bc.w);
  --c.bc.h;
  z180_write8(c.hl.w, v);
  advance(c.hl.w, s);
  block_io_flags(v, s);
}

// OUTI / OUTD: the byte at HL to port BC with B already decremented.
void output_step(step s) {
  const uint8_t v = z180_read8(c.hl.w);
  --c.bc.h;
  z180_port_out(c.bc.w, v);
  advance(c.hl.w, s);
  block_io_flags(v, s);
}

// OTIM / OTDM: the byte at HL to port C (upper byte 0); HL and C move. F is
// N, with Z once B reaches 0.
void output_memory_step(step s) {
  --c.bc.h;
  const uint8_t v = z180_read8(c.hl.w);
  z180_port_out(c.bc.l, v);
  advance(c.hl.w, s);
  c.bc.l = static_cast<uint8_t>(c.bc.l + s);
  F() = static_cast<uint8_t>(NF | (c.bc.h == 0 ? ZF : 0));
}

// LD A,I and LD A,R: S, Z, F5, F3 from the value, PV = IFF2, H and N
// cleared, C kept.
void load_a_with_iff2(uint8_t v) {
  A() = v;
  F() = static_cast<uint8_t>((F() & CF) | z180_sz[v] | (c.iff2 << 2));
}

}  // namespace

// ---- Tests ---------------------------------------------------------------------------------------

void op_tst_n() { test_a(z180_fetch_arg8()); }

// TSTIO n: the byte of port C AND n; unlike TST, H is cleared and C kept.
void op_tstio() {
  const uint8_t n = z180_fetch_arg8();
  const uint8_t v = z180_port_in(c.bc.l);
  F() = static_cast<uint8_t>((F() & CF) | z180_szp[v & n]);
}

// ---- NEG and the digit rotates ---------------------------------------------------------------------

void op_neg() {
  A() = static_cast<uint8_t>(0 - A());
  F() = z180_szhvc_sub[A()];
}

void op_rrd() {
  const uint8_t m = z180_read8(c.hl.w);
  z180_write8(c.hl.w, static_cast<uint8_t>((A() << 4) | (m >> 4)));
  A() = static_cast<uint8_t>((A() & 0xF0) | (m & 0x0F));
  F() = static_cast<uint8_t>((F() & CF) | z180_szp[A()]);
}

void op_rld() {
  const uint8_t m = z180_read8(c.hl.w);
  z180_write8(c.hl.w, static_cast<uint8_t>((m << 4) | (A() & 0x0F)));
  A() = static_cast<uint8_t>((A() & 0xF0) | (m >> 4));
  F() = static_cast<uint8_t>((F() & CF) | z180_szp[A()]);
}

// ---- I and R -----------------------------------------------------------------------------------------

void op_ld_i_a() { c.i = A(); }

void op_ld_r_a() {
  c.r = A();
  c.r_bit7 = A() & 0x80;
}

void op_ld_a_i() { load_a_with_iff2(c.i); }
void op_ld_a_r() { load_a_with_iff2(static_cast<uint8_t>((c.r & 0x7F) | c.r_bit7)); }

// ---- Returns and SLP ---------------------------------------------------------------------------------

// RETN: IFF1 takes IFF2; when that enables interrupts, the first asserted
// of INT0, INT1 and INT2 is accepted at once.
void op_retn() {
  c.pc.w = z180_pop16();
  const bool enables = !c.iff1 && c.iff2;
  c.iff1 = c.iff2;
  if (!enables) return;
  const int line = z180_pending_line();
  if (line >= 0) z180_take_interrupt(line);
}

void op_reti() { c.pc.w = z180_pop16(); }

// SLP ends the execute call; the next call goes on after it.
void op_slp() {
  c.halt = 2;
  z180_cycles_left = 0;
}

// ---- Block instructions ------------------------------------------------------------------------------
// The repeating forms make one pass per dispatch: while they go on, PC
// returns to the ED byte, so the execute loop may stop between any two.

void op_ldi() { load_step(+1); }
void op_ldd() { load_step(-1); }
void op_ldir() {
  load_step(+1);
  if (c.bc.w) repeat(0xB0);
}
void op_lddr() {
  load_step(-1);
  if (c.bc.w) repeat(0xB8);
}

void op_cpi() { compare_step(+1); }
void op_cpd() { compare_step(-1); }
void op_cpir() {
  compare_step(+1);
  if (c.bc.w && !(F() & ZF)) repeat(0xB1);
}
void op_cpdr() {
  compare_step(-1);
  if (c.bc.w && !(F() & ZF)) repeat(0xB9);
}

void op_ini() { input_step(+1); }
void op_ind() { input_step(-1); }
void op_inir() {
  input_step(+1);
  if (c.bc.h) repeat(0xB2);
}
void op_indr() {
  input_step(-1);
  if (c.bc.h) repeat(0xBA);
}

void op_outi() { output_step(+1); }
void op_outd() { output_step(-1); }
void op_otir() {
  output_step(+1);
  if (c.bc.h) repeat(0xB3);
}
void op_otdr() {
  output_step(-1);
  if (c.bc.h) repeat(0xBB);
}

// OTIMR and OTDMR both repeat with OTIR's extra cycles.
void op_otim() { output_memory_step(+1); }
void op_otdm() { output_memory_step(-1); }
void op_otimr() {
  output_memory_step(+1);
  if (c.bc.h) repeat(0xB3);
}
void op_otdmr() {
  output_memory_step(-1);
  if (c.bc.h) repeat(0xB3);
}

}  // namespace z180
