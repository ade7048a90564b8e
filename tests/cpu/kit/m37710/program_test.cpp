// The checksum program that switches the M and X widths, alone and as two
// contexts swapped around uneven slices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cpu/kit/m37710/harness.h"
#include "tests/cpu/kit/m37710/program.h"

namespace {

using namespace m37710_test;

// Table 0..63: 16 * 2016 = 32256 = 7E00h; 7E00h ^ 0 = 7E00h; ASL: FC00h, C 0; ADC #0: FC00h.
constexpr uint16_t kSumFrom0 = 0xFC00;
// Table 1..64: 16 * 2080 = 33280 = 8200h; ASL: 0400h, C 1; ADC #0: 0401h.
constexpr uint16_t kSumFrom1 = 0x0401;

TEST(M37710Program, ChecksumAlone) {
  Machine m;
  prepare_program(m.mem, 0);
  m.poke16(PROGRAM_EXPECTED, kSumFrom0);
  for (int i = 0; i < 200 && m.reg(M37710_PC) != PROGRAM_DONE; ++i) m.run(1000);
  EXPECT_EQ(m.peek16(PROGRAM_RESULT), kSumFrom0);
  EXPECT_EQ(m.mem[PROGRAM_VERDICT], 0x01);
}

TEST(M37710Program, TwoContextsSwappedAroundUnevenSlices) {
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(
      context,
      [](Machine& m, int slot) {
        prepare_program(m.mem, static_cast<uint8_t>(slot));
        m.poke16(PROGRAM_EXPECTED, slot ? kSumFrom1 : kSumFrom0);
      },
      nullptr);
  const int slices[2] = {29, 1021};
  kit_test::run_in_turns(m37710_info, context, slices, kit_test::pc_reaches<m37710_context>(PROGRAM_DONE));
  for (int slot = 0; slot < 2; ++slot) {
    const uint8_t* mem = memory[slot];
    EXPECT_EQ(mem[PROGRAM_RESULT] | mem[PROGRAM_RESULT + 1] << 8, slot ? kSumFrom1 : kSumFrom0);
    EXPECT_EQ(mem[PROGRAM_VERDICT], 0x01);
  }
}

}  // namespace
