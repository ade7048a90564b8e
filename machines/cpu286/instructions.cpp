// The one-byte opcodes of the 80286 core outside the groups: the ALU
// families, segment pushes and pops, prefixes and decimal adjusts
// (0x00-0x3F), and 0x40-0xFF; and the three dispatch tables (the string
// instructions are in strings.cpp, the shift groups in shifts.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "machines/cpu286/core.h"

using namespace i286_internal;

namespace {

// The offset of the opcode byte of the running handler (prefixes not
// included): handlers read it on entry, before they fetch operands.
inline uint16_t opcode_ip() { return static_cast<uint16_t>(S.ip - 1); }

// ---- ALU families (0x00-0x3D) -------------------------------------------------------

template <int Op>
constexpr int kMemClocks = Op == kCmp ? 6 : 7;

// r/m, r: a memory destination is read once and written last.
template <int Op, typename T>
void alu_rm_r() {
  const uint8_t m = fetch8();
  // The source is copied by value, so when both operands name the same register the operation
  // still works on the old contents after the destination is written.
  const T s = *reg_register<T>(m);
  if (is_register(m)) {
    charge(2);
    T& d = *rm_register<T>(m);
    const T r = alu<Op, T>(d, s);
    if (Op != kCmp) d = r;
    return;
  }
  charge(kMemClocks<Op>);
  // The address is resolved once and kept for both the load and the store. Resolving it consumes
  // any displacement bytes, so a second call would eat into the next instruction.
  const uint32_t a = ea_linear[m]();
  const T r = alu<Op, T>(load<T>(a), s);
  // A compare stops at the flags: the host sees one read and no write at this address, which
  // matters when the address belongs to a device.
  if (Op != kCmp) store<T>(a, r);
}

template <int Op, typename T>
void alu_r_rm() {
  const uint8_t m = fetch8();
  T s;
  if (is_register(m)) {
    charge(2);
    s = *rm_register<T>(m);
  } else {
    charge(kMemClocks<Op>);
    s = load<T>(ea_linear[m]());
  }
  T& d = *reg_register<T>(m);
  const T r = alu<Op, T>(d, s);
  if (Op != kCmp) d = r;
}

template <int Op>
void alu_al_imm8() {
  charge(3);
  const uint8_t r = alu<Op, uint8_t>(AL(), fetch8());
  if (Op != kCmp) AL() = r;
}

template <int Op>
void alu_ax_imm16() {
  charge(3);
  const uint16_t r = alu<Op, uint16_t>(S.ax, fetch16());
  if (Op != kCmp) S.ax = r;
}

// ---- Segment registers and prefixes -----------------------------------------------------

template <int Seg>
void push_segment() {
  charge(3);
  push(S.sregs[Seg]);
}

template <int Seg>
void pop_segment() {
  charge(5);
  load_segment(Seg, pop());
  // The slice must not end between a stack segment load and the SP load that usually follows.
  // Otherwise the host could deliver an interrupt there, and its frame would go to the new SS with
  // the old SP.
  if (Seg == I286_SS) at_least_one_more();
}

// ---- Decimal adjusts ---------------------------------------------------------------------

void daa() {
  charge(3);
  uint8_t al = AL();
  unsigned carry = cf();
  const unsigned adjust = S.flags & I286_AF;
  // OF is decided from AL before any adjustment. It is set where the correction carries AL from
  // below 0x80 to 0x80 or above: 0x7A + 6 = 0x80, or with carry in 0x1A + 6 + 0x60 = 0x80.
  S.overflow = (al >= 0x7A && al <= 0x7F) || (al >= 0x1A && al <= 0x79 && carry);
  unsigned af = 0;
  if (adjust || (al & 0x0F) > 9) {
    // The low correction can itself carry out of the byte: 0xFA + 6 = 0x100 leaves AL at 0 with
    // carry set, and the next step then adds 0x60.
    carry |= (al + 6u) >> 8;
    af = I286_AF;
    al = static_cast<uint8_t>(al + 6);
  }
  // This tests AL after the low correction, hence the limit 0x9F. For example 0x9A becomes 0xA0
  // above, exceeds the limit, and ends as 0x00 with CF set.
  if (carry || al > 0x9F) {
    carry = 1;
    al = static_cast<uint8_t>(al + 0x60);
  }
  AL() = al;
  set_low_flags(carry | af | szp_flags8[al]);
}

void das() {
  charge(3);
  uint8_t al = AL();
  unsigned carry = cf();
  const unsigned adjust = S.flags & I286_AF;
  unsigned af = 0;
  // Here the high digit is corrected first, on the untouched value, so the limit is 0x99 and not
  // the 0x9F of DAA. With CF and AF clear, 0x9A becomes 0x3A, then 0x34, with CF set.
  if (carry || al > 0x99) {
    carry = 1;
    al = static_cast<uint8_t>(al - 0x60);
  }
  if (adjust || (al & 0x0F) > 9) {
    // Subtracting 6 borrows when AL is below 6, which happens only through AF: AL = 0x03 with AF
    // set gives 0xFD and sets CF.
    carry |= al < 6 ? 1u : 0u;
    af = I286_AF;
    al = static_cast<uint8_t>(al - 6);
  }
  AL() = al;
  set_low_flags(carry | af | szp_flags8[al]);
}

// AAA and AAS keep SF, ZF, PF and OF; CF and AF follow the adjustment.
template <bool Subtract>
void ascii_adjust() {
  charge(3);
  const bool adjust = (S.flags & I286_AF) || (AL() & 0x0F) > 9;
  if (adjust) {
    // The 6 is applied to the whole of AX, so a carry or borrow out of AL reaches AH before AH
    // gets its own step. AAA on 0x00FF gives 0x0105, then AH becomes 2, and the final mask leaves
    // 0x0205.
    S.ax = static_cast<uint16_t>(Subtract ? S.ax - 6 : S.ax + 6);
    AH() = static_cast<uint8_t>(Subtract ? AH() - 1 : AH() + 1);
    S.flags |= I286_CF | I286_AF;
  } else {
    S.flags &= static_cast<uint16_t>(~(I286_CF | I286_AF));
  }
  // The high nibble of AL is dropped whether or not an adjustment was made.
  AL() &= 0x0F;
}

// ---- 0x40-0x6F ------------------------------------------------------------------------------

template <int R>
void inc_r16() {
  charge(2);
  S.regs[R] = inc<uint16_t>(S.regs[R]);
}
template <int R>
void dec_r16() {
  charge(2);
  S.regs[R] = dec<uint16_t>(S.regs[R]);
}
template <int R>
void push_r16() {
  charge(3);
  push(S.regs[R]);  // PUSH SP pushes SP as it was before the push
}
template <int R>
void pop_r16() {
  charge(5);
  const uint16_t v = pop();
  S.regs[R] = v;  // POP SP leaves SP equal to the popped word
}

void pusha() {
  charge(17);
  // SP is saved before the first push, so the fifth word stored is its value on entry. With SP =
  // 0x0100 that word is 0x0100, while SP itself ends at 0x00F0.
  const uint16_t sp = S.sp;
  push(S.ax);
  push(S.cx);
  push(S.dx);
  push(S.bx);
  push(sp);
  push(S.bp);
  push(S.si);
  push(S.di);
}
void popa() {
  charge(19);
  S.di = pop();
  S.si = pop();
  S.bp = pop();
  pop();  // the stacked SP is skipped
  S.bx = pop();
  S.dx = pop();
  S.cx = pop();
  S.ax = pop();
}

void bound() {
  charge(13);
  const uint8_t m = fetch8();
  if (is_register(m)) {
    i286_exception(6, S.ip);
    return;
  }
  const uint32_t a = ea_linear[m]();
  // The limits are two adjacent words, lower first, compared as signed values and both inclusive.
  // With limits -2 and 5, an index of 0xFFFE or 5 passes and 6 raises vector 5.
  const auto lower = static_cast<int16_t>(read16(a));
  const auto upper = static_cast<int16_t>(read16(a + 2));
  const auto index = static_cast<int16_t>(*reg16_by_reg[m]);
  if (index < lower || index > upper) i286_exception(5, S.ip);
}

// 0x63 consumes its ModR/M byte and one more byte below 0xC0, then faults.
void undefined_63() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(10);
  } else {
    charge(11);
    fetch8();
  }
  i286_exception(6, S.ip);
}

