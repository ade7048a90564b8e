// The hand-assembled checksum program on one 8039, and on two whose
// contexts are swapped around uneven slices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8039/harness.h"
#include "tests/cpu/kit/i8039/program.h"

namespace {

using namespace i8039_test;

uint16_t sum_in(const uint8_t* ram, int at) { return static_cast<uint16_t>(ram[at] | (ram[at + 1] << 8)); }

TEST(I8039Program, ChecksumWorkedOutByHand) {
  Machine m;
  // Seed 1: the bytes 7..38, none with bit 7, so rotating doubles them:
  // 2 x (7 + ... + 38) = 2 x 720 = 1440 a pass, 4320 = 0x10E0 for three.
  EXPECT_EQ(prepare_checksum(m.rom, 1), 0x10E0);
  EXPECT_EQ(kit_test::step_until_pc(m, I8039_PC, CHECKSUM_DONE), CHECKSUM_CYCLES);
  const i8039_context c = m.context();
  EXPECT_EQ(sum_in(c.ram, CHECKSUM_SUM), 0x10E0);
  EXPECT_EQ(sum_in(c.ram, CHECKSUM_COPY), 0x10E0);
  EXPECT_EQ(c.psw & 0x17, 0);  // bank 0 again, stack empty
}

TEST(I8039Program, TwoContextsSwappedAroundUnevenSlicesRunAsEachAlone) {
  const uint8_t seeds[2] = {5, 0x93};
  uint16_t expected[2];
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [&](Machine& m, int slot) { expected[slot] = prepare_checksum(m.rom, seeds[slot]); });
  ASSERT_NE(expected[0], expected[1]);

  const int slice[2] = {37, 23};
  const auto at_end = [](const uint8_t* c) { return reinterpret_cast<const i8039_context*>(c)->pc == CHECKSUM_DONE; };
  const auto cycles = kit_test::run_in_turns(&i8039_info, context, slice, at_end);
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_TRUE(at_end(context[slot].data())) << slot;
    const auto* c = reinterpret_cast<const i8039_context*>(context[slot].data());
    EXPECT_EQ(sum_in(c->ram, CHECKSUM_SUM), expected[slot]) << slot;
    EXPECT_EQ(sum_in(c->ram, CHECKSUM_COPY), expected[slot]) << slot;
    EXPECT_GE(cycles[slot], CHECKSUM_CYCLES) << slot;
    EXPECT_LT(cycles[slot], CHECKSUM_CYCLES + slice[slot] + 2) << slot;
  }
}

}  // namespace
