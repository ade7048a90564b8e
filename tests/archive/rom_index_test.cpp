/*
 * Checks the index that maps archive names to the paths of files on disk. Tests write small files,
 * scan their directories and look names up through Resolve, whose last argument marks a name as
 * used. Comma-separated archive lists are resolved against the same index, and the marks decide
 * which names survive PruneUnused. The index is one shared instance and the search directories of
 * ssUnZip are shared too, so the fixture resets both to keep tests apart.
 */
#include "titles/rom_index/rom_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "archive/unzip.h"
#include "titles/titlelist_load.h"
#include "tests/platform/temp_dir.h"

namespace {

class RomIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { ssNameCache::DestroyInstance(); }
  void TearDown() override {
    // Destroying the index does not reach these directories, which would otherwise still name this
    // test's temporary files in the next one.
    ssNameCache::DestroyInstance();
    ssUnZip::SetSearchDirs({});
  }
  ssNameCache& index() { return *ssNameCache::GetInstance(); }
  std::string path_of(const std::string& name) {
    std::string path;
    return index().Resolve(name, &path, false) ? path : std::string("<none>");
  }
  TempDir tmp;
};

TEST_F(RomIndexTest, KeysAreLowerCaseAndPathsKeepTheFilesCase) {
  // The content is no real archive: scanning goes by the file name alone.
  tmp.write("Game.ZIP", "x");
  index().ScanDirectory(tmp.dir(), false);
  std::string path;
  ASSERT_TRUE(index().Resolve("GAME", &path, false));
  EXPECT_EQ(path, tmp.dir() + "Game.ZIP");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(index().Resolve("game", nullptr, false));
}

TEST_F(RomIndexTest, KeysFromFileNames) {
  // The key is the lower-case name without its last extension, so "a.b.zip" gives "a.b" and ".zip"
  // gives the empty key. "zip" has no extension, and "tar.zip.gz" ends in one that is not indexed.
  struct {
    const char* file;
    const char* key;  // nullptr: not indexed
  } cases[] = {
      {"a.b.zip", "a.b"}, {".zip", ""},     {"x.7z", "x"},         {"Song.NEZ", "song"},
      {"notes.txt", nullptr}, {"zip", nullptr}, {"tar.zip.gz", nullptr},
  };
  for (const auto& c : cases) tmp.write(c.file, "x");
  index().ScanDirectory(tmp.dir(), false);
  size_t expected = 0;
  for (const auto& c : cases) {
    if (!c.key) continue;
    ++expected;
    EXPECT_EQ(path_of(c.key), tmp.dir() + c.file) << c.file;
  }
  // Catches files indexed by mistake, which the lookups above would not notice.
  EXPECT_EQ(index().NameCount(), expected);
}

TEST_F(RomIndexTest, FirstDirectoryAndFirstExtensionFoundWin) {
  tmp.write("one/game.zip", "1");
  tmp.write("two/game.zip", "2");
  tmp.write("two/other.zip", "2");
  tmp.write("one/both.zip", "1");
  tmp.write("one/both.7z", "1");
  index().ScanDirectories({tmp.dir() + "one/", tmp.dir() + "two/"}, false);
  EXPECT_EQ(path_of("game"), tmp.dir() + "one/game.zip");
  EXPECT_EQ(path_of("other"), tmp.dir() + "two/other.zip");
  // A directory's files come in no fixed order, so either extension may be found first; the test
  // only demands that it is one of the two.
  std::string both = path_of("both");
  EXPECT_TRUE(both == tmp.dir() + "one/both.zip" || both == tmp.dir() + "one/both.7z") << both;
  EXPECT_EQ(index().ScannedDirectories(), (std::vector<std::string>{tmp.dir() + "one/", tmp.dir() + "two/"}));
}

TEST_F(RomIndexTest, DirectoryWithoutSeparatorOrInOtherCaseIsScanned) {
  tmp.write("Roms/game.zip", "x");
  index().ScanDirectory(tmp.dir() + "roms", false);
  // The stored path has the directory's case as on disk and the separator that the argument
  // lacked.
  EXPECT_EQ(path_of("game"), tmp.dir() + "Roms/game.zip");
}

TEST_F(RomIndexTest, SubdirectoriesOnlyWhenRecursive) {
  tmp.write("top.zip", "x");
  tmp.write("Sub/Deep/inner.zip", "x");
  index().ScanDirectory(tmp.dir(), false);
  EXPECT_FALSE(index().Resolve("inner", nullptr, false));
  // Empties the index, so that what follows comes from the recursive scan alone.
  index().Clear();
  index().ScanDirectory(tmp.dir(), true);
  EXPECT_EQ(path_of("inner"), tmp.dir() + "Sub/Deep/inner.zip");
  EXPECT_EQ(path_of("top"), tmp.dir() + "top.zip");
}

