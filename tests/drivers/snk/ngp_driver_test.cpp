#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "drivers/snk/ngp_driver.h"
#include "drivers/snk/snk_family.h"
#include "sound/chips/t6w28.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kIrqCount = 0x0F00;  // 16-bit count of the 248 Hz interrupts
constexpr uint16_t kImageId = 0x0F02;   // which image's entry ran
constexpr uint16_t kGlueRan = 0x0F03;
const int kPeriods[] = {300, 250, 218};  // image 2: 3,072,000 / (32 x 218) = 440.4 Hz

// A 4 KB sound-RAM image: it idles in HALT with IM 1; its interrupt
// acknowledges through port 0x10 and counts; its entry at 0x04FA (A = 3)
// marks the image and sets a left-side tone on the T6W28 at 0x4001.
std::vector<uint8_t> SoundImage(int id) {
  const int n = kPeriods[id];
  Image p(0x1000);
  p.at(0x0000).emit({0xF3, 0x31, 0xF0, 0x0E, 0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD});
  p.at(0x0038).emit({0xF5, 0xE5, 0xD3, 0x10, 0x2A, uint8_t(kIrqCount), uint8_t(kIrqCount >> 8), 0x23, 0x22,
                     uint8_t(kIrqCount), uint8_t(kIrqCount >> 8), 0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x04FA)
      .emit({0xFE, 0x03, 0xC0})  // CP 3 / RET NZ
      .emit({0x3E, uint8_t(id), 0x32, uint8_t(kImageId), uint8_t(kImageId >> 8)})
      .emit({0x3E, uint8_t(0x80 | (n & 0x0F)), 0x32, 0x01, 0x40})
      .emit({0x3E, uint8_t(n >> 4), 0x32, 0x01, 0x40})
      .emit({0x3E, 0x90, 0x32, 0x01, 0x40, 0x32, 0x00, 0x40, 0xC9});
  return p.bytes;
}

struct NgpTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }
  void TearDown() override {
    BoardTest::TearDown();
    NeogeoPokectDriver::SetTables(nullptr, nullptr);
  }
  NeogeoPokectDriver* d() { return driver<NeogeoPokectDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetZ80Image()[a]; }
  int IrqCount() { return At(kIrqCount) | At(kIrqCount + 1) << 8; }
};

TEST_F(NgpTest, UnknownCartridgePlaysOneSoundRamImagePerCode) {
  ASSERT_TRUE(StartTitle("snk", "ngp", "ngpfix",
                         {{"s0.bin", SoundImage(0)}, {"s1.bin", SoundImage(1)}, {"s2.bin", SoundImage(2)}},
                         {{"rom", "s0.bin"}, {"rom", "s1.bin"}, {"rom", "s2.bin"}}));
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());
  EXPECT_FALSE(d()->IsRecognised());
  EXPECT_EQ(d()->GetFileCount(), 3);

  const struct {
    int code;
    int image;
  } cases[] = {{0, 0}, {2, 2}, {7, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d()->Play(c.code));
    d()->Update(0.002, Rate());  // the NMI is taken in the next run
    EXPECT_EQ(At(kImageId), c.image);  // the NMI's LD A,3 / CALL 04FAh ran
    EXPECT_EQ(d()->GetPsg()->GetRegister(1, 0), kPeriods[c.image]);
    // The request stays readable until the program writes the port.
    EXPECT_EQ(NeogeoPokectDriver::PortRead(0x00F5), uint8_t(c.code));
  }
  const uint8_t handler[] = {0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0x3E, 0x03, 0xCD, 0xFA,
                             0x04, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0x00, 0xED, 0x4D};
  for (size_t i = 0; i < sizeof(handler); ++i) EXPECT_EQ(At(0x2F00 + i), handler[i]) << i;
  EXPECT_EQ(At(0x0066), 0xC3);

  ASSERT_TRUE(d()->Play(2));
  const int before = IrqCount();
  const std::vector<double> out = Render(1.6);
  // 248 interrupts a second, each acknowledged by the port write.
  EXPECT_NEAR(IrqCount() - before, 1.6 * 248, 4);
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 3072000.0 / (32 * kPeriods[2]), 1.0);

  d()->GetCpu().SetLine(0, CPU_LINE_ASSERT);
  NeogeoPokectDriver::PortWrite(0x0010, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d()->Stop());
}

// The cartridge area reads as zero wherever no item was read, also after a
// title whose items filled it: a short image plays with zeros after its
// bytes (the NMI's jump at 0066h aside), whichever image a code picks.
TEST_F(NgpTest, ShortImagesPlayWithZerosAfterTheirBytes) {
  const std::vector<uint8_t> full(0x3000, 0xAA);
  ASSERT_TRUE(StartTitle("snk", "ngp", "ngpfull", {{"f.bin", full}}, {{"rom", "f.bin"}}));
  task().OpenDriver(nullptr);

  ASSERT_TRUE(StartTitle("snk", "ngp", "ngpshort",
                         {{"a.bin", std::vector<uint8_t>(16, 0x76)}, {"b.bin", std::vector<uint8_t>(32, 0x76)}},
                         {{"rom", "a.bin"}, {"rom", "b.bin"}}));
  ASSERT_NE(d(), nullptr);
  for (const auto& [code, length] : {std::pair{0, 16}, std::pair{1, 32}}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(d()->Play(code));
    for (int a = 0; a < 0x1000; ++a) {
      if (a >= 0x66 && a < 0x69) continue;
      ASSERT_EQ(At(static_cast<uint16_t>(a)), a < length ? 0x76 : 0x00) << a;
    }
  }
}

