// The Z80 instruction exercisers, one test per group so that every group's
// result shows in the test list.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "tests/cpu/kit/z80/zex_machine.h"

namespace {

struct zex_case {
  const char* program;
  zex::group group;
};

void PrintTo(const zex_case& c, std::ostream* os) { *os << c.program << " group " << c.group.index << " " << c.group.name; }

std::vector<zex_case> cases(const char* program) {
  std::vector<zex_case> out;
  for (const zex::group& g : zex::list_groups(program)) out.push_back({program, g});
  return out;
}

std::string case_name(const testing::TestParamInfo<zex_case>& info) {
  std::string name = std::to_string(info.param.group.index) + "_";
  for (char ch : info.param.group.name) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    else if (name.back() != '_') name += '_';
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

class ZexGroup : public testing::TestWithParam<zex_case> {};

TEST_P(ZexGroup, PrintsOk) {
  const zex_case& c = GetParam();
  auto m = std::make_unique<zex::machine>();
  ASSERT_TRUE(m->load(c.program, c.group.index));
  // The longest group (aluop a,r) takes about 2 x 10^10 cycles.
  ASSERT_TRUE(m->run(50'000'000'000ull)) << "did not finish; output so far:\n" << m->output();
  std::printf("%s: %llu cycles\n", c.group.name.c_str(), static_cast<unsigned long long>(m->cycles()));
  EXPECT_NE(m->output().find("OK"), std::string::npos) << m->output();
  EXPECT_EQ(m->output().find("ERROR"), std::string::npos) << m->output();
  EXPECT_NE(m->output().find("Tests complete"), std::string::npos) << m->output();
}

INSTANTIATE_TEST_SUITE_P(Zexdoc, ZexGroup, testing::ValuesIn(cases("zexdoc.com")), case_name);
INSTANTIATE_TEST_SUITE_P(Zexall, ZexGroup, testing::ValuesIn(cases("zexall.com")), case_name);

TEST(Zex, ProgramsArePresent) {
  EXPECT_GT(zex::list_groups("zexdoc.com").size(), 60u);
  EXPECT_GT(zex::list_groups("zexall.com").size(), 60u);
}

}  // namespace
