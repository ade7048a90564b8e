// What every instruction does to the registers, the condition codes, memory
// and the cycle count. Memory-form routines work on the operand at
// `konami_effective_address`; the others fetch their own operands.
#include <array>
#include <cstdint>

#include "cpu/cores/konami/core.h"
#include "cpu/cores/konami/instructions.h"
#include "cpu/kit/motorola_cc.h"

using namespace konami_detail;

namespace {

// Carries out the processor's instructions on the single global register set, reading and writing
// it through short reference names. A routine gets its operand from the instruction stream or from
// the address already held in `konami_effective_address`, passes it through a small operation
// template that returns the result and updates the condition codes, then stores that result.
// Because flags live in one shared byte, an operation that needs the old carry has to read it
// before clearing. Base cycles are not charged here; routines take extra ones straight from
// `konami_icount`. Routines that may unmask an interrupt finish their register changes first and
// then check the lines.
constexpr uint8_t N = KONAMI_CC_N, Z = KONAMI_CC_Z, V = KONAMI_CC_V, C = KONAMI_CC_C, H = KONAMI_CC_H;

// These references name fields of the one `konami_ctx` object, so writing through them changes the
// context itself. A and B are the high and low bytes of D: a write to either is at once visible in
// D, and the reverse.
uint8_t& cc = konami_ctx.cc;
uint8_t& A = konami_ctx.d.h;
uint8_t& B = konami_ctx.d.l;
uint16_t& D = konami_ctx.d.w;
uint16_t& X = konami_ctx.x.w;
uint16_t& Y = konami_ctx.y.w;
uint16_t& U = konami_ctx.u.w;
uint16_t& S = konami_ctx.s.w;
uint16_t& PC = konami_ctx.pc.w;

// ---- Flag helpers --------------------------------------------------------------------

inline void clear(uint8_t flags) { cc &= static_cast<uint8_t>(~flags); }
// Can raise a flag but not lower it, so callers clear the flags they are about to compute first.
inline void set_if(uint8_t flag, bool on) {
  if (on) cc |= flag;
}

// N from the top bit (bit 7 or 15), Z when the result is 0.
template <typename T>
constexpr T kTop = static_cast<T>(1u << (sizeof(T) * 8 - 1));

// T is deduced from the argument, so callers pass a value already cut to 8 or 16 bits. A plain int
// would move the tested sign bit to bit 31.
template <typename T>
inline void nz(T r) {
  set_if(N, r & kTop<T>);
  set_if(Z, r == 0);
}


// Loads, stores and logic: N, Z from the result, V cleared.
inline uint8_t logic8(uint8_t r) {
  // C is left out, so a load, store or logic operation between two steps of a multi-byte sum does
  // not lose the carry.
  clear(N | Z | V);
  nz(r);
  return r;
}
inline uint16_t logic16(uint16_t r) {
  clear(N | Z | V);
  nz(r);
  return r;
}

// Sums and differences, by the rules the Motorola 8-bit line shares.
static_assert(H == motorola_cc::H && N == motorola_cc::N && Z == motorola_cc::Z && V == motorola_cc::V &&
              C == motorola_cc::C);
// The carry arrives as a separate argument, evaluated before the call. ADC and SBC can therefore
// read the old C while the same call replaces it.
inline uint8_t add8(uint8_t a, uint8_t b, unsigned carry) { return motorola_cc::add<uint8_t>(cc, a, b, carry); }
inline uint8_t sub8(uint8_t a, uint8_t b, unsigned borrow) { return motorola_cc::sub<uint8_t>(cc, a, b, borrow); }
inline uint16_t add16(uint16_t a, uint16_t b) { return motorola_cc::add<uint16_t>(cc, a, b, 0); }
inline uint16_t sub16(uint16_t a, uint16_t b) { return motorola_cc::sub<uint16_t>(cc, a, b, 0); }

// Gives 0 or 1 and so relies on C being bit 0; `shift_left` ORs this value directly into the low
// bit.
inline unsigned carry() { return cc & C; }

// N, Z and V of an 8-bit increment and decrement by result: V marks the
// overflow into 0x80 and out of it to 0x7F.
constexpr std::array<uint8_t, 256> make_step_flags(uint8_t overflow_at) {
  std::array<uint8_t, 256> t{};
  // The index is the result, not the operand. With `overflow_at` 0x80, entry 0x80 holds N and V,
  // entry 0 holds Z, and entry 0x05 holds nothing. C is absent because 8-bit steps keep it.
  for (int r = 0; r < 256; ++r)
    t[r] = static_cast<uint8_t>(((r & 0x80) ? N : 0) | (r == 0 ? Z : 0) | (r == overflow_at ? V : 0));
  return t;
}
// 0x7F + 1 = 0x80 is the one increment that crosses from the largest positive to the smallest
// negative value.
constexpr auto kIncFlags = make_step_flags(0x80);
// 0x80 - 1 = 0x7F is the matching crossing for a decrement.
constexpr auto kDecFlags = make_step_flags(0x7F);

// ---- Read-modify-write, 8 and 16 bits ---------------------------------------------------
// One template per operation; T is uint8_t for A, B and bytes, uint16_t for
// D and words.

template <typename T>
inline T op_clr(T) {
  // The operand's value is unused; its type alone picks the width of the zero returned.
  clear(N | V | C);
  cc |= Z;
  return 0;
}
template <typename T>
inline T op_lsr(T m) {
  // A 0 enters at the top, so N ends up clear without a test. For example 0x01 gives 0x00 with Z
  // and C set. V is kept.
  const auto r = static_cast<T>(m >> 1);
  clear(N | Z | C);
  set_if(C, m & 1);
  set_if(Z, r == 0);
  return r;
}
template <typename T>
inline T op_ror(T m) {
  // The old carry becomes the top bit, so this must come before the clear below. With C set, the
  // byte 0x01 becomes 0x80, with N and C set.
  const auto r = static_cast<T>((carry() ? kTop<T> : 0) | (m >> 1));
  clear(N | Z | C);
  set_if(C, m & 1);
  nz(r);
  return r;
}
template <typename T>
inline T op_asr(T m) {
  // The sign bit is copied back in, which halves signed values: 0x81 (-127) becomes 0xC0 (-64),
  // and the lost 1 goes to C.
  const auto r = static_cast<T>((m & kTop<T>) | (m >> 1));
  clear(N | Z | C);
  set_if(C, m & 1);
  nz(r);
  return r;
}
// Shifts left: V is the top bit XOR the one below it, C the top bit.
template <typename T>
inline T shift_left(T m, unsigned low_bit) {
  const auto r = static_cast<T>((m << 1) | low_bit);
  clear(N | Z | V | C);
  nz(r);
  // V tells that the sign changed. 0x40 becomes 0x80 with V set and C clear; 0xC0 becomes 0x80
  // with V clear and C set.
  set_if(V, (m ^ (m << 1)) & kTop<T>);
  set_if(C, m & kTop<T>);
  return r;
}
template <typename T>
inline T op_asl(T m) { return shift_left(m, 0); }
// `carry()` is evaluated as an argument, before `shift_left` clears C.
template <typename T>
inline T op_rol(T m) { return shift_left(m, carry()); }

inline uint8_t op_com(uint8_t m) {
  const uint8_t r = logic8(static_cast<uint8_t>(~m));
  // C is set whatever the operand, after `logic8` has dealt with N, Z and V.
  cc |= C;
  return r;
}
inline uint8_t op_neg(uint8_t m) { return sub8(0, m, 0); }
inline uint8_t op_inc(uint8_t m) {
  const auto r = static_cast<uint8_t>(m + 1);
  clear(N | Z | V);
  cc |= kIncFlags[r];
  return r;
}
inline uint8_t op_dec(uint8_t m) {
  const auto r = static_cast<uint8_t>(m - 1);
  // C is not touched, so a counter can be stepped inside a multi-byte addition loop.
  clear(N | Z | V);
  cc |= kDecFlags[r];
  return r;
}
inline uint8_t op_abs(uint8_t m) {
  // Negative values take the flags of 0 - m. 0x80 has no positive counterpart in 8 bits and comes
  // back as 0x80; 0xFF comes back as 0x01.
  if (m & 0x80) return sub8(0, m, 0);
  clear(N | Z | V | C);
  set_if(Z, m == 0);
  return m;
}

inline uint16_t op_neg16(uint16_t m) { return sub16(0, m); }
// The 16-bit steps flag V over a wide range of operands, not only at the
// signed overflow: INC from 0x7FFF up, DEC from 0x8001 up.
inline uint16_t op_inc16(uint16_t m) {
  const auto r = static_cast<uint16_t>(m + 1);
  clear(N | Z | V);
  nz(r);
  set_if(V, m >= 0x7FFF);
  set_if(C, m == 0xFFFF);
  return r;
}
inline uint16_t op_dec16(uint16_t m) {
  const auto r = static_cast<uint16_t>(m - 1);
  clear(N | Z | V);
  nz(r);
  set_if(V, m >= 0x8001);
  set_if(C, m == 0);
  return r;
}
// ROLD's step is a 16-bit rotation that keeps V.
inline uint16_t op_rotate16(uint16_t m) {
  // The top bit goes round to bit 0 directly and the old C does not take part, unlike `op_rol`.
  // For example 0x8001 becomes 0x0003 with C set.
  const auto r = static_cast<uint16_t>((m << 1) | (m >> 15));
  clear(N | Z | C);
  set_if(C, m & 0x8000);
  nz(r);
  return r;
}

// A shift of D by a count: `count` steps, none (flags kept) for 0.
template <uint16_t (*Step)(uint16_t)>
inline void shift_d(uint8_t count) {
  // Steps run one by one because each may depend on the C left by the one before, as in RORD, and
  // the final flags are those of the last step. The count is not reduced to 15: LSRD by 16 leaves
  // D at 0 with the old bit 15 in C, and by 17 it leaves C clear too. The loop itself charges no
  // cycles.
  for (unsigned i = 0; i < count; ++i) D = Step(D);
}

// ---- Operands ------------------------------------------------------------------------------

inline uint32_t ea() { return konami_effective_address; }
// Each call is a real bus read, so a routine should call this once and keep the value.
inline uint8_t m8() { return read8(ea()); }
inline uint16_t m16() { return read16(ea()); }

template <uint8_t (*Op)(uint8_t)>
inline void modify8() {
  // The read and the write use the same address, and the read is complete before the write starts.
  // `Op` sets the flags in between.
  write8(ea(), Op(m8()));
}
template <uint16_t (*Op)(uint16_t)>
inline void modify16() {
  write16(ea(), Op(m16()));
}

// ---- Branches ----------------------------------------------------------------------------

inline bool cond_hi() { return !(cc & (C | Z)); }
inline bool cond_ls() { return (cc & (C | Z)) != 0; }
// This is the signed "greater or equal" test after a compare. For 0x80 against 0x01 the difference
// is 0x7F, so N is clear and V is set; they differ, and -128 is rightly less than 1.
inline bool n_equals_v() { return ((cc & N) != 0) == ((cc & V) != 0); }

// Short and long branches: the offset is always fetched. A branch that
// jumps onto itself gives up the rest of the slice.
inline void branch8(bool taken) {
  // Fetching moves PC past the operand, so an untaken branch continues at the next instruction and
  // a taken one counts its offset from there. The test for a jump onto itself is made in
  // `konami_bra` and `konami_lbra`, not here.
  const auto offset = static_cast<int8_t>(fetch8());
  if (taken) PC = static_cast<uint16_t>(PC + offset);
}
inline void branch16(bool taken) {
  const uint16_t offset = fetch16();
  if (taken) {
    // The offset needs no sign extension because the sum wraps at 16 bits: adding 0xFFFD moves PC
    // back by 3.
    PC = static_cast<uint16_t>(PC + offset);
    konami_icount -= 1;
  }
}
inline void give_up_slice() {
  // A count that is already zero or negative is kept, since it records cycles overspent that
  // `konami_execute` must still report.
  if (konami_icount > 0) konami_icount = 0;
}

// ---- Register-select codes of EXG and TFR --------------------------------------------------
// 0 A, 1 B, 2 X, 3 Y, 4 S, 5 U; other codes read 0x00FF and take no writes.

uint16_t read_select(unsigned code) {
  // A and B are widened with a zero high byte, so moving A = 0x80 into X gives 0x0080, not 0xFF80.
  switch (code) {
    case 0: return A;
    case 1: return B;
    case 2: return X;
    case 3: return Y;
    case 4: return S;
    case 5: return U;
    default: return 0x00FF;
  }
}
void write_select(unsigned code, uint16_t v) {
  // An 8-bit target keeps the low byte of a 16-bit source.
  switch (code) {
    case 0: A = static_cast<uint8_t>(v); return;
    case 1: B = static_cast<uint8_t>(v); return;
    case 2: X = v; return;
    case 3: Y = v; return;
    case 4: S = v; return;  // does not arm the NMI
    case 5: U = v; return;
    default: return;
  }
}

// ---- Stacks --------------------------------------------------------------------------------
// Select byte, bit 7 to 0: PC, the other stack pointer, Y, X, DP, B, A, CC.
// Each byte moved costs one cycle.

void push_registers(konami_cell& sp, uint16_t& other, uint8_t select) {
  // `sp` is the stack in use and `other` is the opposite pointer, so PSHS can save U and PSHU can
  // save S. The order must stay the exact reverse of `pull_registers`.
  if (select & 0x80) { push16(sp, PC); konami_icount -= 2; }
  if (select & 0x40) { push16(sp, other); konami_icount -= 2; }
  if (select & 0x20) { push16(sp, Y); konami_icount -= 2; }
  if (select & 0x10) { push16(sp, X); konami_icount -= 2; }
  if (select & 0x08) { push8(sp, konami_ctx.dp.h); konami_icount -= 1; }
  if (select & 0x04) { push8(sp, B); konami_icount -= 1; }
  if (select & 0x02) { push8(sp, A); konami_icount -= 1; }
  if (select & 0x01) { push8(sp, cc); konami_icount -= 1; }
}

void pull_registers(konami_cell& sp, uint16_t& other, uint8_t select) {
  if (select & 0x01) { cc = pull8(sp); konami_icount -= 1; }
  if (select & 0x02) { A = pull8(sp); konami_icount -= 1; }
  if (select & 0x04) { B = pull8(sp); konami_icount -= 1; }
  // DP is held in bits 8 to 15 of its cell, hence the shift; assigning the whole cell clears the
  // rest.
  if (select & 0x08) { konami_ctx.dp.d = static_cast<uint32_t>(pull8(sp)) << 8; konami_icount -= 1; }
  if (select & 0x10) { X = pull16(sp); konami_icount -= 2; }
  if (select & 0x20) { Y = pull16(sp); konami_icount -= 2; }
  if (select & 0x40) { other = pull16(sp); konami_icount -= 2; }
  if (select & 0x80) { PC = pull16(sp); konami_icount -= 2; }
  // A pulled CC may unmask a line that is already held. The check waits until the other pulls are
  // done, because an interrupt entry stacks the registers and replaces PC.
  if (select & 0x01) konami_check_irq_lines();
}

// `konami_set_irq_line` ignores NMI edges until this bit is set, and `konami_reset` clears it
// again. LDS and LEAS set it.
inline void mark_s_loaded() { konami_ctx.wait_state |= KONAMI_S_LOADED; }

inline void set_lines(uint8_t lines) {
  // Without a callback the new line value is simply dropped.
  if (konami_ctx.lines_callback) konami_ctx.lines_callback(lines);
}

// Further cycles per element of the block instructions.
constexpr int kBlockByteCycles = 2;
// Charged per pass of BSETD, which writes two bytes.
constexpr int kBlockWordCycles = 3;
// RTI of an entire state pulls A, B, DP, X, Y and U too.
constexpr int kRtiEntireCycles = 9;

}  // namespace

