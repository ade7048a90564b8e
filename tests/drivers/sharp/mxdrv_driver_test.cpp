// The MDX player with a stand-in "mxdrv.bin" of our own: the title and PDX
// name rules, the area layout and its parameter block, songs from the title
// list and songs opened directly, and the errors of bad and missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/sharp/mdx_file.h"
#include "drivers/sharp/mxdrv_driver.h"
#include "drivers/sharp/sharp_family.h"
#include "sound/chips/x68_pcm8.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/sound/chips/signal.h"
#include "titles/driver_config.h"

namespace {

using mirl_test::Member;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MdxText, TitleLine) {
  struct Case {
    std::string data, title;
  } cases[] = {
      {"Song\r\n", "Song"},
      {"no end of line", ""},
      {"\x1b[31mRed\x1b[m\r", "Red"},
      {"\x1b[31m\x01Word\r", " Word"},
      {"tab\there\n", "tab here"},
      {"\x82\xa0\x82\xa2\r", "\x82\xa0\x82\xa2"},  // Shift-JIS pairs pass whole
      {"\x80\x41\xf0\x42\r", "AB"},                // lead bytes 0x80 and 0xF0-0xF3 dropped
      {"\xeb\x9f!\r", "\x82\x77!"},
      {"\x82\r", "\x82"},                          // a lead byte without its pair
      {"\x1b[unended\r", " [unended"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> d = Bytes(c.data);
    EXPECT_EQ(MdxTitle(d.data(), d.size()), c.title) << c.data;
  }
}

TEST(MdxText, PdxNameAndBody) {
  struct Case {
    std::string data, pdx;
    size_t body;
  } cases[] = {
      {std::string("T\r\n\x1a" "bank\0B", 10), "bank", 9},
      {std::string("T\r\x1a\0BODY", 8), "", 4},
      {std::string("T\r\x1a" "bank", 7), "bank", 0},  // no end of the name
      {std::string("T\r\x1a\0", 4), "", 0},            // the zero is the last byte
      {std::string("T\r\x1a", 3), "", 0},
      {std::string("T\r", 2), "", 0},
      {std::string("\x1a" "bank\0T\r", 8), "", 0},     // the 0x1A before the CR
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> d = Bytes(c.data);
    EXPECT_EQ(MdxPdxName(d.data(), d.size()), c.pdx) << c.data;
    EXPECT_EQ(MdxBodyStart(d.data(), d.size()), c.body) << c.data;
  }
  struct Name {
    const char* in;
    const char* out;
  } names[] = {{"bank", "bank.pdx"}, {"bank.PDX", "bank.PDX"}, {"bank.p", "bank.p"},
               {"A:\\pdx\\bank", "bank.pdx"}, {"dir/bank.pdx", "bank.pdx"}, {"", ""}};
  for (const Name& n : names) EXPECT_EQ(MdxPdxFileName(n.in), n.out) << n.in;
}

// A body whose first byte is the key code the stand-in plays, `size` bytes.
std::vector<uint8_t> Body(size_t size, uint8_t key = 0x4A) {
  std::vector<uint8_t> b(size, 0);
  if (size) b[0] = key;
  return b;
}
std::vector<uint8_t> Lzx(size_t stored, uint32_t unpacked) {
  std::vector<uint8_t> b = Body(stored);
  const char mark[] = "LZX ";
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(mark[i]);
  for (int i = 0; i < 4; ++i) b[18 + i] = uint8_t(unpacked >> (24 - 8 * i));
  return b;
}

struct MxdrvTest : boardtest::BoardTest {
  std::unique_ptr<x68ktest::InFolder> folder;
  x68ktest::FileTitle file;

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sharp);
    folder = std::make_unique<x68ktest::InFolder>(user.root());
    Write("mxdrv.bin", x68ktest::StandInMxdrv());
  }
  void TearDown() override {
    BoardTest::TearDown();
    folder.reset();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return x68ktest::WriteFile(user.file(name), bytes);
  }
  bool OpenFile(const std::string& path) { return file.Open("mxdrv", "mdx", path); }
  bool OpenArchive(const std::vector<Member>& members, const std::vector<boardtest::Rom>& roms) {
    MakeArchive("mdxset", members);
    Entry("x68k", "mxdrv", "mdxset", roms);
    return Start();
  }
  Mxdrv* d() { return driver<Mxdrv>(); }
  double Pitch(const std::vector<double>& x) {
    const std::vector<double> tail(x.begin() + Rate() / 4, x.end());
    EXPECT_GT(sigtest::AcRms(tail), 100.0);
    return sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0);
  }
};