// Followed blindly, these links would give endless paths such as a/up/a/up. A directory reached
// again by another path must be recognised as the same one.
TEST_F(RomIndexTest, RecursiveScanDoesNotLoopThroughLinks) {
  tmp.write("a/game.zip", "x");
  tmp.write("elsewhere/linked.zip", "x");
  std::filesystem::create_directory_symlink(tmp.dir(), tmp.file("a/up"));         // back to the top
  std::filesystem::create_directory_symlink(tmp.file("a"), tmp.file("a/self"));   // to itself
  std::filesystem::create_directory_symlink(tmp.file("elsewhere"), tmp.file("a/out"));
  std::filesystem::create_symlink(tmp.file("missing.zip"), tmp.file("a/dangling.zip"));
  index().ScanDirectory(tmp.dir() + "a/", true);
  EXPECT_EQ(path_of("game"), tmp.dir() + "a/game.zip");
  // A linked directory elsewhere is indexed through its link.
  EXPECT_TRUE(index().Resolve("linked", nullptr, false));
  EXPECT_FALSE(index().Resolve("dangling", nullptr, false));
  // Each directory is scanned once: a, the top (through "up"), elsewhere.
  EXPECT_EQ(index().ScannedDirectories().size(), 3u);
}

TEST_F(RomIndexTest, MissingDirectoryAddsNothing) {
  index().ScanDirectory(tmp.dir() + "nothing/", true);
  EXPECT_EQ(index().NameCount(), 0u);
  // The directory is recorded as scanned even though it does not exist.
  EXPECT_EQ(index().ScannedDirectories().size(), 1u);
}

TEST_F(RomIndexTest, ArchiveListMarksOnlyTheFirstNameFound) {
  tmp.write("first.zip", "x");
  tmp.write("second.zip", "x");
  tmp.write("unused.zip", "x");
  index().ScanDirectory(tmp.dir(), false);
  // Names are tried from the left and the search stops at the first hit: "missing" is passed over,
  // "First" matches the key "first", and "second" is never marked.
  EXPECT_TRUE(archive_list_exists("missing,First,second"));
  EXPECT_TRUE(index().IsUsed("first"));
  EXPECT_FALSE(index().IsUsed("second"));
  EXPECT_FALSE(archive_list_exists("missing,also"));
  // An empty list still holds one name, the empty one, and no file here has that key.
  EXPECT_FALSE(archive_list_exists(""));
  index().PruneUnused();
  auto names = index().Names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].first, "first");
  EXPECT_FALSE(index().IsUsed("first"));  // the marks are consumed
}

// "nope," splits into "nope" and an empty name, which matches the key of ".zip".
TEST_F(RomIndexTest, EmptyNameInListFindsTheEmptyKey) {
  tmp.write(".zip", "x");
  index().ScanDirectory(tmp.dir(), false);
  EXPECT_TRUE(archive_list_exists("nope,"));
  EXPECT_TRUE(index().IsUsed(""));
}

TEST_F(RomIndexTest, NameWithDirectoryIsProbedOnlyWhenMarkingUsed) {
  tmp.write("Sub/Game.zip", "x");
  index().ScanDirectory(tmp.dir(), false);
  // The scan was not recursive, so the file in Sub is not indexed, and a lookup without marking
  // does not search the disk.
  EXPECT_FALSE(index().Resolve("sub\\game", nullptr, false));
  std::string path;
  // With marking, the name is looked for below the scanned directories, with the backslash as
  // separator and letter case ignored.
  ASSERT_TRUE(index().Resolve("sub\\game", &path, true));
  EXPECT_EQ(path, tmp.dir() + "Sub/Game.zip");
  EXPECT_TRUE(index().IsUsed("sub\\game"));
  // Now indexed: found without marking too.
  EXPECT_TRUE(index().Resolve("SUB\\GAME", nullptr, false));
  // After Clear no directory is left to probe.
  index().Clear();
  EXPECT_FALSE(index().Resolve("sub\\game", nullptr, true));
}

TEST_F(RomIndexTest, ProbedDirectoryIsNotAnArchive) {
  tmp.mkdir("sub/game.zip");
  index().ScanDirectory(tmp.dir(), false);
  EXPECT_FALSE(index().Resolve("sub/game", nullptr, true));
  // Longer than the 255 bytes that common file systems allow in a name; the probe must answer
  // false rather than throw.
  std::string long_name(300, 'a');
  EXPECT_FALSE(index().Resolve("sub/" + long_name, nullptr, true));
}

TEST_F(RomIndexTest, RebuildScansTheSearchDirectories) {
  tmp.write("one/a.zip", "x");
  tmp.write("two/b.7z", "x");
  // An entry that no scan would find, to show that the rebuild drops the old content first.
  index().SetName("stale", "/nowhere/stale.zip");
  ssUnZip::SetSearchDirs({tmp.dir() + "one/", tmp.dir() + "two/"});
  namecache_rebuild(false);
  EXPECT_EQ(index().NameCount(), 2u);
  EXPECT_TRUE(index().Resolve("a", nullptr, false));
  EXPECT_TRUE(index().Resolve("b", nullptr, false));
  EXPECT_FALSE(index().Resolve("stale", nullptr, false));
}

// Empty names are kept, so a list with n commas gives n + 1 names: "a,,b" has two commas and gives
// "a", "" and "b".
TEST(ArchiveListTest, SplitsAtEveryComma) {
  struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"a", {"a"}}, {"a,b", {"a", "b"}}, {"", {""}}, {"a,", {"a", ""}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_archive_list(c.list), c.names) << c.list;
}

}  // namespace
