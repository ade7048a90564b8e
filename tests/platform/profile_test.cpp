/*
 * Exercises the ini file reader and writer on real files in a temporary directory. Reads go
 * through the profile itself and through a snapshot of it, and both must give the same answers.
 * Writes are mostly checked against the whole text of the file, so a lost comment, blank line or
 * line end shows up as well as a wrong value. Other cases cover files that are missing, cannot be
 * written or are not regular files.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

// Two sections match "config" once case is ignored. Lookups must stop at the first and give 48000,
// not the 22050 below, and the spaces around "=" must not end up in the key or the value.
const char* kSample =
    "; the user's own notes\n"
    "[Config]\n"
    "Sampling_Rate = 48000\n"
    "title_file=\"my titles.xml\"\n"
    "quoted_single='x'\n"
    "number=12abc\n"
    "word=abc\n"
    "negative=-5\n"
    "empty=\n"
    "\n"
    "[window]\n"
    "position=10,20\n"
    "\n"
    "[config]\n"
    "sampling_rate=22050\n";

TEST(Profile, ReadsStringsIgnoringCaseTrimmingAndDroppingQuotes) {
  TempDir t;
  t.write("a.ini", kSample);
  plat::Profile p(t.file("a.ini"));
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"config", "sampling_rate", "48000"},  // first matching section and key win
      {"CONFIG", "SAMPLING_RATE", "48000"},
      {"config", "title_file", "my titles.xml"},
      {"config", "quoted_single", "x"},
      {"config", "empty", ""},
      {"Window", "Position", "10,20"},
      {"config", "missing", "dflt"},
      {"nosection", "position", "dflt"},
  };
  // A snapshot, read once, answers as the file does.
  const plat::ProfileSnapshot snap = p.snapshot();
  for (const Case& c : cases) {
    EXPECT_EQ(p.get_string(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(snap.get_string(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_TRUE(p.has_key("config", "empty"));
  EXPECT_FALSE(p.has_key("config", "missing"));
  EXPECT_TRUE(snap.has_key("config", "empty"));
  EXPECT_FALSE(snap.has_key("config", "missing"));
  // A comment line must not turn into a key, even when asked for by its full text.
  EXPECT_FALSE(snap.has_key("config", "; the user's own notes"));
}

TEST(Profile, ReadsIntegersAsTheSystemCallDoes) {
  TempDir t;
  t.write("a.ini", kSample);
  const plat::Profile file(t.file("a.ini"));
  const plat::ProfileSnapshot snap = file.snapshot();
  // Generic, so the same expectations run on the file and on its snapshot.
  auto check = [](const auto& p) {
    EXPECT_EQ(p.get_int("config", "sampling_rate", 7), 48000);
    EXPECT_EQ(p.get_int("config", "number", 7), 12);   // leading digits
    EXPECT_EQ(p.get_int("config", "word", 7), 0);      // not a number
    EXPECT_EQ(p.get_int("config", "empty", 7), 0);     // present but empty
    EXPECT_EQ(p.get_int("config", "negative", 7), -5);
    EXPECT_EQ(p.get_int("config", "missing", 7), 7);
    // The negative value wraps modulo 2^32: 4294967296 - 5 = 4294967291.
    EXPECT_EQ(p.get_uint("config", "negative", 7), 4294967291u);
  };
  check(file);
  check(snap);
}

TEST(Profile, MissingFileGivesDefaults) {
  TempDir t;
  plat::Profile p(t.file("none.ini"));
  EXPECT_EQ(p.get_string("config", "x", "d"), "d");
  EXPECT_EQ(p.get_int("config", "x", -1), -1);
  EXPECT_EQ(p.snapshot().get_int("config", "x", -1), -1);
}

TEST(Profile, WritingKeepsEveryOtherLine) {
  TempDir t;
  t.write("a.ini", kSample);
  plat::Profile p(t.file("a.ini"));
  ASSERT_TRUE(p.write_string("WINDOW", "POSITION", std::string_view("30,40")));
  std::string expected = kSample;
  // 14 is the length of "position=10,20", so the newline after it stays. The written line takes
  // the key's spelling from the call, while the existing [window] header keeps its own.
  expected.replace(expected.find("position=10,20"), 14, "POSITION=30,40");
  EXPECT_EQ(t.read("a.ini"), expected);
}

TEST(Profile, NewKeyGoesAtTheEndOfItsSectionBeforeBlankLines) {
  TempDir t;
  t.write("a.ini", "[a]\nx=1\n\n[b]\ny=2\n");
  plat::Profile p(t.file("a.ini"));
  ASSERT_TRUE(p.write_string("a", "z", std::string_view("3")));
  ASSERT_TRUE(p.write_string("b", "w", std::string_view("4")));
  ASSERT_TRUE(p.write_string("c", "v", std::string_view("5")));
  // z lands after x=1 and ahead of the blank line, w at the end of section b, and the unknown
  // section c is appended with a header of its own.
  EXPECT_EQ(t.read("a.ini"), "[a]\nx=1\nz=3\n\n[b]\ny=2\nw=4\n[c]\nv=5\n");
}

TEST(Profile, FileIsCreatedOnFirstWrite) {
  TempDir t;
  plat::Profile p(t.file("new.ini"));
  ASSERT_TRUE(p.write_string("window", "position", std::string_view("1,2")));
  EXPECT_EQ(t.read("new.ini"), "[window]\nposition=1,2\n");
  EXPECT_EQ(p.get_string("window", "position"), "1,2");
}

TEST(Profile, KeepsWindowsLineEndsAndAMissingFinalLineEnd) {
  TempDir t;
  t.write("a.ini", "; c\r\n[config]\r\nx=1");
  plat::Profile p(t.file("a.ini"));
  EXPECT_EQ(p.get_int("config", "x", 0), 1);
  ASSERT_TRUE(p.write_string("config", "x", std::string_view("2")));
  // The replaced last line had no line end and must not gain one.
  EXPECT_EQ(t.read("a.ini"), "; c\r\n[config]\r\nx=2");
  ASSERT_TRUE(p.write_string("skin", "dir", std::string_view("skin/blue")));
  // Appending a section first has to end the x=2 line, or the header would run on from it; the
  // added lines use \r\n like the rest of the file.
  EXPECT_EQ(t.read("a.ini"), "; c\r\n[config]\r\nx=2\r\n[skin]\r\ndir=skin/blue\r\n");
}

TEST(Profile, RemovingKeysAndSections) {
  TempDir t;
  t.write("a.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
  plat::Profile p(t.file("a.ini"));
  // An absent value deletes the key's line; "A" and "X" find [a] and x, as case is ignored here
  // too.
  ASSERT_TRUE(p.write_string("A", "X", std::nullopt));
  EXPECT_EQ(t.read("a.ini"), "[a]\ny=2\n[b]\nz=3\n");
  ASSERT_TRUE(p.remove_section("a"));
  EXPECT_EQ(t.read("a.ini"), "[b]\nz=3\n");
}

TEST(Profile, WriteFailsWhenTheFolderIsMissing) {
  TempDir t;
  plat::Profile p(t.file("no/such/dir/a.ini"));
  EXPECT_FALSE(p.write_string("a", "b", std::string_view("c")));
}

// A FIFO in the ini file's place is a missing file: reads give the
// defaults at once (instead of waiting for a writer) and a write leaves the
// FIFO as it was.
TEST(Profile, AFifoInTheFilesPlaceReadsAsMissingAndIsNotReplaced) {
  TempDir t;
  const std::string path = t.file("pipe.ini");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  plat::Profile p(path);
  EXPECT_EQ(p.get_string("config", "title_file", "mirl.xml"), "mirl.xml");
  EXPECT_EQ(p.get_int("config", "buffer", 16), 16);
  EXPECT_FALSE(p.has_key("config", "buffer"));
  EXPECT_EQ(p.snapshot().get_int("config", "buffer", 16), 16);
  EXPECT_FALSE(p.write_string("skin", "dir", std::string_view("skin/blue")));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The refused write must not leave its temporary file behind either.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

TEST(Profile, ApplicationProfileFollowsItsPath) {
  TempDir t;
  t.write("app.ini", "[config]\nfont_size=20\n");
  // This path is shared by the whole process, so it is set again at the end rather than left
  // pointing into a directory that t removes.
  plat::set_app_profile_path(t.file("app.ini"));
  EXPECT_EQ(plat::profile_get_int("config", "font_size", 16), 20);
  EXPECT_TRUE(plat::profile_write_string("window", "position", std::string_view("5,6")));
  EXPECT_EQ(t.read("app.ini"), "[config]\nfont_size=20\n[window]\nposition=5,6\n");
  plat::set_app_profile_path("");
}

}  // namespace

namespace {

TEST(Profile, WriteKeepsTheFilePermissions) {
  TempDir t;
  t.write("a.ini", "[a]\nx=1\n");
  namespace fs = std::filesystem;
  // Owner-only access differs from the usual mode of a new file, so a write that swaps in a new
  // file without carrying the mode over fails here.
  fs::permissions(t.file("a.ini"), fs::perms::owner_read | fs::perms::owner_write);
  plat::Profile p(t.file("a.ini"));
  ASSERT_TRUE(p.write_string("a", "x", std::string_view("2")));
  EXPECT_EQ(fs::status(t.file("a.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(t.file("a.ini.tmp~")));
}

}  // namespace
