/*
 * Checks a set of zip archives against small files built in a temporary folder: how archives are
 * found, how a member is chosen by name and CRC, and what a read returns. Tests write zips through
 * the fixture, in some cases damage the bytes, open a set and read members through the guarded
 * helper. A read gives the number of bytes, -1 when no member is found, or another negative value
 * when a found member's data fail. Search directories and the ROM-file index are shared state, so
 * a test that needs its own sets them up before calling Open.
 */
#include "archive/unzip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstring>
#include <filesystem>

#include "archive/unzip_nez.h"
#include "tests/archive/zip_fixture.h"
#include "tests/platform/temp_dir.h"
#include "titles/rom_index/rom_index.h"

namespace {

class UnZipTest : public ArchiveFolderTest {
 protected:
  void zip(const std::string& name, const std::vector<ZipMember>& members) {
    // Names may carry a folder, as "one/Game.Zip" does, and that folder has to exist before the
    // zip is written.
    std::filesystem::create_directories(std::filesystem::path(tmp.file(name)).parent_path());
    // A failed ASSERT leaves only this helper; the calling test still runs on to its next
    // statement.
    ASSERT_TRUE(write_zip(tmp.file(name), members)) << name;
  }
  // Reads into a buffer of capacity bytes followed by guard bytes; fails the
  // test when anything past capacity was written.
  std::string read(ssUnZip& set, const std::string& name, int32_t length, uint32_t crc, size_t capacity,
                   int32_t* result) {
    const std::string buffer =
        read_guarded(capacity, [&](char* data) { *result = set.ReadFile(name, data, capacity, length, crc); });
    // The string is cut to the count the read reported: 100 gives 100 bytes, while 0 or an error
    // gives an empty string. Comparing the string with the expected data therefore checks the
    // count too.
    return buffer.substr(0, *result > 0 ? static_cast<size_t>(*result) : 0);
  }
};

TEST_F(UnZipTest, MembersByNameCaseBlindWithOrWithoutCrc) {
  const std::string code = pattern(1000), data = pattern(300, 1);
  zip("game.zip", {{"Code.BIN", code}, {"data.bin", data, 0}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  struct {
    const char* name;
    // 0 asks by name alone; the other values are the CRC-32 of the wanted member.
    uint32_t crc;
    const std::string* expected;
  } cases[] = {
      {"code.bin", 0, &code},
      {"CODE.BIN", static_cast<uint32_t>(crc_of(code)), &code},
      {"DATA.bin", static_cast<uint32_t>(crc_of(data)), &data},
      {"data.bin", 0, &data},
  };
  for (const auto& c : cases) {
    int32_t r;
    EXPECT_EQ(read(set, c.name, -1, c.crc, 4096, &r), *c.expected) << c.name;
    EXPECT_EQ(r, static_cast<int32_t>(c.expected->size()));
    // The size lookup has to agree with the count a full read returns for the same name and CRC.
    EXPECT_EQ(set.GetFileSize(c.name, c.crc), static_cast<int32_t>(c.expected->size()));
  }
  int32_t r;
  read(set, "none.bin", -1, 0, 4096, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(set.GetFileSize("none.bin", 0), -1);
}

TEST_F(UnZipTest, MemberFoundByCrcAloneUnderAnotherName) {
  const std::string data = pattern(500, 3);
  zip("game.zip", {{"a.bin", pattern(10)}, {"renamed.bin", data}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  int32_t r;
  // A length of 0 reads the whole member, as -1 does. No member has this name, so the CRC alone
  // leads to renamed.bin.
  EXPECT_EQ(read(set, "original.bin", 0, static_cast<uint32_t>(crc_of(data)), 4096, &r), data);
  EXPECT_EQ(set.GetFileSize("original.bin", static_cast<uint32_t>(crc_of(data))), 500);
  // With CRC 0 a different name is not enough.
  EXPECT_EQ(set.GetFileSize("original.bin", 0), -1);
}

TEST_F(UnZipTest, WrongCrcSkipsTheArchiveForTheNext) {
  // Both revisions have the same name and the same 64-byte size, so nothing but the CRC can tell
  // them apart.
  const std::string old_rev = pattern(64, 1), new_rev = pattern(64, 2);
  zip("first.zip", {{"prog.bin", old_rev}});
  zip("second.zip", {{"prog.bin", new_rev}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("first,second"));
  EXPECT_EQ(set.Count(), 2);
  int32_t r;
  EXPECT_EQ(read(set, "prog.bin", -1, static_cast<uint32_t>(crc_of(new_rev)), 64, &r), new_rev);
  // A CRC that no member has: the name match in each archive does not count.
  read(set, "prog.bin", -1, 0x12345678u, 64, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(set.GetFileSize("prog.bin", 0x12345678u), -1);
}

TEST_F(UnZipTest, OpenTakesWhatExistsAndAccumulates) {
  zip("second.zip", {{"x.bin", "second"}});
  zip("third.zip", {{"y.bin", "third"}});
  ssUnZip set;
  EXPECT_FALSE(set.Open("nothing"));
  EXPECT_FALSE(set.Open(""));
  // Commas separate archive names. The absent one is passed over, and one archive that opens is
  // enough for success.
  ASSERT_TRUE(set.Open("missing,Second"));
  // A further Open adds to the set instead of replacing it, so the count is 2 and x.bin from the
  // earlier call stays readable.
  ASSERT_TRUE(set.Open("third"));
  EXPECT_EQ(set.Count(), 2);
  int32_t r;
  EXPECT_EQ(read(set, "x.bin", -1, 0, 64, &r), "second");
  EXPECT_EQ(read(set, "y.bin", -1, 0, 64, &r), "third");
  EXPECT_TRUE(set.Close());
  EXPECT_EQ(set.Count(), 0);
  read(set, "x.bin", -1, 0, 64, &r);
  EXPECT_EQ(r, -1);
}

TEST_F(UnZipTest, SearchDirectoriesInOrderAndCaseBlind) {
  zip("one/Game.Zip", {{"x.bin", "one"}});
  zip("two/game.zip", {{"x.bin", "two"}});
  // The first directory does not exist and is passed over. Both others hold a match for GAME, so
  // the answer "two" shows that the list order decides.
  ssUnZip::SetSearchDirs({tmp.dir() + "none/", tmp.dir() + "two/", tmp.dir() + "one/"});
  ssUnZip set;
  ASSERT_TRUE(set.Open("GAME"));
  EXPECT_EQ(set.Count(), 1);  // the first directory that opens ends the search
  int32_t r;
  EXPECT_EQ(read(set, "x.bin", -1, 0, 64, &r), "two");
  // The folder on disk is "one", so the directory part of a path is matched without regard to case
  // as well.
  ssUnZip::SetSearchDirs({tmp.dir() + "ONE/"});
  ssUnZip other;
  ASSERT_TRUE(other.Open("game"));
  EXPECT_EQ(read(other, "x.bin", -1, 0, 64, &r), "one");
}

TEST_F(UnZipTest, IndexAnswerIsFinalEvenWhenItIsNoZip) {
  zip("roms/game.zip", {{"x.bin", "from the search directory"}});
  // The index leads "game" to this file. It does not open as a zip, and Open then fails instead of
  // falling back to the sound roms/game.zip.
  tmp.write("indexed/game.7z", "7z\xBC\xAF\x27\x1C not a zip");
  zip("indexed/good.zip", {{"x.bin", "indexed"}});
  ssNameCache::GetInstance()->ScanDirectory(tmp.dir() + "indexed/", false);
  ssUnZip::SetSearchDirs({tmp.dir() + "roms/"});
  ssUnZip set;
  EXPECT_FALSE(set.Open("game"));
  EXPECT_EQ(set.Count(), 0);
  // good.zip lies outside the only search directory, so this Open can succeed through the index
  // alone.
  ASSERT_TRUE(set.Open("GOOD"));
  int32_t r;
  EXPECT_EQ(read(set, "x.bin", -1, 0, 64, &r), "indexed");
}

TEST_F(UnZipTest, LengthAndCapacityBoundTheRead) {
  const std::string data = pattern(1000);
  zip("game.zip", {{"big.bin", data}, {"empty.bin", ""}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  struct {
    int32_t length;
    size_t capacity;
    size_t expected;
  } cases[] = {
      {-1, 4096, 1000}, {0, 4096, 1000},  {5000, 8192, 1000}, {100, 4096, 100},
      {-1, 256, 256},   {2000, 300, 300}, {1000, 1000, 1000}, {-1, 0, 0},
  };
  // The expected count is the smallest of the member's 1000 bytes, the capacity and, when
  // positive, the length: 2000 with a capacity of 300 gives 300, and 5000 with 8192 gives 1000.
  for (const auto& c : cases) {
    int32_t r;
    std::string got = read(set, "big.bin", c.length, 0, c.capacity, &r);
    EXPECT_EQ(r, static_cast<int32_t>(c.expected)) << c.length << " " << c.capacity;
    EXPECT_EQ(got, data.substr(0, c.expected));
  }
  int32_t r;
  read(set, "empty.bin", -1, 0, 16, &r);
  // An empty member is found and read, so the result is 0 and not the -1 of a missing one.
  EXPECT_EQ(r, 0);
}

TEST_F(UnZipTest, CorruptMemberDataIsAnError) {
  const std::string data = pattern(200);
  ZipMember wrong_crc{"bad.bin", data, 0};
  wrong_crc.raw = true;
  wrong_crc.raw_size = data.size();
  // One flipped bit makes the recorded CRC disagree with data that are otherwise intact.
  wrong_crc.raw_crc = crc_of(data) ^ 1;
  ZipMember short_data{"short.bin", data, 0};  // directory says 400 bytes, 200 are stored
  short_data.raw = true;
  short_data.raw_size = 400;
  short_data.raw_crc = crc_of(data);
  zip("game.zip", {wrong_crc, short_data});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  int32_t r;
  read(set, "bad.bin", -1, 0, 4096, &r);
  EXPECT_EQ(r, UNZ_CRCERROR);
  // Asking with the recorded CRC finds the member, since the lookup compares directory values; the
  // mismatch shows once the data are read.
  read(set, "bad.bin", 0, static_cast<uint32_t>(wrong_crc.raw_crc), 4096, &r);
  EXPECT_EQ(r, UNZ_CRCERROR);
  // A part of the member cannot be checked and reads as it is.
  EXPECT_EQ(read(set, "bad.bin", 100, 0, 4096, &r), data.substr(0, 100));
  read(set, "short.bin", -1, 0, 4096, &r);
  EXPECT_LT(r, 0);
  // -1 would mean that the member is missing. It was found here, so the failure needs a different
  // negative value.
  EXPECT_NE(r, -1);
}

TEST_F(UnZipTest, CorruptDeflateStreamIsAnError) {
  const std::string data = pattern(4000);
  zip("game.zip", {{"prog.bin", data}});
  std::string bytes = tmp.read("game.zip");
  // Damage the middle of the compressed data (the local header is 30 bytes
  // plus the name).
  size_t start = 30 + 8;
  // "prog.bin" has 8 letters, so the data start at byte 38 and bytes 42 to 49 are inverted. A
  // longer member name would need a new start value.
  for (size_t i = start + 4; i < start + 12; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
  tmp.write("game.zip", bytes);
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  int32_t r;
  read(set, "prog.bin", -1, 0, 8192, &r);
  EXPECT_LT(r, 0);
}

TEST_F(UnZipTest, UnsupportedMethodGoesOnToTheNextArchive) {
  zip("first.zip", {{"prog.bin", "]\x00\x00\x80\x00", 0}});
  zip("second.zip", {{"prog.bin", "plain"}});
  // Mark the first archive's member as LZMA-compressed (method 14), which the
  // reader does not decode: method field of the local and of the central
  // header.
  std::string bytes = tmp.read("first.zip");
  size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The file begins with the local header of its only member, whose method field is at offset 8;
  // in a central header it is at offset 10. The field is 16 bits, little-endian, and 14 fits in
  // its low byte.
  bytes[8] = bytes[central + 10] = 14;
  tmp.write("first.zip", bytes);
  ssUnZip set;
  ASSERT_TRUE(set.Open("first,second"));
  int32_t r;
  // first.zip holds the same name, so getting "plain" shows that the search moved on to
  // second.zip.
  EXPECT_EQ(read(set, "prog.bin", -1, 0, 64, &r), "plain");
}

TEST_F(UnZipTest, UnreadableDirectoryEndsTheSearch) {
  zip("first.zip", {{"a.bin", "a"}, {"b.bin", "b"}});
  zip("second.zip", {{"c.bin", "c"}});
  std::string bytes = tmp.read("first.zip");
  size_t central = bytes.find("PK\x01\x02");
  // Starting 4 bytes on skips the signature just found, so this is the entry for b.bin.
  size_t second_entry = bytes.find("PK\x01\x02", central + 4);
  ASSERT_NE(second_entry, std::string::npos);
  // With its signature broken, the entry can no longer be read as part of the directory.
  bytes[second_entry + 2] = 'X';
  tmp.write("first.zip", bytes);
  ssUnZip set;
  ASSERT_TRUE(set.Open("first,second"));
  int32_t r;
  EXPECT_EQ(read(set, "a.bin", -1, 0, 16, &r), "a");  // before the damage
  // c.bin sits undamaged in second.zip and is still not found: the broken directory ends the
  // lookup for the whole set. A wrong CRC or an unsupported method only moves it to the next
  // archive.
  read(set, "c.bin", -1, 0, 16, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(set.GetFileSize("c.bin", 0), -1);
}

TEST_F(UnZipTest, NamesCompareInOneEncodingWhateverTheArchiveStores) {
  // Members named in UTF-8 (flagged, or written on a Unix host) and in code
  // page 932 (an archive made on a Japanese Windows system, no flag); the
  // title list asks in UTF-8, a driver may ask in code page 932.
  struct Name {
    const char* utf8;
    const char* cp932;
  };
  const Name bgm{"\xEF\xBC\xA2\xEF\xBC\xA7\xEF\xBC\xAD.bin", "\x82\x61\x82\x66\x82\x6C.bin"};  // ＢＧＭ.bin
  // In code page 932 the second byte of a character can equal an ASCII letter, here 0x54 (T) and
  // 0x45 (E). Folding case on the raw bytes would turn them into other characters.
  const Name sound{"\xE3\x82\xB5\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\x89.bin", "\x83\x54\x83\x45\x83\x93\x83\x68.bin"};  // サウンド.bin
  const Name effect{"\xE5\x8A\xB9\xE6\x9E\x9C\xE9\x9F\xB3.bin", "\x8C\xF8\x89\xCA\x89\xB9.bin"};  // 効果音.bin
  const Name theme{"Bgm_\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x9E.Bin", "Bgm_\x83\x65\x81\x5B\x83\x7D.Bin"};  // Bgm_テーマ.Bin
  ZipMember flagged{bgm.utf8, "flagged"};
  // Bit 11 of the zip flags marks the member name as UTF-8.
  flagged.flags = 0x800;
  ZipMember unix_made{sound.utf8, "unix"};
  // The high byte names the host system, and 3 stands for Unix.
  unix_made.version_made_by = 0x031E;
  // With neither the flag nor a Unix host set, the name has to be recognised as code page 932 from
  // what remains.
  ZipMember windows_made{effect.cp932, "windows"};
  ZipMember mixed{theme.utf8, "mixed"};
  mixed.flags = 0x800;
  ZipMember unmarked_utf8{"\xE6\x9B\xB2.bin", "unmarked"};  // 曲.bin, UTF-8 without the flag
  zip("game.zip", {flagged, unix_made, windows_made, mixed, unmarked_utf8, {"Plain.BIN", "plain"}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  const struct {
    std::string asked;
    const char* expected;  // null: not found
  } cases[] = {
      {"plain.bin", "plain"},
      {"PLAIN.bin", "plain"},
      {bgm.utf8, "flagged"},
      {bgm.cp932, "flagged"},
      {sound.utf8, "unix"},
      {sound.cp932, "unix"},
      {effect.utf8, "windows"},
      {effect.cp932, "windows"},
      {theme.utf8, "mixed"},
      {"bgm_\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x9E.bin", "mixed"},  // ASCII letters fold, the rest is exact
      {"BGM_\x83\x65\x81\x5B\x83\x7D.BIN", "mixed"},
      {"\xE6\x9B\xB2.bin", "unmarked"},
      // Full-width letters are not ASCII: their case does not fold.
      {"\xEF\xBD\x82\xEF\xBD\x87\xEF\xBD\x8D.bin", nullptr},  // ｂｇｍ.bin
      {"\xE3\x82\xB5.bin", nullptr},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    const std::string got = read(set, c.asked, -1, 0, 64, &r);
    if (c.expected)
      EXPECT_EQ(got, c.expected) << c.asked;
    else
      EXPECT_EQ(r, -1) << c.asked;
  }
  // "windows" has 7 letters; the size lookup matches across encodings just as the read does.
  EXPECT_EQ(set.GetFileSize(effect.utf8, 0), 7);
}

TEST_F(UnZipTest, VeryLongNamesAreFoundOnlyByCrc) {
  const std::string name(256, 'n');
  // The two names share their first 255 characters, so a comparison that cut the long name short
  // would wrongly return "shorter" for it.
  zip("game.zip", {{name, "long"}, {name.substr(0, 255), "shorter"}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  int32_t r;
  read(set, name, -1, 0, 64, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(read(set, name, -1, static_cast<uint32_t>(crc_of("long")), 64, &r), "long");
  EXPECT_EQ(read(set, name.substr(0, 255), -1, 0, 64, &r), "shorter");
}

TEST_F(UnZipTest, ListMembers) {
  zip("game.zip", {{"a.bin", "aa"}, {"dir/b.bin", "bbb"}});
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  // Members come in the order they were written, with the folder part kept in the name.
  auto members = set.ListMembers();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "a.bin");
  EXPECT_EQ(members[1].name, "dir/b.bin");
  EXPECT_EQ(members[1].size, 3u);
  EXPECT_EQ(members[1].crc32, crc_of("bbb"));
}

TEST_F(UnZipTest, NezSetOpensZipAndNezInEveryDirectory) {
  zip("one/song.zip", {{"a.nsf", "one zip"}});
  zip("one/Song.NEZ", {{"b.nsf", "one nez"}});
  zip("two/song.nez", {{"c.nsf", "two nez"}});
  tmp.write("two/song.zip", "not a zip");
  ssUnZip::SetSearchDirs({tmp.dir() + "one/", tmp.dir() + "two/"});
  // The index is not consulted by this set.
  ssNameCache::GetInstance()->SetName("song", tmp.dir() + "nowhere.zip");
  ssUnzipNEZ set;
  ASSERT_TRUE(set.Open("song"));
  // The three are one/song.zip, one/Song.NEZ and two/song.nez. This set does not stop at the first
  // directory that opens, and two/song.zip is left out because it is no zip.
  EXPECT_EQ(set.Count(), 3);
  int32_t r;
  EXPECT_EQ(read(set, "c.nsf", -1, 0, 64, &r), "two nez");
  ssUnzipNEZ none;
  EXPECT_FALSE(none.Open("other"));
}

TEST_F(UnZipTest, ArchiveLargerThanTheReadWindow) {
  std::vector<ZipMember> members;
  // pattern keeps only the low 8 bits, so m0 and m256 hold the same bytes and CRC. Whichever of
  // them a lookup finds, the data compare equal.
  for (int i = 0; i < 300; ++i) members.push_back({"m" + std::to_string(i), pattern(1000, i), 0});
  members.push_back({"big.bin", pattern(200000, 5), 0});
  members.push_back({"packed.bin", pattern(150000, 6)});
  zip("game.zip", members);
  ssUnZip set;
  ASSERT_TRUE(set.Open("game"));
  for (const ZipMember& m : members) {
    int32_t r;
    EXPECT_EQ(read(set, m.name, -1, static_cast<uint32_t>(crc_of(m.data)), 200000, &r), m.data) << m.name;
  }
}

TEST_F(UnZipTest, ArchiveImageInMemory) {
  zip("game.zip", {{"a.bin", pattern(100)}});
  const std::string image = tmp.read("game.zip");
  ssUnZip set;
  EXPECT_FALSE(set.OpenArchiveMemory("not a zip", 9));
  EXPECT_FALSE(set.OpenArchiveMemory(nullptr, 0));
  // The two refused images leave the set usable. image is declared before set and outlives it, so
  // the bytes remain valid for the read.
  ASSERT_TRUE(set.OpenArchiveMemory(image.data(), image.size()));
  int32_t r;
  EXPECT_EQ(read(set, "a.bin", -1, 0, 128, &r), pattern(100));
}

// Every truncation and a spread of byte changes of a small archive: the
// reader answers with a result and writes nothing past the buffer.
TEST_F(UnZipTest, DamagedArchivesNeverCrash) {
  zip("good.zip", {{"a.bin", pattern(300)}, {"b.bin", pattern(50, 9), 0}, {"c.bin", ""}});
  const std::string good = tmp.read("good.zip");
  const uint32_t crc_a = static_cast<uint32_t>(crc_of(pattern(300)));
  auto probe = [&](const std::string& bytes) {
    tmp.write("bad.zip", bytes);
    ssUnZip set;
    // Refusing a damaged archive is a valid outcome; the checks below apply to those that still
    // open.
    if (!set.Open("bad")) return;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "zz"}) {
      int32_t r;
      // a.bin has 300 bytes, so the capacity of 128 has to bound this read. The later one allows
      // 512, and its CRC can find a.bin under any of the four names.
      read(set, name, -1, 0, 128, &r);
      EXPECT_LE(r, 128);
      read(set, name, 0, crc_a, 512, &r);
      EXPECT_LE(r, 512);
      EXPECT_GE(set.GetFileSize(name, crc_a), -1);
    }
    set.ListMembers();
  };
  // Lengths run from 0 to one byte short of the full file.
  for (size_t len = 0; len < good.size(); ++len) probe(good.substr(0, len));
  for (size_t i = 0; i < good.size(); ++i) {
    // Where a byte already holds one of these values the archive stays good, which the checks in
    // probe accept as well.
    for (unsigned char v : {0x00, 0xFF, 0x80}) {
      std::string bytes = good;
      bytes[i] = static_cast<char>(v);
      probe(bytes);
    }
  }
}

}  // namespace
