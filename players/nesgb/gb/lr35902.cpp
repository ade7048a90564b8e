#include "players/nesgb/gb/lr35902.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cpu/kit/loop_watch.h"
#include "players/nesgb/gb/gbs_events.h"

namespace {

using State = Lr35902State;

constexpr uint8_t kZ = LR_FLAG_Z, kH = LR_FLAG_H, kN = LR_FLAG_N, kC = LR_FLAG_C;

constexpr uint8_t kHalt = 0x76, kDi = 0xF3, kEi = 0xFB, kPrefix = 0xCB;

// Internal cycles of each opcode, besides its memory accesses.
constexpr std::array<uint8_t, 256> kInternal = [] {
  std::array<uint8_t, 256> t{};
  for (int op : {0x03, 0x09, 0x0B, 0x13, 0x18, 0x19, 0x1B, 0x23, 0x29, 0x2B, 0x33, 0x39, 0x3B}) t[op] = 4;
  t[0x10] = 28;
  for (int op : {0xC0, 0xC3, 0xC5, 0xC7, 0xC8, 0xC9, 0xCD, 0xCF, 0xD0, 0xD5, 0xD7, 0xD8, 0xD9, 0xDF, 0xE2, 0xE5,
                 0xE7, 0xEF, 0xF2, 0xF5, 0xF7, 0xFF})
    t[op] = 4;
  t[0xE8] = t[0xF8] = 8;
  return t;
}();

// CB opcodes: SWAP and BIT take 4 internal cycles.
constexpr int cb_internal(int op) { return (op >= 0x30 && op <= 0x37) || (op >= 0x40 && op <= 0x7F) ? 4 : 0; }
constexpr int kTakenBranch = 1;

// The stubs the both-mode dispatch writes into video RAM (the play address
// goes at offsets 2-3 of stub A).
constexpr uint8_t kStubB[] = {0xF3, 0x00, 0x08, 0xDD, 0x9F, 0x31, 0x0E, 0x9F, 0xF5, 0xC5, 0xD5, 0xE5, 0x31};
constexpr uint8_t kStubA[] = {0xF3, 0xCD, 0x00, 0x00, 0xF3, 0x00, 0x08, 0xF0, 0x9F,
                              0x31, 0x06, 0x9F, 0xE1, 0xD1, 0xC1, 0xF1, 0x31};
constexpr uint8_t kRetiByte = 0xD9;

// ---- Bus -----------------------------------------------------------------------------

// A plain read of the turn being recorded.
void note_read(Lr35902Loop& w, uint32_t page, const uint8_t* memory, uint32_t offset) {
  if (w.reads == LR_LOOP_READS) {
    w.spoiled = 1;
    return;
  }
  int i = 0;
  while (i < w.page_count && w.page[i] != page) ++i;
  if (i == w.page_count) {
    if (i == LR_LOOP_PAGES) {
      w.spoiled = 1;
      return;
    }
    w.page[i] = uint8_t(page);
    w.page_memory[i] = memory;
    ++w.page_count;
  }
  w.read_at[w.reads] = memory + offset;
  w.read_value[w.reads++] = memory[offset];
}

[[gnu::always_inline]] inline uint8_t rd(State& s, uint32_t address) {
  s.cycles += s.access_cycles;
  address &= 0xFFFF;
  if (s.pages) {
    const Lr35902Page& p = s.pages[address >> 12];
    if (!p.read_handler && p.read) {
      const uint8_t v = p.read[address & 0xFFF];
      if (s.loop.mode == LR_LOOP_RECORDING) note_read(s.loop, address >> 12, p.read, address & 0xFFF);
      return v;
    }
    s.loop.spoiled = 1;
    return p.read_handler ? p.read_handler(address) : 0xFF;
  }
  s.loop.spoiled = 1;
  return s.read(address);
}

[[gnu::always_inline]] inline void wr(State& s, uint32_t address, uint8_t value) {
  s.cycles += s.access_cycles;
  address &= 0xFFFF;
  s.loop.spoiled = 1;
  if (s.pages) {
    const Lr35902Page& p = s.pages[address >> 12];
    if (p.write_handler) p.write_handler(address, value);
    else if (p.write) p.write[address & 0xFFF] = value;
    return;
  }
  s.write(address, value);
}

[[gnu::always_inline]] inline uint8_t fetch(State& s) {
  const uint8_t v = rd(s, s.pc);
  s.pc = (s.pc + 1) & 0xFFFF;
  return v;
}

[[gnu::always_inline]] inline uint16_t fetch16(State& s) {
  const uint8_t lo = fetch(s);
  return uint16_t(lo | (fetch(s) << 8));
}

void push(State& s, uint32_t value) {
  s.sp = (s.sp - 1) & 0xFFFF;
  wr(s, s.sp, uint8_t(value >> 8));
  s.sp = (s.sp - 1) & 0xFFFF;
  wr(s, s.sp, uint8_t(value));
}

uint16_t pop(State& s) {
  const uint8_t lo = rd(s, s.sp);
  s.sp = (s.sp + 1) & 0xFFFF;
  const uint8_t hi = rd(s, s.sp);
  s.sp = (s.sp + 1) & 0xFFFF;
  return uint16_t(lo | (hi << 8));
}

// ---- Registers -----------------------------------------------------------------------

uint16_t hl(const State& s) { return uint16_t(s.h << 8 | s.l); }
void set_hl(State& s, uint32_t v) {
  s.h = uint8_t(v >> 8);
  s.l = uint8_t(v);
}

// Register pair by the opcode's bits 4-5: BC, DE, HL, SP.
uint16_t pair(const State& s, int i) {
  switch (i) {
    case 0: return uint16_t(s.b << 8 | s.c);
    case 1: return uint16_t(s.d << 8 | s.e);
    case 2: return hl(s);
    default: return uint16_t(s.sp);
  }
}

void set_pair(State& s, int i, uint32_t v) {
  const uint8_t hi = uint8_t(v >> 8), lo = uint8_t(v);
  switch (i) {
    case 0: s.b = hi, s.c = lo; break;
    case 1: s.d = hi, s.e = lo; break;
    case 2: s.h = hi, s.l = lo; break;
    default: s.sp = v & 0xFFFF; break;
  }
}

// Flags between the interpreter's layout and the Game Boy's (Z 0x80, N 0x40,
// H 0x20, C 0x10), as PUSH AF stores them and POP AF loads them.
uint8_t to_machine_flags(uint8_t f) {
  return uint8_t(((f & kZ) ? 0x80 : 0) | ((f & kN) ? 0x40 : 0) | ((f & kH) ? 0x20 : 0) | ((f & kC) ? 0x10 : 0));
}
uint8_t from_machine_flags(uint8_t f) {
  return uint8_t(((f & 0x80) ? kZ : 0) | ((f & 0x40) ? kN : 0) | ((f & 0x20) ? kH : 0) | ((f & 0x10) ? kC : 0));
}

// 8-bit register by index: B, C, D, E, H, L, (HL), A.
[[gnu::always_inline]] inline uint8_t get_r(State& s, int i) {
  switch (i) {
    case 0: return s.b;
    case 1: return s.c;
    case 2: return s.d;
    case 3: return s.e;
    case 4: return s.h;
    case 5: return s.l;
    case 6: return rd(s, hl(s));
    default: return s.a;
  }
}

[[gnu::always_inline]] inline void set_r(State& s, int i, uint8_t v) {
  switch (i) {
    case 0: s.b = v; break;
    case 1: s.c = v; break;
    case 2: s.d = v; break;
    case 3: s.e = v; break;
    case 4: s.h = v; break;
    case 5: s.l = v; break;
    case 6: wr(s, hl(s), v); break;
    default: s.a = v; break;
  }
}

bool condition(const State& s, int cc) {
  switch (cc & 3) {
    case 0: return !(s.f & kZ);
    case 1: return (s.f & kZ) != 0;
    case 2: return !(s.f & kC);
    default: return (s.f & kC) != 0;
  }
}

uint8_t zero(uint32_t v) { return (v & 0xFF) ? 0 : kZ; }

// ---- Arithmetic ------------------------------------------------------------------------

// ALU operation by the opcode's bits 3-5: ADD, ADC, SUB, SBC, AND, XOR, OR, CP.
void alu(State& s, int op, uint8_t v) {
  const uint32_t a = s.a;
  const uint32_t carry = (s.f & kC) ? 1 : 0;
  uint32_t r = 0;
  switch (op & 7) {
    case 0: case 1: {
      const uint32_t c = (op & 7) == 1 ? carry : 0;
      r = a + v + c;
      s.f = uint8_t(zero(r) | (((a & 15) + (v & 15) + c) > 15 ? kH : 0) | (r > 0xFF ? kC : 0));
      s.a = uint8_t(r);
      return;
    }
    case 2: case 3: case 7: {
      const uint32_t c = (op & 7) == 3 ? carry : 0;
      r = a - v - c;
      s.f = uint8_t(zero(r) | kN | ((a & 15) < (v & 15) + c ? kH : 0) | (a < v + c ? kC : 0));
      if ((op & 7) != 7) s.a = uint8_t(r);
      return;
    }
    case 4: s.a = uint8_t(a & v); s.f = uint8_t(zero(s.a) | kH); return;
    case 5: s.a = uint8_t(a ^ v); s.f = zero(s.a); return;
    default: s.a = uint8_t(a | v); s.f = zero(s.a); return;
  }
}

uint8_t inc8(State& s, uint8_t v) {
  const uint8_t r = uint8_t(v + 1);
  s.f = uint8_t((s.f & kC) | zero(r) | ((v & 15) == 15 ? kH : 0));
  return r;
}

uint8_t dec8(State& s, uint8_t v) {
  const uint8_t r = uint8_t(v - 1);
  s.f = uint8_t((s.f & kC) | zero(r) | kN | ((v & 15) == 0 ? kH : 0));
  return r;
}

void add_hl(State& s, uint32_t v) {
  const uint32_t h = hl(s);
  const uint32_t r = h + v;
  s.f = uint8_t((s.f & kZ) | (((h & 0xFFF) + (v & 0xFFF)) > 0xFFF ? kH : 0) | (r > 0xFFFF ? kC : 0));
  set_hl(s, r);
}

// SP + e with the flags of ADD SP,e and LD HL,SP+e.
uint16_t sp_offset(State& s, uint8_t e) {
  const uint32_t sp = s.sp & 0xFFFF;
  s.f = uint8_t((((sp & 15) + (e & 15)) > 15 ? kH : 0) | (((sp & 0xFF) + e) > 0xFF ? kC : 0));
  return uint16_t(sp + uint32_t(int32_t(int8_t(e))));
}

void daa(State& s) {
  uint32_t v = s.a;
  const bool subtract = (s.f & kN) != 0;
  const bool adjust_low = (s.f & kH) || (v & 15) > 9;
  if (adjust_low) v = subtract ? (v - 6) & 0x1FF : v + 6;
  const bool adjust_high = (s.f & kC) || v > 0x99;
  if (adjust_high) v = subtract ? (v - 0x60) & 0x1FF : v + 0x60;
  s.a = uint8_t(v);
  s.f = uint8_t(zero(s.a) | (s.f & kN) | (adjust_high ? kC : 0));
}

// Rotates and shifts by the CB opcode's bits 3-5: RLC, RRC, RL, RR, SLA,
// SRA, SWAP, SRL. Z from the result; C the bit shifted out.
uint8_t shift(State& s, int op, uint8_t v) {
  const uint32_t carry = (s.f & kC) ? 1 : 0;
  uint32_t r = 0, out = 0;
  switch (op & 7) {
    case 0: out = v >> 7; r = (v << 1) | out; break;
    case 1: out = v & 1; r = (v >> 1) | (out << 7); break;
    case 2: out = v >> 7; r = (v << 1) | carry; break;
    case 3: out = v & 1; r = (v >> 1) | (carry << 7); break;
    case 4: out = v >> 7; r = v << 1; break;
    case 5: out = v & 1; r = (v >> 1) | (v & 0x80); break;
    case 6: r = (v >> 4) | (v << 4); break;
    default: out = v & 1; r = v >> 1; break;
  }
  s.f = uint8_t(zero(r) | (out ? kC : 0));
  return uint8_t(r);
}

void execute_cb(State& s) {
  const int op = fetch(s);
  s.cycles += uint32_t(cb_internal(op));
  const int r = op & 7;
  const int bit = (op >> 3) & 7;
  const uint8_t v = get_r(s, r);
  switch (op >> 6) {
    case 0: set_r(s, r, shift(s, bit, v)); break;
    case 1: s.f = uint8_t((s.f & kC) | kH | ((v >> bit) & 1 ? 0 : kZ)); break;
    case 2: set_r(s, r, uint8_t(v & ~(1u << bit))); break;
    default: set_r(s, r, uint8_t(v | (1u << bit))); break;
  }
}

void jump_relative(State& s, uint8_t e) {
  if (int8_t(e) < 0) s.loop.back = 1;
  s.pc = (s.pc + uint32_t(int32_t(int8_t(e)))) & 0xFFFF;
}

void halt(State& s) {
  // The processor stays on the instruction until the halt ends.
  s.pc = (s.pc - 1) & 0xFFFF;
  if (!s.ime1 && (s.pending & s.enable_mask)) {
    s.pc = (s.pc + 1) & 0xFFFF;
    s.halted = 0;
  } else {
    s.halted = 1;
  }
}

// ---- Decoding ---------------------------------------------------------------------------

// Operands: the 8-bit registers by their opcode index (6 is (HL)), then the
// other byte sources and destinations.
enum Operand : uint8_t {
  kOpB, kOpC, kOpD, kOpE, kOpH, kOpL, kOpAtHl, kOpA,
  kOpImm8, kOpAtBc, kOpAtDe, kOpAtHlInc, kOpAtHlDec, kOpAtImm16, kOpHighImm, kOpHighC, kOpNone,
};

enum Operation : uint8_t {
  kNop, kLd8, kLd16, kInc8, kDec8, kInc16, kDec16, kAlu, kAddHl, kRotateA, kJr, kJp, kCall, kRet, kReti,
  kRst, kPush, kPop, kHaltOp, kDiOp, kEiOp, kDaa, kCpl, kScf, kCcf, kPrefixOp, kAddSp, kLdHlSp, kLdSpHl,
  kLdImm16Sp, kJpHl,
};

constexpr uint8_t kAlways = 4;  // the condition of an unconditional jump

// One opcode: what it does, its destination and source, and a number (the
// ALU or rotate kind, the register pair, the condition or the RST target).
struct Descriptor {
  Operation operation;
  Operand destination;
  Operand source;
  uint8_t arg;
};
static_assert(sizeof(Descriptor) == 4);

constexpr Descriptor describe(int op) {
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  const auto d = [](Operation o, Operand dst = kOpNone, Operand src = kOpNone, int arg = 0) {
    return Descriptor{o, dst, src, uint8_t(arg)};
  };
  constexpr Operand kIndirect[4] = {kOpAtBc, kOpAtDe, kOpAtHlInc, kOpAtHlDec};
  if (x == 1) return op == kHalt ? d(kHaltOp) : d(kLd8, Operand(y), Operand(z));
  if (x == 2) return d(kAlu, kOpA, Operand(z), y);
  if (x == 0) {
    switch (z) {
      case 0:
        if (y == 0) return d(kNop);
        if (y == 1) return d(kLdImm16Sp);
        if (y == 2) return d(kHaltOp);  // STOP
        return d(kJr, kOpNone, kOpImm8, y == 3 ? kAlways : y - 4);
      case 1: return q ? d(kAddHl, kOpNone, kOpNone, p) : d(kLd16, kOpNone, kOpNone, p);
      case 2: return q ? d(kLd8, kOpA, kIndirect[p]) : d(kLd8, kIndirect[p], kOpA);
      case 3: return d(q ? kDec16 : kInc16, kOpNone, kOpNone, p);
      case 4: return d(kInc8, Operand(y));
      case 5: return d(kDec8, Operand(y));
      case 6: return d(kLd8, Operand(y), kOpImm8);
      default: {
        constexpr Operation kMisc[4] = {kDaa, kCpl, kScf, kCcf};
        return y < 4 ? d(kRotateA, kOpA, kOpA, y) : d(kMisc[y - 4]);
      }
    }
  }
  switch (z) {
    case 0:
      if (y < 4) return d(kRet, kOpNone, kOpNone, y);
      if (y == 4) return d(kLd8, kOpHighImm, kOpA);
      if (y == 5) return d(kAddSp);
      if (y == 6) return d(kLd8, kOpA, kOpHighImm);
      return d(kLdHlSp);
    case 1:
      if (!q) return d(kPop, kOpNone, kOpNone, p);
      if (p == 0) return d(kRet, kOpNone, kOpNone, kAlways);
      if (p == 1) return d(kReti);
      return p == 2 ? d(kJpHl) : d(kLdSpHl);
    case 2:
      if (y < 4) return d(kJp, kOpNone, kOpNone, y);
      if (y == 4) return d(kLd8, kOpHighC, kOpA);
      if (y == 5) return d(kLd8, kOpAtImm16, kOpA);
      return y == 6 ? d(kLd8, kOpA, kOpHighC) : d(kLd8, kOpA, kOpAtImm16);
    case 3:
      if (y == 0) return d(kJp, kOpNone, kOpNone, kAlways);
      if (y == 1) return d(kPrefixOp);
      if (y == 6) return d(kDiOp);
      return y == 7 ? d(kEiOp) : d(kNop);
    case 4: return y < 4 ? d(kCall, kOpNone, kOpNone, y) : d(kNop);
    case 5:
      if (!q) return d(kPush, kOpNone, kOpNone, p);
      return p == 0 ? d(kCall, kOpNone, kOpNone, kAlways) : d(kNop);
    case 6: return d(kAlu, kOpA, kOpImm8, y);
    default: return d(kRst, kOpNone, kOpNone, y * 8);
  }
}

constexpr std::array<Descriptor, 256> kDescriptors = [] {
  std::array<Descriptor, 256> t{};
  for (int op = 0; op < 256; ++op) t[size_t(op)] = describe(op);
  return t;
}();

[[gnu::always_inline]] inline uint8_t read_operand(State& s, Operand o) {
  switch (o) {
    case kOpImm8: return fetch(s);
    case kOpAtBc: return rd(s, pair(s, 0));
    case kOpAtDe: return rd(s, pair(s, 1));
    case kOpAtHlInc: { const uint8_t v = rd(s, hl(s)); set_hl(s, hl(s) + 1u); return v; }
    case kOpAtHlDec: { const uint8_t v = rd(s, hl(s)); set_hl(s, hl(s) - 1u); return v; }
    case kOpAtImm16: return rd(s, fetch16(s));
    case kOpHighImm: return rd(s, 0xFF00u + fetch(s));
    case kOpHighC: return rd(s, 0xFF00u + s.c);
    default: return get_r(s, o);
  }
}

[[gnu::always_inline]] inline void write_operand(State& s, Operand o, uint8_t v) {
  switch (o) {
    case kOpAtBc: wr(s, pair(s, 0), v); return;
    case kOpAtDe: wr(s, pair(s, 1), v); return;
    case kOpAtHlInc: wr(s, hl(s), v); set_hl(s, hl(s) + 1u); return;
    case kOpAtHlDec: wr(s, hl(s), v); set_hl(s, hl(s) - 1u); return;
    case kOpAtImm16: wr(s, fetch16(s), v); return;
    case kOpHighImm: wr(s, 0xFF00u + fetch(s), v); return;
    case kOpHighC: wr(s, 0xFF00u + s.c, v); return;
    default: set_r(s, o, v); return;
  }
}

bool taken(const State& s, uint8_t cond) { return cond == kAlways || condition(s, cond); }

// One instruction whose opcode has been fetched: its internal cycles, then
// its operands, accesses and effect, as its descriptor gives them.
void execute(State& s, int op) {
  s.cycles += kInternal[size_t(op)] + s.extra_cycles;
  const Descriptor& d = kDescriptors[size_t(op)];
  switch (d.operation) {
    case kNop: return;
    case kLd8: write_operand(s, d.destination, read_operand(s, d.source)); return;
    case kLd16: set_pair(s, d.arg, fetch16(s)); return;
    case kInc8: set_r(s, d.destination, inc8(s, get_r(s, d.destination))); return;
    case kDec8: set_r(s, d.destination, dec8(s, get_r(s, d.destination))); return;
    case kInc16: set_pair(s, d.arg, pair(s, d.arg) + 1u); return;
    case kDec16: set_pair(s, d.arg, pair(s, d.arg) - 1u); return;
    case kAlu: alu(s, d.arg, read_operand(s, d.source)); return;
    case kAddHl: add_hl(s, pair(s, d.arg)); return;
    case kRotateA:
      s.a = shift(s, d.arg, s.a);
      s.f &= kC;  // the accumulator rotates clear Z
      return;
    case kJr: {
      const uint8_t e = fetch(s);
      if (!taken(s, d.arg)) return;
      if (d.arg != kAlways) s.cycles += kTakenBranch;
      jump_relative(s, e);
      return;
    }
    case kJp: {
      const uint16_t at = fetch16(s);
      if (!taken(s, d.arg)) return;
      if (d.arg != kAlways) s.cycles += kTakenBranch;
      if (at < s.pc) s.loop.back = 1;
      s.pc = at;
      return;
    }
    case kCall: {
      const uint16_t at = fetch16(s);
      if (!taken(s, d.arg)) return;
      if (d.arg != kAlways) s.cycles += kTakenBranch;
      push(s, s.pc);
      s.pc = at;
      return;
    }
    case kRet:
      if (taken(s, d.arg)) s.pc = pop(s);
      return;
    case kReti:
      s.pc = pop(s);
      s.ime1 = s.ime2 = 1;
      return;
    case kRst:
      push(s, s.pc);
      s.pc = (s.rst_base + d.arg) & 0xFFFF;
      return;
    case kPush:
      push(s, d.arg == 3 ? uint32_t(s.a << 8 | to_machine_flags(s.f)) : pair(s, d.arg));
      return;
    case kPop: {
      const uint16_t v = pop(s);
      if (d.arg != 3) {
        set_pair(s, d.arg, v);
        return;
      }
      s.a = uint8_t(v >> 8);
      s.f = from_machine_flags(uint8_t(v));
      return;
    }
    case kHaltOp: halt(s); return;
    case kDiOp: s.ime1 = s.ime2 = 0; return;
    case kEiOp: s.ime1 = s.ime2 = 1; return;
    case kDaa: daa(s); return;
    case kCpl: s.a = uint8_t(~s.a); s.f |= kN | kH; return;
    case kScf: s.f = uint8_t((s.f & kZ) | kC); return;
    case kCcf: s.f = uint8_t((s.f & kZ) | ((s.f & kC) ? 0 : kC)); return;
    case kPrefixOp: execute_cb(s); return;
    case kAddSp: s.sp = sp_offset(s, fetch(s)); return;
    case kLdHlSp: set_hl(s, sp_offset(s, fetch(s))); return;
    case kLdSpHl: s.sp = hl(s); return;
    case kLdImm16Sp: {
      const uint16_t at = fetch16(s);
      wr(s, at, uint8_t(s.sp));
      wr(s, at + 1u, uint8_t(s.sp >> 8));
      return;
    }
    case kJpHl: s.pc = hl(s); return;
  }
}

// One step: an instruction, and after EI or DI the next one at once.
void step(State& s) {
  int op;
  do {
    op = fetch(s);
    execute(s, op);
  } while (op == kEi || op == kDi);
}

void write_stub(State& s, uint32_t at, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) wr(s, at + uint32_t(i), bytes[i]);
}

