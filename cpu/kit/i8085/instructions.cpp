// The 8085A instruction set: decoding by opcode fields and the semantics of
// each instruction (results and flags as Intel's 8085 user's manual gives
// them).
#include <cstdint>

#include "cpu/kit/i8085/alu.h"
#include "cpu/kit/i8085/core.h"

namespace i8085_core {

namespace {

Core& k = cpu;

// Register fields: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 M (the byte at HL), 7 A.
inline uint8_t* reg8(int n) {
  i8085_context& r = k.c;
  switch (n) {
    case 0: return &r.bc.h;
    case 1: return &r.bc.l;
    case 2: return &r.de.h;
    case 3: return &r.de.l;
    case 4: return &r.hl.h;
    case 5: return &r.hl.l;
    case 7: return &r.af.h;
    default: return nullptr;
  }
}
inline uint8_t get8(int n) { return n == 6 ? cpumem_read8(k.c.hl.w) : *reg8(n); }
inline void set8(int n, uint8_t v) {
  if (n == 6)
    cpumem_write8(k.c.hl.w, v);
  else
    *reg8(n) = v;
}

// Register-pair fields: 0 BC, 1 DE, 2 HL, 3 SP (PSW for PUSH and POP).
inline uint16_t& pair(int n) {
  i8085_context& r = k.c;
  switch (n) {
    case 0: return r.bc.w;
    case 1: return r.de.w;
    case 2: return r.hl.w;
    default: return r.sp.w;
  }
}

// Condition fields: NZ, Z, NC, C, PO, PE, P, M.
inline bool condition(int n) {
  const uint8_t f = k.c.af.l;
  switch (n) {
    case 0: return !(f & FLAG_Z);
    case 1: return (f & FLAG_Z) != 0;
    case 2: return !(f & FLAG_CY);
    case 3: return (f & FLAG_CY) != 0;
    case 4: return !(f & FLAG_P);
    case 5: return (f & FLAG_P) != 0;
    case 6: return !(f & FLAG_S);
    default: return (f & FLAG_S) != 0;
  }
}

// ADD ADC SUB SBB ANA XRA ORA CMP on A.
void alu(int op, uint8_t v) {
  i8085_context& r = k.c;
  uint8_t& a = r.af.h;
  uint8_t& f = r.af.l;
  const unsigned cy = f & FLAG_CY;
  switch (op) {
    case 0: a = add(f, a, v, 0); break;
    case 1: a = add(f, a, v, cy); break;
    case 2: a = sub(f, a, v, 0); break;
    case 3: a = sub(f, a, v, cy); break;
    case 4: a = logic_and(f, a, v); break;
    case 5: a = logic_or(f, a ^ v); break;
    case 6: a = logic_or(f, a | v); break;
    default: sub(f, a, v, 0); break;
  }
}

inline void set_carry(bool on) { k.c.af.l = static_cast<uint8_t>((k.c.af.l & ~FLAG_CY) | (on ? FLAG_CY : 0)); }

void add_to_hl(uint16_t v) {
  const unsigned t = k.c.hl.w + v;
  set_carry(t > 0xFFFF);
  k.c.hl.w = static_cast<uint16_t>(t);
}

void rotate(int n) {
  uint8_t& a = k.c.af.h;
  const bool cy = (k.c.af.l & FLAG_CY) != 0;
  switch (n) {
    case 0: set_carry(a & 0x80); a = static_cast<uint8_t>((a << 1) | (a >> 7)); break;           // RLC
    case 1: set_carry(a & 0x01); a = static_cast<uint8_t>((a >> 1) | (a << 7)); break;           // RRC
    case 2: { const bool out = a & 0x80; a = static_cast<uint8_t>((a << 1) | cy); set_carry(out); break; }  // RAL
    default: { const bool out = a & 0x01; a = static_cast<uint8_t>((a >> 1) | (cy << 7)); set_carry(out); break; }  // RAR
  }
}

}  // namespace

// RIM: SID, the pending RST 7.5 / 6.5 / 5.5 requests, IE and the masks.
uint8_t Core::read_interrupt_mask() {
  const uint8_t sid = cpumem_port_read(I8085_PORT_SERIAL) & 1;
  const uint8_t ie = (c.trap_ie & 2) ? (c.trap_ie & 1) : c.ie;
  c.trap_ie = 0;
  return static_cast<uint8_t>((sid << 7) | (c.rst75 << 6) | ((c.lines[I8085_RST65_LINE] ? 1 : 0) << 5) |
                              ((c.lines[I8085_RST55_LINE] ? 1 : 0) << 4) | (ie << 3) | c.masks);
}

// SIM: bit 3 (MSE) loads the masks from bits 0-2, bit 4 resets the RST 7.5
// latch, bit 6 (SDE) latches bit 7 onto SOD.
void Core::set_interrupt_mask(uint8_t a) {
  if (a & 0x08) c.masks = a & 0x07;
  if (a & 0x10) c.rst75 = 0;
  if (a & 0x40) {
    c.sod = a >> 7;
    cpumem_port_write(I8085_PORT_SERIAL, c.sod);
  }
}

void Core::step(uint8_t op) {
  i8085_context& r = c;
  const int d = (op >> 3) & 7;  // destination / condition / ALU operation field
  const int s = op & 7;         // source field
  const int rp = (op >> 4) & 3;
  switch (op >> 6) {
    case 1:  // MOV d,s and HLT
      if (op == 0x76) {
        r.halt = 1;
        return;
      }
      set8(d, get8(s));
      return;
    case 2: alu(d, get8(s)); return;
    default: break;
  }
  switch (op) {
    // ---- Loads and stores ----
    case 0x01: case 0x11: case 0x21: case 0x31: pair(rp) = fetch16(); return;  // LXI
    case 0x02: case 0x12: cpumem_write8(pair(rp), r.af.h); return;              // STAX
    case 0x0A: case 0x1A: r.af.h = cpumem_read8(pair(rp)); return;              // LDAX
    case 0x22: wr16(fetch16(), r.hl.w); return;                              // SHLD
    case 0x2A: r.hl.w = rd16(fetch16()); return;                              // LHLD
    case 0x32: cpumem_write8(fetch16(), r.af.h); return;                        // STA
    case 0x3A: r.af.h = cpumem_read8(fetch16()); return;                        // LDA
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:
      set8(d, fetch8());  // MVI
      return;
    case 0xEB: { const uint16_t t = r.de.w; r.de.w = r.hl.w; r.hl.w = t; return; }  // XCHG
    case 0xE3: { const uint16_t t = rd16(r.sp.w); wr16(r.sp.w, r.hl.w); r.hl.w = t; return; }  // XTHL
    case 0xF9: r.sp.w = r.hl.w; return;  // SPHL

    // ---- Increments and 16-bit arithmetic ----
    case 0x03: case 0x13: case 0x23: case 0x33: ++pair(rp); return;  // INX
    case 0x0B: case 0x1B: case 0x2B: case 0x3B: --pair(rp); return;  // DCX
    case 0x09: case 0x19: case 0x29: case 0x39: add_to_hl(pair(rp)); return;  // DAD
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x34: case 0x3C:
      set8(d, increment(r.af.l, get8(d)));  // INR
      return;
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x35: case 0x3D:
      set8(d, decrement(r.af.l, get8(d)));  // DCR
      return;

    // ---- Accumulator and flags ----
    case 0x07: case 0x0F: case 0x17: case 0x1F: rotate(d); return;
    case 0x27: r.af.h = decimal_adjust(r.af.l, r.af.h); return;  // DAA
    case 0x2F: r.af.h = static_cast<uint8_t>(~r.af.h); return;   // CMA
    case 0x37: set_carry(true); return;                          // STC
    case 0x3F: set_carry(!(r.af.l & FLAG_CY)); return;           // CMC
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
      alu(d, fetch8());  // ADI ACI SUI SBI ANI XRI ORI CPI
      return;

    // ---- Stack ----
    case 0xC5: case 0xD5: case 0xE5: push(pair(rp)); return;  // PUSH
    case 0xF5: push(static_cast<uint16_t>((r.af.h << 8) | flags_of(r.af.l))); return;  // PUSH PSW
    case 0xC1: case 0xD1: case 0xE1: pair(rp) = pop(); return;  // POP
    case 0xF1: {  // POP PSW
      const uint16_t v = pop();
      r.af.h = static_cast<uint8_t>(v >> 8);
      r.af.l = flags_of(static_cast<uint8_t>(v));
      return;
    }

    // ---- Jumps, calls, returns ----
    case 0xC3: r.pc.w = fetch16(); return;  // JMP
    case 0xE9: r.pc.w = r.hl.w; return;     // PCHL
    case 0xCD: {                            // CALL
      const uint16_t to = fetch16();
      push(r.pc.w);
      r.pc.w = to;
      return;
    }
    case 0xC9: r.pc.w = pop(); return;  // RET
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: case 0xE2: case 0xEA: case 0xF2: case 0xFA: {  // Jcc
      const uint16_t to = fetch16();
      if (condition(d)) {
        r.pc.w = to;
        icount -= cycles.taken[op];
      }
      return;
    }
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC: {  // Ccc
      const uint16_t to = fetch16();
      if (condition(d)) {
        push(r.pc.w);
        r.pc.w = to;
        icount -= cycles.taken[op];
      }
      return;
    }
    case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:  // Rcc
      if (condition(d)) {
        r.pc.w = pop();
        icount -= cycles.taken[op];
      }
      return;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:  // RST
      push(r.pc.w);
      r.pc.w = static_cast<uint16_t>(d << 3);
      return;

    // ---- Input, output, interrupts ----
    case 0xDB: r.af.h = cpumem_port_read(fetch8()); return;  // IN
    case 0xD3: cpumem_port_write(fetch8(), r.af.h); return;  // OUT
    case 0xFB: r.ie = 1; r.ei_delay = 1; return;             // EI
    case 0xF3: r.ie = 0; return;                             // DI
    case 0x20: r.af.h = read_interrupt_mask(); return;       // RIM
    case 0x30: set_interrupt_mask(r.af.h); return;           // SIM

    default: return;  // NOP and the opcodes the 8085 does not define
  }
}

}  // namespace i8085_core