// ---- 8-bit loads, stores and arithmetic ------------------------------------------------------

#define KONAMI_ALU8(name, expr)                 \
  void konami_##name##a_im() { const uint8_t m = fetch8(); uint8_t& R = A; expr; } \
  void konami_##name##b_im() { const uint8_t m = fetch8(); uint8_t& R = B; expr; } \
  void konami_##name##a() { const uint8_t m = m8(); uint8_t& R = A; expr; }        \
  void konami_##name##b() { const uint8_t m = m8(); uint8_t& R = B; expr; }

// Each use defines four routines: immediate and memory forms for A and for B. `expr` works on the
// names `m` (operand) and `R` (a reference to the register). CMP and BIT leave `R` unassigned, so
// they have no effect beyond the flags.
KONAMI_ALU8(ld, R = logic8(m))
KONAMI_ALU8(add, R = add8(R, m, 0))
KONAMI_ALU8(adc, R = add8(R, m, carry()))
KONAMI_ALU8(sub, R = sub8(R, m, 0))
KONAMI_ALU8(sbc, R = sub8(R, m, carry()))
KONAMI_ALU8(cmp, sub8(R, m, 0))
KONAMI_ALU8(and, R = logic8(R & m))
KONAMI_ALU8(bit, logic8(R & m))
KONAMI_ALU8(eor, R = logic8(R ^ m))
KONAMI_ALU8(or, R = logic8(R | m))
#undef KONAMI_ALU8

