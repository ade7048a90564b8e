// The self-checking program on one processor, and on two instances of one
// core whose contexts are swapped around every slice.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6809/harness.h"
#include "tests/cpu/kit/m6809/program.h"

namespace {

using namespace m6809_test;

struct Outcome {
  uint8_t result;
  int64_t u, d, s;
  int cycles_to_done;
};

// Runs one instance alone, a few cycles at a time, until it reaches the end loop.
Outcome run_alone(cpu_info_fn info, uint8_t seed) {
  Machine m(info, 0);
  prepare_program(m.mem, seed);
  m.reset();
  int cycles = 0;
  while (m.reg(M6809_PC) != PROGRAM_DONE && cycles < 1'000'000) cycles += m.step();
  return {m.mem[PROGRAM_RESULT], m.reg(M6809_U), (m.reg(M6809_A) << 8) | m.reg(M6809_B), m.reg(M6809_S), cycles};
}

TEST(M6809Program, ChecksItselfOnOneProcessor) {
  for (uint8_t seed : {1, 5, 0xA3}) {
    const Outcome o = run_alone(&m6809_info, seed);
    EXPECT_EQ(o.result, 0x01) << int(seed);
    EXPECT_EQ(o.s, 0x0F00);
  }
}

TEST(M6809Program, RunsTheSameOnTheHd6309InEmulationMode) {
  const Outcome a = run_alone(&m6809_info, 5);
  const Outcome b = run_alone(&hd6309_info, 5);
  EXPECT_EQ(b.result, 0x01);
  EXPECT_EQ(b.u, a.u);
  EXPECT_EQ(b.cycles_to_done, a.cycles_to_done);
}

TEST(M6809Program, TwoInstancesWithContextSwapsRunAsEachAlone) {
  const Outcome alone[2] = {run_alone(&m6809_info, 3), run_alone(&m6809_info, 11)};

  const auto size = static_cast<size_t>(cpu_get_int(&m6809_info, CPU_INFO_CONTEXT_SIZE));
  std::vector<uint8_t> context[2] = {std::vector<uint8_t>(size), std::vector<uint8_t>(size)};
  for (int slot = 0; slot < 2; ++slot) {
    Machine m(&m6809_info, slot);
    prepare_program(m.mem, slot == 0 ? 3 : 11);
    m.reset();
    cpu_get_info(&m6809_info, CPU_INFO_GET_CONTEXT).get_context(context[slot].data());
  }
  // Uneven slices so the swaps fall in different places in each instance.
  const int slice[2] = {37, 53};
  int cycles[2] = {0, 0};
  bool done[2] = {false, false};
  for (int round = 0; round < 100000 && !(done[0] && done[1]); ++round) {
    for (int slot = 0; slot < 2; ++slot) {
      if (done[slot]) continue;
      cycles[slot] += cpu_execute_in_slot(&m6809_info, slot, context[slot].data(), slice[slot]);
      const auto* c = reinterpret_cast<const m6809_context*>(context[slot].data());
      done[slot] = c->pc == PROGRAM_DONE;
    }
  }
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_TRUE(done[slot]);
    const auto* c = reinterpret_cast<const m6809_context*>(context[slot].data());
    EXPECT_EQ(memory[slot][PROGRAM_RESULT], 0x01) << slot;
    EXPECT_EQ(c->u, alone[slot].u) << slot;
    EXPECT_EQ((c->a << 8) | c->b, alone[slot].d) << slot;
    // The slices end on instruction boundaries: the instance overshoots its
    // end by less than one slice plus one instruction.
    EXPECT_GE(cycles[slot], alone[slot].cycles_to_done);
    EXPECT_LT(cycles[slot], alone[slot].cycles_to_done + slice[slot] + 20);
  }
  EXPECT_NE(alone[0].u, alone[1].u);
}

}  // namespace
