// An SPC title opened in the player itself, as a new user without the SNES
// sound library meets it: the program's own start-up, the user's ini (its
// snesapu_dll naming a library that is not there), title list and archive,
// and the keys. The reason must reach the status line and the message log.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/sound_task.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/headless_player.h"
#include "tests/support/sevenzip_writer.h"
#include "tests/support/user_setup.h"
#include "ui/screen.h"

namespace {

TEST(SpcPlayer, NoLibraryIsShownOnTheStatusLineAndInTheMessageLog) {
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");
  ASSERT_TRUE(mirl_test::write_7z(user.file("roms/spcset.7z"), {{"one.spc", snesfake::Snapshot(0x0080)}}));
  user.temp.write("mirl.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n  <name>SPC set</name>\n"
                  "  <driver type=\"spc\">snes</driver>\n  <romlist archive=\"spcset\">\n"
                  "    <rom type=\"data\" offset=\"1\">one.spc</rom>\n  </romlist>\n"
                  "  <titlelist><title code=\"0x01\">One</title></titlelist>\n</game>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml"))
      .Config("data_dir", user.file("roms"))
      .Config("snesapu_dll", "nosuch_snesapu.dll")
      .Skin(MIRL_SKIN_DIR);
  mirl_test::HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());

  // "- all -", then the title.
  player.Key(SDLK_RETURN);
  player.Key(SDLK_RETURN);
  EXPECT_EQ(player.task().GetReadyDriver(), nullptr);
  const std::string status = player.screen().TitleText();
  EXPECT_EQ(status.rfind("Dll load error: nosuch_snesapu.dll", 0), 0u) << status;
  EXPECT_NE(status.find("snesapu_dll"), std::string::npos) << status;
  const ssScreen& screen = player.screen();
  EXPECT_EQ(screen.MessageLine(screen.MessageIndex()), status);
}

}  // namespace
