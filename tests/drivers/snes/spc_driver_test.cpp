#include "drivers/snes/spc_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/sevenzip.h"
#include "drivers/snes/snes_family.h"
#include "sound/chips/snesapu.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/sevenzip_writer.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Rom;

// The two pitches lie an octave apart, 1200 cents, so playing the wrong snapshot falls far outside
// the 5 cents the tests allow.
constexpr uint16_t kPitchOne = 0x0080;  // 1000 Hz from the stand-in
constexpr uint16_t kPitchTwo = 0x0100;  // 2000 Hz

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// ID666 texts written into a snapshot.
std::string Tagged(const std::string& song, const std::string& game, const std::string& artist,
                   uint8_t layout, size_t artist_at) {
  // Each replace overwrites as many bytes as it writes, so the snapshot keeps its size and later
  // offsets stay put. The song starts at 0x2E and the game at 0x4E. The caller picks the artist's
  // offset apart from the layout byte at 0xD2, so the two can be made to disagree.
  std::string s = snesfake::Snapshot(kPitchOne);
  s.replace(0x2E, song.size(), song);
  s.replace(0x4E, game.size(), game);
  s.replace(artist_at, artist.size(), artist);
  s[0xD2] = static_cast<char>(layout);
  return s;
}

// Fixture for archive titles and directly opened files alike. Tests go through Entry and Start for
// the first and StartFile for the second, then use spc() and Tone() the same way.
struct SpcDriverTest : boardtest::BoardTest {
  snesfake::Control fake{SNESAPU_FAKE_PATH};

  void SetUp() override {
    ASSERT_TRUE(fake.ok());
    fake.reset(0x21700);
    SetUpBoard(&ssRegisterFamily_snes);
  }
  fs::path Root() { return fs::path(user.root()); }
  void WriteFile(const std::string& name, const std::string& data) {
    // An ofstream creates no folders, so the parents are made first. The stream is a temporary
    // that closes at the end of its statement, so the data is on disk before a driver looks for
    // it.
    fs::create_directories((Root() / name).parent_path());
    std::ofstream(Root() / name, std::ios::binary) << data;
  }
  // Archive "spcset" as a zip or a 7z holding the members.
  void Archive(bool seven, const std::vector<std::pair<std::string, std::string>>& members) {
    if (seven) {
      std::vector<mirl_test::SevenZipMember> m;
      for (const auto& [name, data] : members) m.push_back({name, data});
      ASSERT_TRUE(mirl_test::write_7z((Root() / "spcset.7z").string(), m));
    } else {
      std::vector<mirl_test::Member> m;
      for (const auto& [name, data] : members) m.push_back({name, Bytes(data)});
      MakeArchive("spcset", m);
    }
  }
  SPCDriver* spc() { return driver<SPCDriver>(); }
  // The stand-in's tone in the mix, or 0 when the mix is silent.
  double Tone() {
    const std::vector<double> out = Render(0.4);
    // Silence is settled first, by an exact comparison, because a flat signal has no peak
    // frequency to measure.
    if (sigtest::PeakToPeak(out) == 0.0) return 0.0;
    return sigtest::PeakFrequency(out, Rate(), 16384);
  }
  // A file entry, as the player makes one for a file opened directly.
  ssDriverConfig file_entry{true};
  bool StartFile(const std::string& path) {
    // The entry is a fixture member, not a local, because opening fills in its name and titles and
    // the tests read them afterwards.
    file_entry.driver = "snes";
    file_entry.driverType = "spc";
    file_entry.archive = path;
    return task().OpenDriver(&file_entry);
  }
};

