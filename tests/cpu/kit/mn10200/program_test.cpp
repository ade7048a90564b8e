// The checksum program alone and as two processors swapped around uneven
// slices, with results worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cpu/kit/mn10200/harness.h"
#include "tests/cpu/kit/mn10200/program.h"

namespace {

using namespace mn10200_test;

// Words 0x8000 + i: the 16-bit sum is 0x0078 (D0, from sign-extended words,
// is 16 * 0xFF8000 + 120 = 0xF80078 in 24 bits); the double-and-add is
// 0x8000 * (2^16 - 1) + (sum of i * 2^(15-i)) = 0x7FFF8000 + 0xFFEF, 0x007FEF
// in 24 bits.
// Words 0x100 * (i + 1): sum 0x8800, double-and-add 0x100 * (2^17 - 18) =
// 0x1FFEE00, 0xFFEE00 in 24 bits.
struct Sums {
  uint32_t sum16, rotated24;
};
constexpr Sums kFirst = {0x0078, 0x007FEF};
constexpr Sums kSecond = {0x8800, 0xFFEE00};

TEST(MN10200Program, ChecksumAlone) {
  Machine m;
  prepare_checksum(m.code, m.mem, 0x8000, 1);
  EXPECT_EQ(m.run(CHECKSUM_CYCLES), CHECKSUM_CYCLES);
  EXPECT_EQ(m.pc(), CHECKSUM_DONE);
  EXPECT_EQ(m.d(0), 0xF80078u);
  EXPECT_EQ(m.ram16(0x400040), kFirst.sum16);
  EXPECT_EQ(m.ram24(0x400044), kFirst.rotated24);
}

TEST(MN10200Program, TwoContextsSwappedAroundUnevenSlices) {
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [](Machine& m, int slot) {
    prepare_checksum(m.code, m.mem, slot == 0 ? 0x8000 : 0x100, slot == 0 ? 1 : 0x100);
  });
  const int slices[2] = {5, 11};
  const auto cycles =
      kit_test::run_in_turns(&mn10200_info, context, slices, kit_test::pc_reaches<mn10200_context>(CHECKSUM_DONE));
  EXPECT_GE(cycles[0], CHECKSUM_CYCLES);
  EXPECT_GE(cycles[1], CHECKSUM_CYCLES);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const Sums want = slot == 0 ? kFirst : kSecond;
    const uint8_t* r = ram[slot];
    EXPECT_EQ(static_cast<uint32_t>(r[0x40] | r[0x41] << 8), want.sum16);
    EXPECT_EQ(static_cast<uint32_t>(r[0x44] | r[0x45] << 8 | r[0x46] << 16), want.rotated24);
  }
}

}  // namespace