void konami_sta() { write8(ea(), logic8(A)); }
void konami_stb() { write8(ea(), logic8(B)); }

// ---- 16-bit loads, stores and arithmetic -------------------------------------------------------

#define KONAMI_LOAD16(name, reg)                            \
  void konami_##name##_im() { reg = logic16(fetch16()); } \
  void konami_##name() { reg = logic16(m16()); }
// LDS is written out separately below because it also has to arm the NMI.
KONAMI_LOAD16(ldd, D)
KONAMI_LOAD16(ldx, X)
KONAMI_LOAD16(ldy, Y)
KONAMI_LOAD16(ldu, U)
#undef KONAMI_LOAD16

void konami_lds_im() {
  S = logic16(fetch16());
  mark_s_loaded();
}
void konami_lds() {
  S = logic16(m16());
  mark_s_loaded();
}

#define KONAMI_CMP16(name, reg)                              \
  void konami_##name##_im() { sub16(reg, fetch16()); }    \
  void konami_##name() { sub16(reg, m16()); }
// The difference is thrown away; the flags are the whole result.
KONAMI_CMP16(cmpd, D)
KONAMI_CMP16(cmpx, X)
KONAMI_CMP16(cmpy, Y)
KONAMI_CMP16(cmpu, U)
KONAMI_CMP16(cmps, S)
#undef KONAMI_CMP16

