// The instruction groups of the IA-32 core: shifts and rotates, the F6/F7
// group (TEST, NOT, NEG, MUL, IMUL, DIV, IDIV), the multiply forms, the
// string instructions with their repeat prefixes, decimal adjustment, and
// the two-byte 0F opcodes (system registers, Jcc near, SETcc, bit
// operations, double shifts, MOVZX/MOVSX, far-pointer loads).
#include <bit>
#include <limits>
#include <type_traits>

#include "cpu/kit/ia32/core.h"

namespace clk = ia32_cycles;

namespace ia32_internal {

namespace {

// Picks the clocks by whether the decoded operand is in memory or a register, so it can only be
// called after decode_modrm.
int cost(const ModRM& m, clk::Form f) { return m.memory ? f.mem : f.reg; }

template <typename T>
constexpr int kBits = sizeof(T) * 8;

// ---- Shifts and rotates --------------------------------------------------------------

// Operation n of the shift group (ModR/M reg field) with a count already
// masked to 5 bits. A zero count changes nothing. OF follows the rule the
// manual gives for a count of 1 for every count.
template <typename T>
T shift(int n, T d, unsigned count) {
  constexpr int bits = kBits<T>;
  // Built in 64 bits so that a 32-bit operand doesn't shift by the full width of its type. The
  // carry rotates widen it by one bit to hold CF.
  constexpr uint64_t mask = (uint64_t{1} << bits) - 1;
  uint32_t f = S.eflags;
  T r = d;
  switch (n) {
    case 0: {  // ROL
      // A count that is a multiple of the width leaves the value alone but still sets CF and OF: a
      // byte rotated by 8 takes CF from its bit 0. The outer modulo keeps the opposite shift at 0
      // in that case.
      const unsigned c = count % bits;
      r = static_cast<T>((d << c) | (static_cast<uint64_t>(d) >> ((bits - c) % bits)));
      const bool carry = r & 1;
      f = (f & ~(IA32_CF | IA32_OF)) | (carry ? IA32_CF : 0) | ((((r >> (bits - 1)) & 1) != carry) ? IA32_OF : 0);
      S.eflags = f;
      return r;
    }
    case 1: {  // ROR
      const unsigned c = count % bits;
      r = static_cast<T>((static_cast<uint64_t>(d) >> c) | (static_cast<uint64_t>(d) << ((bits - c) % bits)));
      // The last bit rotated out of the bottom is now the top bit, so CF is read from the result,
      // and OF compares the two highest bits.
      const bool top = (r >> (bits - 1)) & 1;
      const bool next = (r >> (bits - 2)) & 1;
      S.eflags = (f & ~(IA32_CF | IA32_OF)) | (top ? IA32_CF : 0) | (top != next ? IA32_OF : 0);
      return r;
    }
    case 2: {  // RCL: a rotation of bits + 1 through CF
      // CF takes part as an extra bit above the operand, so a byte repeats after 9 steps and a
      // word after 17. A count of 9 on a byte gives back both the value and CF.
      const unsigned c = count % (bits + 1);
      uint64_t w = static_cast<uint64_t>(d) | (static_cast<uint64_t>(cf()) << bits);
      for (unsigned i = 0; i < c; ++i) w = ((w << 1) | (w >> bits)) & ((mask << 1) | 1);
      r = static_cast<T>(w);
      const bool carry = (w >> bits) & 1;
      S.eflags = (f & ~(IA32_CF | IA32_OF)) | (carry ? IA32_CF : 0) |
                 ((((r >> (bits - 1)) & 1) != carry) ? IA32_OF : 0);
      return r;
    }
    case 3: {  // RCR
      const unsigned c = count % (bits + 1);
      // The same ring as RCL turned the other way: bit 0 moves into the CF position, and the old
      // CF enters at the top of the operand.
      uint64_t w = static_cast<uint64_t>(d) | (static_cast<uint64_t>(cf()) << bits);
      for (unsigned i = 0; i < c; ++i) w = ((w >> 1) | ((w & 1) << bits)) & ((mask << 1) | 1);
      r = static_cast<T>(w);
      const bool carry = (w >> bits) & 1;
      const bool top = (r >> (bits - 1)) & 1;
      const bool next = (r >> (bits - 2)) & 1;
      S.eflags = (f & ~(IA32_CF | IA32_OF)) | (carry ? IA32_CF : 0) | (top != next ? IA32_OF : 0);
      return r;
    }
    case 4:
    case 6: {  // SHL, SAL
      // The 64-bit intermediate keeps the bits shifted out, so CF is the bit just above the
      // operand. For the byte 0x81 shifted by 1, w = 0x102: the result is 0x02, with CF and OF
      // set.
      const uint64_t w = static_cast<uint64_t>(d) << count;
      r = static_cast<T>(w);
      const bool carry = (w >> bits) & 1;
      set_arith(szp<T>(r) | (carry ? IA32_CF : 0) | ((((r >> (bits - 1)) & 1) != carry) ? IA32_OF : 0));
      return r;
    }
    case 5: {  // SHR
      r = static_cast<T>(static_cast<uint64_t>(d) >> count);
      // The last bit to leave is bit count - 1, so the count must not be 0; shift_rm returns
      // before that can happen. OF is the sign of the original operand.
      const bool carry = (static_cast<uint64_t>(d) >> (count - 1)) & 1;
      set_arith(szp<T>(r) | (carry ? IA32_CF : 0) | ((d & kSign<T>) ? IA32_OF : 0));
      return r;
    }
    default: {  // SAR
      using Signed = std::make_signed_t<T>;
      // Widening with the sign lets counts beyond the operand width work: the byte 0x80 shifted by
      // 31 gives 0xFF with CF set. OF is not among the flags passed on.
      const int64_t sd = static_cast<Signed>(d);
      r = static_cast<T>(sd >> count);
      const bool carry = (sd >> (count - 1)) & 1;
      set_arith(szp<T>(r) | (carry ? IA32_CF : 0));
      return r;
    }
  }
}

template <typename T>
void shift_rm(uint8_t opcode) {
  const ModRM m = decode_modrm();
  unsigned count;
  // The immediate follows the ModR/M bytes in the instruction, so it can only be fetched after
  // decode_modrm.
  if (opcode == 0xC0 || opcode == 0xC1) count = fetch8();
  else if (opcode == 0xD0 || opcode == 0xD1) count = 1;
  else count = S.ecx & 0xFF;
  // The mask applies to byte and word operands as well, so a CL of 32 counts as 0.
  count &= 31;
  charge(cost(m, (m.reg == 2 || m.reg == 3) ? clk::kRotateCarry : clk::kShift));
  // A zero count still costs its clocks but neither reads nor writes the operand, and the flags
  // stay as they were.
  if (count == 0) return;
  write_rm<T>(m, shift<T>(m.reg, read_rm<T>(m), count));
}

// SHLD and SHRD: the destination shifted, filled from the source.
template <typename T>
void double_shift(bool left, bool by_cl) {
  const ModRM m = decode_modrm();
  unsigned count = by_cl ? (S.ecx & 0xFF) : fetch8();
  count &= 31;
  charge(cost(m, clk::kShxd));
  if (count == 0) return;
  constexpr int bits = kBits<T>;
  const T d = read_rm<T>(m);
  const uint64_t s = reg<T>(m.reg);
  T r;
  bool carry;
  if (left) {
    // Destination and source form one double-width value, so the source bits slide in from below.
    // With d = 0x1234, s = 0xABCD and count 4, the result is 0x234A and CF is bit 28 of w, which
    // is 1.
    const uint64_t w = (static_cast<uint64_t>(d) << bits) | s;
    r = static_cast<T>((w << count) >> bits);
    carry = (w >> (2 * bits - count)) & 1;
  } else {
    // For SHRD the source sits above the destination: the same operands and count give 0xD123,
    // with CF from bit 3 of d, which is 0.
    const uint64_t w = (s << bits) | d;
    r = static_cast<T>(w >> count);
    carry = (w >> (count - 1)) & 1;
  }
  // OF reports a change of sign between the old and the new destination, for every count.
  set_arith(szp<T>(r) | (carry ? IA32_CF : 0) | (((r ^ d) & kSign<T>) ? IA32_OF : 0));
  write_rm<T>(m, r);
}

// ---- F6/F7 -------------------------------------------------------------------------------

template <typename T>
struct Wide;
// Maps an operand type to unsigned and signed types of twice its width, for products and
// dividends. There is no general definition, so any type other than these three fails to compile.
template <>
struct Wide<uint8_t> {
  using U = uint16_t;
  using S = int16_t;
};
template <>
struct Wide<uint16_t> {
  using U = uint32_t;
  using S = int32_t;
};
template <>
struct Wide<uint32_t> {
  using U = uint64_t;
  using S = int64_t;
};

// The double-width accumulator: AX, DX:AX or EDX:EAX.
template <typename T>
typename Wide<T>::U accumulator() {
  // The byte form keeps its double-width value in AX alone, whereas the wider forms split it
  // between registers 0 and 2.
  if constexpr (sizeof(T) == 1) return reg<uint16_t>(0);
  else return static_cast<typename Wide<T>::U>(reg<T>(0)) | (static_cast<typename Wide<T>::U>(reg<T>(2)) << kBits<T>);
}
template <typename T>
void set_accumulator(T low, T high) {
  if constexpr (sizeof(T) == 1) {
    set_reg<uint16_t>(0, static_cast<uint16_t>(low | high << 8));
  } else {
    set_reg<T>(0, low);
    set_reg<T>(2, high);
  }
}

template <typename T>
clk::Form mul_form() {
  if constexpr (sizeof(T) == 1) return clk::kMul8;
  else if constexpr (sizeof(T) == 2) return clk::kMul16;
  else return clk::kMul32;
}
template <typename T>
clk::Form div_form(bool is_signed) {
  if constexpr (sizeof(T) == 1) return is_signed ? clk::kIdiv8 : clk::kDiv8;
  else if constexpr (sizeof(T) == 2) return is_signed ? clk::kIdiv16 : clk::kDiv16;
  else return is_signed ? clk::kIdiv32 : clk::kDiv32;
}

void set_cf_of(bool on) {
  // The multiplies change CF and OF together and leave the other flags as they were.
  S.eflags = (S.eflags & ~(IA32_CF | IA32_OF)) | (on ? (IA32_CF | IA32_OF) : 0);
}

template <typename T>
void group3(const ModRM& m) {
  using U = typename Wide<T>::U;
  using SW = typename Wide<T>::S;
  using ST = std::make_signed_t<T>;
  switch (m.reg) {
    case 0:
    case 1: {  // TEST r/m,imm
      charge(cost(m, clk::kTestRm));
      const T d = read_rm<T>(m);
      // The operand is read before the immediate is fetched. The result goes to the flags only,
      // and nothing is written back.
      logic<T>(static_cast<T>(d & fetch<T>()));
      return;
    }
    case 2:  // NOT: no flags
      charge(cost(m, clk::kNotNeg));
      write_rm<T>(m, static_cast<T>(~read_rm<T>(m)));
      return;
    case 3: {  // NEG: 0 - d, CF set unless d is 0
      charge(cost(m, clk::kNotNeg));
      write_rm<T>(m, sub<T>(0, read_rm<T>(m)));
      return;
    }
    case 4: {  // MUL
      charge(cost(m, mul_form<T>()));
      const U r = static_cast<U>(static_cast<U>(reg<T>(0)) * read_rm<T>(m));
      const T high = static_cast<T>(r >> kBits<T>);
      set_accumulator<T>(static_cast<T>(r), high);
      // CF and OF say that the upper half matters: 0x10 * 0x10 gives AX = 0x0100 and sets both,
      // while 0x0F * 0x11 = 0x00FF clears them.
      set_cf_of(high != 0);
      return;
    }
    case 5: {  // IMUL
      charge(cost(m, mul_form<T>()));
      const SW r = static_cast<SW>(static_cast<ST>(reg<T>(0))) * static_cast<ST>(read_rm<T>(m));
      set_accumulator<T>(static_cast<T>(r), static_cast<T>(static_cast<U>(r) >> kBits<T>));
      // The flags are set when the low half, sign-extended, no longer equals the product: for
      // bytes, 0x7F * 2 = 254 reads back as -2, so both are set.
      set_cf_of(r != static_cast<ST>(r));
      return;
    }
    case 6: {  // DIV: a zero divisor or a quotient too wide is vector 0
      charge(cost(m, div_form<T>(false)));
      const T divisor = read_rm<T>(m);
      const U dividend = accumulator<T>();
      // The zero test comes first so that the host never divides by zero. For bytes, AX = 0x0200
      // divided by 2 gives 256, which doesn't fit AL and raises vector 0.
      if (divisor == 0 || dividend / divisor > static_cast<T>(~T{0})) {
        // The return address is the start of the instruction, prefixes included, so a handler that
        // simply returns runs the division again. The accumulator is still unchanged.
        raise(0, D.start);
        return;
      }
      set_accumulator<T>(static_cast<T>(dividend / divisor), static_cast<T>(dividend % divisor));
      return;
    }
    default: {  // IDIV
      charge(cost(m, div_form<T>(true)));
      const auto divisor = static_cast<SW>(static_cast<ST>(read_rm<T>(m)));
      const auto dividend = static_cast<SW>(accumulator<T>());
      constexpr SW kMinDividend = std::numeric_limits<SW>::min();
      // The smallest dividend divided by -1 has no result in the signed type, and in 64 bits the
      // C++ division itself would be undefined, so this is caught before dividing.
      if (divisor == 0 || (dividend == kMinDividend && divisor == -1)) {
        raise(0, D.start);
        return;
      }
      const SW q = dividend / divisor;
      // The quotient must fit the signed half: for bytes 128 raises vector 0, while -128 is
      // accepted.
      if (q > std::numeric_limits<ST>::max() || q < std::numeric_limits<ST>::min()) {
        raise(0, D.start);
        return;
      }
      // C++ division truncates toward zero as IDIV does, so the remainder takes the sign of the
      // dividend: -7 / 2 stores -3 and -1.
      set_accumulator<T>(static_cast<T>(q), static_cast<T>(dividend % divisor));
      return;
    }
  }
}

template <typename T>
void imul_form(bool has_imm, bool imm8) {
  using SW = typename Wide<T>::S;
  using ST = std::make_signed_t<T>;
  const ModRM m = decode_modrm();
  charge(cost(m, sizeof(T) == 2 ? clk::kImul16 : clk::kImul32));
  const auto a = static_cast<ST>(read_rm<T>(m));
  ST b;
  // Without an immediate the destination register is also a factor. With one it is only written,
  // and the factors are r/m and the immediate.
  if (!has_imm) b = static_cast<ST>(reg<T>(m.reg));
  else if (imm8) b = static_cast<int8_t>(fetch8());
  else b = static_cast<ST>(fetch<T>());
  // The product is formed at double width so that the comparison below can see what the truncated
  // destination loses.
  const SW r = static_cast<SW>(a) * b;
  set_reg<T>(m.reg, static_cast<T>(r));
  set_cf_of(r != static_cast<ST>(r));
}

// ---- Strings -----------------------------------------------------------------------------

uint32_t index_reg(int n) { return D.ad32 ? S.regs[n] : (S.regs[n] & 0xFFFF); }
void step_index(int n, uint32_t width) {
  // A set DF steps downwards by adding the two's complement of the width.
  const uint32_t delta = flag(IA32_DF) ? 0u - width : width;
  if (D.ad32) S.regs[n] += delta;
  else S.regs[n] = (S.regs[n] & 0xFFFF0000u) | ((S.regs[n] + delta) & 0xFFFF);
}
// The repeat count is CX or ECX, chosen by the address size and not by the operand size.
uint32_t count_reg() { return index_reg(1); }
void set_count(uint32_t v) {
  if (D.ad32) S.ecx = v;
  else S.ecx = (S.ecx & 0xFFFF0000u) | (v & 0xFFFF);
}

// A segment prefix replaces DS for the source only; the destination stays in ES.
uint32_t source_address() { return linear(D.segment >= 0 ? D.segment : IA32_DS, index_reg(6)); }
uint32_t destination_address() { return linear(IA32_ES, index_reg(7)); }

enum class StringKind { Movs, Cmps, Stos, Lods, Scas, Ins, Outs };

// One element; returns false when a compare ends a REPE/REPNE run.
template <typename T>
bool string_element(StringKind kind) {
  constexpr uint32_t w = sizeof(T);
  switch (kind) {
    case StringKind::Movs:
      // The source is read before the store, and the indexes move after both accesses, so both
      // addresses come from the old values.
      store<T>(destination_address(), load<T>(source_address()));
      step_index(6, w);
      step_index(7, w);
      return true;
    case StringKind::Cmps: {
      const T a = load<T>(source_address());
      const T b = load<T>(destination_address());
      // Used for its flags, source minus destination; string_run reads ZF afterwards to decide
      // about going on.
      sub<T>(a, b);
      step_index(6, w);
      step_index(7, w);
      return true;
    }
    case StringKind::Stos:
      store<T>(destination_address(), reg<T>(0));
      step_index(7, w);
      return true;
    case StringKind::Lods:
      set_reg<T>(0, load<T>(source_address()));
      step_index(6, w);
      return true;
    case StringKind::Scas:
      sub<T>(reg<T>(0), load<T>(destination_address()));
      step_index(7, w);
      return true;
    case StringKind::Ins:
      // The port is read before the element is stored, and DX stays the same over a repeated run.
      store<T>(destination_address(), port_in<T>(S.edx & 0xFFFF));
      step_index(7, w);
      return true;
    default:
      port_out<T>(S.edx & 0xFFFF, load<T>(source_address()));
      step_index(6, w);
      return true;
  }
}

// Linear address of a repeated string instruction that gave up its slice
// with elements left, or ~0: resuming it does not pay the setup again.
uint32_t string_resume_at = ~0u;

// A repeated string instruction: the manual's setup clocks, then the
// per-element clocks. When the slice runs out with elements left, EIP goes
// back to the first prefix and the instruction resumes in the next slice
// (as the processor does when it takes an interrupt between elements).
template <typename T>
void string_run(StringKind kind, clk::StringForm form) {
  const bool compares = kind == StringKind::Cmps || kind == StringKind::Scas;
  if (!D.rep) {
    charge(form.once);
    string_element<T>(kind);
    return;
  }
  // The linear address of the first prefix identifies the instruction across slices.
  const uint32_t at = linear(IA32_CS, D.start);
  if (at != string_resume_at) charge(form.rep_base);
  // Forgotten at once, so the setup is waived for one resumption only. Any other repeated string
  // instruction run in between clears it too, and the resumed one then pays again.
  string_resume_at = ~0u;
  // A zero count runs no element, so it costs the setup clocks and leaves the flags and indexes
  // alone.
  for (uint32_t n = count_reg(); n != 0;) {
    charge(form.per);
    string_element<T>(kind);
    // The count goes back to the register after every element, so an interrupt taken between
    // slices sees registers from which the run can continue.
    set_count(--n);
    if (compares) {
      const bool zero = flag(IA32_ZF);
      // F3 goes on while elements match and F2 while they differ. The element that ends the run
      // has already been counted and stepped over.
      if ((D.rep == 0xF3 && !zero) || (D.rep == 0xF2 && zero)) break;
    }
    // Tested after an element, so every slice makes progress by at least one even if the setup
    // used up the clocks. With n = 0 the instruction is complete and EIP must not go back.
    if (S.clocks_left <= 0 && n != 0) {
      S.eip = D.start;
      string_resume_at = at;
      return;
    }
  }
}

}  // namespace

void group_shift(uint8_t opcode) {
  // Bit 0 of the opcode separates byte from wide operands, and the 66 prefix matters only for the
  // wide ones.
  if (!(opcode & 1)) shift_rm<uint8_t>(opcode);
  else if (D.op32) shift_rm<uint32_t>(opcode);
  else shift_rm<uint16_t>(opcode);
}

void group_f6_f7(bool wide) {
  // Decoded once and handed on, because group3 still has to fetch the TEST immediate that follows
  // these bytes.
  const ModRM m = decode_modrm();
  if (!wide) group3<uint8_t>(m);
  else if (D.op32) group3<uint32_t>(m);
  else group3<uint16_t>(m);
}

void imul_r_rm(bool has_imm, bool imm8) {
  if (D.op32) imul_form<uint32_t>(has_imm, imm8);
  else imul_form<uint16_t>(has_imm, imm8);
}

void string_op(uint8_t opcode) {
  StringKind kind;
  clk::StringForm form;
  // The mask drops the size bit, so each byte and wide pair shares a kind and its clocks.
  switch (opcode & 0xFE) {
    case 0xA4: kind = StringKind::Movs; form = clk::kMovs; break;
    case 0xA6: kind = StringKind::Cmps; form = clk::kCmps; break;
    case 0xAA: kind = StringKind::Stos; form = clk::kStos; break;
    case 0xAC: kind = StringKind::Lods; form = clk::kLods; break;
    case 0xAE: kind = StringKind::Scas; form = clk::kScas; break;
    case 0x6C: kind = StringKind::Ins; form = clk::kIns; break;
    default: kind = StringKind::Outs; form = clk::kOuts; break;
  }
  if (!(opcode & 1)) string_run<uint8_t>(kind, form);
  else if (D.op32) string_run<uint32_t>(kind, form);
  else string_run<uint16_t>(kind, form);
}

void bcd_op(uint8_t opcode) {
  const uint8_t al = reg<uint8_t>(0);
  // Both flags are read before any adjustment, since they are inputs as well as results.
  const bool af = flag(IA32_AF), carry = flag(IA32_CF);
  switch (opcode) {
    case 0x27:    // DAA
    case 0x2F: {  // DAS
      charge(clk::kDaa);
      const bool subtract = opcode == 0x2F;
      uint8_t r = al;
      bool new_cf = false, new_af = false;
      if ((al & 0x0F) > 9 || af) {
        r = static_cast<uint8_t>(subtract ? r - 6 : r + 6);
        new_af = true;
      }
      // Tests the original AL, not the value already adjusted by 6. For DAA, 0x9A first becomes
      // 0xA0, then 0x9A > 0x99 adds 0x60, which leaves 0x00 with CF and AF set.
      if (al > 0x99 || carry) {
        r = static_cast<uint8_t>(subtract ? r - 0x60 : r + 0x60);
        new_cf = true;
      }
      set_reg<uint8_t>(0, r);
      set_arith(szp<uint8_t>(r) | (new_cf ? IA32_CF : 0) | (new_af ? IA32_AF : 0));
      return;
    }
    case 0x37:    // AAA
    case 0x3F: {  // AAS
      charge(clk::kDaa);
      const bool subtract = opcode == 0x3F;
      const bool adjust = (al & 0x0F) > 9 || af;
      uint8_t r = al;
      uint8_t ah = reg<uint8_t>(4);
      // For AAA, AL = 0x0B with AH = 0 becomes 0x11; masking leaves AL = 1 and AH = 1, the two
      // decimal digits of 11.
      if (adjust) {
        r = static_cast<uint8_t>(subtract ? r - 6 : r + 6);
        ah = static_cast<uint8_t>(subtract ? ah - 1 : ah + 1);
      }
      set_reg<uint8_t>(0, r & 0x0F);
      set_reg<uint8_t>(4, ah);
      // Only CF and AF are replaced here; the other flags keep their values.
      S.eflags = (S.eflags & ~(IA32_CF | IA32_AF)) | (adjust ? (IA32_CF | IA32_AF) : 0);
      return;
    }
    case 0xD4: {  // AAM: a zero base is vector 0
      charge(clk::kAam);
      const uint8_t base = fetch8();
      // The base is an instruction byte and may be 0, so it is tested before the host's modulo and
      // division.
      if (base == 0) {
        raise(0, D.start);
        return;
      }
      const uint8_t r = al % base;
      // The quotient goes to AH and the remainder to AL: AL = 63 with base 10 gives AH = 6 and AL
      // = 3.
      set_reg<uint16_t>(0, static_cast<uint16_t>((al / base) << 8 | r));
      set_arith(szp<uint8_t>(r));
      return;
    }
    default: {  // AAD
      charge(clk::kAad);
      const uint8_t base = fetch8();
      // The reverse of AAM, cut to 8 bits: AH = 6 and AL = 3 with base 10 give 63. The 16-bit
      // write that follows clears AH.
      const auto r = static_cast<uint8_t>(al + reg<uint8_t>(4) * base);
      set_reg<uint16_t>(0, r);
      set_arith(szp<uint8_t>(r));
      return;
    }
  }
}

// ---- 0F xx ---------------------------------------------------------------------------------

namespace {

bool protected_mode() { return (S.cr[0] & IA32_CR0_PE) && !(S.eflags & IA32_VM); }

template <typename T>
void movx(bool sign_extend) {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kMovzx));
  if (sizeof(T) == 1 || !D.op32) {
    // From a byte, or 0F B7/BF with a 16-bit destination (a plain move).
    const T v = read_rm<T>(m);
    uint32_t r;
    // The byte is extended to 32 bits first and cut down for a 16-bit destination: 0x80
    // sign-extends to 0xFFFFFF80 and is stored as 0xFF80.
    if constexpr (sizeof(T) == 1) r = sign_extend ? static_cast<uint32_t>(static_cast<int8_t>(v)) : v;
    else r = v;
    if (D.op32) set_reg<uint32_t>(m.reg, r);
    else set_reg<uint16_t>(m.reg, static_cast<uint16_t>(r));
  } else {
    const T v = read_rm<T>(m);
    set_reg<uint32_t>(m.reg, sign_extend ? static_cast<uint32_t>(static_cast<int16_t>(v)) : v);
  }
}

