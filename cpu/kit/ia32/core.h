// Internals of the IA-32 core shared by its files: the bus, the decoding
// state of the current instruction, register and operand access, the flag
// rules and the slice rules. Included only by the core's own sources.
#pragma once

#include <cstdint>

#include "cpu/kit/ia32/cycles.h"
#include "cpu/kit/ia32/ia32.h"
#include "cpu/kit/slice_clock.h"

namespace ia32_internal {

inline IA32State& S = ia32_state;
extern IA32HostCallbacks host;

// ---- The instruction being decoded -------------------------------------------------

struct Decode {
  uint32_t start;  // EIP of the first prefix: faults return here
  int segment;     // override, or -1
  uint8_t rep;     // 0, 0xF2 (REPNE) or 0xF3 (REP, REPE)
  bool op32;       // operand size 32
  bool ad32;       // address size 32
};
extern Decode D;

// ---- Bus ----------------------------------------------------------------------------

inline uint32_t linear(int seg, uint32_t offset) { return (S.seg[seg].base + offset) & S.a20_mask; }

template <typename T>
inline T load(uint32_t a) {
  if constexpr (sizeof(T) == 1) return host.read8(a);
  else if constexpr (sizeof(T) == 2) return host.read16(a);
  else return host.read32(a);
}
template <typename T>
inline void store(uint32_t a, T v) {
  if constexpr (sizeof(T) == 1) host.write8(a, v);
  else if constexpr (sizeof(T) == 2) host.write16(a, v);
  else host.write32(a, v);
}
template <typename T>
inline T port_in(uint32_t p) {
  if constexpr (sizeof(T) == 1) return host.in8(p);
  else if constexpr (sizeof(T) == 2) return host.in16(p);
  else return host.in32(p);
}
template <typename T>
inline void port_out(uint32_t p, T v) {
  if constexpr (sizeof(T) == 1) host.out8(p, v);
  else if constexpr (sizeof(T) == 2) host.out16(p, v);
  else host.out32(p, v);
}

// Instruction bytes, one read8 each.
inline uint8_t fetch8() { return host.read8((S.seg[IA32_CS].base + S.eip++) & S.a20_mask); }
inline uint16_t fetch16() {
  const uint8_t lo = fetch8();
  return static_cast<uint16_t>(lo | fetch8() << 8);
}
inline uint32_t fetch32() {
  const uint16_t lo = fetch16();
  return lo | static_cast<uint32_t>(fetch16()) << 16;
}
template <typename T>
inline T fetch() {
  if constexpr (sizeof(T) == 1) return fetch8();
  else if constexpr (sizeof(T) == 2) return fetch16();
  else return fetch32();
}

inline void charge(int clocks) { S.clocks_left -= clocks; }

// ---- Registers ----------------------------------------------------------------------

// Register n of the operand width: bytes 0-3 are AL, CL, DL, BL and 4-7
// AH, CH, DH, BH; a word write leaves the upper half alone.
template <typename T>
inline T reg(int n) {
  if constexpr (sizeof(T) == 1) return static_cast<uint8_t>(S.regs[n & 3] >> ((n & 4) << 1));
  else return static_cast<T>(S.regs[n]);
}
template <typename T>
inline void set_reg(int n, T v) {
  if constexpr (sizeof(T) == 1) {
    const int shift = (n & 4) << 1;
    S.regs[n & 3] = (S.regs[n & 3] & ~(0xFFu << shift)) | static_cast<uint32_t>(v) << shift;
  } else if constexpr (sizeof(T) == 2) {
    S.regs[n] = (S.regs[n] & 0xFFFF0000u) | v;
  } else {
    S.regs[n] = v;
  }
}

// ---- Stack --------------------------------------------------------------------------

inline bool stack32() { return S.seg[IA32_SS].big; }
inline uint32_t stack_pointer() { return stack32() ? S.esp : (S.esp & 0xFFFF); }
inline void set_stack_pointer(uint32_t v) {
  if (stack32()) S.esp = v;
  else S.esp = (S.esp & 0xFFFF0000u) | (v & 0xFFFF);
}
template <typename T>
inline void push(T v) {
  const uint32_t sp = stack_pointer() - sizeof(T);
  set_stack_pointer(sp);
  store<T>(linear(IA32_SS, stack32() ? sp : sp & 0xFFFF), v);
}
template <typename T>
inline T pop() {
  const uint32_t sp = stack_pointer();
  const T v = load<T>(linear(IA32_SS, sp));
  set_stack_pointer(sp + sizeof(T));
  return v;
}
// A push or pop of the operand size.
inline void push_op(uint32_t v) {
  if (D.op32) push<uint32_t>(v);
  else push<uint16_t>(static_cast<uint16_t>(v));
}
inline uint32_t pop_op() { return D.op32 ? pop<uint32_t>() : pop<uint16_t>(); }

// ---- FLAGS --------------------------------------------------------------------------

inline constexpr uint32_t kArithFlags = IA32_CF | IA32_PF | IA32_AF | IA32_ZF | IA32_SF | IA32_OF;

inline void set_arith(uint32_t f) { S.eflags = (S.eflags & ~kArithFlags) | f; }
inline uint32_t cf() { return S.eflags & IA32_CF; }
inline bool flag(uint32_t bit) { return (S.eflags & bit) != 0; }
inline void set_flag(uint32_t bit, bool on) { S.eflags = on ? (S.eflags | bit) : (S.eflags & ~bit); }

template <typename T>
inline constexpr uint32_t kSign = 1u << (sizeof(T) * 8 - 1);

// SF, ZF and PF of a result of width T.
template <typename T>
inline uint32_t szp(T r) {
  if constexpr (sizeof(T) == 1) return ia32_flag_table[r | ((r & 0x80u) << 8)];
  else if constexpr (sizeof(T) == 2) return ia32_flag_table[r];
  else
    return (ia32_flag_table[r & 0xFF] & IA32_PF) | (r == 0 ? IA32_ZF : 0) | ((r & 0x80000000u) ? IA32_SF : 0);
}

template <typename T>
inline T add(T d, T s, uint32_t carry_in = 0) {
  const T r = static_cast<T>(d + s + carry_in);
  const bool carry = carry_in ? r <= d : r < d;
  set_arith(szp<T>(r) | (carry ? IA32_CF : 0) | ((d ^ s ^ r) & IA32_AF) |
            (((d ^ r) & (s ^ r) & kSign<T>) ? IA32_OF : 0));
  return r;
}
template <typename T>
inline T sub(T d, T s, uint32_t borrow_in = 0) {
  const T r = static_cast<T>(d - s - borrow_in);
  const bool borrow = borrow_in ? d <= s : d < s;
  set_arith(szp<T>(r) | (borrow ? IA32_CF : 0) | ((d ^ s ^ r) & IA32_AF) |
            (((d ^ s) & (d ^ r) & kSign<T>) ? IA32_OF : 0));
  return r;
}
// AND, OR, XOR, TEST: CF and OF clear; AF is left 0 (undefined).
template <typename T>
inline T logic(T r) {
  set_arith(szp<T>(r));
  return r;
}
template <typename T>
inline T inc(T d) {
  const T r = static_cast<T>(d + 1);
  set_arith(cf() | szp<T>(r) | ((d ^ r) & IA32_AF) | (r == kSign<T> ? IA32_OF : 0));
  return r;
}
template <typename T>
inline T dec(T d) {
  const T r = static_cast<T>(d - 1);
  set_arith(cf() | szp<T>(r) | ((d ^ r) & IA32_AF) | (d == kSign<T> ? IA32_OF : 0));
  return r;
}

// The eight ALU operations in opcode order: ADD, OR, ADC, SBB, AND, SUB,
// XOR, CMP (the caller does not store CMP's result).
template <typename T>
inline T alu(int op, T d, T s) {
  switch (op) {
    case 0: return add<T>(d, s);
    case 1: return logic<T>(static_cast<T>(d | s));
    case 2: return add<T>(d, s, cf());
    case 3: return sub<T>(d, s, cf());
    case 4: return logic<T>(static_cast<T>(d & s));
    case 6: return logic<T>(static_cast<T>(d ^ s));
    default: return sub<T>(d, s);  // SUB, CMP
  }
}
inline constexpr int kCmp = 7;

// Condition n of Jcc, SETcc (low nibble of the opcode).
inline bool condition(int n) {
  const uint32_t f = S.eflags;
  bool r;
  switch (n >> 1) {
    case 0: r = f & IA32_OF; break;
    case 1: r = f & IA32_CF; break;
    case 2: r = f & IA32_ZF; break;
    case 3: r = f & (IA32_CF | IA32_ZF); break;
    case 4: r = f & IA32_SF; break;
    case 5: r = f & IA32_PF; break;
    case 6: r = !(f & IA32_SF) != !(f & IA32_OF); break;
    default: r = (f & IA32_ZF) || (!(f & IA32_SF) != !(f & IA32_OF)); break;
  }
  return (n & 1) ? !r : r;
}

// ---- ModR/M operands ----------------------------------------------------------------

// A decoded ModR/M byte: the register field and either a register number
// or the linear address of the memory operand (displacements fetched).
struct ModRM {
  uint8_t byte;
  int reg;      // bits 5-3
  bool memory;  // mod != 3
  int rm;       // register number when !memory
  uint32_t offset;
  uint32_t address;  // linear
};
ModRM decode_modrm();  // decode.cpp

template <typename T>
inline T read_rm(const ModRM& m) {
  return m.memory ? load<T>(m.address) : reg<T>(m.rm);
}
template <typename T>
inline void write_rm(const ModRM& m, T v) {
  if (m.memory) store<T>(m.address, v);
  else set_reg<T>(m.rm, v);
}
// Address of the second word or dword of a memory operand (far pointers,
// descriptors, BOUND pairs): offset + n within the same segment.
inline uint32_t operand_plus(const ModRM& m, uint32_t n) { return (m.address + n) & S.a20_mask; }

// ---- Segments, control and the slice rules (ia32.cpp) ------------------------------

// A segment load by an instruction: in real mode base = selector x 16;
// with PE set the descriptor's base, limit and D/B bit, unchecked.
void load_segment(int n, uint16_t selector);
// Interrupt entry, IRET and the BIOS hook: real-mode CS.
void load_cs_real(uint16_t selector);
// Raises an exception through the real-mode vector table, returning to
// `return_eip`.
void raise(int vector, uint32_t return_eip);
// Enters a software interrupt (INT n, INT 3, INTO) returning past it.
void software_interrupt(int vector);
// FLAGS or EFLAGS loaded by POPF or IRET: ends the slice when IF turns on.
void load_flags_from_program(uint32_t value, bool dword);

inline void at_least_one_more() { cpu_slice::at_least_one_more(S); }
inline void exactly_one_more() { cpu_slice::exactly_one_more(S); }
inline void end_slice() { cpu_slice::end(S); }

// Near transfers: in a 16-bit operation EIP keeps 16 bits.
inline void jump_to(uint32_t target) { S.eip = D.op32 ? target : (target & 0xFFFF); }

// After a near JMP: one that landed on its own first byte (JMP $) changes
// nothing but the clock, and no interrupt can become due inside a slice, so
// the rest of the slice passes in whole loops at once, ending it as loops
// run one by one would (a remainder runs the jump once more).
inline void loop_on_itself() {
  if (S.eip == D.start && S.clocks_left > 0) S.clocks_left %= ia32_cycles::kJmpNear;
}

// The undefined-opcode fault (vector 6).
inline void invalid_opcode() { raise(6, D.start); }

// instructions.cpp: the groups reached through a ModR/M field.
void group_shift(uint8_t opcode);         // C0, C1, D0-D3
void group_f6_f7(bool wide);              // TEST, NOT, NEG, MUL, IMUL, DIV, IDIV
void imul_r_rm(bool has_imm, bool imm8);  // 0F AF, 69, 6B
void string_op(uint8_t opcode);           // A4-A7, AA-AF, 6C-6F
void two_byte();                          // 0F xx
void bcd_op(uint8_t opcode);              // 27, 2F, 37, 3F, D4, D5
// decode.cpp
void load_far_pointer(int seg);  // LES, LDS, LSS, LFS, LGS

}  // namespace ia32_internal
