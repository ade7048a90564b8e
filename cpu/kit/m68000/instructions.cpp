// Instruction semantics of the 68000 and the 68020 additions, one small
// function per operation, and the patterns the opcode tables are built from.
#include <bit>

#include "cpu/kit/m68000/m68k_private.h"

namespace m68k {

namespace {

// Carries out 68000 and 68020 instructions one opcode at a time: a handler receives the CPU
// context and the opcode word, and the pattern list at the end names the opcodes and models it
// serves, from which decode.cpp fills its two lookup tables. The usual path is to fetch extension
// words, decode and read the operands, compute through the alu functions or shift(), store the
// result and charge clocks. Registers, flags, c.pc and c.icount in the context are the shared
// state. Fetching advances c.pc, so words must be taken in instruction-stream order, and
// PC-relative bases and return addresses depend on how many were taken. In cyc() the 68000 figure
// comes first, the 68020 one second.
inline uint32_t ea_mode(uint32_t op) { return (op >> 3) & 7; }
inline uint32_t ea_reg(uint32_t op) { return op & 7; }
inline uint32_t reg_x(uint32_t op) { return (op >> 9) & 7; }
inline bool long_size(int sz) { return sz == 4; }
inline int mi_of(uint32_t op) { return mode_index(ea_mode(op), ea_reg(op)); }

// Callers test this before they fetch an extension word or touch an operand and return at once on
// false, so a privileged instruction met in user mode has had no effect of its own when
// privilege_violation() runs.
bool require_supervisor(m68k_context& c) {
  if (c.s) return true;
  privilege_violation(c);
  return false;
}

// ---- Logic and arithmetic kinds ----------------------------------------------------
enum alu_kind { K_OR, K_AND, K_SUB, K_ADD, K_EOR, K_CMP };

// The three logic kinds change d and leave the switch to share logic_flags(), while add and
// subtract return straight from functions that set their own flags, X included. K_CMP hands d back
// unmasked and unchanged; callers that can receive it must skip the write-back.
uint32_t alu(m68k_context& c, alu_kind k, uint32_t d, uint32_t s, int sz) {
  switch (k) {
    case K_OR: d |= s; break;
    case K_AND: d &= s; break;
    case K_EOR: d ^= s; break;
    case K_SUB: return alu_sub(c, d, s, 0, sz, false);
    case K_ADD: return alu_add(c, d, s, 0, sz, false);
    case K_CMP: alu_cmp(c, d, s, sz); return d;
  }
  logic_flags(c, d, sz);
  return d & size_mask(sz);
}

// The top four opcode bits name the operation. Line B holds two of them, told apart by bit 8: set
// is EOR with the register as source, clear is CMP. The default stands for line D, the one other
// line whose patterns lead here.
alu_kind kind_of_line(uint32_t op) {
  switch (op >> 12) {
    case 0x8: return K_OR;
    case 0x9: return K_SUB;
    case 0xB: return (op & 0x100) ? K_EOR : K_CMP;
    case 0xC: return K_AND;
    default: return K_ADD;
  }
}

// ---- Immediate forms (line 0) -----------------------------------------------------

void op_imm_alu(m68k_context& c, uint32_t op) {
  // Indexed by opcode bits 11-9, so ADDI.W #n,D0 ($0640) gives 3, K_ADD. Slots 4 and 7 are
  // fillers: no pattern with those bits leads to this handler.
  static const alu_kind kinds[8] = {K_OR, K_AND, K_SUB, K_ADD, K_OR, K_EOR, K_CMP, K_OR};
  const alu_kind k = kinds[(op >> 9) & 7];
  const int sz = size_of_bits76(op);
  // The immediate stands before the extension words of the effective address in the instruction
  // stream, so it has to be fetched before decode_ea() runs; swapped, a displacement would be
  // taken for the immediate.
  const uint32_t imm = fetch_imm(c, sz);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  const uint32_t res = alu(c, k, read_operand(c, o, sz), imm, sz);
  // CMPI is cheaper than the other immediates because it stores nothing: 14 clocks against 16 for
  // a long in a data register on the 68000, and 8 or 12 against 12 or 20 for memory.
  if (o.kind == EA_DREG) {
    charge(c, cyc(c, !long_size(sz) ? 8 : k == K_CMP ? 14 : 16, 2));
  } else {
    charge(c, k == K_CMP ? cyc(c, long_size(sz) ? 12 : 8, 2) : cyc(c, long_size(sz) ? 20 : 12, 4));
  }
  // A compare must not reach the write, and not merely to save time: on the 68020 its pattern also
  // admits PC-relative operands, which are not alterable.
  if (k != K_CMP) write_operand(c, o, sz, res);
}

// ORI, ANDI and EORI to a data register, by kind and size: the commonest of
// the immediate forms (a zero-filled program is ORI.B #0,D0 throughout), so
// taken without the operand decoding above; the same result, flags and time.
template <alu_kind K, int SZ>
void op_logic_imm_dreg(m68k_context& c, uint32_t op) {
  // These opcodes also match the general immediate patterns, but the ones for this template fix 13
  // bits against 8, so build() tries them first. K and SZ are compile-time constants, which lets
  // the choice of operation and mask fold away.
  constexpr uint32_t m = size_mask(SZ);
  const uint32_t imm = fetch_imm(c, SZ);
  uint32_t& d = c.d[ea_reg(op)];
  const uint32_t v = d & m;
  const uint32_t res = K == K_OR ? (v | imm) : K == K_AND ? (v & imm) : (v ^ imm);
  logic_flags(c, res, SZ);
  // Merges the result under the size mask, so the part of the register above the operand survives:
  // ORI.B #$0F,D0 with D0 = $12345670 leaves $1234567F.
  d = (d & ~m) | (res & m);
  charge(c, cyc(c, SZ != 4 ? 8 : 16, 2));
}

// ORI/ANDI/EORI to CCR and to SR.
void op_imm_sr(m68k_context& c, uint32_t op) {
  // Bit 6 separates the SR form from the CCR form, as in $007C against $003C. The SR form is
  // privileged and is checked before the immediate is fetched; the CCR form runs in either mode.
  const bool to_sr = op & 0x40;
  if (to_sr && !require_supervisor(c)) return;
  const uint32_t imm = fetch16(c);
  const uint32_t k = (op >> 9) & 7;  // 0 OR, 1 AND, 5 EOR
  const uint32_t cur = to_sr ? get_sr(c) : get_ccr(c);
  // The old value is combined as a whole, and for the CCR form the result is then cut to five
  // bits, X N Z V C. EORI needs no test of its own, since the patterns let through just 0, 1 and 5
  // for k.
  uint32_t v = k == 0 ? (cur | imm) : k == 1 ? (cur & imm) : (cur ^ imm);
  if (to_sr)
    set_sr(c, v);
  else
    set_ccr(c, v & 0x1F);
  charge(c, cyc(c, 20, 12));
}

// ---- Bit operations ----------------------------------------------------------------

void bit_op(m68k_context& c, uint32_t op, uint32_t bit, bool is_static) {
  // Shared by the register-count and immediate-count forms, which differ in where the bit number
  // comes from and in their times. The static form has fetched its count word before this call, so
  // decode_ea() finds the operand's own extension words next.
  const uint32_t kind = (op >> 6) & 3;  // 0 BTST, 1 BCHG, 2 BCLR, 3 BSET
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 1);
  if (o.kind == EA_DREG) {
    // A data register is treated as 32 bits and memory as a single byte, so the bit number is
    // reduced modulo 32 here and modulo 8 below: number 40 means bit 8 of a register but bit 0 of
    // a memory byte.
    bit &= 31;
    const uint32_t m = 1u << bit;
    // Z reports the bit as it was before the change, so it has to be taken ahead of the switch.
    // The other flags are left alone.
    c.flag_z = (c.d[o.reg] & m) == 0;
    switch (kind) {
      case 0: charge(c, cyc(c, is_static ? 10 : 6, 4)); return;
      case 1: c.d[o.reg] ^= m; break;
      case 2: c.d[o.reg] &= ~m; break;
      default: c.d[o.reg] |= m; break;
    }
    // On the 68000 a change in the lower word of the register takes two clocks less, and BCLR two
    // more than BCHG or BSET: BSET #3,D0 costs 12 - 2 = 10, BCLR #20,D0 the full 14.
    const int base = is_static ? (kind == 2 ? 14 : 12) : (kind == 2 ? 10 : 8);
    charge(c, cyc(c, bit < 16 ? base - 2 : base, 4));
    return;
  }
  bit &= 7;
  const uint32_t m = 1u << bit;
  const uint32_t v = read_operand(c, o, 1);
  c.flag_z = (v & m) == 0;
  if (kind == 0) {
    // BTST Dn,#imm: the immediate byte costs two clocks more than its fetch.
    charge(c, cyc(c, is_static ? 8 : o.kind == EA_IMM ? 6 : 4, 4));
    return;
  }
  write_operand(c, o, 1, kind == 1 ? (v ^ m) : kind == 2 ? (v & ~m) : (v | m));
  charge(c, cyc(c, is_static ? 12 : 8, 6));
}

// Passes the whole register as bit number; bit_op() reduces it once it knows whether the operand
// is a register or memory.
void op_bit_dynamic(m68k_context& c, uint32_t op) { bit_op(c, op, c.d[reg_x(op)], false); }
void op_bit_static(m68k_context& c, uint32_t op) { bit_op(c, op, fetch16(c) & 0xFF, true); }

// Moves a word or long between a data register and alternate bytes of memory, as an 8-bit
// peripheral on one half of the bus needs. The most significant byte goes with the lowest address:
// D0 = $12345678 as a long puts $12, $34, $56 and $78 at addr, addr+2, addr+4 and addr+6. Byte
// accesses make an odd address legal, and the flags do not change.
void op_movep(m68k_context& c, uint32_t op) {
  const uint32_t addr = c.a[ea_reg(op)] + sign_extend(fetch16(c), 2);
  const uint32_t r = reg_x(op);
  // Bit 7 gives the direction (set is register to memory) and bit 6 the size (set is long), which
  // makes the four cases below.
  switch ((op >> 6) & 3) {
    case 0:  // word, memory to register
      set_dreg(c, r, 2, (read8(c, addr) << 8) | read8(c, addr + 2));
      charge(c, cyc(c, 16, 12));
      break;
    case 1:
      c.d[r] = (read8(c, addr) << 24) | (read8(c, addr + 2) << 16) | (read8(c, addr + 4) << 8) | read8(c, addr + 6);
      charge(c, cyc(c, 24, 18));
      break;
    case 2:
      write8(c, addr, c.d[r] >> 8);
      write8(c, addr + 2, c.d[r]);
      charge(c, cyc(c, 16, 12));
      break;
    default:
      write8(c, addr, c.d[r] >> 24);
      write8(c, addr + 2, c.d[r] >> 16);
      write8(c, addr + 4, c.d[r] >> 8);
      write8(c, addr + 6, c.d[r]);
      charge(c, cyc(c, 24, 18));
      break;
  }
}

// ---- MOVE -------------------------------------------------------------------------

int move_size(uint32_t op) {
  // MOVE has a size code of its own in bits 13-12, where 1 is byte, 3 word and 2 long. It differs
  // from the bits 7-6 code of most other instructions, so size_of_bits76() cannot be used here.
  const uint32_t s = (op >> 12) & 3;
  return s == 1 ? 1 : s == 3 ? 2 : 4;
}

void op_move(m68k_context& c, uint32_t op) {
  const int sz = move_size(op);
  // The source is decoded and read in full before the destination is decoded. Its extension words
  // come first in the stream, and a postincrement or predecrement on it must already show in the
  // destination address: MOVE.W (A0)+,(A0) writes to the word after the one it read.
  const uint32_t v = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), sz), sz);
  // The destination field is laid out the other way round from the source: register in bits 11-9,
  // mode in bits 8-6.
  const uint32_t dmode = (op >> 6) & 7, dreg = reg_x(op);
  // Decoded untimed, because move_dest_cycles already holds the time of the destination address
  // and has no predecrement penalty, which ea_cycles would add.
  const operand d = decode_ea(c, dmode, dreg, sz, false, true);
  const int dmi = mode_index(dmode, dreg);
  // Charged ahead of the write so that a faulting write has something to take back. MOVE.W D0,(A0)
  // comes to 4 + 4 = 8 clocks on the 68000 and 4 on the 68020.
  charge(c, cyc(c, 4 + move_dest_cycles[long_size(sz)][dmi], move_cycles_020[dmi]));
  // A write that faults leaves the condition codes as they were, and takes
  // back its own time and the prefetch after it.
  write_operand(c, d, sz, v, 4);
  logic_flags(c, v, sz);
}

