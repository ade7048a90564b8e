// The Neo Geo board opened as the player opens a title: its program's NMI
// handler, the byte sequence of Play and Stop, the bank windows and port
// table, the two ADPCM memories, the timer line and the file errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "cpu/env/cpu_info.h"
#include "drivers/snk/neogeo_driver.h"
#include "drivers/snk/snk_family.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using boardtest::Member;
using boardtest::Rom;

// Tests that open several boards in a loop destroy the sound task at the end of each pass and call
// SetUpBoard again themselves, since SetUp runs once per test.
struct NeoGeoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }

  // The fixture cartridge, with extra options.
  NeoGeoDriver* OpenCartridge(const std::vector<std::pair<std::string, int>>& options = {},
                              bool with_adpcm_b = false) {
    // The archive holds all three images whatever the options are. An ADPCM-B item joins the ROM
    // list only for a positive adpcmb_size, so by default v2.bin is present but not loaded.
    MakeArchive("ngfix", {{"m1.bin", neogeotest::Program(with_adpcm_b)},
                          {"v1.bin", neogeotest::AdpcmARom()},
                          {"v2.bin", neogeotest::AdpcmBRom()}});
    std::vector<Rom> roms = {{"code", "m1.bin"}, {"adpcma", "v1.bin"}};
    for (const auto& [name, value] : options)
      if (name == "adpcmb_size" && value > 0) roms.push_back({"adpcmb", "v2.bin"});
    Entry("neogeo", "generic", "ngfix", roms, options);
    // A failed start gives nullptr, which callers must check before using the driver; the reason
    // stays in the task's error text.
    if (!Start()) return nullptr;
    return driver<NeoGeoDriver>();
  }

  // RAM is indexed by the full Z80 address. The handler's count is a single byte that wraps to 0
  // after 256 entries, so a test must log fewer than that.
  std::vector<uint8_t> Log(NeoGeoDriver* d) {
    const uint8_t* ram = d->GetRam();
    return std::vector<uint8_t>(ram + neogeotest::kLog, ram + neogeotest::kLog + ram[neogeotest::kLogCount]);
  }
};

