// Polling loops (cpu/kit/loop_watch.h): at a taken jump back, the watch's
// whole turns pass at once, in the running slice or, in a call of several
// slices (Z80_INFO_SLICES), over the ends of the later ones.
//
// A slice ends after the instruction that empties it and the next starts
// with a whole slice, so where the turns of a loop meet the ends depends on
// the cycles of each instruction of a turn. Those are known when the loop is
// straight-line code that only reads and compares: the instructions from the
// loop's head to the jump back, each one that cannot jump, write, reach a
// port or the refresh counter, or open an interrupt window, charged from the
// cycle tables as the dispatch charges them. The turns then pass slice by
// slice up to the last turn that ends before the call's last slice does;
// the instructions run that one and the rest of the slice.
#include <cstdint>
#include <cstring>

#include "cpu/kit/z80/internal.h"

namespace z80 {

cpu_loop::Watch<LoopState> loop;
Slices slices;

namespace {

// One instruction of a loop's turn: its bytes, cycles and M1 cycles (length
// 0: not one a straight-line polling loop has).
struct Step {
  int length = 0;
  int cycles = 0;
  int m1 = 0;
};

// The reads and compares a polling loop is made of.
Step plain_step(uint16_t pc) {
  const auto opcode = [pc](int i) { return cpumem_fetch_opcode8(static_cast<uint16_t>(pc + i)); };
  const auto operand = [pc](int i) { return cpumem_fetch_arg8(static_cast<uint16_t>(pc + i)); };
  const uint8_t op = opcode(0);
  const int base = cycles[Z80_TABLE_OP][op];
  const int y = (op >> 3) & 7;
  if (op >= 0x40 && op <= 0xBF) {
    if (op >= 0x70 && op <= 0x77) return {};  // LD (HL),r and HALT
    return {1, base, 1};                       // LD r,r' / LD r,(HL) / ALU A,r
  }
  if ((op & 0xC7) == 0x06) return y == 6 ? Step{} : Step{2, base, 1};        // LD r,n
  if ((op & 0xC7) == 0xC6) return {2, base, 1};                              // ALU A,n
  if ((op & 0xC6) == 0x04) return y == 6 ? Step{} : Step{1, base, 1};        // INC r / DEC r
  if ((op & 0xC7) == 0x03) return {1, base, 1};                              // INC rr / DEC rr
  if ((op & 0xCF) == 0x01) return {3, base, 1};                              // LD rr,nn
  switch (op) {
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1F: case 0x27: case 0x2F: case 0x37: case 0x3F:
    case 0x08: case 0xD9: case 0xEB: case 0x0A: case 0x1A:
      return {1, base, 1};
    case 0x2A: case 0x3A: return {3, base, 1};  // LD HL,(nn) / LD A,(nn)
    case 0xCB: {
      const uint8_t op2 = opcode(1);
      if ((op2 & 0xC0) != 0x40) return {};  // BIT b,r / BIT b,(HL) only
      return {2, base + cycles[Z80_TABLE_CB][op2], 2};
    }
    case 0xDD:
    case 0xFD: {
      const uint8_t op2 = opcode(1);
      const int xy = base + cycles[Z80_TABLE_XY][op2];
      if ((op2 & 0xC7) == 0x46 && op2 != 0x76) return {3, xy, 2};  // LD r,(IX+d)
      if ((op2 & 0xC7) == 0x86) return {3, xy, 2};                 // ALU A,(IX+d)
      if (op2 == 0x21 || op2 == 0x2A) return {4, xy, 2};           // LD IX,nn / LD IX,(nn)
      if (op2 == 0xCB && (operand(3) & 0xC0) == 0x40)              // BIT b,(IX+d)
        return {4, xy + cycles[Z80_TABLE_XYCB][operand(3)], 2};
      return {};
    }
    default: return {};
  }
}

// The jump back at `pc`, taken: JR, JR cc or JP cc (0 length: another).
Step jump_back(uint16_t pc) {
  const uint8_t op = cpumem_fetch_opcode8(pc);
  const int base = cycles[Z80_TABLE_OP][op];
  if (op == 0x18) return {2, base, 1};
  if ((op & 0xE7) == 0x20) return {2, base + cycles[Z80_TABLE_EX][op], 1};
  if ((op & 0xC7) == 0xC2) return {3, base, 1};
  return {};
}

// The cycles of each instruction of a turn from `head` to the jump at
// `jump`, or none when the turn is not such straight-line code.
struct Profile {
  static constexpr int kMax = 16;
  int cycles[kMax] = {};
  int count = 0;
  int total = 0;
  int m1 = 0;
  bool add(const Step& s) {
    if (s.length == 0 || count == kMax) return false;
    cycles[count++] = s.cycles;
    total += s.cycles;
    m1 += s.m1;
    return true;
  }
};

bool profile_of(uint16_t head, uint16_t jump, Profile& p) {
  for (uint16_t pc = head; pc != jump;) {
    const Step s = plain_step(pc);
    if (!p.add(s)) return false;
    pc = static_cast<uint16_t>(pc + s.length);
  }
  return p.add(jump_back(jump));
}

// From this visit of the loop's head (the jump's cycles charged), over the
// ends of the call's later slices. False when the turn is not straight-line
// code with the cycles and M1 cycles the watch measured.
bool pass_over_slices(uint16_t head, const cpu_loop::Turns& turn) {
  Profile p;
  if (slices.length <= 0 || !profile_of(head, ctx.prev_pc, p) || p.total != turn.cycles ||
      static_cast<uint8_t>(p.m1) != static_cast<uint8_t>(turn.counter_step))
    return false;
  const int64_t length = slices.length, period = turn.cycles;
  // Where a visit of the head last stood: the count in its slice, the
  // slices still to start, what the slices passed over ran, the turns.
  struct At {
    int64_t icount;
    int32_t left;
    int64_t run;
    int64_t turns;
  };
  At now{ctx.icount, slices.left, 0, 0};
  At land = now;
  for (;;) {
    if (now.icount <= 0) {  // the slice ends with the jump
      if (now.left == 0) break;
      now.run += length - now.icount;
      --now.left;
      now.icount = length;
    }
    const int64_t whole = (now.icount - 1) / period;
    now.icount -= whole * period;
    now.turns += whole;
    land = now;
    if (now.left == 0) break;  // the instructions end the last slice
    // One turn over the slice's end: it must not end the call inside it.
    bool fits = true;
    for (int i = 0; i < p.count && fits; ++i) {
      now.icount -= p.cycles[i];
      if (now.icount > 0 || i + 1 == p.count) continue;
      if (now.left == 0) {
        fits = false;
      } else {
        now.run += length - now.icount;
        --now.left;
        now.icount = length;
      }
    }
    if (!fits) break;
    ++now.turns;
  }
  ctx.icount = static_cast<int32_t>(land.icount);
  ctx.r = static_cast<uint8_t>(ctx.r + static_cast<uint64_t>(land.turns) * turn.counter_step);
  ctx.total_cycles += static_cast<uint64_t>(land.run);
  slices.left = land.left;
  slices.passed_run += land.run;
  loop.rearm(ctx.icount, ctx.r);
  loop.set_later_cycles(int64_t{slices.left} * length);
  cpu_loop::turns_passed += static_cast<uint64_t>(land.turns) - static_cast<uint64_t>(turn.count);
  return true;
}

}  // namespace

void pass_loop_turns(uint16_t target) {
  const cpu_loop::Turns turns = loop.back_branch(
      target, ctx.icount,
      [] {
        LoopState s;
        std::memcpy(s.below_r, &ctx, sizeof s.below_r);
        std::memcpy(s.above_r, &ctx.r7, sizeof s.above_r);
        return s;
      },
      ctx.r);
  if (turns.cycles <= 0) return;
  if (slices.left > 0 && pass_over_slices(target, turns)) return;
  ctx.icount -= turns.count * turns.cycles;
  ctx.r = static_cast<uint8_t>(ctx.r + static_cast<uint32_t>(turns.count) * turns.counter_step);
}

}  // namespace z80