void push_imm16() {
  charge(3);
  push(fetch16());
}
void push_imm8() {
  charge(3);
  // The byte is sign-extended before the push, so 0x80 goes on the stack as 0xFF80.
  push(static_cast<uint16_t>(static_cast<int8_t>(fetch8())));
}

// IMUL r16, r/m16, imm: keeps SF, ZF, AF and PF, clears CF and bits 1, 3, 5,
// then sets CF and OF when the product does not fit 16 signed bits.
template <bool Imm8>
void imul_imm() {
  const uint8_t m = fetch8();
  charge(is_register(m) ? 21 : 24);
  // The operand is read before the immediate is fetched because its displacement bytes come first
  // in the instruction. Swapping the two would take the displacement for the immediate.
  const auto src = static_cast<int16_t>(read_rm16(m));
  const int32_t imm = Imm8 ? static_cast<int8_t>(fetch8()) : static_cast<int16_t>(fetch16());
  // Two signed 16-bit factors cannot overflow 32 bits; the largest product is 2^30. The register
  // receives the low word: 200 * 200 = 40000 stores 0x9C40 and sets CF and OF.
  const int32_t product = src * imm;
  *reg16_by_reg[m] = static_cast<uint16_t>(product);
  const bool fits = product >= -32768 && product <= 32767;
  S.flags &= static_cast<uint16_t>(~(I286_CF | 0x2A));
  if (!fits) S.flags |= I286_CF;
  S.overflow = fits ? 0 : 1;
}

