// Private to the uPD7810 interpreter: register fields, the 8- and 16-bit
// operations with their flags and skips, and the addressing forms, shared
// by the one-byte page (instructions.cpp) and the prefixed pages
// (prefixed.cpp).
#pragma once

#include <cstdint>

#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

// Register fields: 0 V, 1 A, 2 B, 3 C, 4 D, 5 E, 6 H, 7 L.
inline uint8_t& r8(int n) {
  upd7810_context& r = cpu.c;
  switch (n & 7) {
    case 0: return r.va.h;
    case 1: return r.va.l;
    case 2: return r.bc.h;
    case 3: return r.bc.l;
    case 4: return r.de.h;
    case 5: return r.de.l;
    case 6: return r.hl.h;
    default: return r.hl.l;
  }
}
inline uint8_t& acc() { return cpu.c.va.l; }

// Pair fields: 0 VA, 1 BC, 2 DE, 3 HL, 4 EA.
inline uint16_t& pair(int n) {
  upd7810_context& r = cpu.c;
  uint16_t* const fields[8] = {&r.va.w, &r.bc.w, &r.de.w, &r.hl.w, &r.ea.w, &r.ea.w, &r.ea.w, &r.ea.w};
  return *fields[n & 7];
}

inline void charge(int states) { cpu.icount -= states; }
inline void set_flag(uint8_t flag, bool on) { cpu.c.psw = static_cast<uint8_t>((cpu.c.psw & ~flag) | (on ? flag : 0)); }
inline bool flag(uint8_t f) { return cpu.c.psw & f; }
inline void skip_next(bool condition) {
  if (condition) cpu.c.psw |= PSW_SK;
}

// Addition and subtraction with carry/borrow in, on 8 or 16 bits: CY out
// of the top bit, HC out of bit 3, Z of the result.
template <typename T>
T add_sized(T a, T b, unsigned carry) {
  const unsigned t = unsigned{a} + b + carry;
  const auto r = static_cast<T>(t);
  set_flag(PSW_CY, t > static_cast<T>(~T{}));
  set_flag(PSW_HC, ((a & 0x0F) + (b & 0x0F) + carry) > 0x0F);
  set_flag(PSW_Z, r == 0);
  return r;
}
template <typename T>
T sub_sized(T a, T b, unsigned borrow) {
  const int t = a - b - static_cast<int>(borrow);
  const auto r = static_cast<T>(t);
  set_flag(PSW_CY, t < 0);
  set_flag(PSW_HC, static_cast<unsigned>(a & 0x0F) < (b & 0x0F) + borrow);
  set_flag(PSW_Z, r == 0);
  return r;
}
inline uint8_t add(uint8_t a, uint8_t b, unsigned carry) { return add_sized(a, b, carry); }
inline uint8_t sub(uint8_t a, uint8_t b, unsigned borrow) { return sub_sized(a, b, borrow); }
inline uint16_t add16(uint16_t a, uint16_t b, unsigned carry) { return add_sized(a, b, carry); }
inline uint16_t sub16(uint16_t a, uint16_t b, unsigned borrow) { return sub_sized(a, b, borrow); }
inline uint8_t logic(uint8_t r) {
  set_flag(PSW_Z, r == 0);
  return r;
}

// The sixteen operations of the immediate, register and memory-operand
// pages by their 4-bit code (0 unused):
// ANA XRA ORA ADDNC GTA SUBNB LTA ADD ONA ADC OFFA SUB NEA SBB EQA.
// Returns whether the result is stored into the first operand.
inline bool operate(int code, uint8_t& a, uint8_t b) {
  const unsigned cy = cpu.c.psw & PSW_CY;
  switch (code) {
    case 1: a = logic(a & b); return true;
    case 2: a = logic(a ^ b); return true;
    case 3: a = logic(a | b); return true;
    case 4: a = add(a, b, 0); skip_next(!flag(PSW_CY)); return true;   // ADDNC
    case 5: sub(a, b, 1); skip_next(!flag(PSW_CY)); return false;      // GT: a > b
    case 6: a = sub(a, b, 0); skip_next(!flag(PSW_CY)); return true;   // SUBNB
    case 7: sub(a, b, 0); skip_next(flag(PSW_CY)); return false;       // LT: a < b
    case 8: a = add(a, b, 0); return true;
    case 9: skip_next(logic(a & b) != 0); return false;                // ON
    case 10: a = add(a, b, cy); return true;
    case 11: skip_next(logic(a & b) == 0); return false;               // OFF
    case 12: a = sub(a, b, 0); return true;
    case 13: skip_next(sub(a, b, 0) != 0); return false;               // NE
    case 14: a = sub(a, b, cy); return true;
    case 15: skip_next(sub(a, b, 0) == 0); return false;               // EQ
    default: return false;
  }
}
// The compare and test codes leave their first operand as it was.
inline bool stores(int code) { return code != 5 && code != 7 && code != 9 && code != 11 && code != 13 && code != 15; }

