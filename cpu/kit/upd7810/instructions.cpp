// The uPD7810 one-byte page: moves, the accumulator and working-area
// immediates with their skips, MVIX, BIT, INR/DCR, INX/DCX, LXI, LDAX/STAX
// in every addressing form, BLOCK, jumps, calls, CALT, CALF, returns,
// PUSH/POP, DMOV, EXA/EXX/EXH, EI/DI, SOFTI, DAA; instruction lengths and
// the skipped instruction. The prefixed pages 48, 4C, 4D, 60, 64, 70 and 74
// are in prefixed.cpp. Opcodes the manual leaves undefined (06, 28, 38, 40,
// 73 and the undefined codes of the prefixed pages) run as 4-state no-ops
// of their length.
#include <cstdint>

#include "cpu/kit/upd7810/alu.h"
#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

// Main-page immediates on A (07, 16, 17, ..., 77) and on a working-area byte
// (05, 15, ..., 75) by their opcode.
int immediate_code(uint8_t op) { return ((op >> 4) * 2) + (op & 1); }
int working_area_code(uint8_t op) {
  static constexpr int codes[8] = {1, 3, 5, 7, 9, 11, 13, 15};  // ANIW ORIW GTIW LTIW ONIW OFFIW NEIW EQIW
  return codes[op >> 4];
}

}  // namespace

// Bytes of each instruction by its first byte and its second.
int length(uint8_t op, uint8_t next) {
  switch (op) {
    case 0x04: case 0x14: case 0x24: case 0x34: case 0x44: case 0x54: case 0x64:
    case 0x05: case 0x15: case 0x25: case 0x35: case 0x45: case 0x55: case 0x65: case 0x75: case 0x71:
      return 3;
    case 0x48:  // LDEAX / STEAX with a displacement byte
      return (next == 0x8B || next == 0x8F || next == 0x9B || next == 0x9F) ? 3 : 2;
    case 0x70: {
      const uint8_t low = next & 0x0F;
      return ((next < 0x40 && (low == 0x0E || low == 0x0F)) || (next >= 0x68 && next < 0x80)) ? 4 : 2;
    }
    case 0x74: return (next >= 0x80 && (next & 7) == 0) ? 3 : 2;
    case 0x01: case 0x07: case 0x16: case 0x17: case 0x20: case 0x26: case 0x27: case 0x30: case 0x36: case 0x37:
    case 0x46: case 0x47: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x56: case 0x57: case 0x60: case 0x63: case 0x66: case 0x67: case 0x76: case 0x77:
    case 0xAB: case 0xAF: case 0xBB: case 0xBF:
      return 2;
    default:
      if ((op >= 0x68 && op <= 0x6F) || (op >= 0x78 && op <= 0x7F) || (op >= 0x58 && op <= 0x5F)) return 2;
      return 1;
  }
}

namespace {

void exchange(uint16_t& a, uint16_t& b) {
  const uint16_t t = a;
  a = b;
  b = t;
}

// INR/DCR on a register or a working-area byte: Z and HC of the result,
// CY left; the carry out of bit 7 (the borrow) skips the next instruction.
uint8_t increment(uint8_t v) {
  const auto n = static_cast<uint8_t>(v + 1);
  set_flag(PSW_Z, n == 0);
  set_flag(PSW_HC, (v & 0x0F) == 0x0F);
  skip_next(n == 0);
  return n;
}
uint8_t decrement(uint8_t v) {
  const auto n = static_cast<uint8_t>(v - 1);
  set_flag(PSW_Z, n == 0);
  set_flag(PSW_HC, (v & 0x0F) == 0);
  skip_next(v == 0);
  return n;
}

}  // namespace

int Core::instruction_length(uint8_t op) const { return length(op, cpumem_fetch_arg8(c.pc.w)); }

// A skipped instruction is fetched, not run: four states per byte.
void Core::skip(uint8_t op) {
  const int n = instruction_length(op);
  c.pc.w = static_cast<uint16_t>(c.pc.w + n - 1);
  icount -= 4 * n;
}

