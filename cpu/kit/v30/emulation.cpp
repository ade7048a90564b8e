// The V20/V30's 8080 emulation mode: BRKEM enters it, the 8080's
// instructions then run on the native registers (A = AL, B = CH, C = CL,
// D = DH, E = DL, H = BH, L = BL, the 8080's SP = BP, flags in the low byte of
// PSW), code from PS and data and stack from DS0. CALLN (ED ED n) calls the
// native routine of vector n, whose RETI comes back; RETEM (ED FD) returns to
// native mode after the BRKEM.
#include <cstdint>

#include "cpu/kit/v30/core.h"

namespace v30_core {

namespace {

// 8080 register field (B C D E H L M A) to the native byte register.
constexpr int kReg8[8] = {5, 1, 6, 2, 7, 3, -1, 0};
// 8080 register pair (BC DE HL SP) to the native word register.
constexpr int kPair[4] = {CW, DW, BW, BP};
// 8080 ALU order (ADD ADC SUB SBB ANA XRA ORA CMP) to the native one.
constexpr int kAlu[8] = {0, 2, 5, 3, 4, 6, 1, 7};

}  // namespace

void Core::enter_8080(int vector) {
  push(psw());
  push(c.sreg[PS]);
  push(c.pc);
  c.md = 0;
  const uint32_t at = static_cast<uint32_t>(vector & 0xFF) * 4;
  c.pc = read16(at);
  c.sreg[PS] = read16(at + 2);
}

void Core::step_8080() {
  const uint8_t op = fetch8();
  auto get_r = [&](int r) -> uint8_t { return r == 6 ? rd8(DS0, c.w[BW]) : reg8(kReg8[r]); };
  auto set_r = [&](int r, uint8_t v) {
    if (r == 6) wr8(DS0, c.w[BW], v); else set_reg8(kReg8[r], v);
  };
  auto push80 = [&](uint16_t v) {
    c.w[BP] = static_cast<uint16_t>(c.w[BP] - 2);
    wr16(DS0, c.w[BP], v);
  };
  auto pop80 = [&]() -> uint16_t {
    const uint16_t v = rd16(DS0, c.w[BP]);
    c.w[BP] = static_cast<uint16_t>(c.w[BP] + 2);
    return v;
  };
  auto cond = [&](int cc) {
    const bool t = cc >> 1 == 0 ? c.z : cc >> 1 == 1 ? c.cy : cc >> 1 == 2 ? c.p : c.s;
    return (cc & 1) ? t : !t;
  };
  const int dst = (op >> 3) & 7;
  const int src = op & 7;
  if (op >= 0x40 && op < 0x80) {
    if (op == 0x76) {
      icount -= 2;
      c.halted = 1;
      return;
    }
    icount -= (dst == 6 || src == 6) ? 7 : 4;
    set_r(dst, get_r(src));
    return;
  }
  if (op >= 0x80 && op < 0xC0) {
    icount -= src == 6 ? 7 : 4;
    const uint32_t r = alu(kAlu[dst], c.w[AW] & 0xFF, get_r(src), false);
    if (dst != 7) set_reg8(0, static_cast<uint8_t>(r));
    return;
  }
  if (op < 0x40) {
    switch (src) {
      case 1:
        icount -= 10;
        if (dst & 1) {  // DAD
          const uint32_t r = static_cast<uint32_t>(c.w[BW]) + c.w[kPair[dst >> 1]];
          c.w[BW] = static_cast<uint16_t>(r);
          c.cy = r > 0xFFFF;
        } else {  // LXI
          c.w[kPair[dst >> 1]] = fetch16();
        }
        return;
      case 3:  // INX / DCX
        icount -= 5;
        c.w[kPair[dst >> 1]] = static_cast<uint16_t>(c.w[kPair[dst >> 1]] + ((dst & 1) ? -1 : 1));
        return;
      case 4: case 5: {  // INR / DCR
        icount -= dst == 6 ? 10 : 5;
        const uint8_t old_cy = c.cy;
        set_r(dst, static_cast<uint8_t>(inc_dec(get_r(dst), src == 5, false)));
        c.cy = old_cy;
        return;
      }
      case 6: icount -= 7; set_r(dst, fetch8()); return;  // MVI
      default: break;
    }
    const uint8_t al = static_cast<uint8_t>(c.w[AW]);
    switch (op) {
      case 0x02: icount -= 7; wr8(DS0, c.w[CW], al); return;
      case 0x12: icount -= 7; wr8(DS0, c.w[DW], al); return;
      case 0x0A: icount -= 7; set_reg8(0, rd8(DS0, c.w[CW])); return;
      case 0x1A: icount -= 7; set_reg8(0, rd8(DS0, c.w[DW])); return;
      case 0x22: icount -= 16; wr16(DS0, fetch16(), c.w[BW]); return;
      case 0x2A: icount -= 16; c.w[BW] = rd16(DS0, fetch16()); return;
      case 0x32: icount -= 13; wr8(DS0, fetch16(), al); return;
      case 0x3A: icount -= 13; set_reg8(0, rd8(DS0, fetch16())); return;
      case 0x07: icount -= 4; set_reg8(0, static_cast<uint8_t>((al << 1) | (al >> 7))); c.cy = al >> 7; return;
      case 0x0F: icount -= 4; set_reg8(0, static_cast<uint8_t>((al >> 1) | (al << 7))); c.cy = al & 1; return;
      case 0x17: icount -= 4; set_reg8(0, static_cast<uint8_t>((al << 1) | c.cy)); c.cy = al >> 7; return;
      case 0x1F: icount -= 4; set_reg8(0, static_cast<uint8_t>((al >> 1) | (c.cy << 7))); c.cy = al & 1; return;
      case 0x2F: icount -= 4; set_reg8(0, static_cast<uint8_t>(~al)); return;
      case 0x37: icount -= 4; c.cy = 1; return;
      case 0x3F: icount -= 4; c.cy ^= 1; return;
      case 0x27: {  // DAA
        icount -= 4;
        uint8_t a = al;
        if ((a & 0x0F) > 9 || c.ac) {
          a = static_cast<uint8_t>(a + 6);
          c.ac = 1;
        }
        if (al > 0x99 || c.cy) {
          a = static_cast<uint8_t>(a + 0x60);
          c.cy = 1;
        }
        set_reg8(0, a);
        set_szp(a, false);
        return;
      }
      default: icount -= 4; return;  // NOP and the undefined ones
    }
  }
  // 0xC0-0xFF
  switch (src) {
    case 0: icount -= 5; if (cond(dst)) { c.pc = pop80(); icount -= 6; } return;  // Rcc
    case 2: { icount -= 10; const uint16_t t = fetch16(); if (cond(dst)) c.pc = t; return; }  // Jcc
    case 4: {  // Ccc
      icount -= 11;
      const uint16_t t = fetch16();
      if (cond(dst)) {
        push80(c.pc);
        c.pc = t;
        icount -= 6;
      }
      return;
    }
    case 6: {  // ALU immediate
      icount -= 7;
      const uint32_t r = alu(kAlu[dst], c.w[AW] & 0xFF, fetch8(), false);
      if (dst != 7) set_reg8(0, static_cast<uint8_t>(r));
      return;
    }
    case 7: icount -= 11; push80(c.pc); c.pc = static_cast<uint16_t>(dst * 8); return;  // RST
    case 1:
      if (!(dst & 1)) {  // POP
        icount -= 10;
        const uint16_t v = pop80();
        if (dst >> 1 == 3) {
          set_reg8(0, static_cast<uint8_t>(v >> 8));
          set_psw(static_cast<uint16_t>((psw() & 0xFF00) | (v & 0xFF)), false);
        } else {
          c.w[kPair[dst >> 1]] = v;
        }
        return;
      }
      break;
    case 5:
      if (!(dst & 1)) {  // PUSH
        icount -= 11;
        push80(dst >> 1 == 3 ? static_cast<uint16_t>(((c.w[AW] & 0xFF) << 8) | (psw() & 0xFF))
                             : c.w[kPair[dst >> 1]]);
        return;
      }
      break;
    default: break;
  }
  switch (op) {
    case 0xC3: case 0xCB: icount -= 10; c.pc = fetch16(); return;
    case 0xC9: case 0xD9: icount -= 10; c.pc = pop80(); return;
    case 0xCD: case 0xDD: case 0xFD: { icount -= 17; const uint16_t t = fetch16(); push80(c.pc); c.pc = t; return; }
    case 0xD3: icount -= 10; cpumem_port_write(fetch8(), static_cast<uint8_t>(c.w[AW])); return;
    case 0xDB: icount -= 10; set_reg8(0, cpumem_port_read(fetch8())); return;
    case 0xE3: {  // XTHL
      icount -= 18;
      const uint16_t t = rd16(DS0, c.w[BP]);
      wr16(DS0, c.w[BP], c.w[BW]);
      c.w[BW] = t;
      return;
    }
    case 0xE9: icount -= 5; c.pc = c.w[BW]; return;
    case 0xEB: { icount -= 4; const uint16_t t = c.w[DW]; c.w[DW] = c.w[BW]; c.w[BW] = t; return; }
    case 0xF9: icount -= 5; c.w[BP] = c.w[BW]; return;
    case 0xF3: icount -= 4; c.ie = 0; return;
    case 0xFB: icount -= 4; c.ie = 1; c.ie_delay = 1; return;
    case 0xED: {
      const uint8_t next = fetch8();
      if (next == 0xED) {  // CALLN n: the native routine, MD back to 1
        icount -= 58;
        interrupt(fetch8());
        return;
      }
      if (next == 0xFD) {  // RETEM: PC, PS and PSW of the BRKEM
        icount -= 39;
        c.pc = pop();
        c.sreg[PS] = pop();
        set_psw(pop(), true);
        return;
      }
      icount -= 4;
      return;
    }
    default: icount -= 4; return;
  }
}

}  // namespace v30_core
