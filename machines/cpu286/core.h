// Internals of the 80286 core shared by its files: the tables, operand
// fetches, the stack, flag helpers and the clock rules. Internal to the core.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/kit/slice_clock.h"
#include "machines/cpu286/i286.h"

using i286_handler = void (*)();
using i286_table = std::array<i286_handler, 256>;
using i286_group_routine = void (*)(uint8_t modrm);

// instructions.cpp: dispatch of the first opcode byte, and of the byte after
// a REP (0xF3) or REPNE (0xF2) prefix.
extern i286_table i286_op_table;
extern i286_table i286_op_table_rep;
extern i286_table i286_op_table_repne;
void i286_invalid_opcode();

// v30.cpp: the V30's tables, copies of the three above with its replacements.
extern i286_table v30_op_table;
extern i286_table v30_op_table_rep;
extern i286_table v30_op_table_repne;

namespace i286_internal {

inline I286State& S = i286_state;

// ---- Tables (built by i286_initialize) ------------------------------------------

extern uint16_t* reg16_by_rm[256];
extern uint16_t* reg16_by_reg[256];
extern uint8_t* reg8_by_rm[256];
extern uint8_t* reg8_by_reg[256];
extern const std::array<uint8_t, 512> szp_flags8;  // SF, ZF, PF of the low byte; CF from bit 8
extern uint8_t szp_flags16[65536];                  // SF, ZF, PF (of the low byte) of a word

// Effective addresses by ModR/M byte (memory forms 0x00-0xBF); each form
// fetches its displacement.
extern uint32_t (*ea_linear[256])();
extern uint16_t (*ea_offset[192])();
extern uint16_t (*ea_split[192])(uint32_t& base);

void build_tables();  // decode.cpp

// i286.cpp: the execute loop over a dispatch table, and the reset state
// with the variant's FLAGS.
int32_t execute_with(const i286_table& table, int32_t clocks);
void reset_state(uint16_t flags);

// ---- Bus -------------------------------------------------------------------------

inline uint8_t read8(uint32_t a) { return S.host.read8(a); }
inline uint16_t read16(uint32_t a) { return S.host.read16(a); }
inline void write8(uint32_t a, uint8_t v) { S.host.write8(a, v); }
inline void write16(uint32_t a, uint16_t v) { S.host.write16(a, v); }

inline uint8_t fetch8() {
  const uint8_t b = read8(S.cs_base + S.ip);
  ++S.ip;
  return b;
}
inline uint16_t fetch16() {
  const uint8_t lo = fetch8();
  return static_cast<uint16_t>(lo | fetch8() << 8);
}

inline void charge(int clocks) { S.clocks_left -= clocks; }

inline void push(uint16_t v) {
  S.sp = static_cast<uint16_t>(S.sp - 2);
  write16(S.ss_base + S.sp, v);
}
inline uint16_t pop() {
  const uint16_t v = read16(S.ss_base + S.sp);
  S.sp = static_cast<uint16_t>(S.sp + 2);
  return v;
}

inline uint8_t& AL() { return *reg8_by_rm[0]; }
inline uint8_t& AH() { return *reg8_by_rm[4]; }

// ---- FLAGS -------------------------------------------------------------------------

inline uint16_t flags_image() { return static_cast<uint16_t>((S.flags & 0x07FF) | (S.overflow ? I286_OF : 0)); }

// The arithmetic and logic operations replace the whole low byte.
inline void set_low_flags(unsigned low) { S.flags = static_cast<uint16_t>((S.flags & 0xFF00) | (low & 0xFF)); }

inline unsigned cf() { return S.flags & I286_CF; }

template <typename T>
constexpr uint32_t kSign = sizeof(T) == 1 ? 0x80u : 0x8000u;
template <typename T>
constexpr unsigned kBits = sizeof(T) * 8;

template <typename T>
inline unsigned szp(uint32_t r) {
  if constexpr (sizeof(T) == 1) return szp_flags8[r & 0xFF];
  else return szp_flags16[r & 0xFFFF];
}

// Sums and differences: CF from the bit above the top, AF from bit 4 of
// d ^ s ^ r, OF from the sign rules.
template <typename T>
inline T add(T d, T s, unsigned carry_in = 0) {
  const uint32_t r = static_cast<uint32_t>(d) + s + carry_in;
  set_low_flags(szp<T>(r) | ((r >> kBits<T>) & 1) | ((d ^ s ^ r) & I286_AF));
  S.overflow = (d ^ r) & (s ^ r) & kSign<T>;
  return static_cast<T>(r);
}
template <typename T>
inline T sub(T d, T s, unsigned borrow_in = 0) {
  const uint32_t r = static_cast<uint32_t>(d) - s - borrow_in;
  set_low_flags(szp<T>(r) | ((r >> kBits<T>) & 1) | ((d ^ s ^ r) & I286_AF));
  S.overflow = (d ^ s) & (d ^ r) & kSign<T>;
  return static_cast<T>(r);
}
template <typename T>
inline T logic(T r) {
  set_low_flags(szp<T>(r));
  S.overflow = 0;
  return r;
}
template <typename T>
inline T inc(T d) {
  const auto r = static_cast<T>(d + 1);
  set_low_flags(cf() | szp<T>(r) | ((d ^ r) & I286_AF));
  S.overflow = d == kSign<T> - 1;
  return r;
}
template <typename T>
inline T dec(T d) {
  const auto r = static_cast<T>(d - 1);
  set_low_flags(cf() | szp<T>(r) | ((d ^ r) & I286_AF));
  S.overflow = d == kSign<T>;
  return r;
}
template <typename T>
inline T neg(T d) {
  const auto r = static_cast<T>(0 - d);
  set_low_flags((d != 0 ? I286_CF : 0) | szp<T>(r) | ((d ^ r) & I286_AF));
  S.overflow = d == kSign<T>;
  return r;
}

// The eight ALU operations in opcode order: ADD, OR, ADC, SBB, AND, SUB,
// XOR, CMP (CMP computes SUB's flags; the caller does not write).
template <int Op, typename T>
inline T alu(T d, T s) {
  if constexpr (Op == 0) return add<T>(d, s);
  else if constexpr (Op == 1) return logic<T>(static_cast<T>(d | s));
  else if constexpr (Op == 2) return add<T>(d, s, cf());
  else if constexpr (Op == 3) return sub<T>(d, s, cf());
  else if constexpr (Op == 4) return logic<T>(static_cast<T>(d & s));
  else if constexpr (Op == 5 || Op == 7) return sub<T>(d, s);
  else return logic<T>(static_cast<T>(d ^ s));
}
inline constexpr int kCmp = 7;

// ---- Segments and the clock rules ---------------------------------------------

// A segment register load by a data or transfer instruction: with PE set
// the base comes from the selector's descriptor.
inline void load_segment(int n, uint16_t v) {
  S.sregs[n] = v;
  S.bases[n] = (S.msw & I286_MSW_PE) ? i286_selector_base(v) : static_cast<uint32_t>(v) << 4;
  if (n == I286_SS) S.ea_ss_base = S.ss_base;
  if (n == I286_DS) S.ea_ds_base = S.ds_base;
}
// Interrupt entry, IRET and the BIOS hook always use segment x 16.
inline void load_cs_real(uint16_t v) {
  S.cs = v;
  S.cs_base = static_cast<uint32_t>(v) << 4;
}

// After MOV SS and POP SS at least one more instruction runs in the slice.
inline void at_least_one_more() { cpu_slice::at_least_one_more(S); }
// After STI that sets IF exactly one more instruction runs.
inline void exactly_one_more() { cpu_slice::exactly_one_more(S); }

// ---- Prefixes ---------------------------------------------------------------------

// The eighth nested prefix raises vector 6 (returning past it) instead of
// fetching. A prefix dispatches the next byte through the table it sits in.
inline constexpr int kMaxPrefixes = 8;

template <i286_table* Table>
inline bool dispatch_prefixed() {
  if (++S.prefix_depth >= kMaxPrefixes) {
    i286_exception(6, S.ip);
    return false;
  }
  (*Table)[fetch8()]();
  return true;
}

// ES:, CS:, SS:, DS: for both bases of the effective addresses.
template <int Seg, i286_table* Table>
void segment_override() {
  S.ea_ss_base = S.ea_ds_base = S.bases[Seg];
  dispatch_prefixed<Table>();
  // The bases as they are now: a load of SS or DS under the override stays.
  S.ea_ss_base = S.ss_base;
  S.ea_ds_base = S.ds_base;
  S.prefix_depth = 0;
}

// REP/REPE (0xF3, Table = the REP table) and REPNE (0xF2): no clocks, the
// effective-address bases stay as they are.
template <i286_table* Table>
void repeat_prefix() {
  dispatch_prefixed<Table>();
  S.prefix_depth = 0;
}

template <i286_table* Table>
void set_prefixes(i286_table& t) {
  t[0x26] = segment_override<I286_ES, Table>;
  t[0x2E] = segment_override<I286_CS, Table>;
  t[0x36] = segment_override<I286_SS, Table>;
  t[0x3E] = segment_override<I286_DS, Table>;
}

// strings.cpp: the single string instructions into a primary table, the
// repeated forms into a REP (repne false) or REPNE table.
void set_string_ops(i286_table& t);
void set_repeated_string_ops(i286_table& t, bool repne);

// shifts.cpp: 0xC0, 0xC1, 0xD0-0xD3 into a table, as the 80286 runs them
// or with the V30's count translation.
void set_shift_ops(i286_table& t);
void set_v30_shift_ops(i286_table& t);

// ---- ModR/M operands --------------------------------------------------------------

inline bool is_register(uint8_t modrm) { return modrm >= 0xC0; }

// A word operand of a r/m16 read: register, or a word at the effective
// address (clocks charged by the caller first).
inline uint16_t read_rm16(uint8_t modrm) {
  if (is_register(modrm)) return *reg16_by_rm[modrm];
  return read16(ea_linear[modrm]());
}
inline void write_rm16(uint8_t modrm, uint16_t v) {
  if (is_register(modrm)) *reg16_by_rm[modrm] = v;
  else write16(ea_linear[modrm](), v);
}

}  // namespace i286_internal

