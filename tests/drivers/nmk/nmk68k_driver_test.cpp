/*
 * Runs small 68000 programs and blank images through the Double Dealer and Bombjack Twin drivers,
 * then checks memory, interrupts, sample banking and sound. The board fixtures pack the image into
 * an archive, add an entry that gives each member an offset, and start the driver; the tests then
 * step it by hand. OnTimer brings the interrupt, Update runs the CPU for a slice, and the result
 * shows in work RAM, where the game programs keep a count. HandlerRead and HandlerWrite are static
 * and act on the running board, so a start has to come first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/nmk/bombjack_twin_driver.h"
#include "drivers/nmk/double_dealer_driver.h"
#include "drivers/nmk/nmk_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/nmk/nmk68k_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// ---- Double Dealer -----------------------------------------------------------

struct DoubleDealerTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nmk); }
  // Splits the image into its even-address and odd-address bytes, so the two 0x20000-byte members
  // interleave back into the 0x40000-byte game. The pcm item can reuse even.bin because the game
  // program writes to the YM2203 only.
  bool StartGame(const Image& game) {
    MakeArchive("ddfix", {{"even.bin", game.Half(true, game.bytes.size() / 2)},
                          {"odd.bin", game.Half(false, game.bytes.size() / 2)}});
    Entry("nmk", "ddealer", "ddfix", {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "even.bin", 0}});
    return Start();
  }
  DoubleDealerDriver* d() { return driver<DoubleDealerDriver>(); }
  // The 68000 keeps words high byte first, so the byte at 0x0F0000 is the upper half of the count.
  uint16_t Count() { return uint16_t(d()->GetWork(0x0F0000) << 8 | d()->GetWork(0x0F0001)); }
};

TEST_F(DoubleDealerTest, CodeBlocksAreWrittenOverTheLanes) {
  Image game = nmktest::DoubleDealerGame();
  ASSERT_TRUE(StartGame(game));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DOUBLE DEALER");
  const uint8_t* main = d()->GetMain();
  // The lanes put the game back together; the blocks replace what was there.
  EXPECT_EQ(std::vector<uint8_t>(main + 0x030000, main + 0x030100),
            std::vector<uint8_t>(game.bytes.begin() + 0x030000, game.bytes.begin() + 0x030100));
  // The fixture's reset vector points to 0x400, where the game image itself puts no code, so the
  // program runs only with the block the driver writes there. The block contains 0x00030000, the
  // address of the routine that clears the count.
  const std::vector<uint8_t> loop = {0x4E, 0xB9, 0x00, 0x03, 0x00, 0x00, 0x46, 0xFC, 0x20, 0x00,
                                     0x4D, 0xF9, 0x00, 0x08, 0x50, 0x00, 0x42, 0x56, 0x60, 0xFC};
  // The level-1 vector points to 0x796 in the same way. This block contains 0x00030056, the game's
  // counting and tone routine, so moving that routine in DoubleDealerGame would break the link.
  const std::vector<uint8_t> tick = {0x48, 0xE7, 0xFF, 0xFE, 0x4E, 0xB9, 0x00, 0x03, 0x00, 0x56, 0x4C,
                                     0xDF, 0x7F, 0xFF, 0x42, 0x39, 0x00, 0x08, 0x50, 0x02, 0x4E, 0x73};
  EXPECT_EQ(std::vector<uint8_t>(main + 0x400, main + 0x400 + loop.size()), loop);
  EXPECT_EQ(std::vector<uint8_t>(main + 0x796, main + 0x796 + tick.size()), tick);
}

TEST_F(DoubleDealerTest, LaneAtOffsetOneFillsOnlyOddAddresses) {
  const std::vector<uint8_t> lane = boardtest::Pattern(0x1000, 7);
  // Consecutive lane bytes land two addresses apart: byte 0 at 0x10001, byte 1 at 0x10003, byte
  // 0xFFF at 0x11FFF. The even addresses between them belong to the other lane, which this entry
  // does not list, so they stay zero.
  ASSERT_TRUE(StartTitle("nmk", "ddealer", "ddodd", {{"odd.bin", lane}}, {{"code", "odd.bin", 0x10001}}));
  const uint8_t* main = d()->GetMain();
  for (size_t i = 0; i < lane.size(); ++i) {
    ASSERT_EQ(main[0x10001 + 2 * i], lane[i]) << i;
    ASSERT_EQ(main[0x10000 + 2 * i], 0) << i;
  }
}

TEST_F(DoubleDealerTest, LaneLongerThanMainMemoryStopsAtItsEnd) {
  // At two addresses per byte this lane would run from 0xF0000 to 0x20FFFE, so the copy has to be
  // cut at kMainSize. The checks look at the last even byte of main memory and at the even byte
  // just before the lane's offset.
  std::vector<uint8_t> lane(0x90000, 0x5A);
  ASSERT_TRUE(StartTitle("nmk", "ddealer", "ddbig", {{"big.bin", lane}}, {{"code", "big.bin", 0xF0000}}));
  EXPECT_EQ(d()->GetMain()[DoubleDealerDriver::kMainSize - 2], 0x5A);
  EXPECT_EQ(d()->GetMain()[0xEFFFE], 0);
}

TEST_F(DoubleDealerTest, EachInterruptRunsTheUpdateOnceAndTheSliceEndsAtTheIdleLoop) {
  ASSERT_TRUE(StartGame(nmktest::DoubleDealerGame()));
  EXPECT_EQ(Count(), 0);  // the boot ran the initialisation and idles
  for (int n = 1; n <= 3; ++n) {
    d()->OnTimer(DoubleDealerDriver::kIrqTimerId);
    const uint64_t before = d()->GetCpu().ElapsedCycles();
    d()->Update(0.01, 0);  // 80,000 cycles asked for
    EXPECT_EQ(Count(), n);
    // Using far less than the 80,000 cycles shows that the slice was cut short once the handler
    // had returned to the idle loop. The bound still has to cover the handler with all its YM2203
    // writes.
    EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 5000u);
    // A line left asserted would enter the handler again, and the count would move in the second
    // Update below.
    EXPECT_EQ(d()->GetCpu().GetLine(1), CPU_LINE_CLEAR);
    // Without an interrupt the program only turns its idle loop.
    const uint64_t idle = d()->GetCpu().ElapsedCycles();
    d()->Update(0.01, 0);
    EXPECT_EQ(Count(), n);
    EXPECT_LT(d()->GetCpu().ElapsedCycles() - idle, 100u);
  }
}

TEST_F(DoubleDealerTest, CodeGoesToWorkRamAndTheBusReadsOpen) {
  ASSERT_TRUE(StartGame(nmktest::DoubleDealerGame()));
  // The code is stored as one byte, so 0x1A5 arrives as 0xA5.
  d()->Play(0x1A5);
  EXPECT_EQ(d()->GetWork(DoubleDealerDriver::kCodeAddress), 0xA5);
  d()->Stop();
  EXPECT_EQ(d()->GetWork(DoubleDealerDriver::kCodeAddress), 0);
  EXPECT_EQ(DoubleDealerDriver::HandlerRead(0x084004), 0xFFu);
  EXPECT_EQ(DoubleDealerDriver::HandlerRead(0x085000), 0xFFu);
}

TEST_F(DoubleDealerTest, ToneFromTheInterruptThenSilence) {
  ASSERT_TRUE(StartGame(nmktest::DoubleDealerGame()));
  // The game compares its code byte with 0x10 on each interrupt and rewrites the tone registers
  // while it matches, so the sound depends on interrupts arriving during Render.
  d()->Play(0x10);
  const std::vector<double> out = Render(0.6);
  // Drops the first third, 0.2 s of the 0.6 s, so that the start of the note does not disturb the
  // level and pitch measurements.
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), capcomtest::OpnToneHz(1500000.0), 3.0);
  d()->Stop();
  // This render is thrown away: it gives the interrupt time to key the note off and the release
  // time to fade before the peak is measured.
  Render(0.3);
  EXPECT_LT(boardtest::TailPeak(Render(0.3)), 2.0);
}

TEST_F(DoubleDealerTest, NoArchiveFailsOpenAndLeavesTheError) {
  Entry("nmk", "ddealer", "missing", {{"code", "even.bin", 0}});
  EXPECT_FALSE(Start());
  // The driver object must survive a failed start, because the error text is read from it.
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: missing");
}

// ---- 68000 boards with banked MSM6295s ---------------------------------------

TEST(BombjackTwinCodes, PlayMapsCodesPerBoard) {
  using D = BombjackTwinDriver;
  struct Case {
    int variant;
    int code;
    uint16_t word;
  };
  // Low codes pass through unchanged, and the range above them becomes 0x8000 plus the distance
  // from its first code. On bjtwin that range starts at 11, so 38 gives 0x8000 + 27 = 0x801B; on
  // sabotenb it starts at 32, and on quizpani at 26, where 254 gives 0x8000 + 228 = 0x80E4. The
  // first code past the range and negative codes give 0. Nouryoku has no second range and keeps
  // the low 16 bits, so 0x12345 becomes 0x2345.
  const Case cases[] = {
      {D::kBjtwin, 10, 10},          {D::kBjtwin, 11, 0x8000},     {D::kBjtwin, 12, 0x8001},
      {D::kBjtwin, 38, 0x801B},      {D::kBjtwin, 39, 0},          {D::kBjtwin, -1, 0},
      {D::kSabotenb, 31, 31},        {D::kSabotenb, 32, 0x8000},   {D::kSabotenb, 59, 0x801B},
      {D::kSabotenb, 60, 0},         {D::kNouryoku, 0x1234, 0x1234}, {D::kNouryoku, 0x7F, 0x7F},
      {D::kNouryoku, 0x12345, 0x2345}, {D::kQuizpani, 25, 25},     {D::kQuizpani, 26, 0x8000},
      {D::kQuizpani, 254, 0x80E4},   {D::kQuizpani, 255, 0},       {D::kQuizpani, -5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(D::CodeWord(c.variant, c.code), c.word) << c.variant << " " << c.code;
  EXPECT_EQ(D::CodeAddress(D::kBjtwin), 0x0FFFF0u);
  EXPECT_EQ(D::CodeAddress(D::kSabotenb), 0x0FFFF0u);
  EXPECT_EQ(D::CodeAddress(D::kNouryoku), 0x0F9C98u);
  EXPECT_EQ(D::CodeAddress(D::kQuizpani), 0x18FFF0u);
}

struct BombjackTwinTest : boardtest::BoardTest {
  // The nmk registration also brings in the tecmo nouryoku entry, so one call serves all four
  // boards.
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nmk); }
  // PCMn: 64 KB block b filled with b + 0x40 x n (both chips told apart);
  // its phrase-table bytes 0x000-0x3FF carry the block too.
  static std::vector<uint8_t> Pcm(int n) {
    std::vector<uint8_t> pcm(BombjackTwinDriver::kPcmSize);
    // The largest bank modulus tested is 0x300000, or 48 blocks, so block values within it stay
    // below 0x40 and cannot be mistaken for the second chip's.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i / 0x10000 + 0x40 * n);
    return pcm;
  }
  // Both PCM members are listed for every board, including quizpani, which has no second chip.
  // With lanes false the code goes in as a single byte-swapped member at offset 0, which the
  // driver has to swap back.
  bool StartAs(const char* family, const char* type, const Image& game, bool lanes = true) {
    std::vector<boardtest::Member> members = {{"pcm1.bin", Pcm(0)}, {"pcm2.bin", Pcm(1)}};
    std::vector<boardtest::Rom> roms = {{"pcm1", "pcm1.bin", 0}, {"pcm2", "pcm2.bin", 0}};
    if (lanes) {
      members.push_back({"even.bin", game.Half(true, game.bytes.size() / 2)});
      members.push_back({"odd.bin", game.Half(false, game.bytes.size() / 2)});
      roms.push_back({"code", "even.bin", 0});
      roms.push_back({"code", "odd.bin", 1});
    } else {
      // A whole image stored low byte first.
      std::vector<uint8_t> swapped = game.bytes;
      for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
      members.push_back({"image.bin", swapped});
      roms.push_back({"code", "image.bin", 0});
    }
    MakeArchive("bjfix", members);
    Entry(family, type, "bjfix", roms);
    return Start();
  }
  BombjackTwinDriver* d() { return driver<BombjackTwinDriver>(); }
  uint16_t Word(uint32_t address) { return uint16_t(d()->GetWork(address) << 8 | d()->GetWork(address + 1)); }
};

TEST_F(BombjackTwinTest, BoardsTakeTheirSetUp) {
  struct Case {
    const char* family;
    const char* type;
    int variant;
    const char* title;
    int line;
    int stop;
    double rate;
    uint32_t modulus;
    bool two_chips;
  };
  // The stop value 127 is nouryoku's 0x7F, which CodeWord leaves as it is; the other boards stop
  // with 0. A modulus of 0x100000 holds 16 blocks of 64 KB and 0x300000 holds 48.
  const Case cases[] = {
      {"nmk", "bjtwin", 0, "BOMBJACK TWIN", 1, 0, 112.0, 0x100000, true},
      {"nmk", "sabotenb", 1, "SABOTEN BOMBERS", 1, 0, 112.0, 0x100000, true},
      {"tecmo", "nouryoku", 2, "NOURYOKU KOUJOU", 4, 127, 112.0, 0x100000, true},
      {"nmk", "quizpani", 3, "QUIZ PANICURU", 4, 0, 224.0, 0x300000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.family, c.type, Image(0x1000)));
    EXPECT_EQ(d()->GetVariant(), c.variant);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(d()->GetLine(), c.line);
    EXPECT_EQ(d()->GetStopCode(), c.stop);
    EXPECT_DOUBLE_EQ(d()->GetRate(), c.rate);
    EXPECT_EQ(d()->GetBankModulus(), c.modulus);
    EXPECT_EQ(d()->GetOki(1) != nullptr, c.two_chips);
    EXPECT_TRUE(InMixer(d()->GetOki(0)));
  }
  // No other pairs.
  Entry("tecmo", "bjtwin", "bjfix", {});
  // The bjtwin type exists under nmk, but the family and type must match as a pair.
  EXPECT_FALSE(Start());
}

TEST_F(BombjackTwinTest, PlayAndStopStoreTheWord) {
  ASSERT_TRUE(StartAs("nmk", "bjtwin", Image(0x1000)));
  // Code 12 is the second of the upper range: 0x8000 + (12 - 11) = 0x8001.
  d()->Play(12);
  EXPECT_EQ(Word(0x0FFFF0), 0x8001);
  d()->Stop();
  EXPECT_EQ(Word(0x0FFFF0), 0);
  ASSERT_TRUE(StartAs("tecmo", "nouryoku", Image(0x1000)));
  d()->Play(0x1234);
  EXPECT_EQ(Word(0x0F9C98), 0x1234);
  d()->Stop();
  // Stop stores the board's stop code, 127, so the word does not return to zero here.
  EXPECT_EQ(Word(0x0F9C98), 0x007F);
  ASSERT_TRUE(StartAs("nmk", "quizpani", Image(0x1000)));
  d()->Play(26);
  EXPECT_EQ(Word(0x18FFF0), 0x8000);
}

TEST_F(BombjackTwinTest, BankWritesCopyTheBlockAndTheTableQuarter) {
  ASSERT_TRUE(StartAs("nmk", "bjtwin", nmktest::BjtwinGame()));
  // The boot's main loop set #0's sections to blocks 0-3.
  const uint8_t* view = d()->GetView(0);
  EXPECT_EQ(view[0x10000], 1);
  EXPECT_EQ(view[0x30000], 3);
  EXPECT_EQ(view[0x100], 1);  // each section took its table quarter from its block
  BombjackTwinDriver::HandlerWrite(0x084022, 0x13);  // section 1, 0x13 mod 16 blocks: block 3
  EXPECT_EQ(view[0x10000], 3);
  EXPECT_EQ(view[0x1FFFF], 3);
  EXPECT_EQ(view[0x100], 3);
  EXPECT_EQ(view[0x1FF], 3);
  EXPECT_EQ(view[0x200], 2);  // section 2's quarter as its bank left it
  // Section 0 leaves the other quarters alone.
  BombjackTwinDriver::HandlerWrite(0x084020, 0x05);
  // Section 0 covers 0x0000-0x00FF and 0x0400-0xFFFF. The table bytes between belong to sections 1
  // to 3: 0x0100 reads 3 from the bank write above, 0x03FF reads 3 from section 3's bank at boot.
  EXPECT_EQ(view[0x0000], 5);
  EXPECT_EQ(view[0x00FF], 5);
  EXPECT_EQ(view[0x0100], 3);
  EXPECT_EQ(view[0x03FF], 3);
  EXPECT_EQ(view[0x0400], 5);
  EXPECT_EQ(view[0xFFFF], 5);
  // #1's sections and an odd address.
  BombjackTwinDriver::HandlerWrite(0x08402E, 0x02);
  // Block 2 of the second PCM image is filled with 2 + 0x40, which proves the data came from chip
  // #1's own memory.
  EXPECT_EQ(d()->GetView(1)[0x30000], 0x42);
  BombjackTwinDriver::HandlerWrite(0x084023, 0x07);
  // Had the odd address been decoded as section 1, this would read 7.
  EXPECT_EQ(view[0x10000], 3);
  // Quiz Panicuru's modulus reaches past 1 MB.
  ASSERT_TRUE(StartAs("nmk", "quizpani", Image(0x1000)));
  BombjackTwinDriver::HandlerWrite(0x104024, 0x13);
  // Block 0x13 starts at 0x130000, which the 16-block modulus of the other boards would have
  // wrapped to block 3.
  EXPECT_EQ(d()->GetView(0)[0x20000], 0x13);
  EXPECT_EQ(d()->GetView(0)[0x200], 0x13);
  BombjackTwinDriver::HandlerWrite(0x104024, 0x35);  // 0x350000 mod 0x300000
  EXPECT_EQ(d()->GetView(0)[0x20000], 0x05);
}

TEST_F(BombjackTwinTest, QuizpaniHasOneChipAndItsOwnBus) {
  ASSERT_TRUE(StartAs("nmk", "quizpani", Image(0x1000)));
  EXPECT_EQ(d()->GetOki(1), nullptr);
  size_t okis = 0;
  for (size_t i = 0; i < task().GetMixerEntryCount(); ++i) okis += task().GetMixerEntry(i)->chip != nullptr;
  EXPECT_EQ(okis, 1u);
  BombjackTwinDriver::HandlerWrite(0x084010, 0x81);  // not on this board's bus
  // 0xFF is the open-bus value, so neither the write nor the read reached a chip.
  EXPECT_EQ(BombjackTwinDriver::HandlerRead(0x084010), 0xFFu);
  EXPECT_EQ(BombjackTwinDriver::HandlerRead(0x104000), d()->GetOki(0)->ReadStatus());
}

TEST_F(BombjackTwinTest, QuizpaniImageBelowTwoMegabytesIsSwappedAndLanesAbove) {
  Image game(0x2000);
  game.at(0x1000).emit(boardtest::Pattern(0x100, 1));
  // The archive holds the pattern with each byte pair exchanged, so finding it in order at 0x1000
  // shows that the driver swapped the image back.
  ASSERT_TRUE(StartAs("nmk", "quizpani", game, false));
  const std::vector<uint8_t> expected = boardtest::Pattern(0x100, 1);
  EXPECT_EQ(std::vector<uint8_t>(d()->GetMain() + 0x1000, d()->GetMain() + 0x1100), expected);
  // A lane at 0x200001 fills odd bytes there.
  ASSERT_TRUE(StartTitle("nmk", "quizpani", "qzlane", {{"lane.bin", expected}}, {{"code", "lane.bin", 0x200001}}));
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(d()->GetMain()[0x200001 + 2 * i], expected[i]) << i;
    ASSERT_EQ(d()->GetMain()[0x200000 + 2 * i], 0) << i;
  }
}

TEST_F(BombjackTwinTest, InterruptRoutineCallsTheGamesRoutines) {
  ASSERT_TRUE(StartAs("nmk", "bjtwin", nmktest::BjtwinGame()));
  // Block A ran at boot and idles.
  EXPECT_EQ(Word(0x0F0000), 0);
  for (int n = 1; n <= 3; ++n) {
    // The fixture's vector leads to 0x009680, where BjtwinGame writes nothing; the driver's own
    // routine there calls the game's counter at 0x008F54, which adds one per interrupt.
    d()->OnTimer(BombjackTwinDriver::kIrqTimerId);
    d()->Update(0.002, 0);
    EXPECT_EQ(Word(0x0F0000), n);
    EXPECT_EQ(d()->GetCpu().GetLine(1), CPU_LINE_CLEAR);
  }
  d()->OnTimer(BombjackTwinDriver::kPacingTimerId);  // only bounds the slice
  d()->Update(0.002, 0);
  EXPECT_EQ(Word(0x0F0000), 3);
  // Code 12 is word 0x8001: the game's second routine takes it (and starts
  // its phrase) on the next interrupt.
  d()->Play(12);
  // Play only stores the word. The CPU has not run since, so the game cannot have cleared it yet.
  EXPECT_EQ(Word(0x0FFFF0), 0x8001);
  d()->OnTimer(BombjackTwinDriver::kIrqTimerId);
  d()->Update(0.002, 0);
  EXPECT_EQ(Word(0x0FFFF0), 0);
  EXPECT_EQ(Word(0x0F0000), 4);
}

}  // namespace
