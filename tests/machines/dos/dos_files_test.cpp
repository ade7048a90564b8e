// The DOS's host-side records: paths, 8.3 names, drives, command lines,
// the environment, files, handles and the console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/dos/dos_files.h"
#include "machines/dos/dos_handles.h"
#include "machines/dos/dos_layer.h"

namespace {

// A text with its 0 bytes (without the literal's own terminator).
template <size_t N>
std::string bin(const char (&s)[N]) {
  // The explicit length keeps embedded 0 bytes: a string built from the pointer alone would stop
  // at the first one, and "\0\0" would compare as empty.
  return std::string(s, N - 1);
}

std::string name83(const char* path) {
  uint8_t name[11];
  CPCHDosPath::ToName83(path, name);
  // The 11 bytes carry no terminator, so the length is given here.
  return std::string(reinterpret_cast<char*>(name), 11);
}

// Starts from base on drive 1, which formats as A:, then applies text to it as a relative or
// rooted path.
CPCHDosPath path_of(const char* base, const char* text) {
  CPCHDosPath p;
  p.Assign(1, base);
  p.Combine(text);
  return p;
}

// Leading ".." steps climb and stop at the root, so four of them from A\B still give the empty
// path. After a name in the same text ".." is kept as it stands: "X\.." is not folded away.
TEST(DosPath, CombineSteps) {
  struct Case {
    const char *base, *text, *expected;
  } const cases[] = {
      {"A\\B", "..\\..", ""},
      {"A\\B", "..\\..\\X", "X"},
      {"A\\B", "..\\..\\..\\..", ""},
      {"", "a\\b", "A\\B"},
      {"", "X\\..", "X\\.."},
      {"D", "..", ""},  // "CD .." goes up
      {"D", ".\\e", "D\\E"},
      {"D", "/x//y/", "X\\Y"},
      {"D", "\\", ""},
      {"D", "\x95\x5C\\f", "D\\\x95\x5C\\F"},  // 5Ch as a second byte is not a separator
      {"D", "\x82\xa0x", "D\\\x82\xa0X"},      // double-byte characters are not upper-cased... but stay whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.text);
    EXPECT_STREQ(path_of(c.base, c.text).text, c.expected);
  }
  // Bytes 95h 5Ch are one character, so the cut falls at the third byte. What remains ends in 5Ch,
  // which must not be stripped as a trailing separator.
  CPCHDosPath p = path_of("", "\x95\x5C\\F");
  p.CutToDir();
  EXPECT_STREQ(p.text, "\x95\x5C");
}

TEST(DosPath, TextStaysWithin63Bytes) {
  CPCHDosPath p;
  p.Assign(1, "");
  // Seven names with six separators make 7 * 8 + 6 = 62 bytes. An eighth would need 71, so the
  // later calls must leave the text whole.
  for (int i = 0; i < 20; ++i) p.Combine("ABCDEFGH");
  EXPECT_LE(std::strlen(p.text), 63u);
  EXPECT_EQ(p.text[std::strlen(p.text) - 1], 'H');  // whole components, no separator left over
  // Assign cuts an overlong text to the limit instead of refusing it.
  p.Assign(1, std::string(100, 'Q').c_str());
  EXPECT_EQ(std::strlen(p.text), 63u);
  // A double-byte character is never cut in half at the limit.
  p.Assign(1, (std::string(62, 'Q') + "\x95\x5C").c_str());
  // The input is 64 bytes. Its lead byte would fit as the 63rd, but without its second byte, so
  // both are dropped and 62 remain.
  EXPECT_EQ(std::strlen(p.text), 62u);
}

TEST(DosPath, NamesAndPrefixes) {
  // The name is cut to 8 bytes and the extension to 3, without the dot; below, a directory is
  // dropped and short fields are filled with spaces.
  EXPECT_EQ(name83("LONGFILENAME.TEXT"), "LONGFILETEX");
  EXPECT_EQ(name83("DIR\\README"), "README     ");
  EXPECT_EQ(name83("\x95\x5C" "A.TXT"), "\x95\x5C" "A     TXT");
  CPCHDosFile f;
  std::memcpy(f.name, "README     ", 11);
  // Room for 8 name bytes, the dot, 3 extension bytes and the terminator. The dot stays even when
  // the extension is blank.
  char text[13];
  f.FormatName(text);
  EXPECT_STREQ(text, "README.");
  std::memcpy(f.name, "PLAY    COM", 11);
  f.FormatName(text);
  EXPECT_STREQ(text, "PLAY.COM");
  EXPECT_EQ(CPCHDosPath::DrivePrefix("c:X"), 3);
  EXPECT_EQ(CPCHDosPath::DrivePrefix("1:X"), 0);
  CPCHDosPath p = path_of("", "PLAY");
  // With no extension present the new one is appended; the second call replaces it.
  p.ReplaceExtension(".COM");
  EXPECT_STREQ(p.text, "PLAY.COM");
  p.ReplaceExtension(".EXE");
  EXPECT_STREQ(p.text, "PLAY.EXE");
  // Seven characters and the terminator fit, so "A:\PLAY.EXE" is cut after PLAY instead of running
  // past the buffer.
  char full[8];
  p.FormatFull(full, sizeof full);
  EXPECT_STREQ(full, "A:\\PLAY");
}

TEST(DosDrives, ResolveAndChangeDirectory) {
  CPCHDosDrives drives;
  drives.Init();
  ASSERT_EQ(drives.ChangeDir("d"), 0);
  CPCHDosPath p;
  // The letter sets the drive of the result, but the relative text is joined to the directory
  // chosen by ChangeDir("d") on drive 1.
  ASSERT_EQ(drives.ResolvePath(p, "B:X"), 0);
  EXPECT_EQ(p.drive, 2);
  EXPECT_STREQ(p.text, "D\\X");  // the current drive's directory
  EXPECT_EQ(drives.ChangeDir("F:\\X"), 15);
  ASSERT_EQ(drives.ChangeDir("C:\\Y"), 0);
  // Changing the directory of C: stores Y for drive 3 and leaves the current drive alone. Error 15
  // is DOS's invalid drive.
  EXPECT_EQ(drives.Current(), 1);
  ASSERT_EQ(drives.GetCurrentDir(p, 3), 0);
  EXPECT_STREQ(p.text, "Y");
  EXPECT_EQ(drives.GetCurrentDir(p, 6), 15);
}

TEST(DosCommands, WordAndTail) {
  CPCHDosCmdList list;
  list.Add("  PLAY  SONG1");
  list.Add("DRIVER.SYS");
  // 127 bytes with a separator: nothing is lost when the word's 0 goes in.
  const std::string long_line = "X " + std::string(125, 'Y');
  list.Add(long_line.c_str());
  const CPCHDosCommand* c = list.Next();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->Word(), "PLAY");
  // Blanks before the word are dropped, but those after it belong to the tail, as a program would
  // find them in its PSP.
  EXPECT_STREQ(c->Tail(), "  SONG1");
  c = list.Next();
  EXPECT_STREQ(c->Word(), "DRIVER.SYS");
  EXPECT_STREQ(c->Tail(), "");
  c = list.Next();
  EXPECT_STREQ(c->Word(), "X");
  EXPECT_EQ(std::string(c->Tail()), long_line.substr(1));
  // Asked twice to show that an exhausted list stays at its end and does not start over.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
}

