/*
 * Runs the DonPachi driver on a synthetic game whose routines count their calls and store D0 in
 * work RAM, then checks what arrived there. The fixture only builds the archive and the title
 * entry, so each test calls Start itself before using the driver. Codes go in through Play and
 * Stop and take effect in the next Update; bank and port checks call the driver's bus functions
 * directly, without the 68000 program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "drivers/cave/cave_family.h"
#include "drivers/cave/donpachi_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/cave/donpachi_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using namespace donpachitest;

struct DonPachiTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_cave);
    std::vector<uint8_t> tail(64);
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0xC0 + i);
    // Page values run 01h to 20h in the first ROM and 41h to 70h in the second, so one window byte
    // tells both ROM and page.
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
  // Play(0x123) keeps the low byte 23h, and table entry 23h holds 1000h + 23h.
  EXPECT_EQ(d()->GetWorkWord(kRequestValue), 0x1023);  // through the table
  Step();
  // A second slice without a new Play must not repeat the request.
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 1);

  ASSERT_TRUE(d()->Stop());
  Step();
  EXPECT_EQ(d()->GetWorkWord(kOtherCount), 1);
  // Stop goes through the other routine with 00FFh and leaves the request count alone.
  EXPECT_EQ(d()->GetWorkWord(kOtherValue), 0x00FF);
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 1);

  // Two codes before an Update: only the second starts.
  ASSERT_TRUE(d()->Play(0x05));
  ASSERT_TRUE(d()->Play(0x06));
  Step();
  Step();
  // The count stood at 1, so 2 means just one of the two codes got through.
  EXPECT_EQ(d()->GetWorkWord(kRequestCount), 2);
  EXPECT_EQ(d()->GetWorkWord(kRequestValue), 0x1006);
}

TEST_F(DonPachiTest, FrameTimerRunsTheGamesUpdate) {
  ASSERT_TRUE(Start());
  Render(0.5);
  const int before = d()->GetWorkWord(kFrameCount);
  Render(1.0);
  // About 57.5 frames fit in a second; taking the difference keeps start-up out of the count.
  EXPECT_NEAR(d()->GetWorkWord(kFrameCount) - before, 1.0 / 0.017376, 1.5);
}

TEST_F(DonPachiTest, BankSlotsFillTheWindows) {
  ASSERT_TRUE(Start());
  const uint8_t* w0 = d()->GetWindow(0);
  const uint8_t* w1 = d()->GetWindow(1);
  // Before any bank write, slot n shows page n: slot 3 reads 01h + 3.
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
  // 95 wraps to page 47, and a write to slot 1 also replaces the phrase table at the window's
  // start.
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
  // The low four bits are the voices' busy flags, so they are masked off.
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
  // Byte 15 of the tail lands at FFFFEh and byte 14, CEh, here; the other 48 bytes are dropped.
  EXPECT_EQ(d()->GetMain()[0xFFFFF], 0xCE);
}

}  // namespace