// BT, BTS, BTR, BTC. With a register bit offset and a memory operand the
// offset is signed and reaches past the operand.
template <typename T>
void bit_test(int op, bool immediate, const ModRM& m) {
  constexpr int bits = kBits<T>;
  uint32_t offset;
  if (immediate) {
    // An immediate offset is reduced to the operand width, so it cannot reach past the operand.
    offset = fetch8() & (bits - 1);
    charge(cost(m, op == 0 ? clk::kBtImm : clk::kBtModifyImm));
  } else {
    offset = reg<T>(m.reg);
    charge(cost(m, op == 0 ? clk::kBt : clk::kBtModify));
  }
  ModRM at = m;
  if (m.memory && !immediate) {
    using ST = std::make_signed_t<T>;
    // The arithmetic shift rounds down, so negative offsets work. For words, offset 0xFFFF is -1:
    // unit -1, two bytes below the operand, bit 15. Offset 37 is unit 2, four bytes above it, bit
    // 5.
    const int32_t units = static_cast<int32_t>(static_cast<ST>(offset)) >> (sizeof(T) == 2 ? 4 : 5);
    at.address = (m.address + static_cast<uint32_t>(units) * sizeof(T)) & S.a20_mask;
  }
  const uint32_t bit = offset & (bits - 1);
  const T v = read_rm<T>(at);
  // CF takes the bit as it was before the change. BT returns after this without writing to the
  // operand.
  set_flag(IA32_CF, (v >> bit) & 1);
  if (op == 0) return;
  const T b = static_cast<T>(T{1} << bit);
  write_rm<T>(at, static_cast<T>(op == 1 ? (v | b) : op == 2 ? (v & ~b) : (v ^ b)));
}
void bit_test_sized(int op, bool immediate, const ModRM& m) {
  if (D.op32) bit_test<uint32_t>(op, immediate, m);
  else bit_test<uint16_t>(op, immediate, m);
}

