// The built player used as a new user sets it up: an ini naming a title list
// and a ROM folder, the CPS-1 demo title, the player started headless with
// its sound captured by SDL's disk audio driver. What the user hears is the
// captured sound's spectrum; what the user sees is a screenshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
