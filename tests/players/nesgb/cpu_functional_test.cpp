// The public 6502 functional test program on the NES player's 6502, run
// through nsf_cpu_run up to the start of its decimal add/subtract test (the
// NES processor has no decimal mode). Every group before it must pass: a
// failed check loops on a branch to itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "tests/players/nesgb/flat_bus.h"

namespace {

// From the program's listing.
constexpr uint32_t kStart = 0x0400;
constexpr uint32_t kDecimalTest = 0x336D;  // "decimal add/subtract test": sed
constexpr uint32_t kTestCase = 0x0200;     // number of the group running

TEST(NsfCpuFunctional, PassesEveryGroupBeforeTheDecimalTest) {
  const std::string path = std::string(MIRL_TESTDATA_DIR) + "/cpu/6502/6502_functional_test.bin";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (std::getenv("MIRL_REQUIRE_TESTDATA")) FAIL() << "missing " << path;
    GTEST_SKIP() << "test data not present: " << path;
  }
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), 0x10000u);

  flatbus::Install();
  std::copy(image.begin(), image.end(), flatbus::memory);
  flatbus::Reset(kStart);
  nsf_cpu_set_trap(kDecimalTest);
  NsfCpu& cpu = nsf_cpu();

  // A failed check is a branch or jump to itself: the program counter stops
  // moving between two runs.
  int result = 0;
  uint64_t cycles = 0;
  uint32_t last_pc = 0xFFFFFFFF;
  while (!result && cycles < 200'000'000) {
    result = nsf_cpu_run(100'000);
    cycles += 100'000;
    if (!result) {
      const uint32_t pc = cpu.pc;
      result = nsf_cpu_run(cpu.cycles + 1);
      if (cpu.pc == pc && pc == last_pc) break;
      last_pc = cpu.pc;
    }
  }
  EXPECT_EQ(result, 1) << "stopped at " << std::hex << cpu.pc << " in test group " << int(flatbus::memory[kTestCase]);
  EXPECT_EQ(cpu.pc, kDecimalTest);
  EXPECT_EQ(flatbus::memory[kTestCase], 0x2A);  // the decimal test's own number
}

}  // namespace