template <typename T>
void bit_scan(bool reverse) {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kBsf));
  const T v = read_rm<T>(m);
  if (v == 0) {
    set_flag(IA32_ZF, true);  // destination left alone
    return;
  }
  set_flag(IA32_ZF, false);
  // Both scans yield an index counted from bit 0: for the word 0x0050 the forward scan gives 4 and
  // the reverse one 15 - 9 = 6. The count functions work at the width of T, so no correction for
  // the host's int is needed.
  const T index = static_cast<T>(reverse ? kBits<T> - 1 - std::countl_zero(v) : std::countr_zero(v));
  set_reg<T>(m.reg, index);
}

void setcc(int n) {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kSetcc));
  // Writes a whole byte of 0 or 1 whatever the operand size.
  write_rm<uint8_t>(m, condition(n) ? 1 : 0);
}

void jcc_near(int n) {
  // The displacement is fetched even if the jump isn't taken, because execution must go on behind
  // it. The 16-bit form is sign-extended: 0xFFFE means -2.
  const uint32_t disp = D.op32 ? fetch32() : static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
  if (!condition(n)) {
    charge(clk::kJccNotTaken);
    return;
  }
  charge(clk::kJccTaken);
  jump_to(S.eip + disp);
}

// MOV to and from CRn, DRn, TRn: the r/m field is always a register.
void move_system(uint8_t opcode) {
  // Fetched as a plain byte because decode_modrm would take some mod values as memory operands.
  const uint8_t modrm = fetch8();
  const int n = (modrm >> 3) & 7;
  // A reference, so the same name serves as the source or the destination, depending on the
  // direction.
  uint32_t& r = S.regs[modrm & 7];
  switch (opcode) {
    case 0x20:
      if (n == 1 || n > 3) break;
      charge(clk::kMovFromCr);
      r = S.cr[n];
      return;
    case 0x22:
      // The check must precede the clock lookup and the store, since both use n as an index.
      if (n == 1 || n > 3) break;
      charge(clk::kMovCr[n]);
      // Changes the register only. The segment caches keep their contents until the next segment
      // load, which is what lets unreal segments outlive PE.
      S.cr[n] = r;
      return;
    case 0x21: charge(n < 4 ? clk::kMovDr03 : clk::kMovDr67); r = S.dr[n]; return;
    case 0x23: charge(n < 4 ? clk::kMovDr03 : clk::kMovDr67); S.dr[n] = r; return;
    case 0x24:
      if (n < 6) break;
      charge(clk::kMovTr);
      r = S.test_regs[n];
      return;
    default:
      if (n < 6) break;
      charge(clk::kMovTr);
      S.test_regs[n] = r;
      return;
  }
  invalid_opcode();
}

