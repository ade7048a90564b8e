// The opcodes whose operation the reg field of the ModR/M byte chooses: the
// ALU-immediate group (0x80-0x83), the unary group (0xF6, 0xF7), the
// increment and transfer group (0xFE, 0xFF), and the two-byte escape 0x0F
// with the system instructions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "machines/cpu286/core.h"

using namespace i286_internal;

namespace {

inline int reg_field(uint8_t modrm) { return (modrm >> 3) & 7; }

// The offset of a group's opcode byte: the routine is entered with `ip`
// just past the ModR/M byte.
inline uint16_t group_opcode_ip(uint16_t entry_ip) { return static_cast<uint16_t>(entry_ip - 2); }

// ---- ALU-immediate group ------------------------------------------------------------------

template <int Op, typename T>
void alu_reg(T* r, T imm) {
  const T v = alu<Op, T>(*r, imm);
  if (Op != kCmp) *r = v;
}
template <int Op, typename T>
void alu_mem(uint32_t a, T imm) {
  const T v = alu<Op, T>(load<T>(a), imm);
  if (Op != kCmp) store<T>(a, v);
}

template <typename F, template <int> class Make, std::size_t... I>
constexpr std::array<F, 8> group_of(std::index_sequence<I...>) {
  return {Make<I>::fn...};
}
template <int Op> struct make_alu8_reg { static constexpr auto fn = &alu_reg<Op, uint8_t>; };
template <int Op> struct make_alu8_mem { static constexpr auto fn = &alu_mem<Op, uint8_t>; };
template <int Op> struct make_alu16_reg { static constexpr auto fn = &alu_reg<Op, uint16_t>; };
template <int Op> struct make_alu16_mem { static constexpr auto fn = &alu_mem<Op, uint16_t>; };

using seq8 = std::make_index_sequence<8>;

}  // namespace

const auto i286_group_alu8_reg = group_of<void (*)(uint8_t*, uint8_t), make_alu8_reg>(seq8());
const auto i286_group_alu8_mem = group_of<void (*)(uint32_t, uint8_t), make_alu8_mem>(seq8());
const auto i286_group_alu16_reg = group_of<void (*)(uint16_t*, uint16_t), make_alu16_reg>(seq8());
const auto i286_group_alu16_mem = group_of<void (*)(uint32_t, uint16_t), make_alu16_mem>(seq8());

void i286_op_80() {
  const uint8_t m = fetch8();
  if (is_register(m)) {
    charge(3);
    i286_group_alu8_reg[static_cast<std::size_t>(reg_field(m))](reg8_by_rm[m], fetch8());
    return;
  }
  charge(7);
  const uint32_t a = ea_linear[m]();
  i286_group_alu8_mem[static_cast<std::size_t>(reg_field(m))](a, fetch8());
}

