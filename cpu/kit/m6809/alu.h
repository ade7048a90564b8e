// Private to the 6809/HD6309 interpreter: bus accesses, stack, register
// pairs and the condition-code arithmetic shared by the instruction files.
#pragma once

#include <cstdint>

#include "cpu/kit/bus.h"
#include "cpu/kit/m6809/core.h"
#include "cpu/kit/motorola_cc.h"

namespace m6809_core {

// ---- Bus ------------------------------------------------------------------------

// Bytes and big-endian words, data and operands.
using namespace cpu_kit_bus_be;

inline void push8(uint16_t& sp, uint8_t v) { wr(--sp, v); }
inline void push16(uint16_t& sp, uint16_t v) {
  wr(--sp, static_cast<uint8_t>(v));
  wr(--sp, static_cast<uint8_t>(v >> 8));
}
inline uint8_t pull8(uint16_t& sp) { return rd(sp++); }
inline uint16_t pull16(uint16_t& sp) {
  const uint8_t hi = pull8(sp);
  return static_cast<uint16_t>((hi << 8) | pull8(sp));
}

inline uint16_t d_of(const m6809_context& r) { return static_cast<uint16_t>((r.a << 8) | r.b); }
inline void set_d(m6809_context& r, uint16_t v) {
  r.a = static_cast<uint8_t>(v >> 8);
  r.b = static_cast<uint8_t>(v);
}
inline uint16_t w_of(const m6809_context& r) { return static_cast<uint16_t>((r.e << 8) | r.f); }
inline void set_w(m6809_context& r, uint16_t v) {
  r.e = static_cast<uint8_t>(v >> 8);
  r.f = static_cast<uint8_t>(v);
}

// ---- Condition codes --------------------------------------------------------------

inline void nz8(m6809_context& r, uint8_t v) {
  r.cc = static_cast<uint8_t>((r.cc & ~(CC_N | CC_Z)) | ((v & 0x80) ? CC_N : 0) | (v ? 0 : CC_Z));
}
inline void nz16(m6809_context& r, uint16_t v) {
  r.cc = static_cast<uint8_t>((r.cc & ~(CC_N | CC_Z)) | ((v & 0x8000) ? CC_N : 0) | (v ? 0 : CC_Z));
}
// Loads, stores, AND, OR, EOR, TST: N and Z from the value, V cleared.
inline void logic8(m6809_context& r, uint8_t v) {
  r.cc &= static_cast<uint8_t>(~CC_V);
  nz8(r, v);
}
inline void logic16(m6809_context& r, uint16_t v) {
  r.cc &= static_cast<uint8_t>(~CC_V);
  nz16(r, v);
}

static_assert(CC_H == motorola_cc::H && CC_N == motorola_cc::N && CC_Z == motorola_cc::Z && CC_V == motorola_cc::V &&
              CC_C == motorola_cc::C);
inline uint8_t add8(m6809_context& r, uint8_t a, uint8_t b, unsigned carry) {
  return motorola_cc::add<uint8_t>(r.cc, a, b, carry);
}
// a - b - borrow; H is left alone (undefined after subtraction).
inline uint8_t sub8(m6809_context& r, uint8_t a, uint8_t b, unsigned borrow) {
  return motorola_cc::sub<uint8_t>(r.cc, a, b, borrow);
}
inline uint16_t add16(m6809_context& r, uint16_t a, uint16_t b, unsigned carry) {
  return motorola_cc::add<uint16_t>(r.cc, a, b, carry);
}
inline uint16_t sub16(m6809_context& r, uint16_t a, uint16_t b, unsigned borrow) {
  return motorola_cc::sub<uint16_t>(r.cc, a, b, borrow);
}

inline void set_flag(m6809_context& r, uint8_t flag, bool on) {
  r.cc = static_cast<uint8_t>(on ? (r.cc | flag) : (r.cc & ~flag));
}

// The read-modify-write group of opcodes 0x00-0x7F by low nibble (NEG, COM,
// LSR, ROR, ASR, ASL, ROL, DEC, INC, TST, CLR), 8-bit.
inline uint8_t rmw8(m6809_context& r, unsigned op, uint8_t m) {
  uint8_t res = m;
  switch (op) {
    case 0x0:  // NEG
      res = sub8(r, 0, m, 0);
      break;
    case 0x3:  // COM
      res = static_cast<uint8_t>(~m);
      logic8(r, res);
      r.cc |= CC_C;
      break;
    case 0x4:  // LSR
      res = static_cast<uint8_t>(m >> 1);
      set_flag(r, CC_C, m & 1);
      nz8(r, res);
      break;
    case 0x6:  // ROR
      res = static_cast<uint8_t>((m >> 1) | ((r.cc & CC_C) << 7));
      set_flag(r, CC_C, m & 1);
      nz8(r, res);
      break;
    case 0x7:  // ASR
      res = static_cast<uint8_t>((m & 0x80) | (m >> 1));
      set_flag(r, CC_C, m & 1);
      nz8(r, res);
      break;
    case 0x8:  // ASL / LSL
      res = static_cast<uint8_t>(m << 1);
      set_flag(r, CC_C, m & 0x80);
      set_flag(r, CC_V, (m ^ (m << 1)) & 0x80);
      nz8(r, res);
      break;
    case 0x9:  // ROL
      res = static_cast<uint8_t>((m << 1) | (r.cc & CC_C));
      set_flag(r, CC_C, m & 0x80);
      set_flag(r, CC_V, (m ^ (m << 1)) & 0x80);
      nz8(r, res);
      break;
    case 0xA:  // DEC
      res = static_cast<uint8_t>(m - 1);
      set_flag(r, CC_V, m == 0x80);
      nz8(r, res);
      break;
    case 0xC:  // INC
      res = static_cast<uint8_t>(m + 1);
      set_flag(r, CC_V, m == 0x7F);
      nz8(r, res);
      break;
    case 0xD:  // TST
      logic8(r, m);
      break;
    case 0xF:  // CLR
      res = 0;
      r.cc = static_cast<uint8_t>((r.cc & ~(CC_N | CC_V | CC_C)) | CC_Z);
      break;
    default:
      break;
  }
  return res;
}

// The same group on 16-bit D and W (HD6309).
inline uint16_t rmw16(m6809_context& r, unsigned op, uint16_t m) {
  uint16_t res = m;
  switch (op) {
    case 0x0: res = sub16(r, 0, m, 0); break;
    case 0x3:
      res = static_cast<uint16_t>(~m);
      logic16(r, res);
      r.cc |= CC_C;
      break;
    case 0x4:
      res = static_cast<uint16_t>(m >> 1);
      set_flag(r, CC_C, m & 1);
      nz16(r, res);
      break;
    case 0x6:
      res = static_cast<uint16_t>((m >> 1) | ((r.cc & CC_C) << 15));
      set_flag(r, CC_C, m & 1);
      nz16(r, res);
      break;
    case 0x7:
      res = static_cast<uint16_t>((m & 0x8000) | (m >> 1));
      set_flag(r, CC_C, m & 1);
      nz16(r, res);
      break;
    case 0x8:
      res = static_cast<uint16_t>(m << 1);
      set_flag(r, CC_C, m & 0x8000);
      set_flag(r, CC_V, (m ^ (m << 1)) & 0x8000);
      nz16(r, res);
      break;
    case 0x9:
      res = static_cast<uint16_t>((m << 1) | (r.cc & CC_C));
      set_flag(r, CC_C, m & 0x8000);
      set_flag(r, CC_V, (m ^ (m << 1)) & 0x8000);
      nz16(r, res);
      break;
    case 0xA:
      res = static_cast<uint16_t>(m - 1);
      set_flag(r, CC_V, m == 0x8000);
      nz16(r, res);
      break;
    case 0xC:
      res = static_cast<uint16_t>(m + 1);
      set_flag(r, CC_V, m == 0x7FFF);
      nz16(r, res);
      break;
    case 0xD: logic16(r, m); break;
    case 0xF:
      res = 0;
      r.cc = static_cast<uint8_t>((r.cc & ~(CC_N | CC_V | CC_C)) | CC_Z);
      break;
    default: break;
  }
  return res;
}

// The 8-bit accumulator group of opcodes 0x80-0xFF by low nibble.
inline uint8_t alu8(m6809_context& r, unsigned op, uint8_t acc, uint8_t m) {
  switch (op) {
    case 0x0: return sub8(r, acc, m, 0);                 // SUB
    case 0x1: sub8(r, acc, m, 0); return acc;            // CMP
    case 0x2: return sub8(r, acc, m, r.cc & CC_C);       // SBC
    case 0x4: acc &= m; logic8(r, acc); return acc;      // AND
    case 0x5: logic8(r, acc & m); return acc;            // BIT
    case 0x6: logic8(r, m); return m;                    // LD
    case 0x8: acc ^= m; logic8(r, acc); return acc;      // EOR
    case 0x9: return add8(r, acc, m, r.cc & CC_C);       // ADC
    case 0xA: acc |= m; logic8(r, acc); return acc;      // OR
    case 0xB: return add8(r, acc, m, 0);                 // ADD
    default: return acc;
  }
}

inline bool condition(uint8_t cc, unsigned code) {
  const bool c = cc & CC_C, z = cc & CC_Z, v = cc & CC_V, n = cc & CC_N;
  bool t;
  switch (code >> 1) {
    case 0: t = true; break;        // BRA / BRN
    case 1: t = !(c || z); break;   // BHI / BLS
    case 2: t = !c; break;          // BCC / BCS
    case 3: t = !z; break;          // BNE / BEQ
    case 4: t = !v; break;          // BVC / BVS
    case 5: t = !n; break;          // BPL / BMI
    case 6: t = n == v; break;      // BGE / BLT
    default: t = !z && n == v; break;  // BGT / BLE
  }
  return (code & 1) ? !t : t;
}


// Effective address of the direct page mode.
inline uint16_t direct_ea(m6809_context& r) { return static_cast<uint16_t>((r.dp << 8) | arg8(r)); }

}  // namespace m6809_core