void konami_addd_im() { D = add16(D, fetch16()); }
void konami_addd() { D = add16(D, m16()); }
void konami_subd_im() { D = sub16(D, fetch16()); }
void konami_subd() { D = sub16(D, m16()); }

// N and Z describe the value stored, and V is cleared, just as for a load.
void konami_std() { write16(ea(), logic16(D)); }
void konami_stx() { write16(ea(), logic16(X)); }
void konami_sty() { write16(ea(), logic16(Y)); }
void konami_stu() { write16(ea(), logic16(U)); }
void konami_sts() { write16(ea(), logic16(S)); }

// ---- 8-bit read-modify-write ------------------------------------------------------------------

#define KONAMI_RMW8(name, op)                 \
  void konami_##name##a() { A = op(A); }    \
  void konami_##name##b() { B = op(B); }    \
  void konami_##name() { modify8<op>(); }
// Each use defines the A, B and memory forms from one operation, so the three set flags alike.
// CLR, TST and ABS stay outside: CLR must not read memory, TST must not write it, and ABS has no
// memory form.
KONAMI_RMW8(com, op_com)
KONAMI_RMW8(neg, op_neg)
KONAMI_RMW8(inc, op_inc)
KONAMI_RMW8(dec, op_dec)
KONAMI_RMW8(lsr, op_lsr<uint8_t>)
KONAMI_RMW8(ror, op_ror<uint8_t>)
KONAMI_RMW8(asr, op_asr<uint8_t>)
KONAMI_RMW8(asl, op_asl<uint8_t>)
KONAMI_RMW8(rol, op_rol<uint8_t>)
#undef KONAMI_RMW8