// 0F 01: SGDT, SIDT, LGDT, LIDT, SMSW, LMSW.
void group7() {
  const ModRM m = decode_modrm();
  switch (m.reg) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // The table forms need six bytes of memory, so a register operand is an invalid opcode.
      if (!m.memory) break;
      // Odd reg values name the IDTR and even ones the GDTR; values below 2 store and the others
      // load.
      IA32DescriptorTable& t = (m.reg & 1) ? S.idtr : S.gdtr;
      if (m.reg < 2) {
        charge(clk::kSgdt);
        store<uint16_t>(m.address, static_cast<uint16_t>(t.limit));
        store<uint32_t>(operand_plus(m, 2), D.op32 ? t.base : (t.base & 0x00FFFFFF));
      } else {
        charge(clk::kLgdt);
        t.limit = load<uint16_t>(m.address);
        // A 16-bit operand loads a 24-bit base.
        const uint32_t base = load<uint32_t>(operand_plus(m, 2));
        t.base = D.op32 ? base : (base & 0x00FFFFFF);
      }
      return;
    }
    case 4:
      charge(clk::kSmsw);
      // A memory operand receives a word even under the 66 prefix. A 32-bit register receives the
      // whole of CR0.
      if (m.memory || !D.op32) write_rm<uint16_t>(m, static_cast<uint16_t>(S.cr[0]));
      else set_reg<uint32_t>(m.rm, S.cr[0]);
      return;
    case 6: {
      // LMSW loads PE, MP, EM and TS; it cannot clear PE.
      charge(clk::kLmsw);
      const uint32_t v = read_rm<uint16_t>(m) & 0xF;
      // The old PE bit is OR-ed back in: with PE set and v = 0, MP, EM and TS are cleared but PE
      // stays 1. Bits above 3 are untouched.
      S.cr[0] = (S.cr[0] & ~0xEu) | (v & 0xE) | (S.cr[0] & 1) | (v & 1);
      return;
    }
    default: break;
  }
  invalid_opcode();
}

