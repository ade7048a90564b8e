// The built player with each display method, and a screenshot of it running
// with the default skin.
#include <SDL.h>
#include <sys/stat.h>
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

// The default skin beside the built player, which start-up falls back to.
std::string default_skin_of(const std::string& program) {
  return program.substr(0, program.rfind('/')) + "/skin/default";
}

// What start-up says when the ini's skin gives way to the default skin.
std::string fallback_warning(const std::string& skin, const std::string& cause) {
  return "The skin " + skin + " cannot be used: " + cause + "\nThe default skin " +
         default_skin_of(mirl_test::player_program()) + " is used instead.";
}

TEST(PlayerDisplay, ASkinWhoseImagesDoNotLoadGivesWayToTheDefaultSkinNamingTheFile) {
  // A skin folder with every image but "kbd": each back end fails on it,
  // and the player starts with the default skin, the warning naming the
  // file it looked for (PNG first except on method 0's BMP-only device,
  // which this system does not pick). A FIFO in the image's place is the
  // same missing file (and does not block the start).
  TempDir t;
  const std::string skin = t.file("skin");
  std::filesystem::copy(MIRL_SKIN_DIR, skin);
  for (const auto& entry : std::filesystem::directory_iterator(skin))
    if (entry.path().stem() == "kbd") std::filesystem::remove(entry.path());
  const std::string missing = "missing skin image: " + skin + "/kbd.png (or .bmp)";
  for (int method : {0, 2, 3}) {
    t.write("mirl.ini", "[config]\ndisplay_method=" + std::to_string(method) + "\n[skin]\ndir=" + skin + "\n");
    std::string err;
    EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 0) << method << ": " << err;
    EXPECT_NE(err.find("mirl:WARNING: " + fallback_warning(skin, missing)), std::string::npos) << method << ": " << err;
    EXPECT_EQ(err.find("device initialization failed."), std::string::npos) << err;
  }
  ASSERT_EQ(mkfifo((skin + "/kbd.png").c_str(), 0600), 0);
  t.write("mirl.ini", "[skin]\ndir=" + skin + "\n");
  std::string err;
  EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 0) << err;
  EXPECT_NE(err.find(fallback_warning(skin, missing)), std::string::npos) << err;
  std::filesystem::remove(skin + "/kbd.png");

  // An image that is there but is no image: the decoder's error.
  t.write("skin/kbd.png", "not a picture");
  err.clear();
  EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 0) << err;
  EXPECT_NE(err.find("The skin " + skin + " cannot be used: the skin image " + skin + "/kbd.png cannot be read: "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("\nThe default skin " + default_skin_of(mirl_test::player_program()) + " is used instead."),
            std::string::npos)
      << err;
}

TEST(PlayerDisplay, StartUpFailsWhenTheDefaultSkinIsBrokenToo) {
  // The program copied to a folder whose own default skin lacks "kbd" too.
  TempDir t;
  const std::string program = t.file("bin/mirl");
  std::filesystem::create_directories(t.file("bin/skin"));
  std::filesystem::copy_file(mirl_test::player_program(), program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  for (const std::string folder : {"skin", "bin/skin/default"}) {
    std::filesystem::copy(MIRL_SKIN_DIR, t.file(folder));
    for (const auto& entry : std::filesystem::directory_iterator(t.file(folder)))
      if (entry.path().stem() == "kbd") std::filesystem::remove(entry.path());
  }
  t.write("mirl.ini", "[skin]\ndir=" + t.file("skin") + "\n");
  mirl_test::PlayerProcess::Options options;
  options.args = {"-ini", t.file("mirl.ini")};
  options.cwd = t.dir();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  mirl_test::PlayerProcess player;
  ASSERT_TRUE(player.Start(options, program));
  EXPECT_EQ(player.Wait(), 1);
  const std::string err = player.Stderr();
  EXPECT_NE(err.find("device initialization failed.\nmissing skin image: " + t.file("skin") +
                     "/kbd.png (or .bmp)\nthe default skin " + default_skin_of(program) +
                     ": missing skin image: " + default_skin_of(program) + "/kbd.png (or .bmp)"),
            std::string::npos)
      << err;
}

TEST(PlayerDisplay, ASkinFolderTooDeepForItsImagePathsGivesWayToTheDefaultExceptOnTheSpriteDevice) {
  // The folder and an image's file name together pass 255 characters: the
  // images are not read. Display methods 0 and 1 (the sprite device) count
  // them as loaded and start with it; methods 2 and 3 fail on it like a
  // missing image and start with the default skin.
  TempDir t;
  std::string deep = t.file(std::string(200, 'd'));
  deep += "/" + std::string(60, 'e');
  std::filesystem::create_directories(deep);
  std::filesystem::copy(MIRL_SKIN_DIR, deep);
  for (int method : {0, 1, 2, 3}) {
    t.write("mirl.ini", "[config]\ndisplay_method=" + std::to_string(method) + "\n[skin]\ndir=" + deep + "\n");
    std::string err;
    const bool sprites = method <= 1;
    EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 0) << method << ": " << err;
    EXPECT_EQ(err.find("The skin " + deep + " cannot be used: the skin image path is longer than 255 characters: " +
                       deep) != std::string::npos,
              !sprites)
        << method << ": " << err;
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
