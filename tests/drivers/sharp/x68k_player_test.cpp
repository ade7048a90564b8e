// The X68000 and MDX players in the program itself: titles from a user's
// title list played headless with the keys and recorded, and the driver list
// the player writes with -list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace {

TEST(X68kPlayer, MdxSongPlaysThroughTheUsersMxdrv) {
  // "mxdrv.bin" is opened by its plain name, from the current directory.
  mirl_test::UserSetup program_dir;
  x68ktest::WriteFile(program_dir.file("mxdrv.bin"), x68ktest::StandInMxdrv());
  x68ktest::InFolder folder(program_dir.root());
  std::vector<uint8_t> body(0x40, 0);
  body[0] = 0x4A;
  boardtest::ExpectCatalogueTone({.family = "x68k",
                                  .type = "mxdrv",
                                  .archive = "mdxcat",
                                  .members = {{"song.mdx", x68ktest::Mdx("Song", "", body)}},
                                  .roms = {{"data", "song.mdx", 1}},
                                  .code = 1},
                                 {.hz = boardtest::OpmToneHz(4000000)});
}

TEST(X68kPlayer, DriverListNamesBothPlayers) {
  mirl_test::UserSetup user;
  mirl_test::PlayerProcess player;
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list", "-ini", user.WriteIni()};
  options.cwd = user.root();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  ASSERT_TRUE(player.Start(options));
  ASSERT_EQ(player.Wait(90000), 0) << player.Stderr();
  const std::string list = user.temp.read("drivers.xml");
  const size_t family = list.find("<driver><name>x68k</name>");
  ASSERT_NE(family, std::string::npos);
  for (const char* row : {"<subtype><name>generic</name><descriptions><description>X68000</description>",
                          "<subtype><name>mxdrv</name><descriptions><description>MXDRV</description>"})
    EXPECT_NE(list.find(row, family), std::string::npos) << row;
}

}  // namespace
