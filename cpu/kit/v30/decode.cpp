// Decoding: prefixes, the one-byte opcode map and the 0F page of NEC's own
// instructions (with the V25/V35 additions).
#include <cstdint>

#include "cpu/kit/v30/core.h"

namespace v30_core {

namespace {

// The upper three bits of cc pick a flag test and the lowest bit inverts it. Opcode 75h gives cc =
// 5: 5 >> 1 = 2 tests Z, and the odd code turns that into "Z clear". The signed comparisons use S
// != V, which means "less" even when the subtraction overflowed.
bool condition(const v30_context& r, int cc) {
  bool t;
  switch (cc >> 1) {
    case 0: t = r.v; break;
    case 1: t = r.cy; break;
    case 2: t = r.z; break;
    case 3: t = r.cy || r.z; break;
    case 4: t = r.s; break;
    case 5: t = r.p; break;
    case 6: t = r.s != r.v; break;
    default: t = r.z || (r.s != r.v); break;
  }
  return (cc & 1) ? !t : t;
}

}  // namespace

// Runs one instruction together with its prefixes. Prefix bytes only set per-instruction state,
// which is cleared here so that nothing carries over from the previous one; the first other byte
// is dispatched to the ALU block, the conditional branches or the switch. Each fetch8 advances
// c.pc, so operand bytes must be read in stream order, and once the last is read c.pc is the
// return address for calls and traps.
void Core::step() {
  seg_override = -1;
  rep = 0;
  instr_start = c.pc;
  uint8_t op;
  for (;;) {
    op = fetch8();
    switch (op) {
      case 0x26: seg_override = DS1; break;
      case 0x2E: seg_override = PS; break;
      case 0x36: seg_override = SS; break;
      case 0x3E: seg_override = DS0; break;
      // The prefix byte itself is kept as the repeat kind. Of several repeat prefixes the last one
      // counts, and the same holds for segment overrides.
      case 0xF2: case 0xF3: case 0x64: case 0x65: rep = op; break;
      case 0xF0: break;  // BUSLOCK
      // A break would only leave the switch and fetch another byte; the goto leaves the loop as
      // well.
      default: goto decoded;
    }
    // Each prefix costs two clocks on top of the instruction, BUSLOCK included.
    icount -= 2;
  }
decoded:
  // Bits 3-5 give the operation, bit 0 the width and bit 1 the direction. Low digits 6 and 7 are
  // not ALU forms: they are the segment pushes and pops, the decimal adjusts and the prefixes, so
  // they must not enter this block.
  if (op < 0x40 && (op & 7) < 6) {  // ALU block: rm,reg / reg,rm / acc,imm
    const int fn = op >> 3;
    const bool word = op & 1;
    if ((op & 7) >= 4) {
      icount -= 4;
      const uint32_t imm = word ? fetch16() : fetch8();
      const uint32_t r = alu(fn, word ? c.w[AW] : c.w[AW] & 0xFF, imm, word);
      // Operation 7 is CMP: alu has already been called for the flags, and the difference is
      // dropped.
      if (fn != 7) {
        if (word) c.w[AW] = static_cast<uint16_t>(r); else set_reg8(0, static_cast<uint8_t>(r));
      }
      return;
    }
    const uint8_t m = fetch8();
    // The operand is decoded once and used for both the read and the write back. A second modrm
    // call would take any displacement bytes from the stream again.
    const Operand o = modrm(m);
    const int reg = (m >> 3) & 7;
    charge(op, o);
    // The destination has to be the first argument of alu, because SUB and CMP are not symmetric.
    // The bytes 39 C8 give operation 7, word, rm = AW and reg = CW, and so compare AW - CW.
    if (op & 2) {  // reg <- reg op rm
      const uint32_t b = word ? get16(o) : get8(o);
      const uint32_t r = alu(fn, word ? c.w[reg] : reg8(reg), b, word);
      if (fn != 7) {
        if (word) c.w[reg] = static_cast<uint16_t>(r); else set_reg8(reg, static_cast<uint8_t>(r));
      }
    } else {  // rm <- rm op reg
      const uint32_t a = word ? get16(o) : get8(o);
      const uint32_t r = alu(fn, a, word ? c.w[reg] : reg8(reg), word);
      if (fn != 7) {
        if (word) put16(o, static_cast<uint16_t>(r)); else put8(o, static_cast<uint8_t>(r));
      }
    }
    return;
  }
  if (op >= 0x70 && op <= 0x7F) {
    icount -= 4;
    // The displacement byte is still unread here and is left to jump_if, whether or not the
    // condition holds.
    jump_if(condition(c, op & 0x0F));
    return;
  }
  switch (op) {
    // The opcode shifted right by three is the sreg index: 06h gives 0 (DS1), 0Eh 1 (PS), 16h 2
    // (SS) and 1Eh 3 (DS0).
    case 0x06: case 0x0E: case 0x16: case 0x1E: icount -= 8; push(c.sreg[op >> 3]); return;
    case 0x07: case 0x17: case 0x1F:
      icount -= 8;
      c.sreg[op >> 3] = pop();
      // On this architecture a load of SS holds interrupts off for one instruction, so that SP can
      // be loaded next without an interrupt pushing onto a half-changed stack.
      if (op == 0x17) c.ie_delay = 1;
      return;
    case 0x0F: step_0f(); return;
    case 0x27: case 0x2F: {  // ADJ4A / ADJ4S (decimal adjust)
      icount -= 3;
      uint8_t al = static_cast<uint8_t>(c.w[AW]);
      // Both corrections are decided from the value and carry before the adjust. With AL = FAh the
      // first step wraps to 00h, which alone would hide the carry; the saved FAh is above 99h, so
      // 60h is added, giving 60h with CY set.
      const uint8_t old = al;
      const bool sub = op == 0x2F;
      const bool old_cy = c.cy;
      if ((al & 0x0F) > 9 || c.ac) {
        al = static_cast<uint8_t>(sub ? al - 6 : al + 6);
        c.ac = 1;
      }
      if (old > 0x99 || old_cy) {
        al = static_cast<uint8_t>(sub ? al - 0x60 : al + 0x60);
        c.cy = 1;
      } else {
        c.cy = 0;
      }
      set_reg8(0, al);
      set_szp(al, false);
      return;
    }
    case 0x37: case 0x3F: {  // ADJBA / ADJBS (unpacked adjust)
      icount -= 7;
      if ((c.w[AW] & 0x0F) > 9 || c.ac) {
        const bool sub = op == 0x3F;
        // The two bytes are adjusted separately so that a carry out of AL cannot ripple into AH.
        // AW = 000Fh gives AL = 15h and AH = 01h, and the mask below leaves 0105h.
        const uint8_t al = static_cast<uint8_t>(c.w[AW] + (sub ? -6 : 6));
        const uint8_t ah = static_cast<uint8_t>((c.w[AW] >> 8) + (sub ? -1 : 1));
        c.w[AW] = static_cast<uint16_t>((ah << 8) | al);
        c.ac = c.cy = 1;
      } else {
        c.ac = c.cy = 0;
      }
      // The upper digit of AL is cleared even when no adjustment was needed.
      set_reg8(0, static_cast<uint8_t>(c.w[AW] & 0x0F));
      return;
    }
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
      icount -= 2;
      c.w[op & 7] = static_cast<uint16_t>(inc_dec(c.w[op & 7], op & 8, true));
      return;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      icount -= 8;
      // PUSH SP stores the value SP has after the push: with SP = 0100h the word pushed is 00FEh.
      push(op == 0x54 ? static_cast<uint16_t>(c.w[SP] - 2) : c.w[op & 7]);
      return;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
      icount -= 8;
      c.w[op & 7] = pop();
      return;
    case 0x60: {  // PUSH R
      icount -= 35;
      // Saved before the loop because every push moves SP; the SP slot must hold the value from
      // before the first one.
      const uint16_t sp = c.w[SP];
      for (int i = 0; i < 8; ++i) push(i == SP ? sp : c.w[i]);
      return;
    }
    case 0x61:  // POP R (the SP slot is skipped)
      icount -= 43;
      for (int i = 7; i >= 0; --i) {
        const uint16_t v = pop();
        // Loading this slot would move the stack in the middle of the loop. The word is popped and
        // dropped, and SP ends 16 bytes higher.
        if (i != SP) c.w[i] = v;
      }
      return;
    case 0x62: {  // CHKIND reg16, mem32: signed bounds
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      icount -= 18;
      const auto lo = static_cast<int16_t>(rd16(o.seg, o.off));
      const auto hi = static_cast<int16_t>(rd16(o.seg, static_cast<uint16_t>(o.off + 2)));
      const auto v = static_cast<int16_t>(c.w[(m >> 3) & 7]);
      // Both bounds are inclusive, so a value equal to either passes.
      if (v < lo || v > hi) interrupt(VEC_CHKIND);
      return;
    }
    case 0x68: icount -= 7; push(fetch16()); return;
    case 0x6A: icount -= 7; push(static_cast<uint16_t>(static_cast<int8_t>(fetch8()))); return;
    case 0x69: case 0x6B: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      // The immediate follows any displacement in the stream, so modrm has to run before it is
      // fetched. The byte form is sign-extended: FEh multiplies by -2.
      const auto imm = op == 0x69 ? static_cast<int16_t>(fetch16()) : static_cast<int16_t>(static_cast<int8_t>(fetch8()));
      mul_signed_imm(o, imm, (m >> 3) & 7);
      return;
    }
    case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      // No clocks are charged here: the count is left to string_op, as are the repeat prefix and
      // the segment override held in the core.
      string_op(op);
      return;
    case 0x80: case 0x81: case 0x82: case 0x83: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const bool word = op & 1;
      const uint32_t a = word ? get16(o) : get8(o);
      // 83h sign-extends its byte to a word, so FFh becomes FFFFh and adds -1. 82h takes the same
      // path as 80h, a plain byte operation.
      const uint32_t b = op == 0x81 ? fetch16()
                         : op == 0x83 ? static_cast<uint16_t>(static_cast<int8_t>(fetch8()))
                                      : fetch8();
      const int fn = (m >> 3) & 7;
      const uint32_t r = alu(fn, a, b, word);
      if (fn != 7) {
        if (word) put16(o, static_cast<uint16_t>(r)); else put8(o, static_cast<uint8_t>(r));
      }
      return;
    }
    case 0x84: case 0x85: {  // TEST rm, reg
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const int reg = (m >> 3) & 7;
      // Operation 4 is AND; the result is ignored, so only the flags are affected.
      if (op & 1) alu(4, get16(o), c.w[reg], true); else alu(4, get8(o), reg8(reg), false);
      return;
    }
    case 0x86: case 0x87: {  // XCH
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const int reg = (m >> 3) & 7;
      if (op & 1) {
        const uint16_t t = get16(o);
        put16(o, c.w[reg]);
        c.w[reg] = t;
      } else {
        const uint8_t t = get8(o);
        put8(o, reg8(reg));
        set_reg8(reg, t);
      }
      return;
    }
    case 0x88: case 0x89: case 0x8A: case 0x8B: {  // MOV
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const int reg = (m >> 3) & 7;
      switch (op) {
        case 0x88: put8(o, reg8(reg)); break;
        case 0x89: put16(o, c.w[reg]); break;
        case 0x8A: set_reg8(reg, get8(o)); break;
        default: c.w[reg] = get16(o); break;
      }
      return;
    }
    case 0x8C: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      // Only two bits of the register field are used, so the values 4-7 select the same segment
      // registers as 0-3.
      put16(o, c.sreg[(m >> 3) & 3]);
      return;
    }
    case 0x8D: {  // LDEA
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      icount -= 4;
      // Takes the bare offset: memory is not read and no segment base is added, so an override
      // prefix has no effect beyond its clocks.
      c.w[(m >> 3) & 7] = o.off;
      return;
    }
    case 0x8E: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const int sr = (m >> 3) & 3;
      c.sreg[sr] = get16(o);
      if (sr == SS) c.ie_delay = 1;
      return;
    }
    case 0x8F: {  // POP rm16
      const uint8_t m = fetch8();
      icount -= 17;
      const uint16_t v = pop();
      put16(modrm(m), v);
      return;
    }
    case 0x90: icount -= 3; return;  // NOP
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
      icount -= 3;
      const uint16_t t = c.w[op & 7];
      c.w[op & 7] = c.w[AW];
      c.w[AW] = t;
      return;
    }
    case 0x98: icount -= 2; c.w[AW] = static_cast<uint16_t>(static_cast<int8_t>(c.w[AW])); return;  // CVTBW
    case 0x99: icount -= 4; c.w[DW] = (c.w[AW] & 0x8000) ? 0xFFFF : 0; return;                      // CVTWL
    case 0x9A: {
      icount -= 21;
      // The offset comes first in the stream. It needs its own statement because C++ does not fix
      // the order in which two fetches inside one argument list would run.
      const uint16_t off = fetch16();
      far_call(fetch16(), off);
      return;
    }
    case 0x9B: icount -= 2; return;  // POLL: the coprocessor line is never busy
    case 0x9C: icount -= 8; push(psw()); return;
    // The false argument keeps MD out of the load; only RETI below can ask for it.
    case 0x9D: icount -= 8; set_psw(pop(), false); return;
    case 0x9E: icount -= 3; set_psw(static_cast<uint16_t>((psw() & 0xFF00) | (c.w[AW] >> 8)), false); return;
    case 0x9F: icount -= 2; set_reg8(4, static_cast<uint8_t>(psw())); return;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
      icount -= op < 0xA2 ? 10 : 9;
      const uint16_t off = fetch16();
      // DS0 is just the default here; an override prefix replaces it for all four forms.
      const int seg = data_seg(DS0);
      switch (op) {
        case 0xA0: set_reg8(0, rd8(seg, off)); break;
        case 0xA1: icount -= cycles->word_access; c.w[AW] = rd16(seg, off); break;
        case 0xA2: wr8(seg, off, static_cast<uint8_t>(c.w[AW])); break;
        default: icount -= cycles->word_access; wr16(seg, off, c.w[AW]); break;
      }
      return;
    }
    case 0xA8: icount -= 4; alu(4, c.w[AW] & 0xFF, fetch8(), false); return;
    case 0xA9: icount -= 4; alu(4, c.w[AW], fetch16(), true); return;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
      icount -= 4;
      set_reg8(op & 7, fetch8());
      return;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      icount -= 4;
      c.w[op & 7] = fetch16();
      return;
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: {  // shifts and rotates
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      const bool word = op & 1;
      // The count is not masked to the operand width: CL = 40 passes 40 to shift and also costs 40
      // clocks in addition to the table entry. The single-bit forms D0h and D1h have their whole
      // cost in the table.
      const int count = op <= 0xC1 ? fetch8() : op <= 0xD1 ? 1 : (c.w[CW] & 0xFF);
      charge(op, o);
      if (op >= 0xD2 || op <= 0xC1) icount -= count;
      const uint32_t a = word ? get16(o) : get8(o);
      const uint32_t r = shift((m >> 3) & 7, a, count, word);
      if (word) put16(o, static_cast<uint16_t>(r)); else put8(o, static_cast<uint8_t>(r));
      return;
    }
    case 0xC2: case 0xC3: {  // RET (near), with a stack adjustment
      icount -= op == 0xC2 ? 20 : 15;
      // The adjustment must be fetched before the pop, which replaces c.pc and would make fetch16
      // read at the return address.
      const uint16_t n = op == 0xC2 ? fetch16() : 0;
      c.pc = pop();
      c.w[SP] = static_cast<uint16_t>(c.w[SP] + n);
      return;
    }
    case 0xC4: case 0xC5: {  // MOV DS1/DS0, reg16, mem32
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      icount -= 18;
      // modrm has already fixed the offset, so overwriting a base register here does not disturb
      // the second read. The segment register is written last, so both reads use its old value
      // even if the operand lies in that segment.
      c.w[(m >> 3) & 7] = rd16(o.seg, o.off);
      c.sreg[op == 0xC4 ? DS1 : DS0] = rd16(o.seg, static_cast<uint16_t>(o.off + 2));
      return;
    }
    case 0xC6: case 0xC7: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      if (op & 1) put16(o, fetch16()); else put8(o, fetch8());
      return;
    }
    // Builds a stack frame: saves BP, copies level - 1 outer frame pointers, pushes the new one
    // and reserves size bytes. With SP = 0100h, BP = 0200h, size 8 and level 2, BP is saved at
    // 00FEh, which becomes the frame; the word at SS:01FEh and then 00FEh are pushed, BP becomes
    // 00FEh and SP ends at 00F2h, for 28 clocks.
    case 0xC8: {  // PREPARE size, level
      const uint16_t size = fetch16();
      const int level = fetch8() & 0x1F;
      icount -= 12 + 8 * level;
      push(c.w[BP]);
      const uint16_t frame = c.w[SP];
      for (int i = 1; i < level; ++i) {
        c.w[BP] = static_cast<uint16_t>(c.w[BP] - 2);
        push(rd16(SS, c.w[BP]));
      }
      if (level > 0) push(frame);
      c.w[BP] = frame;
      c.w[SP] = static_cast<uint16_t>(c.w[SP] - size);
      return;
    }
    // Resetting SP from BP discards the locals and the copied frame pointers in one step, whatever
    // level PREPARE used.
    case 0xC9: icount -= 6; c.w[SP] = c.w[BP]; c.w[BP] = pop(); return;  // DISPOSE
    case 0xCA: case 0xCB: {  // RET (far)
      icount -= op == 0xCA ? 24 : 29;
      const uint16_t n = op == 0xCA ? fetch16() : 0;
      c.pc = pop();
      c.sreg[PS] = pop();
      c.w[SP] = static_cast<uint16_t>(c.w[SP] + n);
      return;
    }
    case 0xCC: icount -= 50; interrupt(VEC_BRK3); return;
    case 0xCD: icount -= 50; interrupt(fetch8()); return;
    case 0xCE:
      if (c.v) {
        icount -= 52;
        interrupt(VEC_BRKV);
      } else {
        icount -= 3;
      }
      return;
    case 0xCF:  // RETI: PSW including MD (back to 8080 mode after CALLN)
      icount -= 39;
      c.pc = pop();
      c.sreg[PS] = pop();
      set_psw(pop(), emulation_allowed());
      return;
    case 0xD4: {  // CVTBD: always base 10, the second byte is not used
      fetch8();
      icount -= 15;
      const uint8_t al = static_cast<uint8_t>(c.w[AW]);
      // AL = 4Dh (77) becomes AW = 0707h; the old AH is lost.
      c.w[AW] = static_cast<uint16_t>(((al / 10) << 8) | (al % 10));
      set_szp(c.w[AW] & 0xFF, false);
      return;
    }
    case 0xD5: {  // CVTDB: always base 10
      fetch8();
      icount -= 7;
      // The reverse step: AW = 0205h gives 2 * 10 + 5 = 19h, and storing it as a word clears AH. A
      // result above 255 keeps its low byte.
      const auto al = static_cast<uint8_t>((c.w[AW] >> 8) * 10 + (c.w[AW] & 0xFF));
      c.w[AW] = al;
      set_szp(al, false);
      return;
    }
    case 0xD7:  // TRANS
      icount -= 9;
      set_reg8(0, rd8(data_seg(DS0), static_cast<uint16_t>(c.w[BW] + (c.w[AW] & 0xFF))));
      return;
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
    case 0x66: case 0x67:  // FPO1/FPO2: no coprocessor, the operand is only decoded
      icount -= 2;
      // Called for its effect on c.pc: it consumes the displacement, so the next step starts at a
      // real instruction.
      modrm(fetch8());
      return;
    case 0xE0: case 0xE1: case 0xE2: {  // DBNZNE, DBNZE, DBNZ
      icount -= 5;
      // The count drops without touching the flags, so the Z tested next comes from an earlier
      // instruction. CW = 0 on entry wraps to FFFFh and still branches, which makes 65536 passes.
      c.w[CW] = static_cast<uint16_t>(c.w[CW] - 1);
      const bool z_ok = op == 0xE2 || (op == 0xE1 ? c.z : !c.z);
      jump_if(c.w[CW] != 0 && z_ok);
      return;
    }
    case 0xE3: icount -= 5; jump_if(c.w[CW] == 0); return;  // BCWZ
    case 0xE4: icount -= 9; set_reg8(0, cpumem_port_read(fetch8())); return;
    case 0xE5: {
      icount -= 13;
      const uint8_t p = fetch8();
      // A word transfer is two byte accesses, the low byte at p. The sum is wider than a byte, so
      // port FFh pairs with 100h and not with 00h.
      c.w[AW] = static_cast<uint16_t>(cpumem_port_read(p) | (cpumem_port_read(p + 1u) << 8));
      return;
    }
    case 0xE6: icount -= 8; cpumem_port_write(fetch8(), static_cast<uint8_t>(c.w[AW])); return;
    case 0xE7: {
      icount -= 12;
      const uint8_t p = fetch8();
      cpumem_port_write(p, static_cast<uint8_t>(c.w[AW]));
      cpumem_port_write(p + 1u, static_cast<uint8_t>(c.w[AW] >> 8));
      return;
    }
    case 0xE8: {
      icount -= 16;
      const uint16_t d = fetch16();
      // Pushed after the displacement is read, so it is the address of the next instruction, which
      // is also the base of the jump. E8 10 00 at 0100h pushes 0103h and continues at 0113h.
      push(c.pc);
      c.pc = static_cast<uint16_t>(c.pc + d);
      return;
    }
    case 0xE9: icount -= 13; { const uint16_t d = fetch16(); c.pc = static_cast<uint16_t>(c.pc + d); } return;
    case 0xEA: {
      icount -= 15;
      // Held in a local because changing c.pc now would make the segment fetch read from the wrong
      // place. PS is likewise replaced only after both of its bytes were read through the old
      // value.
      const uint16_t off = fetch16();
      c.sreg[PS] = fetch16();
      c.pc = off;
      return;
    }
    case 0xEB: icount -= 12; { const auto d = static_cast<int8_t>(fetch8()); c.pc = static_cast<uint16_t>(c.pc + d); } return;
    case 0xEC: icount -= 8; set_reg8(0, cpumem_port_read(c.w[DW])); return;
    case 0xED:
      icount -= 12;
      c.w[AW] = static_cast<uint16_t>(cpumem_port_read(c.w[DW]) | (cpumem_port_read(c.w[DW] + 1u) << 8));
      return;
    case 0xEE: icount -= 8; cpumem_port_write(c.w[DW], static_cast<uint8_t>(c.w[AW])); return;
    case 0xEF:
      icount -= 12;
      cpumem_port_write(c.w[DW], static_cast<uint8_t>(c.w[AW]));
      cpumem_port_write(c.w[DW] + 1u, static_cast<uint8_t>(c.w[AW] >> 8));
      return;
    // c.pc is already past the instruction, so an interrupt that ends the halt returns to the one
    // after it.
    case 0xF4: icount -= 2; c.halted = 1; return;  // HALT
    case 0xF5: icount -= 2; c.cy ^= 1; return;     // NOT1 CY
    case 0xF6: case 0xF7: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      charge(op, o);
      const int fn = (m >> 3) & 7;
      // MUL and DIV add their own clocks to the table's: on the V30 a word MUL on a register costs
      // 4 + 29 = 33, a byte DIV on a register 4 + 17 = 21.
      if (fn >= 4) icount -= (op & 1) ? (fn >= 6 ? 25 : 29) : (fn >= 6 ? 17 : 21);
      // The ModRM byte is passed, not the opcode, since its bits 3-5 select the operation. The
      // immediate of TEST is still unread at this point.
      group_f6(m, o, op & 1);
      return;
    }
    case 0xF8: icount -= 2; c.cy = 0; return;
    case 0xF9: icount -= 2; c.cy = 1; return;
    case 0xFA: icount -= 2; c.ie = 0; return;
    // The delay is set only when interrupts were off, so it has to be tested before ie changes. A
    // run of these instructions therefore cannot renew it each time.
    case 0xFB: icount -= 2; if (!c.ie) c.ie_delay = 1; c.ie = 1; return;
    case 0xFC: icount -= 2; c.dir = 0; return;
    case 0xFD: icount -= 2; c.dir = 1; return;
    case 0xFE: case 0xFF: {
      const uint8_t m = fetch8();
      const Operand o = modrm(m);
      const int fn = (m >> 3) & 7;
      const bool word = op & 1;
      if (fn < 2) {  // INC / DEC
        icount -= o.is_reg ? 2 : 16;
        if (word) put16(o, static_cast<uint16_t>(inc_dec(get16(o), fn, true)));
        else put8(o, static_cast<uint8_t>(inc_dec(get8(o), fn, false)));
        return;
      }
      if (!word) {
        icount -= 2;
        return;
      }
      switch (fn) {
        case 2: {  // CALL near rm
          icount -= o.is_reg ? 14 : 23;
          // The target is read before the push, since the push changes SP and stack memory, and
          // either may be the operand.
          const uint16_t t = get16(o);
          push(c.pc);
          c.pc = t;
          return;
        }
        case 3: {  // CALL far mem
          icount -= 31;
          const uint16_t off = rd16(o.seg, o.off);
          far_call(rd16(o.seg, static_cast<uint16_t>(o.off + 2)), off);
          return;
        }
        case 4: icount -= o.is_reg ? 11 : 20; c.pc = get16(o); return;
        case 5:
          icount -= 24;
          // The pointer is stored offset first, segment second. Changing c.pc between the reads is
          // harmless because the operand address is already fixed, and PS is written last in case
          // the operand lies in it.
          c.pc = rd16(o.seg, o.off);
          c.sreg[PS] = rd16(o.seg, static_cast<uint16_t>(o.off + 2));
          return;
        case 6: icount -= o.is_reg ? 8 : 18; push(get16(o)); return;
        default: icount -= 2; return;
      }
    }
    default:  // undefined: no operation
      icount -= 2;
      return;
  }
}

