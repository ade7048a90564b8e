// Polling loops passed over in whole turns (cpu/kit/loop_watch.h), calls of
// several slices (M68K_INFO_SLICES) and the idle port (M68K_INFO_IDLE_PORT).
// Each program runs with the loop watch off, one call a slice, its slice-end
// port a handler that zeroes the cycle counter (what a board's EndSlice
// does); and with the watch on, the calls merged and the port the core's:
// the context, the cycles counted, and the handler reads (with the slice each
// came in) must come out the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/kit/loop_watch.h"
#include "tests/cpu/kit/m68000/m68k_fixture.h"
#include "tests/cpu/kit/slice_sums.h"

namespace m68k_loops_test {
namespace {

// 0xF00000: a read handler that gives 0 to the first 3000 reads, then 0x55,
// and logs the slice each read came in. 0xF01000: the slice-end port (reads
// are memory, 0).
constexpr uint32_t kHandler = 0xF00000;
constexpr uint32_t kSliceEnd = 0xF01000;
const uint8_t kZeros[2] = {};
int reads = 0;
int slice_base = 0;
std::vector<int> read_slices;
int32_t* counter = nullptr;
int64_t cut = 0;

uint32_t counted_read(uint32_t) {
  read_slices.push_back(slice_base + static_cast<int>(cpu_get_int(m68000_info, M68K_INFO_SLICE)));
  return reads++ < 3000 ? 0x00 : 0x55;
}
void end_slice(uint32_t, uint32_t) {
  if (*counter > 0) cut += *counter;
  *counter = 0;
}

struct Program {
  const char* name;
  std::vector<uint16_t> code;
  bool passes;          // the watch passes over turns or slices of it
  bool level1 = false;  // interrupt level 1 asserted at the start (its handler an RTE)
};

const Program kPrograms[] = {
    {"TST.B abs.L / BEQ.S", {0x4A39, 0x0000, 0x8000, 0x67F8}, true},
    {"MOVE.W (A0),D0 / CMP.W #imm,D0 / BNE.S", {0x41F9, 0x0000, 0x8000, 0x3010, 0x0C40, 0x1234, 0x66F8}, true},
    {"BTST #3,abs.L / BEQ.S", {0x0839, 0x0003, 0x0000, 0x8001, 0x67F6}, true},
    {"ADDQ.W #1,D1 / BRA.S (a counter)", {0x5241, 0x60FC}, false},
    {"MOVE.B D0,abs.L / BRA.S (a write)", {0x13C0, 0x0000, 0x9000, 0x60F8}, false},
    {"TST.B handler / BEQ.S / STOP", {0x4A39, 0x00F0, 0x0000, 0x67F8, 0x4E72, 0x2700}, false},
    // The idle loop: MOVE.W #$2000,SR / CLR.B slice end / BRA.S.
    {"idle loop", {0x46FC, 0x2000, 0x4239, 0x00F0, 0x1000, 0x60F4}, true},
    // The level is taken (and, with no acknowledge callback, released) as
    // the MOVE to SR opens the mask, in the first slices.
    {"idle loop, level 1 asserted", {0x46FC, 0x2000, 0x4239, 0x00F0, 0x1000, 0x60F4}, true, true},
    // A word write ends the slice as a byte write does.
    {"idle loop by MOVE.W", {0x46FC, 0x2000, 0x33C0, 0x00F0, 0x1000, 0x60F4}, true},
};

struct Outcome {
  m68k_context context;
  std::vector<int64_t> counted;  // per call: what ran, less what a slice end cut
  std::vector<int> read_slices;
  uint64_t passed = 0;
};

// `slices` slices of `cycles`, `merge` to a call; with the watch on, the
// slice-end port is the core's idle port.
Outcome run(const Program& p, bool watch, int cycles, int slices, int merge) {
  cpu_loop::enabled = watch;
  M68kBoard b;
  cpumem_install_read(kHandler, kHandler + 1, &counted_read);
  cpumem_install_read(kSliceEnd, kSliceEnd + 1, static_cast<const void*>(kZeros));
  cpumem_install_write(kSliceEnd, kSliceEnd + 1, &end_slice);
  cpumem_finish_map();
  counter = cpu_get_info(b.info(), CPU_INFO_CYCLE_COUNTER).icount;
  if (watch) cpu_set_int(b.info(), M68K_INFO_IDLE_PORT, kSliceEnd);
  for (size_t i = 0; i < p.code.size(); ++i) b.w16(M68kBoard::kCode + 2 * static_cast<uint32_t>(i), p.code[i]);
  b.set_reg(M68K_REG_PC, M68kBoard::kCode);
  b.w16(0x400 + 25 * 4, 0x4E73);  // level 1's autovector lands on an RTE
  if (p.level1) b.set_line(1, CPU_LINE_ASSERT);
  reads = 0;
  read_slices.clear();
  Outcome out;
  const uint64_t before = cpu_loop::turns_passed;
  for (int done = 0; done < slices;) {
    const int n = std::min(merge, slices - done);
    if (n > 1) cpu_set_int(b.info(), M68K_INFO_SLICES, n);
    slice_base = done;
    cut = 0;
    out.counted.push_back(b.execute(cycles) - cut);
    done += n;
  }
  out.passed = cpu_loop::turns_passed - before;
  out.context = b.context();
  out.read_slices = read_slices;
  cpu_loop::enabled = true;
  return out;
}

TEST(M68000Loops, PassedOverTurnsAndSlicesEndAsRunOneByOne) {
  struct Split {
    int cycles, slices, merge;
  };
  const Split splits[] = {{4, 2000, 2000}, {10, 500, 500}, {38, 300, 7},  {160, 100, 100},
                          {1000, 20, 4},   {1000, 20, 20}, {50000, 2, 1}};
  for (const Program& p : kPrograms) {
    bool passed = false;
    for (const Split& s : splits) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << s.slices << " x " << s.cycles << " by " << s.merge);
      const Outcome slow = run(p, false, s.cycles, s.slices, 1);
      const Outcome fast = run(p, true, s.cycles, s.slices, s.merge);
      EXPECT_EQ(std::memcmp(&fast.context, &slow.context, offsetof(m68k_context, icount)), 0) << "registers";
      EXPECT_EQ(fast.context.icount, slow.context.icount);
      EXPECT_EQ(fast.counted, kit_test::merged_sums(slow.counted, s.merge));
      EXPECT_EQ(fast.read_slices, slow.read_slices);
      EXPECT_EQ(slow.passed, 0u);
      if (!p.passes) {
        EXPECT_EQ(fast.passed, 0u);
      }
      passed = passed || fast.passed > 0;
    }
    EXPECT_EQ(passed, p.passes) << p.name;
  }
}

