// The program's own start-up, run headless inside the test: a user's ini,
// title list and ROM folder, and what start-up, the title reload and the
// keys make of them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/mirl_app.h"
#include "app/resources.h"
#include "archive/unzip.h"
#include "core/catalogue.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/driver_info.h"
#include "titles/driver_config.h"
#include "titles/rom_index/rom_index.h"
#include "tests/core/record/file_size_limit.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "ui/screen.h"

namespace {

using mirl_test::HeadlessPlayer;
using mirl_test::kDemoName;
using mirl_test::UserSetup;

std::vector<std::string> child_names(const ssIfFolder* f) {
  std::vector<std::string> out;
  for (int i = 0; f && i < f->GetCount(); ++i) out.push_back(f->GetChild(i)->GetName());
  return out;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ROM folder written with a trailing ";", as ini files often have it.
    user.AddDemoTitle().Config("data_dir", user.file("roms") + ";").Skin(MIRL_SKIN_DIR);
  }
  UserSetup user;
};

TEST_F(Startup, TheSettingsReachTheArchiveSearchAndTheTitleListTheSelector) {
  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  EXPECT_EQ(ssUnZip::GetSearchDirectoryList(), std::vector<std::string>{user.file("roms") + "/"});
  ASSERT_TRUE(player.WaitForTitles());

  ssScreen& screen = player.screen();
  EXPECT_EQ(screen.GetMode(), 0);
  EXPECT_EQ(child_names(screen.CurrentNode()), (std::vector<std::string>{"- all -", "capcom"}));
  // The default skin asks for the register highlight and is transparent, so
  // the highlight shows.
  ASSERT_NE(screen.GetBackEnd(), nullptr);
  EXPECT_TRUE(screen.GetBackEnd()->transparent());
  EXPECT_TRUE(screen.GetBackEnd()->highlight());
  // The reload's progress went to the message log.
  EXPECT_EQ(screen.MessageLine(1), "rebuilding file name cache");

  // Return into "- all -", Return on the title: its driver opens, fills the
  // task's panel and the selector lists the codes.
  player.Key(SDLK_RETURN);
  player.Key(SDLK_RETURN);
  ssDriverInfo* panel = player.task().GetDriverInfo();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetTitle(), "CAPCOM CPS-1");
  EXPECT_EQ(panel->GetCpuText(), "Z80");
  ASSERT_NE(player.task().GetReadyDriver(), nullptr) << player.task().GetDriverErrorText();
  EXPECT_EQ(screen.TitleText(), kDemoName);
  ASSERT_NE(screen.CurrentNode(), nullptr);
  EXPECT_TRUE(screen.CurrentNode()->IsConfig());
}

TEST_F(Startup, ReloadTitlesShowsItsProgressAndTheNewRoot) {
  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  ssScreen& screen = player.screen();
  player.Key(SDLK_RETURN);  // into "- all -"
  ASSERT_NE(screen.CurrentNode(), nullptr);
  EXPECT_EQ(child_names(screen.CurrentNode()), std::vector<std::string>{kDemoName});
  screen.AddMessage("before");

  // The menu's "Reload Titles" (Ctrl+R): the log shows the reload's lines,
  // then the selector shows the root of the new tree.
  ssCatalogue& catalogue = player.task().GetCatalogue();
  player.app().frame()->OnCommand(app::kCmdReloadTitles);
  ASSERT_TRUE(player.RunUntil([&] { return catalogue.GetGeneration() == 2 && !catalogue.IsReloading(); }));
  player.Run(30);
  EXPECT_EQ(screen.MessageLine(1), "rebuilding file name cache");
  EXPECT_EQ(screen.GetMode(), 0);
  EXPECT_EQ(child_names(screen.CurrentNode()), (std::vector<std::string>{"- all -", "capcom"}));
  EXPECT_EQ(screen.PlayingEntry(), nullptr);
}

TEST_F(Startup, ExitFreesTheRomIndex) {
  {
    HeadlessPlayer player(user.WriteIni());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.WaitForTitles());
    EXPECT_TRUE(ssNameCache::GetInstance()->Resolve(mirl_test::kDemoArchive, nullptr, false));
  }
  EXPECT_EQ(ssNameCache::GetInstance()->NameCount(), 0u);
}

