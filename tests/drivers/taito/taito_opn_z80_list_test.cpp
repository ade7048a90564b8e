// The built program's driver list: "drivers.xml" as -list writes it names
// the Taito YM2203 boards whose Z80 polls for the code, each with its items
// and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// Compares the driver list written by the built program with a table of expected rows, each giving
// family, type, title, items and option defaults. Defaults are spelled as the list prints them,
// hexadecimal with the decimal value in brackets, so 384 is 0x180(384). The test walks the table
// and not the list, so a listed driver that has no row here goes unnoticed.
const std::vector<mirl_test::ListedOption> kTnzsOptions = {{"stop", "0x0(0)"},
                                                                         {"opn_mix", "0x180(384)"}};

// Shared by kabukiz and tnzsb. Despite its title, tnzsb takes these defaults and not those of
// tnzs, and it has no stop option.
const std::vector<mirl_test::ListedOption> kKabukiZOptions = {{"opn_mix", "0x300(768)"},
                                                                            {"ssg_mix", "0x300(768)"}};

const std::vector<Row>& Rows() {
  // Built once, on the first call. Texts stand as they do in the XML, so the ampersand in a title
  // is written as its entity. Negative defaults show as 32-bit two's complement: -20 is
  // 0xffffffec, that is 100000000h - 14h.
  static const std::vector<Row> rows = {
      {"taito", "tnzs", "THE NEWZEALAND STORY", {"code"}, kTnzsOptions},
      {"taito", "chukatai", "CHUKA TAISEN", {"code"}, kTnzsOptions},
      {"taito", "kageki", "KAGEKI", {"code"}, {{"stop", "0x0(0)"}, {"opn_mix", "0xc0(192)"}}},
      {"taito", "plumppop", "PLUMP POP", {"code"}, kTnzsOptions},
      {"taito", "arkanoid2", "ARKANOID - REVENGE OF DOH -", {"code"}, kTnzsOptions},
      {"taito", "insectx", "INSECTOR X", {"code"}, kTnzsOptions},
      {"taito", "kabukiz", "KABUKI Z", {"code"}, kKabukiZOptions},
      {"taito", "tnzsb", "THE NEWZEALAND STORY(NEW)", {"code"}, kKabukiZOptions},
      {"taito", "kikikai", "KIKI KAIKAI", {"code"}, {{"opn_mix", "0x180(384)"}}},
      {"taito", "kurikint", "KURI KINTON", {"code"}, {{"opn_mix", "0x180(384)"}}},
      {"taito", "kicknrun", "KICK &amp; RUN", {"code"}, {{"opn_mix", "0x180(384)"}}},
      {"taito", "flipull2", "FLIPULL", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"taito", "puzznic", "PUZZNIC", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"taito", "palamed", "PALAMEDES", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"taito", "cachat", "CACHAT", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"taito", "horshoes", "AMERICAN HORSESHOES", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"hotb", "cubybop", "CUBY BOP", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"hotb", "plgirls", "PLAY GIRLS", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"hotb", "plgirls2", "PLAY GIRLS2", {"code"}, {{"opn_mix", "0x80(128)"}}},
      {"taito", "bubblebobble", "BUBBLE BOBBLE", {"code"}, {{"opn_mix", "0x100(256)"}, {"opl_mix", "0x100(256)"}}},
      {"taito", "tokio", "TOKIO / SCRAMBLE FORMATION", {"code"}, {{"opn_mix", "0x100(256)"}}},
      {"taito", "kage", "LEGEND OF KAGE", {"code"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xffffffec(-20)"}}},
      {"taito", "volfied", "VOLFIED", {"code"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xffffffec(-20)"}}},
      {"taito", "ashnojoe", "Ashita No Joe", {"code", "pcm"},
       {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"taito", "gladiatr", "OUGON NO SIRO", {"code"},
       {{"opn_mix", "0xc0(192)"}, {"fm_mix", "0xfffffffc(-4)"}, {"ssg_mix", "0xf(15)"}}},
      {"taito", "cyclemb", "CYCLE MAABOU", {"code"}, {{"opn_mix", "0x60(96)"}, {"ssg_mix", "0xe0(224)"}}},
      {"taito", "lsasquad", "RIKU KAI KUU", {"code"}, {{"opn_mix", "0xf0(240)"}, {"ssg_mix", "0x90(144)"}}},
      {"taito", "spdheat", "SUPER DEAD HEAT", {"code"},
       {{"opn_mix", "0x32(50)"}, {"ssg_mix", "0x28(40)"}, {"ssg1_mix", "0x28(40)"}, {"ssg2_mix", "0x28(40)"}}},
  };
  return rows;
}

TEST(TaitoOpnZ80List, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here; otherwise every row would fail and bury the real cause.
  ASSERT_FALSE(list.empty());
  // The list is written once and searched for each row, so a new driver needs only a new row in
  // the table.
  for (const Row& r : Rows()) mirl_test::ExpectDriverListRow(list, r);
}

}  // namespace