int lowest_bit(uint32_t bits) {
  for (int i = 0; i < 5; ++i)
    if (bits & (1u << i)) return i;
  return -1;
}

void dispatch_player(State& s) {
  s.ime1 = s.ime2 = 0;
  const bool both = (s.both_request & LR_BOTH_REQUEST) != 0;
  if (s.pending & s.enable_mask & 5) {
    if (both) {
      uint8_t stub[sizeof(kStubA)];
      std::memcpy(stub, kStubA, sizeof(stub));
      stub[2] = uint8_t(s.both_play);
      stub[3] = uint8_t(s.both_play >> 8);
      write_stub(s, LR_STUB_A, stub, sizeof(stub));
      wr(s, LR_STUB_RETI, kRetiByte);
    }
    push(s, s.pc);
    if (both) push(s, LR_STUB_B);
  }
  const int i = lowest_bit(s.pending & s.enable_mask);
  if (i < 0) return;
  if (both && (s.pending & 5)) {
    write_stub(s, LR_STUB_B, kStubB, sizeof(kStubB));
    s.both_request = 0;
  }
  s.pc = s.vectors[i] & 0xFFFF;
  s.pending &= uint8_t(~(1u << i));
}

void dispatch_standard(State& s) {
  s.ime1 = s.ime2 = 0;
  const int i = lowest_bit(s.pending & s.enable_mask);
  if (i < 0) return;
  push(s, s.pc);
  s.pc = 0x40u + 8u * uint32_t(i);
  s.pending &= uint8_t(~(1u << i));
}

