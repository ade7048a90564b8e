// The checksum program alone and as two TLCS-90s sharing the core, swapped
// around uneven slices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/tlcs90/harness.h"
#include "tests/cpu/kit/tlcs90/program.h"

namespace {

using namespace t90_test;

TEST(T90Program, ChecksumAloneInTheCountedTStates) {
  Machine m;
  const uint16_t want = prepare_checksum(m.ram, 37);
  m.set(T90_PC, 0x0100);
  // This is 16 + 3968 - 4 + 14 = 3994 states, an exact match because stepping stops as PC reaches
  // 0116h, before the JR there adds its own.
  EXPECT_EQ(kit_test::step_until_pc(m, T90_PC, CHECKSUM_DONE), CHECKSUM_STATES);
  EXPECT_EQ(m.word(CHECKSUM_RESULT), want);
}

TEST(T90Program, TwoContextsSwappedAroundUnevenSlices) {
  uint16_t want[2];
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [&](Machine& m, int slot) {
    want[slot] = prepare_checksum(m.ram, slot ? 91 : 13);
    m.set(T90_PC, 0x0100);
  });
  const int slice[2] = {37, 101};
  const auto cycles = kit_test::run_in_turns(&tmp90840_info, context, slice, [](const uint8_t* c) {
    // The JR at 0116h jumps to itself, so PC still reads 0116h however late in a slice the check
    // comes.
    return reinterpret_cast<const t90_context*>(c)->pc.w == CHECKSUM_DONE;
  });
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(static_cast<uint16_t>(memory[slot][CHECKSUM_RESULT] | (memory[slot][CHECKSUM_RESULT + 1] << 8)), want[slot]);
    // Only a lower bound holds here, since a slice that reaches the end goes on spending states in
    // the JR loop.
    EXPECT_GE(cycles[slot], CHECKSUM_STATES);
  }
}

}  // namespace