// 0F 00 (protected mode only): SLDT, STR, LLDT, LTR, VERR, VERW.
void group6() {
  const ModRM m = decode_modrm();
  // Tested after the ModR/M bytes have been decoded and before any operand access.
  if (!protected_mode()) {
    invalid_opcode();
    return;
  }
  // LDT and TSS descriptors come from the GDT, so the selector's table bit is not consulted.
  auto table_from_gdt = [](uint16_t selector) {
    const uint32_t at = S.gdtr.base + (selector & 0xFFF8u);
    const uint32_t lo = load<uint32_t>(at), hi = load<uint32_t>(at + 4);
    return IA32DescriptorTable{(lo >> 16) | ((hi & 0xFF) << 16) | (hi & 0xFF000000u), (lo & 0xFFFF) | (hi & 0xF0000)};
  };
  switch (m.reg) {
    case 0: charge(clk::kSldt); write_rm<uint16_t>(m, S.ldtr); return;
    case 1: charge(clk::kSldt); write_rm<uint16_t>(m, S.tr); return;
    case 2:
      charge(clk::kLldt);
      S.ldtr = read_rm<uint16_t>(m);
      // A null selector empties the LDT cache without a table read. read_descriptor and
      // load_access use this cache for selectors with bit 2 set.
      S.ldt = (S.ldtr & 0xFFFC) ? table_from_gdt(S.ldtr) : IA32DescriptorTable{0, 0};
      return;
    case 3:
      charge(clk::kLldt);
      S.tr = read_rm<uint16_t>(m);
      S.tss = table_from_gdt(S.tr);
      return;
    case 4:
    case 5:
      charge(clk::kLldt);
      // The operand is read for its bus access only and the value is dropped.
      read_rm<uint16_t>(m);
      set_flag(IA32_ZF, true);  // descriptors are not checked
      return;
    default: invalid_opcode(); return;
  }
}