// ---- Jumps ------------------------------------------------------------------------------------

bool condition(int c) {
  const uint16_t f = S.flags;
  const bool of = S.overflow != 0, sf = f & I286_SF, zf = f & I286_ZF, cf_set = f & I286_CF;
  // Conditions come in pairs: the upper three bits choose the test and bit 0 inverts it. For 0x7C,
  // c is 12, so case 6 is taken when SF differs from OF; 0x7D, with c = 13, is taken when they are
  // equal.
  switch (c >> 1) {
    case 0: return of != (c & 1);
    case 1: return cf_set != (c & 1);
    case 2: return zf != (c & 1);
    case 3: return (cf_set || zf) != (c & 1);
    case 4: return sf != (c & 1);
    case 5: return static_cast<bool>(f & I286_PF) != (c & 1);
    case 6: return (sf != of) != (c & 1);
    default: return (zf || sf != of) != (c & 1);
  }
}

template <int C>
void jcc() {
  const bool taken = condition(C);
  charge(taken ? 7 : 3);
  const auto disp = static_cast<int8_t>(fetch8());
  // The displacement counts from the instruction after the jump, which is where the fetch has left
  // ip. The cast wraps within the segment: ip 0x0002 with -4 goes to 0xFFFE.
  if (taken) S.ip = static_cast<uint16_t>(S.ip + disp);
}

// ---- 0x84-0x8F -------------------------------------------------------------------------------

template <typename T>
void test_rm_r() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(2);
    logic<T>(static_cast<T>(*rm_register<T>(m) & *reg_register<T>(m)));
  } else {
    charge(6);
    logic<T>(static_cast<T>(load<T>(ea_linear[m]()) & *reg_register<T>(m)));
  }
}

template <typename T>
void xchg_rm_r() {
  const uint8_t m = fetch8();
  T& r = *reg_register<T>(m);
  if (is_register(m)) {
    charge(3);
    std::swap(r, *rm_register<T>(m));
    return;
  }
  charge(5);
  // The address is fixed before the register changes, so XCHG BX,[BX] writes back to the location
  // it read from.
  const uint32_t a = ea_linear[m]();
  const T v = load<T>(a);
  store<T>(a, r);
  r = v;
}

template <typename T>
void mov_rm_r() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(2);
    *rm_register<T>(m) = *reg_register<T>(m);
  } else {
    charge(3);
    store<T>(ea_linear[m](), *reg_register<T>(m));
  }
}
template <typename T>
void mov_r_rm() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(2);
    *reg_register<T>(m) = *rm_register<T>(m);
  } else {
    charge(5);
    *reg_register<T>(m) = load<T>(ea_linear[m]());
  }
}

// The segment register of 0x8C and 0x8E: bits 3 and 4 (bit 5 is ignored).
inline int segment_of(uint8_t modrm) { return (modrm >> 3) & 3; }

void mov_rm16_sreg() {
  const uint8_t m = fetch8();
  charge(is_register(m) ? 2 : 3);
  write_rm16(m, S.sregs[segment_of(m)]);
}

void lea() {
  // This is taken before the ModR/M fetch moves ip. The register form is invalid, and its
  // exception must return to the opcode itself and not past it.
  const uint16_t at = opcode_ip();
  charge(3);
  const uint8_t m = fetch8();
  if (is_register(m)) {
    i286_exception(6, at);
    return;
  }
  *reg16_by_reg[m] = ea_offset[m]();
}

