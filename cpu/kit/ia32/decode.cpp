// Decoding of the IA-32 core: prefixes, the 16- and 32-bit ModR/M and SIB
// effective addresses, and the one-byte opcodes.
#include <type_traits>
#include <utility>

#include "cpu/kit/ia32/core.h"

using namespace ia32_internal;
namespace clk = ia32_cycles;

namespace ia32_internal {

// 16-bit forms: BX+SI, BX+DI, BP+SI, BP+DI, SI, DI, BP (disp16 alone when
// mod is 0), BX; BP-based forms default to SS.
static uint32_t address16(uint8_t mod, uint8_t rm, int& seg) {
  // The segment is an in-out argument: the caller presets DS, and the BP rows change it to SS. The
  // displacement-only form returns before that change, so [1234h] stays in DS although its rm
  // value is the one for BP.
  uint32_t off = 0;
  switch (rm) {
    case 0: off = S.ebx + S.esi; break;
    case 1: off = S.ebx + S.edi; break;
    case 2: off = S.ebp + S.esi; seg = IA32_SS; break;
    case 3: off = S.ebp + S.edi; seg = IA32_SS; break;
    case 4: off = S.esi; break;
    case 5: off = S.edi; break;
    case 6:
      if (mod == 0) return fetch16();
      off = S.ebp;
      seg = IA32_SS;
      break;
    default: off = S.ebx; break;
  }
  // An 8-bit displacement is signed: with BX = 0010 and byte F0 (-16) the offset is 0000. Going
  // through int8_t first is what extends the sign.
  if (mod == 1) off += static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
  else if (mod == 2) off += fetch16();
  // Sums wrap inside 64K, whatever the upper register halves hold: BX = FFFF plus SI = 0002 gives
  // 0001. The sums above use the full 32-bit registers, so this mask also removes their upper
  // halves.
  return off & 0xFFFF;
}

// 32-bit forms: rm 4 brings a SIB byte (scale, index, base; index 4 is
// none); rm 5 with mod 0, and SIB base 5 with mod 0, are disp32 without a
// base. EBP and ESP bases default to SS.
static uint32_t address32(uint8_t mod, uint8_t rm, int& seg) {
  uint32_t off = 0;
  if (rm == 4) {
    const uint8_t sib = fetch8();
    const int scale = sib >> 6;
    const int index = (sib >> 3) & 7;
    const int base = sib & 7;
    // With mod 1 or 2, base 5 is EBP and defaults to SS. With mod 0 it means a bare disp32, and
    // the segment stays DS.
    if (base == 5 && mod == 0) {
      off = fetch32();
    } else {
      off = S.regs[base];
      if (base == 4 || base == 5) seg = IA32_SS;
    }
    // The index never affects the default segment, so EBP used as an index still leaves DS. Scale
    // is a shift count: a SIB of 8B has scale 2, index 1, base 3, which is EBX + ECX * 4.
    if (index != 4) off += S.regs[index] << scale;
  } else if (rm == 5 && mod == 0) {
    return fetch32();
  } else {
    off = S.regs[rm];
    if (rm == 5) seg = IA32_SS;
  }
  // The displacement follows the SIB byte in the instruction stream, so it has to be fetched after
  // it.
  if (mod == 1) off += static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
  else if (mod == 2) off += fetch32();
  return off;
}

// Consumes the ModR/M byte, any SIB byte and the displacement, leaving EIP at the immediate if
// there is one. Call it exactly once per instruction and before fetching an immediate, since a
// second call would eat the following bytes.
ModRM decode_modrm() {
  ModRM m;
  m.byte = fetch8();
  const uint8_t mod = m.byte >> 6;
  const uint8_t rm = m.byte & 7;
  m.reg = (m.byte >> 3) & 7;
  m.rm = rm;
  m.memory = mod != 3;
  m.offset = 0;
  m.address = 0;
  // Register forms leave offset and address at 0; users of either field must test `memory` first.
  if (!m.memory) return m;
  int seg = IA32_DS;
  m.offset = D.ad32 ? address32(mod, rm, seg) : address16(mod, rm, seg);
  // An override prefix beats the DS or SS default, including the SS default of BP- and ESP-based
  // forms.
  if (D.segment >= 0) seg = D.segment;
  // The offset is kept beside the linear address because LEA needs it without the segment base.
  m.address = linear(seg, m.offset);
  return m;
}

}  // namespace ia32_internal