void check_interrupts(State& s) {
  if (!s.ime1 || !s.pending) return;
  if (s.halted) {
    s.pc = (s.pc + 1) & 0xFFFF;
    s.halted = 0;
  }
  if (s.interrupt_mode == LR_MODE_PLAYER) dispatch_player(s);
  else dispatch_standard(s);
}

// ---- Events and idle loops -------------------------------------------------------------

// Moves the event list on by `cycles` as gbs_event_advance does; true when
// an event fell due (its callback ran).
bool advance_events(GbsEventList* list, uint32_t cycles) {
  GbsEvent& now = list->entry[0];
  if (now.next == 0) {
    now.due = 0;
    return false;
  }
  const uint32_t first = list->entry[now.next].due;
  if (first == 0 || first > now.due + cycles) {
    now.due += cycles;
    return false;
  }
  gbs_event_advance(list, cycles);
  return true;
}

// Cycles until the first event falls due (UINT64_MAX: none will).
uint64_t until_event(const GbsEventList* list) {
  if (!list) return UINT64_MAX;
  const GbsEvent& now = list->entry[0];
  if (now.next == 0) return UINT64_MAX;
  const uint32_t first = list->entry[now.next].due;
  if (first == 0) return UINT64_MAX;
  return first > now.due ? first - now.due : 0;
}

