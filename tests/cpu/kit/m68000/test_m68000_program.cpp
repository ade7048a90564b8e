// The hand-assembled checksum program gives the same results run alone and
// run in small slices on two processors that swap contexts.
#include <array>

#include "tests/cpu/kit/m68000/checksum_program.h"
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

using namespace m68k_test;

// Vector 32 belongs to TRAP #0, so the handler's address goes to 32 * 4 = 0x80.
void load_program(M68kBoard& b, uint32_t seed) {
  uint32_t a = kProgramStart;
  for (uint16_t w : kProgram) {
    b.w16(a, w);
    a += 2;
  }
  a = kTrapHandler;
  for (uint16_t w : kTrap) {
    b.w16(a, w);
    a += 2;
  }
  b.w32(32 * 4, kTrapHandler);
  b.w32(kSeedAddress, seed);
  b.set_reg(M68K_REG_PC, kProgramStart);
}

struct Outcome {
  std::array<uint32_t, 4> sums;
  std::array<uint32_t, 16> regs;
  uint32_t sr;
};

Outcome outcome(const M68kBoard& b) {
  Outcome o{};
  for (int i = 0; i < 4; ++i) o.sums[static_cast<size_t>(i)] = b.r32(kResultAddress + 4 * i);
  for (int i = 0; i < 8; ++i) {
    o.regs[static_cast<size_t>(i)] = b.d(i);
    o.regs[static_cast<size_t>(8 + i)] = b.a(i);
  }
  o.sr = b.sr();
  return o;
}

void expect_same(const Outcome& x, const Outcome& y) {
  EXPECT_EQ(x.sums, y.sums);
  EXPECT_EQ(x.regs, y.regs);
  EXPECT_EQ(x.sr, y.sr);
}

// Recomputes the program's generator, which keeps 16 bits of state: seed 0x1234 gives 4660 * 25173
// + 13849, whose low word is 0x295D. ASSERT_EQ leaves only this helper at the first wrong word.
void expect_buffer_from_generator(const M68kBoard& b, uint32_t seed) {
  uint32_t x = seed;
  for (uint32_t i = 0; i < 256; ++i) {
    x = (x & 0xFFFF) * 25173u + 13849u;
    ASSERT_EQ(b.r16(kBuffer + 2 * i), x & 0xFFFF) << "word " << i;
  }
}

Outcome run_alone(uint32_t seed) {
  M68kBoard b;
  load_program(b, seed);
  // The cap of 100 calls makes a program that never sets its flag fail the checks below instead of
  // hanging.
  for (int i = 0; i < 100 && b.r16(kDoneFlag) == 0; ++i) b.execute(10000);
  EXPECT_EQ(b.r16(kDoneFlag), 1u);
  EXPECT_EQ(b.pc(), kSpinAddress);
  expect_buffer_from_generator(b, seed);
  return outcome(b);
}

TEST(M68000Program, ChecksumsAreTheSameWithContextSwaps) {
  const uint32_t seeds[2] = {0x1234, 0xBEEF};
  const Outcome alone[2] = {run_alone(seeds[0]), run_alone(seeds[1])};
  // With equal sums, a run that mixed up the two contexts could still pass.
  EXPECT_NE(alone[0].sums, alone[1].sums);

  // Two processors of one board, each with its own slot and memory.
  M68kBoard first(m68000_info, 0);
  load_program(first, seeds[0]);
  m68k_context ctx[2];
  ctx[0] = first.context();
  M68kBoard second(m68000_info, 1);
  load_program(second, seeds[1]);
  ctx[1] = second.context();
  M68kBoard* boards[2] = {&first, &second};
  const int slices[2] = {37, 53};
  for (int round = 0; round < 20000; ++round) {
    if (first.r16(kDoneFlag) && second.r16(kDoneFlag)) break;
    // Select the slot, restore its context, run, then save. Without the save, the next load would
    // rewind the registers while memory kept its changes.
    for (int i = 0; i < 2; ++i) {
      cpumem_select_cpu(i);
      boards[i]->load(ctx[i]);
      boards[i]->execute(slices[i]);
      ctx[i] = boards[i]->context();
    }
  }
  // Each context must be loaded again before its registers are read, since the loop's last load
  // may belong to the other processor.
  for (int i = 0; i < 2; ++i) {
    cpumem_select_cpu(i);
    boards[i]->load(ctx[i]);
    EXPECT_EQ(boards[i]->r16(kDoneFlag), 1u);
    expect_same(outcome(*boards[i]), alone[i]);
  }
  cpumem_select_cpu(0);
}

}  // namespace
