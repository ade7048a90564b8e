// Polling loops passed over in whole turns (cpu/kit/loop_watch.h,
// cpu/kit/z80/loops.cpp), and calls of several slices (Z80_INFO_SLICES).
// Each program runs with the loop watch off, one call a slice, and with it
// on, in the same calls and merged: the context (every register, R and the
// cycle count), what each call returned, and the handler and port accesses
// must come out the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/loop_watch.h"
#include "cpu/kit/z80/z80.h"
#include "tests/cpu/kit/slice_sums.h"

namespace z80_loops_test {
namespace {

// 64 KB of RAM; reads of 0xC000-0xC0FF reach a handler that counts them and
// gives 0 to the first `handler_zeros`, then 0x55. Port reads give 0 and are
// counted.
uint8_t ram[0x10000];
int handler_reads = 0;
int handler_zeros = 0;
int port_reads = 0;

uint32_t counted_read(uint32_t) { return handler_reads++ < handler_zeros ? 0x00 : 0x55; }

void map_board() {
  cpumem_select_cpu(0);
  cpumem_set_bus16_le();
  cpumem_map_fetch(0x0000, 0xFFFF, ram);
  cpumem_map_read(0x0000, 0xFFFF, ram);
  cpumem_map_write(0x0000, 0xFFFF, ram);
  cpumem_install_read(0xC000, 0xC0FF, &counted_read);
  cpumem_set_port_read([](uint16_t) -> uint8_t {
    ++port_reads;
    return 0;
  });
  cpumem_set_port_write([](uint16_t, uint8_t) {});
  cpumem_finish_map();
}

struct Program {
  const char* name;
  std::vector<uint8_t> code;  // at 0x0100, the stack at 0xF000
  bool passes;                // a loop the watch passes over
};

// Straight-line polling loops of the instructions loops.cpp profiles, and
// loops it must not pass over.
const Program kPrograms[] = {
    {"LD A,(nn) / CP n / JR NZ", {0x3A, 0x00, 0x80, 0xFE, 0x55, 0x20, 0xF9}, true},
    {"BIT 3,(HL) / JR Z", {0x21, 0x00, 0x80, 0xCB, 0x5E, 0x28, 0xFC}, true},
    {"LD A,(IX+2) / AND A / JP Z",
     {0xDD, 0x21, 0x00, 0x80, 0xDD, 0x7E, 0x02, 0xA7, 0xCA, 0x04, 0x01}, true},
    {"BIT 0,(IY+1) / JR Z (DD CB)", {0xFD, 0x21, 0x00, 0x80, 0xFD, 0xCB, 0x01, 0x46, 0x28, 0xFA}, true},
    // EX AF,AF' twice and a relative jump over a NOP: still whole turns.
    {"EX AF,AF' / NOP / JR", {0x08, 0x00, 0x08, 0x18, 0xFB}, true},
    // PUSH/POP write: the turn is spoiled though the registers come back.
    {"PUSH AF / POP AF / JR", {0xF5, 0xF1, 0x18, 0xFC}, false},
    {"INC A / JR (a counter)", {0x3C, 0x18, 0xFD}, false},
    {"IN A,(n) / OR A / JR Z (a port)", {0xDB, 0x10, 0xB7, 0x28, 0xFB}, false},
    // A handler read: the loop leaves when the handler gives 0x55.
    {"LD A,(C000) / CP 55 / JR NZ / HALT (a handler)", {0x3A, 0x00, 0xC0, 0xFE, 0x55, 0x20, 0xF9, 0x76}, false},
};

// Clears RAM, loads `p` at 0x0100 (and `at38`, an interrupt handler, at
// 0x0038), maps the board and starts a blank Z80 there with the stack at
// 0xF000; gives the context's size.
size_t start_board(const Program& p, const uint8_t* at38 = nullptr, size_t at38_size = 0) {
  std::memset(ram, 0, sizeof ram);
  std::memcpy(ram + 0x0100, p.code.data(), p.code.size());
  if (at38) std::memcpy(ram + 0x0038, at38, at38_size);
  map_board();
  std::vector<uint8_t> blank(static_cast<size_t>(cpu_get_int(z80_info, CPU_INFO_CONTEXT_SIZE)), 0);
  z80_set_context(blank.data());
  z80_init(0, 0, nullptr, nullptr);
  z80_reset();
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0100);
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_SP, 0xF000);
  return blank.size();
}