TEST(DosEnvironment, SetReplacesRemovesAndBounds) {
  CPCHDosEnvironment env;
  EXPECT_EQ(env.GetBlock(), bin("\0\0"));
  env.Set("A=1");
  env.Set("PATH=X");
  env.Set("B=2");
  env.Set("path=Y");  // the name without case, in place
  EXPECT_EQ(env.GetBlock(), bin("A=1\0path=Y\0B=2\0\0"));
  // An empty value removes the variable, and a text without "=" changes nothing.
  env.Set("A=");
  env.Set("NOEQUALS");
  EXPECT_EQ(env.GetBlock(), bin("path=Y\0B=2\0\0"));
  // At 8202 bytes this is too large for the block. The refusal must come before any change, so the
  // old strings are compared again afterwards.
  const std::string big = "C=" + std::string(8200, 'c');
  EXPECT_EQ(env.Set(big.c_str()), 10);
  EXPECT_EQ(env.GetBlock(), bin("path=Y\0B=2\0\0"));
}

class DosHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight slots, with 0 to 4 taken by the standard handles, leave 5, 6 and 7 for Open.
    table.Create(8);
    CPCHDosPath p;
    p.Assign(1, "SONG.DAT");
    file = fs.CreateFile(p);
    uint8_t* data = file->BeginWrite(0, 10);
    for (int i = 0; i < 10; ++i) data[i] = static_cast<uint8_t>('0' + i);
    // Ends the write that BeginWrite started; while one is pending, reads return no bytes.
    file->EndWrite();
  }
  // Declared before the table, which is given its address, so it is built first and destroyed
  // last.
  CPCHDosConsole console;
  CPCHDosHandleTable table{&console};
  CPCHDosFileSystem fs;
  CPCHDosFile* file = nullptr;
};

TEST_F(DosHandles, OpenCloseAndSlots) {
  // A standard handle cannot be closed (5, access denied), while a number past the table or an
  // unopened slot is an invalid handle (6).
  EXPECT_EQ(table.Close(3), 5);
  EXPECT_EQ(table.Close(8), 6);
  EXPECT_EQ(table.Close(6), 6);
  uint32_t h = 0;
  for (uint32_t want = 5; want < 8; ++want) {
    ASSERT_EQ(table.Open(h, file), 0);
    EXPECT_EQ(h, want);
  }
  EXPECT_EQ(table.Open(h, file), 4);
  EXPECT_EQ(table.OpenAt(5, file), 4);
  EXPECT_EQ(table.Close(6), 0);
  // The freed slot in the middle is found again, so the search starts from the low end each time.
  ASSERT_EQ(table.Open(h, file), 0);
  EXPECT_EQ(h, 6u);
}

