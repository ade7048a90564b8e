#include "players/nesgb/gb/lr35902.h"

#include <array>
#include <cstring>

#include "players/nesgb/gb/gbs_events.h"

namespace {

using State = Lr35902State;

constexpr uint8_t kZ = LR_FLAG_Z, kH = LR_FLAG_H, kN = LR_FLAG_N, kC = LR_FLAG_C;

constexpr uint8_t kHalt = 0x76, kStop = 0x10, kDi = 0xF3, kEi = 0xFB, kPrefix = 0xCB;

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
constexpr uint8_t kReti = 0xD9;

// ---- Bus -----------------------------------------------------------------------------

uint8_t rd(State& s, uint32_t address) {
  s.cycles += s.access_cycles;
  return s.read(address & 0xFFFF);
}

void wr(State& s, uint32_t address, uint8_t value) {
  s.cycles += s.access_cycles;
  s.write(address & 0xFFFF, value);
}

uint8_t fetch(State& s) {
  const uint8_t v = rd(s, s.pc);
  s.pc = (s.pc + 1) & 0xFFFF;
  return v;
}

uint16_t fetch16(State& s) {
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
uint8_t get_r(State& s, int i) {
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

void set_r(State& s, int i, uint8_t v) {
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

void jump_relative(State& s, uint8_t e) { s.pc = (s.pc + uint32_t(int32_t(int8_t(e)))) & 0xFFFF; }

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

// One instruction whose opcode has been fetched. Returns the opcode (so the
// caller sees EI and DI).
void execute(State& s, int op) {
  s.cycles += kInternal[op] + s.extra_cycles;
  const int y = (op >> 3) & 7;
  const int z = op & 7;
  const int p = (op >> 4) & 3;
  if (op >= 0x40 && op < 0x80) {
    if (op == kHalt) halt(s);
    else set_r(s, y, get_r(s, z));
    return;
  }
  if (op >= 0x80 && op < 0xC0) {
    alu(s, y, get_r(s, z));
    return;
  }
  switch (op) {
    case 0x00: return;
    case 0x01: case 0x11: case 0x21: case 0x31: set_pair(s, p, fetch16(s)); return;
    case 0x02: wr(s, pair(s, 0), s.a); return;
    case 0x12: wr(s, pair(s, 1), s.a); return;
    case 0x22: wr(s, hl(s), s.a); set_hl(s, hl(s) + 1); return;
    case 0x32: wr(s, hl(s), s.a); set_hl(s, hl(s) - 1); return;
    case 0x0A: s.a = rd(s, pair(s, 0)); return;
    case 0x1A: s.a = rd(s, pair(s, 1)); return;
    case 0x2A: s.a = rd(s, hl(s)); set_hl(s, hl(s) + 1); return;
    case 0x3A: s.a = rd(s, hl(s)); set_hl(s, hl(s) - 1); return;
    case 0x03: case 0x13: case 0x23: case 0x33: set_pair(s, p, pair(s, p) + 1u); return;
    case 0x0B: case 0x1B: case 0x2B: case 0x3B: set_pair(s, p, pair(s, p) - 1u); return;
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x34: case 0x3C: {
      const uint8_t v = get_r(s, y);
      set_r(s, y, inc8(s, v));
      return;
    }
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x35: case 0x3D: {
      const uint8_t v = get_r(s, y);
      set_r(s, y, dec8(s, v));
      return;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:
      set_r(s, y, fetch(s));
      return;
    case 0x07: case 0x0F: case 0x17: case 0x1F:
      s.a = shift(s, y, s.a);
      s.f &= kC;  // the accumulator rotates clear Z
      return;
    case 0x08: {
      const uint16_t at = fetch16(s);
      wr(s, at, uint8_t(s.sp));
      wr(s, at + 1u, uint8_t(s.sp >> 8));
      return;
    }
    case 0x09: case 0x19: case 0x29: case 0x39: add_hl(s, pair(s, p)); return;
    case kStop: halt(s); return;
    case 0x18: jump_relative(s, fetch(s)); return;
    case 0x20: case 0x28: case 0x30: case 0x38: {
      const uint8_t e = fetch(s);
      if (condition(s, y - 4)) {
        s.cycles += kTakenBranch;
        jump_relative(s, e);
      }
      return;
    }
    case 0x27: daa(s); return;
    case 0x2F: s.a = uint8_t(~s.a); s.f |= kN | kH; return;
    case 0x37: s.f = uint8_t((s.f & kZ) | kC); return;
    case 0x3F: s.f = uint8_t((s.f & kZ) | ((s.f & kC) ? 0 : kC)); return;
    case 0xC0: case 0xC8: case 0xD0: case 0xD8:
      if (condition(s, y)) s.pc = pop(s);
      return;
    case 0xC9: s.pc = pop(s); return;
    case 0xD9:
      s.pc = pop(s);
      s.ime1 = s.ime2 = 1;
      return;
    case 0xC1: case 0xD1: case 0xE1: {
      set_pair(s, p, pop(s));
      return;
    }
    case 0xF1: {
      const uint16_t v = pop(s);
      s.a = uint8_t(v >> 8);
      s.f = from_machine_flags(uint8_t(v));
      return;
    }
    case 0xC5: case 0xD5: case 0xE5: push(s, pair(s, p)); return;
    case 0xF5: push(s, uint32_t(s.a << 8 | to_machine_flags(s.f))); return;
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: {
      const uint16_t at = fetch16(s);
      if (condition(s, y)) {
        s.cycles += kTakenBranch;
        s.pc = at;
      }
      return;
    }
    case 0xC3: s.pc = fetch16(s); return;
    case 0xE9: s.pc = hl(s); return;
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: {
      const uint16_t at = fetch16(s);
      if (condition(s, y)) {
        s.cycles += kTakenBranch;
        push(s, s.pc);
        s.pc = at;
      }
      return;
    }
    case 0xCD: {
      const uint16_t at = fetch16(s);
      push(s, s.pc);
      s.pc = at;
      return;
    }
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
      alu(s, y, fetch(s));
      return;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
      push(s, s.pc);
      s.pc = (s.rst_base + uint32_t(y * 8)) & 0xFFFF;
      return;
    case kPrefix: execute_cb(s); return;
    case 0xE0: wr(s, 0xFF00u + fetch(s), s.a); return;
    case 0xF0: s.a = rd(s, 0xFF00u + fetch(s)); return;
    case 0xE2: wr(s, 0xFF00u + s.c, s.a); return;
    case 0xF2: s.a = rd(s, 0xFF00u + s.c); return;
    case 0xE8: s.sp = sp_offset(s, fetch(s)); return;
    case 0xF8: set_hl(s, sp_offset(s, fetch(s))); return;
    case 0xF9: s.sp = hl(s); return;
    case 0xEA: wr(s, fetch16(s), s.a); return;
    case 0xFA: s.a = rd(s, fetch16(s)); return;
    case kDi: s.ime1 = s.ime2 = 0; return;
    case kEi: s.ime1 = s.ime2 = 1; return;
    default: return;  // the eleven unused opcodes do nothing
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
      wr(s, LR_STUB_RETI, kReti);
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

}  // namespace

int lr35902_internal_cycles(int prefix, int opcode) {
  return prefix == kPrefix ? cb_internal(opcode & 0xFF) : kInternal[size_t(opcode & 0xFF)];
}

void lr35902_setup(Lr35902State* state) {
  auto* read = state->read;
  auto* write = state->write;
  GbsEventList* events = state->events;
  std::memset(state, 0, sizeof(*state));
  state->read = read;
  state->write = write;
  state->events = events;
  state->interrupt_mode = LR_MODE_STANDARD;
  state->access_cycles = 4;
}

uint32_t lr35902_run(Lr35902State* state, uint32_t cycles) {
  State& s = *state;
  s.cycles = 0;
  uint32_t passed = 0;
  while (s.cycles < cycles) {
    step(s);
    if (s.halted && !s.pending) {
      // Idle until the next event or the end of the run.
      uint32_t target = cycles, remaining = 0;
      if (s.events && gbs_event_remaining(s.events, 0, &remaining) && passed + remaining <= cycles)
        target = passed + remaining;
      if (target > s.cycles) s.cycles = target;
    }
    if (s.events) gbs_event_advance(s.events, s.cycles - passed);
    passed = s.cycles;
    check_interrupts(s);
  }
  // The dispatch's own accesses count toward the events too.
  if (s.events && s.cycles > passed) gbs_event_advance(s.events, s.cycles - passed);
  const uint32_t ran = s.cycles;
  s.cycles = 0;
  return ran;
}