// LAR and LSL (protected mode only), unchecked: ZF set, the access bytes or
// the limit of the descriptor.
void load_access(bool limit) {
  const ModRM m = decode_modrm();
  if (!protected_mode()) {
    invalid_opcode();
    return;
  }
  charge(limit ? 25 : 15);
  const uint16_t selector = read_rm<uint16_t>(m);
  const IA32DescriptorTable& t = (selector & 4) ? S.ldt : S.gdtr;
  const uint32_t at = t.base + (selector & 0xFFF8u);
  const uint32_t lo = load<uint32_t>(at), hi = load<uint32_t>(at + 4);
  // LAR keeps bits 8 to 23 of the upper dword; a 16-bit destination receives bits 8 to 15 alone.
  uint32_t v = hi & 0x00FFFF00u;
  if (limit) {
    v = (lo & 0xFFFF) | (hi & 0xF0000);
    // The limit is reported in bytes: with G set, 0xFFFFF becomes 0xFFFFFFFF, as in
    // read_descriptor.
    if (hi & 0x00800000u) v = (v << 12) | 0xFFF;
  }
  if (D.op32) set_reg<uint32_t>(m.reg, v);
  else set_reg<uint16_t>(m.reg, static_cast<uint16_t>(v));
  set_flag(IA32_ZF, true);
}