// Loads the whole address register and leaves the flags alone. A word source is sign-extended, so
// MOVEA.W #$8000,A0 gives $FFFF8000. The register is assigned after the source decode, so in
// MOVEA.L (A0)+,A0 the loaded value replaces the incremented one.
void op_movea(m68k_context& c, uint32_t op) {
  const int sz = move_size(op);
  const uint32_t v = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), sz), sz);
  c.a[reg_x(op)] = sign_extend(v, sz);
  charge(c, cyc(c, 4, 2));
}

// The data byte sits in the opcode itself and fills all 32 bits by sign extension: $70FF puts
// $FFFFFFFF in D0, with N set from the long result.
void op_moveq(m68k_context& c, uint32_t op) {
  const uint32_t v = sign_extend(op & 0xFF, 1);
  c.d[reg_x(op)] = v;
  logic_flags(c, v, 4);
  charge(c, cyc(c, 4, 2));
}

// ---- Single-operand instructions (line 4) ------------------------------------------

void op_negx_clr_neg_not(m68k_context& c, uint32_t op) {
  // One handler for four operations that share size and addressing. NEGX and NEG subtract the
  // operand from zero through alu_sub(). NEGX passes extend = true, so Z can be cleared but not
  // set, and a multi-word negation ends with Z telling about the whole number if the program sets
  // Z beforehand.
  const int sz = size_of_bits76(op);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  const uint32_t kind = (op >> 9) & 3;  // 0 NEGX, 1 CLR, 2 NEG, 3 NOT
  uint32_t res;
  if (kind == 1) {
    // The 68000 reads the operand before it clears it.
    if (o.kind == EA_MEM && !is_020(c)) read_operand(c, o, sz);
    res = 0;
    logic_flags(c, 0, sz);
  } else {
    const uint32_t v = read_operand(c, o, sz);
    if (kind == 0)
      res = alu_sub(c, 0, v, c.flag_x, sz, true);
    else if (kind == 2)
      res = alu_sub(c, 0, v, 0, sz, false);
    else {
      res = ~v & size_mask(sz);
      logic_flags(c, res, sz);
    }
  }
  // Reached by all four kinds, with a result that already fits the size. The flags were set above,
  // before this write.
  write_operand(c, o, sz, res);
  charge(c, o.kind == EA_DREG ? cyc(c, long_size(sz) ? 6 : 4, 2) : cyc(c, long_size(sz) ? 12 : 8, 4));
}

// Privileged on the 68020 family but open to user mode on the 68000, hence the model test in front
// of the supervisor check. On the 68000 a memory destination is read once before it is written,
// the value being dropped, because the extra bus access is visible to memory-mapped devices.
void op_move_from_sr(m68k_context& c, uint32_t op) {
  if (is_020(c) && !require_supervisor(c)) return;
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 2);
  if (o.kind == EA_MEM && !is_020(c)) read_operand(c, o, 2);
  write_operand(c, o, 2, get_sr(c));
  charge(c, cyc(c, o.kind == EA_DREG ? 6 : 8, 8));
}

void op_move_from_ccr(m68k_context& c, uint32_t op) {
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 2);
  write_operand(c, o, 2, get_ccr(c));
  charge(c, o.kind == EA_DREG ? 4 : 8);  // 68020 family only
}

// The source is a word although the CCR is a byte; the upper byte and the top three bits of the
// lower one are masked off.
void op_move_to_ccr(m68k_context& c, uint32_t op) {
  const uint32_t v = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2);
  set_ccr(c, v & 0x1F);
  charge(c, cyc(c, 12, 4));
}

// The operand is read before set_sr(), since a new SR can select another stack pointer: MOVE
// (A7)+,SR has to pop from, and increment, the stack that was active when it began.
void op_move_to_sr(m68k_context& c, uint32_t op) {
  if (!require_supervisor(c)) return;
  const uint32_t v = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2);
  set_sr(c, v);
  charge(c, cyc(c, 12, 8));
}

// Negation is a decimal subtraction from zero, X included: $01 with X clear goes through
// alu_sbcd() as -1, less 6, less $60, and comes out as $99 with C and X set.
void op_nbcd(m68k_context& c, uint32_t op) {
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 1);
  const uint32_t res = alu_sbcd(c, 0, read_operand(c, o, 1));
  write_operand(c, o, 1, res);
  charge(c, cyc(c, o.kind == EA_DREG ? 6 : 8, 6));
}

// Exchanges the two halves, $12345678 becoming $56781234. The flags describe the full 32-bit
// result, so N is the old bit 15.
void op_swap(m68k_context& c, uint32_t op) {
  uint32_t& d = c.d[ea_reg(op)];
  d = (d << 16) | (d >> 16);
  logic_flags(c, d, 4);
  charge(c, 4);
}

// Bits 8-6 select the form. EXT.W rewrites the low word alone: $12345680 becomes $1234FF80, and
// its flags look at those 16 bits. The two long forms fill the whole register, from the low word
// or from the low byte.
void op_ext(m68k_context& c, uint32_t op) {
  uint32_t& d = c.d[ea_reg(op)];
  switch ((op >> 6) & 7) {
    case 2:  // EXT.W
      d = (d & 0xFFFF0000u) | (sign_extend(d, 1) & 0xFFFF);
      logic_flags(c, d, 2);
      break;
    case 3:  // EXT.L
      d = sign_extend(d, 2);
      logic_flags(c, d, 4);
      break;
    default:  // EXTB.L
      d = sign_extend(d, 1);
      logic_flags(c, d, 4);
      break;
  }
  charge(c, 4);
}

// Stores the address itself; the memory it points to is not read and the flags stay as they are.
// control_address() decodes untimed, so lea_cycles, with a column for each addressing mode,
// supplies the full time.
void op_lea(m68k_context& c, uint32_t op) {
  c.a[reg_x(op)] = control_address(c, ea_mode(op), ea_reg(op));
  charge(c, lea_cycles[is_020(c)][mi_of(op)]);
}

// The address is worked out before the push moves A7, so PEA (A7) pushes the value A7 had before
// the instruction.
void op_pea(m68k_context& c, uint32_t op) {
  const uint32_t a = control_address(c, ea_mode(op), ea_reg(op));
  push32(c, a);
  charge(c, pea_cycles[is_020(c)][mi_of(op)]);
}

// The timing tables end JMP and JSR with two prefetch reads at the target
// (8 clocks), and JSR's two pushes come after the first of them: an odd
// target faults before anything is pushed.
void op_jmp(m68k_context& c, uint32_t op) {
  // The table gives the whole time with two prefetches at the end, so cycles - 8 is what has gone
  // by when the first one meets an odd target: for JMP (A0), 8 - 8 = 0 clocks.
  const int cycles = jmp_cycles[is_020(c)][mi_of(op)];
  jump(c, control_address(c, ea_mode(op), ea_reg(op)), cycles - 8);
  charge(c, cycles);
}

void op_jsr(m68k_context& c, uint32_t op) {
  const int cycles = jsr_cycles[is_020(c)][mi_of(op)];
  const uint32_t target = control_address(c, ea_mode(op), ea_reg(op));
  // Has to stand before the push, so that an odd target on the 68000 leaves the stack untouched.
  // The 16 clocks taken off are two prefetches and two pushed words; for JSR (A0), 16 - 16 = 0.
  if ((target & 1) && !is_020(c)) [[unlikely]]
    branch_address_error(c, target, cycles - 16);
  // control_address() has consumed the extension words by now, so c.pc is the address of the next
  // instruction, which is the return address. It must be pushed before c.pc is overwritten.
  push32(c, c.pc);
  c.pc = target;
  charge(c, cycles);
}

void op_tst(m68k_context& c, uint32_t op) {
  const int sz = size_of_bits76(op);
  logic_flags(c, read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), sz), sz), sz);
  charge(c, cyc(c, 4, 2));
}

// The flags come from the byte as it was read; the write then sets its top bit whatever the old
// value was. A program thereby learns from N whether the lock was already taken.
void op_tas(m68k_context& c, uint32_t op) {
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 1);
  const uint32_t v = read_operand(c, o, 1);
  logic_flags(c, v, 1);
  write_operand(c, o, 1, v | 0x80);
  // Memory: one indivisible read-modify-write cycle (10 clocks, the read
  // counted with the address) and the prefetch.
  charge(c, o.kind == EA_DREG ? 4 : cyc(c, 10, 12));
}

void op_chk(m68k_context& c, uint32_t op) {
  // Bit 7 is set in the word form and clear in the 68020's long form. Both the bound and the
  // register are sign-extended to 32 bits, so the range test below is signed with zero as its
  // lower limit.
  const int sz = (op & 0x80) ? 2 : 4;
  const int32_t bound = static_cast<int32_t>(sign_extend(read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), sz), sz), sz));
  const int32_t v = static_cast<int32_t>(sign_extend(c.d[reg_x(op)], sz));
  // The 10 or 8 clocks of the check are charged whether or not it traps; the exception adds 30 or
  // 32, which makes 40 in total on either model.
  charge(c, cyc(c, 10, 8));
  c.flag_z = v == 0;
  c.flag_v = c.flag_c = 0;
  c.flag_n = v < 0;  // clear when in bounds or above the bound
  if (v < 0 || v > bound) exception_format2(c, VEC_CHK, c.pc, c.prev_pc, cyc(c, 30, 32));
}

