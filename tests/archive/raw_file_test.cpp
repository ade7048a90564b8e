/*
 * Checks how ssRawFile finds, opens, reads and closes plain files, with real files written to a
 * temporary directory by each test. A name is tried as given and then in the search directories,
 * and an open replaces whatever the reader held before. Reads take a byte count and an offset,
 * where -1 stands for the rest of the file and for the current position. The tests compare both
 * the returned count and the bytes, since 0 means nothing was read and -1 means the request was
 * refused.
 */
#include "archive/raw_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/archive/zip_fixture.h"
#include "tests/platform/temp_dir.h"

namespace {

// Runs the test body with the temporary directory as the current one.
class CurrentDir {
 public:
  // The old directory is saved in the initializer, before the body changes it.
  explicit CurrentDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // Runs also when an ASSERT leaves the test early. Declare the object after its TempDir, so the
  // process has left that directory before the TempDir is destroyed.
  ~CurrentDir() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

std::string read_all(ssRawFile& f, int32_t bytes, int32_t offset, size_t capacity, int32_t* result) {
  const std::string buffer =
      read_guarded(capacity, [&](char* data) { *result = f.Read(data, capacity, bytes, offset); });
  // A count of -1 cast to size_t would be huge and substr would return the whole buffer, so errors
  // give an empty string; callers tell them from end of file by *result.
  return buffer.substr(0, *result > 0 ? static_cast<size_t>(*result) : 0);
}

TEST(RawFileTest, NameAsGivenFirstThenSearchDirectoriesInOrder) {
  TempDir tmp;
  tmp.write("a.bin", "current");
  tmp.write("one/a.bin", "one");
  tmp.write("two/b.bin", "two");
  tmp.write("one/b.bin", "one b");
  CurrentDir cd(tmp.dir());
  ssRawFile f;
  f.AddSearchDir("missing/");
  // b.bin is in both directories; "two/" was added first, so its copy must win.
  f.AddSearchDirs({"two/", "one/"});
  int32_t r;
  ASSERT_TRUE(f.Open("a.bin"));
  EXPECT_EQ(read_all(f, -1, 0, 64, &r), "current");
  ASSERT_TRUE(f.Open("b.bin"));
  EXPECT_EQ(read_all(f, -1, 0, 64, &r), "two");
  EXPECT_FALSE(f.Open("c.bin"));
  // The failed open has also closed b.bin, which was open until then.
  EXPECT_FALSE(f.IsOpen());
}

TEST(RawFileTest, NamesOfAnotherLetterCaseOpen) {
  TempDir tmp;
  tmp.write("Data/Song.PDX", "pdx");
  ssRawFile f;
  f.AddSearchDir(tmp.dir() + "data/");
  ASSERT_TRUE(f.Open("song.pdx"));
  int32_t r;
  EXPECT_EQ(read_all(f, -1, 0, 16, &r), "pdx");
  // A full path may also use a backslash and differ in case, in the directory as well as the file
  // name.
  ASSERT_TRUE(f.Open(tmp.dir() + "DATA\\SONG.pdx"));
}

TEST(RawFileTest, DirectoriesAndMissingFilesDoNotOpen) {
  TempDir tmp;
  tmp.mkdir("dir.bin");
  tmp.write("sub/dir.bin", "file");
  ssRawFile f;
  EXPECT_FALSE(f.Open(tmp.file("none.bin")));
  EXPECT_FALSE(f.Open(""));
  f.AddSearchDir(tmp.dir() + "sub/");
  // The directory of that name is passed over for the search directory's file.
  CurrentDir cd(tmp.dir());
  ASSERT_TRUE(f.Open("dir.bin"));
  int32_t r;
  EXPECT_EQ(read_all(f, -1, 0, 16, &r), "file");
}

TEST(RawFileTest, UnreadableFileDoesNotOpen) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir tmp;
  tmp.write("locked.bin", "x");
  chmod(tmp.file("locked.bin").c_str(), 0);
  ssRawFile f;
  EXPECT_FALSE(f.Open(tmp.file("locked.bin")));
}

TEST(RawFileTest, ReadsWholeFileThenContinuesAtThePosition) {
  TempDir tmp;
  const std::string data = pattern(100);
  tmp.write("f.bin", data);
  ssRawFile f;
  ASSERT_TRUE(f.Open(tmp.file("f.bin")));
  EXPECT_EQ(f.GetSize(), 100);
  int32_t r;
  EXPECT_EQ(read_all(f, -1, 0, 100, &r), data);
  EXPECT_EQ(r, 100);
  read_all(f, -1, -1, 100, &r);
  EXPECT_EQ(r, 0);  // at the end
  EXPECT_EQ(read_all(f, 10, 20, 100, &r), data.substr(20, 10));
  // The read before took 10 bytes at 20 and left the position at 30.
  EXPECT_EQ(read_all(f, 10, -1, 100, &r), data.substr(30, 10));
  read_all(f, 10, 500, 100, &r);
  EXPECT_EQ(r, 0);  // past the end
  read_all(f, 0, 0, 100, &r);
  EXPECT_EQ(r, 0);
}

TEST(RawFileTest, ReadNeverPassesTheBufferOrTheFile) {
  TempDir tmp;
  const std::string data = pattern(100);
  tmp.write("f.bin", data);
  ssRawFile f;
  ASSERT_TRUE(f.Open(tmp.file("f.bin")));
  // A valid request yields the smallest of the bytes asked, the capacity and what the file holds
  // after the offset: 50 bytes at 80 of 100 give 20.
  struct {
    int32_t bytes, offset;
    size_t capacity;
    int32_t expected;  // bytes read from offset (or 0)
  } cases[] = {
      {-1, 0, 10, 10},     // whole file, small buffer
      {50, 0, 20, 20},     // more asked than the buffer holds
      {500, 0, 1000, 100}, // more asked than the file holds
      {50, 80, 100, 20},   // a region that runs past the end
      {-1, 0, 0, 0},
      {-2, 0, 100, -1},    // invalid requests
      {10, -5, 100, -1},
  };
  for (const auto& c : cases) {
    int32_t r;
    std::string got = read_all(f, c.bytes, c.offset, c.capacity, &r);
    EXPECT_EQ(r, c.expected) << c.bytes << " " << c.offset << " " << c.capacity;
    // Also keeps the negative offset away from substr, which would throw.
    if (r > 0) {
      EXPECT_EQ(got, data.substr(c.offset, r));
    }
  }
}

TEST(RawFileTest, ClosedReaderAnswersMinusOne) {
  ssRawFile f;
  char buffer[4];
  EXPECT_EQ(f.Read(buffer, sizeof buffer, 4, 0), -1);
  EXPECT_EQ(f.GetSize(), -1);
  // Close answers whether there was a file to close.
  EXPECT_FALSE(f.Close());
  TempDir tmp;
  tmp.write("f.bin", "abcd");
  ASSERT_TRUE(f.Open(tmp.file("f.bin")));
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(f.Read(buffer, sizeof buffer, 4, 0), -1);
}

TEST(RawFileTest, SecondOpenClosesTheFirst) {
  TempDir tmp;
  tmp.write("a.bin", "first");
  tmp.write("b.bin", "second!");
  ssRawFile f;
  ASSERT_TRUE(f.Open(tmp.file("a.bin")));
  ASSERT_TRUE(f.Open(tmp.file("b.bin")));
  EXPECT_EQ(f.GetSize(), 7);
  int32_t r;
  EXPECT_EQ(read_all(f, -1, 0, 16, &r), "second!");
  EXPECT_TRUE(f.Close());
  // One Close was enough, so the first file was not left open behind the second.
  EXPECT_FALSE(f.Close());
  // A failed open leaves the reader closed, not holding the earlier file.
  ASSERT_TRUE(f.Open(tmp.file("a.bin")));
  EXPECT_FALSE(f.Open(tmp.file("none.bin")));
  EXPECT_EQ(f.GetSize(), -1);
}

}  // namespace