void mov_sreg_rm16() {
  const uint16_t at = opcode_ip();
  const uint8_t m = fetch8();
  charge(is_register(m) ? 2 : 5);
  const uint16_t v = read_rm16(m);
  const int n = segment_of(m);
  // CS cannot be a destination. The check comes after the operand has been read, so even the
  // rejected form consumes its displacement and performs the memory read.
  if (n == I286_CS) {
    i286_exception(6, at);
    return;
  }
  load_segment(n, v);
  if (n == I286_SS) at_least_one_more();
}

void pop_rm16() {
  charge(5);
  const uint8_t m = fetch8();
  const uint16_t v = pop();  // SP moves before the address is resolved
  write_rm16(m, v);
}

// ---- 0x90-0x9F --------------------------------------------------------------------------------

// The firmware area whose NOPs call the host's BIOS hook.
constexpr uint32_t kBiosStart = 0xF8000, kBiosEnd = 0xFFFFF;

void nop() {
  const uint32_t at = S.cs_base + opcode_ip();
  // The range test comes first, so the hook runs just for NOPs inside the area. The test uses the
  // linear address, whichever segment and offset pair produced it.
  if (at >= kBiosStart && at <= kBiosEnd && (S.host.bios_hook(at) & 0xFF)) {
    // The host may have changed any register: reload the bases.
    for (int n = 0; n < 4; ++n) S.bases[n] = static_cast<uint32_t>(S.sregs[n]) << 4;
    // The operand bases are separate copies of the SS and DS bases. Without this, later operands
    // would still go through the segments in force before the hook ran.
    S.ea_ss_base = S.ss_base;
    S.ea_ds_base = S.ds_base;
  }
  // The clocks are charged after the hook has returned, so the hook sees a count that does not yet
  // include this NOP.
  charge(3);
}

template <int R>
void xchg_ax_r16() {
  charge(3);
  std::swap(S.ax, S.regs[R]);
}

void cbw() {
  charge(2);
  S.ax = static_cast<uint16_t>(static_cast<int8_t>(AL()));
}
void cwd() {
  charge(2);
  S.dx = (S.ax & 0x8000) ? 0xFFFF : 0x0000;
}

void call_far_imm() {
  charge(13);
  push(S.cs);
  const uint16_t offset = fetch16();
  // The order matters throughout. The old CS is pushed before it is replaced, and both immediates
  // are fetched through the old CS. The return offset is pushed once ip is past them, and ip
  // changes last.
  load_segment(I286_CS, fetch16());
  push(S.ip);
  S.ip = offset;
}

void no_operation_2() { charge(2); }  // WAIT, LOCK, 0xF1

void pushf() {
  charge(3);
  push(flags_image());
}
void popf() {
  charge(5);
  // The image must pass through i286_load_flags: OF is kept outside `flags`, and newly enabled
  // interrupts have to end the slice.
  i286_load_flags(pop());
}
void sahf() {
  charge(2);
  set_low_flags(AH());
}
void lahf() {
  charge(2);
  AH() = static_cast<uint8_t>(S.flags);
}

// ---- 0xA0-0xBF --------------------------------------------------------------------------------

void mov_al_moffs() {
  charge(5);
  // The base is ea_ds_base and not ds_base, so that a segment override prefix also applies to
  // these direct-address forms.
  AL() = read8(S.ea_ds_base + fetch16());
}
void mov_ax_moffs() {
  charge(5);
  S.ax = read16(S.ea_ds_base + fetch16());
}
void mov_moffs_al() {
  charge(3);
  write8(S.ea_ds_base + fetch16(), AL());
}
void mov_moffs_ax() {
  charge(3);
  write16(S.ea_ds_base + fetch16(), S.ax);
}
void test_al_imm8() {
  charge(3);
  logic<uint8_t>(AL() & fetch8());
}
void test_ax_imm16() {
  charge(3);
  logic<uint16_t>(S.ax & fetch16());
}

template <int R>
void mov_r8_imm8() {
  charge(2);
  *reg8_by_rm[R] = fetch8();
}
template <int R>
void mov_r16_imm16() {
  charge(2);
  S.regs[R] = fetch16();
}

// ---- 0xC2-0xCF --------------------------------------------------------------------------------

