// The built program's driver list: "drivers.xml" as -list writes it names
// the Taito PSG, MSM5232, OPM, OPL and OPLL boards, Mustache Boy under
// "seibu", each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;
using Option = mirl_test::ListedOption;

// Shared by msm5232_ym2b and msm5232_ym2. The three strings are the option name, its default as
// hexadecimal text with the decimal in brackets (0x28 is 2 * 16 + 8 = 40) and its label.
// msm5232_ym2dac has these four options and dac_mix besides, so its row spells them out.
const std::vector<Option> kSsg2 = {{"ssg0_mix", "0x28(40)", "YM2149 #0 mixing level"},
                                   {"ssg1_mix", "0x28(40)", "YM2149 #1 mixing level"},
                                   {"msm5232_mix", "0x100(256)", "MSM5232 mixing level"},
                                   {"stop", "0x0(0)", "stop code"}};
// Shared by the boards whose only option is a YM2151 level: daisenpu, darkmist, panicr and, in the
// seibu family, mustache.
const std::vector<Option> kOpm = {{"opm_mix", "0x100(256)", "YM2151 mixing level"}};
// Shared by mmpanic and funkyfig, which both run on MmPanicDriver. The defaults 320 and 160 are
// also the chip volumes that MmPanicPortsNmiAndUpdate expects when it opens the board without
// options, so a new default must be entered in both tests.
const std::vector<Option> kOpll = {{"opll_mix", "0x140(320)", "YM2413 mixing level"},
                                   {"psg_mix", "0xa0(160)", "AY-3-8910 mixing level"}};

const std::vector<Row>& Rows() {
  // Some entries leave the label out, as all those of msm5232_ym2dac do, and state a name and
  // default only. The two retofinv options carry the same label, so only their names tell them
  // apart.
  static const std::vector<Row> rows = {
      {"taito", "msm5232_ym1dac", "THE FAIRYLAND STORY, etc.", {"code"},
       {{"ssg_mix", "0x28(40)", "YM2149 mixing level"},
        {"msm5232_mix", "0x100(256)"},
        {"dac_mix", "0x100(256)", "DAC mixing level"},
        {"stop", "0x0(0)"}}},
      {"taito", "msm5232_ym2b", "BUGGY CHALLENGE, etc.", {"code"}, kSsg2},
      {"taito", "msm5232_ym2", "METAL SOLDIER ISAAC II, LEGEND OF KAGE (MSM5232ver)", {"code"}, kSsg2},
      {"taito", "msm5232_ym2dac", "WYVERN F-0, N.Y.CAPTOR, CYCLE SHOOTING, etc.", {"code"},
       {{"ssg0_mix", "0x28(40)"}, {"ssg1_mix", "0x28(40)"}, {"msm5232_mix", "0x100(256)"},
        {"dac_mix", "0x100(256)"}, {"stop", "0x0(0)"}}},
      {"taito", "arkanoid", "ARKANOID", {"code"}, {{"psg_mix", "0x20(32)", "AY-3-8910 mixing level"}}},
      {"taito", "chaknpop", "CHACK'N POP", {"code"},
       {{"psg1_mix", "0x40(64)", "AY-3-8910 #1 mixing level"}, {"psg2_mix", "0x40(64)", "AY-3-8910 #2 mixing level"}}},
      {"taito", "emeraldhall", "EmeraldHall", {"code"}, {{"ssg_mix", "0xb0(176)", "YM2149 mixing level"}}},
      {"taito", "tinkle2", "Tinkle Tinkle", {"code"}, {{"ssg_mix", "0xb0(176)", "YM2149 mixing level"}}},
      {"taito", "daisenpu", "DAISENPUU", {"code"}, kOpm},
      {"taito", "darkmist", "DARK MIST", {"code"}, kOpm},
      {"taito", "panicr", "PANIC ROAD", {"code"}, kOpm},
      {"seibu", "mustache", "MUSTACHE BOY", {"code"}, kOpm},
      {"taito", "cybertnk", "CYBER TANK", {"code", "pcm1", "pcm2"}, {{"msxa_mix", "0x300(768)", "Y8950 mixing level"}}},
      {"taito", "halleysc", "HALLEY'S COMET", {"code"}, {{"ssg_mix", "0x80(128)", "AY-3-8910 mixing level"}}},
      {"taito", "taitosj", "TAITO SJ SYSTEM", {"code"},
       {{"psg_mix", "0x100(256)", "AY-3-8910 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"}}},
      {"taito", "ssrj", "SUPER SPEED RACE Jr.", {"code"}, {{"psg_mix", "0x40(64)", "AY-3-8910 mixing level"}}},
      {"taito", "retofinv", "RETURN OF THE INVADERS", {"code"},
       {{"dcsg1_mix", "0x100(256)", "SN76496 mixing level"}, {"dcsg2_mix", "0x100(256)", "SN76496 mixing level"}}},
      {"taito", "mmpanic", "MONKEY MOLE PANIC", {"code", "pcm"}, kOpll},
      {"taito", "funkyfig", "THE FIRST FUNKY FIGHTYER", {"code", "pcm"}, kOpll},
  };
  return rows;
}

TEST(TaitoPsgList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  // The whole table goes to one call, against a list written once.
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace
