// Busy-loop skips: a sound program that waits in a jump to itself, a NOP
// (or EI) or LD SP,nn followed by a jump back to it, or a DEC rr / LD A,r /
// OR r / JR NZ delay loop gets the time of those passes in one step. The
// bytes are looked at through the page bases as the fetches would see them,
// without charging cycles or touching R; the refresh counter advances as the
// skipped fetches would have advanced it.
#include <algorithm>

#include "cpu/cores/z180/internal.h"

namespace {

constexpr uint8_t kNop = 0x00;
constexpr uint8_t kEi = 0xFB;
constexpr uint8_t kLdSpNn = 0x31;
constexpr uint8_t kJrNz = 0x20;
constexpr uint8_t kJpNz = 0xC2;
constexpr uint8_t kBackToDec = 0xFB;  // JR NZ,-5 from the end of the test to the DEC

void add_refresh(int32_t n) { z180_ctx.r = static_cast<uint8_t>(z180_ctx.r + n); }

}  // namespace

void z180_jump_skip(uint16_t jump, uint8_t opcode) {
  if (z180_after_ei) return;  // an interrupt is about to be accepted
  const uint16_t target = z180_ctx.pc.w;
  const int32_t k = z180_cycles[Z180_TABLE_OP][opcode];
  int32_t& left = z180_cycles_left;
  if (target == jump) {
    // The jump repeats until the call ends; the rest of a pass stays.
    if (left > 0 && k > 0) {
      add_refresh(left / k);
      left %= k;
    }
    return;
  }
  int32_t p;
  const uint8_t first = z180_peek_opcode(target);
  const uint8_t* op_cycles = z180_cycles[Z180_TABLE_OP];
  if (target == static_cast<uint16_t>(jump - 1) && (first == kNop || first == kEi)) p = op_cycles[kNop];
  else if (target == static_cast<uint16_t>(jump - 3) && first == kLdSpNn) p = op_cycles[kLdSpNn];
  else return;
  // Two instructions a pass; the pass that the call's end cuts runs normally.
  if (left - p > 0 && p + k > 0) {
    const int32_t passes = (left - p) / (p + k);
    add_refresh(2 * passes);
    left -= (p + k) * passes;
  }
}

// The loop DEC rr; LD A,hi; OR lo; JR NZ,-5 (or JP NZ back to the DEC, or the
// test with the bytes the other way round). Each skipped pass costs the
// test and the jump; the DEC that opened the skip has been charged. The test
// and jump of the last pass then run as ordinary instructions, so A and F
// end as the loop leaves them.
void z180_counted_loop_skip(int pair) {
  z180_context& c = z180_ctx;
  z180_cell& rr = pair == 0 ? c.bc : pair == 1 ? c.de : c.hl;
  const uint16_t q = c.pc.w;
  if (rr.w < 2 || q > 0xFFFB) return;

  const auto load = static_cast<uint8_t>(0x78 + 2 * pair);  // LD A,B / LD A,D / LD A,H
  const auto test = static_cast<uint8_t>(0xB1 + 2 * pair);  // OR C / OR E / OR L
  const uint8_t b0 = z180_peek_opcode(q);
  const uint8_t b1 = z180_peek_opcode(static_cast<uint16_t>(q + 1));
  const bool tests_rr = (b0 == load && b1 == test) || (b0 == load + 1 && b1 == test - 1);
  if (!tests_rr) return;

  const uint8_t jump = z180_peek_opcode(static_cast<uint16_t>(q + 2));
  bool closes = false;
  if (jump == kJrNz) {
    closes = z180_peek_arg(static_cast<uint16_t>(q + 3)) == kBackToDec;
  } else if (jump == kJpNz) {
    const unsigned to = z180_peek_arg(static_cast<uint16_t>(q + 3)) | (z180_peek_arg(static_cast<uint16_t>(q + 4)) << 8);
    closes = to == static_cast<uint16_t>(q - 1);
  }
  if (!closes) return;
  const uint8_t* op_cycles = z180_cycles[Z180_TABLE_OP];
  const int32_t cost = op_cycles[load] + op_cycles[test] + op_cycles[jump] + z180_cycles[Z180_TABLE_EX][jump];

  int32_t& left = z180_cycles_left;
  if (left <= cost) return;
  if (cost <= 0) {
    rr.w = 0;  // passes that cost nothing run out the count at once
    return;
  }
  // Passes run while more than one pass's cost is left.
  const int32_t passes = std::min<int32_t>(rr.w, (left - 1) / cost);
  rr.w = static_cast<uint16_t>(rr.w - passes);
  add_refresh(4 * passes);
  left -= cost * passes;
}