void Core::step(uint8_t op) {
  upd7810_context& r = c;
  if (op >= 0xC0) {  // JR: six-bit displacement from the next instruction
    const int d = (op & 0x20) ? (op & 0x3F) - 0x40 : (op & 0x1F);
    r.pc.w = static_cast<uint16_t>(r.pc.w + d);
    icount -= 10;
    return;
  }
  if (op >= 0x80 && op < 0xA0) {  // CALT: through the table at 0x80
    call(rd16(static_cast<uint16_t>(0x80 + 2 * (op & 0x1F))));
    icount -= 16;
    return;
  }
  if (op >= 0x78 && op < 0x80) {  // CALF: 0800h-0FFFh
    const uint8_t low = fetch8();
    call(static_cast<uint16_t>(0x0800 | ((op & 7) << 8) | low));
    icount -= 13;
    return;
  }
  if (op >= 0x68 && op < 0x70) {  // MVI r,byte; MVI A and MVI L start a string
    r8(op) = fetch8();
    if (op == 0x69) r.psw |= PSW_L1;
    if (op == 0x6F) r.psw |= PSW_L0;
    icount -= 7;
    return;
  }
  if (op >= 0x58 && op < 0x60) {  // BIT bit,wa: skip when the bit is set
    skip_next(rd8(working_area(fetch8())) & (1u << (op & 7)));
    icount -= 10;
    return;
  }
  switch (op) {
    case 0x07: case 0x16: case 0x17: case 0x26: case 0x27: case 0x36: case 0x37: case 0x46:
    case 0x47: case 0x56: case 0x57: case 0x66: case 0x67: case 0x76: case 0x77:
      operate(immediate_code(op), acc(), fetch8());
      icount -= 7;
      return;
    case 0x05: case 0x15: case 0x25: case 0x35: case 0x45: case 0x55: case 0x65: case 0x75: {
      const uint16_t at = working_area(fetch8());
      uint8_t v = rd8(at);
      if (operate(working_area_code(op), v, fetch8())) wr8(at, v);
      icount -= (op == 0x05 || op == 0x15) ? 19 : 13;
      return;
    }
    case 0x00: icount -= 4; return;  // NOP
    case 0x01: r.va.l = rd8(working_area(fetch8())); icount -= 10; return;  // LDAW
    case 0x63: wr8(working_area(fetch8()), r.va.l); icount -= 10; return;  // STAW
    case 0x71: { const uint16_t at = working_area(fetch8()); wr8(at, fetch8()); icount -= 13; return; }  // MVIW
    case 0x49: case 0x4A: case 0x4B: wr8(address(op & 3), fetch8()); icount -= 10; return;  // MVIX
    case 0x20: case 0x30: {  // INRW / DCRW
      const uint16_t at = working_area(fetch8());
      const uint8_t v = rd8(at);
      wr8(at, op == 0x20 ? increment(v) : decrement(v));
      icount -= 16;
      return;
    }
    case 0x02: ++r.sp.w; icount -= 7; return;
    case 0x03: --r.sp.w; icount -= 7; return;
    case 0x12: ++r.bc.w; icount -= 7; return;
    case 0x13: --r.bc.w; icount -= 7; return;
    case 0x22: ++r.de.w; icount -= 7; return;
    case 0x23: --r.de.w; icount -= 7; return;
    case 0x32: ++r.hl.w; icount -= 7; return;
    case 0x33: --r.hl.w; icount -= 7; return;
    case 0xA8: ++r.ea.w; icount -= 7; return;
    case 0xA9: --r.ea.w; icount -= 7; return;
    case 0x04: r.sp.w = fetch16(); icount -= 10; return;
    case 0x14: r.bc.w = fetch16(); icount -= 10; return;
    case 0x24: r.de.w = fetch16(); icount -= 10; return;
    case 0x34: r.hl.w = fetch16(); r.psw |= PSW_L0; icount -= 10; return;  // LXI H starts a string
    case 0x08: r.va.l = r.ea.h; icount -= 4; return;  // MOV A,EAH
    case 0x09: r.va.l = r.ea.l; icount -= 4; return;  // MOV A,EAL
    case 0x18: r.ea.h = r.va.l; icount -= 4; return;  // MOV EAH,A
    case 0x19: r.ea.l = r.va.l; icount -= 4; return;  // MOV EAL,A
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
      r.va.l = r8(op - 0x08); icount -= 4; return;  // MOV A,r
    case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
      r8(op - 0x18) = r.va.l; icount -= 4; return;  // MOV r,A
    case 0x10: exchange(r.va.w, r.va2.w); exchange(r.ea.w, r.ea2.w); icount -= 4; return;  // EXA
    case 0x11:                                                                              // EXX
      exchange(r.bc.w, r.bc2.w);
      exchange(r.de.w, r.de2.w);
      exchange(r.hl.w, r.hl2.w);
      icount -= 4;
      return;
    case 0x50: exchange(r.hl.w, r.hl2.w); icount -= 4; return;  // EXH
    case 0x41: case 0x42: case 0x43: r8(op - 0x40) = increment(r8(op - 0x40)); icount -= 4; return;  // INR
    case 0x51: case 0x52: case 0x53: r8(op - 0x50) = decrement(r8(op - 0x50)); icount -= 4; return;  // DCR
    case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
      r.va.l = rd8(address(op & 7)); icount -= 7; return;  // LDAX
    case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
      wr8(address(op & 7), r.va.l); icount -= 7; return;  // STAX
    case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      r.va.l = rd8(address(op & 0x0F)); icount -= 13; return;
    case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      wr8(address(op & 0x0F), r.va.l); icount -= 13; return;
    case 0x31:  // BLOCK: (DE+) <- (HL+) until C passes 0
      wr8(r.de.w++, rd8(r.hl.w++));
      if (r.bc.l-- != 0) r.pc.w = static_cast<uint16_t>(r.pc.w - 1);
      icount -= 13;
      return;
    case 0x21: r.pc.w = r.bc.w; icount -= 4; return;                           // JB
    case 0x54: r.pc.w = fetch16(); icount -= 10; return;                       // JMP
    case 0x4E: { const uint8_t d = fetch8(); r.pc.w = static_cast<uint16_t>(r.pc.w + d); icount -= 10; return; }
    case 0x4F: { const uint8_t d = fetch8(); r.pc.w = static_cast<uint16_t>(r.pc.w + d - 256); icount -= 10; return; }
    case 0x44: { const uint16_t to = fetch16(); call(to); icount -= 16; return; }  // CALL
    case 0xB8: r.pc.w = pop(); icount -= 10; return;                       // RET
    case 0xB9: r.pc.w = pop(); r.psw |= PSW_SK; icount -= 10; return;      // RETS
    case 0x62:                                                                // RETI
      r.pc.w = pop();
      r.psw = rd8(r.sp.w++);
      r.iff = 1;
      icount -= 13;
      return;
    case 0x72: interrupt_to(VECTOR_SOFTI); icount += INTERRUPT_STATES - 16; return;  // SOFTI
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: pair(op - 0xA0) = pop(); icount -= 10; return;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: push(pair(op - 0xB0)); icount -= 13; return;
    case 0xA5: case 0xA6: case 0xA7: r.ea.w = pair(op - 0xA4); icount -= 4; return;  // DMOV EA,rp
    case 0xB5: case 0xB6: case 0xB7: pair(op - 0xB4) = r.ea.w; icount -= 4; return;  // DMOV rp,EA
    case 0xAA: r.iff = 1; icount -= 4; return;  // EI
    case 0xBA: r.iff = 0; icount -= 4; return;  // DI
    case 0x61: {  // DAA
      uint8_t a = r.va.l;
      unsigned adjust = 0;
      bool carry = r.psw & PSW_CY;
      if ((a & 0x0F) > 9 || (r.psw & PSW_HC)) adjust = 0x06;
      if (a > 0x99 || carry) {
        adjust |= 0x60;
        carry = true;
      }
      const bool half = (a & 0x0F) > 9;
      a = static_cast<uint8_t>(a + adjust);
      r.va.l = a;
      set_flag(PSW_CY, carry);
      set_flag(PSW_HC, half);
      set_flag(PSW_Z, a == 0);
      icount -= 4;
      return;
    }
    case 0x48: page_48(); return;
    case 0x4C: page_4c(); return;
    case 0x4D: page_4d(); return;
    case 0x60: page_60(); return;
    case 0x64: page_64(); return;
    case 0x70: page_70(); return;
    case 0x74: page_74(); return;
    default: {  // undefined: consumed by its length
      const int n = instruction_length(op);
      r.pc.w = static_cast<uint16_t>(r.pc.w + n - 1);
      icount -= 4 * n;
      return;
    }
  }
}

}  // namespace upd7810_core