namespace {

template <bool Imm8>
void alu16_immediate() {
  const uint8_t m = fetch8();
  const auto slot = static_cast<std::size_t>(reg_field(m));
  auto immediate = [] {
    return Imm8 ? static_cast<uint16_t>(static_cast<int8_t>(fetch8())) : fetch16();
  };
  if (is_register(m)) {
    charge(3);
    i286_group_alu16_reg[slot](reg16_by_rm[m], immediate());
    return;
  }
  charge(7);
  const uint32_t a = ea_linear[m]();
  i286_group_alu16_mem[slot](a, immediate());
}

// ---- Unary group ----------------------------------------------------------------------------

// An r/m operand of the unary and increment groups: register or linear
// address, resolved after the clocks are charged.
template <typename T>
struct operand {
  T* reg;
  uint32_t address;
  T get() const { return reg ? *reg : load<T>(address); }
  void set(T v) const {
    if (reg) *reg = v;
    else store<T>(address, v);
  }
};

template <typename T>
operand<T> resolve(uint8_t m, int reg_clocks, int mem_clocks) {
  if (is_register(m)) {
    charge(reg_clocks);
    return {rm_register<T>(m), 0};
  }
  charge(mem_clocks);
  return {nullptr, ea_linear[m]()};
}

// MUL and IMUL keep SF, ZF, AF and PF, clear CF and bits 1, 3, 5, and set
// CF and OF together.
void set_multiply_flags(bool wide) {
  S.flags &= static_cast<uint16_t>(~(I286_CF | 0x2A));
  if (wide) S.flags |= I286_CF;
  S.overflow = wide ? 1 : 0;
}

// A divide error: the instruction's clocks stay charged and no register
// changes. The 80286 returns to the 0xF6/0xF7 byte, the V30 past the
// instruction.
template <bool V30>
void divide_error(uint16_t entry_ip) {
  i286_exception(0, V30 ? S.ip : group_opcode_ip(entry_ip));
}

template <typename T, bool V30>
void divide(uint8_t m) {
  constexpr bool kByte = sizeof(T) == 1;
  const uint16_t entry_ip = S.ip;
  const operand<T> o = kByte ? resolve<T>(m, 14, 17) : resolve<T>(m, 22, 25);
  const uint32_t divisor = o.get();
  const uint32_t dividend = kByte ? S.ax : (static_cast<uint32_t>(S.dx) << 16 | S.ax);
  if (divisor == 0 || (dividend >> (kByte ? 8 : 16)) >= divisor) {
    divide_error<V30>(entry_ip);
    return;
  }
  if constexpr (kByte) {
    AL() = static_cast<uint8_t>(dividend / divisor);
    AH() = static_cast<uint8_t>(dividend % divisor);
  } else {
    S.ax = static_cast<uint16_t>(dividend / divisor);
    S.dx = static_cast<uint16_t>(dividend % divisor);
  }
}

// IDIV truncates toward zero; quotients of -128 / -32768 fit.
template <typename T, bool V30>
void signed_divide(uint8_t m) {
  constexpr bool kByte = sizeof(T) == 1;
  const uint16_t entry_ip = S.ip;
  const operand<T> o = kByte ? resolve<T>(m, 17, 20) : resolve<T>(m, 25, 28);
  const int64_t divisor = kByte ? static_cast<int8_t>(o.get()) : static_cast<int16_t>(o.get());
  const int64_t dividend =
      kByte ? static_cast<int16_t>(S.ax) : static_cast<int32_t>(static_cast<uint32_t>(S.dx) << 16 | S.ax);
  const int64_t limit = kByte ? 128 : 32768;
  if (divisor == 0 || dividend / divisor >= limit || dividend / divisor < -limit) {
    divide_error<V30>(entry_ip);
    return;
  }
  const int64_t quotient = dividend / divisor, remainder = dividend % divisor;
  if constexpr (kByte) {
    AL() = static_cast<uint8_t>(quotient);
    AH() = static_cast<uint8_t>(remainder);
  } else {
    S.ax = static_cast<uint16_t>(quotient);
    S.dx = static_cast<uint16_t>(remainder);
  }
}

template <typename T>
void unary(uint8_t m) {
  constexpr bool kByte = sizeof(T) == 1;
  switch (reg_field(m)) {
    case 0:
    case 1: {  // TEST r/m, imm
      const operand<T> o = resolve<T>(m, 2, 6);
      const T v = o.get();
      const T imm = kByte ? static_cast<T>(fetch8()) : static_cast<T>(fetch16());
      logic<T>(static_cast<T>(v & imm));
      return;
    }
    case 2: {
      const operand<T> o = resolve<T>(m, 2, 7);
      o.set(static_cast<T>(~o.get()));
      return;
    }
    case 3: {
      const operand<T> o = resolve<T>(m, 2, 7);
      o.set(neg<T>(o.get()));
      return;
    }
    case 4: {  // MUL
      const operand<T> o = kByte ? resolve<T>(m, 13, 16) : resolve<T>(m, 21, 24);
      const uint32_t src = o.get();
      if constexpr (kByte) {
        S.ax = static_cast<uint16_t>(AL() * src);
        set_multiply_flags(AH() != 0);
      } else {
        const uint32_t product = S.ax * src;
        S.ax = static_cast<uint16_t>(product);
        S.dx = static_cast<uint16_t>(product >> 16);
        set_multiply_flags(S.dx != 0);
      }
      return;
    }
    case 5: {  // IMUL
      const operand<T> o = kByte ? resolve<T>(m, 13, 16) : resolve<T>(m, 21, 24);
      if constexpr (kByte) {
        const int32_t product = static_cast<int8_t>(AL()) * static_cast<int8_t>(o.get());
        S.ax = static_cast<uint16_t>(product);
        set_multiply_flags(product < -128 || product > 127);
      } else {
        const int32_t product = static_cast<int16_t>(S.ax) * static_cast<int16_t>(o.get());
        S.ax = static_cast<uint16_t>(product);
        S.dx = static_cast<uint16_t>(static_cast<uint32_t>(product) >> 16);
        set_multiply_flags(product < -32768 || product > 32767);
      }
      return;
    }
    case 6: divide<T, false>(m); return;
    default: signed_divide<T, false>(m); return;
  }
}

// ---- Increment and transfer group ---------------------------------------------------------------

template <typename T>
void inc_dec(uint8_t m, bool decrement) {
  const operand<T> o = resolve<T>(m, 2, 7);
  const T v = o.get();
  o.set(decrement ? dec<T>(v) : inc<T>(v));
}

// CALL and JMP far through memory: the new CS:IP is read after the pushes
// (so a pointer just below SP is overwritten first); the segment word at
// offset + 2 wraps within the segment.
void far_transfer(uint8_t m, uint16_t entry_ip, bool call) {
  charge(call ? 16 : 11);
  if (is_register(m)) {
    i286_exception(6, group_opcode_ip(entry_ip));
    return;
  }
  uint32_t base;
  const uint16_t offset = ea_split[m](base);
  if (call) {
    push(S.cs);
    push(S.ip);
  }
  const uint16_t new_ip = read16(base + offset);
  const uint16_t new_cs = read16(base + static_cast<uint16_t>(offset + 2));
  S.ip = new_ip;
  load_segment(I286_CS, new_cs);
}

void transfer(uint8_t m) {
  const uint16_t entry_ip = S.ip;
  switch (reg_field(m)) {
    case 0: inc_dec<uint16_t>(m, false); return;
    case 1: inc_dec<uint16_t>(m, true); return;
    case 2: {
      charge(is_register(m) ? 7 : 11);
      const uint16_t target = read_rm16(m);
      push(S.ip);
      S.ip = target;
      return;
    }
    case 3: far_transfer(m, entry_ip, true); return;
    case 4:
      charge(is_register(m) ? 7 : 11);
      S.ip = read_rm16(m);
      return;
    case 5: far_transfer(m, entry_ip, false); return;
    case 6: {
      charge(is_register(m) ? 3 : 5);
      const uint16_t v = read_rm16(m);  // read first: PUSH SP pushes the old SP
      push(v);
      return;
    }
    default: {
      charge(5);
      const uint16_t v = pop();
      write_rm16(m, v);
      return;
    }
  }
}

// ---- System instructions (0x0F) ---------------------------------------------------------------

// A descriptor's limit (word 0) and 24-bit base (bytes 2-4).
struct descriptor {
  uint16_t limit;
  uint32_t base;
};
descriptor read_descriptor(uint16_t selector) {
  const uint32_t table = (selector & 4) ? S.ldt_base : S.gdtr_base;
  const uint32_t at = table + (selector & 0xFFF8u);
  return {read16(at), read16(at + 2) | static_cast<uint32_t>(read8(at + 4)) << 16};
}

void store_rm16(uint8_t m, uint16_t v, int reg_clocks, int mem_clocks) {
  charge(is_register(m) ? reg_clocks : mem_clocks);
  write_rm16(m, v);
}
uint16_t load_rm16(uint8_t m, int reg_clocks, int mem_clocks) {
  charge(is_register(m) ? reg_clocks : mem_clocks);
  return read_rm16(m);
}

void group_0f00(uint8_t m) {
  switch (reg_field(m)) {
    case 0: store_rm16(m, S.ldtr, 2, 3); return;
    case 1: store_rm16(m, S.tr, 3, 6); return;
    case 2: {
      S.ldtr = load_rm16(m, 17, 19);
      const descriptor d = read_descriptor(S.ldtr);
      S.ldt_limit = d.limit;
      S.ldt_base = d.base;
      return;
    }
    case 3: {
      S.tr = load_rm16(m, 17, 19);
      const descriptor d = read_descriptor(S.tr);
      S.tss_limit = d.limit;
      S.tss_base = d.base;
      return;
    }
    default: load_rm16(m, 14, 16); return;  // VERR, VERW and two undefined: read, change nothing
  }
}

// SGDT/SIDT write limit, base 0-15, then base 16-23 with 0xFF above it.
void store_table_register(uint8_t m, uint16_t limit, uint32_t base, int clocks, uint16_t escape_ip) {
  charge(clocks);
  if (is_register(m)) {
    i286_exception(6, escape_ip);
    return;
  }
  const uint32_t a = ea_linear[m]();
  write16(a, limit);
  write16(a + 2, static_cast<uint16_t>(base));
  write16(a + 4, static_cast<uint16_t>(0xFF00 | ((base >> 16) & 0xFF)));
}
void load_table_register(uint8_t m, uint16_t& limit, uint32_t& base, int clocks, uint16_t escape_ip) {
  charge(clocks);
  if (is_register(m)) {
    i286_exception(6, escape_ip);
    return;
  }
  const uint32_t a = ea_linear[m]();
  limit = read16(a);
  base = read16(a + 2) | static_cast<uint32_t>(read8(a + 4)) << 16;
}

void group_0f01(uint8_t m, uint16_t escape_ip) {
  switch (reg_field(m)) {
    case 0: store_table_register(m, S.gdtr_limit, S.gdtr_base, 11, escape_ip); return;
    case 1: store_table_register(m, S.idtr_limit, S.idtr_base, 12, escape_ip); return;
    case 2: load_table_register(m, S.gdtr_limit, S.gdtr_base, 11, escape_ip); return;
    case 3: load_table_register(m, S.idtr_limit, S.idtr_base, 12, escape_ip); return;
    case 4:
    case 5: store_rm16(m, S.msw, 2, 3); return;
    default: {
      // LMSW can set PE but not clear it.
      const uint16_t v = load_rm16(m, 3, 6);
      S.msw = static_cast<uint16_t>((S.msw & I286_MSW_PE) | v);
      return;
    }
  }
}

// Slots 0-5 share the unary routine (it reads the reg field itself).
template <typename T, bool V30>
constexpr std::array<i286_group_routine, 8> make_unary_group() {
  return {unary<T>, unary<T>, unary<T>, unary<T>, unary<T>, unary<T>, divide<T, V30>, signed_divide<T, V30>};
}

}  // namespace

