#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <string>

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

TEST(Files, OnlyARegularFileOpensAsOne) {
  TempDir t;
  t.write("file.bin", "data");
  ASSERT_EQ(mkfifo((t.dir() + "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(plat::is_regular_file(t.dir() + "file.bin"));
  std::FILE* f = plat::open_regular_file(t.dir() + "file.bin");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_STREQ(buf, "data");
  std::fclose(f);
  // A FIFO no one writes is refused at once instead of waiting in the open.
  for (const std::string& name : {std::string("pipe"), std::string(""), std::string("missing")}) {
    EXPECT_FALSE(plat::is_regular_file(t.dir() + name)) << name;
    EXPECT_EQ(plat::open_regular_file(t.dir() + name), nullptr) << name;
  }
  EXPECT_EQ(plat::open_regular_file("/dev/null"), nullptr);

  // For writing: a new or existing file is emptied and written; a FIFO (no
  // reader) or a device is refused without waiting.
  std::FILE* w = plat::create_regular_file(t.dir() + "file.bin");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::fwrite("xy", 1, 2, w), 2u);
  std::fclose(w);
  EXPECT_EQ(t.read("file.bin"), "xy");
  w = plat::create_regular_file(t.dir() + "new.bin");
  ASSERT_NE(w, nullptr);
  std::fclose(w);
  EXPECT_TRUE(plat::is_regular_file(t.dir() + "new.bin"));
  EXPECT_EQ(plat::create_regular_file(t.dir() + "pipe"), nullptr);
  EXPECT_EQ(plat::create_regular_file("/dev/null"), nullptr);
}

// The descriptor form every file opened by name goes through: a regular file
// opens (for reading, writing, creating); what else stands in its place is
// refused at once and reads as a missing file.
TEST(Files, OnlyARegularFileGetsADescriptorAndTheRestReadsAsMissing) {
  TempDir t;
  t.write("file.bin", "data");
  t.mkdir("folder");
  ASSERT_EQ(mkfifo((t.dir() + "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int flags;
    bool opens;
  } cases[] = {
      {"file.bin", O_RDONLY, true}, {"file.bin", O_RDWR, true},   {"new.bin", O_WRONLY | O_CREAT, true},
      {"pipe", O_RDONLY, false},    {"pipe", O_RDWR, false},      {"pipe", O_WRONLY | O_CREAT, false},
      {"folder", O_RDONLY, false},  {"missing", O_RDONLY, false}, {"", O_RDONLY, false},
  };
  for (const Case& c : cases) {
    errno = 0;
    const int fd = plat::open_regular_fd(c.name[0] ? t.dir() + c.name : std::string(), c.flags);
    EXPECT_EQ(fd >= 0, c.opens) << c.name << " " << c.flags;
    if (fd >= 0) {
      // Blocking again: reads wait for data as a plain open's would.
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name;
      close(fd);
    } else {
      EXPECT_EQ(errno, ENOENT) << c.name << " " << c.flags;
    }
  }
  EXPECT_LT(plat::open_regular_fd("/dev/null", O_RDONLY), 0);
  EXPECT_TRUE(plat::is_readable_regular_file(t.dir() + "file.bin"));
  for (const char* name : {"pipe", "folder", "missing"}) EXPECT_FALSE(plat::is_readable_regular_file(t.dir() + name));
  // The FIFO is left as it was.
  struct stat st {};
  ASSERT_EQ(stat((t.dir() + "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
