// The Z80 instruction exercisers on the Z180, one test per group, through
// the info entry and the CPU environment only. ZEXDOC checks the documented
// flags and must pass every group: the undefined opcodes that some groups
// use (the index-register halves, SLL, the indexed bit group's register
// slots) carry out the Z80's operations here instead of trapping. ZEXALL
// also checks bits 5 and 3 of F, which this core settles its own way in
// places, so its groups only have to run to their end; each prints its
// verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cpu/cores/z180/z180.h"
#include "tests/support/testdata.h"
#include "tests/support/zex_cases.h"

namespace {

constexpr zex::processor kZ180{z180_info, Z180_BC, Z180_DE};

class Z180Zexdoc : public testing::TestWithParam<zex::group_case> {};

TEST_P(Z180Zexdoc, PrintsOk) {
  const zex::group_case& c = GetParam();
  MIRL_NEED_TESTDATA(std::string("cpu/z80/") + c.program);
  auto m = std::make_unique<zex::machine>(kZ180);
  ASSERT_NO_FATAL_FAILURE(zex::run_group(*m, c));
  EXPECT_TRUE(m->passed()) << m->output();
}

class Z180Zexall : public testing::TestWithParam<zex::group_case> {};

TEST_P(Z180Zexall, RunsToItsEnd) {
  const zex::group_case& c = GetParam();
  MIRL_NEED_TESTDATA(std::string("cpu/z80/") + c.program);
  auto m = std::make_unique<zex::machine>(kZ180);
  ASSERT_NO_FATAL_FAILURE(zex::run_group(*m, c));
  EXPECT_NE(m->output().find("Tests complete"), std::string::npos) << m->output();
  std::printf("zexall on the Z180, %s: %s\n", c.g.name.c_str(), m->passed() ? "OK" : "CRC differs");
  RecordProperty("verdict", m->passed() ? "OK" : "CRC differs");
}

INSTANTIATE_TEST_SUITE_P(Groups, Z180Zexdoc, testing::ValuesIn(zex::cases("zexdoc.com")), zex::case_name);
INSTANTIATE_TEST_SUITE_P(Groups, Z180Zexall, testing::ValuesIn(zex::cases("zexall.com")), zex::case_name);

}  // namespace