void konami_clra() { A = op_clr(A); }
void konami_clrb() { B = op_clr(B); }
void konami_clr() { write8(ea(), op_clr(uint8_t{0})); }  // writes without reading

void konami_tsta() { logic8(A); }
void konami_tstb() { logic8(B); }
void konami_tst() { logic8(m8()); }

void konami_absa() { A = op_abs(A); }
void konami_absb() { B = op_abs(B); }

// ---- 16-bit read-modify-write ------------------------------------------------------------------

void konami_clrd() { D = op_clr(D); }
// Like CLR, this does not read the old word; the typed zero selects the 16-bit template.
void konami_clrw() { write16(ea(), op_clr(uint16_t{0})); }
void konami_negd() { D = op_neg16(D); }
void konami_negw() { modify16<op_neg16>(); }
void konami_incd() { D = op_inc16(D); }
void konami_incw() { modify16<op_inc16>(); }
void konami_decd() { D = op_dec16(D); }
void konami_decw() { modify16<op_dec16>(); }
void konami_tstd() { logic16(D); }
void konami_tstw() { logic16(m16()); }
// The same templates as the byte forms, with bit 15 as the top bit.
void konami_lsrw() { modify16<op_lsr<uint16_t>>(); }
void konami_rorw() { modify16<op_ror<uint16_t>>(); }
void konami_asrw() { modify16<op_asr<uint16_t>>(); }
void konami_aslw() { modify16<op_asl<uint16_t>>(); }
void konami_rolw() { modify16<op_rol<uint16_t>>(); }

