// The MSX music-driver program player with fake driver programs written by
// the test (the real ones are the user's): a fake "MGSDRV.COM" whose play
// entry sounds the PSG at the period in the first byte of the data at
// 0x9000 and whose interrupt entry counts ticks; music files opened
// directly and from an archive; the program files each player looks for,
// the machine each sets up, and the titles read from the data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/msx/mgs_driver.h"
#include "drivers/msx/msx_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/msx/file_drop.h"
#include "tests/sound/chips/signal.h"
#include "titles/driver_config.h"

namespace {

constexpr int kPeriod = 200;
constexpr double kHz = 1789772.0 / (16.0 * kPeriod);
constexpr uint16_t kTicksAt = 0xC000;

// The fake MGSDRV: loaded at 0x5FF3; entries 6010h (init: RET), 6013h
// (stop: PSG level 0), 6016h (play: the period at (DE)), 601Fh (the
// interrupt: count).
std::vector<uint8_t> FakeMgsdrv() {
  boardtest::Image p(0x100, 0xC9);
  auto at = [&p](uint16_t z80) -> boardtest::Image& { return p.at(z80 - 0x5FF3u); };
  auto wrtpsg = [&p](uint8_t reg, uint8_t value) { p.emit({0x1E, value, 0x3E, reg, 0xCD, 0x93, 0x00}); };
  at(0x6010).emit({0xC9});
  at(0x6013).emit({0xC3, 0x30, 0x60});
  at(0x6016).emit({0xC3, 0x40, 0x60});
  at(0x601F).emit({0xC3, 0x70, 0x60});
  at(0x6030);
  wrtpsg(8, 0);
  p.emit({0xC9});
  at(0x6040).emit({0x1A, 0x5F, 0xAF, 0xCD, 0x93, 0x00});  // LD A,(DE) / LD E,A / XOR A / CALL WRTPSG
  wrtpsg(1, 0);
  wrtpsg(7, 0x3E);
  wrtpsg(8, 0x0F);
  p.emit({0xC9});
  at(0x6070).emit({0x2A, 0x00, 0xC0, 0x23, 0x22, 0x00, 0xC0, 0xC9});
  return p.bytes;
}

// MGS data: the period, then the song's name from offset 8 ended by CR.
std::vector<uint8_t> MgsData(const std::string& name) {
  std::vector<uint8_t> d(0x100, 0);
  d[0] = kPeriod;
  for (size_t i = 0; i < name.size(); ++i) d[8 + i] = uint8_t(name[i]);
  d[8 + name.size()] = 0x0D;
  return d;
}

struct MgsTest : boardtest::BoardTest {
  msxtest::FileDrop drop;
  std::filesystem::path cwd;

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_msx);
    // The player programs are opened by their plain names.
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(user.root());
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BoardTest::TearDown();
  }
  MgsDriver* mgs() { return driver<MgsDriver>(); }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return msxtest::FileDrop::Write(user.root(), name, bytes);
  }
  bool OpenFile(const std::string& type, const std::string& path) { return drop.Open(task(), type, "mus", path); }
  uint8_t Ram(uint32_t at) { return mgs()->GetRam()[at]; }
  int Ticks() { return Ram(kTicksAt) | Ram(kTicksAt + 1) << 8; }
  std::vector<double> After(const std::vector<double>& out, double seconds) {
    return std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(seconds * Rate()), out.end());
  }
  void ExpectTone(const std::vector<double>& out) {
    const std::vector<double> tone = After(out, 0.2);
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), kHz), 0.0, 5.0);
  }
};

TEST_F(MgsTest, FileOpenedDirectlyPlaysAtOnce) {
  WriteFile("MGSDRV.COM", FakeMgsdrv());
  ASSERT_TRUE(OpenFile("mgsdrv", WriteFile("song.mus", MgsData("Forest Walk")))) << task().GetDriverErrorText();
  ASSERT_NE(mgs(), nullptr);
  EXPECT_EQ(MsxDriver::GetInstance(), mgs());  // one machine pointer
  EXPECT_EQ(drop.entry->name, "[MGS] Forest Walk");
  ASSERT_EQ(drop.entry->titles.size(), 1u);
  EXPECT_EQ(drop.entry->titles[0].name, "Play");
  const std::vector<double> out = Render(1.0);
  ExpectTone(out);
  EXPECT_NEAR(Ticks(), 60, 2);
  EXPECT_EQ(Ram(0x9000), kPeriod);  // BGM 0 copied to the data address
  ASSERT_TRUE(mgs()->Stop());
  EXPECT_LT(sigtest::AcRms(After(Render(0.5), 0.2)), 1.0);
}

