// The hand-assembled checksum program on each 6800-family processor, and on
// two HD63701 contexts swapped around uneven slices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6800/harness.h"
#include "tests/cpu/kit/m6800/program.h"

namespace {

using namespace m6800_test;

TEST(M6800Program, ChecksumWorkedOutByHandOnEachProcessor) {
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Machine m(v.info);
    // Seed 1: the bytes 7..70, none with bit 7, so rotating doubles them:
    // 2 x (7 + ... + 70) = 2 x 2464 = 4928 a pass, 14784 = 0x39C0 for three.
    ASSERT_EQ(prepare_checksum(m.mem, 1), 0x39C0);
    // The reset comes after the load because it takes the start address from the vector that
    // prepare_checksum writes at 0xFFFE.
    m.reset();
    EXPECT_EQ(kit_test::step_until_pc(m, M6800_PC, CHECKSUM_DONE), CHECKSUM_CYCLES[v.timing]);
    EXPECT_EQ(m.peek16(CHECKSUM_SUM), 0x39C0);
    // Every PSHB and BSR is matched by a PULB and RTS, so S ends where LDS put it.
    EXPECT_EQ(m.reg(M6800_S), 0x0EFF);
  }
}

TEST(M6800Program, TwoContextsSwappedAroundUnevenSlicesRunAsEachAlone) {
  for (cpu_info_fn info : {&hd63701_info, &m6800_info}) {
    const int timing = info == &hd63701_info ? 2 : 0;
    const uint8_t seeds[2] = {3, 0xB7};
    uint16_t expected[2];
    std::vector<uint8_t> context[2];
    for (int slot = 0; slot < 2; ++slot) {
      Machine m(info, slot);
      expected[slot] = prepare_checksum(m.mem, seeds[slot]);
      m.reset();
      context[slot] = m.save_context();
    }
    // With equal sums, a slot that worked on the other's memory could still pass.
    ASSERT_NE(expected[0], expected[1]);

    const int slice[2] = {41, 29};
    // The closing BRA branches to itself, so a finished program still shows this pc when its slice
    // ends.
    const auto at_end = [](const uint8_t* c) { return reinterpret_cast<const m6800_context*>(c)->pc == CHECKSUM_DONE; };
    const auto cycles = kit_test::run_in_turns(info, context, slice, at_end);
    for (int slot = 0; slot < 2; ++slot) {
      ASSERT_TRUE(at_end(context[slot].data())) << slot;
      const uint8_t* mem = memory[slot];
      EXPECT_EQ((mem[CHECKSUM_SUM] << 8) | mem[CHECKSUM_SUM + 1], expected[slot]) << slot;
      // The end is noticed only between slices, so the count may overrun by a slice and its last
      // instruction: for HD63701 slot 0, 9085 up to 9085 + 41 + 12 = 9138, exclusive.
      EXPECT_GE(cycles[slot], CHECKSUM_CYCLES[timing]) << slot;
      EXPECT_LT(cycles[slot], CHECKSUM_CYCLES[timing] + slice[slot] + 12) << slot;
    }
  }
}

}  // namespace