// gbs_event_remaining for the first pending event.
bool first_event(const GbsEventList* list, uint32_t* out) {
  const int first = list->entry[0].next;
  if (first <= 0 || first >= GBS_EVENT_ENTRIES) return false;
  const GbsEvent& e = list->entry[first];
  if (!(e.flags & GBS_EVENT_LISTED) || e.due == 0) return false;
  *out = e.due > list->entry[0].due ? e.due - list->entry[0].due : 0;
  return true;
}

// A halted processor on a HALT in plain memory: a step would fetch it, move
// back onto it and stay halted, with nothing pending to end the halt.
bool still_halted(const State& s) {
  if (!s.pages || s.pc > 0xFFFF) return false;
  const Lr35902Page& p = s.pages[s.pc >> 12];
  return !p.read_handler && p.read && p.read[s.pc & 0xFFF] == kHalt;
}

constexpr uint8_t kLoopRest = 15;

bool same_record(const State& s, int at) {
  return s.both_request == s.loop.both_request[at] && std::memcmp(&s, s.loop.record[at], LR_RECORD_BYTES) == 0;
}

void start_recording(State& s) {
  Lr35902Loop& w = s.loop;
  w.mode = LR_LOOP_RECORDING;
  w.target = s.pc;
  w.steps = 1;
  w.reads = 0;
  w.page_count = 0;
  w.turn = 0;
  w.spoiled = 0;
  std::memcpy(w.record[0], &s, LR_RECORD_BYTES);
  w.both_request[0] = s.both_request;
  w.pc[0] = uint16_t(s.pc);
}