TEST_F(MgsTest, ArchiveEntryWaitsForPlay) {
  WriteFile("MGSDRV.COM", FakeMgsdrv());
  MakeArchive("mgsset", {{"one.mgs", MgsData("One")}});
  Entry("msx", "mgsdrv", "mgsset", {{"bgm", "one.mgs", 3}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  EXPECT_LT(sigtest::AcRms(After(Render(0.5), 0.2)), 1.0);
  ASSERT_TRUE(mgs()->Play(3));
  ExpectTone(Render(1.0));
}

TEST_F(MgsTest, EachPlayerNeedsItsProgramAndSetsItsMachine) {
  struct Case {
    const char* type;
    const char* program;
    double rate;
    bool fm;
  } cases[] = {
      {"mgsdrv", "MGSDRV.COM", 59.9885, true}, {"kinro5", "KINROU5.DRV", 59.9885, true},
      {"mpk", "MPK.BIN", 59.9885, true},       {"pt3", "PT3PLAY.COM", 50.214, false},
      {"ndp", "NDP.BIN", 59.9885, false},
  };
  const std::string data = WriteFile("song.mus", MgsData("x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_FALSE(OpenFile(c.type, data));
    EXPECT_EQ(task().GetDriverErrorText(), std::string("File open error: ") + c.program);
    // A program of RETs: every entry the boot program calls returns.
    WriteFile(c.program, std::vector<uint8_t>(0x400, 0xC9));
    ASSERT_TRUE(OpenFile(c.type, data)) << task().GetDriverErrorText();
    EXPECT_NEAR(mgs()->GetFrameTimer()->period, 1.0 / c.rate, 1e-9);
    EXPECT_EQ(mgs()->GetOpll() != nullptr, c.fm);
    EXPECT_EQ(mgs()->GetScc(0) != nullptr, c.fm);
    std::filesystem::remove(user.file(c.program));
  }
  // A file under 16 bytes fails, by its name.
  WriteFile("MGSDRV.COM", FakeMgsdrv());
  const std::string tiny = WriteFile("tiny.mus", std::vector<uint8_t>(15, 0));
  EXPECT_FALSE(OpenFile("mgsdrv", tiny));
  EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: " + tiny);
}

// An empty player program is refused by its name; a song the archive does
// not hold is named, and a title none of whose songs is there does not open.
TEST_F(MgsTest, AnEmptyProgramAndMissingSongsAreNamed) {
  WriteFile("MGSDRV.COM", {});
  EXPECT_FALSE(OpenFile("mgsdrv", WriteFile("song.mus", MgsData("x"))));
  EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: MGSDRV.COM");

  WriteFile("MGSDRV.COM", FakeMgsdrv());
  MakeArchive("mgsset", {{"one.mgs", MgsData("One")}, {"empty.mgs", {}}});
  Entry("msx", "mgsdrv", "mgsset", {{"bgm", "one.mgs", 3}, {"bgm", "two.mgs", 4}, {"bgm", "empty.mgs", 5}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  const std::vector<std::string> warnings = task().GetDriverWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Archive not found: two.mgs");
  EXPECT_EQ(warnings[1].rfind("File read error: empty.mgs (0 of ", 0), 0u) << warnings[1];

  Entry("msx", "mgsdrv", "mgsset", {{"bgm", "two.mgs", 4}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: two.mgs");
}

TEST_F(MgsTest, MpkPicksItsProgramByTheData) {
  std::vector<uint8_t> old_program(0x400, 0xC9), new_program(0x400, 0xC9);
  old_program[0] = 0x01;
  new_program[0] = 0x02;
  std::vector<uint8_t> data = MgsData("x");
  data[5] = 0x32;
  const std::string path = WriteFile("song.mus", data);
  WriteFile("MPK.BIN", new_program);
  ASSERT_TRUE(OpenFile("mpk", path));
  EXPECT_EQ(Ram(0x4000), 0x02);  // no MPK103.BIN: MPK.BIN
  WriteFile("MPK103.BIN", old_program);
  ASSERT_TRUE(OpenFile("mpk", path));
  EXPECT_EQ(Ram(0x4000), 0x01);
  ASSERT_TRUE(StartTitle("msx", "mpk", "mpkset", {{"a.mpk", data}}, {{"bgm", "a.mpk", 0}}));
  EXPECT_EQ(Ram(0x4000), 0x02);  // an archive entry always takes MPK.BIN
}

TEST_F(MgsTest, TitlesFromTheData) {
  auto with = [](std::vector<std::pair<size_t, std::vector<uint8_t>>> parts) {
    std::vector<uint8_t> d(0x100, 0x20);
    for (auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), d.begin() + std::ptrdiff_t(at));
    return d;
  };
  struct Case {
    const char* type;
    const char* program;
    std::vector<uint8_t> data;
    std::string title;
  } cases[] = {
      {"mpk", "MPK.BIN", with({{8, {'A', 'b', 0x1A}}}), "[MPK] Ab"},
      // Kinrou: p = 0x0110 - 0x0100 + 7 = 0x17.
      {"kinro5", "KINROU5.DRV", with({{0x59, {0x00, 0x01, 0x10, 0x01}}, {0x17, {'K', 'i', 0}}}), "[BGM] Ki"},
      {"kinro5", "KINROU5.DRV", with({{0x59, {0x10, 0x01, 0x00, 0x01}}}), "[NO TITLE]"},
      // p far past the data: the text stops at the store's end.
      {"kinro5", "KINROU5.DRV", with({{0x59, {0x00, 0x00, 0xF0, 0xFF}}}), "[BGM] "},
      {"pt3", "PT3PLAY.COM", with({{0, {'P', 'T', 0}}}), "PT"},
      {"ndp", "NDP.BIN", with({{18, {0x02, 0, 0, 'N', 'd', 0x0A}}}), "[NDP] Nd"},
      {"ndp", "NDP.BIN", with({{18, {0x00}}}), "[NO TITLE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(c.program, std::vector<uint8_t>(0x400, 0xC9));
    ASSERT_TRUE(OpenFile(c.type, WriteFile("t.mus", c.data))) << task().GetDriverErrorText();
    EXPECT_EQ(drop.entry->name, c.title);
  }
}

}  // namespace