// A WAV recording that the disk cannot hold (a file size limit stands in for
// the full disk) stops whole, and the window says so: the status line and the
// message log name the file and the cause.
TEST_F(Startup, ARecordingStoppedByAFullDiskIsSaidOnScreen) {
  user.Config("wave_dir", user.root());
  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  ssScreen& screen = player.screen();
  player.Key(SDLK_RETURN);  // "- all -"
  player.Key(SDLK_RETURN);  // the title: its codes
  ASSERT_NE(player.task().GetReadyDriver(), nullptr) << player.task().GetDriverErrorText();
  player.app().frame()->OnCommand(app::kCmdWavOutput);
  bool stopped = false;
  {
    FileSizeLimit limit(64 * 1024);
    player.Key(SDLK_DOWN);
    player.Key(SDLK_RETURN);  // the tone plays and is recorded
    stopped = player.RunUntil([&] { return screen.TitleText().rfind("WAV recording ", 0) == 0; }, 10000);
  }
  ASSERT_TRUE(stopped) << screen.TitleText();
  const std::string name = player.task().GetWaveRecorder().CurrentName();
  EXPECT_EQ(screen.TitleText(), "WAV recording " + name + " stopped: " + std::strerror(EFBIG));
  bool logged = false;
  for (int i = 0; i < ssScreen::kMessageLines; ++i) logged = logged || screen.MessageLine(i) == screen.TitleText();
  EXPECT_TRUE(logged);
  EXPECT_FALSE(player.task().GetWaveRecorder().IsRecording());
  // The menu's check mark goes with the recording.
  EXPECT_FALSE(player.app().frame()->IsCommandChecked(app::kCmdWavOutput));
  // Whole: the header's sizes match what reached the file.
  std::ifstream wav(name, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  auto le32 = [&bytes](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(le32(40), bytes.size() - 44);
  EXPECT_EQ(le32(4), bytes.size() - 8);
}

bool in_message_log(ssScreen& screen, const std::string& text) {
  for (int i = 0; i < ssScreen::kMessageLines; ++i)
    if (screen.MessageLine(i) == text) return true;
  return false;
}

// A recording names its file in the message log when it starts; one that
// cannot start (here its folder is not there) says why on the status line
// and in the message log, and the menu's check mark goes. The S98 log, which
// the driver opens with the title, says the same of itself.
TEST_F(Startup, RecordingsSayWhereTheyGoAndWhyTheyCannotStart) {
  const std::string missing = user.file("no-such-folder");
  for (const bool folder_there : {true, false}) {
    SCOPED_TRACE(folder_there);
    const std::string dir = folder_there ? user.root() : missing;
    user.Config("wave_dir", dir).Config("s98enable", "1");
    HeadlessPlayer player(user.WriteIni());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.WaitForTitles());
    ssScreen& screen = player.screen();
    player.Key(SDLK_RETURN);  // "- all -"
    player.Key(SDLK_RETURN);  // the title: its codes (the S98 log opens with the driver)
    ASSERT_NE(player.task().GetReadyDriver(), nullptr) << player.task().GetDriverErrorText();
    player.app().frame()->OnCommand(app::kCmdWavOutput);
    EXPECT_TRUE(player.app().frame()->IsCommandChecked(app::kCmdWavOutput));
    player.Key(SDLK_DOWN);
    player.Key(SDLK_RETURN);  // the tone plays: its recording starts, or cannot
    player.Run(200);
    const std::string wav = dir + "/" + mirl_test::kDemoArchive + "_00000010.wav";
    const std::string s98 = dir + "/" + mirl_test::kDemoArchive + "_0000.s98";
    if (folder_there) {
      EXPECT_TRUE(in_message_log(screen, "WAV recording to " + wav));
      EXPECT_TRUE(in_message_log(screen, "S98 log to " + s98));
      EXPECT_TRUE(player.app().frame()->IsCommandChecked(app::kCmdWavOutput));
      EXPECT_TRUE(player.task().GetWaveRecorder().IsRecording());
      continue;
    }
    const std::string cause = std::strerror(ENOENT);
    const std::string wav_said = "WAV recording " + wav + " could not start: " + cause;
    EXPECT_TRUE(player.RunUntil([&] { return screen.TitleText() == wav_said; })) << screen.TitleText();
    EXPECT_TRUE(in_message_log(screen, wav_said));
    EXPECT_TRUE(in_message_log(screen, "S98 log " + s98 + " could not start: " + cause));
    EXPECT_FALSE(player.app().frame()->IsCommandChecked(app::kCmdWavOutput));
    EXPECT_FALSE(player.task().GetWaveRecorder().IsRecording());
  }
}

}  // namespace