namespace {

// Picks the memory or register clock count once the operand kind is known, which is why callers
// decode before they charge.
int cost(const ModRM& m, clk::Form f) { return m.memory ? f.mem : f.reg; }

// ---- ALU families 00-3D, 80-83 ----------------------------------------------------------

template <typename T>
void alu_rm_r(int op) {
  const ModRM m = decode_modrm();
  charge(cost(m, op == kCmp ? clk::kCmpRm : clk::kAluRmR));
  const T r = alu<T>(op, read_rm<T>(m), reg<T>(m.reg));
  // CMP is a subtraction whose result is dropped: the flags are already set by alu, and skipping
  // the store also avoids a bus write to the operand.
  if (op != kCmp) write_rm<T>(m, r);
}
template <typename T>
void alu_r_rm(int op) {
  // Same as the r/m,r form with the operands exchanged, which matters for SUB, SBB and CMP: here
  // the register is the minuend.
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kAluRRm));
  const T r = alu<T>(op, reg<T>(m.reg), read_rm<T>(m));
  if (op != kCmp) set_reg<T>(m.reg, r);
}
template <typename T>
void alu_acc_imm(int op) {
  charge(clk::kAluImm.reg);
  const T r = alu<T>(op, reg<T>(0), fetch<T>());
  if (op != kCmp) set_reg<T>(0, r);
}
// 80, 81, 83 (sign-extended imm8), 82 (an alias of 80).
template <typename T>
void alu_rm_imm(bool imm8) {
  const ModRM m = decode_modrm();
  charge(cost(m, m.reg == kCmp ? clk::kCmpRm : clk::kAluImm));
  // The operation comes from the ModR/M reg field here, not from the opcode. The immediate lies
  // behind any displacement, so it can be fetched only after decode_modrm.
  const T d = read_rm<T>(m);
  // For opcode 83 the byte is widened with its sign to the operand width: FF becomes FFFF or
  // FFFFFFFF, so ADD r/m,-1 fits in one immediate byte.
  const T s = imm8 ? static_cast<T>(static_cast<int8_t>(fetch8())) : fetch<T>();
  const T r = alu<T>(m.reg, d, s);
  if (m.reg != kCmp) write_rm<T>(m, r);
}

template <typename T>
void test_rm_r() {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kTestRm));
  // The AND result is discarded; the call is made for the flags that logic sets.
  logic<T>(static_cast<T>(read_rm<T>(m) & reg<T>(m.reg)));
}
template <typename T>
void xchg_rm_r() {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kXchg));
  // The old r/m value must be held before the write, because the second store needs it after the
  // first has replaced it.
  const T a = read_rm<T>(m);
  write_rm<T>(m, reg<T>(m.reg));
  set_reg<T>(m.reg, a);
}
template <typename T>
void mov_rm_r() {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kMovRmR));
  write_rm<T>(m, reg<T>(m.reg));
}
template <typename T>
void mov_r_rm() {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kMovRRm));
  set_reg<T>(m.reg, read_rm<T>(m));
}
template <typename T>
void mov_rm_imm() {
  const ModRM m = decode_modrm();
  charge(cost(m, clk::kMovRmImm));
  // The immediate is fetched in the store's argument, after the displacement was consumed and
  // before memory is written.
  write_rm<T>(m, fetch<T>());
}

// ---- Memory offsets of A0-A3 ---------------------------------------------------------------

uint32_t moffs_address() {
  // The width of the offset in the instruction follows the address size, not the operand size:
  // with a 67 prefix in 16-bit code, A1 carries four offset bytes yet still loads AX.
  const uint32_t off = D.ad32 ? fetch32() : fetch16();
  return linear(D.segment >= 0 ? D.segment : IA32_DS, off);
}

// ---- Operand-size helpers ---------------------------------------------------------------

// Calls F<uint16_t> or F<uint32_t> by operand size.
#define IA32_BY_SIZE(call) (D.op32 ? call<uint32_t> : call<uint16_t>)

template <typename T>
void inc_dec_reg(int n, bool decrement) {
  charge(clk::kIncDec.reg);
  // inc and dec keep CF as it was, unlike ADD or SUB with 1, so loops that carry CF across a
  // counter update work.
  set_reg<T>(n, decrement ? dec<T>(reg<T>(n)) : inc<T>(reg<T>(n)));
}

void pusha() {
  charge(clk::kPusha);
  // Taken before the first push, since each push lowers ESP. With SP = 0100 and 16-bit operands
  // the fifth word pushed is 0100, not the 00F8 that SP has reached by then.
  const uint32_t sp = D.op32 ? S.esp : (S.esp & 0xFFFF);
  for (int n = 0; n < 8; ++n) push_op(n == 4 ? sp : S.regs[n]);
}
void popa() {
  charge(clk::kPopa);
  // Runs in the reverse order of pusha. The slot for register 4 must still be popped, so that the
  // registers after it come from the right places, but loading it would move the stack in
  // mid-sequence.
  for (int n = 7; n >= 0; --n) {
    const uint32_t v = pop_op();
    if (n == 4) continue;  // the pushed SP is skipped
    if (D.op32) set_reg<uint32_t>(n, v);
    else set_reg<uint16_t>(n, static_cast<uint16_t>(v));
  }
}