void give_up(Lr35902Loop& w) {
  w.mode = LR_LOOP_IDLE;
  w.rest = kLoopRest;
}

// A step of the turn being recorded has ended, `cycles` long.
void record_step(State& s, uint32_t cycles) {
  Lr35902Loop& w = s.loop;
  if (w.spoiled) return give_up(w);
  w.turn += cycles;
  if (w.back && s.pc == w.target) {
    w.step_cycles[w.steps] = cycles;
    if (same_record(s, 0)) w.mode = LR_LOOP_FOUND;
    else give_up(w);  // a counting loop
    return;
  }
  if (w.steps == LR_LOOP_STEPS) return give_up(w);
  w.step_cycles[w.steps] = cycles;
  std::memcpy(w.record[w.steps], &s, LR_RECORD_BYTES);
  w.both_request[w.steps] = s.both_request;
  w.pc[w.steps] = uint16_t(s.pc);
  ++w.steps;
}

bool reads_hold(const State& s) {
  const Lr35902Loop& w = s.loop;
  // The pages first: a byte is looked at only in memory still mapped.
  for (int i = 0; i < w.page_count; ++i) {
    const Lr35902Page& p = s.pages[w.page[i]];
    if (p.read_handler || p.read != w.page_memory[i]) return false;
  }
  uint32_t changed = 0;
  for (int i = 0; i < w.reads; ++i) changed |= uint32_t(*w.read_at[i] ^ w.read_value[i]);
  return changed == 0;
}