TEST_F(NgpTest, MissingFileFailsNamingIt) {
  MakeArchive("ngpfix", {{"s0.bin", SoundImage(0)}});
  Entry("snk", "ngp", "ngpfix", {{"rom", "s0.bin"}, {"rom", "gone.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetErrorText(), "Archive not found: gone.bin");
  // An empty member is no cartridge.
  MakeArchive("ngpfix", {{"s0.bin", SoundImage(0)}, {"empty.bin", {}}});
  Entry("snk", "ngp", "ngpfix", {{"rom", "s0.bin"}, {"rom", "empty.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(d()->GetErrorText(), "Invalid file format: empty.bin");
}

// A known cartridge (a row added for the test): its program at cartridge 0
// goes to Z80 0, its glue to 0x2000, and port 0xF5 loads song-data sets.
TEST_F(NgpTest, KnownCartridgeCopiesItsProgramGlueAndSongSets) {
  Image cart(0x4000);
  const std::vector<uint8_t> program = SoundImage(2);
  std::copy(program.begin(), program.end(), cart.bytes.begin());
  for (int i = 0; i < 0x40; ++i) cart.bytes[0x1000 + i] = uint8_t(0xA0 + i);
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, cart.bytes.data(), static_cast<uInt>(cart.bytes.size())));

  auto titles = std::make_unique<NgpTitleEntry[]>(2);
  NgpTitleEntry& t = titles[0];
  t.crcs[0] = 0x11111111;
  t.crcs[1] = crc;
  t.program_source = 0;
  t.program_destination = 0;
  t.program_length = 0x1000;
  // Sets: {A, B}, {C, D}, {E}; the last set also names bytes far outside
  // the cartridge area and the Z80 image.
  const NgpTitleEntry::Copy copies[] = {{0x1000, 0x0800, 4}, {0x1004, 0x0804, 4}, {0, 0, 0},
                                        {0x1008, 0x0810, 4}, {0x100C, 0x0814, 4}, {0, 0, 0},
                                        {0x1010, 0x0818, 4}, {0x7FFFF0, 0xFFF0, 0xFFFF}, {0xFFFFFFFF, 0x0820, 16}};
  std::copy(std::begin(copies), std::end(copies), t.copies);
  // Glue: LD A,77h / LD (0F03h),A / RET
  static const uint8_t glue_code[] = {0x3E, 0x77, 0x32, uint8_t(kGlueRan), uint8_t(kGlueRan >> 8), 0xC9};
  const NgpGlueEntry glue[] = {{{crc}, sizeof(glue_code), glue_code}, {}};
  NeogeoPokectDriver::SetTables(titles.get(), glue);

  ASSERT_TRUE(StartTitle("snk", "ngp", "ngpcart", {{"cart.bin", cart.bytes}}, {{"rom", "cart.bin"}}));
  ASSERT_TRUE(d()->IsRecognised());
  EXPECT_EQ(At(0x04FA), 0xFE);  // the program
  EXPECT_EQ(At(0x2000), 0x3E);  // the glue

  NeogeoPokectDriver::PortWrite(0x00F5, 1);
  const int want[][2] = {{0x0800, 0}, {0x0804, 0}, {0x0810, 0xA8}, {0x0813, 0xAB}, {0x0814, 0xAC}, {0x0818, 0}};
  for (const auto& w : want) EXPECT_EQ(At(uint16_t(w[0])), w[1]) << std::hex << w[0];
  EXPECT_EQ(d()->GetPort(0xF5), 1);
  NeogeoPokectDriver::PortWrite(0x00F5, 2);  // cut to both areas
  EXPECT_EQ(At(0x0818), 0xB0);

  ASSERT_TRUE(d()->Play(0));
  d()->Update(0.002, Rate());
  EXPECT_EQ(At(0x2F08), 0x00);  // NOP NOP CALL 2000h
  EXPECT_EQ(At(0x2F0A), 0xCD);
  EXPECT_EQ(At(0x2F0B), 0x00);
  EXPECT_EQ(At(0x2F0C), 0x20);
  EXPECT_EQ(At(kGlueRan), 0x77);
}

// The sound images as the player reaches them: from the catalogue, with the
// code chosen on the screen.
TEST(NgpCatalogue, CodeFromTheTitleListPlaysItsImage) {
  boardtest::ExpectCatalogueTone(
      {.family = "snk", .type = "ngp", .archive = "ngpcat",
       .members = {{"s0.bin", SoundImage(0)}, {"s1.bin", SoundImage(1)}, {"s2.bin", SoundImage(2)}},
       .roms = {{"rom", "s0.bin"}, {"rom", "s1.bin"}, {"rom", "s2.bin"}}, .code = 2, .play_ms = 1500},
      {.hz = 3072000.0 / (32 * kPeriods[2]), .skip = 0.3, .fft = 32768, .lo_hz = 100, .hi_hz = 4000});
}

}  // namespace