void push_pop_fs_gs(uint8_t opcode) {
  // A0 and A1 are FS, A8 and A9 are GS; an odd opcode pops.
  const int n = opcode < 0xA8 ? IA32_FS : IA32_GS;
  if (opcode & 1) {
    charge(clk::kPopSreg);
    // Goes through load_segment so that the cached base follows the selector.
    load_segment(n, static_cast<uint16_t>(pop_op()));
  } else {
    charge(clk::kPushSreg);
    push_op(S.sregs[n]);
  }
}

}  // namespace

void two_byte() {
  const uint8_t op = fetch8();
  const bool op32 = D.op32;
  // The low four bits of the opcode are the condition number, here and for SETcc below.
  if (op >= 0x80 && op <= 0x8F) {
    jcc_near(op & 15);
    return;
  }
  if (op >= 0x90 && op <= 0x9F) {
    setcc(op & 15);
    return;
  }
  switch (op) {
    case 0x00: group6(); return;
    case 0x01: group7(); return;
    case 0x02: load_access(false); return;
    case 0x03: load_access(true); return;
    // CLTS clears TS, bit 3 of CR0, and nothing else.
    case 0x06: charge(clk::kClts); S.cr[0] &= ~0x8u; return;
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x26: move_system(op); return;
    case 0xA0: case 0xA1: case 0xA8: case 0xA9: push_pop_fs_gs(op); return;
    // The first argument is the operation, 0 to 3 for BT, BTS, BTR and BTC; the second says
    // whether the offset is an immediate.
    case 0xA3: bit_test_sized(0, false, decode_modrm()); return;
    case 0xAB: bit_test_sized(1, false, decode_modrm()); return;
    case 0xB3: bit_test_sized(2, false, decode_modrm()); return;
    case 0xBB: bit_test_sized(3, false, decode_modrm()); return;
    case 0xBA: {
      // BT, BTS, BTR, BTC r/m,imm8 as /4-/7; /0-/3 are undefined.
      const ModRM m = decode_modrm();
      // The break leads to the invalid opcode below. Subtracting 4 from the accepted values gives
      // the same operation numbers as the register forms.
      if (m.reg < 4) break;
      bit_test_sized(m.reg - 4, true, m);
      return;
    }
    // The first flag selects SHLD, the second takes the count from CL instead of an immediate
    // byte.
    case 0xA4: op32 ? double_shift<uint32_t>(true, false) : double_shift<uint16_t>(true, false); return;
    case 0xA5: op32 ? double_shift<uint32_t>(true, true) : double_shift<uint16_t>(true, true); return;
    case 0xAC: op32 ? double_shift<uint32_t>(false, false) : double_shift<uint16_t>(false, false); return;
    case 0xAD: op32 ? double_shift<uint32_t>(false, true) : double_shift<uint16_t>(false, true); return;
    case 0xAF: imul_r_rm(false, false); return;
    case 0xB2: load_far_pointer(IA32_SS); return;
    case 0xB4: load_far_pointer(IA32_FS); return;
    case 0xB5: load_far_pointer(IA32_GS); return;
    case 0xB6: movx<uint8_t>(false); return;
    case 0xB7: movx<uint16_t>(false); return;
    case 0xBE: movx<uint8_t>(true); return;
    case 0xBF: movx<uint16_t>(true); return;
    case 0xBC: op32 ? bit_scan<uint32_t>(false) : bit_scan<uint16_t>(false); return;
    case 0xBD: op32 ? bit_scan<uint32_t>(true) : bit_scan<uint16_t>(true); return;
    default: break;
  }
  // Reached by opcodes without a case and by the undefined forms of BA.
  invalid_opcode();
}

}  // namespace ia32_internal