enum class Pass { kDone, kNoRoom, kElsewhere };

// From step end `at` of the found loop, whose registers the processor has
// and whose bytes hold.
Pass pass_from(State& s, int at, uint32_t cycles) {
  Lr35902Loop& w = s.loop;
  const uint64_t event = until_event(s.events);
  const uint32_t left = cycles - s.cycles;
  const uint32_t limit = uint32_t(std::min<uint64_t>(event, left));
  if (limit == 0) return Pass::kNoRoom;
  uint32_t turns = 0;
  if (limit / 16 > w.turn) {
    turns = (limit - 1) / w.turn;
  } else {
    for (uint32_t c = w.turn; c < limit; c += w.turn) ++turns;
  }
  uint64_t passed = uint64_t(turns) * w.turn;
  int end = at;
  for (;;) {
    const int next = end + 1;
    const uint64_t c = passed + w.step_cycles[next];
    if (c >= event) break;
    passed = c;
    end = next == w.steps ? 0 : next;
    if (c >= left) break;
  }
  if (passed == 0) return Pass::kNoRoom;
  std::memcpy(&s, w.record[end], LR_RECORD_BYTES);
  s.both_request = w.both_request[end];
  s.cycles += uint32_t(passed);
  if (s.events) advance_events(s.events, uint32_t(passed));
  cpu_loop::turns_passed += turns;
  // A run that ends inside the loop leaves the processor on a known step
  // end, where the next run takes up the loop without looking again.
  w.parked = s.cycles >= cycles;
  w.end = uint8_t(end);
  return Pass::kDone;
}