TEST_F(SpcDriverTest, DataItemsPlayTheSnapshotWhoseOffsetIsTheCode) {
  for (bool seven : {false, true}) {
    SCOPED_TRACE(seven ? "7z" : "zip");
    // Both formats use the name "spcset", so a file left from the previous pass could answer for
    // the format under test. Removing a file that does not exist is no error.
    fs::remove(Root() / "spcset.zip");
    fs::remove(Root() / "spcset.7z");
    Archive(seven, {{"one.spc", snesfake::Snapshot(kPitchOne)}, {"two.spc", snesfake::Snapshot(kPitchTwo)}});
    // Items are listed with code 2 first, so choosing by position instead of by offset would play
    // the wrong song. The archive has no gone.spc, yet the start must succeed: the lack shows when
    // code 3 is played.
    Entry("snes", "spc", "spcset",
          {{"data", "two.spc", 2}, {"data", "one.spc", 1}, {"data", "gone.spc", 3}});
    ASSERT_TRUE(Start());
    ASSERT_NE(spc(), nullptr);
    EXPECT_EQ(Tone(), 0.0);  // nothing plays before the first code

    // Each failing code follows a playing one, so the silence expected of it shows that the
    // earlier song was stopped. Code 2 after the failed 9 shows that a good Play brings the error
    // kind back to 0.
    struct {
      int code;
      double hz;  // 0: silent, and Play fails
      int error_kind;
    } cases[] = {{1, snesfake::ToneHz(kPitchOne), 0}, {2, snesfake::ToneHz(kPitchTwo), 0},
                 {1, snesfake::ToneHz(kPitchOne), 0}, {9, 0, ssSoundDriver::kErrorText},
                 {2, snesfake::ToneHz(kPitchTwo), 0}, {3, 0, ssSoundDriver::kErrorArchiveNotFound}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.code);
      EXPECT_EQ(spc()->Play(c.code), c.hz != 0);
      const double hz = Tone();
      if (c.hz == 0) {
        EXPECT_EQ(hz, 0.0);
      } else {
        EXPECT_NEAR(sigtest::Cents(hz, c.hz), 0.0, 5.0);
      }
      EXPECT_EQ(spc()->GetErrorKind(), c.error_kind);
    }
    // Code 3 was the last case, so its text is the one that remains.
    EXPECT_EQ(spc()->GetErrorText(), "Archive not found: gone.spc");
    task().OpenDriver(nullptr);
  }
}