// The displacement counts from the end of the instruction, so the caller must have fetched it
// already. A branch not taken needs no change, as EIP is past it by then.
void jump_relative(bool taken, int32_t displacement) {
  if (!taken) {
    charge(clk::kJccNotTaken);
    return;
  }
  charge(clk::kJccTaken);
  jump_to(S.eip + static_cast<uint32_t>(displacement));
}

void far_return(uint16_t release) {
  charge(clk::kRetFar);
  // The offset lies on top with the selector above it, mirroring the far call that pushes CS
  // first. With 32-bit operands the selector takes a whole dword, and its upper half is dropped.
  const uint32_t ip = pop_op();
  const uint16_t cs = static_cast<uint16_t>(pop_op());
  load_segment(IA32_CS, cs);
  S.eip = D.op32 ? ip : (ip & 0xFFFF);
  // The caller's arguments lie above the return address, so they are released after both pops: a
  // 16-bit RETF 4 raises SP by 2 + 2 + 4 = 8.
  set_stack_pointer(stack_pointer() + release);
}

void iret() {
  charge(clk::kIret);
  const uint32_t ip = pop_op();
  const uint16_t cs = static_cast<uint16_t>(pop_op());
  const uint32_t flags = pop_op();
  load_segment(IA32_CS, cs);
  S.eip = D.op32 ? ip : (ip & 0xFFFF);
  // Flags go in last, once CS and EIP are those of the interrupted program, because turning IF on
  // here can end the slice and that state must then be complete.
  load_flags_from_program(flags, D.op32);
}

void enter() {
  const uint16_t size = fetch16();
  // The nesting level is taken modulo 32, so a level byte of 33 acts as 1.
  const int level = fetch8() & 31;
  // Level 3, for example, costs 15 + 4 * 2 = 23 clocks.
  charge(level == 0 ? clk::kEnter : level == 1 ? clk::kEnter1 : clk::kEnterL + 4 * (level - 1));
  push_op(S.ebp);
  // The new frame pointer is the stack position just after the old EBP was saved. EBP itself
  // changes only at the end, because the copy loop still walks the caller's frame through it.
  const uint32_t frame = stack_pointer();
  const uint32_t width = D.op32 ? 4 : 2;
  if (level > 0) {
    uint32_t bp = stack32() ? S.ebp : (S.ebp & 0xFFFF);
    // Copies level - 1 frame pointers from below the caller's frame, then adds the new one. At
    // level 3 with 16-bit operands the words at BP-2 and BP-4 are copied, so four words are pushed
    // counting the saved BP.
    for (int i = 1; i < level; ++i) {
      bp -= width;
      const uint32_t at = linear(IA32_SS, stack32() ? bp : (bp & 0xFFFF));
      push_op(D.op32 ? load<uint32_t>(at) : load<uint16_t>(at));
    }
    push_op(frame);
  }
  if (D.op32) S.ebp = frame;
  else set_reg<uint16_t>(5, static_cast<uint16_t>(frame));
  // Room for locals is taken by moving the pointer alone; the memory is not cleared.
  set_stack_pointer(stack_pointer() - size);
}
void leave() {
  charge(clk::kLeave);
  // Dropping the stack to the frame pointer discards the locals and any copied frame pointers in
  // one step, whatever their size, and leaves the saved EBP on top for the pop.
  set_stack_pointer(stack32() ? S.ebp : (S.ebp & 0xFFFF));
  const uint32_t v = pop_op();
  if (D.op32) S.ebp = v;
  else set_reg<uint16_t>(5, static_cast<uint16_t>(v));
}

}  // namespace

// LES, LDS, LSS, LFS, LGS: offset, then selector.
void ia32_internal::load_far_pointer(int seg) {
  const ModRM m = decode_modrm();
  // A far pointer has to come from memory, so a register operand faults before anything is charged
  // or loaded.
  if (!m.memory) {
    invalid_opcode();
    return;
  }
  charge(clk::kLoadFar);
  const uint32_t off = D.op32 ? load<uint32_t>(m.address) : load<uint16_t>(m.address);
  // The selector follows the offset: 2 bytes on for a 16:16 pointer, 4 for a 16:32 one. Both parts
  // are read before any register changes, because the segment load could otherwise alter the state
  // the instruction started from.
  const uint16_t sel = load<uint16_t>(operand_plus(m, D.op32 ? 4 : 2));
  load_segment(seg, sel);
  if (D.op32) set_reg<uint32_t>(m.reg, off);
  else set_reg<uint16_t>(m.reg, static_cast<uint16_t>(off));
  if (seg == IA32_SS) at_least_one_more();
}

