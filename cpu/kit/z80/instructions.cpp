// The ED group: port access through C, 16-bit arithmetic with carry, the
// I and R registers, interrupt modes and returns, and the block instructions.
#include "cpu/kit/z80/instructions.h"

namespace z80 {

namespace {

uint16_t& rp(int p) {
  switch (p) {
    case 0: return ctx.bc.w;
    case 1: return ctx.de.w;
    case 2: return ctx.hl.w;
    default: return ctx.sp.w;
  }
}

// Register field of IN r,(C) / OUT (C),r; field 6 has no register.
uint8_t* reg_field(int y) {
  switch (y) {
    case 0: return &ctx.bc.h;
    case 1: return &ctx.bc.l;
    case 2: return &ctx.de.h;
    case 3: return &ctx.de.l;
    case 4: return &ctx.hl.h;
    case 5: return &ctx.hl.l;
    case 7: return &ctx.af.h;
    default: return nullptr;
  }
}

// IN r,(C): S, Z, P and bits 5/3 from the byte; H and N clear. Field 6
// (IN F,(C)) only sets the flags.
void in_r_c(int y) {
  const uint8_t v = in(ctx.bc.w);
  ctx.wz.w = static_cast<uint16_t>(ctx.bc.w + 1);
  set_f(static_cast<uint8_t>((F() & CF) | szp_table[v]));
  if (uint8_t* r = reg_field(y)) *r = v;
}

// OUT (C),r; field 6 puts 0 on the bus (NMOS part).
void out_c_r(int y) {
  const uint8_t* r = reg_field(y);
  out(ctx.bc.w, r ? *r : 0);
  ctx.wz.w = static_cast<uint16_t>(ctx.bc.w + 1);
}

void neg() {
  const uint8_t v = A();
  A() = 0;
  alu_sub(v);
}

// RETN and RETI both copy IFF2 back into IFF1.
void retn() {
  ctx.iff1 = ctx.iff2;
  ret();
}

// LD A,I / LD A,R: P/V shows IFF2.
void ld_a_special(uint8_t v) {
  A() = v;
  set_f(static_cast<uint8_t>((F() & CF) | sz_table[v] | (ctx.iff2 ? PF : 0)));
}

void rrd() {
  const uint16_t hl = ctx.hl.w;
  const uint8_t v = rm(hl);
  ctx.wz.w = static_cast<uint16_t>(hl + 1);
  wm(hl, static_cast<uint8_t>((A() << 4) | (v >> 4)));
  A() = static_cast<uint8_t>((A() & 0xF0) | (v & 0x0F));
  set_f(static_cast<uint8_t>((F() & CF) | szp_table[A()]));
}

void rld() {
  const uint16_t hl = ctx.hl.w;
  const uint8_t v = rm(hl);
  ctx.wz.w = static_cast<uint16_t>(hl + 1);
  wm(hl, static_cast<uint8_t>((v << 4) | (A() & 0x0F)));
  A() = static_cast<uint8_t>((A() & 0xF0) | (v >> 4));
  set_f(static_cast<uint8_t>((F() & CF) | szp_table[A()]));
}

// ---- Block instructions ------------------------------------------------------------
// Step is +1 (LDI, CPI, INI, OUTI) or -1 (the D forms). A repeating form that
// is not finished moves PC back onto itself and costs the extra cycles.

// Going round again: PC back onto the instruction, MEMPTR at its address + 1,
// and bits 5 and 3 of F from the high byte of that address (the PC
// adjustment is the last thing that passes through the flag logic).
void repeat(uint8_t op) {
  ctx.pc.w = static_cast<uint16_t>(ctx.pc.w - 2);
  ctx.wz.w = static_cast<uint16_t>(ctx.pc.w + 1);
  set_f(static_cast<uint8_t>((F() & ~(XF | YF)) | (ctx.pc.h & (XF | YF))));
  charge_extra(op);
}

// INIR/INDR/OTIR/OTDR going round again: during the repeat the chip adjusts B
// once more (B - 1 when N is set, B + 1 when not) whenever the byte + k sum
// carried; H becomes the half carry of that adjustment (0 without a carry),
// and P takes in the parity of the low three bits of the adjusted B (of B
// itself without a carry).
void repeat_io(uint8_t op) {
  uint8_t f = F();
  const uint8_t b = ctx.bc.h;
  uint8_t adjusted = b;
  f = static_cast<uint8_t>(f & ~HF);
  if (f & CF) {
    if (f & NF) {
      adjusted = static_cast<uint8_t>(b - 1);
      if ((b & 0x0F) == 0x00) f |= HF;
    } else {
      adjusted = static_cast<uint8_t>(b + 1);
      if ((b & 0x0F) == 0x0F) f |= HF;
    }
  }
  if (!(szp_table[adjusted & 7] & PF)) f ^= PF;  // odd parity flips P
  set_f(f);
  repeat(op);
}

// LDI/LDD: bits 5 and 3 are bits 1 and 3 of A + the byte moved.
void ldx(int step) {
  const uint8_t v = rm(ctx.hl.w);
  wm(ctx.de.w, v);
  ctx.hl.w = static_cast<uint16_t>(ctx.hl.w + step);
  ctx.de.w = static_cast<uint16_t>(ctx.de.w + step);
  --ctx.bc.w;
  const uint8_t n = static_cast<uint8_t>(A() + v);
  set_f(static_cast<uint8_t>((F() & (SF | ZF | CF)) | (ctx.bc.w ? PF : 0) | (n & XF) | ((n << 4) & YF)));
}

// CPI/CPD: bits 5 and 3 are bits 1 and 3 of A - byte - H.
void cpx(int step) {
  const uint8_t v = rm(ctx.hl.w);
  const unsigned a = A();
  const unsigned r = a - v;
  ctx.hl.w = static_cast<uint16_t>(ctx.hl.w + step);
  ctx.wz.w = static_cast<uint16_t>(ctx.wz.w + step);
  --ctx.bc.w;
  uint8_t f = static_cast<uint8_t>((F() & CF) | NF | (sz_table[r & 0xFF] & (SF | ZF)) | ((a ^ v ^ r) & HF) |
                                   (ctx.bc.w ? PF : 0));
  const uint8_t n = static_cast<uint8_t>(r - ((f & HF) ? 1 : 0));
  f = static_cast<uint8_t>(f | (n & XF) | ((n << 4) & YF));
  set_f(f);
}

// Flags of the I/O block instructions: S, Z, 5, 3 from B; N from bit 7 of the
// byte; H and C from the carry of byte + k; P from the parity of
// ((byte + k) & 7) xor B.
void io_block_flags(uint8_t v, uint8_t k) {
  const unsigned sum = static_cast<unsigned>(v) + k;
  const uint8_t b = ctx.bc.h;
  set_f(static_cast<uint8_t>(sz_table[b] | ((v & 0x80) ? NF : 0) | (sum > 0xFF ? (HF | CF) : 0) |
                             (szp_table[(sum & 7) ^ b] & PF)));
}

// INI/IND: the port address carries B before the decrement.
void inx(int step) {
  const uint8_t v = in(ctx.bc.w);
  ctx.wz.w = static_cast<uint16_t>(ctx.bc.w + step);
  wm(ctx.hl.w, v);
  --ctx.bc.h;
  ctx.hl.w = static_cast<uint16_t>(ctx.hl.w + step);
  io_block_flags(v, static_cast<uint8_t>(ctx.bc.l + step));
}

// OUTI/OUTD: B is decremented before the port address goes out.
void outx(int step) {
  const uint8_t v = rm(ctx.hl.w);
  --ctx.bc.h;
  ctx.wz.w = static_cast<uint16_t>(ctx.bc.w + step);
  out(ctx.bc.w, v);
  ctx.hl.w = static_cast<uint16_t>(ctx.hl.w + step);
  io_block_flags(v, ctx.hl.l);
}

}  // namespace

void execute_ed(uint8_t op) {
  if (op >= 0x40 && op < 0x80) {
    const int y = (op >> 3) & 7;
    switch (op & 7) {
      case 0: in_r_c(y); return;
      case 1: out_c_r(y); return;
      case 2:
        if (y & 1) alu_adc16(rp(y >> 1));
        else alu_sbc16(rp(y >> 1));
        return;
      case 3:
        if (y & 1) rp(y >> 1) = ld_rp_nn();
        else ld_nn_rp(rp(y >> 1));
        return;
      case 4: neg(); return;
      case 5:
        retn();
        if (op == 0x4D) daisy_return_from_interrupt();  // RETI
        return;
      case 6: {
        static constexpr uint8_t modes[4] = {0, 0, 1, 2};  // ED 4E/6E: undefined, acts as IM 0
        ctx.im = modes[y & 3];
        return;
      }
      default:
        switch (y) {
          case 0: ctx.i = A(); return;
          case 1:
            loop.spoil();  // R leaves the count a polling loop's turns move it by
            ctx.r = A();
            ctx.r7 = A() & 0x80;
            return;
          case 2: ld_a_special(ctx.i); return;
          case 3:
            loop.spoil();  // R, which a loop's compared state leaves out
            ld_a_special(static_cast<uint8_t>((ctx.r & 0x7F) | (ctx.r7 & 0x80)));
            return;
          case 4: rrd(); return;
          case 5: rld(); return;
          default: return;  // ED 77, ED 7F: no operation
        }
    }
  }
  switch (op) {
    case 0xA0: ldx(1); return;
    case 0xA1: cpx(1); return;
    case 0xA2: inx(1); return;
    case 0xA3: outx(1); return;
    case 0xA8: ldx(-1); return;
    case 0xA9: cpx(-1); return;
    case 0xAA: inx(-1); return;
    case 0xAB: outx(-1); return;
    case 0xB0:
      ldx(1);
      if (ctx.bc.w) repeat(op);
      return;
    case 0xB1:
      cpx(1);
      if (ctx.bc.w && !(F() & ZF)) repeat(op);
      return;
    case 0xB2:
      inx(1);
      if (ctx.bc.h) repeat_io(op);
      return;
    case 0xB3:
      outx(1);
      if (ctx.bc.h) repeat_io(op);
      return;
    case 0xB8:
      ldx(-1);
      if (ctx.bc.w) repeat(op);
      return;
    case 0xB9:
      cpx(-1);
      if (ctx.bc.w && !(F() & ZF)) repeat(op);
      return;
    case 0xBA:
      inx(-1);
      if (ctx.bc.h) repeat_io(op);
      return;
    case 0xBB:
      outx(-1);
      if (ctx.bc.h) repeat_io(op);
      return;
    default: return;  // every other ED opcode is an 8-cycle no-op
  }
}

}  // namespace z80