void konami_absd() {
  if (D & 0x8000) {
    // As in `op_abs`, the smallest value has no positive counterpart: 0x8000 stays 0x8000.
    D = sub16(0, D);
    return;
  }
  clear(N | Z | V | C);
  set_if(Z, D == 0);
}

// ---- Shifts of D by a count --------------------------------------------------------------------

#define KONAMI_SHIFT_D(name, step)                              \
  void konami_##name##_im() { shift_d<step>(fetch8()); }     \
  void konami_##name() { shift_d<step>(m8()); }
// The count is a byte, from the instruction or from memory, even though D is 16 bits wide. ROLD
// uses `op_rotate16`, so its bits do not pass through C, whereas those of RORD do.
KONAMI_SHIFT_D(lsrd, op_lsr<uint16_t>)
KONAMI_SHIFT_D(rord, op_ror<uint16_t>)
KONAMI_SHIFT_D(asrd, op_asr<uint16_t>)
KONAMI_SHIFT_D(asld, op_asl<uint16_t>)
KONAMI_SHIFT_D(rold, op_rotate16)
#undef KONAMI_SHIFT_D

// ---- Branches ------------------------------------------------------------------------------------

void konami_bra() {
  const uint8_t offset = fetch8();
  PC = static_cast<uint16_t>(PC + static_cast<int8_t>(offset));
  // 0xFE is -2, the length of this instruction, so PC is back on its own opcode. Running it over
  // and over would only use up the slice.
  if (offset == 0xFE) give_up_slice();
}
void konami_lbra() {
  const uint16_t offset = fetch16();
  PC = static_cast<uint16_t>(PC + offset);  // no further cycle when always taken
  // 0xFFFD is -3, the length of the long form.
  if (offset == 0xFFFD) give_up_slice();
}
// The offset is fetched and dropped so that PC steps over it.
void konami_brn() { fetch8(); }
void konami_lbrn() { fetch16(); }

#define KONAMI_BRANCH(short_name, long_name, condition) \
  void konami_##short_name() { branch8(condition); }   \
  void konami_##long_name() { branch16(condition); }
// After a compare, BHI, BLS, BCC and BCS judge unsigned order and BGE, BLT, BGT and BLE signed
// order. For 0x80 against 0x01, C and Z are clear and N differs from V, so both BHI and BLT are
// taken. The condition is evaluated before the offset is fetched.
KONAMI_BRANCH(bhi, lbhi, cond_hi())
KONAMI_BRANCH(bls, lbls, cond_ls())
KONAMI_BRANCH(bcc, lbcc, !(cc & C))
KONAMI_BRANCH(bcs, lbcs, (cc & C) != 0)
KONAMI_BRANCH(bne, lbne, !(cc & Z))
KONAMI_BRANCH(beq, lbeq, (cc & Z) != 0)
KONAMI_BRANCH(bvc, lbvc, !(cc & V))
KONAMI_BRANCH(bvs, lbvs, (cc & V) != 0)
KONAMI_BRANCH(bpl, lbpl, !(cc & N))
KONAMI_BRANCH(bmi, lbmi, (cc & N) != 0)
KONAMI_BRANCH(bge, lbge, n_equals_v())
KONAMI_BRANCH(blt, lblt, !n_equals_v())
KONAMI_BRANCH(bgt, lbgt, !(cc & Z) && n_equals_v())
KONAMI_BRANCH(ble, lble, (cc & Z) || !n_equals_v())
#undef KONAMI_BRANCH