namespace {

template <typename T>
void bound() {
  const ModRM m = decode_modrm();
  if (!m.memory) {
    invalid_opcode();
    return;
  }
  charge(clk::kBound);
  using S_ = std::make_signed_t<T>;
  // The comparison is signed and both limits are inclusive. With 16-bit limits 0 and 9, an index
  // of FFFF is -1 and raises, while 9 passes.
  const auto index = static_cast<S_>(reg<T>(m.reg));
  const auto lower = static_cast<S_>(load<T>(m.address));
  const auto upper = static_cast<S_>(load<T>(operand_plus(m, sizeof(T))));
  // The fault returns to the BOUND itself, prefixes included, so a handler that merely returns
  // runs the check again.
  if (index < lower || index > upper) raise(5, D.start);
}

// FE and FF.
template <typename T>
void group_inc_dec_push(bool byte_form) {
  const ModRM m = decode_modrm();
  // FE defines INC and DEC alone. This test also keeps the byte instantiation away from the call,
  // jump and push cases below, which assume that T is the operand size.
  if (byte_form && m.reg > 1) {
    invalid_opcode();
    return;
  }
  switch (m.reg) {
    case 0:
    case 1: {
      charge(cost(m, clk::kIncDec));
      const T d = read_rm<T>(m);
      write_rm<T>(m, m.reg ? dec<T>(d) : inc<T>(d));
      return;
    }
    case 2: {  // CALL near r/m
      charge(cost(m, clk::kCallIndirect));
      // The target is read before the push, since the push may overwrite the memory that holds it,
      // and CALL SP must use the value from before the push.
      const T target = read_rm<T>(m);
      push_op(S.eip);
      jump_to(target);
      return;
    }
    case 3:
    case 5: {  // CALL far m16:16/32, JMP far
      if (!m.memory) {
        invalid_opcode();
        return;
      }
      const uint32_t off = load<T>(m.address);
      // As in load_far_pointer, the selector sits right behind an offset of width T. Both are read
      // before the return address goes on the stack.
      const uint16_t sel = load<uint16_t>(operand_plus(m, sizeof(T)));
      if (m.reg == 3) {
        charge(clk::kCallFarMem);
        push_op(S.cs);
        // EIP is already past the ModR/M byte and displacement, so it is the return address as it
        // stands.
        push_op(S.eip);
      } else {
        charge(clk::kJmpFarMem);
      }
      load_segment(IA32_CS, sel);
      S.eip = off;
      return;
    }
    case 4:
      charge(cost(m, clk::kJmpIndirect));
      jump_to(read_rm<T>(m));
      return;
    case 6:
      charge(cost(m, clk::kPushRm));
      // The operand is read before push lowers the stack pointer, so PUSH SP in this form also
      // stores the old value.
      push<T>(read_rm<T>(m));
      return;
    default: invalid_opcode(); return;
  }
}

void hlt() {
  charge(clk::kHlt);
  // Going back to the first prefix means that the next step, if nothing moves EIP, decodes the
  // whole HLT again.
  S.eip = D.start;  // the processor waits on its byte until an interrupt
  end_slice();
}

void nop_or_hook() {
  charge(clk::kNop);
  // fetch8 has moved EIP past the opcode, so EIP - 1 is the byte of the NOP itself even when
  // prefixes came before it. A NOP elsewhere in memory has no effect beyond its clocks.
  const uint32_t at = linear(IA32_CS, S.eip - 1);
  constexpr uint32_t kHookFirst = 0xF8000, kHookLast = 0xFFFFF;
  if (at < kHookFirst || at > kHookLast) return;
  // The hook is for real-mode and virtual-8086 code. The bases rebuilt after it are selector * 16,
  // for example F000 to F0000, which would be wrong for protected-mode selectors.
  if ((S.cr[0] & IA32_CR0_PE) && !(S.eflags & IA32_VM)) return;
  host.bios_hook(at);
  // The firmware service may have changed the segment registers.
  for (int n : {IA32_ES, IA32_CS, IA32_SS, IA32_DS}) S.seg[n].base = static_cast<uint32_t>(S.sregs[n]) << 4;
}

template <typename T>
void in_out(bool out, uint32_t port, int clocks) {
  charge(clocks);
  // Accumulator transfers use AL, AX or EAX by width; a byte or word input leaves the rest of EAX
  // alone.
  if (out) port_out<T>(port, reg<T>(0));
  else set_reg<T>(0, port_in<T>(port));
}
void in_out_sized(uint8_t opcode, uint32_t port, int clocks) {
  // Bit 1 of the opcode is the direction and bit 0 the width, in both the immediate-port group
  // (E4-E7) and the DX group (EC-EF): E7 is a wide OUT, EC a byte IN.
  const bool out = opcode & 2;
  if (!(opcode & 1)) in_out<uint8_t>(out, port, clocks);
  else if (D.op32) in_out<uint32_t>(out, port, clocks);
  else in_out<uint16_t>(out, port, clocks);
}

// The address size, not the operand size, chooses between CX and ECX. The count drops before it is
// tested, so a loop entered with CX = 0 wraps to FFFF and goes on for 65536 passes.
void loop_op(uint8_t opcode) {
  const auto disp = static_cast<int8_t>(fetch8());
  const uint32_t count = D.ad32 ? --S.ecx : static_cast<uint16_t>(--S.ecx & 0xFFFF);
  if (!D.ad32) S.ecx = (S.ecx & 0xFFFF0000u) | count;
  bool taken = count != 0;
  // ZF is the one left by the instruction before the loop opcode, since the decrement touches no
  // flags. LOOPNE stops on ZF set, LOOPE on ZF clear, and both stop at count 0.
  if (opcode == 0xE0) taken = taken && !flag(IA32_ZF);
  if (opcode == 0xE1) taken = taken && flag(IA32_ZF);
  charge(taken ? clk::kLoopTaken : clk::kLoopNotTaken);
  if (taken) jump_to(S.eip + static_cast<uint32_t>(static_cast<int32_t>(disp)));
}

void flag_op(uint8_t opcode) {
  switch (opcode) {
    case 0xF5: charge(clk::kFlagOp); S.eflags ^= IA32_CF; return;
    case 0xF8: charge(clk::kFlagOp); set_flag(IA32_CF, false); return;
    case 0xF9: charge(clk::kFlagOp); set_flag(IA32_CF, true); return;
    case 0xFA: charge(clk::kCliSti); set_flag(IA32_IF, false); return;
    case 0xFB:
      charge(clk::kCliSti);
      // With IF already on there is nothing to delay, so the slice is left undisturbed.
      if (flag(IA32_IF)) return;
      set_flag(IA32_IF, true);
      // On x86 an STI that enables interrupts takes effect after the following instruction, so
      // pairs such as STI and RET, or STI and HLT, are not split by an interrupt.
      exactly_one_more();
      return;
    case 0xFC: charge(clk::kFlagOp); set_flag(IA32_DF, false); return;
    default: charge(clk::kFlagOp); set_flag(IA32_DF, true); return;
  }
}

// Runs one opcode after ia32_step has collected the prefixes in D. Cases fetch their remaining
// bytes in encoding order, and EIP must be past the last of them before it is pushed or used as a
// branch base.
void execute(uint8_t op) {
  // ALU families: op & 7 selects the form, op >> 3 the operation.
  if (op < 0x40 && (op & 7) < 6) {
    // 2B, for example, gives form 3 (register, r/m at operand size) and operation 5 (SUB). Forms 6
    // and 7 of these rows are segment pushes and pops, prefixes and BCD opcodes, left to the
    // switch below.
    const int alu_op = op >> 3;
    switch (op & 7) {
      case 0: alu_rm_r<uint8_t>(alu_op); return;
      case 1: IA32_BY_SIZE(alu_rm_r)(alu_op); return;
      case 2: alu_r_rm<uint8_t>(alu_op); return;
      case 3: IA32_BY_SIZE(alu_r_rm)(alu_op); return;
      case 4: alu_acc_imm<uint8_t>(alu_op); return;
      default: IA32_BY_SIZE(alu_acc_imm)(alu_op); return;
    }
  }
  switch (op) {
    case 0x06: case 0x0E: case 0x16: case 0x1E:
      charge(clk::kPushSreg);
      // Bits 3 and 4 of the opcode are the segment register number: 06 gives 0 and 1E gives 3. The
      // pops below use the same rule, with no pop for CS because 0F is the two-byte escape.
      push_op(S.sregs[op >> 3]);
      return;
    case 0x07: case 0x17: case 0x1F: {
      charge(clk::kPopSreg);
      const int n = op >> 3;
      load_segment(n, static_cast<uint16_t>(pop_op()));
      // Loading SS holds off interrupts for one instruction on x86, so a program can set SP next
      // without an interrupt landing on a half-changed stack.
      if (n == IA32_SS) at_least_one_more();
      return;
    }
    case 0x0F: two_byte(); return;
    case 0x27: case 0x2F: case 0x37: case 0x3F: case 0xD4: case 0xD5: bcd_op(op); return;

    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
      // Bit 3 of the opcode separates DEC (48-4F) from INC (40-47).
      IA32_BY_SIZE(inc_dec_reg)(op & 7, op & 8);
      return;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      charge(clk::kPushReg);
      push_op(S.regs[op & 7]);  // PUSH SP pushes the value before the push
      return;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
      charge(clk::kPopReg);
      const uint32_t v = pop_op();
      if (D.op32) set_reg<uint32_t>(op & 7, v);
      else set_reg<uint16_t>(op & 7, static_cast<uint16_t>(v));
      return;
    }
    case 0x60: pusha(); return;
    case 0x61: popa(); return;
    case 0x62: IA32_BY_SIZE(bound)(); return;
    case 0x68:
      charge(clk::kPushImm);
      push_op(D.op32 ? fetch32() : fetch16());
      return;
    case 0x69: imul_r_rm(true, false); return;
    case 0x6A:
      charge(clk::kPushImm);
      // The byte is extended with its sign to 32 bits and push_op cuts it to the operand size, so
      // 6A FF pushes FFFF or FFFFFFFF.
      push_op(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(fetch8()))));
      return;
    case 0x6B: imul_r_rm(true, true); return;
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: string_op(op); return;

    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: {
      const auto disp = static_cast<int8_t>(fetch8());
      // The low nibble is the condition number and its lowest bit inverts the test: 74 is taken
      // with ZF set, 75 with ZF clear.
      jump_relative(condition(op & 15), disp);
      return;
    }
    case 0x80: case 0x82: alu_rm_imm<uint8_t>(false); return;
    case 0x81: IA32_BY_SIZE(alu_rm_imm)(false); return;
    case 0x83: IA32_BY_SIZE(alu_rm_imm)(true); return;
    case 0x84: test_rm_r<uint8_t>(); return;
    case 0x85: IA32_BY_SIZE(test_rm_r)(); return;
    case 0x86: xchg_rm_r<uint8_t>(); return;
    case 0x87: IA32_BY_SIZE(xchg_rm_r)(); return;
    case 0x88: mov_rm_r<uint8_t>(); return;
    case 0x89: IA32_BY_SIZE(mov_rm_r)(); return;
    case 0x8A: mov_r_rm<uint8_t>(); return;
    case 0x8B: IA32_BY_SIZE(mov_r_rm)(); return;
    case 0x8C: {
      const ModRM m = decode_modrm();
      if (m.reg > 5) {
        invalid_opcode();
        return;
      }
      charge(cost(m, clk::kMovFromSreg));
      // A register destination takes the selector zero-extended at 32 bits.
      if (m.memory) store<uint16_t>(m.address, S.sregs[m.reg]);
      else if (D.op32) set_reg<uint32_t>(m.rm, S.sregs[m.reg]);
      else set_reg<uint16_t>(m.rm, S.sregs[m.reg]);
      return;
    }
    case 0x8D: {
      const ModRM m = decode_modrm();
      if (!m.memory) {
        invalid_opcode();
        return;
      }
      charge(clk::kLea);
      // LEA stores the bare offset, so segment base and A20 mask play no part and memory is not
      // read. A 16-bit address lands zero-extended in a 32-bit register; a 32-bit one is cut for a
      // 16-bit register.
      if (D.op32) set_reg<uint32_t>(m.reg, m.offset);
      else set_reg<uint16_t>(m.reg, static_cast<uint16_t>(m.offset));
      return;
    }
    case 0x8E: {
      const ModRM m = decode_modrm();
      // CS cannot be loaded by MOV, and numbers 6 and 7 name no segment register. The check comes
      // before the operand is read.
      if (m.reg > 5 || m.reg == IA32_CS) {
        invalid_opcode();
        return;
      }
      charge(cost(m, clk::kMovSreg));
      load_segment(m.reg, read_rm<uint16_t>(m));
      if (m.reg == IA32_SS) at_least_one_more();
      return;
    }
    case 0x8F: {
      // POP r/m: the value leaves the stack before the address is used
      // (an ESP-based address sees the incremented ESP).
      const uint32_t esp = S.esp;
      const uint32_t v = pop_op();
      const ModRM m = decode_modrm();
      if (m.reg != 0) {
        // The value was popped before the reg field could be seen. ESP must be put back before the
        // fault is raised, since the fault pushes its own frame.
        S.esp = esp;
        invalid_opcode();
        return;
      }
      charge(cost(m, clk::kPopRm));
      if (D.op32) write_rm<uint32_t>(m, v);
      else write_rm<uint16_t>(m, static_cast<uint16_t>(v));
      return;
    }
    case 0x90: nop_or_hook(); return;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
      charge(clk::kXchgAcc);
      if (D.op32) {
        // 90 is handled apart from this group, as NOP, so the register here is never the
        // accumulator itself.
        std::swap(S.eax, S.regs[op & 7]);
      } else {
        const uint16_t a = reg<uint16_t>(0);
        set_reg<uint16_t>(0, reg<uint16_t>(op & 7));
        set_reg<uint16_t>(op & 7, a);
      }
      return;
    }
    case 0x98:
      charge(clk::kConvert);
      if (D.op32) S.eax = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(S.eax)));
      else set_reg<uint16_t>(0, static_cast<uint16_t>(static_cast<int8_t>(S.eax)));
      return;
    case 0x99:
      charge(clk::kCwd);
      if (D.op32) S.edx = (S.eax & 0x80000000u) ? 0xFFFFFFFFu : 0;
      else set_reg<uint16_t>(2, (S.eax & 0x8000) ? 0xFFFF : 0);
      return;
    case 0x9A: {
      const uint32_t off = D.op32 ? fetch32() : fetch16();
      // Offset and selector are both fetched before EIP is pushed, so the return address is the
      // instruction after the call.
      const uint16_t sel = fetch16();
      charge(clk::kCallFar);
      push_op(S.cs);
      push_op(S.eip);
      load_segment(IA32_CS, sel);
      S.eip = off;
      return;
    }
    case 0x9B: charge(clk::kWait); return;
    case 0x9C:
      charge(clk::kPushf);
      // PUSHFD clears VM and RF in the image.
      push_op(S.eflags & ~(IA32_VM | IA32_RF));
      return;
    case 0x9D:
      charge(clk::kPopf);
      load_flags_from_program(pop_op(), D.op32);
      return;
    case 0x9E: {
      charge(clk::kSahf);
      constexpr uint32_t kSahfFlags = IA32_SF | IA32_ZF | IA32_AF | IA32_PF | IA32_CF;
      // Register 4 at byte width is AH. The five flags of the low byte are replaced and OF, which
      // lies above them, is kept.
      S.eflags = (S.eflags & ~kSahfFlags) | (reg<uint8_t>(4) & kSahfFlags);
      return;
    }
    case 0x9F: charge(clk::kLahf); set_reg<uint8_t>(4, static_cast<uint8_t>(S.eflags)); return;

    case 0xA0: charge(clk::kMovAccMem); set_reg<uint8_t>(0, load<uint8_t>(moffs_address())); return;
    case 0xA1:
      charge(clk::kMovAccMem);
      if (D.op32) S.eax = load<uint32_t>(moffs_address());
      else set_reg<uint16_t>(0, load<uint16_t>(moffs_address()));
      return;
    case 0xA2: charge(clk::kMovMemAcc); store<uint8_t>(moffs_address(), reg<uint8_t>(0)); return;
    case 0xA3:
      charge(clk::kMovMemAcc);
      if (D.op32) store<uint32_t>(moffs_address(), S.eax);
      else store<uint16_t>(moffs_address(), reg<uint16_t>(0));
      return;
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xAA: case 0xAB:
    case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      string_op(op);
      return;
    case 0xA8: charge(clk::kTestRm.reg); logic<uint8_t>(reg<uint8_t>(0) & fetch8()); return;
    case 0xA9:
      charge(clk::kTestRm.reg);
      if (D.op32) logic<uint32_t>(S.eax & fetch32());
      else logic<uint16_t>(reg<uint16_t>(0) & fetch16());
      return;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
      charge(clk::kMovRegImm);
      set_reg<uint8_t>(op & 7, fetch8());
      return;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      charge(clk::kMovRegImm);
      if (D.op32) set_reg<uint32_t>(op & 7, fetch32());
      else set_reg<uint16_t>(op & 7, fetch16());
      return;

    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: group_shift(op); return;
    case 0xC2: case 0xC3: {
      const uint16_t release = op == 0xC2 ? fetch16() : 0;
      charge(clk::kRetNear);
      // Any release count was fetched before this jump, as EIP no longer points into the
      // instruction afterwards. A 16-bit RET 4 raises SP by 2 for the address and then by 4.
      jump_to(pop_op());
      set_stack_pointer(stack_pointer() + release);
      return;
    }
    case 0xC4: load_far_pointer(IA32_ES); return;
    case 0xC5: load_far_pointer(IA32_DS); return;
    case 0xC6: mov_rm_imm<uint8_t>(); return;
    case 0xC7: IA32_BY_SIZE(mov_rm_imm)(); return;
    case 0xC8: enter(); return;
    case 0xC9: leave(); return;
    case 0xCA: far_return(fetch16()); return;
    case 0xCB: far_return(0); return;
    case 0xCC: charge(clk::kInt3); software_interrupt(3); return;
    case 0xCD: {
      // The vector byte must be consumed first: software_interrupt returns to the instruction
      // after the INT.
      const uint8_t vector = fetch8();
      charge(clk::kInt);
      software_interrupt(vector);
      return;
    }
    case 0xCE:
      if (!flag(IA32_OF)) {
        charge(clk::kIntoNotTaken);
        return;
      }
      charge(clk::kIntoTaken);
      software_interrupt(4);
      return;
    case 0xCF: iret(); return;
    case 0xD7: {
      charge(clk::kXlat);
      // AL is an unsigned index. With 16-bit addressing the sum wraps at 64K: BX = FFF0 and AL =
      // 20 read offset 0010.
      const uint32_t off = (D.ad32 ? S.ebx : (S.ebx & 0xFFFF)) + reg<uint8_t>(0);
      set_reg<uint8_t>(0, load<uint8_t>(linear(D.segment >= 0 ? D.segment : IA32_DS, D.ad32 ? off : off & 0xFFFF)));
      return;
    }
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
      // No coprocessor: the escape is decoded and does nothing, so a
      // program's FNINIT/FNSTSW probe finds none.
      decode_modrm();
      // Decoding is still needed to move EIP past the ModR/M byte and displacement; otherwise the
      // next step would start inside this instruction.
      charge(clk::kNop);
      return;
    case 0xE0: case 0xE1: case 0xE2: loop_op(op); return;
    case 0xE3: {
      const auto disp = static_cast<int8_t>(fetch8());
      // Tests the counter without decrementing it, at the width of the address size. Placed before
      // a LOOP, it skips the 65536-pass case of a zero CX.
      const bool zero = D.ad32 ? S.ecx == 0 : (S.ecx & 0xFFFF) == 0;
      charge(zero ? clk::kJcxzTaken : clk::kJcxzNotTaken);
      if (zero) jump_to(S.eip + static_cast<uint32_t>(static_cast<int32_t>(disp)));
      return;
    }
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: {
      const uint8_t port = fetch8();
      in_out_sized(op, port, (op & 2) ? clk::kOutImm : clk::kInImm);
      return;
    }
    case 0xE8: {
      const uint32_t disp = D.op32 ? fetch32() : static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
      charge(clk::kCallNear);
      // The push comes after the displacement fetch and before the jump, while EIP is the return
      // address.
      push_op(S.eip);
      jump_to(S.eip + disp);
      return;
    }
    case 0xE9: {
      const uint32_t disp = D.op32 ? fetch32() : static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
      charge(clk::kJmpNear);
      jump_to(S.eip + disp);
      // The charge must come first, as the shortcut divides what is left after this pass. EB FE at
      // 0100 ends at 0102 and jumps back 2 to 0100. With 50 clocks left, 50 % 8 leaves 2, and one
      // more pass ends the slice at -6.
      loop_on_itself();
      return;
    }
    case 0xEA: {
      const uint32_t off = D.op32 ? fetch32() : fetch16();
      const uint16_t sel = fetch16();
      charge(clk::kJmpFar);
      load_segment(IA32_CS, sel);
      S.eip = off;
      return;
    }
    case 0xEB: {
      const auto disp = static_cast<int8_t>(fetch8());
      charge(clk::kJmpNear);
      jump_to(S.eip + static_cast<uint32_t>(static_cast<int32_t>(disp)));
      loop_on_itself();
      return;
    }
    case 0xEC: case 0xED: case 0xEE: case 0xEF:
      // The port number is DX alone, so the upper half of EDX is masked off.
      in_out_sized(op, S.edx & 0xFFFF, (op & 2) ? clk::kOutDx : clk::kInDx);
      return;
    case 0xF4: hlt(); return;
    case 0xF5: case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: flag_op(op); return;
    case 0xF6: group_f6_f7(false); return;
    case 0xF7: group_f6_f7(true); return;
    case 0xFE: group_inc_dec_push<uint8_t>(true); return;
    case 0xFF:
      if (D.op32) group_inc_dec_push<uint32_t>(false);
      else group_inc_dec_push<uint16_t>(false);
      return;
    default:
      // 63 (ARPL), D6, F1 and anything else undefined in real mode.
      invalid_opcode();
      return;
  }
}

}  // namespace

