// The built player with each display method, and a screenshot of it running
// with the default skin.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/mirl_app.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/player_process.h"

namespace {

// Runs the player in cwd; its exit status, and what it wrote to stderr in
// err when given.
int run_player(const std::vector<std::string>& args, const std::string& cwd, std::string* err = nullptr) {
  mirl_test::PlayerProcess::Options options;
  options.args = args;
  options.cwd = cwd;
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  return mirl_test::run_player(options, err);
}

TEST(PlayerDisplay, EveryKnownDisplayMethodStartsAndAnUnknownOneFails) {
  // The skin setting keeps its default: the player finds the skin beside
  // the program.
  for (int method : {0, 1, 2, 3, 4}) {
    TempDir t;
    t.write("mirl.ini", "[config]\ndisplay_method=" + std::to_string(method) + "\n");
    std::string err;
    EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), method == 4 ? 1 : 0) << method;
    EXPECT_EQ(err.find("device initialization failed.") != std::string::npos, method == 4) << method << ": " << err;
    // The cause follows on a second line.
    if (method == 4) {
      EXPECT_NE(err.find("device initialization failed.\ndisplay_method 4 is not 0 to 3"), std::string::npos) << err;
    }
  }
}

TEST(PlayerDisplay, AMissingSkinImageIsNamedBelowTheFailure) {
  // A skin folder with every image but "kbd": each back end fails on it and
  // the box names the file it looked for (PNG first except on method 0's
  // BMP-only device, which this system does not pick).
  TempDir t;
  const std::string skin = t.file("skin");
  std::filesystem::copy(MIRL_SKIN_DIR, skin);
  for (const auto& entry : std::filesystem::directory_iterator(skin))
    if (entry.path().stem() == "kbd") std::filesystem::remove(entry.path());
  for (int method : {0, 2, 3}) {
    t.write("mirl.ini", "[config]\ndisplay_method=" + std::to_string(method) + "\n[skin]\ndir=" + skin + "\n");
    std::string err;
    EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 1) << method;
    EXPECT_NE(err.find("device initialization failed.\nmissing skin image: " + skin + "/kbd.png (or .bmp)"),
              std::string::npos)
        << method << ": " << err;
  }
  // An image that is there but is no image: the decoder's error.
  t.write("skin/kbd.png", "not a picture");
  t.write("mirl.ini", "[skin]\ndir=" + skin + "\n");
  std::string err;
  EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 1);
  EXPECT_NE(err.find("device initialization failed.\nthe skin image " + skin + "/kbd.png cannot be read: "),
            std::string::npos)
      << err;
}

TEST(PlayerDisplay, ASkinFolderTooDeepForItsImagePathsEndsStartUpExceptOnTheSpriteDevice) {
  // The folder and an image's file name together pass 255 characters: the
  // images are not read. Display methods 0 and 1 (the sprite device) count
  // them as loaded and start; methods 2 and 3 fail like a missing image.
  TempDir t;
  std::string deep = t.file(std::string(200, 'd'));
  deep += "/" + std::string(60, 'e');
  std::filesystem::create_directories(deep);
  std::filesystem::copy(MIRL_SKIN_DIR, deep);
  for (int method : {0, 1, 2, 3}) {
    t.write("mirl.ini", "[config]\ndisplay_method=" + std::to_string(method) + "\n[skin]\ndir=" + deep + "\n");
    std::string err;
    const bool sprites = method <= 1;
    EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), sprites ? 0 : 1) << method;
    EXPECT_EQ(err.find("device initialization failed.") != std::string::npos, !sprites) << method << ": " << err;
    if (!sprites) {
      EXPECT_NE(err.find("\nthe skin image path is longer than 255 characters: " + deep), std::string::npos) << err;
    }
  }
}

TEST(PlayerDisplay, ScreenshotWithTheDefaultSkin) {
  TempDir t;
  t.write("mirl.ini", std::string("[skin]\ndir=") + MIRL_SKIN_DIR + "\n");
  const std::string ini = t.file("mirl.ini");
  const char* argv[] = {"mirl", "-ini", ini.c_str()};
  app::CMirlApp player;
  ASSERT_TRUE(player.InitInstance(3, argv));
  player.Run(200);
  const std::string bmp = t.file("shot.bmp");
  ASSERT_TRUE(player.frame()->window().save_screenshot(bmp));
  SDL_Surface* s = SDL_LoadBMP(bmp.c_str());
  ASSERT_NE(s, nullptr);
  const std::string png = std::string(MIRL_BINARY_DIR) + "/mirl_screenshot.png";
  EXPECT_EQ(IMG_SavePNG(s, png.c_str()), 0);
  // Somewhere in the channel panel the skin's ground shows (not black).
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + (s->h / 4) * s->pitch + 200 * 4;
  EXPECT_NE(p[0] | p[1] | p[2], 0);
  SDL_FreeSurface(s);
  player.ExitInstance();
}

}  // namespace