// With no options the stop code goes out as 0x00, 0x03, then the play code 0x07, then the title
// code high byte first. The 0x03 runs the fixture's stop routine before 0x34, the low byte of
// 0x1234, keys the FM tone and the sample.
TEST_F(NeoGeoTest, PlaySendsStopThenPlayCodeAndBothBytesEachWithItsOwnRun) {
  NeoGeoDriver* d = OpenCartridge({{"adpcm_size", 0x10000}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(d->GetChip()->GetChipName(), "YM2610");
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(Log(d), (std::vector<uint8_t>{0x00, 0x03, 0x07, 0x12, 0x34}));
  // Five bytes of 100,000 cycles each; an instruction may run past a slice.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 500000.0, 100.0);

  const std::vector<double> out = Render(1.0);
  // The first tenth of a second is dropped so that the start of the notes does not disturb the
  // measurement. The 400-500 Hz search range keeps the 578.7 Hz sample out of the FM peak.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 400, 500), neogeotest::FmHz(), 3.0);
  // The ADPCM-A sine lasts 0.88 s, so its window closes at 0.8 s; a longer one would take in
  // silence and lower the measured amplitude.
  const std::vector<double> sample(out.begin() + Rate() / 10, out.begin() + Rate() * 8 / 10);
  EXPECT_NEAR(sigtest::PeakFrequency(sample, Rate(), 16384, 540, 620), neogeotest::AdpcmAHz(), 3.0);
  EXPECT_GT(sigtest::ToneAmplitude(sample, Rate(), neogeotest::AdpcmAHz()), 50.0);

  ASSERT_TRUE(d->Stop());
  // Five bytes from Play plus the two of the stop code.
  EXPECT_EQ(Log(d).size(), 7u);
  EXPECT_EQ(boardtest::TailPeak(Render(0.5)), 0.0);
}

// The stop option is sent as two bytes, 0x0102 giving 0x01, 0x02, while code_play keeps its low
// byte, 0x1F5 giving 0xF5. A title code below 0x100 still sends its zero high byte.
TEST_F(NeoGeoTest, OptionsGiveTheStopAndPlayCodes) {
  NeoGeoDriver* d = OpenCartridge({{"adpcm_size", 0x10000}, {"stop", 0x0102}, {"code_play", 0x1F5}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x0034));
  EXPECT_EQ(Log(d), (std::vector<uint8_t>{0x01, 0x02, 0xF5, 0x00, 0x34}));
}

// IN A,(C) puts B on the upper half of the port address, and the board takes the bank number from
// there: 5 x 0x4000 = 0x14000 for port 0x0B, 0x13 x 0x800 = 0x9800 for port 0x08.
TEST_F(NeoGeoTest, BankWindowsPortTableAndLatchAsTheProgramSeesThem) {
  Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0x00,
          0x01, 0x0B, 0x05, 0xED, 0x78,  // LD BC,050Bh / IN A,(C): 0x8000 window to 0x14000
          0x32, 0x12, 0xF8,              // LD (F812h),A: entry 0x0B
          0x3A, 0x00, 0x80, 0x32, 0x10, 0xF8,  // LD A,(8000h) / LD (F810h),A
          0x01, 0x08, 0x13, 0xED, 0x78,  // LD BC,1308h / IN A,(C): 0xF000 window to 0x9800
          0x3A, 0x00, 0xF0, 0x32, 0x13, 0xF8,
          0x3E, 0x5A, 0xD3, 0x0C,        // OUT (0Ch),5Ah
          0x3E, 0x00, 0xDB, 0x0C, 0x32, 0x11, 0xF8,  // IN A,(0Ch) / LD (F811h),A
          0x3E, 0x77, 0xD3, 0x00,        // OUT (00h),77h: overwrites the latch
          0x18, 0xFE});
  p.bytes[0x14000] = 0xAB;
  p.bytes[0x9800] = 0xCD;
  // This is the byte the 0x8000 window shows before any bank switch, so reading 0xAB instead of
  // 0x11 proves that the switch took effect.
  p.bytes[0x8000] = 0x11;
  MakeArchive("ngbank", {{"m1.bin", p.bytes}});
  Entry("neogeo", "generic", "ngbank", {{"code", "m1.bin", 0x4000}}, {{"adpcm_size", 0x100}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  NeoGeoDriver* d = driver<NeoGeoDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCode()[0], 0xF3);  // the load offset is not used
  EXPECT_EQ(d->GetWindow(0), 0x8000u);
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetWindow(0), 0x14000u);
  EXPECT_EQ(d->GetWindow(3), 0x13u * 0x800u);
  EXPECT_EQ(d->GetRam()[0xF810], 0xAB);
  EXPECT_EQ(d->GetRam()[0xF813], 0xCD);
  EXPECT_EQ(d->GetRam()[0xF811], 0x5A);
  // A bank-select read still returns its port table entry, which is 0 because the program never
  // wrote port 0x0B.
  EXPECT_EQ(d->GetRam()[0xF812], 0x00);
  EXPECT_EQ(d->GetPorts()[0x0C], 0x5A);
  EXPECT_EQ(d->GetPorts()[0x00], 0x77);
  // The bank number's high bits are masked: 0xFF selects bank 15 of 16 KB.
  NeoGeoDriver::PortRead(0xFF0B);
  // PortRead is static and takes no board, yet it moves the window of the board that is open.
  EXPECT_EQ(d->GetWindow(0), 15u * 0x4000u);
}

