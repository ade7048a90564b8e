// "skin.cfg" values and the skin selector's folder list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "tests/ui/display_fixture.h"
#include "ui/select_skin.h"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when a test
  // goes on to read it.
  std::ofstream(path) << text;
}

// A selector or position value out of range falls back to its default instead of the nearest
// limit: selector_lines_max=0 gives 14 and pos_pan=21 gives 214. updateregspeed is held to its
// upper limit instead, so 25 gives 10.
TEST(SkinConfig, ValuesAreCheckedAndDefaulted) {
  const struct {
    const char* lines;  // under [config] or [color]
    int lines_max, thick, level, pan, note, speed;
    // Colours are written red first and stored with red and blue exchanged, so 102030 becomes
    // 0x302010. Leading blanks do not count towards the 7 characters: "  0x1020" is read whole as
    // 0x001020 and stored as 0x201000. Text that is not hexadecimal gives 0, whereas a missing key
    // gives the default 0x000040.
    uint32_t level_bg;
  } cases[] = {
      {"", 14, 2, 142, 214, 379, 1, 0x000040},
      {"[config]\nselector_lines_max=0\nupdateregspeed=25\n", 14, 2, 142, 214, 379, 10, 0x000040},
      {"[config]\nselector_lines_max=15\nselector_cursor_thick=-1\nupdateregspeed=0\n", 14, 2, 142, 214, 379, 1,
       0x000040},
      {"[config]\nselector_lines_max=1\nselector_cursor_thick=16\npos_level=22\npos_pan=371\npos_note=373\n", 1, 16,
       22, 371, 373, 1, 0x000040},
      {"[config]\nselector_cursor_thick=17\npos_level=228\npos_pan=21\npos_note=374\n", 14, 2, 142, 214, 379, 1,
       0x000040},
      {"[color]\nlevel_background=102030\n", 14, 2, 142, 214, 379, 1, 0x302010},
      // At most 7 characters are read: "0x10203".
      {"[color]\nlevel_background=0x102030\n", 14, 2, 142, 214, 379, 1, 0x030201},
      {"[color]\nlevel_background=  0x1020\n", 14, 2, 142, 214, 379, 1, 0x201000},
      {"[color]\nlevel_background=zz\n", 14, 2, 142, 214, 379, 1, 0x000000},
  };
  for (const auto& c : cases) {
    uitest::SkinDir dir;
    write_text(fs::path(dir.dir()) / "skin.cfg", c.lines);
    // Fresh settings for each row, so that a value accepted in one row cannot pass for the default
    // in the next.
    ssSettings s;
    s.LoadSkin(dir.dir());
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(s.skin.dir, dir.dir());
    EXPECT_EQ(s.skin.selector_lines_max, c.lines_max);
    EXPECT_EQ(s.skin.selector_cursor_thick, c.thick);
    EXPECT_EQ(s.skin.pos_level, c.level);
    EXPECT_EQ(s.skin.pos_pan, c.pan);
    EXPECT_EQ(s.skin.pos_note, c.note);
    EXPECT_EQ(s.skin.updateregspeed, c.speed);
    EXPECT_EQ(s.skin.level_background, c.level_bg);
    // No row sets this colour, so its default must survive every file in the table.
    EXPECT_EQ(s.skin.title_foreground, 0xC86450u);  // "5064C8" with red and blue exchanged
  }
}

TEST(SkinConfig, DefaultSkinFileSetsTheDefaults) {
  ssSettings s;
  s.LoadSkin(MIRL_SKIN_DIR);
  EXPECT_EQ(s.skin.selector_lines_max, 14);
  EXPECT_EQ(s.skin.select_foreground, 0xFF7871u);
  EXPECT_TRUE(s.skin.updateregcolor);
  // Transparent, so that the register highlight it asks for shows.
  EXPECT_TRUE(s.skin.transparent);
}

// Open is given the current skin's folder and lists the folders next to it, itself included, that
// hold a "skin.cfg". "empty" has no such file and is left out.
TEST(SkinSelector, ListsTheSkinFoldersBesideTheCurrentOne) {
  uitest::SkinDir root;
  const fs::path skins = fs::path(root.dir()) / "skins";
  write_text(skins / "dark" / "skin.cfg", "");
  write_text(skins / "blue" / "skin.cfg", "");
  write_text(skins / "Upper" / "SKIN.CFG", "");  // the name is compared exactly
  fs::create_directories(skins / "empty");
  ssSelectSkin sel;
  ASSERT_TRUE(sel.Open((skins / "dark").string()));
  EXPECT_EQ(sel.base(), skins.string());
  ASSERT_EQ(sel.entries().size(), 2u);
  // An absolute folder is shown as it is; alphabetical.
  EXPECT_EQ(sel.entries()[0], (skins / "blue").string());
  EXPECT_EQ(sel.entries()[1], (skins / "dark").string());
  EXPECT_EQ(sel.FolderFor(0), (skins / "blue").string());
  // With two entries, 2 is the first index past the end; it and -1 give an empty string.
  EXPECT_EQ(sel.FolderFor(2), "");
  EXPECT_EQ(sel.FolderFor(-1), "");

  // A skin folder given with a trailing separator lists the same folders,
  // and none of them with a doubled separator.
  ssSelectSkin slash;
  // The parent_path of "dark/" is "dark" itself, so a base taken without dropping the separator
  // would list the inside of the skin folder.
  ASSERT_TRUE(slash.Open((skins / "dark").string() + "/"));
  EXPECT_EQ(slash.base(), skins.string());
  ASSERT_EQ(slash.entries().size(), 2u);
  EXPECT_EQ(slash.FolderFor(0), (skins / "blue").string());
  EXPECT_EQ(slash.entries()[1], (skins / "dark").string());
}

TEST(SkinSelector, RelativeSkinFolderAndEmptyBase) {
  uitest::SkinDir root;
  // The current folder belongs to the whole process, so it is saved here and put back at the end,
  // before root goes out of scope.
  const fs::path old = fs::current_path();
  fs::current_path(root.dir());
  write_text(fs::path("skin") / "default" / "skin.cfg", "");
  write_text(fs::path("skin") / "mono" / "skin.cfg", "");
  ssSelectSkin sel;
  ASSERT_TRUE(sel.Open("skin/default"));
  EXPECT_EQ(sel.base(), "skin");
  ASSERT_EQ(sel.entries().size(), 2u);
  EXPECT_EQ(sel.entries()[1], "mono");
  // Under a relative base the entry is the bare folder name, and FolderFor joins it to the base to
  // give a path that can be loaded.
  EXPECT_EQ(sel.FolderFor(1), "skin/mono");
  ssSelectSkin none;
  // A base folder that does not exist makes Open return false and leaves the list empty.
  EXPECT_FALSE(none.Open("nowhere/default"));
  EXPECT_TRUE(none.entries().empty());
  fs::current_path(old);
}

}  // namespace
