// The exerciser groups as parameters of a gtest suite, one case per group
// so that every group's result shows in the test list. The groups come from
// the fixed table of zex_machine.h, so the list is the same whether or not
// the programs are present when the tests are listed.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testdata.h"
#include "tests/support/zex_machine.h"

namespace zex {

struct group_case {
  const char* program;
  group g;
};

inline void PrintTo(const group_case& c, std::ostream* os) {
  *os << c.program << " group " << c.g.index << " " << c.g.name;
}

inline std::vector<group_case> cases(const char* program) {
  std::vector<group_case> out;
  for (int i = 0; i < kGroupCount; ++i) out.push_back({program, {i, kGroups[i]}});
  return out;
}

inline std::string case_name(const testing::TestParamInfo<group_case>& info) {
  std::string name = std::to_string(info.param.g.index) + "_";
  for (char ch : info.param.g.name) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    else if (name.back() != '_') name += '_';
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

// Checks that the program holds the table's group at the case's place and
// runs that group alone on `m` to its end.
inline void run_group(machine& m, const group_case& c) {
  const std::vector<group> groups = list_groups(c.program);
  ASSERT_EQ(groups.size(), static_cast<size_t>(kGroupCount));
  ASSERT_EQ(groups[c.g.index].name.rfind(c.g.name, 0), 0u) << groups[c.g.index].name;
  ASSERT_TRUE(m.load(c.program, c.g.index));
  ASSERT_TRUE(m.run(kGroupCycleLimit)) << "did not finish; output so far:\n" << m.output();
  std::printf("%s: %llu cycles\n", c.g.name.c_str(), static_cast<unsigned long long>(m.cycles()));
}

// Both programs list the groups of the table.
inline void expect_programs_hold_the_table() {
  for (const char* program : {"zexdoc.com", "zexall.com"}) {
    MIRL_NEED_TESTDATA(std::string("cpu/z80/") + program);
    const std::vector<group> groups = list_groups(program);
    ASSERT_EQ(groups.size(), static_cast<size_t>(kGroupCount)) << program;
    for (size_t i = 0; i < groups.size(); ++i)
      EXPECT_EQ(groups[i].name.rfind(kGroups[i], 0), 0u) << program << " " << groups[i].name;
  }
}

}  // namespace zex