// Executes one instruction, prefixes included. The decoding state is global and is reset here on
// each call, because the helpers read D without knowing whether a prefix was present.
void ia32_step() {
  D.start = S.eip;
  D.segment = -1;
  D.rep = 0;
  const bool big = S.seg[IA32_CS].big;
  D.op32 = big;
  D.ad32 = big;
  // Prefixes, at most 15 bytes of instruction as the 386 allows.
  for (int count = 0;; ++count) {
    const uint8_t b = fetch8();
    // Fourteen prefixes are accepted. The fifteenth byte goes to execute whatever it is, and a
    // prefix byte there matches no case and raises the undefined-opcode fault, so a run of
    // prefixes cannot loop forever.
    if (count < 14) {
      switch (b) {
        case 0x26: D.segment = IA32_ES; continue;
        case 0x2E: D.segment = IA32_CS; continue;
        case 0x36: D.segment = IA32_SS; continue;
        case 0x3E: D.segment = IA32_DS; continue;
        case 0x64: D.segment = IA32_FS; continue;
        case 0x65: D.segment = IA32_GS; continue;
        // The size is set against the code segment's default and not toggled, so a repeated 66 has
        // the same effect as one. Among several segment prefixes the last one wins.
        case 0x66: D.op32 = !big; continue;
        case 0x67: D.ad32 = !big; continue;
        case 0xF0: continue;  // LOCK: the bus is ours alone
        case 0xF2: case 0xF3: D.rep = b; continue;
        default: break;
      }
    }
    execute(b);
    return;
  }
}