// Without several slices, the idle port ends each call after the writing
// instruction and counts what ran, as the handler's end is counted; with the
// port unset again the write reaches the handler.
TEST(M68000Loops, IdlePortEndsTheCallAsTheHandlerDoes) {
  M68kBoard b;
  cpumem_install_write(kSliceEnd, kSliceEnd + 1, &end_slice);
  cpumem_finish_map();
  counter = cpu_get_info(b.info(), CPU_INFO_CYCLE_COUNTER).icount;
  // NOP / MOVE.B D0,slice end / NOP / BRA.S *
  const std::initializer_list<uint16_t> code = {0x4E71, 0x13C0, 0x00F0, 0x1000, 0x4E71, 0x60FE};
  cpu_set_int(b.info(), M68K_INFO_IDLE_PORT, kSliceEnd);
  b.code(code);
  cut = 0;
  const int idle = b.execute(1000);
  EXPECT_EQ(cut, 0) << "no handler call";
  EXPECT_EQ(b.pc(), M68kBoard::kCode + 8);
  cpu_set_int(b.info(), M68K_INFO_IDLE_PORT, -1);
  b.code(code);
  const int ran = b.execute(1000);
  EXPECT_GE(ran, 1000) << "a slice the handler ends counts whole";
  EXPECT_EQ(ran - cut, idle);
  EXPECT_EQ(b.pc(), M68kBoard::kCode + 8);
}

}  // namespace
}  // namespace m68k_loops_test