// Events 1 and 2 raise the line, 3 releases it and 4 leaves it alone. The line is a level and not
// a count: one release clears it after two raises.
TEST_F(NeoGeoTest, TimerInterruptStaysUpUntilTheProgramReleasesIt) {
  NeoGeoDriver* d = OpenCartridge({{"adpcm_size", 0x100}});
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(4);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

// ADPCM-B through the program: from the ADPCM-A memory when the board has
// no memory of its own, from its own array (unloaded bytes 0x80) otherwise.
TEST_F(NeoGeoTest, AdpcmBReadsTheSharedOrItsOwnMemory) {
  // The sine sits in one memory per case, so hearing it or not tells which memory the chip reads.
  struct Case {
    const char* what;
    int b_size;
    bool sample_in_a;  // the ADPCM-B sine placed in the ADPCM-A image
    bool heard;
  } cases[] = {
      {"shared memory", 0, true, true},
      {"own memory, loaded", 0x2000, false, true},
      {"own memory, unloaded", 0x2000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous pass destroyed the task, so each case needs a new board setup.
    SetUpBoard(&ssRegisterFamily_snk);
    boardtest::Image program(0x10000);
    program.emit({0xF3, 0x31, 0x00, 0x00});
    // The key writes run straight from the reset address, so this program needs no NMI handler and
    // the test never calls Play.
    program.emit(boardtest::Z80WritesOut(neogeotest::AdpcmBKeyWrites(), 0x04, 0x05));
    program.emit({0x18, 0xFE});
    std::vector<Member> members = {{"m1.bin", program.bytes}, {"v2.bin", neogeotest::AdpcmBRom()}};
    std::vector<Rom> roms = {{"code", "m1.bin"}};
    if (c.sample_in_a) roms.push_back({"adpcma", "v2.bin"});
    if (c.b_size > 0 && !c.sample_in_a) roms.push_back({"adpcmb", "v2.bin"});
    MakeArchive("ngb", members);
    Entry("neogeo", "generic", "ngb", roms, {{"adpcm_size", 0x2000}, {"adpcmb_size", c.b_size}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    NeoGeoDriver* d = driver<NeoGeoDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetAdpcmBSize(), c.b_size);
    if (c.b_size > 0) {
      // The image is 0x1100 bytes long and the area 0x2000, so the last byte keeps the 0x80 fill
      // even when the item is loaded.
      EXPECT_EQ(d->GetAdpcmB()[c.b_size - 1], 0x80);
    }
    d->Update(0.001, Rate());
    const std::vector<double> out = Render(0.4);
    // 55555.5 Hz x 0.25 / 64 = 217 Hz. The 8192 samples last about 0.59 s at this rate, longer
    // than the 0.4 s rendered.
    const double hz = 55555.5 * 0.25 / neogeotest::kAdpcmBPeriod;
    if (c.heard) {
      EXPECT_GT(sigtest::ToneAmplitude(out, Rate(), hz), 50.0);
      EXPECT_NEAR(sigtest::PeakFrequency(out, Rate(), 16384, 100, 400), hz, 3.0);
    } else {
      EXPECT_LT(sigtest::ToneAmplitude(out, Rate(), hz), 5.0);
    }
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(NeoGeoTest, SampleSizesAreBoundedAndItemsStopAtTheirAreasEnd) {
  EXPECT_EQ(NeoGeoDriver::ClampAdpcmSize(-5), 0);
  EXPECT_EQ(NeoGeoDriver::ClampAdpcmSize(0x2000000), NeoGeoDriver::kMaxAdpcmSize);
  EXPECT_EQ(NeoGeoDriver::ClampAdpcmSize(0x1234), 0x1234);

  // Larger than the code region, so the load has to be cut at kCodeSize.
  std::vector<uint8_t> big = boardtest::Pattern(0x90000, 7);
  big[0] = 0xF3;
  MakeArchive("ngbig", {{"m1.bin", big}, {"v1.bin", boardtest::Pattern(0x300, 3)}});
  // The 0x300-byte sample at offset 0x100 of a 0x200-byte area keeps its first 0x100 bytes, the
  // last of them landing at 0x1FF. The negative ADPCM-B size becomes 0, and an item for that empty
  // area does not fail the open.
  Entry("neogeo", "generic", "ngbig", {{"code", "m1.bin"}, {"adpcma", "v1.bin", 0x100}, {"adpcmb", "v1.bin", 0x80}},
        {{"adpcm_size", 0x200}, {"adpcmb_size", -4}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  NeoGeoDriver* d = driver<NeoGeoDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetAdpcmASize(), 0x200);
  EXPECT_EQ(d->GetAdpcmBSize(), 0);
  EXPECT_EQ(d->GetCode()[NeoGeoDriver::kCodeSize - 1], big[NeoGeoDriver::kCodeSize - 1]);
  EXPECT_EQ(d->GetAdpcmA()[0xFF], 0x80);
  EXPECT_EQ(d->GetAdpcmA()[0x100], boardtest::Pattern(0x300, 3)[0]);
  EXPECT_EQ(d->GetAdpcmA()[0x1FF], boardtest::Pattern(0x300, 3)[0xFF]);
}

TEST_F(NeoGeoTest, CodeRegionIsClearedWhereNothingLoads) {
  ASSERT_TRUE(StartTitle("neogeo", "generic", "ngsmall", {{"m1.bin", {0xF3, 0x18, 0xFE}}}, {{"code", "m1.bin"}},
                         {{"adpcm_size", 0x100}}));
  NeoGeoDriver* d = driver<NeoGeoDriver>();
  ASSERT_NE(d, nullptr);
  // The first byte after the three-byte program, one in the banked part, and one far beyond the
  // file.
  for (int at : {3, 0x8000, 0x7FFFF}) EXPECT_EQ(d->GetCode()[at], 0) << at;
}

TEST_F(NeoGeoTest, MissingArchiveAndMissingMemberFailTheOpen) {
  Entry("neogeo", "generic", "nowhere", {{"code", "m1.bin"}}, {{"adpcm_size", 0x100}});
  EXPECT_FALSE(Start());
  // rfind with position 0 matches only at the start of the text, so this checks the prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(task().GetDriverErrorText().rfind("Archive open error: ", 0), 0u) << task().GetDriverErrorText();
  EXPECT_NE(task().GetDriverErrorText().find("nowhere"), std::string::npos);

  // Here the archive opens but lacks v1.bin, and the error names the member instead of the
  // archive.
  MakeArchive("nghalf", {{"m1.bin", neogeotest::Program()}});
  Entry("neogeo", "generic", "nghalf", {{"code", "m1.bin"}, {"adpcma", "v1.bin"}}, {{"adpcm_size", 0x100}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: v1.bin");
}

TEST_F(NeoGeoTest, OnlyTheGenericSubtypeOfNeogeoMakesTheBoard) {
  MakeArchive("ngfix", {{"m1.bin", neogeotest::Program()}});
  Entry("neogeo", "other", "ngfix", {{"code", "m1.bin"}});
  // The registry is asked directly, so the null result comes from the subtype and not from a file
  // error.
  EXPECT_EQ(ssDriverRegistry::GetInstance().CreateDriver(entry), nullptr);
}

TEST(NeoGeoList, DriversXmlListsTheNeoGeoAndSnkBoards) {
  const std::string path = ::testing::TempDir() + "neogeo_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  const size_t driver = xml.find("<driver><name>neogeo</name>");
  ASSERT_NE(driver, std::string::npos);
  const size_t at = xml.find("<subtype><name>generic</name>", driver);
  ASSERT_NE(at, std::string::npos);
  // Being found before the next closing tag shows that the subtype belongs to the neogeo element
  // and not to a later driver.
  EXPECT_LT(at, xml.find("</driver>", driver));
  EXPECT_NE(xml.find("<option><name>adpcm_size</name><value>0x1000000(16777216)</value>", at), std::string::npos);
  const size_t snk = xml.find("<driver><name>snk</name>");
  ASSERT_NE(snk, std::string::npos);
  for (const char* type : {"3812", "bbusters", "mechatt", "tnextspc", "paddlema"}) {
    // A missing type makes find return npos, the largest size_t, so the comparison below fails
    // without a separate check.
    const size_t row = xml.find(std::string("<subtype><name>") + type + "</name>", snk);
    EXPECT_LT(row, xml.find("</driver>", snk)) << type;
  }
}

}  // namespace