// The base time is the mask fetch, the address calculation and the final
// prefetch (and, to registers, one extra read), all but the last of which are
// spent before the first transfer; only the first transfer can meet an odd
// address, since the others keep its parity.
void op_movem(m68k_context& c, uint32_t op) {
  // The register mask precedes the extension words of the address, so it is fetched first.
  const uint32_t mask = fetch16(c);
  const int sz = (op & 0x40) ? 4 : 2;
  const bool to_regs = op & 0x400;
  const uint32_t mode = ea_mode(op), reg = ea_reg(op);
  const int per = sz == 4 ? cyc(c, 8, 4) : 4;
  int n = 0;
  if (to_regs) {
    // For (An)+ the start is taken straight from the register: the ordinary decode would step An
    // by one word, while here it must move by the size of the whole transfer, at the end.
    uint32_t addr = mode == 3 ? c.a[reg] : control_address(c, mode, reg);
    charge(c, movem_cycles[is_020(c)][1][mode_index(mode, reg)]);
    const int cut_off = 8 - (sz == 4 ? 8 : 4);  // the extra read and the prefetch, beyond the access
    for (int i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      // Words are sign-extended to 32 bits for data registers as well as address registers, unlike
      // a word MOVE to a data register. The mode test marks d16(PC) and d8(PC,Xn) as program-space
      // reads.
      const uint32_t v = sign_extend(read_sized(c, addr, sz, mode >= 7 && reg >= 2, cut_off), sz);
      if (i < 8)
        c.d[i] = v;
      else
        c.a[i - 8] = v;
      addr += sz;
      ++n;
    }
    // Written after the loop, so if An itself is in the list, the final address replaces the value
    // loaded for it. An empty mask leaves An where it was.
    if (mode == 3) c.a[reg] = addr;
    charge(c, per * n);
    return;
  }
  charge(c, movem_cycles[is_020(c)][0][mode_index(mode, reg)]);
  const int cut_off = 4 - (sz == 4 ? 8 : 4);  // the prefetch, less the access time it stands for
  if (mode == 4) {
    // Predecrement: the mask runs from A7 (bit 0) to D0 (bit 15). The 68000
    // stores the register's value from before the instruction; the 68020
    // family the decremented one. Longs go low word first.
    const uint32_t original = c.a[reg];
    // The first word stored lies at original - 2 for either size, so that is the address reported.
    // With an empty mask nothing is transferred and an odd An is accepted.
    if ((original & 1) && mask && !is_020(c)) [[unlikely]]
      address_error(c, original - 2, false, false, 4);
    uint32_t addr = original;
    for (int i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      const int r = 15 - i;
      addr -= sz;
      uint32_t v = r < 8 ? c.d[r] : c.a[r - 8];
      // Applies when the base register is itself in the list. For MOVEM.L D0-D1/A0,-(A0) with A0 =
      // $1000, three registers take 12 bytes: the 68000 stores $1000, the 68020 stores $0FF4.
      if (r == static_cast<int>(reg) + 8) v = is_020(c) ? original - sz * std::popcount(mask) : original;
      write_sized(c, addr, sz, v, cut_off);
      ++n;
    }
    // An is updated once, after the last store, so a register list that includes An does not see
    // it change halfway.
    c.a[reg] = addr;
  } else {
    uint32_t addr = control_address(c, mode, reg);
    for (int i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      // Outside predecrement the mask runs the usual way, bit 0 for D0 up to bit 15 for A7, and
      // addresses rise. The base register is not altered in these modes.
      write_sized(c, addr, sz, i < 8 ? c.d[i] : c.a[i - 8], cut_off);
      addr += sz;
      ++n;
    }
  }
  charge(c, per * n);
}

// ---- Line 4 control instructions -------------------------------------------------------

void op_trap(m68k_context& c, uint32_t op) { exception(c, VEC_TRAP_BASE + (op & 15), c.pc, trap_cycles(c)); }

// Builds a stack frame in a fixed order: save An, point An at the saved value, then move A7 by the
// displacement, which is negative to reserve space. LINK A6,#-8 with A7 = $2000 saves A6 at $1FFC,
// sets A6 to $1FFC and A7 to $1FF4.
void op_link(m68k_context& c, uint32_t op) {
  const uint32_t r = ea_reg(op);
  const uint32_t disp = sign_extend(fetch16(c), 2);
  push32(c, c.a[r]);
  c.a[r] = c.a[7];
  c.a[7] += disp;
  charge(c, cyc(c, 16, 5));
}

// Same steps as op_link() with a 32-bit displacement, for frames beyond the reach of a signed
// word.
void op_link_long(m68k_context& c, uint32_t op) {
  const uint32_t r = ea_reg(op);
  const uint32_t disp = fetch32(c);
  push32(c, c.a[r]);
  c.a[r] = c.a[7];
  c.a[7] += disp;
  charge(c, 6);  // 68020 family only
}

// A7 takes An's value only once the read from it has gone through.
void op_unlk(m68k_context& c, uint32_t op) {
  const uint32_t r = ea_reg(op);
  const uint32_t frame = c.a[r];
  if ((frame & 1) && !is_020(c)) [[unlikely]]
    address_error(c, frame, true, false, 0);
  const uint32_t v = read32(c, frame);
  // A7 is set first and An second, so in UNLK A7 the value read from memory is the one that stays.
  // With An = $1FFC, A7 ends at $2000, the place it had before the matching LINK.
  c.a[7] = frame + 4;
  c.a[r] = v;
  charge(c, cyc(c, 12, 6));
}

// Bit 3 gives the direction: set copies USP to An, clear copies An to USP. As the instruction runs
// in supervisor mode only, c.usp holds the banked user stack pointer and not the A7 in use.
void op_move_usp(m68k_context& c, uint32_t op) {
  if (!require_supervisor(c)) return;
  if (op & 8)
    c.a[ea_reg(op)] = c.usp;
  else
    c.usp = c.a[ea_reg(op)];
  charge(c, cyc(c, 4, 2));
}

void op_reset(m68k_context& c, uint32_t) {
  if (!require_supervisor(c)) return;
  charge(c, cyc(c, 132, 518));  // asserts the RESET line (124 clocks; 512 on the 68020); nothing is attached
}

void op_nop(m68k_context& c, uint32_t) { charge(c, cyc(c, 4, 2)); }

void op_stop(m68k_context& c, uint32_t) {
  if (!require_supervisor(c)) return;
  // The immediate replaces the whole SR, interrupt mask included, before the stopped flag goes up,
  // so the processor waits with the mask that the program asked for.
  const uint32_t sr = fetch16(c);
  set_sr(c, sr);
  c.stopped = 1;
  charge(c, cyc(c, 4, 8));
}

// RTE, RTR and RTS end with the prefetch at the popped address: after the
// pops (three words, or two) an odd address faults with the popped SR or CCR
// already in place.
void op_rte(m68k_context& c, uint32_t) {
  if (!require_supervisor(c)) return;
  if (!is_020(c)) {
    // Both values are popped before set_sr(), because the new SR can switch A7 to the user stack
    // and the rest of the frame would then be read from the wrong place. The 12 passed to jump()
    // is the time of the three word reads.
    const uint32_t sr = pop16(c);
    const uint32_t pc = pop32(c);
    set_sr(c, sr);
    jump(c, pc, 12);
    charge(c, 20);
    return;
  }
  // The 68020 frame carries a format word after SR and PC, and its top four bits tell how much
  // more to discard. The loop runs again just for format 1; the other formats return from inside
  // it.
  charge(c, 20);
  for (;;) {
    const uint32_t sr = pop16(c);
    const uint32_t pc = pop32(c);
    const uint32_t format = pop16(c) >> 12;
    switch (format) {
      case 0x0: break;
      case 0x1:  // throwaway: the real frame is on the stack the SR selects
        set_sr(c, sr);
        continue;
      // The eight bytes common to the formats are off the stack already, so these are the
      // remainders: format 2 is 12 bytes long, 9 is 20, A is 32 and B is 92. A7 has to be adjusted
      // before set_sr() below can select another stack.
      case 0x2: c.a[7] += 4; break;
      case 0x9: c.a[7] += 12; break;
      case 0xA: c.a[7] += 24; break;
      case 0xB: c.a[7] += 84; break;
      default:
        // Puts back the eight bytes just popped, so the frame with the unknown format is still on
        // the stack when the format error is taken, with the address of the RTE itself as return
        // address.
        c.a[7] -= 8;
        exception(c, VEC_FORMAT_ERROR, c.prev_pc, CYC_020_TRAP);
        return;
    }
    c.pc = pc;
    set_sr(c, sr);
    return;
  }
}

// The displacement has to be fetched before c.pc is replaced by the popped address. It is then
// added to A7 after the pop, which drops the caller's arguments: with 8 the stack rises by 12
// bytes in total.
void op_rtd(m68k_context& c, uint32_t) {
  const uint32_t disp = sign_extend(fetch16(c), 2);
  c.pc = pop32(c);
  c.a[7] += disp;
  charge(c, 10);  // 68020 family only
}

void op_rts(m68k_context& c, uint32_t) {
  // The 8 is the time of the two word reads that fetched the return address, spent by the time an
  // odd target is noticed.
  jump(c, pop32(c), 8);
  charge(c, cyc(c, 16, 10));
}

void op_trapv(m68k_context& c, uint32_t) {
  // The 4 clocks are charged on either path, so the exception is given the trap time less 4 and
  // the total comes out as trap_cycles().
  charge(c, 4);
  if (c.flag_v) exception_format2(c, VEC_TRAPV, c.pc, c.prev_pc, trap_cycles(c) - 4);
}

void op_rtr(m68k_context& c, uint32_t) {
  // The saved word is cut to the five condition bits, so the supervisor part of the SR cannot
  // change here; that is why this return, unlike RTE, needs no privilege check.
  set_ccr(c, pop16(c) & 0x1F);
  jump(c, pop32(c), 12);
  charge(c, cyc(c, 20, 14));
}

void op_movec(m68k_context& c, uint32_t op) {
  if (!require_supervisor(c)) return;
  const uint32_t ext = fetch16(c);
  // A reference to the general register, so both directions work on the same name. Bit 15 of the
  // extension word picks address or data registers and bits 14-12 the number.
  uint32_t& r = (ext & 0x8000) ? c.a[(ext >> 12) & 7] : c.d[(ext >> 12) & 7];
  const bool to_control = op & 1;
  uint32_t* target = nullptr;
  uint32_t usp_or_sp = 0;
  switch (ext & 0xFFF) {
    case 0x000: target = &c.sfc; break;
    case 0x001: target = &c.dfc; break;
    case 0x002: target = &c.cacr; break;
    case 0x800: target = c.s ? &c.usp : &c.a[7]; break;
    case 0x801: target = &c.vbr; break;
    case 0x802: target = &c.caar; break;
    // The stack pointer in use lives in c.a[7] and its banked field is stale meanwhile. Access to
    // MSP or ISP must therefore go to A7 when S and M say that stack is the active one, and to the
    // banked field otherwise.
    case 0x803: target = (c.s && c.m) ? &c.a[7] : &c.msp; break;
    case 0x804: target = (c.s && !c.m) ? &c.a[7] : &c.isp; break;
    default:
      (void)usp_or_sp;
      // An unknown control register number ends the instruction before either register is touched.
      illegal(c, op);
      return;
  }
  if (to_control) {
    uint32_t v = r;
    // The function code registers are three bits wide, so the upper bits of the source are dropped
    // before the store and read back as zero.
    if (target == &c.sfc || target == &c.dfc) v &= 7;
    // The 68020 has an instruction cache only: enable, freeze, clear entry
    // and clear (the clear bits read as zero).
    if (target == &c.cacr) v &= 0x03;
    *target = v;
  } else {
    r = *target;
  }
  charge(c, 6);  // 68020 family only
}

