// The built player used as a new user sets it up: an ini naming a title list
// and a ROM folder, the CPS-1 demo title, the player started headless with
// its sound captured by SDL's disk audio driver. What the user hears is the
// captured sound's spectrum; what the user sees is a screenshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/user_session.h"

namespace {

using mirl_test::kDemoName;
using mirl_test::kDemoToneHz;
using mirl_test::UserSession;

TEST(UserSession, CursorKeysAndReturnSelectAndPlayTheDemoTitle) {
  UserSession session;
  // The root lists "- all -" and "capcom": Down, Return into "capcom", Down
  // to "cps1", Return into it, Return on the demo opens its driver and lists
  // its codes, Down to "Tone", Return plays it.
  const std::string script =
      "Down Return Down Return Return Down Return wait:2500 shot:" + session.shot_file() + " quit";
  ASSERT_TRUE(session.Start(script));
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();

  EXPECT_NEAR(session.HeardFrequency(), kDemoToneHz, 2.0) << session.player.Stderr();
  // The title line names the title and the code; the selector lists the codes.
  EXPECT_TRUE(session.Shows(std::string(kDemoName) + " :: Tone", 1));
  EXPECT_FALSE(session.Shows(std::string(kDemoName) + " :: Phrase", 1));
  EXPECT_TRUE(session.Shows("Phrase", 0));
}

TEST(UserSession, AGameWhoseArchiveIsMissingIsNotListed) {
  // The ROM folder is empty: the title list's game is dropped and the root
  // holds only "- all -".
  UserSession session;
  std::filesystem::remove(session.setup.file(std::string("roms/") + mirl_test::kDemoArchive + ".zip"));
  ASSERT_TRUE(session.Start("wait:300 shot:" + session.shot_file() + " quit"));
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  EXPECT_TRUE(session.Shows("- all -", 0));
  EXPECT_FALSE(session.Shows("capcom", 0));
}

TEST(UserSession, AFirstRunWithoutATitleListNamesItsFullPathOnALineOfItsOwn) {
  // The ini names the list relative to where the player starts; the box
  // keeps the reader's error and adds the full path below it.
  UserSession session;
  session.setup.Config("title_file", "lists/../titles.xml");
  ASSERT_TRUE(session.Start("wait:300 quit"));
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  const std::string err = session.player.Stderr();
  const std::string box = std::string("mirl:WARNING: Description file load error:\n") +
                          "lists/../titles.xml: [0,0]: the file cannot be read";
  EXPECT_NE(err.find(box), std::string::npos) << err;
  EXPECT_NE(err.find("\n" + session.setup.file("titles.xml") + "\n"), std::string::npos) << err;

  // A list that is there but cannot be parsed gets the error alone.
  UserSession broken;
  broken.setup.Config("title_file", "titles.xml");
  broken.setup.temp.write("titles.xml", "<gamelist>");
  ASSERT_TRUE(broken.Start("wait:300 quit"));
  ASSERT_EQ(broken.Wait(), 0) << broken.player.Stderr();
  EXPECT_NE(broken.player.Stderr().find("mirl:WARNING: Description file load error:\ntitles.xml: "), std::string::npos)
      << broken.player.Stderr();
  EXPECT_EQ(broken.player.Stderr().find(broken.setup.file("titles.xml")), std::string::npos) << broken.player.Stderr();
}

TEST(UserSession, TheTitleAndFileNameCachesLetTheNextStartSkipTheListAndTheScan) {
  UserSession session;
  session.setup.Config("title_cache_file", session.setup.file("titles.cache"));
  session.setup.Config("name_cache_file", session.setup.file("names.cache"));
  ASSERT_TRUE(session.Start("wait:1500 quit"));
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  for (const char* name : {"titles.cache", "names.cache"}) {
    std::ifstream in(session.setup.file(name), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "\x28\xB5\x2F\xFD") << name;  // zstd by default
  }

  // Without the title list the demo still comes from the caches.
  std::filesystem::remove(session.setup.file("mirl.xml"));
  ASSERT_TRUE(session.Start("wait:1500 shot:" + session.shot_file() + " quit"));
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  EXPECT_TRUE(session.Shows("capcom", 0));
}

}  // namespace
