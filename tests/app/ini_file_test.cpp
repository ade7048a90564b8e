#include "app/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "tests/platform/temp_dir.h"

namespace {

TEST(CommandLine, ListAndIniAreExactAndCaseSensitive) {
  struct {
    std::vector<const char*> args;
    bool list;
    const char* ini;  // null: none
  } cases[] = {
      {{"mirl"}, false, nullptr},
      {{"mirl", "-list"}, true, nullptr},
      {{"mirl", "-ini", "x.ini"}, false, "x.ini"},
      {{"mirl", "-list", "-ini", "x.ini", "other"}, true, "x.ini"},
      {{"mirl", "-ini"}, false, nullptr},  // last argument: ignored
      {{"mirl", "-LIST", "-Ini", "y.ini", "--list"}, false, nullptr},
      {{"mirl", "-ini", "-list"}, false, "-list"},  // the name is taken as it is
      {{"-list"}, false, nullptr},                  // the first argument is the program
  };
  for (auto& c : cases) {
    app::CommandLine cl = app::parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(cl.list, c.list) << c.args.size();
    EXPECT_EQ(cl.ini.has_value(), c.ini != nullptr);
    if (c.ini && cl.ini) {
      EXPECT_EQ(*cl.ini, c.ini);
    }
  }
}

TEST(IniFile, SearchOrderOverTheCurrentAndTheProgramDirectory) {
  struct {
    std::vector<std::string> cur_files, exe_files;
    const char* ini;  // -ini name, null for none
    const char* expected;  // "cur/" or "exe/" + name
  } cases[] = {
      {{}, {}, nullptr, "exe/mirl.ini"},  // none anywhere
      {{}, {}, "my.ini", "exe/mirl.ini"},
      {{"mirl.ini"}, {}, nullptr, "cur/mirl.ini"},
      {{}, {"mirl_user.ini", "mirl.ini"}, nullptr, "exe/mirl_user.ini"},
      {{"mirl.ini"}, {"mirl_user.ini"}, nullptr, "exe/mirl_user.ini"},  // name order first
      {{"mirl_user.ini"}, {"mirl_user.ini"}, nullptr, "cur/mirl_user.ini"},
      {{"mirldev.ini", "mirl.ini"}, {}, nullptr, "cur/mirldev.ini"},
      {{"player.ini", "mirldev.ini"}, {}, nullptr, "cur/player.ini"},  // the program's own name
      {{"mirl_user.ini"}, {"my.ini"}, "my.ini", "exe/my.ini"},  // -ini before mirl_user.ini
      {{"my.ini"}, {"my.ini"}, "my.ini", "cur/my.ini"},
      {{"mirl.ini"}, {}, "absent.ini", "cur/mirl.ini"},
      {{"MIRL.INI"}, {}, nullptr, "cur/MIRL.INI"},  // letter case ignored
  };
  for (auto& c : cases) {
    TempDir t;
    t.mkdir("cur");
    t.mkdir("exe");
    for (auto& f : c.cur_files) t.write("cur/" + f, "");
    for (auto& f : c.exe_files) t.write("exe/" + f, "");
    std::optional<std::string> ini;
    if (c.ini) ini = c.ini;
    EXPECT_EQ(app::choose_ini_file(ini, t.dir() + "cur/", t.dir() + "exe/", "player"),
              t.dir() + c.expected)
        << c.expected;
  }
}

TEST(IniFile, NameWithADirectoryIsUsedUnchanged) {
  TempDir t;
  t.mkdir("cur");
  t.write("cur/mirl.ini", "");
  for (const char* name : {"conf/missing.ini", "/no/such/dir/x.ini", "./mirl.ini"})
    EXPECT_EQ(app::choose_ini_file(std::string(name), t.dir() + "cur/", t.dir() + "exe/", "mirl"), name);
  EXPECT_EQ(app::choose_ini_file(std::string("conf\\a.ini"), t.dir() + "cur/", t.dir() + "exe/", "mirl"),
            "conf/a.ini");
}

// A FIFO (or a folder) of a candidate's name is passed over as if it were
// not there: opening it would wait for a writer.
TEST(IniFile, AFifoOrAFolderOfACandidatesNameIsPassedOver) {
  TempDir t;
  t.mkdir("cur");
  t.mkdir("exe");
  t.mkdir("cur/mirl_user.ini");
  ASSERT_EQ(mkfifo(t.file("cur/mirldev.ini").c_str(), 0600), 0);
  t.write("exe/mirl.ini", "");
  EXPECT_EQ(app::choose_ini_file(std::nullopt, t.dir() + "cur/", t.dir() + "exe/", "player"), t.dir() + "exe/mirl.ini");
  EXPECT_EQ(app::choose_ini_file(std::string("mirldev.ini"), t.dir() + "cur/", t.dir() + "exe/", "player"),
            t.dir() + "exe/mirl.ini");
}

// What start-up says of the -ini file: nothing when there is none or it is
// found; a name with a folder part that cannot be read, or a bare name found
// in neither folder (with the file used instead, and whether that one is
// there).
TEST(IniFile, AnIniFileThatIsNotWhatIsReadIsSaid) {
  TempDir t;
  t.mkdir("cur");
  t.mkdir("exe");
  t.write("cur/my.ini", "");
  t.write("cur/mirl.ini", "");
  const std::string cur = t.dir() + "cur/", exe = t.dir() + "exe/";
  struct Case {
    std::optional<std::string> ini;
    std::string chosen;
    std::string note;
  } cases[] = {
      {std::nullopt, exe + "mirl.ini", ""},
      {"my.ini", cur + "my.ini", ""},
      {"MY.INI", cur + "my.ini", ""},
      {cur + "my.ini", cur + "my.ini", ""},
      {"./nosuch.ini", "./nosuch.ini",
       "the ini file ./nosuch.ini cannot be read (it is missing or not a regular file); every setting takes its "
       "default"},
      {"nosuch.ini", cur + "mirl.ini",
       "the ini file nosuch.ini is in neither " + cur + " nor " + exe + " (or is not a regular file there); " + cur +
           "mirl.ini is used"},
      {"nosuch.ini", exe + "mirl.ini",
       "the ini file nosuch.ini is in neither " + cur + " nor " + exe + " (or is not a regular file there); " + exe +
           "mirl.ini is used, which is not there either: every setting takes its default"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::missing_ini_note(c.ini, c.chosen, cur, exe), c.note) << c.chosen;
}

}  // namespace
