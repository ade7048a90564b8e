// The checksum program alone and as two processors swapped around uneven
// slices, with results worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cpu/kit/h8/harness.h"
#include "tests/cpu/kit/h8/program.h"

namespace {

using namespace h8_test;

struct Sums {
  uint16_t sum;
  uint8_t xors;
  uint32_t rotated;
};

Sums sums_of(const uint8_t* mem) {
  return {static_cast<uint16_t>(mem[0x3000] << 8 | mem[0x3001]), mem[0x3002],
          static_cast<uint32_t>(mem[0x3004]) << 24 | mem[0x3005] << 16 | mem[0x3006] << 8 | mem[0x3007]};
}

// Bytes 1..16: sum 136, XOR 16, and sum of k * 2^(16-k) = 2^17 - 18.
// Bytes 16..1: the same sum and XOR, and sum of (j+1) * 2^j for j < 16 =
// 14 * 2^16 + 2 + 2^16 - 1.
constexpr Sums kAscending = {0x0088, 0x10, 0x0001FFEE};
constexpr Sums kDescending = {0x0088, 0x10, 0x000F0001};

TEST(H8Program, ChecksumAlone) {
  Machine m;
  prepare_checksum(m.mem, 1, 1);
  m.reset();
  EXPECT_EQ(m.run(CHECKSUM_STATES), CHECKSUM_STATES);
  EXPECT_EQ(m.pc(), CHECKSUM_DONE);
  const Sums s = sums_of(m.mem);
  EXPECT_EQ(s.sum, kAscending.sum);
  EXPECT_EQ(s.xors, kAscending.xors);
  EXPECT_EQ(s.rotated, kAscending.rotated);
}

TEST(H8Program, TwoContextsSwappedAroundUnevenSlices) {
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [](Machine& m, int slot) {
    prepare_checksum(m.mem, slot == 0 ? 1 : 16, slot == 0 ? 1 : -1);
    m.reset();
  });
  const int slices[2] = {7, 13};
  const auto cycles = kit_test::run_in_turns(&h8_3002_info, context, slices, kit_test::pc_reaches<h8_context>(CHECKSUM_DONE));
  EXPECT_GE(cycles[0], CHECKSUM_STATES);
  EXPECT_GE(cycles[1], CHECKSUM_STATES);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const Sums want = slot == 0 ? kAscending : kDescending;
    const Sums s = sums_of(memory[slot]);
    EXPECT_EQ(s.sum, want.sum);
    EXPECT_EQ(s.xors, want.xors);
    EXPECT_EQ(s.rotated, want.rotated);
  }
}

}  // namespace