TEST_F(DosHandles, ReadSeekAndLock) {
  uint32_t h = 0, got = 0, position = 0;
  ASSERT_EQ(table.Open(h, file), 0);
  uint8_t buffer[16] = {};
  ASSERT_EQ(table.Read(h, buffer, 4, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
  // Targets outside the file are clamped: 4 - 10 or 0 - 10 would be negative and gives 0, and ten
  // past the end gives 10, the length.
  EXPECT_EQ(table.Seek(h, -10, 0, position), 0);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(table.Seek(h, 10, 2, position), 0);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(table.Seek(h, -3, 1, position), 0);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(table.Seek(h, 0, 3, position), 1);
  ASSERT_EQ(table.Read(h, buffer, 16, got), 0);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(table.Write(h, buffer, 1, got), 5);  // files are read-only
  // Back to the start, so that the empty read below can come from the lock and not from the end of
  // the file.
  ASSERT_EQ(table.Seek(h, 0, 0, position), 0);
  ASSERT_NE(file->BeginWrite(0, 1), nullptr);  // the driver holds the lock
  ASSERT_EQ(table.Read(h, buffer, 4, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(table.Read(9, buffer, 4, got), 6);
}

TEST_F(DosHandles, StandardHandles) {
  uint8_t buffer[16];
  uint32_t got = 0;
  EXPECT_EQ(table.Read(1, buffer, 4, got), 5);
  EXPECT_EQ(table.Read(2, buffer, 4, got), 5);
  ASSERT_EQ(table.Read(0, buffer, 4, got), 0);
  EXPECT_EQ(got, 0u);  // no console-input text yet
  table.SetStdIn(file);
  ASSERT_EQ(table.Read(0, buffer, 16, got), 0);
  EXPECT_EQ(got, 10u);
  // Mode 0 takes nothing; mode 1 takes everything, without 0 bytes.
  const uint8_t text[] = {'h', 0, 'i'};
  EXPECT_EQ(table.Write(1, text, 3, got), 0);
  EXPECT_EQ(got, 0u);
  std::string seen;
  console.SetDebugSink([&](const char* t) { seen += t; });
  ASSERT_TRUE(console.SetMode(1));
  EXPECT_EQ(table.Write(2, text, 3, got), 0);
  // The count includes the 0 byte the sink never sees, so the program takes its write as complete.
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(seen, "hi");
}

TEST(DosConsole, TerminalModeFailsWithoutATerminal) {
  CPCHDosConsole console;
  console.SetTerminalPath("/nonexistent/tty");
  // A failed open leaves the console in mode 0 rather than half switched.
  EXPECT_FALSE(console.SetMode(2));
  EXPECT_EQ(console.Mode(), 0);
  console.SetTerminalPath("/dev/null");
  ASSERT_TRUE(console.SetMode(2));
  const uint8_t text[] = "abc";
  EXPECT_EQ(console.Write(text, 3), 3u);
  EXPECT_EQ(console.Close(), 2);
  EXPECT_FALSE(console.SetMode(3));
}

TEST(DosFileSystem, DirectoriesComeWithTheirFiles) {
  CPCHDosFileSystem fs;
  CPCHDosPath a, b, c;
  a.Assign(1, "DATA\\ONE.BIN");
  b.Assign(1, "data\\two.bin");
  c.Assign(1, "DATA\\ONE.BIN");
  CPCHDosFile* one = fs.CreateFile(a);
  ASSERT_NE(fs.CreateFile(b), nullptr);
  CPCHDosFile* again = fs.CreateFile(c);
  one->preset = 7;
  again->preset = 7;
  CPCHDosFile* found = nullptr;
  // Creating c does not replace a: there are two records, and both searches must settle on the
  // first.
  EXPECT_EQ(fs.FindFile(c, found), 0);
  EXPECT_EQ(found, one);  // the older of two same names
  EXPECT_EQ(fs.FindByPreset(7), one);
  CPCHDosPath missing;
  missing.Assign(1, "DATA\\THREE.BIN");
  // Error 2 means the directory exists without the file; error 3 means the directory itself is
  // unknown.
  EXPECT_EQ(fs.FindFile(missing, found), 2);
  missing.Assign(1, "NONE\\ONE.BIN");
  EXPECT_EQ(fs.FindFile(missing, found), 3);
  EXPECT_EQ(one->BeginWrite(CPCHDosFile::kMaxLength, 1), nullptr);  // bounded
}

}  // namespace
