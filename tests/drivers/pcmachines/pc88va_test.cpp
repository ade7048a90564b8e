// The PC-88VA player through the registry and the sound task: the PC-9801
// player program built for the PC-88VA's ports (programs/opn_player_va.s)
// keys its YM2203 from song slot 5; the factory's words; and a title whose
// archive is missing. The title chosen in the catalogue is a row of the
// family tone table.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pc88va_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

std::vector<uint8_t> Program() { return pcplayertest::ProgramFile("opn_player_va"); }
double OpnHz(int block) { return pcplayertest::OpnHz(pcplayertest::kFnum, block); }
std::vector<boardtest::Member> Members() { return pcplayertest::PlayerMembers("opn_player_va"); }
std::vector<Rom> Items() { return pcplayertest::PlayerItems(); }

struct PC88VATest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled player program is missing";
    MakeArchive("pc88va", Members());
  }
  PC88VA* Open(const std::string& family, const std::string& type, const std::vector<Rom>& roms,
               const std::string& archive = "pc88va") {
    Entry(family, type, archive, roms);
    if (!Start()) return nullptr;
    return driver<PC88VA>();
  }
};

TEST_F(PC88VATest, PlaysTheSlotsPitchAndStops) {
  PC88VA* d = Open("pc88va", "opn", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-88VA");
  ASSERT_TRUE(d->Play(5));
  const std::vector<double> heard = Render(1.0);
  const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OpnHz(5), 3.0);
  // Timer A at 1024 - 469 steps of 72 clocks: about 99.9 interrupts a second,
  // each acknowledged at the PC-88VA's controllers.
  EXPECT_NEAR(d->Read16(0x1000), 3993600.0 / (72.0 * (1024 - 469)), 2.0);
  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PC88VATest, FactoryWords) {
  for (const auto& [family, type, opens] :
       {std::tuple{"pc88va", "opn", true}, std::tuple{"pc88va", "opna", true}, std::tuple{"pc88va", "opn3l", false},
        std::tuple{"pc88vax", "opn", false}}) {
    SCOPED_TRACE(std::string(family) + "/" + type);
    ssSoundTask::DestroyInstance();
    Entry(family, type, "pc88va", Items());
    EXPECT_EQ(Start() && driver<PC88VA>(), opens);
  }
}

TEST_F(PC88VATest, MissingArchiveStillOpensAndAnImmediateProgramRuns) {
  // At 0060:0000: MOV AX,1234h; MOV CS:[0100h],AX; HLT; JMP to the HLT.
  PC88VA* d = Open("pc88va", "opn", {{"binary", "B834122EA30001F4EBFD", 0x600}}, "absent");
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  Render(0.1);
  EXPECT_EQ(d->Read16(0x700), 0x1234);
}

}  // namespace