TEST_F(MxdrvTest, ArchiveSongPlaysItsKeyAndStopSilencesIt) {
  ASSERT_TRUE(OpenArchive({{"song.mdx", x68ktest::Mdx("Song", "", Body(0x100))}}, {{"data", "song.mdx", 1}}))
      << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetMdxAreaSize(), 0u);  // no song before Play
  ASSERT_TRUE(d()->Play(1));
  EXPECT_EQ(d()->ProgramLong(0xC0), 0x10000u);
  EXPECT_EQ(d()->ProgramLong(0xC4), 0x106u);
  EXPECT_EQ(d()->ProgramLong(0xC8), 0u);
  EXPECT_EQ(d()->GetProgram()[0xD0], 0xFF);
  EXPECT_EQ(d()->GetProgram()[0xD1], 0x00);
  EXPECT_EQ(d()->AreaByte(0x10002), 0xFF);  // no PDX
  EXPECT_EQ(d()->AreaByte(0x10005), 0x06);
  EXPECT_EQ(d()->AreaByte(0x10006), 0x4A);
  EXPECT_NEAR(Pitch(Render(1.0)), boardtest::OpmToneHz(4000000), 3.0);
  ASSERT_TRUE(d()->Stop());
  Render(0.5);
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 50.0);
  // A code without a song loads nothing and still posts play.
  EXPECT_TRUE(d()->Play(9));
  EXPECT_EQ(d()->GetCommand(), Mxdrv::kCommandPlay);
}

TEST_F(MxdrvTest, AreaSizesAndParameterBlock) {
  ASSERT_TRUE(OpenArchive({{"a.mdx", x68ktest::Mdx("A", "", Body(0x1FFFA))},
                           {"b.mdx", x68ktest::Mdx("B", "sub\\bank", Body(0x1FFFB))},
                           {"bank.pdx", std::vector<uint8_t>(0x300, 0x11)}},
                          {{"data", "a.mdx", 1}, {"data", "b.mdx", 2}}));
  ASSERT_TRUE(d()->Play(1));
  EXPECT_EQ(d()->GetMdxAreaSize(), 0x20000u);
  EXPECT_EQ(d()->ProgramLong(0xF0), 0x20000u);
  EXPECT_EQ(d()->ProgramLong(0xF4), 0u);
  // The PDX name with a directory is found by its file name, ".pdx" added.
  ASSERT_TRUE(d()->Play(2));
  EXPECT_EQ(d()->GetMdxAreaSize(), 0x30000u);
  EXPECT_EQ(d()->GetPdxAreaAddress(), 0x40000u);
  EXPECT_EQ(d()->ProgramLong(0xC8), 0x40000u);
  EXPECT_EQ(d()->ProgramLong(0xCC), 0x306u);
  EXPECT_EQ(d()->ProgramLong(0xF4), 0x10000u);
  EXPECT_EQ(d()->GetProgram()[0xD1], 0xFF);
  EXPECT_EQ(d()->AreaByte(0x40005), 0x06);
  EXPECT_EQ(d()->AreaByte(0x40006), 0x11);

  struct Case {
    std::vector<uint8_t> body;
    size_t pdx;
    bool ok;
    uint32_t mdx_area, pdx_at;
  } cases[] = {
      {Body(0x1FFFA), 0x100, true, 0x20000, 0x30000},
      {Lzx(0x100, 0x50000), 0, true, 0x60000, 0x70000},
      // A stored body longer than its unpacked size still fits its area.
      {Lzx(0x20000, 0x10), 0, true, 0x30000, 0x40000},
      {Lzx(0x100, 0xFFFFFFF0), 0, false, 0, 0},
      {Body(0x100), size_t(Mxdrv::kAreasSize), false, 0, 0},
  };
  for (const Case& c : cases) {
    d()->SetFiles(x68ktest::Mdx("T", "", c.body), std::vector<uint8_t>(c.pdx, 0x22));
    ASSERT_EQ(d()->PrepareAreas(), c.ok) << c.body.size();
    if (!c.ok) continue;
    EXPECT_EQ(d()->GetMdxAreaSize(), c.mdx_area);
    EXPECT_EQ(d()->GetPdxAreaAddress(), c.pdx_at);
    EXPECT_EQ(d()->ProgramLong(0xC8), c.pdx ? c.pdx_at : 0u);
  }
}