void ret_imm16() {
  charge(11);
  // The count has to be fetched while ip still points at it, because the pop replaces ip. It is
  // added to SP last, which drops the caller's arguments lying above the return address.
  const uint16_t n = fetch16();
  S.ip = pop();
  S.sp = static_cast<uint16_t>(S.sp + n);
}
void ret() {
  charge(11);
  S.ip = pop();
}

// LES and LDS: the segment word at offset + 2 wraps within the segment.
template <int Seg>
void load_far_pointer() {
  const uint16_t at = opcode_ip();
  charge(3);
  const uint8_t m = fetch8();
  if (is_register(m)) {
    i286_exception(6, at);
    return;
  }
  uint32_t base;
  // Base and offset are kept apart so that the offset of the second word can wrap at 16 bits: a
  // pointer at 0xFFFE has its segment word at offset 0, not at 0x10000.
  const uint16_t offset = ea_split[m](base);
  const uint16_t v = read16(base + offset);
  const uint16_t segment = read16(base + static_cast<uint16_t>(offset + 2));
  *reg16_by_reg[m] = v;
  load_segment(Seg, segment);
}

// The immediate follows the displacement.
template <typename T>
void mov_rm_imm() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(2);
    *rm_register<T>(m) = fetch<T>();
    return;
  }
  charge(3);
  const uint32_t a = ea_linear[m]();
  store<T>(a, fetch<T>());
}

void enter() {
  const uint16_t size = fetch16();
  const unsigned level = fetch8() % 32u;
  // The cost grows by 4 clocks for each copied frame pointer: level 2 costs 20 and level 3 costs
  // 24.
  charge(level == 0 ? 11 : level == 1 ? 15 : 16 + 4 * static_cast<int>(level - 1));
  push(S.bp);
  // The new frame begins at the saved BP, so SP is recorded after that push and before the nested
  // frame pointers go on.
  const uint16_t frame = S.sp;
  if (level >= 2) {
    uint16_t old_bp = S.bp;
    S.bp = frame;
    for (unsigned i = 1; i < level; ++i) {
      // The loop copies level - 1 frame pointers from just below the caller's BP. With level 3 and
      // SP = 0x0100, BP is saved at 0x00FE, the words from old BP - 2 and - 4 go to 0x00FC and
      // 0x00FA, and the new frame value 0x00FE goes to 0x00F8.
      old_bp = static_cast<uint16_t>(old_bp - 2);
      push(read16(S.ss_base + old_bp));
    }
    push(frame);
  } else if (level == 1) {
    push(frame);
  }
  S.bp = frame;
  // The locals are reserved below the nested frame pointers; their memory is not written.
  S.sp = static_cast<uint16_t>(S.sp - size);
}
void leave() {
  charge(5);
  S.sp = S.bp;
  S.bp = pop();
}

void retf_imm16() {
  charge(15);
  const uint16_t n = fetch16();
  S.ip = pop();
  load_segment(I286_CS, pop());
  S.sp = static_cast<uint16_t>(S.sp + n);
}
void retf() {
  charge(15);
  S.ip = pop();
  load_segment(I286_CS, pop());
}

void int3() {
  charge(3);
  // The return offset is past the opcode, so the handler's IRET continues with the next
  // instruction. Entry charges another 20 clocks, making 23 in all.
  i286_exception(3, S.ip);
}
void int_imm8() {
  charge(3);
  const uint8_t vector = fetch8();
  i286_exception(vector, S.ip);
}
void into() {
  charge(4);
  if (S.overflow) i286_exception(4, S.ip);
}
void iret() {
  charge(31);
  S.ip = pop();
  // The frame is unwound in the reverse order of push_frame. CS goes through the same loader that
  // interrupt entry uses, unlike far returns, which go through load_segment.
  load_cs_real(pop());
  i286_load_flags(pop());
}

// ---- 0xD4-0xDF --------------------------------------------------------------------------------

