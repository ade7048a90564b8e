#include "archive/sevenzip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/archive/zip_fixture.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/sevenzip_writer.h"
#include "titles/rom_index/rom_index.h"

namespace {

namespace fs = std::filesystem;

class SevenZipTest : public ArchiveFolderTest {
 protected:
  void seven(const std::string& name, const std::vector<mirl_test::SevenZipMember>& members) {
    ASSERT_TRUE(mirl_test::write_7z(tmp.file(name), members)) << name;
  }
  void zip(const std::string& name, const std::vector<ZipMember>& members) {
    ASSERT_TRUE(write_zip(tmp.file(name), members)) << name;
  }
  // Reads into capacity bytes followed by guard bytes; fails the test when
  // anything past capacity was written.
  std::string read(ssSevenZip& set, const std::string& name, int32_t length, size_t capacity, int32_t* result) {
    const std::string buffer =
        read_guarded(capacity, [&](char* data) { *result = set.ReadFile(name, data, capacity, length, 0); });
    return buffer.substr(0, capacity);
  }
};

TEST_F(SevenZipTest, NameAs7zAndZipOpensBothAndTheFirstHolderGivesTheMember) {
  const std::string in7z = pattern(700), inzip = pattern(500, 3), only_zip = pattern(90, 5);
  seven("music.7z", {{"song.spc", in7z}});
  zip("music.zip", {{"song.spc", inzip}, {"extra.spc", only_zip}});
  ssSevenZip set;
  ASSERT_TRUE(set.Open("music"));
  ASSERT_EQ(set.GetArchivePaths().size(), 2u);
  EXPECT_EQ(fs::path(set.GetArchivePaths()[0]).filename(), "music.7z");
  EXPECT_EQ(fs::path(set.GetArchivePaths()[1]).filename(), "music.zip");

  int32_t result = 1;
  EXPECT_EQ(read(set, "song.spc", -1, in7z.size(), &result), in7z);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read(set, "extra.spc", -1, only_zip.size(), &result), only_zip);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(set.GetFileSize("song.spc", 0), 700);
  EXPECT_EQ(set.GetFileSize("extra.spc", 0), 90);
}

TEST_F(SevenZipTest, EverySearchDirectoryIsTriedAndMissingNamesFail) {
  TempDir other;
  ssUnZip::SetSearchDirs({tmp.dir(), other.dir()});
  seven("a.7z", {{"x", "1"}});
  ASSERT_TRUE(mirl_test::write_7z(other.file("a.7z"), {{"y", "22"}}));
  ssSevenZip set;
  EXPECT_FALSE(set.Open("nothing"));
  ASSERT_TRUE(set.Open("nothing,a"));
  EXPECT_EQ(set.GetArchivePaths().size(), 2u);
  EXPECT_EQ(set.GetFileSize("y", 0), 2);
  set.Close();
  int32_t result = 0;
  read(set, "x", -1, 8, &result);
  EXPECT_EQ(result, -1);  // nothing open after Close
}

// Members are found as the zip set finds them, in 7z archives as in zips:
// letters case-blind, names in UTF-8, a folder part part of the name.
TEST_F(SevenZipTest, MemberNamesMatchAsInTheZipSet) {
  for (bool in7z : {true, false}) {
    SCOPED_TRACE(in7z ? "7z" : "zip");
    fs::remove(tmp.file("case.7z"));
    fs::remove(tmp.file("case.zip"));
    if (in7z) {
      seven("case.7z", {{"Song01.SPC", pattern(40)}, {"dir/inner.spc", pattern(30, 1)}, {"\xC3\xA9.spc", pattern(20, 2)}});
    } else {
      zip("case.zip", {{"Song01.SPC", pattern(40)}, {"dir/inner.spc", pattern(30, 1)}, {"\xC3\xA9.spc", pattern(20, 2)}});
    }
    ssSevenZip set;
    ASSERT_TRUE(set.Open("case"));
    struct {
      const char* name;
      int32_t size;
    } cases[] = {
        {"Song01.SPC", 40}, {"song01.spc", 40}, {"SONG01.SPC", 40}, {"dir/inner.spc", 30},
        {"DIR/INNER.SPC", 30}, {"inner.spc", -1}, {"\xC3\xA9.spc", 20}, {"e.spc", -1},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(set.GetFileSize(c.name, 0), c.size) << c.name;
      int32_t result = 1;
      read(set, c.name, -1, 64, &result);
      EXPECT_EQ(result, c.size < 0 ? -1 : 0) << c.name;
    }
  }
}

// A 7z archive's members are listed when the set opens it: sizes and names
// it does not hold are answered from that list (here after a zip ahead of
// it in the set, and once the file is gone), while a held member's data are
// still read from the archive.
TEST_F(SevenZipTest, SizesAndMissesComeFromTheListMadeAtOpen) {
  zip("first.zip", {{"z.spc", pattern(11)}});
  seven("then.7z", {{"a.spc", pattern(700)}, {"B.spc", pattern(33, 1)}});
  ssSevenZip set;
  ASSERT_TRUE(set.Open("first,then"));
  ASSERT_EQ(set.GetArchivePaths().size(), 2u);
  EXPECT_EQ(set.GetFileSize("z.spc", 0), 11);
  EXPECT_EQ(set.GetFileSize("b.spc", 0), 33);
  int32_t result = 1;
  EXPECT_EQ(read(set, "a.spc", -1, 700, &result), pattern(700));
  EXPECT_EQ(result, 0);

  fs::remove(tmp.file("then.7z"));
  EXPECT_EQ(set.GetFileSize("a.spc", 0), 700);
  EXPECT_EQ(set.GetFileSize("c.spc", 0), -1);
  read(set, "c.spc", -1, 8, &result);
  EXPECT_EQ(result, -1);
  read(set, "a.spc", -1, 8, &result);
  EXPECT_EQ(result, -1);  // the data come from the file, which is gone
}