struct Outcome {
  std::vector<uint8_t> context;
  std::vector<int> ran;
  int handler_reads = 0;
  int port_reads = 0;
  uint64_t passed = 0;
};

// `slices` calls of `cycles`, each `merge` at a time (Z80_INFO_SLICES).
Outcome run(const Program& p, bool watch, int cycles, int slices, int merge) {
  cpu_loop::enabled = watch;
  handler_reads = port_reads = 0;
  handler_zeros = 5000;
  const size_t size = start_board(p);
  Outcome out;
  const uint64_t before = cpu_loop::turns_passed;
  for (int done = 0; done < slices;) {
    const int n = std::min(merge, slices - done);
    if (n > 1) cpu_set_int(z80_info, Z80_INFO_SLICES, n);
    out.ran.push_back(z80_execute(cycles));
    done += n;
  }
  out.passed = cpu_loop::turns_passed - before;
  out.context.resize(size);
  z80_get_context(out.context.data());
  out.handler_reads = handler_reads;
  out.port_reads = port_reads;
  cpu_loop::enabled = true;
  return out;
}

TEST(Z80Loops, PassedOverTurnsAndSlicesEndAsRunOneByOne) {
  struct Split {
    int cycles, slices, merge;
  };
  // Slices shorter than a turn, as long as one, not a multiple of one, and
  // long; merged all at once or a few at a time.
  const Split splits[] = {{4, 3000, 3000}, {1, 500, 500},   {19, 700, 7},  {37, 400, 400},
                          {228, 60, 4},    {228, 60, 60},   {1000, 9, 3},  {20000, 2, 1}};
  for (const Program& p : kPrograms) {
    for (const Split& s : splits) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << s.slices << " x " << s.cycles << " by " << s.merge);
      const Outcome slow = run(p, false, s.cycles, s.slices, 1);
      const Outcome fast = run(p, true, s.cycles, s.slices, s.merge);
      EXPECT_EQ(fast.context, slow.context);
      EXPECT_EQ(fast.ran, kit_test::merged_sums(slow.ran, s.merge));
      EXPECT_EQ(fast.handler_reads, slow.handler_reads);
      EXPECT_EQ(fast.port_reads, slow.port_reads);
      EXPECT_EQ(slow.passed, 0u);
      if (!p.passes) {
        EXPECT_EQ(fast.passed, 0u);
      }
    }
    // A run long enough to arm the watch passes over the loops it may.
    if (p.passes) {
      EXPECT_GT(run(p, true, 228, 60, 60).passed, 0u) << p.name;
    }
  }
}

// An interrupt between calls: the loop passed over in the first call is left
// by the handler's write in the second, as when run turn by turn.
TEST(Z80Loops, InterruptBetweenCallsEndsAPassedOverLoop) {
  const Program p{"EI / IM 1 / LD A,(8000) / CP 55 / JR NZ / HALT",
                  {0xFB, 0xED, 0x56, 0x3A, 0x00, 0x80, 0xFE, 0x55, 0x20, 0xF9, 0x76}, true};
  // At 0x38: LD A,55 / LD (8000),A / EI / RETI.
  const uint8_t handler[] = {0x3E, 0x55, 0x32, 0x00, 0x80, 0xFB, 0xED, 0x4D};
  std::vector<uint8_t> contexts[2];
  for (bool watch : {false, true}) {
    cpu_loop::enabled = watch;
    const size_t size = start_board(p, handler, sizeof handler);
    cpu_set_int(z80_info, Z80_INFO_SLICES, 8);
    z80_execute(1001);
    EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_REGISTER + Z80_PC) & 0xFFF0, 0x0100) << "still polling";
    cpu_set_input_line(z80_info, 0, CPU_LINE_HOLD);
    z80_execute(503);
    EXPECT_EQ(ram[0x8000], 0x55);
    contexts[watch].resize(size);
    z80_get_context(contexts[watch].data());
  }
  cpu_loop::enabled = true;
  EXPECT_EQ(contexts[1], contexts[0]);
}

}  // namespace
}  // namespace z80_loops_test