void aam() {
  const uint16_t at = opcode_ip();
  charge(16);
  const uint8_t base = fetch8();
  // The divisor is the instruction's own immediate, so zero is possible and is caught before the
  // C++ division. The exception returns to the opcode, with AX unchanged.
  if (base == 0) {
    i286_exception(0, at);
    return;
  }
  const uint8_t al = AL();
  // The quotient goes to AH and the remainder to AL: with base 10, AL = 63 gives AH = 6 and AL =
  // 3. AAD reverses this.
  AH() = static_cast<uint8_t>(al / base);
  AL() = static_cast<uint8_t>(al % base);
  set_low_flags((S.flags & (I286_CF | I286_AF)) | szp_flags16[S.ax]);
}
void aad() {
  charge(14);
  const uint8_t base = fetch8();
  AL() = static_cast<uint8_t>(AL() + AH() * base);
  AH() = 0;
  set_low_flags((S.flags & (I286_CF | I286_AF)) | szp_flags8[AL()]);
}
void salc() { AL() = cf() ? 0xFF : 0x00; }
void xlat() {
  charge(5);
  // The sum wraps at 16 bits before the base is added: BX = 0xFFF0 with AL = 0x20 reads offset
  // 0x0010.
  AL() = read8(S.ea_ds_base + static_cast<uint16_t>(S.bx + AL()));
}
// ESC: the coprocessor's operand is consumed, memory is not touched.
void esc() {
  charge(2);
  const uint8_t m = fetch8();
  if (!is_register(m)) ea_offset[m]();
}

// ---- 0xE0-0xEF --------------------------------------------------------------------------------

template <int Kind>  // 0 LOOPNE, 1 LOOPE, 2 LOOP, 3 JCXZ
void loop() {
  bool taken;
  if (Kind == 3) {
    taken = S.cx == 0;
  } else {
    // The decrement comes before the test and leaves the flags alone, so starting with CX = 0
    // wraps to 0xFFFF and gives 65536 passes. JCXZ tests CX without changing it.
    S.cx = static_cast<uint16_t>(S.cx - 1);
    const bool zf = S.flags & I286_ZF;
    // The comparison with zf serves both conditional kinds: LOOPE goes on while ZF is set, LOOPNE
    // while it is clear, and LOOP ignores it.
    taken = S.cx != 0 && (Kind == 2 || (Kind == 1) == zf);
  }
  charge(taken ? 8 : 4);
  const auto disp = static_cast<int8_t>(fetch8());
  if (taken) S.ip = static_cast<uint16_t>(S.ip + disp);
}

// Ports: clocks first and `ip` past the instruction, so the callback sees
// the state of the next instruction.
void in_al_imm() {
  charge(5);
  const uint8_t port = fetch8();
  AL() = S.host.in8(port);
}
void in_ax_imm() {
  charge(5);
  const uint8_t port = fetch8();
  S.ax = S.host.in16(port);
}
void out_imm_al() {
  charge(3);
  const uint8_t port = fetch8();
  S.host.out8(port, AL());
}
void out_imm_ax() {
  charge(3);
  const uint8_t port = fetch8();
  S.host.out16(port, S.ax);
}
void in_al_dx() {
  charge(5);
  AL() = S.host.in8(S.dx);
}
void in_ax_dx() {
  charge(5);
  S.ax = S.host.in16(S.dx);
}
void out_dx_al() {
  charge(3);
  S.host.out8(S.dx, AL());
}
void out_dx_ax() {
  charge(3);
  S.host.out16(S.dx, S.ax);
}

void call_rel16() {
  charge(7);
  const uint16_t disp = fetch16();
  // The displacement is fetched first, so the pushed ip is that of the following instruction,
  // which is also the origin of the jump.
  push(S.ip);
  S.ip = static_cast<uint16_t>(S.ip + disp);
}
void jmp_rel16() {
  charge(7);
  const uint16_t disp = fetch16();
  S.ip = static_cast<uint16_t>(S.ip + disp);
}
void jmp_far_imm() {
  charge(11);
  const uint16_t offset = fetch16();
  load_segment(I286_CS, fetch16());
  S.ip = offset;
}
// A jump to itself (EB FE) changes nothing but the clock, and no interrupt
// can become due inside a slice that the loop did not take at its start:
// the rest of the slice passes in whole 7-clock loops, as if run one by one
// (the remainder runs the jump once more, ending the slice).
void jmp_rel8() {
  charge(7);
  const auto disp = static_cast<int8_t>(fetch8());
  S.ip = static_cast<uint16_t>(S.ip + disp);
  // With 100 clocks left, 14 loops pass at once and 2 remain; one more jump brings the count to
  // -5, as stepping would. With 14 left, the remainder is 0 and the slice ends here.
  if (disp == -2 && S.clocks_left > 0) S.clocks_left %= 7;
}

// ---- 0xF4-0xFD --------------------------------------------------------------------------------

