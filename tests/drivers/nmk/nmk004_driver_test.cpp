#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/nmk/nmk004_driver.h"
#include "drivers/nmk/nmk_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using nmktest::kToneCode;

struct Nmk004Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nmk); }
  // The program as the internal ROM, sample ROMs of four blocks each (block
  // b of PCMn filled with 0x10 x n + b) and the options given.
  bool StartBoard(const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<uint8_t> pcm[2];
    for (int n = 0; n < 2; ++n) {
      pcm[n].resize(Nmk004Driver::kPcmSize);
      for (size_t i = 0; i < pcm[n].size(); ++i) pcm[n][i] = uint8_t(0x10 * (n + 1) + i / Nmk004Driver::kBankSize);
    }
    MakeArchive("nmkfix", {{"irom.bin", nmktest::Nmk004Program()}, {"pcm1.bin", pcm[0]}, {"pcm2.bin", pcm[1]}});
    // The sample ROMs' offsets are not used: they land at the start.
    Entry("nmk", "nmk004", "nmkfix",
          {{"irom", "irom.bin", 0}, {"pcm1", "pcm1.bin", 0x1000}, {"pcm2", "pcm2.bin", 0}}, options);
    return Start();
  }
  Nmk004Driver* d() { return driver<Nmk004Driver>(); }
};

TEST_F(Nmk004Test, LatchHoldsTheLowByteUntilTheProgramWritesIt) {
  ASSERT_TRUE(StartBoard());
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "NMK004");
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), 0xFFu);  // nothing played yet
  d()->Play(0x1FF);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), 0xFFu);
  d()->Play(nmktest::kEchoCode);
  Render(0.05);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), nmktest::kEchoValue);
  Render(0.05);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), nmktest::kEchoValue);
  d()->Play(0x11);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), 0x11u);
  d()->Stop();
  EXPECT_EQ(d()->GetLatch(), 0u);
  // A write to the read address leaves the latch; the other addresses of the
  // I/O block read 0xFF.
  Nmk004Driver::HandlerWrite(0xFB00, 0x33);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFB00), 0u);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xF802), 0xFFu);
  EXPECT_EQ(Nmk004Driver::HandlerRead(0xFAFF), 0xFFu);
}

TEST_F(Nmk004Test, BankWritesCopyTheChosenBlockIntoTheUpperHalf) {
  struct Case {
    int data;
    int block_normal;  // bank type 0
    int block_strahl;  // bank type 1 (any value above is held at 1)
  };
  const Case cases[] = {{0, 1, 3}, {1, 2, 2}, {2, 3, 1}, {3, 0, 0}, {7, 0, 0}};
  for (int option : {0, 5}) {
    ASSERT_TRUE(StartBoard({{"bank_type", option}})) << option;
    const int bank_type = option ? 1 : 0;
    EXPECT_EQ(d()->GetBankType(), bank_type);
    for (const Case& c : cases) {
      const int block = bank_type ? c.block_strahl : c.block_normal;
      EXPECT_EQ(Nmk004Driver::BankBlock(c.data, bank_type), block);
      for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE("type " + std::to_string(bank_type) + " data " + std::to_string(c.data) + " view " +
                     std::to_string(n));
        Nmk004Driver::HandlerWrite(0xFC01 + uint32_t(n), uint32_t(c.data));
        const uint8_t* view = d()->GetView(n);
        const uint8_t base = uint8_t(0x10 * (n + 1));
        EXPECT_EQ(view[0], base);
        EXPECT_EQ(view[0x1FFFF], base);  // the lower half keeps block 0
        EXPECT_EQ(view[0x20000], base + block);
        EXPECT_EQ(view[0x3FFFF], base + block);
      }
    }
  }
}

TEST_F(Nmk004Test, SampleRomsLandAtTheStartOfTheirViews) {
  ASSERT_TRUE(StartBoard());
  EXPECT_EQ(d()->GetView(0)[0x20000], 0x11);  // the first 256 KB as loaded
  EXPECT_EQ(d()->GetView(1)[0x3FFFF], 0x21);
}

// The program keys the tone at 1.5 MHz on the classic engine whatever the
// YM2203 setting says; Stop makes it key off.
TEST_F(Nmk004Test, ToneAtTheChipClockThenSilenceAfterStop) {
  for (const char* engine : {"0", "4"}) {
    user.Config("ym2203_type", engine).UseAsProfile();
    ssSoundTask::DestroyInstance();
    ASSERT_TRUE(StartBoard()) << engine;
    d()->Play(kToneCode);
    const std::vector<double> out = Render(0.6);
    const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
    EXPECT_GT(sigtest::AcRms(tail), 100.0) << engine;
    EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), capcomtest::OpnToneHz(1500000.0), 3.0)
        << engine;
    d()->Stop();
    Render(0.3);
    EXPECT_LT(boardtest::TailPeak(Render(0.3)), 2.0) << engine;
  }
}

// The on-chip timers run in the processor's emulated time: timer 0 on
// phi-T16 (64 states a count) matching at 125 interrupts every 8000 states;
// the handler counts at 0xF100.
TEST_F(Nmk004Test, OnChipTimerInterruptsAtItsPeriod) {
  boardtest::Image p(0x2000);
  p.emit({0x3E, 0x00, 0xF7});                          // LD SP,F700h
  p.emit({0x37, 0xD4, 125, 0x37, 0xD8, 0x02});         // TREG0 125, TCLK T0 phi-T16
  p.emit({0x37, 0xE7, 0x02, 0x37, 0xDB, 0x21});        // INTEH IET0, TRUN PRRUN|T0RUN
  p.emit({0x03, 0xC8, 0xFE});                          // EI / JR $
  p.at(0x0030).emit({0xE3, 0x00, 0xF1, 0x97, 0x1F});   // INTT0: INCW (F100h) / RETI
  ASSERT_TRUE(StartTitle("nmk", "nmk004", "nmktimer", {{"irom.bin", p.bytes}}, {{"irom", "irom.bin", 0}}));
  auto count = [this] { return d()->GetRam()[0x100] | d()->GetRam()[0x101] << 8; };
  // Timers fire between scheduler steps: none inside the boot's one run.
  EXPECT_EQ(count(), 0);
  Render(0.5);
  const int before = count();
  EXPECT_GT(before, 0);
  // One interrupt for every 8000 states the processor ran.
  const uint64_t states = d()->ElapsedCycles();
  Render(0.5);
  const double expected = double(d()->ElapsedCycles() - states) / 8000.0;
  EXPECT_GT(expected, 400.0);
  EXPECT_NEAR(count() - before, expected, 2.0);
}

}  // namespace