// groups.cpp: the ModR/M-selected groups and the two-byte escape.
extern const std::array<i286_group_routine, 8> i286_group_f6;
extern const std::array<i286_group_routine, 8> i286_group_f7;
extern const std::array<i286_group_routine, 8> v30_group_f6;
extern const std::array<i286_group_routine, 8> v30_group_f7;
void i286_op_80();  // and 0x82
void i286_op_81();
void i286_op_83();
void i286_op_f6();  // through i286_group_f6
void i286_op_f7();  // through i286_group_f7
void v30_op_f6();   // through v30_group_f6 (the V30's DIV and IDIV)
void v30_op_f7();
void i286_op_fe();
void i286_op_ff();
void i286_op_0f();

namespace i286_internal {

// ---- Operands of either width (T is uint8_t or uint16_t) -------------------------------

template <typename T>
inline T* rm_register(uint8_t modrm) {
  if constexpr (sizeof(T) == 1) return reg8_by_rm[modrm];
  else return reg16_by_rm[modrm];
}
template <typename T>
inline T* reg_register(uint8_t modrm) {
  if constexpr (sizeof(T) == 1) return reg8_by_reg[modrm];
  else return reg16_by_reg[modrm];
}
template <typename T>
inline T load(uint32_t a) {
  if constexpr (sizeof(T) == 1) return read8(a);
  else return read16(a);
}
template <typename T>
inline void store(uint32_t a, T v) {
  if constexpr (sizeof(T) == 1) write8(a, v);
  else write16(a, v);
}
template <typename T>
inline T fetch() {
  if constexpr (sizeof(T) == 1) return fetch8();
  else return fetch16();
}

}  // namespace i286_internal