// HLT waits on itself: the rest of the slice passes and `ip` stays on it.
void hlt() {
  S.clocks_left = 0;
  // With ip left on the opcode, each later slice runs HLT again and gives up its clocks, until
  // i286_interrupt or i286_interrupt_far steps past it.
  S.ip = opcode_ip();
}
void cmc() {
  charge(2);
  S.flags ^= I286_CF;
}
template <uint16_t Bit, bool Set>
void flag_op() {
  charge(2);
  if (Set) S.flags |= Bit;
  else S.flags &= static_cast<uint16_t>(~Bit);
}
void sti() {
  charge(2);
  // If interrupts were already enabled, nothing new has become deliverable, so the slice runs on.
  // Only a change from disabled to enabled cuts it short.
  if (S.flags & I286_IF) return;
  S.flags |= I286_IF;
  exactly_one_more();
}

// ---- The dispatch table -----------------------------------------------------------------------

template <int Op>
void set_alu_family(i286_table& t) {
  // A family fills six of its eight slots: family 5 takes 0x28 to 0x2D. The last two are left for
  // other opcodes, here DAS at 0x2F.
  t[Op * 8 + 0] = alu_rm_r<Op, uint8_t>;
  t[Op * 8 + 1] = alu_rm_r<Op, uint16_t>;
  t[Op * 8 + 2] = alu_r_rm<Op, uint8_t>;
  t[Op * 8 + 3] = alu_r_rm<Op, uint16_t>;
  t[Op * 8 + 4] = alu_al_imm8<Op>;
  t[Op * 8 + 5] = alu_ax_imm16<Op>;
}

template <std::size_t... I>
void set_register_rows(i286_table& t, std::index_sequence<I...>) {
  ((t[0x40 + I] = inc_r16<I>, t[0x48 + I] = dec_r16<I>, t[0x50 + I] = push_r16<I>, t[0x58 + I] = pop_r16<I>,
    t[0x90 + I] = xchg_ax_r16<I>, t[0xB0 + I] = mov_r8_imm8<I>, t[0xB8 + I] = mov_r16_imm16<I>),
   ...);
}
template <std::size_t... I>
void set_jumps(i286_table& t, std::index_sequence<I...>) {
  ((t[0x70 + I] = jcc<I>), ...);
}