void op_moves(m68k_context& c, uint32_t op) {
  if (!require_supervisor(c)) return;
  // Bit 11 of this word gives the direction (set is register to memory), and bits 15-12 the
  // general register. It comes ahead of the address extension words, so it is fetched before
  // decode_ea().
  const uint32_t ext = fetch16(c);
  const int sz = size_of_bits76(op);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  const uint32_t r = (ext >> 12) & 7;
  // One address space: the function codes of SFC/DFC select nothing here.
  if (ext & 0x800) {
    write_operand(c, o, sz, (ext & 0x8000) ? c.a[r] : c.d[r]);
  } else {
    // An address register takes the value sign-extended to 32 bits, while a data register goes
    // through set_dreg() with the operand size.
    const uint32_t v = read_operand(c, o, sz);
    if (ext & 0x8000)
      c.a[r] = sign_extend(v, sz);
    else
      set_dreg(c, r, sz, v);
  }
  charge(c, 5);  // 68020 family only
}

// ---- Line 5: quick arithmetic, Scc, DBcc, TRAPcc -----------------------------------------

void op_addq_subq(m68k_context& c, uint32_t op) {
  const int sz = size_of_bits76(op);
  uint32_t q = reg_x(op);
  // Three bits encode 1 to 8, with 0 standing for 8.
  if (q == 0) q = 8;
  const bool sub = op & 0x100;
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  // Handled apart because an address register changes as a whole whatever the size field says:
  // SUBQ.W #1,A0 with A0 = $00010000 gives $0000FFFF. The flags stay, so a loop can step a pointer
  // between a compare and its branch.
  if (o.kind == EA_AREG) {
    // Address registers: whole register, no flags.
    c.a[o.reg] += sub ? 0u - q : q;
    charge(c, cyc(c, 8, 2));
    return;
  }
  const uint32_t v = read_operand(c, o, sz);
  const uint32_t res = sub ? alu_sub(c, v, q, 0, sz, false) : alu_add(c, v, q, 0, sz, false);
  write_operand(c, o, sz, res);
  charge(c, o.kind == EA_DREG ? cyc(c, long_size(sz) ? 8 : 4, 2) : cyc(c, long_size(sz) ? 12 : 8, 4));
}

void op_scc(m68k_context& c, uint32_t op) {
  // The condition sits in bits 11-8; condition() masks off what the shift leaves above them.
  const bool t = condition(c, op >> 8);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 1);
  // The 68000 reads the memory byte before it overwrites it. The value is unused, but the access
  // itself reaches the bus, so it is kept.
  if (o.kind == EA_MEM && !is_020(c)) read_operand(c, o, 1);
  write_operand(c, o, 1, t ? 0xFF : 0x00);
  charge(c, o.kind == EA_DREG ? cyc(c, t ? 6 : 4, 4) : cyc(c, 8, 6));
}

void op_dbcc(m68k_context& c, uint32_t op) {
  // The displacement counts from the address of its own word, so the PC is saved before fetch16()
  // moves it on.
  const uint32_t base = c.pc;
  const uint32_t disp = sign_extend(fetch16(c), 2);
  // A true condition ends the loop before the counter is touched. Its 68000 time differs from that
  // of an expired counter, 12 against 14 clocks.
  if (condition(c, op >> 8)) {
    charge(c, cyc(c, 12, 4));
    return;
  }
  uint32_t& d = c.d[ea_reg(op)];
  // Only the low word counts, and the loop ends when it passes below zero, not at zero. Starting
  // with 2 the branch is taken at 1 and at 0 and falls through at $FFFF, so a body above it runs
  // three times. The upper half of the register is preserved.
  const uint32_t count = (d - 1) & 0xFFFF;
  d = (d & 0xFFFF0000u) | count;
  if (count == 0xFFFF) {
    charge(c, cyc(c, 14, 10));
    return;
  }
  jump(c, base + disp, 2);
  charge(c, cyc(c, 10, 6));
}

void op_trapcc(m68k_context& c, uint32_t op) {
  // Low opcode bits 2 and 3 announce a word or long operand, 4 none. The operand is fetched and
  // dropped in order to move c.pc past it, both for the untaken case and for the return address of
  // the trap.
  const uint32_t mode = op & 7;
  if (mode == 2)
    fetch16(c);
  else if (mode == 3)
    fetch32(c);
  charge(c, 4);  // 68020 family only
  if (condition(c, op >> 8)) exception_format2(c, VEC_TRAPV, c.pc, c.prev_pc, CYC_020_TRAP - 4);
}

// ---- Line 6: branches ---------------------------------------------------------------------

void op_bcc(m68k_context& c, uint32_t op) {
  // Displacements of any length count from the word after the opcode, so the base is saved before
  // a longer one is fetched.
  const uint32_t base = c.pc;
  uint32_t disp = sign_extend(op & 0xFF, 1);
  bool word = false;
  // A zero byte announces a word displacement, and $FF a long one on the 68020 family. On the
  // 68000 $FF is plain -1, which gives an odd target and so an address error if the branch is
  // taken.
  if ((op & 0xFF) == 0) {
    disp = sign_extend(fetch16(c), 2);
    word = true;
  } else if ((op & 0xFF) == 0xFF && is_020(c)) {
    disp = fetch32(c);
    word = true;
  }
  const uint32_t cc = (op >> 8) & 15;
  // Taken: two internal clocks, then the prefetch at the target; BSR pushes
  // only once that has started.
  if (cc == 1) {  // BSR
    if (((base + disp) & 1) && !is_020(c)) [[unlikely]]
      branch_address_error(c, base + disp, 2);
    // Any displacement words are behind c.pc now, so it is the return address.
    push32(c, c.pc);
    c.pc = base + disp;
    charge(c, cyc(c, 18, 7));
    return;
  }
  if (condition(c, cc)) {
    jump(c, base + disp, 2);
    const int taken = cyc(c, 10, 6);
    charge(c, taken);
    // A branch to itself (the idle loop a program waits for its interrupts
    // in) changes nothing but the time while no interrupt can be taken, no
    // trace is due and no bus error waits: the loop's remaining turns of the
    // run are counted at once, each as long as this one.
    if (c.pc == c.prev_pc && c.icount > 0 && !c.trace_pending && !c.bus_fault && !interrupt_due(c)) {
      // Rounds up, so that icount ends at or below zero just as if the turns had been run: with 25
      // clocks left and 10 a turn, (25 + 9) / 10 = 3 turns leave -5. The test for icount > 0 above
      // keeps the count from being zero or negative.
      const int turns = (c.icount + taken - 1) / taken;
      c.icount -= turns * taken;
    } else if (c.pc < c.prev_pc) {
      pass_loop_turns(c);
    }
  } else {
    // The word flag covers the long form too, since either one has extension words to step over.
    charge(c, word ? cyc(c, 12, 6) : cyc(c, 8, 4));
  }
}

// ---- Two-operand arithmetic (lines 8, 9, B, C, D) -----------------------------------------

// <ea>,Dn forms of OR, SUB, CMP, AND, ADD.
void op_alu_to_reg(m68k_context& c, uint32_t op) {
  const alu_kind k = kind_of_line(op);
  const int sz = size_of_bits76(op);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  // The source is read before the register operand, and alu() masks both to the size, so the
  // unused upper part of Dn does not matter.
  const uint32_t s = read_operand(c, o, sz);
  const uint32_t r = reg_x(op);
  const uint32_t res = alu(c, k, c.d[r], s, sz);
  if (k != K_CMP) set_dreg(c, r, sz, res);
  // On the 68000 a long operation takes 6 clocks with a memory source but 8 with a register or
  // immediate one; a long compare takes 6 for any source, as nothing is written back.
  if (is_020(c))
    charge(c, 2);
  else if (!long_size(sz))
    charge(c, 4);
  else if (k == K_CMP)
    charge(c, 6);
  else
    charge(c, (o.kind == EA_MEM) ? 6 : 8);
}

// Dn,<ea> forms of OR, SUB, EOR, AND, ADD.
void op_alu_to_ea(m68k_context& c, uint32_t op) {
  const alu_kind k = kind_of_line(op);
  const int sz = size_of_bits76(op);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  // Operands are the reverse of op_alu_to_reg(): the effective address is the destination and Dn
  // the source, which matters for SUB. The write below needs no test for compare, because the
  // patterns for this handler have bit 8 set and line B then gives K_EOR.
  const uint32_t res = alu(c, k, read_operand(c, o, sz), c.d[reg_x(op)], sz);
  write_operand(c, o, sz, res);
  if (o.kind == EA_DREG)
    charge(c, cyc(c, long_size(sz) ? 8 : 4, 2));
  else
    charge(c, cyc(c, long_size(sz) ? 12 : 8, 4));
}

// ADDA, SUBA, CMPA.
void op_alu_addr(m68k_context& c, uint32_t op) {
  // Bit 8 chooses long or word. A word source is sign-extended and the operation is then done on
  // all 32 bits: CMPA.W #$FFFF,A0 compares with $FFFFFFFF.
  const int sz = (op & 0x100) ? 4 : 2;
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  const uint32_t s = sign_extend(read_operand(c, o, sz), sz);
  // Bound after the source was decoded, so ADDA.W (A0)+,A0 adds to the already incremented A0.
  // ADDA and SUBA leave the flags alone; CMPA sets them from a long compare and returns before the
  // common charge.
  uint32_t& a = c.a[reg_x(op)];
  switch (op >> 12) {
    case 0x9:
      a -= s;
      break;
    case 0xB:
      alu_cmp(c, a, s, 4);
      charge(c, cyc(c, 6, 4));
      return;
    default:
      a += s;
      break;
  }
  charge(c, cyc(c, sz == 2 ? 8 : (o.kind == EA_MEM ? 6 : 8), 2));
}

// ADDX, SUBX (register or predecrement memory forms).
void op_addx_subx(m68k_context& c, uint32_t op) {
  const int sz = size_of_bits76(op);
  const bool sub = (op >> 12) == 0x9;
  const uint32_t rx = reg_x(op), ry = ea_reg(op);
  // Bit 3 clear means register to register. X enters the sum and extend = true keeps a zero result
  // from setting Z, so a chain of these from the lowest word up leaves Z describing the whole
  // number, provided that the program set Z first.
  if (!(op & 8)) {
    const uint32_t res = sub ? alu_sub(c, c.d[rx], c.d[ry], c.flag_x, sz, true)
                             : alu_add(c, c.d[rx], c.d[ry], c.flag_x, sz, true);
    set_dreg(c, rx, sz, res);
    charge(c, cyc(c, long_size(sz) ? 8 : 4, 2));
    return;
  }
  // The source address is decremented and read before the destination address is formed, so with
  // the same register for both the two operands are neighbours: from A0 = $1004, words are read at
  // $1002 and then at $1000, where the result goes. The addresses are decoded untimed because the
  // 18, 30 or 12 clocks include them.
  const operand src = decode_ea(c, 4, ry, sz, false);
  const uint32_t s = read_operand(c, src, sz);
  const operand dst = decode_ea(c, 4, rx, sz, false);
  const uint32_t d = read_operand(c, dst, sz);
  const uint32_t res = sub ? alu_sub(c, d, s, c.flag_x, sz, true) : alu_add(c, d, s, c.flag_x, sz, true);
  write_operand(c, dst, sz, res);
  charge(c, cyc(c, long_size(sz) ? 30 : 18, 12));
}

