// Private to the 6502 family interpreter: addressing modes and instruction
// semantics as small templates, instantiated into the opcode tables of
// decode.cpp. Every handler runs after the opcode fetch, with the opcode's
// base cycles already counted; it adds only the extra cycles (page crossings,
// taken branches, decimal mode on the 65C02).
#pragma once

#include "cpu/kit/m6502/core.h"

namespace m6502_core {

enum class Mode : uint8_t { Imm, Zp, Zpx, Zpy, Abs, Absx, Absy, Izx, Izy, Izp };

template <Variant V>
inline void add_cycles(int n) {
  icount<V> -= n;
}

// Indexing that leaves the base page costs a cycle on reads (and on the
// 65C02's shifts of abs,X).
template <Variant V>
inline void page_penalty(uint16_t base, uint16_t address) {
  if ((base ^ address) & 0xFF00) add_cycles<V>(1);
}

// Effective address of a memory operand; `Penalty` charges page crossings.
template <Variant V, Mode M, bool Penalty>
inline uint16_t ea() {
  auto& c = cpu<V>;
  if constexpr (M == Mode::Zp) {
    return fetch_arg<V>();
  } else if constexpr (M == Mode::Zpx) {
    return static_cast<uint8_t>(fetch_arg<V>() + c.x);
  } else if constexpr (M == Mode::Zpy) {
    return static_cast<uint8_t>(fetch_arg<V>() + c.y);
  } else if constexpr (M == Mode::Abs) {
    return fetch_arg16<V>();
  } else if constexpr (M == Mode::Absx || M == Mode::Absy) {
    const uint16_t base = fetch_arg16<V>();
    const uint16_t address = static_cast<uint16_t>(base + (M == Mode::Absx ? c.x : c.y));
    if constexpr (Penalty) page_penalty<V>(base, address);
    return address;
  } else if constexpr (M == Mode::Izx) {
    return read16_zp(static_cast<uint8_t>(fetch_arg<V>() + c.x));
  } else if constexpr (M == Mode::Izy) {
    const uint16_t base = read16_zp(fetch_arg<V>());
    const uint16_t address = static_cast<uint16_t>(base + c.y);
    if constexpr (Penalty) page_penalty<V>(base, address);
    return address;
  } else {
    static_assert(M == Mode::Izp);
    return read16_zp(fetch_arg<V>());
  }
}

template <Variant V, Mode M>
inline uint8_t operand() {
  if constexpr (M == Mode::Imm) {
    return fetch_arg<V>();
  } else {
    return read(ea<V, M, true>());
  }
}

// ---- Handler shapes ------------------------------------------------------------

// Reads an operand and hands it to Op (void (uint8_t)).
template <Variant V, auto Op, Mode M>
void rd() {
  Op(operand<V, M>());
}

// Stores the value of Val (uint8_t ()).
template <Variant V, auto Val, Mode M>
void st() {
  write(ea<V, M, false>(), Val());
}

// Read-modify-write through Op (uint8_t (uint8_t)). The NMOS part writes the
// unmodified value back before the result, as its bus does.
template <Variant V, auto Op, Mode M, bool Penalty = false>
void rmw() {
  const uint16_t address = ea<V, M, Penalty>();
  const uint8_t value = read(address);
  if constexpr (V == Variant::Nmos) write(address, value);
  write(address, Op(value));
}

// The accumulator form of a shift or an increment.
template <Variant V, auto Op>
void acc() {
  cpu<V>.a = Op(cpu<V>.a);
}

// Relative branch: a taken branch costs a cycle, two when it crosses a page.
template <Variant V>
inline void branch_to(int8_t offset) {
  auto& c = cpu<V>;
  const uint16_t target = static_cast<uint16_t>(c.pc + offset);
  add_cycles<V>((target ^ c.pc) & 0xFF00 ? 2 : 1);
  c.pc = target;
}

template <Variant V, uint8_t Flag, bool Set>
void branch() {
  const int8_t offset = static_cast<int8_t>(fetch_arg<V>());
  if (((cpu<V>.p & Flag) != 0) == Set) branch_to<V>(offset);
}

// ---- Loads, stores and logic -----------------------------------------------------

// The registers an instruction names.
enum class Reg : uint8_t { A, X, Y, S };
template <Variant V, Reg R>
inline uint8_t& reg() {
  auto& c = cpu<V>;
  if constexpr (R == Reg::A) return c.a;
  if constexpr (R == Reg::X) return c.x;
  if constexpr (R == Reg::Y) return c.y;
  if constexpr (R == Reg::S) return c.s;
}

// LDA, LDX, LDY.
template <Variant V, Reg R>
inline void i_load(uint8_t m) {
  reg<V, R>() = m;
  cpu<V>.p = set_nz(cpu<V>.p, m);
}
template <Variant V>
inline void i_ora(uint8_t m) {
  i_load<V, Reg::A>(static_cast<uint8_t>(cpu<V>.a | m));
}
template <Variant V>
inline void i_and(uint8_t m) {
  i_load<V, Reg::A>(static_cast<uint8_t>(cpu<V>.a & m));
}
template <Variant V>
inline void i_eor(uint8_t m) {
  i_load<V, Reg::A>(static_cast<uint8_t>(cpu<V>.a ^ m));
}
// CMP, CPX, CPY.
template <Variant V, Reg R>
inline void i_compare(uint8_t m) {
  compare(cpu<V>.p, reg<V, R>(), m);
}
template <Variant V>
inline void i_bit(uint8_t m) {
  bit(cpu<V>.p, cpu<V>.a, m);
}
// 65C02 BIT #: only Z, since an immediate has no N and V to copy.
template <Variant V>
inline void i_bit_imm(uint8_t m) {
  auto& c = cpu<V>;
  c.p = static_cast<uint8_t>((c.p & ~FLAG_Z) | ((c.a & m) ? 0 : FLAG_Z));
}
template <Variant V>
inline void i_nop_read(uint8_t) {}

template <Variant V>
inline uint8_t v_a() {
  return cpu<V>.a;
}
template <Variant V>
inline uint8_t v_x() {
  return cpu<V>.x;
}
template <Variant V>
inline uint8_t v_y() {
  return cpu<V>.y;
}
template <Variant V>
inline uint8_t v_zero() {
  return 0;
}
template <Variant V>
inline uint8_t v_ax() {
  return static_cast<uint8_t>(cpu<V>.a & cpu<V>.x);
}

// ---- Arithmetic -------------------------------------------------------------------

// ADC and SBC: binary, or decimal in the variant's own way (the 65C02's
// decimal mode takes a cycle more).
using carry_op = void (*)(uint8_t& a, uint8_t& p, uint8_t m);
template <Variant V, carry_op Binary, carry_op DecimalNmos, carry_op DecimalCmos>
inline void carry_arithmetic(uint8_t m) {
  auto& c = cpu<V>;
  if (c.p & FLAG_D) [[unlikely]] {
    if constexpr (V == Variant::Nmos) {
      DecimalNmos(c.a, c.p, m);
    } else {
      DecimalCmos(c.a, c.p, m);
      add_cycles<V>(1);
    }
  } else {
    Binary(c.a, c.p, m);
  }
}
template <Variant V>
inline void i_adc(uint8_t m) {
  carry_arithmetic<V, &adc_binary, &adc_decimal_nmos, &adc_decimal_cmos>(m);
}
template <Variant V>
inline void i_sbc(uint8_t m) {
  carry_arithmetic<V, &sbc_binary, &sbc_decimal_nmos, &sbc_decimal_cmos>(m);
}

// ---- Shifts, increments ---------------------------------------------------------

template <Variant V>
inline uint8_t m_asl(uint8_t v) {
  return asl(cpu<V>.p, v);
}
template <Variant V>
inline uint8_t m_lsr(uint8_t v) {
  return lsr(cpu<V>.p, v);
}
template <Variant V>
inline uint8_t m_rol(uint8_t v) {
  return rol(cpu<V>.p, v);
}
template <Variant V>
inline uint8_t m_ror(uint8_t v) {
  return ror(cpu<V>.p, v);
}
template <Variant V>
inline uint8_t m_inc(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  cpu<V>.p = set_nz(cpu<V>.p, r);
  return r;
}
template <Variant V>
inline uint8_t m_dec(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  cpu<V>.p = set_nz(cpu<V>.p, r);
  return r;
}

// ---- Undocumented NMOS combinations (a shift or step followed by an ALU op) -----

// The modified value is written back and is the ALU operation's operand.
template <uint8_t (*Modify)(uint8_t), void (*Then)(uint8_t)>
inline uint8_t m_then(uint8_t v) {
  const uint8_t r = Modify(v);
  Then(r);
  return r;
}
// DCP and ISC step the value without touching the flags; the compare or
// subtraction sets them.
inline uint8_t m_minus_one(uint8_t v) { return static_cast<uint8_t>(v - 1); }
inline uint8_t m_plus_one(uint8_t v) { return static_cast<uint8_t>(v + 1); }

template <Variant V>
constexpr auto m_slo = &m_then<&m_asl<V>, &i_ora<V>>;
template <Variant V>
constexpr auto m_rla = &m_then<&m_rol<V>, &i_and<V>>;
template <Variant V>
constexpr auto m_sre = &m_then<&m_lsr<V>, &i_eor<V>>;
template <Variant V>
constexpr auto m_rra = &m_then<&m_ror<V>, &i_adc<V>>;
template <Variant V>
constexpr auto m_dcp = &m_then<&m_minus_one, &i_compare<V, Reg::A>>;
template <Variant V>
constexpr auto m_isc = &m_then<&m_plus_one, &i_sbc<V>>;
template <Variant V>
inline void i_lax(uint8_t m) {
  cpu<V>.x = m;
  i_load<V, Reg::A>(m);
}
// ANC #: AND, then C copies N.
template <Variant V>
inline void i_anc(uint8_t m) {
  auto& c = cpu<V>;
  i_and<V>(m);
  c.p = static_cast<uint8_t>((c.p & ~FLAG_C) | (c.a >> 7));
}
// ALR #: AND, then LSR A.
template <Variant V>
inline void i_alr(uint8_t m) {
  auto& c = cpu<V>;
  c.a = lsr(c.p, static_cast<uint8_t>(c.a & m));
}
// SBX #: X = (A & X) - M without borrow in; C as for CMP.
template <Variant V>
inline void i_sbx(uint8_t m) {
  auto& c = cpu<V>;
  const uint8_t ax = static_cast<uint8_t>(c.a & c.x);
  compare(c.p, ax, m);
  c.x = static_cast<uint8_t>(ax - m);
}
// LAS abs,Y: A, X and S all take M & S.
template <Variant V>
inline void i_las(uint8_t m) {
  auto& c = cpu<V>;
  c.s = static_cast<uint8_t>(m & c.s);
  c.x = c.s;
  i_load<V, Reg::A>(c.s);
}
// ANE and LXA depend on the die; these use the common constant 0xEE.
template <Variant V>
inline void i_ane(uint8_t m) {
  auto& c = cpu<V>;
  i_load<V, Reg::A>(static_cast<uint8_t>((c.a | 0xEE) & c.x & m));
}
template <Variant V>
inline void i_lxa(uint8_t m) {
  auto& c = cpu<V>;
  c.x = static_cast<uint8_t>((c.a | 0xEE) & m);
  i_load<V, Reg::A>(c.x);
}
void i_arr_nmos(uint8_t m);  // instructions.cpp

// SHA/SHX/SHY/TAS store a register AND (high byte of the base + 1); when the
// index crosses a page the stored value also replaces the address's high byte.
enum class Unstable : uint8_t { Sha, Shx, Shy, Tas };
template <Variant V, Unstable K, Mode M>
void st_unstable() {
  auto& c = cpu<V>;
  uint16_t base;
  uint8_t index;
  if constexpr (M == Mode::Izy) {
    base = read16_zp(fetch_arg<V>());
    index = c.y;
  } else {
    base = fetch_arg16<V>();
    index = (M == Mode::Absx) ? c.x : c.y;
  }
  uint16_t address = static_cast<uint16_t>(base + index);
  const uint8_t high = static_cast<uint8_t>((base >> 8) + 1);
  uint8_t value;
  if constexpr (K == Unstable::Sha) {
    value = static_cast<uint8_t>(c.a & c.x & high);
  } else if constexpr (K == Unstable::Shx) {
    value = static_cast<uint8_t>(c.x & high);
  } else if constexpr (K == Unstable::Shy) {
    value = static_cast<uint8_t>(c.y & high);
  } else {
    c.s = static_cast<uint8_t>(c.a & c.x);
    value = static_cast<uint8_t>(c.s & high);
  }
  if ((base ^ address) & 0xFF00) address = static_cast<uint16_t>((value << 8) | (address & 0xFF));
  write(address, value);
}

// ---- 65C02 bit instructions --------------------------------------------------------

template <Variant V>
inline uint8_t m_tsb(uint8_t v) {
  auto& c = cpu<V>;
  c.p = static_cast<uint8_t>((c.p & ~FLAG_Z) | ((c.a & v) ? 0 : FLAG_Z));
  return static_cast<uint8_t>(v | c.a);
}
template <Variant V>
inline uint8_t m_trb(uint8_t v) {
  auto& c = cpu<V>;
  c.p = static_cast<uint8_t>((c.p & ~FLAG_Z) | ((c.a & v) ? 0 : FLAG_Z));
  return static_cast<uint8_t>(v & ~c.a);
}
template <Variant V, int Bit, bool Set>
void bit_zp() {  // RMBn / SMBn zp
  const uint8_t address = fetch_arg<V>();
  const uint8_t value = read(address);
  write(address, static_cast<uint8_t>(Set ? (value | (1 << Bit)) : (value & ~(1 << Bit))));
}
template <Variant V, int Bit, bool Set>
void bit_branch() {  // BBRn / BBSn zp, rel
  const uint8_t value = read(fetch_arg<V>());
  const int8_t offset = static_cast<int8_t>(fetch_arg<V>());
  if (((value >> Bit) & 1) == (Set ? 1 : 0)) branch_to<V>(offset);
}

// ---- Control flow, stack, flags ---------------------------------------------------

template <Variant V>
void step();  // one more instruction (after CLI/PLP with a pending IRQ)

template <Variant V>
void i_brk();
template <Variant V>
void i_rti();
template <Variant V>
void i_cli();
template <Variant V>
void i_sei();
template <Variant V>
void i_plp();
void i_jam();
void i_wai();
void i_stp();

template <Variant V>
void i_jsr() {
  auto& c = cpu<V>;
  const uint16_t target = fetch_arg16<V>();
  push16<V>(static_cast<uint16_t>(c.pc - 1));
  c.pc = target;
}
template <Variant V>
void i_rts() {
  cpu<V>.pc = static_cast<uint16_t>(pull16<V>() + 1);
}
template <Variant V>
void i_jmp() {
  cpu<V>.pc = fetch_arg16<V>();
}
// JMP (abs): the NMOS part does not carry into the pointer's high byte.
template <Variant V>
void i_jmp_ind() {
  const uint16_t pointer = fetch_arg16<V>();
  if constexpr (V == Variant::Nmos) {
    const uint16_t high = static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
    cpu<V>.pc = static_cast<uint16_t>(read(pointer) | (read(high) << 8));
  } else {
    cpu<V>.pc = read16(pointer);
  }
}
template <Variant V>
void i_jmp_indx() {
  cpu<V>.pc = read16(static_cast<uint16_t>(fetch_arg16<V>() + cpu<V>.x));
}
template <Variant V>
void i_bra() {
  branch_to<V>(static_cast<int8_t>(fetch_arg<V>()));
}

// PHA, PHX, PHY and PLA, PLX, PLY.
template <Variant V, Reg R>
void i_push() {
  push<V>(reg<V, R>());
}
template <Variant V, Reg R>
void i_pull() {
  i_load<V, R>(pull<V>());
}
template <Variant V>
void i_php() {
  push<V>(static_cast<uint8_t>(cpu<V>.p | FLAG_B | FLAG_R));
}

template <Variant V, uint8_t Flag>
void i_clear() {
  cpu<V>.p = static_cast<uint8_t>(cpu<V>.p & ~Flag);
}
template <Variant V, uint8_t Flag>
void i_set() {
  cpu<V>.p = static_cast<uint8_t>(cpu<V>.p | Flag);
}

// Transfers between registers: TAX, TAY, TXA, TYA, TSX set N and Z; TXS does not.
template <Variant V, Reg From, Reg To>
void i_transfer() {
  reg<V, To>() = reg<V, From>();
  if constexpr (To != Reg::S) cpu<V>.p = set_nz(cpu<V>.p, reg<V, To>());
}
template <Variant V, Reg R, int Delta>
void i_step_reg() {  // INX, INY, DEX, DEY
  uint8_t& r = reg<V, R>();
  r = static_cast<uint8_t>(r + Delta);
  cpu<V>.p = set_nz(cpu<V>.p, r);
}

template <Variant V>
void i_nop() {}
// NOPs that skip operand bytes without reading them.
template <Variant V, int Bytes>
void i_nop_skip() {
  cpu<V>.pc = static_cast<uint16_t>(cpu<V>.pc + Bytes);
}

}  // namespace m6502_core
