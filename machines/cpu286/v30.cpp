// The NEC V30 variant: the V30's three dispatch tables, copies of the
// 80286 tables with a fixed list of replacements (PUSH/POP SP, MOV to any
// segment register, PUSHF/POPF with the high flag bits, the shift count
// translation, AAM/AAD by 10, DIV faults that return past the instruction,
// the NEC bit instructions behind 0x0F), and its reset and execute loop.
#include <array>
#include <cstddef>
#include <cstdint>

#include "machines/cpu286/core.h"

i286_table v30_op_table;
i286_table v30_op_table_rep;
i286_table v30_op_table_repne;

using namespace i286_internal;

namespace {

constexpr uint16_t kV30Flags = 0xF002;  // bit 1 and bits 12-15 read as set

// PUSH SP pushes the decremented SP; POP SP leaves the popped word plus 2.
void push_sp() {
  charge(3);
  S.sp = static_cast<uint16_t>(S.sp - 2);
  write16(S.ss_base + S.sp, S.sp);
}
void pop_sp() {
  charge(5);
  S.sp = static_cast<uint16_t>(pop() + 2);
}

void no_operation_2() { charge(2); }  // 0x63-0x67

// MOV Sreg, r/m16: CS as well; the base is always the segment x 16.
void mov_sreg_rm16() {
  const uint8_t m = fetch8();
  charge(is_register(m) ? 2 : 11);
  const uint16_t v = read_rm16(m);
  const int n = (m >> 3) & 3;
  S.sregs[n] = v;
  S.bases[n] = static_cast<uint32_t>(v) << 4;
  if (n == I286_SS) {
    S.ea_ss_base = S.ss_base;
    at_least_one_more();
  }
  if (n == I286_DS) S.ea_ds_base = S.ds_base;
}

void pushf() {
  charge(3);
  push(static_cast<uint16_t>(flags_image() | 0xF000));
}

// The slice ends after POPF whenever clocks remain, whether or not IF changed.
void popf() {
  charge(8);
  const uint16_t image = pop();
  S.overflow = image & I286_OF;
  S.flags = static_cast<uint16_t>((image & 0x07FF) | 0x0002);
  cpu_slice::end(S);
}

// IRET after REPNE: the 80286 IRET with the V30's flag word.
void iret() {
  charge(31);
  S.ip = pop();
  load_cs_real(pop());
  const uint16_t image = pop();
  i286_load_flags(image);
  S.flags = static_cast<uint16_t>((image & 0x07FD) | kV30Flags);
}

// AAM and AAD ignore their immediate and use 10.
void aam() {
  charge(16);
  fetch8();
  const uint8_t al = AL();
  AH() = static_cast<uint8_t>(al / 10);
  AL() = static_cast<uint8_t>(al % 10);
  set_low_flags((S.flags & (I286_CF | I286_AF)) | szp_flags16[S.ax]);
}
void aad() {
  charge(14);
  fetch8();
  AL() = static_cast<uint8_t>(AL() + AH() * 10);
  AH() = 0;
  set_low_flags((S.flags & (I286_CF | I286_AF)) | szp_flags8[AL()]);
}

// ---- NEC bit instructions (0x0F 0x10-0x1D) --------------------------------------------

enum BitOp { kTest1, kClr1, kSet1 };

// The bit number is CL or the immediate, within the operand's width. TEST1
// sets ZF when the bit is 1 and clears CF and OF; CLR1 and SET1 change no flag.
template <BitOp Op, typename T, bool Immediate, int RegClocks, int MemClocks>
void bit_instruction() {
  const uint8_t m = fetch8();
  const bool memory = !is_register(m);
  charge(memory ? MemClocks : RegClocks);
  const uint32_t address = memory ? ea_linear[m]() : 0;
  const unsigned bit = (Immediate ? fetch8() : *reg8_by_rm[1]) & (kBits<T> - 1);
  T* reg = memory ? nullptr : rm_register<T>(m);
  const T v = memory ? load<T>(address) : *reg;
  const T mask = static_cast<T>(1u << bit);
  if constexpr (Op == kTest1) {
    S.flags &= static_cast<uint16_t>(~(I286_CF | I286_ZF));
    if (v & mask) S.flags |= I286_ZF;
    S.overflow = 0;
    return;
  }
  const T r = static_cast<T>(Op == kClr1 ? (v & ~mask) : (v | mask));
  if (memory) store<T>(address, r);
  else *reg = r;
}

void no_operation_26() { charge(26); }

constexpr std::array<i286_handler, 64> make_0f_table() {
  std::array<i286_handler, 64> t{};
  for (auto& e : t) e = no_operation_2;
  t[0x10] = bit_instruction<kTest1, uint8_t, false, 6, 7>;
  t[0x11] = bit_instruction<kTest1, uint16_t, false, 6, 7>;
  t[0x12] = bit_instruction<kClr1, uint8_t, false, 10, 9>;
  t[0x14] = bit_instruction<kSet1, uint8_t, false, 10, 9>;
  t[0x18] = bit_instruction<kTest1, uint8_t, true, 8, 8>;
  t[0x19] = bit_instruction<kTest1, uint16_t, true, 8, 8>;
  t[0x1A] = bit_instruction<kClr1, uint8_t, true, 12, 10>;
  t[0x1B] = bit_instruction<kClr1, uint16_t, true, 12, 10>;
  t[0x1C] = bit_instruction<kSet1, uint8_t, true, 10, 9>;
  t[0x1D] = bit_instruction<kSet1, uint16_t, true, 10, 9>;
  t[0x20] = t[0x22] = t[0x2A] = no_operation_26;
  return t;
}

}  // namespace

// By the byte after 0x0F (below 0x40; from 0x40 on a 2-clock no-op).
constexpr std::array<i286_handler, 64> v30_op_table_0f = make_0f_table();

namespace {

void nec_escape() {
  const uint8_t op = fetch8();
  if (op >= 0x40) {
    charge(2);
    return;
  }
  v30_op_table_0f[op]();
}

// The replacements that every V30 table receives.
template <i286_table* Table>
void replace_common(i286_table& t) {
  set_prefixes<Table>(t);
  t[0x54] = push_sp;
  for (int op = 0x63; op <= 0x67; ++op) t[static_cast<std::size_t>(op)] = no_operation_2;
  t[0x8E] = mov_sreg_rm16;
  t[0x9C] = pushf;
  t[0x9D] = popf;
  set_v30_shift_ops(t);
  t[0xD4] = aam;
  t[0xD5] = aad;
  t[0xD6] = i286_op_table[0xD7];  // XLAT
  t[0xF2] = repeat_prefix<&v30_op_table_repne>;
  t[0xF3] = repeat_prefix<&v30_op_table_rep>;
  t[0xF6] = v30_op_f6;
  t[0xF7] = v30_op_f7;
}

}  // namespace

void v30_initialize() {
  v30_op_table = i286_op_table;
  replace_common<&v30_op_table>(v30_op_table);
  v30_op_table[0x0F] = nec_escape;
  v30_op_table[0x5C] = pop_sp;

  v30_op_table_rep = i286_op_table_rep;
  replace_common<&v30_op_table_rep>(v30_op_table_rep);
  v30_op_table_rep[0x5C] = pop_sp;

  // After REPNE: the 80286's POP SP, and the V30's IRET.
  v30_op_table_repne = i286_op_table_repne;
  replace_common<&v30_op_table_repne>(v30_op_table_repne);
  v30_op_table_repne[0xCF] = iret;
}

void v30_reset() { reset_state(kV30Flags); }

int32_t v30_execute(int32_t n) { return execute_with(v30_op_table, n); }