// Both operands are postincremented, source first, so repeating the instruction walks two buffers
// in step. The flags are those of destination minus source, X untouched.
void op_cmpm(m68k_context& c, uint32_t op) {
  const int sz = size_of_bits76(op);
  const uint32_t s = read_operand(c, decode_ea(c, 3, ea_reg(op), sz, false), sz);
  const uint32_t d = read_operand(c, decode_ea(c, 3, reg_x(op), sz, false), sz);
  alu_cmp(c, d, s, sz);
  charge(c, cyc(c, long_size(sz) ? 20 : 12, 9));
}

// ABCD, SBCD.
void op_bcd(m68k_context& c, uint32_t op) {
  const bool sub = (op >> 12) == 0x8;
  const uint32_t rx = reg_x(op), ry = ea_reg(op);
  if (!(op & 8)) {
    const uint32_t res = sub ? alu_sbcd(c, c.d[rx], c.d[ry]) : alu_abcd(c, c.d[rx], c.d[ry]);
    set_dreg(c, rx, 1, res);
    charge(c, cyc(c, 6, 4));
    return;
  }
  // Same order as the memory form of ADDX: source decremented and read, then destination. Operands
  // are bytes, but A7 moves by 2, which decode_memory_ea() takes care of.
  const operand src = decode_ea(c, 4, ry, 1, false);
  const uint32_t s = read_operand(c, src, 1);
  const operand dst = decode_ea(c, 4, rx, 1, false);
  const uint32_t d = read_operand(c, dst, 1);
  write_operand(c, dst, 1, sub ? alu_sbcd(c, d, s) : alu_abcd(c, d, s));
  charge(c, cyc(c, 18, 16));
}

void op_exg(m68k_context& c, uint32_t op) {
  const uint32_t rx = reg_x(op), ry = ea_reg(op);
  uint32_t* x;
  uint32_t* y;
  // Bits 7-3 select the pair: $08 two data registers, $09 two address registers, and otherwise
  // ($11 by the patterns) data with address. The swap goes through a copy, so naming the same
  // register twice is harmless.
  switch ((op >> 3) & 0x1F) {
    case 0x08: x = &c.d[rx]; y = &c.d[ry]; break;
    case 0x09: x = &c.a[rx]; y = &c.a[ry]; break;
    default: x = &c.d[rx]; y = &c.a[ry]; break;
  }
  const uint32_t t = *x;
  *x = *y;
  *y = t;
  charge(c, cyc(c, 6, 2));
}

// ---- Multiply and divide -----------------------------------------------------------------

void op_mulu(m68k_context& c, uint32_t op) {
  const uint32_t s = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2);
  uint32_t& d = c.d[reg_x(op)];
  // Two 16-bit factors fit a 32-bit product, at most $FFFE0001, so no overflow can arise. The
  // whole register is replaced. The time depends on s alone, a copy, so it is still right when
  // source and destination are the same register.
  d = (d & 0xFFFF) * s;
  logic_flags(c, d, 4);
  charge(c, cyc(c, mulu_cycles(s), 27));
}

void op_muls(m68k_context& c, uint32_t op) {
  const uint32_t s = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2);
  uint32_t& d = c.d[reg_x(op)];
  // The casts to int16_t take the low words as signed; the largest magnitude, 32768 x 32768 =
  // 2^30, fits. For the time, a source of 1 has two bit changes once the zero is appended, hence
  // 38 + 4 = 42 clocks.
  d = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d)) * static_cast<int16_t>(s));
  logic_flags(c, d, 4);
  charge(c, cyc(c, muls_cycles(s), 27));
}

// Division by zero: V and C are cleared, N and Z left as they were.
void zero_divide(m68k_context& c) {
  c.flag_v = 0;
  c.flag_c = 0;
  // The stacked PC is c.pc, already past the divisor's extension words, so a handler that returns
  // goes on after the division; c.prev_pc supplies the address of the division itself.
  exception_format2(c, VEC_ZERO_DIVIDE, c.pc, c.prev_pc, 38);
}

// Overflow leaves the register alone; the 68000 sets N and clears Z.
void divide_overflow(m68k_context& c) {
  c.flag_v = 1;
  c.flag_n = 1;
  c.flag_z = 0;
  c.flag_c = 0;
}

void op_divu(m68k_context& c, uint32_t op) {
  const uint32_t s = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2);
  uint32_t& d = c.d[reg_x(op)];
  if (s == 0) {
    zero_divide(c);
    return;
  }
  // Must come before d is overwritten, as the time follows from the dividend. The early exit in
  // divu_cycles() is the same condition as q > 0xFFFF below: the quotient passes 16 bits just when
  // the upper word of the dividend is at least the divisor.
  charge(c, is_020(c) ? 44 : divu_cycles(d, s));
  const uint32_t q = d / s;
  if (q > 0xFFFF) {
    divide_overflow(c);
    return;
  }
  const uint32_t r = d % s;
  // Remainder in the upper word, quotient in the lower: 100007 / 10 leaves 7 and 10000, stored as
  // $00072710. N comes from bit 15 of the quotient.
  d = (r << 16) | q;
  c.flag_n = (q & 0x8000) ? 1 : 0;
  c.flag_z = q == 0;
  c.flag_v = c.flag_c = 0;
}

void op_divs(m68k_context& c, uint32_t op) {
  const int32_t s = static_cast<int16_t>(read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 2), 2));
  uint32_t& d = c.d[reg_x(op)];
  if (s == 0) {
    zero_divide(c);
    return;
  }
  const int32_t dividend = static_cast<int32_t>(d);
  charge(c, is_020(c) ? 56 : divs_cycles(dividend, s));
  // Done in 64 bits because -2^31 / -1 does not fit an int32_t and would be undefined; here it
  // becomes 2^31 and is caught by the range test.
  const int64_t q = static_cast<int64_t>(dividend) / s;
  if (q < -32768 || q > 32767) {
    divide_overflow(c);
    return;
  }
  const int64_t r = static_cast<int64_t>(dividend) % s;
  // The remainder takes the sign of the dividend, as C++ division gives it: -7 / 2 is -3 with
  // remainder -1, stored as $FFFFFFFD.
  d = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(q) & 0xFFFF);
  c.flag_n = q < 0;
  c.flag_z = q == 0;
  c.flag_v = c.flag_c = 0;
}

// MULU.L / MULS.L: 32 x 32 to 32 or 64 bits.
void op_mul_long(m68k_context& c, uint32_t op) {
  // Bits 14-12 name the register for the low half and factor, bits 2-0 the one for the high half;
  // bit 11 asks for signed, bit 10 for a 64-bit result.
  const uint32_t ext = fetch16(c);
  const uint32_t s = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 4), 4);
  const uint32_t dl = (ext >> 12) & 7, dh = ext & 7;
  const bool is_signed = ext & 0x800, wide = ext & 0x400;
  uint64_t res;
  bool overflow;
  if (is_signed) {
    const int64_t p = static_cast<int64_t>(static_cast<int32_t>(c.d[dl])) * static_cast<int32_t>(s);
    res = static_cast<uint64_t>(p);
    // The signed product fits 32 bits when truncating and sign-extending it again gives the same
    // number. The unsigned test is simply whether the upper half is empty.
    overflow = p != static_cast<int32_t>(p);
  } else {
    res = static_cast<uint64_t>(c.d[dl]) * s;
    overflow = (res >> 32) != 0;
  }
  c.flag_c = 0;
  if (wide) {
    // The high half is written first, so if both fields name one register the low half is what
    // remains.
    c.d[dh] = static_cast<uint32_t>(res >> 32);
    c.d[dl] = static_cast<uint32_t>(res);
    c.flag_n = (res >> 63) & 1;
    c.flag_z = res == 0;
    c.flag_v = 0;
  } else {
    // The low 32 bits are stored even on overflow, and V alone reports the loss: $10000 x $10000
    // unsigned leaves 0 with both Z and V set.
    c.d[dl] = static_cast<uint32_t>(res);
    c.flag_n = (c.d[dl] >> 31) & 1;
    c.flag_z = c.d[dl] == 0;
    c.flag_v = overflow;
  }
  charge(c, 43);
}

// DIVU.L / DIVS.L: 32- or 64-bit dividend, 32-bit divisor.
void op_div_long(m68k_context& c, uint32_t op) {
  const uint32_t ext = fetch16(c);
  const uint32_t s = read_operand(c, decode_ea(c, ea_mode(op), ea_reg(op), 4), 4);
  const uint32_t dq = (ext >> 12) & 7, dr = ext & 7;
  const bool is_signed = ext & 0x800, wide = ext & 0x400;
  if (s == 0) {
    zero_divide(c);
    return;
  }
  charge(c, is_signed ? 90 : 78);
  if (is_signed) {
    const int64_t dividend =
        wide ? static_cast<int64_t>((static_cast<uint64_t>(c.d[dr]) << 32) | c.d[dq]) : static_cast<int32_t>(c.d[dq]);
    const int64_t divisor = static_cast<int32_t>(s);
    // The smallest 64-bit number divided by -1 is undefined in C++, so this pair is answered as
    // overflow before the division is attempted.
    if (dividend == INT64_MIN && divisor == -1) {
      divide_overflow(c);
      return;
    }
    const int64_t q = dividend / divisor, r = dividend % divisor;
    // Tested before any register is written, so an overflow leaves both quotient and remainder
    // registers as they were.
    if (q != static_cast<int32_t>(q)) {
      divide_overflow(c);
      return;
    }
    // If both fields name the same register, the remainder is dropped and the quotient kept.
    if (dr != dq) c.d[dr] = static_cast<uint32_t>(r);
    c.d[dq] = static_cast<uint32_t>(q);
  } else {
    const uint64_t dividend = wide ? ((static_cast<uint64_t>(c.d[dr]) << 32) | c.d[dq]) : c.d[dq];
    const uint64_t q = dividend / s, r = dividend % s;
    if (q > 0xFFFFFFFFull) {
      divide_overflow(c);
      return;
    }
    if (dr != dq) c.d[dr] = static_cast<uint32_t>(r);
    c.d[dq] = static_cast<uint32_t>(q);
  }
  c.flag_n = (c.d[dq] >> 31) & 1;
  c.flag_z = c.d[dq] == 0;
  c.flag_v = c.flag_c = 0;
}

// ---- Shifts and rotates -------------------------------------------------------------------

