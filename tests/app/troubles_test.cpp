// What the built player (and the renderer) say when something is wrong, as
// a user meets it: a sound device that does not open, games whose archives
// are not found, an -ini file that is not there, and a FIFO in the place of
// each file they open by name, which is refused as that file missing would
// be, without waiting for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "tests/support/player_process.h"
#include "tests/support/zip_writer.h"
#include "tests/tools/render/render_run.h"

namespace {

namespace fs = std::filesystem;
using mirl_test::PlayerProcess;

// The built player started headless in cwd; it ends by itself after 300 ms.
// Its exit status, and its standard error in *err.
int run_player(const std::vector<std::string>& args, const std::string& cwd, std::string* err,
               std::vector<std::string> env = {}) {
  PlayerProcess::Options options;
  options.args = args;
  options.cwd = cwd;
  options.env = std::move(env);
  options.env.push_back("MIRL_QUIT_AFTER_MS=300");
  // A FIFO that blocked an open would keep the player past this bound.
  return mirl_test::run_player(options, err, 20000);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Start-up ends with the box's text, the cause after it (the sound
// library's or the display's own error, with what the environment named)
// and what the user can do. A skin that does not load is not among them:
// the default skin takes its place (tests/ui/player_test.cpp).
TEST(Troubles, AStartUpThatFailsNamesItsCause) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> says;
  } cases[] = {
      {"an audio driver that cannot open",
       {"SDL_AUDIODRIVER=no_such_driver"},
       {"mirl: device initialization failed.\n"
        "the sound device: the audio driver \"no_such_driver\" cannot start: ",
        "\nSet SDL_AUDIODRIVER to an audio driver that works here"}},
      {"a display that is not there",
       {"DISPLAY=:987", "SDL_VIDEODRIVER=x11"},
       {"mirl: device initialization failed.\nthe display cannot be opened: ",
        " (DISPLAY=:987, SDL_VIDEODRIVER=x11)\nSet DISPLAY to a running display, or SDL_VIDEODRIVER=offscreen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    std::string err;
    EXPECT_EQ(run_player({}, t.dir(), &err, c.env), 1);
    for (const std::string& part : c.says) EXPECT_NE(err.find(part), std::string::npos) << err;
  }
}

// A title list whose games name archives that are not in data_dir (here a
// folder that does not exist, and one without the archives): the games are
// left out, and one warning says how many, which, and where the player
// looked.
TEST(Troubles, GamesLeftOutForWantOfTheirArchivesAreSaidOnce) {
  TempDir t;
  t.mkdir("roms");
  t.write("good.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n"
          "<game><name>A</name><driver type=\"cps1\">capcom</driver><romlist archive=\"sf2,sf2ua\"/></game>\n"
          "<game><name>B</name><driver type=\"cps1\">capcom</driver><romlist archive=\"ffight\"/></game>\n"
          "</gamelist>\n");
  t.write("mirl.ini", "[config]\ntitle_file=good.xml\ndata_dir=nosuchdir;roms\n");
  std::string err;
  EXPECT_EQ(run_player({"-ini", t.file("mirl.ini")}, t.dir(), &err), 0) << err;
  const std::string warning =
      "mirl:WARNING: 2 games were left out: none of their archives was found (sf2, ffight).\n"
      "data_dir folders searched: " +
      t.dir() + "nosuchdir/ (not found), " + t.dir() + "roms/\n" +
      "Their subfolders were not searched (search_recursive=0).";
  EXPECT_NE(err.find(warning), std::string::npos) << err;
  EXPECT_EQ(count(err, "left out"), 1u) << err;
}

// An -ini file that is not there is said once; the player starts on the
// defaults (a name with a folder part) or on the file the search finds.
TEST(Troubles, AnIniFileThatIsNotThereIsSaidOnceAndThePlayerGoesOn) {
  TempDir t;
  std::string err;
  EXPECT_EQ(run_player({"-ini", "./nosuch.ini"}, t.dir(), &err), 0) << err;
  const std::string said = "mirl: the ini file ./nosuch.ini cannot be read (it is missing or not a regular file); "
                           "every setting takes its default\n";
  EXPECT_EQ(count(err, said), 1u) << err;

  t.write("mirl.ini", "[config]\n");
  err.clear();
  EXPECT_EQ(run_player({"-ini", "nosuch.ini"}, t.dir(), &err), 0) << err;
  const std::string program_dir = fs::path(mirl_test::player_program()).parent_path().string() + "/";
  EXPECT_EQ(count(err, "mirl: the ini file nosuch.ini is in neither " + t.dir() + " nor " + program_dir +
                           " (or is not a regular file there); " + t.dir() + "mirl.ini is used\n"),
            1u)
      << err;
}

// One place of a file opened by name: the run that opens it, made with the
// file missing and again with a FIFO in its place.
struct FifoPlace {
  const char* what;
  const char* file;                // in the test's folder
  bool renderer;                   // mirl-render rather than the player
  std::vector<std::string> args;   // "@" + name: that file of the test's folder
  int status;                      // of both runs
  std::string says;                // in both runs' standard error
};

std::vector<std::string> with_paths(const TempDir& t, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) out.push_back(a.rfind('@', 0) == 0 ? t.file(a.substr(1)) : a);
  return out;
}

// Status and standard error of one run; -1 when it did not end in time.
std::pair<int, std::string> run_place(const TempDir& t, const FifoPlace& place) {
  const std::vector<std::string> args = with_paths(t, place.args);
  if (!place.renderer) {
    std::string err;
    const int status = run_player(args, t.dir(), &err);
    return {status, err};
  }
  rendertest::RenderProcess run({.args = args, .cwd = t.dir()});
  if (!run.WaitUpTo(20000)) return {-1, run.Errors()};
  return {run.ExitStatus(), run.Errors()};
}

TEST(Troubles, AFifoInAFilesPlaceIsRefusedAsTheMissingFileIs) {
  TempDir t;
  t.mkdir("out");
  // A set whose song is there, for the MSX player that loads its program
  // from the working folder after the song.
  ASSERT_TRUE(write_zip(t.file("mgs.zip"), {{"song.mgs", std::string(512, '\x01')}}));
  // The same for the X68000 player, which loads its program after the MDX.
  ASSERT_TRUE(write_zip(t.file("song.zip"), {{"song.mdx", std::string(512, '\x01')}}));
  // A skin whose "skin.cfg" is the FIFO: the skin loads with its defaults.
  fs::copy(MIRL_SKIN_DIR, t.file("skin"));
  fs::remove(t.file("skin/skin.cfg"));
  t.write("skinned.ini", "[skin]\ndir=" + t.file("skin") + "\n");
  const std::vector<std::string> out = {"--seconds", "0.2", "--out", "@out/o.wav"};
  auto render = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", t.dir()});
    args.insert(args.end(), out.begin(), out.end());
    return args;
  };
  const FifoPlace places[] = {
      {"an archive", "pipe.zip", true,
       render({"--archive", "pipe", "--family", "capcom", "--type", "cps1", "--rom", "code:0:sound.bin", "--code",
               "0x10"}),
       1, "mirl-render: Archive open error: pipe"},
      {"the X68000 player program in the working folder", "mxdrv.bin", true,
       render({"--archive", "song", "--family", "x68k", "--type", "mxdrv", "--rom", "data:0:song.mdx", "--code", "0"}), 1,
       "mirl-render: File open error: mxdrv.bin"},
      {"the MSX player program in the working folder", "MGSDRV.COM", true,
       render({"--archive", "mgs", "--family", "msx", "--type", "mgsdrv", "--rom", "bgm:0:song.mgs", "--code", "0"}),
       1, "mirl-render: File open error: MGSDRV.COM"},
      {"the renderer's ini file", "pipe.ini", true,
       render({"--ini", "@pipe.ini", "--archive", "pipe", "--family", "capcom", "--type", "cps1", "--code", "1"}), 2,
       "cannot read the ini file " + t.file("pipe.ini")},
      {"the player's ini file, named with its folder", "pipe.ini", false, {"-ini", "@pipe.ini"}, 0,
       "mirl: the ini file " + t.file("pipe.ini") + " cannot be read"},
      {"the player's ini file, found in the working folder", "pipe.ini", false, {"-ini", "pipe.ini"}, 0,
       "mirl: the ini file pipe.ini is in neither " + t.dir()},
      {"a skin's skin.cfg", "skin/skin.cfg", false, {"-ini", "@skinned.ini"}, 0, ""},
  };
  for (const FifoPlace& place : places) {
    SCOPED_TRACE(place.what);
    const std::string path = t.file(place.file);
    ASSERT_FALSE(fs::exists(path));
    const auto [missing_status, missing_err] = run_place(t, place);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const auto [fifo_status, fifo_err] = run_place(t, place);
    EXPECT_EQ(fifo_status, place.status) << fifo_err;
    EXPECT_EQ(missing_status, place.status) << missing_err;
    EXPECT_EQ(fifo_err, missing_err);
    EXPECT_NE(fifo_err.find(place.says), std::string::npos) << fifo_err;
    // The FIFO is left as it was.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    fs::remove(path);
  }
}

}  // namespace
