// The public 6502 and 65C02 functional test programs, run to their success
// traps. Each program ends in a "JMP *" at a fixed address when every test
// passed, or loops on the spot elsewhere when one failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/cpu/kit/m6502/harness.h"
#include "tests/support/testdata.h"

namespace {

struct Program {
  const char* name;
  cpu_info_fn core;
  const char* file;
  uint16_t success;  // address of the success trap in the program's listing
};

const Program programs[] = {
    {"nmos_functional", &m6502_info, "6502_functional_test.bin", 0x3469},
    {"cmos_functional", &m65c02_info, "6502_functional_test.bin", 0x3469},
    {"cmos_extended", &m65c02_info, "65C02_extended_opcodes_test.bin", 0x24F1},
};

class FunctionalProgram : public ::testing::TestWithParam<Program> {};

TEST_P(FunctionalProgram, ReachesSuccessTrap) {
  const Program& prog = GetParam();
  MIRL_NEED_TESTDATA(std::string("cpu/6502/") + prog.file);
  const std::string path = mirl_test::testdata_path(std::string("cpu/6502/") + prog.file);
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << path;
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), 0x10000u);

  Board6502 board(prog.core);
  board.ram = image;
  cpumem_map_fetch(0x0000, 0xFFFF, board.ram.data());
  cpumem_map_read(0x0000, 0xFFFF, board.ram.data());
  cpumem_map_write(0x0000, 0xFFFF, board.ram.data());
  cpu_get_info(board.info, CPU_INFO_RESET).reset();
  board.set(CPU_INFO_PC, 0x0400);

  // A trap is an instruction that jumps to itself: after it, PC equals the
  // address of the instruction last started.
  int64_t cycles = 0;
  const int64_t limit = 200'000'000;
  while (cycles < limit) {
    cycles += board.execute(10000);
    if (board.pc() == cpu_get_int(board.info, CPU_INFO_PREV_PC)) break;
  }
  EXPECT_EQ(board.pc(), prog.success) << "trapped at " << std::hex << board.pc() << " after " << std::dec
                                      << cycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(Programs, FunctionalProgram, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