// type: 0 AS, 1 LS, 2 ROX, 3 RO.
uint32_t shift(m68k_context& c, uint32_t type, bool left, uint32_t v, uint32_t count, int sz) {
  // Shared by the register and memory shifts. v is cut to the size first; the count may exceed the
  // width (up to 63 from a register), so each branch treats large counts apart, since shifting a
  // 32-bit value by 32 or more is undefined in C++. V starts clear and just the arithmetic left
  // shift can set it.
  const int bits = sz * 8;
  const uint32_t m = size_mask(sz), msb = size_msb(sz);
  const int n = static_cast<int>(count);
  v &= m;
  uint32_t res = v;
  c.flag_v = 0;
  switch (type) {
    case 0:  // arithmetic
      // A zero count clears C but leaves X as it was; N and Z are still set from the value at the
      // end.
      if (n == 0) {
        c.flag_c = 0;
      } else if (left) {
        if (n >= bits) {
          res = 0;
          // At a count equal to the width the last bit pushed out is bit 0; beyond that only zeros
          // follow, so C and X are 0. V is set for any nonzero operand, because its ones pass
          // through the sign position and zeros come after.
          c.flag_c = c.flag_x = n == bits ? (v & 1) : 0;
          c.flag_v = v != 0;
        } else {
          res = (v << n) & m;
          c.flag_c = c.flag_x = (v >> (bits - n)) & 1;
          // V: the sign bit changed at some point of the shift.
          const uint32_t top = v >> (bits - n - 1);
          // top holds the sign bit and the n bits that will move into its place; the sign stays
          // steady only if they are all alike. For byte $60 shifted by 2, top is 011, neither 000
          // nor 111, so V is set. The guard covers a long shifted by 31, where 1u << 32 would be
          // undefined.
          const uint32_t ones = (n + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (n + 1)) - 1);
          c.flag_v = top != 0 && top != ones;
        }
      } else {
        const bool neg = v & msb;
        // From the full width on, the result is the sign bit repeated, and so is the last bit
        // shifted out.
        if (n >= bits) {
          res = neg ? m : 0;
          c.flag_c = c.flag_x = neg;
        } else {
          res = (static_cast<uint32_t>(static_cast<int32_t>(sign_extend(v, sz)) >> n)) & m;
          c.flag_c = c.flag_x = (v >> (n - 1)) & 1;
        }
      }
      break;
    case 1:  // logical
      if (n == 0) {
        c.flag_c = 0;
      } else if (n > bits) {
        res = 0;
        c.flag_c = c.flag_x = 0;
      } else if (left) {
        // A count equal to the width empties the result but still has a defined last bit out, bit
        // 0 for left and the top bit for right, so C and X are computed as for smaller counts.
        // Larger counts were handled above.
        res = n == bits ? 0 : (v << n) & m;
        c.flag_c = c.flag_x = (v >> (bits - n)) & 1;
      } else {
        res = n == bits ? 0 : v >> n;
        c.flag_c = c.flag_x = (v >> (n - 1)) & 1;
      }
      break;
    case 2: {  // through X
      if (n == 0) {
        // With a zero count C takes the value of X, unlike the other types, where it is cleared.
        c.flag_c = c.flag_x;
        break;
      }
      // X sits above the operand as one more bit, making a ring of 9, 17 or 33 bits, so the count
      // repeats modulo that length. ROXL.B by 1 on $80 with X clear turns $080 into $100: the
      // result is 0 and C and X are 1.
      const int r = n % (bits + 1);
      const uint64_t wide = (static_cast<uint64_t>(c.flag_x) << bits) | v;
      const uint64_t wmask = (1ull << (bits + 1)) - 1;
      uint64_t out = wide;
      if (r) {
        out = left ? ((wide << r) | (wide >> (bits + 1 - r))) & wmask
                   : ((wide >> r) | (wide << (bits + 1 - r))) & wmask;
      }
      res = static_cast<uint32_t>(out) & m;
      c.flag_c = c.flag_x = static_cast<uint32_t>(out >> bits) & 1;
      break;
    }
    default: {  // rotate
      if (n == 0) {
        c.flag_c = 0;
        break;
      }
      // A multiple of the width leaves the value unchanged, yet C is still taken from it: bit 0
      // after a left rotate, the top bit after a right one, as that is where the last bit moved
      // lands. X takes no part.
      const int r = n % bits;
      if (r) res = left ? ((v << r) | (v >> (bits - r))) & m : ((v >> r) | (v << (bits - r))) & m;
      c.flag_c = left ? (res & 1) : ((res & msb) ? 1 : 0);
      break;
    }
  }
  set_nz(c, res, sz);
  return res;
}

void op_shift_reg(m68k_context& c, uint32_t op) {
  const int sz = size_of_bits76(op);
  // Bit 5 chooses a count from a register, modulo 64, or from the opcode, where 0 stands for 8.
  // The count is copied before the result is written, so a register can be shifted by its own
  // value.
  const uint32_t cnt = (op & 0x20) ? (c.d[reg_x(op)] & 63) : (reg_x(op) ? reg_x(op) : 8);
  const uint32_t r = ea_reg(op);
  set_dreg(c, r, sz, shift(c, (op >> 3) & 3, op & 0x100, c.d[r], cnt, sz));
  // The 68020's barrel shifter takes the same time for any count: ASL 8,
  // ASR 6, LSL/LSR 4, ROXL/ROXR 12, ROL/ROR 8.
  static constexpr uint8_t times_020[4] = {8, 4, 12, 8};
  const uint32_t type = (op >> 3) & 3;
  // On the 68000 the time grows by 2 clocks a position, by the count as given and not reduced to
  // the width: LSL.L #8 takes 8 + 16 = 24.
  charge(c, is_020(c) ? (type == 0 && !(op & 0x100) ? 6 : times_020[type])
                      : (long_size(sz) ? 8 : 6) + 2 * static_cast<int>(cnt));
}

void op_shift_mem(m68k_context& c, uint32_t op) {
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), 2);
  // The memory form works on a word and moves it by one position; the shift type is in bits 10-9
  // here, not in bits 4-3 as in the register form.
  const uint32_t res = shift(c, (op >> 9) & 3, op & 0x100, read_operand(c, o, 2), 1, 2);
  write_operand(c, o, 2, res);
  charge(c, cyc(c, 8, 5));
}

// ---- 68020 additions -------------------------------------------------------------------------

// CMP2 / CHK2: Rn against a lower and upper bound at <ea>.
void op_cmp2_chk2(m68k_context& c, uint32_t op) {
  const uint32_t ext = fetch16(c);
  // Size codes 0, 1 and 2 give 1, 2 and 4 bytes. The lower bound lies at the address and the upper
  // one directly behind it.
  const int sz = 1 << ((op >> 9) & 3);
  const uint32_t addr = control_address(c, ea_mode(op), ea_reg(op));
  const uint32_t r = (ext >> 12) & 7;
  uint32_t lo = read_sized(c, addr, sz), hi = read_sized(c, addr + sz, sz);
  uint32_t v;
  if (ext & 0x8000) {
    // Address register: the bounds are sign-extended, the compare is long.
    v = c.a[r];
    lo = sign_extend(lo, sz);
    hi = sign_extend(hi, sz);
  } else {
    v = c.d[r] & size_mask(sz);
  }
  // The bounds order decides signed or unsigned compare.
  bool out;
  const int csz = (ext & 0x8000) ? 4 : sz;
  // Bounds in ascending unsigned order are compared unsigned; otherwise the range must cross zero
  // and is read as signed. Byte bounds $F0 and $10 mean -16 to 16, so $05 is inside and $80
  // outside.
  if (lo <= hi) {
    out = v < lo || v > hi;
  } else {
    const int32_t sv = static_cast<int32_t>(sign_extend(v, csz));
    const int32_t slo = static_cast<int32_t>(sign_extend(lo, csz)), shi = static_cast<int32_t>(sign_extend(hi, csz));
    out = sv < slo || sv > shi;
  }
  c.flag_z = v == lo || v == hi;
  c.flag_c = out;
  charge(c, 18);
  // Bit 11 of the extension word makes it CHK2, which traps when out of bounds; CMP2 stops at the
  // flags.
  if (out && (ext & 0x800)) exception_format2(c, VEC_CHK, c.pc, c.prev_pc, 22);
}

void op_cas(m68k_context& c, uint32_t op) {
  const uint32_t ext = fetch16(c);
  // The size code is 1, 2 or 3 here, one higher than in CMP2, hence the subtraction before the
  // shift.
  const int sz = 1 << (((op >> 9) & 3) - 1);
  const operand o = decode_ea(c, ea_mode(op), ea_reg(op), sz);
  const uint32_t v = read_operand(c, o, sz);
  const uint32_t dc = ext & 7, du = (ext >> 6) & 7;
  // Compares memory with Dc. On a match Du goes to memory; otherwise Dc receives the value found,
  // ready for the program's next attempt. X is not affected, as alu_cmp() does not set it.
  alu_cmp(c, v, c.d[dc], sz);
  if (c.flag_z)
    write_operand(c, o, sz, c.d[du]);
  else
    set_dreg(c, dc, sz, v);
  charge(c, 12);
}

void op_cas2(m68k_context& c, uint32_t op) {
  const uint32_t e1 = fetch16(c), e2 = fetch16(c);
  const int sz = (op & 0x200) ? 4 : 2;
  const uint32_t a1 = (e1 & 0x8000) ? c.a[(e1 >> 12) & 7] : c.d[(e1 >> 12) & 7];
  const uint32_t a2 = (e2 & 0x8000) ? c.a[(e2 >> 12) & 7] : c.d[(e2 >> 12) & 7];
  // Both memory operands are read before anything is compared or written. The second compare runs
  // only if the first matched, so the flags belong to the first mismatch, and the two writes
  // happen only when both match.
  const uint32_t v1 = read_sized(c, a1, sz), v2 = read_sized(c, a2, sz);
  const uint32_t dc1 = e1 & 7, dc2 = e2 & 7, du1 = (e1 >> 6) & 7, du2 = (e2 >> 6) & 7;
  alu_cmp(c, v1, c.d[dc1], sz);
  if (c.flag_z) alu_cmp(c, v2, c.d[dc2], sz);
  if (c.flag_z) {
    write_sized(c, a1, sz, c.d[du1]);
    write_sized(c, a2, sz, c.d[du2]);
  } else {
    set_dreg(c, dc1, sz, v1);
    set_dreg(c, dc2, sz, v2);
  }
  charge(c, 24);
}

void op_pack(m68k_context& c, uint32_t op) {
  const uint32_t adj = fetch16(c);
  const uint32_t rx = ea_reg(op), ry = reg_x(op);
  if (!(op & 8)) {
    // The adjustment is added first, then the low digit of each byte is kept: $3137 with
    // adjustment 0 packs to $17.
    const uint32_t v = (c.d[rx] + adj) & 0xFFFF;
    set_dreg(c, ry, 1, ((v >> 4) & 0xF0) | (v & 0x0F));
  } else {
    c.a[rx] -= 2;
    const uint32_t v = (((read8(c, c.a[rx]) << 8) | read8(c, c.a[rx] + 1)) + adj) & 0xFFFF;
    // A byte predecrement moves A7 by 2 so that it stays even; the same rule applies to the source
    // in op_unpk().
    c.a[ry] -= (ry == 7) ? 2 : 1;
    write8(c, c.a[ry], ((v >> 4) & 0xF0) | (v & 0x0F));
  }
  charge(c, (op & 8) ? 13 : 6);
}

