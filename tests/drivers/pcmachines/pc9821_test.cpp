// The PC-9821 player through the registry and the sound task: the PC-9801
// player program (programs/opn_player.s) runs on the IA-32 core and keys
// the "opna" board's YM2608 from song slot 5; the factory's words and their
// boards; the "adpcm" item on boards with and without the main YM2608; and
// the rows in the driver list. The title chosen in the catalogue is a row of
// the family tone table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc9821_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

std::vector<uint8_t> Program() { return pcplayertest::ProgramFile("opn_player"); }
// The YM2608 at 7.9872 MHz divides by 144: the pitch of the 26K board's YM2203.
double OpnaHz(int block) { return pcplayertest::OpnHz(pcplayertest::kFnum, block); }

std::vector<boardtest::Member> Members() {
  std::vector<boardtest::Member> members = pcplayertest::PlayerMembers("opn_player");
  members.push_back({"adpcm.bin", {1, 2, 3, 4}});
  return members;
}
std::vector<Rom> Items() { return pcplayertest::PlayerItems(); }

struct PC9821Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled player program is missing";
    MakeArchive("pc9821", Members());
  }
  PC9821* Open(const std::string& family, const std::string& type, const std::vector<Rom>& roms) {
    Entry(family, type, "pc9821", roms);
    if (!Start()) return nullptr;
    return driver<PC9821>();
  }
};

TEST_F(PC9821Test, PlaysTheSlotsPitchOnTheIa32CoreAndStops) {
  PC9821* d = Open("pc9821", "opna", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-9821");
  EXPECT_EQ(d->Board(), 2);
  ASSERT_TRUE(d->Play(5));
  const std::vector<double> heard = Render(1.0);
  const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OpnaHz(5), 3.0);
  // Timer A: 1024 - 469 steps of 144 clocks of 7.9872 MHz, each interrupt
  // acknowledged at the controllers by the program.
  EXPECT_NEAR(d->Read16(0x1000), 7987200.0 / (144.0 * (1024 - 469)), 2.0);
  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PC9821Test, TypeWordsAndTheirBoards) {
  struct Case {
    const char* family;
    const char* type;
    int board;  // -1: no driver
  };
  for (const Case c : {Case{"pc9821", "86", 8}, Case{"pc9821", "asb", 9}, Case{"pc9821", "opn3l", 10},
                       Case{"pc9821", "otomichan", 4}, Case{"pc9821", "soundblaster16", 7},
                       Case{"pc9821", "amd98", -1}, Case{"pc9821", "soundorchestra", -1},
                       Case{"pc9821x", "opna", -1}}) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    ssSoundTask::DestroyInstance();
    Entry(c.family, c.type, "pc9821", Items());
    const bool opened = Start();
    if (c.board < 0) {
      EXPECT_FALSE(opened && driver<PC9821>());
      continue;
    }
    ASSERT_TRUE(opened) << task().GetDriverErrorText();
    ASSERT_NE(driver<PC9821>(), nullptr);
    EXPECT_EQ(driver<PC9821>()->Board(), c.board);
  }
}

TEST_F(PC9821Test, AdpcmItemIsTakenOnlyWithTheMainYm2608) {
  for (const auto& [type, taken] : {std::pair{"opna", true}, std::pair{"86", true}, std::pair{"soundblaster16", false},
                                     std::pair{"opn3l", false}}) {
    SCOPED_TRACE(type);
    ssSoundTask::DestroyInstance();
    std::vector<Rom> roms = Items();
    roms.push_back({"adpcm", "adpcm.bin", 0x100});
    PC9821* d = Open("pc9821", type, roms);
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_EQ(d->AdpcmLoaded(), taken);
    if (taken) {
      EXPECT_EQ(d->MainAdpcmMemory()[0x102], 3);
    }
  }
}

TEST_F(PC9821Test, RowsAreThePc9801VxRowsOfTheMachinesBoards) {
  const ssDriverTypeRecord* rows = PC9821::Records();
  std::vector<std::string> subtypes;
  for (const ssDriverTypeRecord* r = rows; r->family; ++r) subtypes.push_back(r->subtype);
  EXPECT_EQ(subtypes, (std::vector<std::string>{"beep", "opn", "opna", "opn3l", "asb", "86", "86chibioto", "otomichan",
                                                "otomix2", "86+otomix2", "soundblaster16"}));
  EXPECT_STREQ(rows[2].titles[0], "NEC PC-9821 with Speak Board");
  for (const ssDriverOptionSlot& o : rows[0].options) {
    if (o.name) {
      EXPECT_STRNE(o.name, "beep_type");
    }
  }
}

}  // namespace