// The 0F page: NEC's bit, BCD-string and bit-field instructions, BRKEM, and
// the V25/V35's register-bank and on-chip instructions.
void Core::step_0f() {
  // The second opcode byte. Codes not handled below consume nothing further, not even a ModRM
  // byte, and cost two clocks.
  const uint8_t op = fetch8();
  if (op >= 0x10 && op <= 0x1F) {
    bit_op(op);
    return;
  }
  switch (op) {
    case 0x20: icount -= 7; bcd_string(0); return;  // ADD4S
    case 0x22: icount -= 7; bcd_string(1); return;  // SUB4S
    case 0x26: icount -= 7; bcd_string(2); return;  // CMP4S
    case 0x28: rotate_nibble(true, modrm(fetch8())); return;   // ROL4
    case 0x2A: rotate_nibble(false, modrm(fetch8())); return;  // ROR4
    case 0x31: case 0x33: {  // INS / EXT reg8, reg8: offset in rm, length - 1 in reg
      const uint8_t m = fetch8();
      // The low digit holds the length minus one, so 0 means 1 bit and 0Fh means 16. The offset
      // goes on as a register number (m & 7), not as that register's contents.
      const int length = (reg8((m >> 3) & 7) & 0x0F) + 1;
      if (op == 0x31) insert_field(m & 7, length); else extract_field(m & 7, length);
      return;
    }
    case 0x39: case 0x3B: {  // INS / EXT reg8, imm4
      const uint8_t m = fetch8();
      const int length = (fetch8() & 0x0F) + 1;
      if (op == 0x39) insert_field(m & 7, length); else extract_field(m & 7, length);
      return;
    }
    case 0xFF:  // BRKEM: into 8080 emulation mode
      // Without emulation mode the code counts as undefined, and its vector byte is left in the
      // stream.
      if (emulation_allowed()) {
        icount -= 50;
        enter_8080(fetch8());
        return;
      }
      break;
    case 0x25: case 0x2D: case 0x91: case 0x92: case 0x94: case 0x95: case 0x9C: case 0x9E:
      // On variants without the on-chip units these codes fall through to the undefined case.
      if (onchip()) {
        bank_instruction(op);
        return;
      }
      break;
    default: break;
  }
  icount -= 2;  // undefined
}

}  // namespace v30_core