i286_table make_op_table() {
  i286_table t{};
  // Every slot gets a handler before the real ones are assigned, because the execute loop calls
  // through the table without checking for null.
  t.fill(i286_invalid_opcode);
  set_alu_family<0>(t);
  set_alu_family<1>(t);
  set_alu_family<2>(t);
  set_alu_family<3>(t);
  set_alu_family<4>(t);
  set_alu_family<5>(t);
  set_alu_family<6>(t);
  set_alu_family<7>(t);
  t[0x06] = push_segment<I286_ES>;
  t[0x07] = pop_segment<I286_ES>;
  t[0x0E] = push_segment<I286_CS>;
  t[0x0F] = i286_op_0f;
  t[0x16] = push_segment<I286_SS>;
  t[0x17] = pop_segment<I286_SS>;
  t[0x1E] = push_segment<I286_DS>;
  t[0x1F] = pop_segment<I286_DS>;
  t[0x27] = daa;
  t[0x2F] = das;
  t[0x37] = ascii_adjust<false>;
  t[0x3F] = ascii_adjust<true>;
  set_register_rows(t, std::make_index_sequence<8>());
  t[0x60] = pusha;
  t[0x61] = popa;
  t[0x62] = bound;
  t[0x63] = undefined_63;
  t[0x68] = push_imm16;
  t[0x69] = imul_imm<false>;
  t[0x6A] = push_imm8;
  t[0x6B] = imul_imm<true>;
  set_jumps(t, std::make_index_sequence<16>());
  t[0x80] = i286_op_80;
  t[0x81] = i286_op_81;
  t[0x82] = i286_op_80;
  t[0x83] = i286_op_83;
  t[0x84] = test_rm_r<uint8_t>;
  t[0x85] = test_rm_r<uint16_t>;
  t[0x86] = xchg_rm_r<uint8_t>;
  t[0x87] = xchg_rm_r<uint16_t>;
  t[0x88] = mov_rm_r<uint8_t>;
  t[0x89] = mov_rm_r<uint16_t>;
  t[0x8A] = mov_r_rm<uint8_t>;
  t[0x8B] = mov_r_rm<uint16_t>;
  t[0x8C] = mov_rm16_sreg;
  t[0x8D] = lea;
  t[0x8E] = mov_sreg_rm16;
  t[0x8F] = pop_rm16;
  // This replaces the XCHG AX,AX handler that set_register_rows has put at 0x90, so it must stay
  // after that call; otherwise the BIOS hook would never run.
  t[0x90] = nop;
  t[0x98] = cbw;
  t[0x99] = cwd;
  t[0x9A] = call_far_imm;
  t[0x9B] = no_operation_2;
  t[0x9C] = pushf;
  t[0x9D] = popf;
  t[0x9E] = sahf;
  t[0x9F] = lahf;
  t[0xA0] = mov_al_moffs;
  t[0xA1] = mov_ax_moffs;
  t[0xA2] = mov_moffs_al;
  t[0xA3] = mov_moffs_ax;
  t[0xA8] = test_al_imm8;
  t[0xA9] = test_ax_imm16;
  t[0xC2] = ret_imm16;
  t[0xC3] = ret;
  t[0xC4] = load_far_pointer<I286_ES>;
  t[0xC5] = load_far_pointer<I286_DS>;
  t[0xC6] = mov_rm_imm<uint8_t>;
  t[0xC7] = mov_rm_imm<uint16_t>;
  t[0xC8] = enter;
  t[0xC9] = leave;
  t[0xCA] = retf_imm16;
  t[0xCB] = retf;
  t[0xCC] = int3;
  t[0xCD] = int_imm8;
  t[0xCE] = into;
  t[0xCF] = iret;
  t[0xD4] = aam;
  t[0xD5] = aad;
  t[0xD6] = salc;
  t[0xD7] = xlat;
  for (int op = 0xD8; op <= 0xDF; ++op) t[static_cast<std::size_t>(op)] = esc;
  t[0xE0] = loop<0>;
  t[0xE1] = loop<1>;
  t[0xE2] = loop<2>;
  t[0xE3] = loop<3>;
  t[0xE4] = in_al_imm;
  t[0xE5] = in_ax_imm;
  t[0xE6] = out_imm_al;
  t[0xE7] = out_imm_ax;
  t[0xE8] = call_rel16;
  t[0xE9] = jmp_rel16;
  t[0xEA] = jmp_far_imm;
  t[0xEB] = jmp_rel8;
  t[0xEC] = in_al_dx;
  t[0xED] = in_ax_dx;
  t[0xEE] = out_dx_al;
  t[0xEF] = out_dx_ax;
  t[0xF0] = no_operation_2;
  t[0xF1] = no_operation_2;
  t[0xF4] = hlt;
  t[0xF5] = cmc;
  t[0xF6] = i286_op_f6;
  t[0xF7] = i286_op_f7;
  t[0xF8] = flag_op<I286_CF, false>;
  t[0xF9] = flag_op<I286_CF, true>;
  t[0xFA] = flag_op<I286_IF, false>;
  t[0xFB] = sti;
  t[0xFC] = flag_op<I286_DF, false>;
  t[0xFD] = flag_op<I286_DF, true>;
  t[0xFE] = i286_op_fe;
  t[0xFF] = i286_op_ff;
  set_prefixes<&i286_op_table>(t);
  // The repeat tables are named by address as template arguments, so they can be referred to here
  // before they have been filled.
  t[0xF2] = repeat_prefix<&i286_op_table_repne>;
  t[0xF3] = repeat_prefix<&i286_op_table_rep>;
  set_string_ops(t);
  set_shift_ops(t);
  return t;
}

// After a repeat prefix: the primary table with the repeated string forms,
// and segment prefixes that stay in the repeat table.
template <i286_table* Table>
i286_table make_repeat_table(const i286_table& primary, bool repne) {
  // Starting from a copy means that a repeat prefix before an instruction without a repeated form
  // still finds that instruction's ordinary handler.
  i286_table t = primary;
  // The copied segment prefixes belong to the primary table, so they are bound again to this one;
  // otherwise a segment prefix after the repeat prefix would lose the repetition.
  set_prefixes<Table>(t);
  set_repeated_string_ops(t, repne);
  return t;
}

}  // namespace

// Built in this order (one file: the copies see the primary table filled).
i286_table i286_op_table = make_op_table();
i286_table i286_op_table_rep = make_repeat_table<&i286_op_table_rep>(i286_op_table, false);
i286_table i286_op_table_repne = make_repeat_table<&i286_op_table_repne>(i286_op_table, true);

// The return offset is the rejected opcode itself. This holds as long as nothing after the opcode
// byte has been fetched, which is the case when the handler is called straight from the table.
void i286_invalid_opcode() { i286_exception(6, opcode_ip()); }