// ---- Jumps, calls and returns --------------------------------------------------------------------

void konami_jmp() { PC = static_cast<uint16_t>(ea()); }
void konami_jsr() {
  // PC must be pushed before it is overwritten; it is the address that RTS returns to.
  push16(konami_ctx.s, PC);
  PC = static_cast<uint16_t>(ea());
}
void konami_bsr() {
  // The offset has to be fetched before the push, otherwise RTS would return onto the operand
  // byte.
  const auto offset = static_cast<int8_t>(fetch8());
  push16(konami_ctx.s, PC);
  PC = static_cast<uint16_t>(PC + offset);
}
void konami_lbsr() {
  const uint16_t offset = fetch16();
  push16(konami_ctx.s, PC);
  PC = static_cast<uint16_t>(PC + offset);
}
void konami_rts() { PC = pull16(konami_ctx.s); }

void konami_rti() {
  konami_cell& s = konami_ctx.s;
  cc = pull8(s);
  // The pulled CC decides how much more is on the stack: E is set when an entry stacked the entire
  // state and cleared when FIRQ stacked just PC and CC.
  if (cc & KONAMI_CC_E) {
    A = pull8(s);
    B = pull8(s);
    konami_ctx.dp.d = static_cast<uint32_t>(pull8(s)) << 8;
    X = pull16(s);
    Y = pull16(s);
    U = pull16(s);
    konami_icount -= kRtiEntireCycles;
  }
  PC = pull16(s);
  // The restored CC may unmask a held line. PC must already be pulled, because a new entry stacks
  // it as its return address.
  konami_check_irq_lines();
}

// ---- Loops ----------------------------------------------------------------------------------------

void konami_dbjnz() {
  // The decrement comes before the test, so starting with B = 0 wraps to 0xFF and the loop runs
  // 256 times. C is kept.
  B = static_cast<uint8_t>(B - 1);
  clear(N | Z | V);
  cc |= kDecFlags[B];
  branch8(B != 0);
}
void konami_dxjnz() {
  // V is cleared here, while DBJNZ sets it on the step to 0x7F. Starting with X = 0 gives 65536
  // passes.
  X = logic16(static_cast<uint16_t>(X - 1));
  branch8(X != 0);
}

// ---- Condition codes and registers ------------------------------------------------------------------

void konami_andcc() {
  cc &= fetch8();
  konami_check_irq_lines();
}
void konami_orcc() {
  cc |= fetch8();
  konami_check_irq_lines();
}

void konami_exg() {
  const uint8_t select = fetch8();
  const unsigned first = select >> 4, second = select & 15u;
  // Both values are read before either is written, otherwise the second write would store back the
  // first. For select 0x02 with A = 0x12 and X = 0x3456, A becomes 0x56 and X becomes 0x0012.
  const uint16_t a = read_select(first), b = read_select(second);
  write_select(first, b);
  write_select(second, a);
}
void konami_tfr() {
  const uint8_t select = fetch8();
  // The source is the low half and the target bits 4 to 6; bit 7 is ignored. Select 0x20 copies A
  // to X.
  write_select((select >> 4) & 7u, read_select(select & 15u));
}

void konami_leax() {
  X = static_cast<uint16_t>(ea());
  // Z is the one flag LEAX and LEAY change; LEAU and LEAS change none.
  clear(Z);
  set_if(Z, X == 0);
}
void konami_leay() {
  Y = static_cast<uint16_t>(ea());
  clear(Z);
  set_if(Z, Y == 0);
}
void konami_leau() { U = static_cast<uint16_t>(ea()); }
void konami_leas() {
  S = static_cast<uint16_t>(ea());
  mark_s_loaded();
}

void konami_sex() {
  // Filling A completes D, so the flags below can be taken from D: B = 0x80 gives 0xFF80 with N
  // set.
  A = (B & 0x80) ? 0xFF : 0x00;
  clear(N | Z);
  nz(D);
}
// B is added unsigned, so 0xFF moves X forward by 255, and no flag changes.
void konami_abx() { X = static_cast<uint16_t>(X + B); }

