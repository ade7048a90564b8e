// The Z80 instruction exercisers, one test per group so that every group's
// result shows in the test list. The groups come from a fixed table (both
// programs run the same 67 groups in this order), so the list is the same
// whether or not the programs are present when the tests are listed.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/cpu/kit/z80/zex_machine.h"
#include "tests/support/testdata.h"

namespace {

// The groups' messages without their trailing dots.
constexpr const char* kGroups[] = {
    "<adc,sbc> hl,<bc,de,hl,sp>",
    "add hl,<bc,de,hl,sp>",
    "add ix,<bc,de,ix,sp>",
    "add iy,<bc,de,iy,sp>",
    "aluop a,nn",
    "aluop a,<b,c,d,e,h,l,(hl),a>",
    "aluop a,<ixh,ixl,iyh,iyl>",
    "aluop a,(<ix,iy>+1)",
    "bit n,(<ix,iy>+1)",
    "bit n,<b,c,d,e,h,l,(hl),a>",
    "cpd<r>",
    "cpi<r>",
    "<daa,cpl,scf,ccf>",
    "<inc,dec> a",
    "<inc,dec> b",
    "<inc,dec> bc",
    "<inc,dec> c",
    "<inc,dec> d",
    "<inc,dec> de",
    "<inc,dec> e",
    "<inc,dec> h",
    "<inc,dec> hl",
    "<inc,dec> ix",
    "<inc,dec> iy",
    "<inc,dec> l",
    "<inc,dec> (hl)",
    "<inc,dec> sp",
    "<inc,dec> (<ix,iy>+1)",
    "<inc,dec> ixh",
    "<inc,dec> ixl",
    "<inc,dec> iyh",
    "<inc,dec> iyl",
    "ld <bc,de>,(nnnn)",
    "ld hl,(nnnn)",
    "ld sp,(nnnn)",
    "ld <ix,iy>,(nnnn)",
    "ld (nnnn),<bc,de>",
    "ld (nnnn),hl",
    "ld (nnnn),sp",
    "ld (nnnn),<ix,iy>",
    "ld <bc,de,hl,sp>,nnnn",
    "ld <ix,iy>,nnnn",
    "ld a,<(bc),(de)>",
    "ld <b,c,d,e,h,l,(hl),a>,nn",
    "ld (<ix,iy>+1),nn",
    "ld <b,c,d,e>,(<ix,iy>+1)",
    "ld <h,l>,(<ix,iy>+1)",
    "ld a,(<ix,iy>+1)",
    "ld <ixh,ixl,iyh,iyl>,nn",
    "ld <bcdehla>,<bcdehla>",
    "ld <bcdexya>,<bcdexya>",
    "ld a,(nnnn) / ld (nnnn),a",
    "ldd<r> (1)",
    "ldd<r> (2)",
    "ldi<r> (1)",
    "ldi<r> (2)",
    "neg",
    "<rrd,rld>",
    "<rlca,rrca,rla,rra>",
    "shf/rot (<ix,iy>+1)",
    "shf/rot <b,c,d,e,h,l,(hl),a>",
    "<set,res> n,<bcdehl(hl)a>",
    "<set,res> n,(<ix,iy>+1)",
    "ld (<ix,iy>+1),<b,c,d,e>",
    "ld (<ix,iy>+1),<h,l>",
    "ld (<ix,iy>+1),a",
    "ld (<bc,de>),a",
};

struct zex_case {
  const char* program;
  zex::group group;
};

void PrintTo(const zex_case& c, std::ostream* os) { *os << c.program << " group " << c.group.index << " " << c.group.name; }

std::vector<zex_case> cases(const char* program) {
  std::vector<zex_case> out;
  for (int i = 0; i < static_cast<int>(std::size(kGroups)); ++i) out.push_back({program, {i, kGroups[i]}});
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
  MIRL_NEED_TESTDATA(std::string("cpu/z80/") + c.program);
  // The program's own group at this place is the one the table names.
  const std::vector<zex::group> groups = zex::list_groups(c.program);
  ASSERT_EQ(groups.size(), std::size(kGroups));
  ASSERT_EQ(groups[c.group.index].name.rfind(c.group.name, 0), 0u) << groups[c.group.index].name;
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

TEST(Zex, ProgramsHoldTheGroupsOfTheTable) {
  for (const char* program : {"zexdoc.com", "zexall.com"}) {
    MIRL_NEED_TESTDATA(std::string("cpu/z80/") + program);
    const std::vector<zex::group> groups = zex::list_groups(program);
    ASSERT_EQ(groups.size(), std::size(kGroups)) << program;
    for (size_t i = 0; i < groups.size(); ++i)
      EXPECT_EQ(groups[i].name.rfind(kGroups[i], 0), 0u) << program << " " << groups[i].name;
  }
}

}  // namespace