TEST_F(MxdrvTest, FileOpenedDirectlyTakesItsTitleAndPlays) {
  Write("bank.pdx", std::vector<uint8_t>(0x80, 0x33));
  const std::string path = Write("tune.mdx", x68ktest::Mdx("\x1b[33mTune\x1b[m", "bank", Body(0x40)));
  ASSERT_TRUE(OpenFile(path)) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(file.entry->name, "Tune");
  ASSERT_EQ(file.entry->titles.size(), 2u);
  EXPECT_EQ(file.entry->titles[0].code, 1);
  EXPECT_EQ(file.entry->titles[0].name, "PLAY");
  EXPECT_EQ(file.entry->titles[1].code, 2);
  EXPECT_EQ(file.entry->titles[1].name, "STOP");
  EXPECT_EQ(d()->GetPdxAreaAddress(), 0x20000u);
  EXPECT_EQ(d()->AreaByte(0x20006), 0x33);
  EXPECT_NEAR(Pitch(Render(1.0)), boardtest::OpmToneHz(4000000), 3.0);
  d()->Play(2);  // STOP
  Render(0.5);
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 50.0);
}

// The program's ADPCM (15) and PCM8 (2) calls play from the PDX area only,
// never past its end.
TEST_F(MxdrvTest, PcmCallsPlayFromThePdxArea) {
  Write("bank.pdx", std::vector<uint8_t>(0x80, 0x33));
  ASSERT_TRUE(OpenFile(Write("tune.mdx", x68ktest::Mdx("Tune", "bank.pdx", Body(0x40)))));
  ssPCM8* pcm8 = d()->GetPcm8();
  const uint32_t pdx = d()->GetPdxAreaAddress();
  auto set = [](int n, uint32_t v) { cpu_set_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n), v); };
  struct Case {
    uint32_t call, d0, d1, a1, d2;
    int voice;
    bool plays;
  } cases[] = {
      {15, 0x60, 0x0403, pdx + 6, 0x40, 0, true},
      {15, 0x67, 0, 0, 0, 0, false},                         // stop
      {15, 0x60, 0x0403, pdx + 0x10000, 0x40, 0, false},     // past the area
      {15, 0x60, 0x0403, 0x10000, 0x40, 0, false},           // the MDX area
      {2, 0x0003, 0x080403, pdx + 0x80, 0xFFFFFFFF, 3, true},  // clipped to the area
      {2, 0x0003, 0x080403, pdx + 6, 0, 3, false},           // length 0 stops
      {2, 0x0009, 0x080403, pdx + 6, 0x40, 1, false},        // no voice 9
  };
  for (const Case& c : cases) {
    set(M68K_REG_D0, c.d0);
    set(M68K_REG_D0 + 1, c.d1);
    set(M68K_REG_D0 + 2, c.d2);
    set(M68K_REG_A0 + 1, c.a1);
    Mxdrv::WriteIo(0xE00000, c.call);
    EXPECT_EQ(pcm8->IsPlaying(c.voice), c.plays) << c.call << " " << c.d0 << " " << c.a1;
  }
  Render(0.1);
}

TEST_F(MxdrvTest, BadFilesFailWithTheirNames) {
  const std::string bad = Write("bad.mdx", Bytes("no carriage return"));
  EXPECT_FALSE(OpenFile(bad));
  EXPECT_EQ(task().GetDriverErrorText(), "MDX data error:" + bad);
  const std::string cut = Write("cut.mdx", Bytes(std::string("Title\r\x1a" "bank", 11)));
  EXPECT_FALSE(OpenFile(cut));
  EXPECT_EQ(task().GetDriverErrorText(), "MDX data error:" + cut);
  // A member that is no MDX fails its Play.
  ASSERT_TRUE(OpenArchive({{"junk.mdx", Bytes("junk")}}, {{"data", "junk.mdx", 1}}));
  EXPECT_FALSE(d()->Play(1));
  EXPECT_EQ(task().GetDriverErrorText(), "MDX data error:junk.mdx");
  // A song the archive lacks is named at once, and its Play fails by it; a
  // title none of whose songs is there does not open.
  ASSERT_TRUE(OpenArchive({{"junk.mdx", Bytes("junk")}}, {{"data", "junk.mdx", 1}, {"data", "gone.mdx", 2}}));
  EXPECT_EQ(task().GetDriverWarnings(), std::vector<std::string>{"Archive not found: gone.mdx"});
  EXPECT_FALSE(d()->Play(2));
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: gone.mdx");
  EXPECT_FALSE(OpenArchive({{"junk.mdx", Bytes("junk")}}, {{"data", "gone.mdx", 2}}));
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: gone.mdx");

  const std::string good = Write("good.mdx", x68ktest::Mdx("Good", "", Body(8)));
  // An empty or random player program is no player program.
  std::vector<uint8_t> random(4096);
  for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 37 + 11);
  for (const std::vector<uint8_t>& program : {std::vector<uint8_t>(), random}) {
    Write("mxdrv.bin", program);
    EXPECT_FALSE(OpenFile(good));
    EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: mxdrv.bin");
  }
  std::filesystem::remove(user.file("mxdrv.bin"));
  EXPECT_FALSE(OpenFile(good));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: mxdrv.bin");
}

}  // namespace
