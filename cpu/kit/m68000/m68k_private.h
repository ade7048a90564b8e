// Internals shared by the 68000 family interpreter's sources.
#pragma once

#include <cstdint>

#include <cstddef>
#include <cstring>

#include "cpu/env/cpumem.h"
#include "cpu/kit/loop_watch.h"
#include "cpu/kit/m68000/m68000.h"

namespace m68k {

using handler = void (*)(m68k_context& c, uint32_t op);

// Opcode tables: one for the 68000, one for the 68020 family.
const handler* opcode_table(int32_t model);

// Thrown by a bus access that faulted after the address-error exception has
// been set up; the execute loop catches it and goes on with the next
// instruction (the handler's PC).
struct bus_abort {};

// ---- Exception vectors ------------------------------------------------------
enum : uint32_t {
  VEC_RESET_SSP = 0,
  VEC_RESET_PC = 1,
  VEC_BUS_ERROR = 2,
  VEC_ADDRESS_ERROR = 3,
  VEC_ILLEGAL = 4,
  VEC_ZERO_DIVIDE = 5,
  VEC_CHK = 6,
  VEC_TRAPV = 7,
  VEC_PRIVILEGE = 8,
  VEC_TRACE = 9,
  VEC_LINE_A = 10,
  VEC_LINE_F = 11,
  VEC_FORMAT_ERROR = 14,
  VEC_UNINITIALIZED = 15,
  VEC_SPURIOUS = 24,
  VEC_AUTOVECTOR_BASE = 24,  // + level
  VEC_TRAP_BASE = 32,        // + trap number
};

// ---- Models -----------------------------------------------------------------
inline bool is_020(const m68k_context& c) { return c.model != M68K_MODEL_68000; }

// ---- Sizes (in bytes: 1, 2, 4) ------------------------------------------------
inline constexpr uint32_t size_mask(int sz) {
  return sz == 1 ? 0xFFu : sz == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
inline constexpr uint32_t size_msb(int sz) {
  return sz == 1 ? 0x80u : sz == 2 ? 0x8000u : 0x80000000u;
}
inline constexpr uint32_t sign_extend(uint32_t v, int sz) {
  return sz == 1 ? static_cast<uint32_t>(static_cast<int8_t>(v))
         : sz == 2 ? static_cast<uint32_t>(static_cast<int16_t>(v))
                   : v;
}
// Size field of bits 7-6 (00 byte, 01 word, 10 long).
inline constexpr int size_of_bits76(uint32_t op) { return 1 << ((op >> 6) & 3); }

// ---- Status register ----------------------------------------------------------
uint32_t get_sr(const m68k_context& c);
// Sets the whole SR, switching stack pointers when S or M change; the mask of
// bits that exist depends on the model.
void set_sr(m68k_context& c, uint32_t sr);
inline uint32_t get_ccr(const m68k_context& c) {
  return (c.flag_x << 4) | (c.flag_n << 3) | (c.flag_z << 2) | (c.flag_v << 1) | c.flag_c;
}
inline void set_ccr(m68k_context& c, uint32_t v) {
  c.flag_x = (v >> 4) & 1;
  c.flag_n = (v >> 3) & 1;
  c.flag_z = (v >> 2) & 1;
  c.flag_v = (v >> 1) & 1;
  c.flag_c = v & 1;
}

// ---- Cycles -------------------------------------------------------------------
inline void charge(m68k_context& c, int cycles) { c.icount -= cycles; }

// The model's own time: the 68000's from its execution time tables, the
// 68020 family's from the MC68020 tables' cache case (the instruction words
// come from the instruction cache), which add the fetch or calculation of the
// effective address to the instruction's time as the 68000 tables do.
inline int cyc(const m68k_context& c, int m68000, int m68020) { return is_020(c) ? m68020 : m68000; }

// Index 0-11 of an addressing mode: Dn, An, (An), (An)+, -(An), d16(An),
// d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn), #imm (12: not a mode).
inline constexpr int mode_index(uint32_t mode, uint32_t reg) {
  return mode < 7 ? static_cast<int>(mode) : reg <= 4 ? static_cast<int>(7 + reg) : 12;
}
// Effective-address fetch times [68020][long][mode index].
extern const uint8_t ea_cycles[2][2][13];
// Destination times of MOVE [long][mode index] (68000), and the 68020's whole
// MOVE time by destination, to which the source fetch is added.
extern const uint8_t move_dest_cycles[2][13];
extern const uint8_t move_cycles_020[13];
// Control-mode tables of JMP, JSR, LEA, PEA [68020][mode index] (0: not a control mode).
extern const uint8_t jmp_cycles[2][13], jsr_cycles[2][13], lea_cycles[2][13], pea_cycles[2][13];
// MOVEM base times [68020][to registers][mode index]; add per register 4
// (68000 word, 68020) or 8 (68000 long).
extern const uint8_t movem_cycles[2][2][13];
// Exception processing times.
enum : int {
  CYC_ADDRESS_ERROR = 50,
  CYC_INTERRUPT = 44,
  CYC_TRAP = 34,  // TRAP, illegal, privilege, trace, line A/F
  CYC_RESET = 40,
  CYC_020_INTERRUPT = 26,
  CYC_020_TRAP = 20,  // TRAP, illegal, privilege, line A/F, format error
  CYC_020_TRACE = 25,
};
inline int trap_cycles(const m68k_context& c) { return cyc(c, CYC_TRAP, CYC_020_TRAP); }
int mulu_cycles(uint32_t src);
int muls_cycles(uint32_t src);
int divu_cycles(uint32_t dividend, uint32_t divisor);
int divs_cycles(int32_t dividend, int32_t divisor);

// ---- Exceptions ---------------------------------------------------------------
// Takes exception `vector` with `pc` stacked; `fault_pc` is the instruction's
// address for the 68020's six-word frame (format 2) of CHK, TRAPV, TRAPcc,
// zero divide and trace.
void exception(m68k_context& c, uint32_t vector, uint32_t pc, int cycles);
void exception_format2(m68k_context& c, uint32_t vector, uint32_t pc, uint32_t fault_pc, int cycles);
void illegal(m68k_context& c, uint32_t op);
void privilege_violation(m68k_context& c);
// Address error of a word/long access (68000) or an odd instruction fetch:
// builds the group-0 frame and throws bus_abort. `refund` is the time the
// instruction has already charged for work the fault cuts off (the access
// itself when it was charged with its address, the prefetch after it);
// `in_instruction` is false for the prefetch that ends exception processing
// (I/N of the status word). The exception's own 50 clocks are charged.
[[noreturn]] void address_error(m68k_context& c, uint32_t address, bool read, bool program, int refund,
                                bool in_instruction = true);
// An (An)+ or -(An) operand (mode 3 or 4) at an odd address, from
// decode_ea with its arguments: taken before the register changes.
[[noreturn]] void operand_address_error(m68k_context& c, uint32_t mode, uint32_t reg, int sz, bool timed,
                                        bool writes);
// A branch, jump or return to an odd address on the 68000: the prefetch at
// the target faults inside the instruction, `elapsed` clocks into it.
[[noreturn]] void branch_address_error(m68k_context& c, uint32_t target, int elapsed);
// The bus error of an access at `address` that BERR ended (bus_fault set):
// the group-0 frame as for an address error, vector 2; throws bus_abort.
[[noreturn]] void bus_error(m68k_context& c, uint32_t address, bool read, bool program, bool in_instruction = true);
inline void check_bus(m68k_context& c, uint32_t address, bool read) {
  if (c.bus_fault) [[unlikely]]
    bus_error(c, address, read, false);
}
// The pending level from the lines (the highest one asserted).
void update_pending_level(m68k_context& c);
// True when the level pending would be taken before the next instruction (an
// NMI not yet taken, or a level above the mask).
inline bool interrupt_due(const m68k_context& c) {
  const int level = c.pending_level;
  return level && (level == 7 ? c.nmi_taken == 0 : level > static_cast<int>(c.int_mask));
}
// Takes the pending interrupt when the mask allows; true when one was taken.
bool check_interrupts(m68k_context& c);

// ---- Polling loops (cpu/kit/loop_watch.h) ---------------------------------------
// What a turn of a loop must come back to: the context up to the cycle count.
struct LoopState {
  uint8_t bytes[offsetof(m68k_context, icount)];
  bool operator==(const LoopState& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
};
// The running call's watch (m68000.cpp), unarmed when a call starts and ends.
extern cpu_loop::Watch<LoopState> loop;
// At a taken branch back to c.pc: the whole turns of a polling loop left in
// the call pass at once.
inline void pass_loop_turns(m68k_context& c) {
  const cpu_loop::Turns turns = loop.back_branch(c.pc, c.icount, [&c] {
    LoopState s;
    std::memcpy(s.bytes, &c, sizeof s.bytes);
    return s;
  });
  c.icount -= turns.count * turns.cycles;
}

// ---- Bus ----------------------------------------------------------------------
// Operand accesses are charged with their effective address (4 clocks a
// word): an address error refunds that, and `extra` more where the
// instruction charged other cut-off work ahead. `program`: the access is in
// program space (PC-relative operands), which only shows in the function
// code of an address error.
// A handler that asserts BERR ends its access with a bus error (check_bus).
inline uint32_t read8(m68k_context& c, uint32_t a) {
  loop.read(a & c.addr_mask, CPUMEM_BYTE);
  const uint32_t v = cpumem_read8(a & c.addr_mask);
  check_bus(c, a, true);
  return v;
}

inline uint32_t read16(m68k_context& c, uint32_t a, bool program = false, int extra = 0) {
  if (a & 1) [[unlikely]] {
    if (!is_020(c)) address_error(c, a, true, program, 4 + extra);
    return (read8(c, a) << 8) | read8(c, a + 1);
  }
  loop.read(a & c.addr_mask, CPUMEM_WORD);
  const uint32_t v = cpumem_read16(a & c.addr_mask);
  check_bus(c, a, true);
  return v;
}

inline uint32_t read32(m68k_context& c, uint32_t a, bool program = false, int extra = 0) {
  if (a & 1) [[unlikely]] {
    if (!is_020(c)) address_error(c, a, true, program, 8 + extra);
    return (read16(c, a) << 16) | read16(c, a + 2);
  }
  loop.read(a & c.addr_mask, CPUMEM_WORD);
  const uint32_t hi = cpumem_read16(a & c.addr_mask);
  check_bus(c, a, true);
  loop.read((a + 2) & c.addr_mask, CPUMEM_WORD);
  const uint32_t lo = cpumem_read16((a + 2) & c.addr_mask);
  check_bus(c, a + 2, true);
  return (hi << 16) | lo;
}

// A write to the idle port (M68K_INFO_IDLE_PORT): the slice ends.
inline bool idle_port_write(m68k_context& c, uint32_t a) {
  if ((a & c.addr_mask) != c.idle_port || !c.idle_port_on) [[likely]]
    return false;
  if (c.in_execute && c.icount > 0) c.idle_cut += c.icount;
  c.icount = 0;
  return true;
}

inline void write8(m68k_context& c, uint32_t a, uint32_t v) {
  if (idle_port_write(c, a)) {
    check_bus(c, a, false);
    return;
  }
  loop.spoil();
  cpumem_write8(a & c.addr_mask, static_cast<uint8_t>(v));
  check_bus(c, a, false);
}

inline void write16(m68k_context& c, uint32_t a, uint32_t v, int extra = 0) {
  if (a & 1) [[unlikely]] {
    if (!is_020(c)) address_error(c, a, false, false, 4 + extra);
    write8(c, a, v >> 8);
    write8(c, a + 1, v);
    return;
  }
  if (idle_port_write(c, a)) {
    check_bus(c, a, false);
    return;
  }
  loop.spoil();
  cpumem_write16(a & c.addr_mask, static_cast<uint16_t>(v));
  check_bus(c, a, false);
}

inline void write32(m68k_context& c, uint32_t a, uint32_t v, int extra = 0) {
  if ((a & 1) && !is_020(c)) [[unlikely]]
    address_error(c, a, false, false, 8 + extra);
  write16(c, a, v >> 16);
  write16(c, a + 2, v);
}

inline uint32_t read_sized(m68k_context& c, uint32_t a, int sz, bool program = false, int extra = 0) {
  return sz == 1 ? read8(c, a) : sz == 2 ? read16(c, a, program, extra) : read32(c, a, program, extra);
}
inline void write_sized(m68k_context& c, uint32_t a, int sz, uint32_t v, int extra = 0) {
  if (sz == 1)
    write8(c, a, v);
  else if (sz == 2)
    write16(c, a, v, extra);
  else
    write32(c, a, v, extra);
}

// Program stream: opcode and extension words.
inline uint32_t fetch16(m68k_context& c) {
  const uint32_t pc = c.pc;
  if (pc & 1) [[unlikely]]
    address_error(c, pc, true, true, 0);
  c.pc = pc + 2;
  return cpumem_fetch_opcode16(pc & c.addr_mask);
}
inline uint32_t fetch32(m68k_context& c) {
  const uint32_t hi = fetch16(c);
  return (hi << 16) | fetch16(c);
}
// Immediate operand of size sz (a byte sits in the low half of its word).
inline uint32_t fetch_imm(m68k_context& c, int sz) {
  return sz == 4 ? fetch32(c) : sz == 2 ? fetch16(c) : (fetch16(c) & 0xFF);
}

// Pushes are -(A7) writes: with an odd A7 the 68000 faults before A7 moves,
// at the first word it would write (the low word of a long).
inline void push16(m68k_context& c, uint32_t v) {
  if ((c.a[7] & 1) && !is_020(c)) [[unlikely]]
    address_error(c, c.a[7] - 2, false, false, 0);
  c.a[7] -= 2;
  write16(c, c.a[7], v);
}
inline void push32(m68k_context& c, uint32_t v) {
  if ((c.a[7] & 1) && !is_020(c)) [[unlikely]]
    address_error(c, c.a[7] - 2, false, false, 0);
  c.a[7] -= 4;
  write32(c, c.a[7], v);
}
inline uint32_t pop16(m68k_context& c) {
  if ((c.a[7] & 1) && !is_020(c)) [[unlikely]]
    address_error(c, c.a[7], true, false, 0);
  const uint32_t v = read16(c, c.a[7]);
  c.a[7] += 2;
  return v;
}
inline uint32_t pop32(m68k_context& c) {
  if ((c.a[7] & 1) && !is_020(c)) [[unlikely]]
    address_error(c, c.a[7], true, false, 0);
  const uint32_t v = read32(c, c.a[7]);
  c.a[7] += 4;
  return v;
}

// Loads PC with the target of a branch, jump or return; `elapsed` is what the
// instruction has spent when the prefetch at the target starts.
inline void jump(m68k_context& c, uint32_t target, int elapsed) {
  if ((target & 1) && !is_020(c)) [[unlikely]]
    branch_address_error(c, target, elapsed);
  c.pc = target;
}

// ---- Effective addresses -------------------------------------------------------
enum ea_kind : uint32_t { EA_DREG, EA_AREG, EA_MEM, EA_IMM };

struct operand {
  ea_kind kind;
  uint32_t reg;   // register number of EA_DREG / EA_AREG; 1 for a PC-relative EA_MEM
  uint32_t addr;  // address of EA_MEM, value of EA_IMM
};

// Decodes mode/reg (and its extension words) for an access of size sz,
// updating (An)+ and -(An); charges the calculation time when `timed`.
// `writes` marks an operand whose first access is a write (MOVE's
// destination), for the status word of an address error.
// The register modes are taken in line; the others in decode.cpp.
operand decode_memory_ea(m68k_context& c, uint32_t mode, uint32_t reg, int sz, bool timed, bool writes);
inline operand decode_ea(m68k_context& c, uint32_t mode, uint32_t reg, int sz, bool timed = true,
                         bool writes = false) {
  if (mode >= 2) return decode_memory_ea(c, mode, reg, sz, timed, writes);
  if (timed) charge(c, ea_cycles[is_020(c)][sz == 4][mode]);
  return {mode == 0 ? EA_DREG : EA_AREG, reg, 0};
}
// Address of a control mode (LEA, PEA, JMP, JSR, MOVEM, bit fields); untimed.
uint32_t control_address(m68k_context& c, uint32_t mode, uint32_t reg);

inline uint32_t read_operand(m68k_context& c, const operand& o, int sz) {
  switch (o.kind) {
    case EA_DREG:
      return c.d[o.reg] & size_mask(sz);
    case EA_AREG:
      return c.a[o.reg] & size_mask(sz);
    case EA_MEM:
      return read_sized(c, o.addr, sz, o.reg != 0);
    default:
      return o.addr & size_mask(sz);
  }
}

inline void write_operand(m68k_context& c, const operand& o, int sz, uint32_t v, int extra = 0) {
  switch (o.kind) {
    case EA_DREG: {
      const uint32_t m = size_mask(sz);
      c.d[o.reg] = (c.d[o.reg] & ~m) | (v & m);
      break;
    }
    case EA_AREG:
      c.a[o.reg] = v;
      break;
    case EA_MEM:
      write_sized(c, o.addr, sz, v, extra);
      break;
    default:
      break;
  }
}

inline void set_dreg(m68k_context& c, uint32_t r, int sz, uint32_t v) {
  const uint32_t m = size_mask(sz);
  c.d[r] = (c.d[r] & ~m) | (v & m);
}

// ---- Flags ----------------------------------------------------------------------
inline void set_nz(m68k_context& c, uint32_t res, int sz) {
  c.flag_n = (res & size_msb(sz)) ? 1 : 0;
  c.flag_z = (res & size_mask(sz)) == 0 ? 1 : 0;
}
inline void logic_flags(m68k_context& c, uint32_t res, int sz) {
  set_nz(c, res, sz);
  c.flag_v = 0;
  c.flag_c = 0;
}
// d + s + x, flags of ADD/ADDX (ADDX keeps Z when the result is zero).
uint32_t alu_add(m68k_context& c, uint32_t d, uint32_t s, uint32_t x, int sz, bool extend);
// d - s - x, flags of SUB/SUBX/NEG/NEGX.
uint32_t alu_sub(m68k_context& c, uint32_t d, uint32_t s, uint32_t x, int sz, bool extend);
// d - s, flags of CMP (X untouched).
void alu_cmp(m68k_context& c, uint32_t d, uint32_t s, int sz);
uint32_t alu_abcd(m68k_context& c, uint32_t d, uint32_t s);
uint32_t alu_sbcd(m68k_context& c, uint32_t d, uint32_t s);
bool condition(const m68k_context& c, uint32_t cc);

// ---- Decoder ----------------------------------------------------------------------
// One instruction pattern: the opcode bits of `pattern` ('0'/'1' fixed, 's' a
// byte/word/long size field, 'e' the source mode/reg of bits 5-0, 'E' the
// MOVE destination reg/mode of bits 11-6, anything else free), the allowed
// mode indices of 'e' and 'E', and the models that have it.
struct pattern {
  const char* bits;
  handler fn;
  uint16_t ea;      // allowed mode indices of bits 5-0 (bit i: mode index i)
  uint16_t ea_dst;  // of bits 11-6
  uint8_t models;   // MODELS_000 | MODELS_020
};
inline constexpr uint8_t MODELS_000 = 1, MODELS_020 = 2, MODELS_ALL = 3;
extern const pattern patterns[];
extern const int pattern_count;

// Addressing-mode classes (bit i: mode index i).
inline constexpr uint16_t EA_ALL = 0x0FFF;
inline constexpr uint16_t EA_DATA = 0x0FFD;
inline constexpr uint16_t EA_MEMORY = 0x0FFC;
inline constexpr uint16_t EA_CONTROL = 0x07E4;
inline constexpr uint16_t EA_ALTERABLE = 0x01FF;
inline constexpr uint16_t EA_DATA_ALT = 0x01FD;
inline constexpr uint16_t EA_MEM_ALT = 0x01FC;
inline constexpr uint16_t EA_CTRL_ALT = 0x01E4;
inline constexpr uint16_t EA_DREG_ONLY = 0x0001;
inline constexpr uint16_t EA_ANY = 0xFFFF;  // field not an address (always matches)

}  // namespace m68k