const std::array<i286_group_routine, 8> i286_group_f6 = make_unary_group<uint8_t, false>();
const std::array<i286_group_routine, 8> i286_group_f7 = make_unary_group<uint16_t, false>();
const std::array<i286_group_routine, 8> v30_group_f6 = make_unary_group<uint8_t, true>();
const std::array<i286_group_routine, 8> v30_group_f7 = make_unary_group<uint16_t, true>();

namespace {

template <const std::array<i286_group_routine, 8>& Group>
void group3() {
  const uint8_t m = fetch8();
  Group[static_cast<std::size_t>(reg_field(m))](m);
}

}  // namespace

void i286_op_81() { alu16_immediate<false>(); }
void i286_op_83() { alu16_immediate<true>(); }
void i286_op_f6() { group3<i286_group_f6>(); }
void i286_op_f7() { group3<i286_group_f7>(); }
void v30_op_f6() { group3<v30_group_f6>(); }
void v30_op_f7() { group3<v30_group_f7>(); }
// Bit 3 of the ModR/M byte (the low bit of reg) picks INC or DEC, so reg
// values 2-7 run INC (even) or DEC (odd) too.
void i286_op_fe() {
  const uint8_t m = fetch8();
  inc_dec<uint8_t>(m, (m & 0x08) != 0);
}
void i286_op_ff() { transfer(fetch8()); }

void i286_op_0f() {
  const uint16_t escape_ip = static_cast<uint16_t>(S.ip - 1);
  switch (fetch8()) {
    case 0x00:
      if (!(S.msw & I286_MSW_PE)) {
        i286_exception(6, escape_ip);
        return;
      }
      group_0f00(fetch8());
      return;
    case 0x01: group_0f01(fetch8(), escape_ip); return;
    case 0x05: return;  // a two-byte no-op
    default: i286_exception(6, escape_ip); return;
  }
}
