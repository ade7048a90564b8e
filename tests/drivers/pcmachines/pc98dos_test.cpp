// The PC-9801 DOS player through the registry and the sound task: a
// resident .COM (programs/dos_tone.s) run from a "shell" line reads its
// chip's ports and voice from a data file open as handle 5, hooks INT 7Fh
// and keys the tone its song's "conin" text names; the factory's words;
// the init code, the default request handler and the archive error; and the
// same title chosen in the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "machines/cpu286/i286.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

std::vector<uint8_t> Program() { return dostone::Program(PCMACHINES_PROGRAMS_DIR); }
using dostone::OpnKeyText;
using dostone::OpnData;
using dostone::OpnHz;

std::vector<boardtest::Member> Members() {
  return {{"TONE.COM", Program()}, {"OPN.DAT", OpnData(0x188, 0x18A)}};
}
std::vector<Rom> Items() {
  return {{"file", "TONE.COM", 0x1000}, {"file", "OPN.DAT", 5}, {"conin", OpnKeyText(4), 1},
          {"conin", OpnKeyText(5), 2},     {"shell", "tone", 0}};
}

struct PC98DOSTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled DOS program is missing";
    MakeArchive("pc98dos", Members());
  }
  PC98DOS* Open(const std::string& family, const std::string& type, const std::vector<Rom>& roms,
                const std::vector<std::pair<std::string, int>>& options = {}) {
    Entry(family, type, "pc98dos", roms, options);
    if (!Start()) return nullptr;
    return driver<PC98DOS>();
  }
  // The program's select count: the word after its first jump, in the
  // segment its INT 7Fh points at.
  uint16_t Selects(PC98DOS* d) {
    const uint32_t psp = d->Read16(0x7F * 4 + 2);
    const uint32_t base = psp * 16 + 0x100;
    return d->Read16(base + (d->Read8(base) == 0xEB ? 2 : 3));
  }
  double Pitch(const std::vector<double>& heard) {
    return sigtest::PeakFrequency(heard, Rate(), 16384, 50, 4000);
  }
};

TEST_F(PC98DOSTest, ConsoleTextOfTheSongKeysTheToneAndStopSilences) {
  PC98DOS* d = Open("pc98dos", "opn", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-9801VX(DOS)");
  EXPECT_EQ(d->Board(), 1);
  Render(0.2);  // the shell line runs the program, which stays resident
  ASSERT_NE(d->Read16(0x7F * 4 + 2), 0xFFFF) << "the program did not hook its vector";

  ASSERT_TRUE(d->Play(2));
  std::vector<double> heard = Render(0.8);
  std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(Pitch(tone), OpnHz(5), 3.0);
  EXPECT_EQ(Selects(d), 1);

  // No text under code 3: standard input stays the spent text of code 2,
  // the program is still called and keys nothing new.
  ASSERT_TRUE(d->Play(3));
  heard = Render(0.8);
  EXPECT_EQ(Selects(d), 2);
  EXPECT_NEAR(Pitch(heard), OpnHz(5), 3.0);

  ASSERT_TRUE(d->Play(1));
  heard = Render(0.8);
  tone.assign(heard.begin() + Rate() / 4, heard.end());
  EXPECT_NEAR(Pitch(tone), OpnHz(4), 3.0);

  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PC98DOSTest, TypeWordsAndTheirBoards) {
  struct Case {
    const char* family;
    const char* type;
    int board;  // -1: no driver
  };
  for (const Case c : {Case{"pc98dos", "amd98opn", 5}, Case{"pc98dos", "amd98", 4}, Case{"pc98dos", "opn3l", 14},
                       Case{"pc98dos", "86", 12}, Case{"pc98dos", "amd", -1}, Case{"pc98dos", "opnx", -1},
                       Case{"pc98vx", "amd98opn", -1}}) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    ssSoundTask::DestroyInstance();
    Entry(c.family, c.type, "pc98dos", Items());
    const bool opened = Start();
    if (c.board < 0) {
      EXPECT_FALSE(opened && driver<PC98DOS>());
      continue;
    }
    ASSERT_TRUE(opened) << task().GetDriverErrorText();
    ASSERT_NE(driver<PC98DOS>(), nullptr);
    EXPECT_EQ(driver<PC98DOS>()->Board(), c.board);
  }
}

TEST_F(PC98DOSTest, InitCodeRunsFirstAndReturnsIntoTheDosStartUp) {
  // RETF at 1000:0000.
  PC98DOS* d = Open("pc98dos", "opn", {{"binary", "CB", 0x10000}, {"file", "OPN.DAT", 5}},
                    {{"initseg", 0x1000}, {"initoff", 0}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(i286_state.sregs[I286_CS], 0x1000);
  EXPECT_EQ(i286_state.ip, 0x0000);
  EXPECT_EQ(i286_state.bases[I286_CS], 0x10000u);
  const uint32_t top = i286_state.bases[I286_SS] + i286_state.sp;
  EXPECT_EQ(d->Read16(top), 0x0000);
  EXPECT_EQ(d->Read16(top + 2), 0xFFF0) << "the far return leads to the DOS start-up";
  Render(0.1);
  EXPECT_EQ(i286_state.sregs[I286_CS], 0xFFF0) << "the start-up ran and idles";
}

TEST_F(PC98DOSTest, RequestBeforeTheProgramHooksItsVectorReturnsAtOnce) {
  PC98DOS* d = Open("pc98dos", "opn", {{"file", "OPN.DAT", 5}, {"conin", OpnKeyText(4), 1}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(d->Read8(PC98DOS::kDefaultHandler), 0xCF);
  EXPECT_EQ(d->Read16(0x7F * 4), 0x000C);
  EXPECT_EQ(d->Read16(0x7F * 4 + 2), 0xFFFF);
  ASSERT_TRUE(d->Play(1));
  EXPECT_EQ(d->Mailbox().pending, 1) << "Play queues the select alone";
  Render(0.3);
  EXPECT_EQ(d->Mailbox().pending, 0);
  EXPECT_EQ(d->Mailbox().status & PCH::kStatusBusy, 0);
  EXPECT_EQ(i286_state.sregs[I286_CS], 0xFFF0) << "back in the DOS idle loop";
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PC98DOSTest, NoArchiveFailsOpen) {
  Entry("pc98dos", "opn", "", Items());
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: ");
}

TEST(PC98DOSCatalogue, ChosenInTheCatalogueItPlaysTheSongsTone) {
  ASSERT_FALSE(Program().empty());
  boardtest::ExpectCatalogueTone(
      {.family = "pc98dos", .type = "opn", .archive = "pc98doscat", .members = Members(), .roms = Items(), .code = 2},
      {.hz = OpnHz(5), .tolerance = 3.0, .skip = 0.3, .hi_hz = 4000});
}

}  // namespace