void konami_daa() {
  const unsigned lo = A & 0x0Fu, hi = A & 0xF0u;
  unsigned correction = 0;
  if (lo > 9 || (cc & H)) correction |= 0x06;
  // The high digit also needs correcting when it is 9 and the low digit will carry into it: 0x9A
  // gets 0x66 added, giving 0x100, so A is 0 with Z and C set. As a plain case, 0x19 + 0x28 leaves
  // 0x41 with H set, and adding 6 gives 47.
  if ((hi > 0x80 && lo > 9) || hi > 0x90 || (cc & C)) correction |= 0x60;
  const unsigned t = A + correction;
  A = static_cast<uint8_t>(t);
  clear(N | Z | V);
  nz(A);
  // C is not cleared beforehand, so a carry from the preceding addition survives for the next pair
  // of digits.
  set_if(C, t & 0x100);
}

void konami_nop() {}

void konami_pshs() { push_registers(konami_ctx.s, U, fetch8()); }
void konami_pshu() { push_registers(konami_ctx.u, S, fetch8()); }
void konami_puls() { pull_registers(konami_ctx.s, U, fetch8()); }
void konami_pulu() { pull_registers(konami_ctx.u, S, fetch8()); }

// ---- Multiply and divide -----------------------------------------------------------------------------

void konami_mul() {
  // The product is complete before D is assigned, which overwrites both factors.
  D = static_cast<uint16_t>(A * B);
  clear(Z | C);
  set_if(Z, D == 0);
  // C copies bit 7 of the product, so adding the carry to A rounds the high byte: 0x0180 rounds up
  // to 2.
  set_if(C, D & 0x80);
}
void konami_lmul() {
  // Widening first is needed because two 16-bit factors can give a 32-bit product. X takes the
  // high half and Y the low half.
  const uint32_t product = static_cast<uint32_t>(X) * Y;
  X = static_cast<uint16_t>(product >> 16);
  Y = static_cast<uint16_t>(product);
  clear(Z | C);
  set_if(Z, product == 0);
  set_if(C, product & 0x8000);
}
void konami_divx() {
  if (B != 0) {
    // The quotient waits in a local because the remainder still needs the old X. X = 1000 and B =
    // 7 give X = 142 and B = 6; 142 is 0x8E, so bit 7 sets C.
    const uint16_t quotient = static_cast<uint16_t>(X / B);
    B = static_cast<uint8_t>(X % B);
    X = quotient;
  } else {
    // A zero divisor would be undefined in C++, so the result is defined here as 0 remainder 0,
    // which sets Z.
    X = 0;
    B = 0;
  }
  clear(Z | C);
  set_if(Z, X == 0);
  set_if(C, X & 0x80);
}

// ---- Block transfers (run to the end within the instruction) ----------------------------------------------

void konami_bmove() {
  // U = 0 copies nothing. Bytes go one at a time in rising order, so a target one above the source
  // repeats the first byte through the block. A long block can drive `konami_icount` far below
  // zero, and `konami_execute` reports the excess.
  while (U != 0) {
    write8(X, read8(Y));
    ++X;
    ++Y;
    --U;
    konami_icount -= kBlockByteCycles;
  }
}
void konami_move() {
  // One step without a loop or a test of U: a count of 0 still copies a byte and wraps U to
  // 0xFFFF.
  write8(X, read8(Y));
  ++X;
  ++Y;
  --U;
}
void konami_bseta() {
  while (U != 0) {
    write8(X, A);
    ++X;
    --U;
    konami_icount -= kBlockByteCycles;
  }
}
void konami_bsetd() {
  // U counts pairs, not bytes: U = 3 writes six bytes, A and B in turn.
  while (U != 0) {
    write8(X, A);
    write8(X + 1u, B);
    X = static_cast<uint16_t>(X + 2);
    --U;
    konami_icount -= kBlockWordCycles;
  }
}

// ---- Lines -------------------------------------------------------------------------------------------------

void konami_setln_im() { set_lines(fetch8()); }
// The line value comes from memory at the effective address instead of from the instruction.
void konami_setln() { set_lines(m8()); }