// A zip's directory is listed once, and the listing answers as the zip
// set's own walk: a name past the entry where the directory stops reading
// fails the lookup there, without asking the 7z behind it.
TEST_F(SevenZipTest, AZipDirectoryThatStopsReadingEndsTheLookup) {
  zip("z.zip", {{"one.spc", pattern(10)}, {"two.spc", pattern(20, 1)}});
  std::string bytes = tmp.read("z.zip");
  const size_t directory = bytes.find("PK\x01\x02");
  const size_t second = bytes.find("PK\x01\x02", directory + 4);
  ASSERT_NE(second, std::string::npos);
  bytes[second + 2] = 'X';
  tmp.write("z.zip", bytes);
  seven("s.7z", {{"two.spc", pattern(30, 2)}, {"three.spc", pattern(40, 3)}});
  ssSevenZip set;
  ASSERT_TRUE(set.Open("z,s"));
  ASSERT_EQ(set.GetArchivePaths().size(), 2u);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(set.GetFileSize("one.spc", 0), 10);
    EXPECT_EQ(set.GetFileSize("two.spc", 0), -1);
    EXPECT_EQ(set.GetFileSize("three.spc", 0), -1);
    int32_t result = 1;
    EXPECT_EQ(read(set, "one.spc", -1, 10, &result), pattern(10));
    EXPECT_EQ(result, 0);
    read(set, "two.spc", -1, 64, &result);
    EXPECT_EQ(result, -1);
  }
}

TEST_F(SevenZipTest, ReadsStopAtTheLengthAndAtTheBuffer) {
  const std::string data = pattern(5000, 9);
  seven("big.7z", {{"m", data}});
  ssSevenZip set;
  ASSERT_TRUE(set.Open("big"));
  struct {
    int32_t length;
    size_t capacity;
    size_t expected;  // bytes of the member that arrive
  } cases[] = {
      {-1, 5000, 5000},  // the whole member
      {0, 5000, 5000},
      {100, 5000, 100},
      {-1, 1000, 1000},  // a buffer smaller than the member
      {4000, 1000, 1000},
  };
  for (const auto& c : cases) {
    int32_t result = 1;
    const std::string got = read(set, "m", c.length, c.capacity, &result);
    EXPECT_EQ(result, 0) << c.length << " " << c.capacity;
    EXPECT_EQ(got.substr(0, c.expected), data.substr(0, c.expected)) << c.length << " " << c.capacity;
    if (c.expected < c.capacity) {
      EXPECT_EQ(got[c.expected], kCanary);
    }
  }
}

TEST_F(SevenZipTest, ReadingWritesNothingToTheCurrentDirectory) {
  seven("cwd.7z", {{"song.spc", pattern(300)}, {"sub/other.spc", pattern(20)}});
  TempDir work;
  const fs::path before = fs::current_path();
  fs::current_path(work.dir());
  ssSevenZip set;
  ASSERT_TRUE(set.Open("cwd"));
  int32_t result = 1;
  read(set, "song.spc", -1, 300, &result);
  EXPECT_EQ(result, 0);
  read(set, "sub/other.spc", -1, 20, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::is_empty(work.dir()));
  fs::current_path(before);
}

TEST_F(SevenZipTest, AFileThatIsNoArchiveDoesNotOpen) {
  tmp.write("junk.7z", "not an archive at all");
  ssSevenZip set;
  EXPECT_FALSE(set.Open("junk"));
  EXPECT_TRUE(set.GetArchivePaths().empty());
}

// The start header (next header's offset, size and CRC) is covered by the
// CRC-32 in bytes 8-11: a change to any of it refuses the archive, however
// libarchive would have read it; a FIFO in an archive's place is refused
// without waiting for a writer.
TEST_F(SevenZipTest, ADamagedStartHeaderOrANonRegularFileDoesNotOpen) {
  seven("good.7z", {{"song.spc", pattern(300)}});
  const std::string good = tmp.read("good.7z");
  ASSERT_GE(good.size(), 32u);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"next-header size 2^64-1", 20, std::string(8, '\xFF')},
      {"next-header offset", 12, "\x01"},
      {"next-header CRC", 28, "\x55"},
      {"start-header CRC", 8, std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad.replace(c.at, c.bytes.size(), c.bytes);
    ASSERT_NE(bad, good);
    tmp.write("bad.7z", bad);
    ssSevenZip set;
    EXPECT_FALSE(set.Open("bad"));
    EXPECT_TRUE(set.GetArchivePaths().empty());
  }
  ssSevenZip set;
  EXPECT_TRUE(set.Open("good"));

  ASSERT_EQ(mkfifo(tmp.file("pipe.7z").c_str(), 0600), 0);
  ssSevenZip fifo;
  EXPECT_FALSE(fifo.Open("pipe"));
}

}  // namespace
