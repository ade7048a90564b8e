// Private to the HuC6280 interpreter: addressing modes and instruction
// semantics, instantiated into the opcode table of decode.cpp. Handlers run
// after the opcode fetch with its table cycles counted; the HuC6280 has no
// page-crossing penalties, only taken branches, T-mode and decimal mode add.
#pragma once

#include "cpu/kit/h6280/core.h"

namespace h6280_core {

enum class Mode : uint8_t { Imm, Zp, Zpx, Zpy, Abs, Absx, Absy, Izx, Izy, Izp };

template <Mode M>
inline uint16_t ea() {
  auto& c = cpu;
  if constexpr (M == Mode::Zp) {
    return static_cast<uint16_t>(ZERO_PAGE | fetch_arg());
  } else if constexpr (M == Mode::Zpx) {
    return static_cast<uint16_t>(ZERO_PAGE | static_cast<uint8_t>(fetch_arg() + c.x));
  } else if constexpr (M == Mode::Zpy) {
    return static_cast<uint16_t>(ZERO_PAGE | static_cast<uint8_t>(fetch_arg() + c.y));
  } else if constexpr (M == Mode::Abs) {
    return fetch_arg16();
  } else if constexpr (M == Mode::Absx) {
    return static_cast<uint16_t>(fetch_arg16() + c.x);
  } else if constexpr (M == Mode::Absy) {
    return static_cast<uint16_t>(fetch_arg16() + c.y);
  } else if constexpr (M == Mode::Izx) {
    return read16_zp(static_cast<uint8_t>(fetch_arg() + c.x));
  } else if constexpr (M == Mode::Izy) {
    return static_cast<uint16_t>(read16_zp(fetch_arg()) + c.y);
  } else {
    static_assert(M == Mode::Izp);
    return read16_zp(fetch_arg());
  }
}

template <Mode M>
inline uint8_t operand() {
  if constexpr (M == Mode::Imm) {
    return fetch_arg();
  } else {
    return read(ea<M>());
  }
}

// ---- Handler shapes ------------------------------------------------------------

template <auto Op, Mode M>
void rd() {
  Op(operand<M>());
}

// ADC, AND, EOR, ORA: Op (uint8_t& acc, uint8_t m). After SET they work on the
// zero-page byte at X instead of A, for three more cycles.
template <auto Op, Mode M>
void alu() {
  auto& c = cpu;
  const uint8_t m = operand<M>();
  if (c.t_active) [[unlikely]] {
    const uint8_t zp = c.x;
    uint8_t acc = read_zp(zp);
    Op(acc, m);
    write_zp(zp, acc);
    add_cycles(3);
  } else {
    Op(c.a, m);
  }
}

template <auto Val, Mode M>
void st() {
  write(ea<M>(), Val());
}

template <auto Op, Mode M>
void rmw() {
  const uint16_t address = ea<M>();
  write(address, Op(read(address)));
}

template <auto Op>
void acc() {
  cpu.a = Op(cpu.a);
}

// A taken branch costs two more cycles.
inline void branch_to(int8_t offset) {
  cpu.pc = static_cast<uint16_t>(cpu.pc + offset);
  add_cycles(2);
}

template <uint8_t Flag, bool Set>
void branch() {
  const int8_t offset = static_cast<int8_t>(fetch_arg());
  if (((cpu.p & Flag) != 0) == Set) branch_to(offset);
}

// ---- Operations -------------------------------------------------------------------

inline void load_nz(uint8_t& reg, uint8_t m) {
  reg = m;
  cpu.p = set_nz(cpu.p, m);
}
inline void i_lda(uint8_t m) { load_nz(cpu.a, m); }
inline void i_ldx(uint8_t m) { load_nz(cpu.x, m); }
inline void i_ldy(uint8_t m) { load_nz(cpu.y, m); }

inline void i_ora(uint8_t& acc, uint8_t m) {
  acc = static_cast<uint8_t>(acc | m);
  cpu.p = set_nz(cpu.p, acc);
}
inline void i_and(uint8_t& acc, uint8_t m) {
  acc = static_cast<uint8_t>(acc & m);
  cpu.p = set_nz(cpu.p, acc);
}
inline void i_eor(uint8_t& acc, uint8_t m) {
  acc = static_cast<uint8_t>(acc ^ m);
  cpu.p = set_nz(cpu.p, acc);
}
// Decimal mode leaves V alone and costs a cycle more.
inline void i_adc(uint8_t& acc, uint8_t m) {
  if (cpu.p & FLAG_D) [[unlikely]] {
    adc_decimal_huc6280(acc, cpu.p, m);
    add_cycles(1);
  } else {
    adc_binary(acc, cpu.p, m);
  }
}
inline void i_sbc(uint8_t m) {
  if (cpu.p & FLAG_D) [[unlikely]] {
    sbc_decimal_huc6280(cpu.a, cpu.p, m);
    add_cycles(1);
  } else {
    sbc_binary(cpu.a, cpu.p, m);
  }
}
inline void i_cmp(uint8_t m) { compare(cpu.p, cpu.a, m); }
inline void i_cpx(uint8_t m) { compare(cpu.p, cpu.x, m); }
inline void i_cpy(uint8_t m) { compare(cpu.p, cpu.y, m); }
inline void i_bit(uint8_t m) { bit(cpu.p, cpu.a, m); }
// BIT #imm: unlike the 65C02's, N and V come from the immediate too.
inline void i_bit_imm(uint8_t m) { bit(cpu.p, cpu.a, m); }

inline uint8_t v_a() { return cpu.a; }
inline uint8_t v_x() { return cpu.x; }
inline uint8_t v_y() { return cpu.y; }
inline uint8_t v_zero() { return 0; }

inline uint8_t m_asl(uint8_t v) { return asl(cpu.p, v); }
inline uint8_t m_lsr(uint8_t v) { return lsr(cpu.p, v); }
inline uint8_t m_rol(uint8_t v) { return rol(cpu.p, v); }
inline uint8_t m_ror(uint8_t v) { return ror(cpu.p, v); }
inline uint8_t m_inc(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  cpu.p = set_nz(cpu.p, r);
  return r;
}
inline uint8_t m_dec(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  cpu.p = set_nz(cpu.p, r);
  return r;
}
// TSB, TRB: flags as BIT gives them for the memory byte (N, V from its bits
// 7 and 6, Z from A & M), where the 65C02 sets Z only.
inline uint8_t m_tsb(uint8_t v) {
  bit(cpu.p, cpu.a, v);
  return static_cast<uint8_t>(v | cpu.a);
}
inline uint8_t m_trb(uint8_t v) {
  bit(cpu.p, cpu.a, v);
  return static_cast<uint8_t>(v & ~cpu.a);
}

template <int Bit, bool Set>
void bit_zp() {  // RMBn / SMBn zp
  const uint8_t zp = fetch_arg();
  const uint8_t value = read_zp(zp);
  write_zp(zp, static_cast<uint8_t>(Set ? (value | (1 << Bit)) : (value & ~(1 << Bit))));
}
template <int Bit, bool Set>
void bit_branch() {  // BBRn / BBSn zp, rel
  const uint8_t value = read_zp(fetch_arg());
  const int8_t offset = static_cast<int8_t>(fetch_arg());
  if (((value >> Bit) & 1) == (Set ? 1 : 0)) branch_to(offset);
}

// TST #imm, mem: N and V from the memory byte, Z from imm & mem.
template <Mode M>
void i_tst() {
  const uint8_t imm = fetch_arg();
  const uint8_t m = read(ea<M>());
  cpu.p = static_cast<uint8_t>((cpu.p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) |
                               ((imm & m) ? 0 : FLAG_Z));
}

// ---- Registers, stack, flow --------------------------------------------------------

enum class Reg : uint8_t { A, X, Y, S };
template <Reg R>
inline uint8_t& reg() {
  if constexpr (R == Reg::A) return cpu.a;
  if constexpr (R == Reg::X) return cpu.x;
  if constexpr (R == Reg::Y) return cpu.y;
  if constexpr (R == Reg::S) return cpu.s;
}
template <Reg From, Reg To>
void i_transfer() {
  reg<To>() = reg<From>();
  if constexpr (To != Reg::S) cpu.p = set_nz(cpu.p, reg<To>());
}
// SAX, SAY, SXY: swap two registers, flags untouched.
template <Reg First, Reg Second>
void i_swap() {
  const uint8_t t = reg<First>();
  reg<First>() = reg<Second>();
  reg<Second>() = t;
}
// CLA, CLX, CLY: flags untouched.
template <Reg R>
void i_clear_reg() {
  reg<R>() = 0;
}
template <Reg R, int Delta>
void i_step_reg() {
  uint8_t& r = reg<R>();
  r = static_cast<uint8_t>(r + Delta);
  cpu.p = set_nz(cpu.p, r);
}
template <Reg R>
void i_push() {
  push(reg<R>());
}
template <Reg R>
void i_pull() {
  load_nz(reg<R>(), pull());
}
inline void i_php() { push(static_cast<uint8_t>(cpu.p | FLAG_B)); }

template <uint8_t Flag>
void i_clear() {
  cpu.p = static_cast<uint8_t>(cpu.p & ~Flag);
}
template <uint8_t Flag>
void i_set() {
  cpu.p = static_cast<uint8_t>(cpu.p | Flag);
}

inline void i_jsr() {
  const uint16_t target = fetch_arg16();
  push16(static_cast<uint16_t>(cpu.pc - 1));
  cpu.pc = target;
}
// BSR: a relative JSR; pushes the address of its last byte.
inline void i_bsr() {
  const int8_t offset = static_cast<int8_t>(fetch_arg());
  push16(static_cast<uint16_t>(cpu.pc - 1));
  cpu.pc = static_cast<uint16_t>(cpu.pc + offset);
}
inline void i_rts() { cpu.pc = static_cast<uint16_t>(pull16() + 1); }
inline void i_jmp() { cpu.pc = fetch_arg16(); }
inline void i_jmp_ind() { cpu.pc = read16(fetch_arg16()); }
inline void i_jmp_indx() { cpu.pc = read16(static_cast<uint16_t>(fetch_arg16() + cpu.x)); }
inline void i_bra() { branch_to(static_cast<int8_t>(fetch_arg())); }
inline void i_nop() {}

// CSL / CSH: low speed (a quarter of the input clock) and high speed.
inline void i_csl() { cpu.clock_shift = 2; }
inline void i_csh() { cpu.clock_shift = 0; }

// ST0/ST1/ST2 #: store to the video controller's address, low and high data
// ports, presented to the board as port writes 0, 2 and 3.
template <int Port>
void i_st_port() {
  cpumem_port_write(Port, fetch_arg());
}

// TAM #: A into every MPR whose bit is set; TMA #: the selected MPRs drive
// the internal bus together, so A gets the OR of them.
inline void i_tam() {
  const uint8_t select = fetch_arg();
  for (int i = 0; i < 8; ++i)
    if (select & (1 << i)) cpu.mpr[i] = cpu.a;
}
inline void i_tma() {
  const uint8_t select = fetch_arg();
  uint8_t v = 0;
  for (int i = 0; i < 8; ++i)
    if (select & (1 << i)) v = static_cast<uint8_t>(v | cpu.mpr[i]);
  if (select) cpu.a = v;  // with no MPR selected A is left as it was
}

// instructions.cpp
void i_brk();
void i_rti();
void i_cli();
void i_sei();
void i_plp();
enum class Transfer : uint8_t { Tii, Tdd, Tin, Tia, Tai };
template <Transfer K>
void i_block();

}  // namespace h6280_core