// The 16-bit forms of the same operations on EA.
inline bool operate16(int code, uint16_t& a, uint16_t b) {
  const unsigned cy = cpu.c.psw & PSW_CY;
  auto logic16 = [](uint16_t r) {
    set_flag(PSW_Z, r == 0);
    return r;
  };
  switch (code) {
    case 1: a = logic16(a & b); return true;                                  // DAN
    case 2: a = logic16(a ^ b); return true;                                  // DXR
    case 3: a = logic16(a | b); return true;                                  // DOR
    case 4: a = add16(a, b, 0); skip_next(!flag(PSW_CY)); return true;       // DADDNC
    case 5: sub16(a, b, 1); skip_next(!flag(PSW_CY)); return false;          // DGT
    case 6: a = sub16(a, b, 0); skip_next(!flag(PSW_CY)); return true;       // DSUBNB
    case 7: sub16(a, b, 0); skip_next(flag(PSW_CY)); return false;           // DLT
    case 8: a = add16(a, b, 0); return true;                                  // DADD
    case 9: skip_next(logic16(a & b) != 0); return false;                    // DON
    case 10: a = add16(a, b, cy); return true;                                // DADC
    case 11: skip_next(logic16(a & b) == 0); return false;                   // DOFF
    case 12: a = sub16(a, b, 0); return true;                                 // DSUB
    case 13: skip_next(sub16(a, b, 0) != 0); return false;                   // DNE
    case 14: a = sub16(a, b, cy); return true;                                // DSBB
    case 15: skip_next(sub16(a, b, 0) == 0); return false;                   // DEQ
    default: return false;
  }
}

inline uint16_t working_area(uint8_t offset) { return static_cast<uint16_t>((cpu.c.va.h << 8) | offset); }

// Memory through a pair (rpa): 1 (BC), 2 (DE), 3 (HL), 4 (DE+), 5 (HL+),
// 6 (DE-), 7 (HL-); the indexed forms 8 + 3..7: (DE+byte), (HL+A), (HL+B),
// (HL+EA), (HL+byte). `step` is 1 for bytes and 2 for the word forms of
// LDEAX/STEAX (DE++), (HL++).
inline uint16_t address(int mode, int step = 1) {
  upd7810_context& r = cpu.c;
  uint16_t at;
  switch (mode) {
    case 1: return r.bc.w;
    case 2: return r.de.w;
    case 3: return r.hl.w;
    case 4: at = r.de.w; r.de.w = static_cast<uint16_t>(at + step); return at;
    case 5: at = r.hl.w; r.hl.w = static_cast<uint16_t>(at + step); return at;
    case 6: at = r.de.w; r.de.w = static_cast<uint16_t>(at - step); return at;
    case 7: at = r.hl.w; r.hl.w = static_cast<uint16_t>(at - step); return at;
    case 0x0B: return static_cast<uint16_t>(r.de.w + cpu.fetch8());
    case 0x0C: return static_cast<uint16_t>(r.hl.w + r.va.l);
    case 0x0D: return static_cast<uint16_t>(r.hl.w + r.bc.h);
    case 0x0E: return static_cast<uint16_t>(r.hl.w + r.ea.w);
    default: return static_cast<uint16_t>(r.hl.w + cpu.fetch8());
  }
}

inline void call(uint16_t to) {
  cpu.push(cpu.c.pc.w);
  cpu.c.pc.w = to;
}

// instructions.cpp: bytes of an instruction by its first two bytes.
int length(uint8_t op, uint8_t next);

// prefixed.cpp: the pages after their prefix byte.
void page_48();
void page_4c();
void page_4d();
void page_60();
void page_64();
void page_70();
void page_74();

}  // namespace upd7810_core