// Reverse of PACK: the two digits are spread over two bytes and the adjustment is added
// afterwards, so $17 with $3030 becomes $0107 + $3030 = $3137. In the memory form the high byte
// goes to the lower address.
void op_unpk(m68k_context& c, uint32_t op) {
  const uint32_t adj = fetch16(c);
  const uint32_t rx = ea_reg(op), ry = reg_x(op);
  if (!(op & 8)) {
    const uint32_t b = c.d[rx] & 0xFF;
    set_dreg(c, ry, 2, ((((b & 0xF0) << 4) | (b & 0x0F)) + adj) & 0xFFFF);
  } else {
    c.a[rx] -= (rx == 7) ? 2 : 1;
    const uint32_t b = read8(c, c.a[rx]);
    const uint32_t v = ((((b & 0xF0) << 4) | (b & 0x0F)) + adj) & 0xFFFF;
    c.a[ry] -= 2;
    write8(c, c.a[ry], v >> 8);
    write8(c, c.a[ry] + 1, v);
  }
  charge(c, (op & 8) ? 13 : 8);
}

// BFTST, BFEXTU, BFCHG, BFEXTS, BFCLR, BFFFO, BFSET, BFINS.
void op_bitfield(m68k_context& c, uint32_t op) {
  const uint32_t ext = fetch16(c);
  const uint32_t kind = (op >> 8) & 7;
  // A register offset is a full signed number and can reach far from the base address in memory;
  // an immediate one is 0 to 31. Offsets count from the most significant bit downwards.
  int32_t offset = (ext & 0x800) ? static_cast<int32_t>(c.d[(ext >> 6) & 7]) : static_cast<int32_t>((ext >> 6) & 31);
  uint32_t width = (ext & 0x20) ? (c.d[ext & 7] & 31) : (ext & 31);
  // Zero stands for a width of 32, which also keeps the width - 1 shifts below valid.
  if (width == 0) width = 32;
  const uint32_t reg = (ext >> 12) & 7;
  const uint32_t field_mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1);

  // The field, left-aligned in a 64-bit window.
  uint64_t window;
  uint32_t addr = 0;
  int bytes = 0, bit = 0;
  const bool in_reg = ea_mode(op) == 0;
  if (in_reg) {
    bit = offset & 31;
    const uint32_t d = c.d[ea_reg(op)];
    window = (static_cast<uint64_t>(d) << 32) | d;  // the register wraps around
  } else {
    // The arithmetic shift rounds down, so negative offsets work: -1 gives the byte before the
    // base and, with offset & 7, its bit 7 counted from the top.
    addr = control_address(c, ea_mode(op), ea_reg(op)) + static_cast<uint32_t>(offset >> 3);
    bit = offset & 7;
    // Counts just the bytes the field touches, at most 5 (bit 7 with width 32). Bytes outside the
    // field's span are neither read nor written back.
    bytes = (bit + static_cast<int>(width) + 7) / 8;
    window = 0;
    for (int i = 0; i < bytes; ++i) window |= static_cast<uint64_t>(read8(c, addr + i)) << (56 - 8 * i);
  }
  // Distance from the end of the field to the bottom of the window. For D0 = $12345678, offset 4
  // and width 8 it is 52, and the field comes out as $23.
  const int shift_down = 64 - bit - static_cast<int>(width);
  const uint32_t field = static_cast<uint32_t>(window >> shift_down) & field_mask;
  // N and Z describe the field before any change; BFINS alone sets them again, from the value
  // inserted.
  c.flag_n = (field >> (width - 1)) & 1;
  c.flag_z = field == 0;
  c.flag_v = c.flag_c = 0;

  uint32_t new_field = field;
  bool write = false;
  switch (kind) {
    case 0: break;                                        // BFTST
    case 1: c.d[reg] = field; break;                      // BFEXTU
    case 2: new_field = ~field & field_mask; write = true; break;  // BFCHG
    case 3:                                               // BFEXTS
      c.d[reg] = width == 32 ? field : (field | ((field >> (width - 1)) ? ~field_mask : 0));
      break;
    case 4: new_field = 0; write = true; break;           // BFCLR
    case 5: {                                             // BFFFO
      uint32_t i = 0;
      while (i < width && !((field >> (width - 1 - i)) & 1)) ++i;
      // The result is the offset as given, not reduced, plus the position of the first one bit:
      // field $23 at offset 4 gives 4 + 2 = 6. With no bit set the search ends at the width, so
      // offset + width is stored.
      c.d[reg] = static_cast<uint32_t>(offset) + i;
      break;
    }
    case 6: new_field = field_mask; write = true; break;  // BFSET
    default:                                              // BFINS
      new_field = c.d[reg] & field_mask;
      c.flag_n = (new_field >> (width - 1)) & 1;
      c.flag_z = new_field == 0;
      write = true;
      break;
  }
  // BFTST BFEXTU BFCHG BFEXTS BFCLR BFFFO BFSET BFINS, register and memory.
  static constexpr uint8_t times[2][8] = {{6, 8, 12, 8, 12, 18, 12, 10}, {13, 15, 20, 15, 20, 28, 20, 17}};
  charge(c, times[in_reg ? 0 : 1][kind]);
  if (!write) return;
  // The mask marks the field's place in the window, so the bits around it go back unchanged.
  const uint64_t wmask = static_cast<uint64_t>(field_mask) << shift_down;
  window = (window & ~wmask) | (static_cast<uint64_t>(new_field) << shift_down);
  if (in_reg) {
    // Fold the two halves of the wrapped window back into the register.
    const uint32_t d = c.d[ea_reg(op)];
    // A field that runs past bit 0 of the register lies partly in the lower copy, so each half is
    // merged under its own mask. Offset 28 with width 8 gives $0000000F for the upper half and
    // $F0000000 for the lower one; as the width is at most 32, the two do not overlap.
    const uint32_t hi_mask = static_cast<uint32_t>(wmask >> 32), lo_mask = static_cast<uint32_t>(wmask);
    uint32_t out = (d & ~hi_mask) | (static_cast<uint32_t>(window >> 32) & hi_mask);
    out = (out & ~lo_mask) | (static_cast<uint32_t>(window) & lo_mask);
    c.d[ea_reg(op)] = out;
  } else {
    for (int i = 0; i < bytes; ++i) write8(c, addr + i, static_cast<uint32_t>(window >> (56 - 8 * i)));
  }
}

void op_bkpt(m68k_context& c, uint32_t) {
  // No breakpoint acknowledge hardware answers: illegal instruction.
  exception(c, VEC_ILLEGAL, c.prev_pc, CYC_020_TRAP + 10);
}

}  // namespace

// ---- Patterns --------------------------------------------------------------------------------
// Bits from 15 down to 0. '0'/'1' fixed, 'ss' the size of bits 7-6 (not
// 11), 'ww' the same limited to word and long, 'e' source mode/reg, 'E' MOVE
// destination, other letters free.
constexpr uint16_t EA_DATA_NOIMM = 0x07FD;   // data modes but immediate
// In these masks bit n admits the addressing mode with mode_index() n, as matches() tests it.
// $07FD leaves out An (bit 1) and the immediate (bit 11).
constexpr uint16_t EA_DALT_020 = 0x07FD;     // CMPI / TST on the 68020: PC-relative too
// For MOVEM to registers: (An), (An)+ and the displacement, indexed, absolute and PC-relative
// modes.
constexpr uint16_t EA_CTRL_OR_POSTINC = 0x07EC;
// For MOVEM to memory: (An), -(An) and the other alterable memory modes, but neither (An)+ nor
// PC-relative ones.
constexpr uint16_t EA_CALT_OR_PREDEC = 0x01F4;
// Bit-field instructions that only read their field accept Dn and the control modes, PC-relative
// included; the mask below, for those that write it, stops at absolute long.
constexpr uint16_t EA_DREG_OR_CTRL = 0x07E5;
constexpr uint16_t EA_DREG_OR_CALT = 0x01E5;