// At a step's end inside the found loop: passes over the steps that end
// before the next event falls due, up to the one that ends the run (the
// run's `cycles`). The step on which an event falls due is left to run.
Pass pass_loop(State& s, uint32_t cycles) {
  Lr35902Loop& w = s.loop;
  int at = -1;
  for (int i = 0; i < w.steps; ++i) {
    if (s.pc == w.pc[i] && same_record(s, i)) {
      at = i;
      break;
    }
  }
  if (at < 0) return Pass::kElsewhere;
  if (!reads_hold(s)) {
    w.mode = LR_LOOP_IDLE;
    return Pass::kElsewhere;
  }
  return pass_from(s, at, cycles);
}

// A step's end that may be in an idle loop: after a backward jump, or
// while a turn is being recorded.
void watch_step(State& s, uint32_t cycles, uint32_t run_cycles) {
  Lr35902Loop& w = s.loop;
  if (w.mode == LR_LOOP_RECORDING) {
    record_step(s, cycles);
  } else if (w.back) {
    if (w.mode == LR_LOOP_FOUND) {
      const Pass pass = pass_loop(s, run_cycles);
      if (pass != Pass::kElsewhere) return;
      w.mode = LR_LOOP_IDLE;
    }
    if (w.rest) --w.rest;
    else start_recording(s);
  }
}

}  // namespace

