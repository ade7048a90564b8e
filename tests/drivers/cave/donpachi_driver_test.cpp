#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "drivers/cave/cave_family.h"
#include "drivers/cave/donpachi_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint32_t kRequestValue = 0x100000;  // D0 the routine at 0x37C0 got
constexpr uint32_t kRequestCount = 0x100002;
constexpr uint32_t kOtherValue = 0x100004;    // D0 the routine at 0x1578 got
constexpr uint32_t kOtherCount = 0x100006;
constexpr uint32_t kFrameCount = 0x100008;

// A synthetic game, built high byte first and stored low byte first:
//   vectors: SSP 110000h, PC 034260h (the idle loop), level 1 -> 000622h
//   394E  RTS                                   (sound initialisation)
//   15E6  ADDQ.W #1,100008h / RTS               (frame sound update)
//   37C0  MOVE.W D0,100000h / ADDQ.W #1,100002h / RTS
//   1578  MOVE.W D0,100004h / ADDQ.W #1,100006h / RTS
//   17B6  word table: entry n = 1000h + n
// With `phrase`, the request routine at 37C0 starts phrase 1 on voice 0 of
// the first MSM6295 instead: MOVE.W #81h,0B00000h / MOVE.W #10h,0B00000h /
// RTS.
std::vector<uint8_t> GameFile(bool phrase = false) {
  Image p(0x80000);
  auto be16 = [&](uint16_t v) { p.emit({uint8_t(v >> 8), uint8_t(v)}); };
  auto be32 = [&](uint32_t v) { be16(uint16_t(v >> 16)), be16(uint16_t(v)); };
  p.at(0x0);
  be32(0x00110000);
  be32(0x00034260);
  p.at(0x64);
  be32(0x00000622);
  p.at(0x394E).emit({0x4E, 0x75});
  p.at(0x15E6).emit({0x52, 0x79, 0x00, 0x10, 0x00, 0x08, 0x4E, 0x75});
  p.at(0x37C0).emit({0x33, 0xC0, 0x00, 0x10, 0x00, 0x00, 0x52, 0x79, 0x00, 0x10, 0x00, 0x02, 0x4E, 0x75});
  if (phrase)
    p.at(0x37C0).emit({0x33, 0xFC, 0x00, 0x81, 0x00, 0xB0, 0x00, 0x00, 0x33, 0xFC, 0x00, 0x10, 0x00, 0xB0, 0x00, 0x00,
                       0x4E, 0x75});
  p.at(0x1578).emit({0x33, 0xC0, 0x00, 0x10, 0x00, 0x04, 0x52, 0x79, 0x00, 0x10, 0x00, 0x06, 0x4E, 0x75});
  p.at(0x17B6);
  for (int n = 0; n < 0x70; ++n) be16(static_cast<uint16_t>(0x1000 + n));
  for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
  return p.bytes;
}

// Sample ROMs of 64 KB pages: page n of ROM 0 holds 0x01 + n, of ROM 1 0x41 + n.
std::vector<uint8_t> Pages(int pages, uint8_t base) {
  std::vector<uint8_t> rom(static_cast<size_t>(pages) * 0x10000);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(base + i / 0x10000);
  return rom;
}

struct DonPachiTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_cave);
    std::vector<uint8_t> tail(64);
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0xC0 + i);
    MakeArchive("dpfix", {{"game.bin", GameFile()}, {"pcm1.bin", Pages(32, 0x01)}, {"pcm2.bin", Pages(48, 0x41)},
                          {"tail.bin", tail}});
    Entry("cave", "donpachi", "dpfix", {{"code", "game.bin"}, {"pcm1", "pcm1.bin"}, {"pcm2", "pcm2.bin"}});
  }
  DonPachiDriver* d() { return driver<DonPachiDriver>(); }
  void Step() { d()->Update(0.0001, Rate()); }
};

TEST_F(DonPachiTest, PlayHandsTheCodeToTheGamesRoutines) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DONPACHI");
  ASSERT_TRUE(d()->Play(0x123));
  EXPECT_EQ(d()->GetMain()[DonPachiDriver::kCodeOperand], 0x23);
  Step();
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 1);
  EXPECT_EQ(d()->GetWorkWord(kRequestValue), 0x1023);  // through the table
  Step();
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 1);

  ASSERT_TRUE(d()->Stop());
  Step();
  EXPECT_EQ(d()->GetWorkWord(kOtherCount), 1);
  EXPECT_EQ(d()->GetWorkWord(kOtherValue), 0x00FF);
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 1);

  // Two codes before an Update: only the second starts.
  ASSERT_TRUE(d()->Play(0x05));
  ASSERT_TRUE(d()->Play(0x06));
  Step();
  Step();
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 2);
  EXPECT_EQ(d()->GetWorkWord(kRequestValue), 0x1006);
}

TEST_F(DonPachiTest, FrameTimerRunsTheGamesUpdate) {
  ASSERT_TRUE(Start());
  Render(0.5);
  const int before = d()->GetWorkWord(kFrameCount);
  Render(1.0);
  EXPECT_NEAR(d()->GetWorkWord(kFrameCount) - before, 1.0 / 0.017376, 1.5);
}

