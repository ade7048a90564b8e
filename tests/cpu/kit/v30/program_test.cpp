// The checksum program on the V30 and the V25, alone and as two contexts
// swapped around uneven slices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cpu/kit/v30/harness.h"
#include "tests/cpu/kit/v30/program.h"

namespace {

using namespace v30_test;

// Table 0..63: 16 * 3 * 2016 = 96768 = 1:7A00h; 7A00h ^ 1 = 7A01h; ROL 4 = A017h.
constexpr uint16_t kSumFrom0 = 0xA017;
// Table 1..64: 16 * 3 * 2080 = 99840 = 1:8600h; 8601h; ROL 4 = 6018h.
constexpr uint16_t kSumFrom1 = 0x6018;

// The expected word must be in place before the run, since the program itself compares its folded
// sum with it to choose the verdict.
void prepare(const Machine& m, uint8_t offset, uint16_t expected) {
  prepare_program(m.mem, CODE, offset);
  m.poke16(PROGRAM_EXPECTED, expected);
}

TEST(V30Program, ChecksumOnTheV30AndTheV25) {
  for (cpu_info_fn info : {&v30_info, &v25_info, &v20_info, &v33_info, &v35_info}) {
    Machine m(info);
    prepare(m, 0, kSumFrom0);
    // The program ends in a branch to itself, not a HALT, so the PC shows completion; the cap of
    // 200 runs keeps a program that never gets there from hanging the test.
    for (int i = 0; i < 200 && m.reg(V30_PC) != PROGRAM_DONE; ++i) m.run(1000);
    EXPECT_EQ(m.peek16(PROGRAM_RESULT), kSumFrom0);
    EXPECT_EQ(m.mem[PROGRAM_VERDICT], 0x01);
  }
}

TEST(V30Program, TwoContextsSwappedAroundUnevenSlices) {
  for (cpu_info_fn info : {&v30_info, &v25_info}) {
    std::vector<uint8_t> context[2];
    // The slot number doubles as the table offset, so the two sums differ (A017h and 6018h) and
    // state leaking between contexts would show.
    kit_test::save_each_slot<Machine>(
        context, [](Machine& m, int slot) { prepare(m, static_cast<uint8_t>(slot), slot ? kSumFrom1 : kSumFrom0); }, info,
        nullptr);
    const int slices[2] = {37, 1013};
    kit_test::run_in_turns(info, context, slices, kit_test::pc_reaches<v30_context>(PROGRAM_DONE));
    for (int slot = 0; slot < 2; ++slot) {
      const uint8_t* mem = memory[slot];
      // Low byte first: 17h | A0h << 8 = A017h for slot 0.
      EXPECT_EQ(mem[PROGRAM_RESULT] | mem[PROGRAM_RESULT + 1] << 8, slot ? kSumFrom1 : kSumFrom0);
      EXPECT_EQ(mem[PROGRAM_VERDICT], 0x01);
    }
  }
}

}  // namespace
