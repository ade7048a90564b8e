// The uPD7810 prefixed pages: 48 (shifts and rotates, SK/SKN, SKIT/SKNIT,
// JEA, CALB, CLC/STC, NEGA, RLD/RRD, MUL/DIV, LDEAX/STEAX, TABLE, the EA
// shifts, DMOV with the event-counter registers, HALT and STOP), 4C/4D
// (MOV A,sr / MOV sr,A), 60 (register-register arithmetic), 64 (immediates
// on registers and on the special registers PA-MKL and ANM), 70 (the
// direct-address loads and stores, MOV r,(word), EADD/ESUB, A with a memory
// operand) and 74 (A with a working-area byte, EA with BC, DE or HL).
// Undefined codes of a page run as no-ops of their length, 4 states a byte.
#include <cstdint>

#include "cpu/kit/upd7810/alu.h"
#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

namespace {

Core& k = cpu;

// An undefined code of a page: the rest of its length passed over, once
// `fetched` bytes of it are.
void undefined(uint8_t prefix, uint8_t op, int fetched = 2) {
  const int n = length(prefix, op);
  k.c.pc.w = static_cast<uint16_t>(k.c.pc.w + n - fetched);
  charge(4 * n);
}

// The shift group on A, B or C: bit 4 rotates through CY instead of
// shifting a 0 in, bit 2 goes left; the SLRC/SLLC forms (bit 5 clear) skip
// when the bit shifted out is 1. Only CY (and the skip) change.
void shift(uint8_t op) {
  uint8_t& v = r8(op & 3);
  const bool left = op & 0x04;
  const unsigned in = (op & 0x10) ? (k.c.psw & PSW_CY) : 0;
  const bool out = left ? (v & 0x80) : (v & 0x01);
  v = static_cast<uint8_t>(left ? (v << 1) | in : (v >> 1) | (in << 7));
  set_flag(PSW_CY, out);
  if (!(op & 0x20)) skip_next(out);
}

// DSLR, DSLL, DRLR, DRLL on EA: the same on sixteen bits, no skip.
void shift16(uint8_t op) {
  uint16_t& v = k.c.ea.w;
  const bool left = op & 0x04;
  const unsigned in = (op & 0x10) ? (k.c.psw & PSW_CY) : 0;
  const bool out = left ? (v & 0x8000) : (v & 0x0001);
  v = static_cast<uint16_t>(left ? (v << 1) | in : (v >> 1) | (in << 15));
  set_flag(PSW_CY, out);
}

// MUL r (A, B, C): EA = A x r. DIV r: EA / r, quotient in EA, remainder in
// r; a zero divisor leaves EA at FFFFh and r at the low byte of EA.
void multiply(uint8_t v) { k.c.ea.w = static_cast<uint16_t>(k.c.va.l * v); }
void divide(uint8_t& v) {
  upd7810_context& r = k.c;
  if (v == 0) {
    v = r.ea.l;
    r.ea.w = 0xFFFF;
    return;
  }
  const uint16_t q = static_cast<uint16_t>(r.ea.w / v);
  v = static_cast<uint8_t>(r.ea.w % v);
  r.ea.w = q;
}

// SKIT f / SKNIT f: test the request flag f and clear it. Flags 0-15 are
// the request flags the core keeps; AN4-AN7 and SB (16-20) read as clear.
bool test_request(int f) {
  if (f >= 16) return false;
  const auto bit = static_cast<uint16_t>(1u << f);
  const bool set = k.c.irf & bit;
  k.c.irf &= static_cast<uint16_t>(~bit);
  return set;
}

}  // namespace