TEST_F(DonPachiTest, BankSlotsFillTheWindows) {
  ASSERT_TRUE(Start());
  const uint8_t* w0 = d()->GetWindow(0);
  const uint8_t* w1 = d()->GetWindow(1);
  EXPECT_EQ(w0[0x00000], 0x01);
  EXPECT_EQ(w0[0x30000], 0x04);
  EXPECT_EQ(w1[0x10000], 0x42);

  d()->WriteWord(0xB00020, 5);  // chip 0, slot 0: the phrase table stays
  EXPECT_EQ(w0[0x003FF], 0x01);
  EXPECT_EQ(w0[0x00400], 0x06);
  EXPECT_EQ(w0[0x0FFFF], 0x06);
  d()->WriteWord(0xB00026, 0x3F);  // slot 3, bank 31 (five bits)
  EXPECT_EQ(w0[0x30000], 0x20);
  EXPECT_EQ(w1[0x00000], 0x41);  // the other chip untouched

  d()->WriteWord(0xB0002C, 7);  // chip 1, slot 2: its phrase table follows
  EXPECT_EQ(w1[0x20000], 0x48);
  EXPECT_EQ(w1[0x003FF], 0x48);
  EXPECT_EQ(w1[0x00400], 0x41);
  d()->WriteWord(0xB00028, 48);  // 48 is page 0
  EXPECT_EQ(w1[0x00400], 0x41);
  EXPECT_EQ(w1[0x00000], 0x41);
  d()->WriteWord(0xB0002A, 47 + 48);
  EXPECT_EQ(w1[0x10000], 0x41 + 47);
  EXPECT_EQ(w1[0x00000], 0x41 + 47);
}

TEST_F(DonPachiTest, ChipPortsAndMixingLevels) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetOki(0)->GetVolume(0, 0), 384);
  EXPECT_EQ(d()->GetOki(1)->GetVolume(0, 0), 256);
  EXPECT_EQ(d()->GetOki(0)->GetSampleRate(), 8007u);
  EXPECT_EQ(d()->GetOki(1)->GetSampleRate(), 16015u);
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("cave", "donpachi");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->options[0].name, "pcm1_mix");
  EXPECT_EQ(record->options[0].value, 384);
  EXPECT_STREQ(record->options[1].name, "pcm2_mix");
  EXPECT_EQ(record->options[1].value, 256);
  EXPECT_EQ(DonPachiDriver::Read8(0xB00003) & 0xF0, 0xF0u);
  EXPECT_EQ(DonPachiDriver::Read16(0xB00012) & 0xF0, 0xF0u);
  EXPECT_EQ(DonPachiDriver::Read8(0xB00004), 0u);

  ssSoundTask::DestroyInstance();
  Entry("cave", "donpachi", "dpfix", {{"code", "game.bin"}, {"code", "tail.bin", 0xFFFF0}},
        {{"pcm1_mix", 100}, {"pcm2_mix", 50}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetOki(0)->GetVolume(0, 0), 100);
  EXPECT_EQ(d()->GetOki(1)->GetVolume(0, 0), 50);
  // The item crossing the end of main memory: 16 bytes land, word-swapped.
  EXPECT_EQ(d()->GetMain()[0xFFFF0], 0xC1);
  EXPECT_EQ(d()->GetMain()[0xFFFF1], 0xC0);
  EXPECT_EQ(d()->GetMain()[0xFFFFF], 0xCE);
}

// The board as the player reaches it: from the catalogue, with its code
// chosen on the screen. The request starts phrase 1 of the first sample ROM:
// ADPCM nibbles rising for eight samples and falling for eight, a 16-sample
// period at the chip's 8,007 Hz.
std::vector<uint8_t> PhraseRom() {
  std::vector<uint8_t> rom(0x10000, 0x80);
  std::fill(rom.begin(), rom.begin() + 0x400, 0x00);
  const uint8_t entry[6] = {0x00, 0x04, 0x00, 0x00, 0xFF, 0xFF};  // 000400h to 00FFFFh
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 8);
  for (size_t i = 0x400; i < rom.size(); ++i) rom[i] = ((i - 0x400) & 4) ? 0xBB : 0x33;
  return rom;
}

TEST(DonPachiCatalogue, CodeFromTheTitleListPlaysThePhrase) {
  const double hz = 8007.0 / 16;
  boardtest::ExpectCatalogueTone(
      {.family = "cave", .type = "donpachi", .archive = "dpcat",
       .members = {{"game.bin", GameFile(true)}, {"pcm1.bin", PhraseRom()}, {"pcm2.bin", Pages(48, 0x41)}},
       .roms = {{"code", "game.bin"}, {"pcm1", "pcm1.bin"}, {"pcm2", "pcm2.bin"}}, .code = 0x10},
      {.hz = hz, .hi_hz = 2000});
}

}  // namespace
