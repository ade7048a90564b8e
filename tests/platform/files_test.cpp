#include "platform/files.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

TEST(Files, FindsNamesIgnoringLetterCaseAndPrefersAnExactMatch) {
  TempDir t;
  t.write("Mirl.INI", "");
  t.write("roms/SF2.zip", "");
  EXPECT_EQ(plat::find_in_dir_nocase(t.dir(), "mirl.ini"), t.dir() + "Mirl.INI");
  EXPECT_EQ(plat::find_in_dir_nocase(t.dir(), "Mirl.INI"), t.dir() + "Mirl.INI");
  EXPECT_EQ(plat::find_in_dir_nocase(t.dir(), "ROMS"), t.dir() + "roms");
  EXPECT_FALSE(plat::find_in_dir_nocase(t.dir(), "other.ini"));
  EXPECT_FALSE(plat::find_in_dir_nocase(t.dir() + "missing/", "a"));
  t.write("mirl.ini", "");
  EXPECT_EQ(plat::find_in_dir_nocase(t.dir(), "mirl.ini"), t.dir() + "mirl.ini");
}

TEST(Files, ResolvesWholePathsWrittenWithOtherCaseAndBackslashes) {
  TempDir t;
  t.write("Skin/Default/skin.cfg", "");
  EXPECT_EQ(plat::resolve_path_nocase(t.dir() + "skin\\default\\SKIN.CFG"),
            t.dir() + "Skin/Default/skin.cfg");
  EXPECT_EQ(plat::resolve_path_nocase(t.dir() + "SKIN/"), t.dir() + "Skin/");
  EXPECT_FALSE(plat::resolve_path_nocase(t.dir() + "skin/blue/skin.cfg"));
  EXPECT_FALSE(plat::resolve_path_nocase(""));
}

TEST(Files, FullPathNeedNotExist) {
  const std::string here = plat::current_dir();
  EXPECT_EQ(plat::full_path("a/b.nsf"), here + "a/b.nsf");
  EXPECT_EQ(plat::full_path("./x/../y.nsf"), here + "y.nsf");
  EXPECT_EQ(plat::full_path("/music/./a//b.spc"), "/music/a/b.spc");
  EXPECT_EQ(plat::full_path(""), "");
}

TEST(Files, ProgramDirectoryAndName) {
  EXPECT_TRUE(plat::is_directory(plat::program_dir()));
  EXPECT_EQ(plat::program_dir().back(), '/');
  EXPECT_EQ(plat::program_name(), "test_platform");
  EXPECT_EQ(plat::current_dir().back(), '/');
}

}  // namespace