int lr35902_internal_cycles(int prefix, int opcode) {
  return prefix == kPrefix ? cb_internal(opcode & 0xFF) : kInternal[size_t(opcode & 0xFF)];
}

void lr35902_memory_changed(Lr35902State* state) { state->loop.parked = 0; }

void lr35902_setup(Lr35902State* state) {
  auto* read = state->read;
  auto* write = state->write;
  GbsEventList* events = state->events;
  const Lr35902Page* pages = state->pages;
  std::memset(state, 0, sizeof(*state));
  state->read = read;
  state->write = write;
  state->events = events;
  state->pages = pages;
  state->interrupt_mode = LR_MODE_STANDARD;
  state->access_cycles = 4;
}

uint32_t lr35902_run(Lr35902State* state, uint32_t cycles) {
  State& s = *state;
  Lr35902Loop& w = s.loop;
  const bool watch = s.pages && cpu_loop::enabled;
  s.cycles = 0;
  uint32_t passed = 0;
  // A run that starts inside the found loop passes over it at once.
  if (watch && w.mode == LR_LOOP_FOUND && cycles > 0) {
    const Pass pass = w.parked ? pass_from(s, w.end, cycles) : pass_loop(s, cycles);
    if (pass == Pass::kDone) passed = s.cycles;
  }
  if (s.cycles == 0 && cycles > 0 && s.halted && !s.pending && w.mode != LR_LOOP_RECORDING && still_halted(s)) {
    // Halted past the end of the run: the loop below would fetch the HALT,
    // idle to the end and find nothing due.
    const uint32_t end = std::max<uint32_t>(s.access_cycles + kInternal[kHalt] + s.extra_cycles, cycles);
    uint32_t remaining = 0;
    if (!s.events || !first_event(s.events, &remaining) || remaining > end) {
      if (s.events) advance_events(s.events, end);
      w.parked = 0;
      return end;
    }
  }
  while (s.cycles < cycles) {
    w.parked = 0;
    w.spoiled = 0;
    w.back = 0;
    if (s.halted && !s.pending && still_halted(s)) {
      // The HALT fetched again, as step() runs it.
      s.cycles += s.access_cycles + kInternal[kHalt] + s.extra_cycles;
    } else {
      step(s);
    }
    if (s.halted && !s.pending) {
      // Idle until the next event or the end of the run.
      uint32_t target = cycles, remaining = 0;
      if (s.events && first_event(s.events, &remaining) && passed + remaining <= cycles) target = passed + remaining;
      if (target > s.cycles) s.cycles = target;
      w.spoiled = 1;
    }
    const uint32_t ran = s.cycles - passed;
    if (s.events && advance_events(s.events, ran)) w.spoiled = 1;
    passed = s.cycles;
    check_interrupts(s);
    if (!watch || !(w.back || w.mode == LR_LOOP_RECORDING)) continue;
    if (s.cycles != passed) {
      // A dispatch: its accesses belong to the next step.
      if (w.mode == LR_LOOP_RECORDING) give_up(w);
      continue;
    }
    watch_step(s, ran, cycles);
    passed = s.cycles;
  }
  // The dispatch's own accesses count toward the events too.
  if (s.events && s.cycles > passed) gbs_event_advance(s.events, s.cycles - passed);
  const uint32_t ran = s.cycles;
  s.cycles = 0;
  return ran;
}
