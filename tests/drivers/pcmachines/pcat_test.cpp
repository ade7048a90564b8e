// The PC/AT player through the registry and the sound task: the PC-9801
// player program built for the AdLib card (programs/opl_player_at.s) keys
// its YM3812 from song slot 5; the factory's words; the host ports before
// the machine's; the firmware's own hook; the Tandy's identification and
// the video service. The title chosen in the catalogue is a row of the family
// tone table.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;
using dostone::OplHz;

std::vector<uint8_t> Program() { return pcplayertest::ProgramFile("opl_player_at"); }
std::vector<boardtest::Member> Members() { return pcplayertest::PlayerMembers("opl_player_at", true); }
std::vector<Rom> Items() { return pcplayertest::PlayerItems(); }

struct PCATTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled player program is missing";
    MakeArchive("pcat", Members());
  }
  PCAT* Open(const std::string& family, const std::string& type, const std::vector<Rom>& roms) {
    Entry(family, type, "pcat", roms);
    if (!Start()) return nullptr;
    return driver<PCAT>();
  }
};

TEST_F(PCATTest, PlaysTheSlotsPitchOnTheAdLibAndStops) {
  PCAT* d = Open("pcat", "adlib", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC/AT");
  EXPECT_EQ(d->ClocksPerSecond(), 16u * 1193180);
  ASSERT_TRUE(d->Play(5));
  const std::vector<double> heard = Render(1.0);
  const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OplHz(5), 3.0);
  ASSERT_TRUE(d->Play(1));
  const std::vector<double> lower = Render(1.0);
  EXPECT_NEAR(sigtest::PeakFrequency({lower.begin() + Rate() / 4, lower.end()}, Rate(), 16384, 50, 4000), OplHz(4),
              3.0);
  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PCATTest, FactoryWords) {
  for (const auto& [family, type, board] :
       {std::tuple{"pcat", "soundblasterpro", 2}, std::tuple{"pcat", "gameblaster", 6}, std::tuple{"pcat", "beep", 0},
        std::tuple{"pcat", "soundblaster", -1}, std::tuple{"pcat", "opn", -1}, std::tuple{"pcatx", "adlib", -1}}) {
    SCOPED_TRACE(std::string(family) + "/" + type);
    ssSoundTask::DestroyInstance();
    Entry(family, type, "pcat", Items());
    const bool opened = Start() && driver<PCAT>();
    ASSERT_EQ(opened, board >= 0) << task().GetDriverErrorText();
    if (opened) {
      EXPECT_EQ(driver<PCAT>()->Board(), board);
    }
  }
}

TEST_F(PCATTest, HostPortsComeFirstAndOtherHooksAreTheFirmwares) {
  PCAT* d = Open("pcat", "adlib", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  auto guard = d->LockGuard();
  PCAT::Out8(0x7D5, 0xA5);
  EXPECT_EQ(PCAT::In8(0x7D5), 0xA5);
  d->Request(2, 0);
  d->DeliverRequest();
  EXPECT_EQ(PCAT::In8(0x7E0), 2) << "the request code from the machine's mailbox";
  EXPECT_FALSE(PCAT::BiosHook(0xFD880));
  EXPECT_TRUE(PCAT::BiosHook(0xFD8AC));
}

TEST_F(PCATTest, TandyIdentifiesItselfAndTheVideoServiceAnswers) {
  // At 0060:0000: MOV AX,8100h; INT 1Ah; XOR BX,BX; MOV DS,BX; MOV [1000h],AX;
  // MOV AH,0Fh; INT 10h; MOV [1002h],AX; HLT; JMP to the HLT.
  const char* program = "B80081CD1A31DB8EDBA30010B40FCD10A30210F4EBFD";
  for (const auto& [type, id] : {std::pair{"tandy", 0x00C4}, std::pair{"adlib", 0x8100}}) {  // elsewhere INT 1Ah is a hook and IRET
    SCOPED_TRACE(type);
    ssSoundTask::DestroyInstance();
    PCAT* d = Open("pcat", type, {{"binary", program, 0x600}});
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    Render(0.05);
    auto guard = d->LockGuard();
    EXPECT_EQ(d->Read16(0x1000), id);
    EXPECT_EQ(d->Read16(0x1002), 0x8003);
    EXPECT_EQ(d->Read8(0xFC000), id == 0x00C4 ? 0x21 : 0x00);
  }
}

}  // namespace