void page_48() {
  upd7810_context& r = k.c;
  const uint8_t op = k.fetch8();
  switch (op) {
    case 0x01: case 0x02: case 0x03: case 0x05: case 0x06: case 0x07:  // SLRC, SLLC
    case 0x21: case 0x22: case 0x23: case 0x25: case 0x26: case 0x27:  // SLR, SLL
    case 0x31: case 0x32: case 0x33: case 0x35: case 0x36: case 0x37:  // RLR, RLL
      shift(op);
      charge(8);
      return;
    case 0x0A: case 0x0B: case 0x0C: case 0x1A: case 0x1B: case 0x1C: {  // SK f / SKN f: 2 CY, 3 HC, 4 Z
      static constexpr uint8_t flags[5] = {0, 0, PSW_CY, PSW_HC, PSW_Z};
      const bool set = r.psw & flags[op & 7];
      skip_next((op & 0x10) ? !set : set);
      charge(8);
      return;
    }
    case 0x28: r.pc.w = r.ea.w; charge(8); return;                     // JEA
    case 0x29: call(r.bc.w); charge(13); return;                       // CALB
    case 0x2A: set_flag(PSW_CY, false); charge(8); return;             // CLC
    case 0x2B: set_flag(PSW_CY, true); charge(8); return;              // STC
    case 0x2D: case 0x2E: case 0x2F: multiply(r8(op - 0x2C)); charge(32); return;
    case 0x3D: case 0x3E: case 0x3F: divide(r8(op - 0x3C)); charge(59); return;
    case 0x38: case 0x39: {  // RLD / RRD: the digits of A's low nibble and (HL)
      const uint8_t m = Core::rd8(r.hl.w);
      const uint8_t a = r.va.l;
      if (op == 0x38) {
        Core::wr8(r.hl.w, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
        r.va.l = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
      } else {
        Core::wr8(r.hl.w, static_cast<uint8_t>((a << 4) | (m >> 4)));
        r.va.l = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
      }
      charge(17);
      return;
    }
    case 0x3A: r.va.l = sub(0, r.va.l, 0); charge(8); return;          // NEGA
    case 0x3B: r.halt = 1; charge(12); return;                         // HALT
    case 0xBB: r.halt = 2; charge(12); return;                         // STOP
    case 0x82: case 0x83: case 0x84: case 0x85: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: {
      const uint16_t at = address(op & 0x0F, 2);  // LDEAX
      r.ea.w = Core::rd16(at);
      charge(op & 0x08 ? 20 : 14);
      return;
    }
    case 0x92: case 0x93: case 0x94: case 0x95: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: {
      const uint16_t at = address(op & 0x0F, 2);  // STEAX
      Core::wr8(at, r.ea.l);
      Core::wr8(static_cast<uint16_t>(at + 1), r.ea.h);
      charge(op & 0x08 ? 20 : 14);
      return;
    }
    case 0xA0: case 0xA4: case 0xB0: case 0xB4: shift16(op); charge(8); return;  // DSLR DSLL DRLR DRLL
    case 0xA8: {  // TABLE: C, B <- the word at A past the byte after the next instruction
      const auto at = static_cast<uint16_t>(r.pc.w + 1 + r.va.l);
      r.bc.l = Core::rd8(at);
      r.bc.h = Core::rd8(static_cast<uint16_t>(at + 1));
      charge(17);
      return;
    }
    case 0xC0: r.ea.w = r.event.ecnt; charge(14); return;  // DMOV EA,ECNT
    case 0xC1: r.ea.w = r.event.ecpt; charge(14); return;  // DMOV EA,ECPT
    case 0xD2: r.event.etm0 = r.ea.w; charge(14); return;  // DMOV ETM0,EA
    case 0xD3: r.event.etm1 = r.ea.w; charge(14); return;  // DMOV ETM1,EA
    default:
      if ((op >= 0x40 && op <= 0x54) || (op >= 0x60 && op <= 0x74)) {  // SKIT, SKNIT
        const bool set = test_request(op & 0x1F);
        skip_next((op & 0x20) ? !set : set);
        charge(8);
        return;
      }
      undefined(0x48, op);
      return;
  }
}

// MOV A,sr1 (C0-FF): the special register in the low six bits.
void page_4c() {
  const uint8_t op = k.fetch8();
  if (op < 0xC0) return undefined(0x4C, op);
  k.c.va.l = k.special_read(op - 0xC0);
  charge(10);
}
void page_4d() {
  const uint8_t op = k.fetch8();
  if (op < 0xC0) return undefined(0x4D, op);
  k.special_write(op - 0xC0, k.c.va.l);
  charge(10);
}

// The 60 page: bit 7 set, A = A op r; clear, r = r op A (no ONA, OFFA in
// that direction).
void page_60() {
  const uint8_t op = k.fetch8();
  const int code = (op >> 3) & 0x0F;
  if (code == 0 || (!(op & 0x80) && (code == 9 || code == 11))) return undefined(0x60, op);
  charge(8);
  if (op & 0x80) {
    operate(code, acc(), r8(op));
  } else {
    uint8_t& v = r8(op);
    operate(code, v, acc());
  }
}

// The 64 page: an immediate on a register (bit 7 clear) or on a special
// register sr2 (bit 7 set: PA, PB, PC, PD, PF, MKH, MKL by the low bits).
// Code 0 is MVI sr2,byte (00-07, and 80 for ANM).
void page_64() {
  const uint8_t op = k.fetch8();
  const uint8_t value = k.fetch8();
  const int code = (op >> 3) & 0x0F;
  const int sr = op & 7;
  if (code == 0) {
    if (op & 0x80) {
      if (op != 0x80) return undefined(0x64, op, 3);
      k.special_write(UPD7810_SR_ANM, value);
    } else {
      if (sr == 4) return undefined(0x64, op, 3);
      k.special_write(sr, value);
    }
    charge(14);
    return;
  }
  if (!(op & 0x80)) {
    operate(code, r8(op), value);
    charge(11);
    return;
  }
  if (sr == 4) return undefined(0x64, op, 3);
  uint8_t v = k.special_read(sr);
  if (operate(code, v, value)) {
    k.special_write(sr, v);
    charge(20);
  } else {
    charge(14);
  }
}

// The 70 page.
void page_70() {
  upd7810_context& r = k.c;
  const uint8_t op = k.fetch8();
  const uint8_t low = op & 0x0F;
  if (op < 0x40 && (low == 0x0E || low == 0x0F)) {  // SSPD SBCD SDED SHLD / LSPD LBCD LDED LHLD
    uint16_t& p = op < 0x10 ? r.sp.w : pair(op >> 4);
    const uint16_t at = k.fetch16();
    if (low == 0x0E) {
      Core::wr8(at, static_cast<uint8_t>(p));
      Core::wr8(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(p >> 8));
    } else {
      p = Core::rd16(at);
    }
    charge(20);
    return;
  }
  if (op >= 0x68 && op < 0x70) {  // MOV r,(word)
    const uint16_t at = k.fetch16();
    r8(op) = Core::rd8(at);
    charge(17);
    return;
  }
  if (op >= 0x78 && op < 0x80) {  // MOV (word),r
    const uint16_t at = k.fetch16();
    Core::wr8(at, r8(op));
    charge(17);
    return;
  }
  if ((op >= 0x41 && op <= 0x43) || (op >= 0x61 && op <= 0x63)) {  // EADD / ESUB EA,r2
    const uint8_t v = r8(op & 3);
    r.ea.w = op < 0x60 ? add16(r.ea.w, v, 0) : sub16(r.ea.w, v, 0);
    charge(11);
    return;
  }
  if (op >= 0x88 && (op & 7) != 0) {  // A op (rpa): ANAX ... EQAX
    operate((op >> 3) & 0x0F, acc(), Core::rd8(address(op & 7)));
    charge(11);
    return;
  }
  undefined(0x70, op);
}

// The 74 page: 88-F8 (low bits 0) A op (V:wa); low bits 5-7 EA op BC, DE, HL.
void page_74() {
  const uint8_t op = k.fetch8();
  const int code = (op >> 3) & 0x0F;
  if (op >= 0x88 && (op & 7) == 0) {
    const uint8_t v = Core::rd8(working_area(k.fetch8()));
    operate(code, acc(), v);
    charge(14);
  } else if (op >= 0x88 && (op & 7) >= 5) {
    operate16(code, k.c.ea.w, pair(op & 3));
    charge(11);
  } else {
    undefined(0x74, op);
  }
}

}  // namespace upd7810_core
