// The checksum program alone and as two 8085s sharing the core, swapped
// around uneven slices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8085/harness.h"
#include "tests/cpu/kit/i8085/program.h"

namespace {

using namespace i8085_test;

// Runs the checksum program to its end address, once on a lone machine, where the clock count must
// match exactly, and once as two contexts taking turns on the one core. In both cases the word
// left at CHECKSUM_RESULT is compared with the value prepare_checksum returned when it set up that
// memory.
TEST(I8085Program, ChecksumAloneInTheCountedTStates) {
  Machine m;
  const uint16_t want = prepare_checksum(m.ram, 37);
  m.set(I8085_PC, 0x0100);
  EXPECT_EQ(kit_test::step_until_pc(m, I8085_PC, CHECKSUM_DONE), CHECKSUM_T_STATES);
  EXPECT_EQ(m.word(CHECKSUM_RESULT), want);
}

TEST(I8085Program, TwoContextsSwappedAroundUnevenSlices) {
  uint16_t want[2];
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [&](Machine& m, int slot) {
    want[slot] = prepare_checksum(m.ram, slot ? 91 : 13);
    m.set(I8085_PC, 0x0100);
  });
  const int slice[2] = {37, 101};
  const auto cycles = kit_test::run_in_turns(&i8085_info, context, slice, [](const uint8_t* c) {
    return reinterpret_cast<const i8085_context*>(c)->pc.w == CHECKSUM_DONE;
  });
  for (int slot = 0; slot < 2; ++slot) {
    // The result lies low byte first, and each slot is read from its own memory block.
    EXPECT_EQ(static_cast<uint16_t>(memory[slot][CHECKSUM_RESULT] | (memory[slot][CHECKSUM_RESULT + 1] << 8)), want[slot]);
    // Only a lower bound is asked here; the lone run checks the exact count.
    EXPECT_GE(cycles[slot], CHECKSUM_T_STATES);
  }
}

}  // namespace
