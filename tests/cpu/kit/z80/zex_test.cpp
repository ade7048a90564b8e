// The Z80 instruction exercisers on the kit's Z80, one test per group.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cpu/kit/z80/z80.h"
#include "tests/support/testdata.h"
#include "tests/support/zex_cases.h"

namespace {

// Binds the shared exerciser code to this Z80 through its info function and the ids of BC and DE.
constexpr zex::processor kZ80{z80_info, Z80_BC, Z80_DE};

class ZexGroup : public testing::TestWithParam<zex::group_case> {};

TEST_P(ZexGroup, PrintsOk) {
  const zex::group_case& c = GetParam();
  MIRL_NEED_TESTDATA(std::string("cpu/z80/") + c.program);
  auto m = std::make_unique<zex::machine>(kZ80);
  // A fatal assertion inside run_group only returns from that function; the macro ends the test
  // here too, so passed() isn't checked after a failed run.
  ASSERT_NO_FATAL_FAILURE(zex::run_group(*m, c));
  EXPECT_TRUE(m->passed()) << m->output();
}

// The Zexdoc and Zexall prefixes keep test names distinct even where case_name gives both
// programs' groups the same name.
INSTANTIATE_TEST_SUITE_P(Zexdoc, ZexGroup, testing::ValuesIn(zex::cases("zexdoc.com")), zex::case_name);
INSTANTIATE_TEST_SUITE_P(Zexall, ZexGroup, testing::ValuesIn(zex::cases("zexall.com")), zex::case_name);

TEST(Zex, ProgramsHoldTheGroupsOfTheTable) { zex::expect_programs_hold_the_table(); }

}  // namespace