// Patterns may overlap. build() prefers the one with more fixed bits and falls back on list order
// for equals, so SWAP (13 fixed bits) wins over PEA (10) and CAS2 over CAS. A new entry needs 16
// characters, and its address masks count only if the string has 'e' or 'E' fields. Opcodes that
// no entry matches for a model go to illegal().
const pattern patterns[] = {
    // line 0
    {"0000000000111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // ORI to CCR
    {"0000000001111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // ORI to SR
    {"0000001000111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // ANDI to CCR
    {"0000001001111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // ANDI to SR
    {"0000101000111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // EORI to CCR
    {"0000101001111100", op_imm_sr, EA_ANY, EA_ANY, MODELS_ALL},  // EORI to SR
    {"0000000000000rrr", op_logic_imm_dreg<K_OR, 1>, EA_ANY, EA_ANY, MODELS_ALL},  // ORI to Dn
    {"0000000001000rrr", op_logic_imm_dreg<K_OR, 2>, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000000010000rrr", op_logic_imm_dreg<K_OR, 4>, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000001000000rrr", op_logic_imm_dreg<K_AND, 1>, EA_ANY, EA_ANY, MODELS_ALL},  // ANDI to Dn
    {"0000001001000rrr", op_logic_imm_dreg<K_AND, 2>, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000001010000rrr", op_logic_imm_dreg<K_AND, 4>, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000101000000rrr", op_logic_imm_dreg<K_EOR, 1>, EA_ANY, EA_ANY, MODELS_ALL},  // EORI to Dn
    {"0000101001000rrr", op_logic_imm_dreg<K_EOR, 2>, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000101010000rrr", op_logic_imm_dreg<K_EOR, 4>, EA_ANY, EA_ANY, MODELS_ALL},
    {"00000000sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // ORI
    {"00000010sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // ANDI
    {"00000100sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // SUBI
    {"00000110sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // ADDI
    {"00001010sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // EORI
    {"00001100sseeeeee", op_imm_alu, EA_DATA_ALT, EA_ANY, MODELS_000},  // CMPI
    {"00001100sseeeeee", op_imm_alu, EA_DALT_020, EA_ANY, MODELS_020},
    {"0000rrr100001aaa", op_movep, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000rrr101001aaa", op_movep, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000rrr110001aaa", op_movep, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000rrr111001aaa", op_movep, EA_ANY, EA_ANY, MODELS_ALL},
    {"0000rrr100eeeeee", op_bit_dynamic, EA_DATA, EA_ANY, MODELS_ALL},      // BTST Dn
    {"0000rrr1tteeeeee", op_bit_dynamic, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // BCHG/BCLR/BSET Dn
    {"0000100000eeeeee", op_bit_static, EA_DATA_NOIMM, EA_ANY, MODELS_ALL}, // BTST #
    {"00001000tteeeeee", op_bit_static, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"00001110sseeeeee", op_moves, EA_MEM_ALT, EA_ANY, MODELS_020},
    {"0000000011eeeeee", op_cmp2_chk2, EA_CONTROL, EA_ANY, MODELS_020},
    {"0000001011eeeeee", op_cmp2_chk2, EA_CONTROL, EA_ANY, MODELS_020},
    {"0000010011eeeeee", op_cmp2_chk2, EA_CONTROL, EA_ANY, MODELS_020},
    {"0000101011eeeeee", op_cas, EA_MEM_ALT, EA_ANY, MODELS_020},
    {"0000110011eeeeee", op_cas, EA_MEM_ALT, EA_ANY, MODELS_020},
    {"0000111011eeeeee", op_cas, EA_MEM_ALT, EA_ANY, MODELS_020},
    {"0000110011111100", op_cas2, EA_ANY, EA_ANY, MODELS_020},
    {"0000111011111100", op_cas2, EA_ANY, EA_ANY, MODELS_020},
    // lines 1-3
    {"0001EEEEEEeeeeee", op_move, EA_DATA, EA_DATA_ALT, MODELS_ALL},
    {"0011EEEEEEeeeeee", op_move, EA_ALL, EA_DATA_ALT, MODELS_ALL},
    {"0010EEEEEEeeeeee", op_move, EA_ALL, EA_DATA_ALT, MODELS_ALL},
    {"0011rrr001eeeeee", op_movea, EA_ALL, EA_ANY, MODELS_ALL},
    {"0010rrr001eeeeee", op_movea, EA_ALL, EA_ANY, MODELS_ALL},
    // line 4
    {"01000000sseeeeee", op_negx_clr_neg_not, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"01000010sseeeeee", op_negx_clr_neg_not, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"01000100sseeeeee", op_negx_clr_neg_not, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"01000110sseeeeee", op_negx_clr_neg_not, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0100000011eeeeee", op_move_from_sr, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0100001011eeeeee", op_move_from_ccr, EA_DATA_ALT, EA_ANY, MODELS_020},
    {"0100010011eeeeee", op_move_to_ccr, EA_DATA, EA_ANY, MODELS_ALL},
    {"0100011011eeeeee", op_move_to_sr, EA_DATA, EA_ANY, MODELS_ALL},
    {"0100rrr110eeeeee", op_chk, EA_DATA, EA_ANY, MODELS_ALL},
    {"0100rrr100eeeeee", op_chk, EA_DATA, EA_ANY, MODELS_020},
    {"0100rrr111eeeeee", op_lea, EA_CONTROL, EA_ANY, MODELS_ALL},
    {"0100100000eeeeee", op_nbcd, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0100100000001rrr", op_link_long, EA_ANY, EA_ANY, MODELS_020},
    {"0100100001000rrr", op_swap, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100100001001nnn", op_bkpt, EA_ANY, EA_ANY, MODELS_020},
    {"0100100001eeeeee", op_pea, EA_CONTROL, EA_ANY, MODELS_ALL},
    {"0100100010000rrr", op_ext, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100100011000rrr", op_ext, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100100111000rrr", op_ext, EA_ANY, EA_ANY, MODELS_020},
    {"010010001zeeeeee", op_movem, EA_CALT_OR_PREDEC, EA_ANY, MODELS_ALL},
    {"010011001zeeeeee", op_movem, EA_CTRL_OR_POSTINC, EA_ANY, MODELS_ALL},
    {"01001010sseeeeee", op_tst, EA_DATA_ALT, EA_ANY, MODELS_000},
    {"0100101000eeeeee", op_tst, EA_DATA, EA_ANY, MODELS_020},
    {"0100101001eeeeee", op_tst, EA_ALL, EA_ANY, MODELS_020},
    {"0100101010eeeeee", op_tst, EA_ALL, EA_ANY, MODELS_020},
    {"0100101011eeeeee", op_tas, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0100110000eeeeee", op_mul_long, EA_DATA, EA_ANY, MODELS_020},
    {"0100110001eeeeee", op_div_long, EA_DATA, EA_ANY, MODELS_020},
    {"010011100100vvvv", op_trap, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001010rrr", op_link, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001011rrr", op_unlk, EA_ANY, EA_ANY, MODELS_ALL},
    {"010011100110drrr", op_move_usp, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110000", op_reset, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110001", op_nop, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110010", op_stop, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110011", op_rte, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110100", op_rtd, EA_ANY, EA_ANY, MODELS_020},
    {"0100111001110101", op_rts, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110110", op_trapv, EA_ANY, EA_ANY, MODELS_ALL},
    {"0100111001110111", op_rtr, EA_ANY, EA_ANY, MODELS_ALL},
    {"010011100111101d", op_movec, EA_ANY, EA_ANY, MODELS_020},
    {"0100111010eeeeee", op_jsr, EA_CONTROL, EA_ANY, MODELS_ALL},
    {"0100111011eeeeee", op_jmp, EA_CONTROL, EA_ANY, MODELS_ALL},
    // line 5
    {"0101qqq000eeeeee", op_addq_subq, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0101qqq0wweeeeee", op_addq_subq, EA_ALTERABLE, EA_ANY, MODELS_ALL},
    {"0101qqq100eeeeee", op_addq_subq, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0101qqq1wweeeeee", op_addq_subq, EA_ALTERABLE, EA_ANY, MODELS_ALL},
    {"0101cccc11001rrr", op_dbcc, EA_ANY, EA_ANY, MODELS_ALL},
    {"0101cccc11eeeeee", op_scc, EA_DATA_ALT, EA_ANY, MODELS_ALL},
    {"0101cccc11111010", op_trapcc, EA_ANY, EA_ANY, MODELS_020},
    {"0101cccc11111011", op_trapcc, EA_ANY, EA_ANY, MODELS_020},
    {"0101cccc11111100", op_trapcc, EA_ANY, EA_ANY, MODELS_020},
    // lines 6, 7
    {"0110ccccdddddddd", op_bcc, EA_ANY, EA_ANY, MODELS_ALL},
    {"0111rrr0dddddddd", op_moveq, EA_ANY, EA_ANY, MODELS_ALL},
    // line 8
    {"1000rrr0sseeeeee", op_alu_to_reg, EA_DATA, EA_ANY, MODELS_ALL},  // OR <ea>,Dn
    {"1000rrr1sseeeeee", op_alu_to_ea, EA_MEM_ALT, EA_ANY, MODELS_ALL},
    {"1000rrr011eeeeee", op_divu, EA_DATA, EA_ANY, MODELS_ALL},
    {"1000rrr111eeeeee", op_divs, EA_DATA, EA_ANY, MODELS_ALL},
    {"1000rrr10000mrrr", op_bcd, EA_ANY, EA_ANY, MODELS_ALL},  // SBCD
    {"1000rrr10100mrrr", op_pack, EA_ANY, EA_ANY, MODELS_020},
    {"1000rrr11000mrrr", op_unpk, EA_ANY, EA_ANY, MODELS_020},
    // line 9
    {"1001rrr000eeeeee", op_alu_to_reg, EA_DATA, EA_ANY, MODELS_ALL},  // SUB
    {"1001rrr0wweeeeee", op_alu_to_reg, EA_ALL, EA_ANY, MODELS_ALL},
    {"1001rrr1sseeeeee", op_alu_to_ea, EA_MEM_ALT, EA_ANY, MODELS_ALL},
    {"1001rrrz11eeeeee", op_alu_addr, EA_ALL, EA_ANY, MODELS_ALL},   // SUBA
    {"1001rrr1ss00mrrr", op_addx_subx, EA_ANY, EA_ANY, MODELS_ALL},  // SUBX
    // line B
    {"1011rrr000eeeeee", op_alu_to_reg, EA_DATA, EA_ANY, MODELS_ALL},  // CMP
    {"1011rrr0wweeeeee", op_alu_to_reg, EA_ALL, EA_ANY, MODELS_ALL},
    {"1011rrrz11eeeeee", op_alu_addr, EA_ALL, EA_ANY, MODELS_ALL},     // CMPA
    {"1011rrr1sseeeeee", op_alu_to_ea, EA_DATA_ALT, EA_ANY, MODELS_ALL},  // EOR
    {"1011rrr1ss001rrr", op_cmpm, EA_ANY, EA_ANY, MODELS_ALL},
    // line C
    {"1100rrr0sseeeeee", op_alu_to_reg, EA_DATA, EA_ANY, MODELS_ALL},  // AND
    {"1100rrr1sseeeeee", op_alu_to_ea, EA_MEM_ALT, EA_ANY, MODELS_ALL},
    {"1100rrr011eeeeee", op_mulu, EA_DATA, EA_ANY, MODELS_ALL},
    {"1100rrr111eeeeee", op_muls, EA_DATA, EA_ANY, MODELS_ALL},
    {"1100rrr10000mrrr", op_bcd, EA_ANY, EA_ANY, MODELS_ALL},  // ABCD
    {"1100rrr101000rrr", op_exg, EA_ANY, EA_ANY, MODELS_ALL},
    {"1100rrr101001rrr", op_exg, EA_ANY, EA_ANY, MODELS_ALL},
    {"1100rrr110001rrr", op_exg, EA_ANY, EA_ANY, MODELS_ALL},
    // line D
    {"1101rrr000eeeeee", op_alu_to_reg, EA_DATA, EA_ANY, MODELS_ALL},  // ADD
    {"1101rrr0wweeeeee", op_alu_to_reg, EA_ALL, EA_ANY, MODELS_ALL},
    {"1101rrr1sseeeeee", op_alu_to_ea, EA_MEM_ALT, EA_ANY, MODELS_ALL},
    {"1101rrrz11eeeeee", op_alu_addr, EA_ALL, EA_ANY, MODELS_ALL},     // ADDA
    {"1101rrr1ss00mrrr", op_addx_subx, EA_ANY, EA_ANY, MODELS_ALL},   // ADDX
    // line E
    {"1110cccdsstttrrr", op_shift_reg, EA_ANY, EA_ANY, MODELS_ALL},
    {"11100ttd11eeeeee", op_shift_mem, EA_MEM_ALT, EA_ANY, MODELS_ALL},
    {"1110100011eeeeee", op_bitfield, EA_DREG_OR_CTRL, EA_ANY, MODELS_020},  // BFTST
    {"1110100111eeeeee", op_bitfield, EA_DREG_OR_CTRL, EA_ANY, MODELS_020},  // BFEXTU
    {"1110101011eeeeee", op_bitfield, EA_DREG_OR_CALT, EA_ANY, MODELS_020},  // BFCHG
    {"1110101111eeeeee", op_bitfield, EA_DREG_OR_CTRL, EA_ANY, MODELS_020},  // BFEXTS
    {"1110110011eeeeee", op_bitfield, EA_DREG_OR_CALT, EA_ANY, MODELS_020},  // BFCLR
    {"1110110111eeeeee", op_bitfield, EA_DREG_OR_CTRL, EA_ANY, MODELS_020},  // BFFFO
    {"1110111011eeeeee", op_bitfield, EA_DREG_OR_CALT, EA_ANY, MODELS_020},  // BFSET
    {"1110111111eeeeee", op_bitfield, EA_DREG_OR_CALT, EA_ANY, MODELS_020},  // BFINS
};
// build() walks the list by this count, so it follows the array when entries are added or removed.
const int pattern_count = static_cast<int>(sizeof patterns / sizeof patterns[0]);

}  // namespace m68k