// Members are found as every other player's archive set finds them: letters
// case-blind and names in UTF-8, in a 7z as in a zip.
TEST_F(SpcDriverTest, MembersAreFoundAsTheZipSetFindsThem) {
  for (bool seven : {false, true}) {
    SCOPED_TRACE(seven ? "7z" : "zip");
    fs::remove(Root() / "spcset.zip");
    fs::remove(Root() / "spcset.7z");
    Archive(seven, {{"A.SPC", snesfake::Snapshot(kPitchOne)}, {"\xC3\xA9.spc", snesfake::Snapshot(kPitchTwo)}});
    Entry("snes", "spc", "spcset", {{"data", "a.spc", 1}, {"data", "\xC3\xA9.spc", 2}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    for (const auto& [code, pitch] : {std::pair{1, kPitchOne}, std::pair{2, kPitchTwo}}) {
      SCOPED_TRACE(code);
      EXPECT_TRUE(spc()->Play(code)) << spc()->GetErrorText();
      EXPECT_NEAR(sigtest::Cents(Tone(), snesfake::ToneHz(pitch)), 0.0, 5.0);
    }
    task().OpenDriver(nullptr);
  }
}

// Whatever keeps a code from starting a song fails its start (Open or
// Play) with a text, so that neither the screen nor the renderer takes
// silence for a song.
TEST_F(SpcDriverTest, ASongThatCannotStartIsAFailureWithItsText) {
  // A fixed seed gives the same bytes on every run. The top byte of the generator's state is used
  // because its low bits repeat after short cycles.
  std::string noise(snesfake::kSpcFileSize, '\0');
  uint32_t seed = 12345;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  std::string tone = snesfake::Snapshot(kPitchOne);
  tone.replace(0x200, 0x8000, noise, 0, 0x8000);  // poorly compressible: the archive is not tiny
  ZipMember garbage{"one.spc", noise.substr(0, 4096)};
  garbage.raw = true;  // bytes that are no deflate stream
  // The member claims the CRC and size of the good snapshot, so its data is the part that is
  // wrong.
  garbage.raw_crc = crc_of(tone);
  garbage.raw_size = tone.size();
  const struct {
    const char* name;
    std::vector<ZipMember> members;
    bool cut;  // the zip cut in half
    const char* item;
    int code;
    // Null where the text depends on how far the reading gets.
    const char* text;
  } cases[] = {
      {"zip cut in half", {{"one.spc", tone}}, true, "one.spc", 1, nullptr},
      {"garbage deflate stream", {garbage}, false, "one.spc", 1, "Archive not found: one.spc"},
      {"empty member", {{"one.spc", ""}}, false, "one.spc", 1, "Invalid file format: one.spc"},
      {"truncated member", {{"one.spc", tone.substr(0, 0x8000)}}, false, "one.spc", 1, "Invalid file format: one.spc"},
      {"random member", {{"one.spc", noise}}, false, "one.spc", 1, "Invalid file format: one.spc"},
      {"missing member", {{"one.spc", tone}}, false, "gone.spc", 1, "Archive not found: gone.spc"},
      {"code with no item", {{"one.spc", tone}}, false, "one.spc", 9, "No SPC data for code 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = Root() / "spcset.zip";
    ASSERT_TRUE(write_zip(zip.string(), c.members));
    // A zip keeps its central directory at the end, so cutting the file in half loses the
    // directory and part of the member's data.
    if (c.cut) fs::resize_file(zip, fs::file_size(zip) / 2);
    // The item's code is 1 in every case, so the case that plays 9 has no item to find.
    Entry("snes", "spc", "spcset", {{"data", c.item, 1}});
    const bool opened = Start();
    // The driver must outlive a failed start, since the reason is read from it.
    ASSERT_NE(spc(), nullptr);
    // Play is tried only after a successful start, so a failure at either stage gives false here.
    const bool played = opened && spc()->Play(c.code);
    EXPECT_FALSE(played);
    const std::string text = spc()->GetErrorText();
    if (c.text) {
      EXPECT_EQ(text, c.text);
    } else {
      // A cut zip fails where its damage is found: its directory or the member.
      EXPECT_TRUE(text == "Archive open error: spcset" || text == "Archive not found: one.spc") << text;
    }
    EXPECT_EQ(Tone(), 0.0);
    task().OpenDriver(nullptr);
    fs::remove(zip);
  }
}

// Without the SNES sound library no SPC title opens: the reason names the
// library looked for and the ini key that names another.
TEST_F(SpcDriverTest, NoLibraryIsAFailedStartThatNamesTheLibraryAndItsKey) {
  // The task in use is dropped before the profile changes, so that the start below runs on one
  // made with the new library name.
  ssSoundTask::DestroyInstance();
  user.Config("snesapu_dll", "nosuch_snesapu.dll").UseAsProfile();
  // Archive and item are both good, which leaves the missing library as the cause of the failure.
  Archive(true, {{"one.spc", snesfake::Snapshot(kPitchOne)}});
  Entry("snes", "spc", "spcset", {{"data", "one.spc", 1}});
  EXPECT_FALSE(Start());
  ASSERT_NE(spc(), nullptr);
  EXPECT_FALSE(spc()->GetApu()->HasApuLibrary());
  EXPECT_EQ(spc()->GetErrorKind(), ssSoundDriver::kErrorDllLoad);
  const std::string text = spc()->GetErrorText();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The rest of the text is left open except for the key checked next.
  EXPECT_EQ(text.rfind("Dll load error: nosuch_snesapu.dll", 0), 0u) << text;
  EXPECT_NE(text.find("snesapu_dll"), std::string::npos) << text;
  // The failed driver can still be asked for its error, but it is not offered as ready to play.
  EXPECT_EQ(task().GetReadyDriver(), nullptr);
}

// Unlike a member missing from an archive that opens, which Play reports, a list with no archive
// to open already fails the start.
TEST_F(SpcDriverTest, ArchiveListThatOpensNothingFailsTheStart) {
  Entry("snes", "spc", "nosuch", {{"data", "one.spc", 1}});
  EXPECT_FALSE(Start());
  ASSERT_NE(spc(), nullptr);
  EXPECT_EQ(spc()->GetErrorKind(), 3);
  EXPECT_EQ(spc()->GetErrorText(), "Archive open error: nosuch");
}

TEST_F(SpcDriverTest, FileEntryOffersPlayAndEveryPlayRestartsTheSnapshot) {
  WriteFile("music/song.spc", Tagged("Opening", "Fixture Quest", "Composer", 0x30, 0xB1));
  const std::string path = (Root() / "music/song.spc").string();
  ASSERT_TRUE(StartFile(path));
  ASSERT_NE(spc(), nullptr);
  ASSERT_EQ(file_entry.titles.size(), 1u);
  EXPECT_EQ(file_entry.titles[0].code, 1);
  EXPECT_EQ(file_entry.titles[0].name, "PLAY");
  EXPECT_EQ(file_entry.name, "Fixture Quest / Opening / Composer");
  EXPECT_TRUE(spc()->NoPlayTimeLimit());

  // Counted after opening, so whatever the opening loaded is left out and each Play must add
  // exactly one load.
  const int loads = fake.loads();
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(spc()->Play(1));
    EXPECT_EQ(fake.loads(), loads + i);
    EXPECT_NEAR(sigtest::Cents(Tone(), snesfake::ToneHz(kPitchOne)), 0.0, 5.0);
  }
  ASSERT_TRUE(spc()->Stop());
  EXPECT_EQ(Tone(), 0.0);
  ASSERT_TRUE(spc()->Play(7));  // any code restarts a file's snapshot
  EXPECT_GT(Tone(), 0.0);
}

TEST_F(SpcDriverTest, FileThatDoesNotOpenReportsKindOne) {
  const std::string path = (Root() / "missing.spc").string();
  EXPECT_FALSE(StartFile(path));
  ASSERT_NE(spc(), nullptr);
  EXPECT_EQ(spc()->GetErrorKind(), 1);
  EXPECT_EQ(spc()->GetErrorText(), "File open error: " + path);
}

TEST_F(SpcDriverTest, FileThatIsNoSnapshotDoesNotOpen) {
  const std::string whole = snesfake::Snapshot(kPitchOne);
  std::string foreign = whole;
  foreign[0] = 'X';  // the signature broken
  // The data is empty, cut short, or of full length with a wrong first byte, so neither the size
  // nor the signature alone is enough to accept a file.
  for (const std::string& data : {std::string(), whole.substr(0, 0x10000), foreign}) {
    SCOPED_TRACE(data.size());
    WriteFile("bad.spc", data);
    const std::string path = (Root() / "bad.spc").string();
    EXPECT_FALSE(StartFile(path));
    ASSERT_NE(spc(), nullptr);
    EXPECT_EQ(spc()->GetErrorText(), "Invalid file format: " + path);
    task().OpenDriver(nullptr);
  }
}

// Layout bytes 0x30 and 0x39 put the artist at 0xB1, while 0x2F and 0x00 put it at 0xB0. With all
// three texts empty the name is taken from the file, after either kind of slash; once one is
// present, the others read UNKNOWN. The 32-letter song fills its field from 0x2E right up to 0x4E,
// with no terminator inside it.
TEST_F(SpcDriverTest, NamesComeFromTheTextTag) {
  struct {
    std::string song, game, artist;
    uint8_t layout;
    size_t artist_at;
    const char* path;
    const char* expected;
  } cases[] = {
      {"", "", "", 0x00, 0xB0, "C:\\music\\song01.spc", "[SPC] song01"},
      {"", "", "", 0x00, 0xB0, "/home/u/spc/song01.spc", "[SPC] song01"},
      {"Theme", "", "", 0x00, 0xB0, "a.spc", "UNKNOWN / Theme / UNKNOWN"},
      {"Theme", "Game", "Artist", 0x30, 0xB1, "a.spc", "Game / Theme / Artist"},  // text layout
      {"Theme", "Game", "Artist", 0x39, 0xB1, "a.spc", "Game / Theme / Artist"},
      {"Theme", "Game", "Artist", 0x2F, 0xB0, "a.spc", "Game / Theme / Artist"},  // binary layout
      {"", "", "Artist", 0x00, 0xB0, "a.spc", "UNKNOWN / UNKNOWN / Artist"},
      {std::string(32, 'S'), "", "", 0x00, 0xB0, "a.spc", "UNKNOWN / SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS / UNKNOWN"},
  };
  for (const auto& c : cases) {
    std::string s = Tagged(c.song, c.game, c.artist, c.layout, c.artist_at);
    EXPECT_EQ(SPCDriver::TitleFromTag(reinterpret_cast<const uint8_t*>(s.data()), c.path), c.expected) << c.path;
  }
  // The artist is read at the other offset when the layout byte disagrees.
  std::string s = Tagged("", "", "Xartist", 0x30, 0xB0);
  // The text was written at 0xB0, but layout 0x30 reads from 0xB1, so the X is skipped.
  EXPECT_EQ(SPCDriver::TitleFromTag(reinterpret_cast<const uint8_t*>(s.data()), "a.spc"),
            "UNKNOWN / UNKNOWN / artist");
}

// The song's own name goes before 65816, even when its extension ranks lower: song01.7SE beats
// 65816.700. Under one name .700 goes before .7SE, and a plain extension before the same one with
// .TXT. Scripts of other names are ignored.
TEST_F(SpcDriverTest, ScriptSearchOrderInAFolderAndInAnArchive) {
  struct {
    std::vector<const char*> present;
    const char* expected;  // null: none
  } cases[] = {
      {{"song01.7SE", "65816.700"}, "song01.7SE"},
      {{"65816.700"}, "65816.700"},
      {{"song01.700", "song01.7SE"}, "song01.700"},
      {{"song01.7SE.TXT", "song01.700.TXT"}, "song01.700.TXT"},
      {{"65816.7SE.TXT", "65816.7SE"}, "65816.7SE"},
      {{"other.700"}, nullptr},
  };
  task();  // the sound task hands the ROM folder to the archive search
  int n = 0;
  for (const auto& c : cases) {
    // A folder per case keeps the scripts of earlier cases out of the search.
    const std::string folder = "case" + std::to_string(n++);
    std::vector<mirl_test::SevenZipMember> members;
    for (const char* name : c.present) {
      WriteFile(folder + "/" + name, "script");
      members.push_back({std::string("sub/") + name, "script"});
    }
    SPCDriver::Script script;
    // No song01.spc is ever written: the search works from the song's path alone. A null archive
    // means the folder on disk.
    const bool found = SPCDriver::spc_find_script((Root() / folder / "song01.spc").string(), nullptr, &script);
    EXPECT_EQ(found, c.expected != nullptr) << folder;
    if (found && c.expected) {
      EXPECT_EQ(fs::path(script.name).filename(), c.expected) << folder;
    }

    const std::string archive = "scripts" + folder;
    ASSERT_TRUE(mirl_test::write_7z((Root() / (archive + ".7z")).string(), members));
    ssSevenZip set;
    ASSERT_TRUE(set.Open(archive));
    const bool in_archive = SPCDriver::spc_find_script("sub/song01.spc", &set, &script);
    EXPECT_EQ(in_archive, c.expected != nullptr) << folder;
    if (in_archive && c.expected) {
      // The script must come from the song's own folder inside the archive, and its name keeps
      // that folder.
      EXPECT_EQ(script.name, std::string("sub/") + c.expected);
      EXPECT_EQ(script.size, 6);
    }
  }
}

TEST_F(SpcDriverTest, ScriptsReachTheLibraryWithTheirEndAndOversizedOnesStayOut) {
  // A file entry keeps its script for every Play.
  WriteFile("s/song.spc", snesfake::Snapshot(kPitchOne));
  // The file holds no terminating zero, so the string comparison below also checks that the text
  // ends right after its last letter.
  WriteFile("s/song.700", "m #0 w 1 e");
  ASSERT_TRUE(StartFile((Root() / "s/song.spc").string()));
  ASSERT_TRUE(spc()->Play(1));
  ASSERT_NE(fake.script(), nullptr);
  EXPECT_STREQ(fake.script(), "m #0 w 1 e");

  // An archive song's script is read for its load.
  Archive(true, {{"a.spc", snesfake::Snapshot(kPitchOne)}, {"a.7SE", "w 2 e"}, {"b.spc", snesfake::Snapshot(kPitchTwo)}});
  Entry("snes", "spc", "spcset", {{"data", "a.spc", 1}, {"data", "b.spc", 2}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(spc()->Play(1));
  ASSERT_NE(fake.script(), nullptr);
  EXPECT_STREQ(fake.script(), "w 2 e");
  // Nothing in the archive matches b.spc, so a null here shows that the first song's script was
  // not carried over.
  ASSERT_TRUE(spc()->Play(2));
  EXPECT_EQ(fake.script(), nullptr);

  // A script over the bound is not read: the song plays without it.
  WriteFile("big/song.spc", snesfake::Snapshot(kPitchOne));
  {
    // The inner block closes the stream, so the text is written out before the file is resized.
    std::ofstream big(Root() / "big/song.700", std::ios::binary);
    big << "w 1 e";
  }
  // One byte over the bound. The file still begins with a usable script and the growth adds zeros,
  // so its size is what keeps it out.
  fs::resize_file(Root() / "big/song.700", static_cast<uintmax_t>(SPCDriver::kMaxScriptSize) + 1);
  ASSERT_TRUE(StartFile((Root() / "big/song.spc").string()));
  ASSERT_TRUE(spc()->Play(1));
  EXPECT_EQ(fake.script(), nullptr);
  EXPECT_GT(Tone(), 0.0);
}

TEST_F(SpcDriverTest, FactoryTakesOnlyItsFamilyAndSubtype) {
  struct {
    const char* family;
    const char* type;
    bool taken;
  } cases[] = {{"snes", "spc", true}, {"snes", "SPC", false}, {"SNES", "spc", false}, {"snes", "spc2", false},
               {"pcengine", "spc", false}};
  // Family and subtype must both match, letter case included; otherwise Create returns null. The
  // caller owns what it gets, and deleting null does nothing.
  for (const auto& c : cases) {
    ssDriverConfig entry;
    entry.driver = c.family;
    entry.driverType = c.type;
    ssSoundDriver* made = SPCDriver::Create(&entry);
    EXPECT_EQ(made != nullptr, c.taken) << c.family << "/" << c.type;
    delete made;
  }
  // The record comes from the registry that SetUp filled, whereas Create was called directly
  // above.
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("snes", "spc");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "SNES (SPC format)");
  EXPECT_STREQ(record->files[0].name, "data");
  EXPECT_STREQ(record->files[0].description, "SPC data");
  EXPECT_STREQ(record->files[0].notes[0], "offset means data number");
  EXPECT_STREQ(record->options[0].name, "apu_mix");
  EXPECT_EQ(record->options[0].value, 256);
}

}  // namespace
