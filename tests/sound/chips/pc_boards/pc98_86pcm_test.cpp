// ss86PCM: volume, the FIFO and its status, the threshold write, playback
// through both converters, mono sides, muting, and the FIFO interrupt
// through the real scheduler.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "sound/chips/pc98_86pcm.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

// Drives the PCM chip through its port writes and checks the registers, the FIFO fill and the
// rendered samples. The playback tests fill the FIFO before setting the play bit 0x80 in the
// control port, then render in short blocks. PlaySines tops the FIFO up between blocks, so its
// source does not run dry. The last test puts a chip inside a HostDriver and lets the ssSoundTask
// singleton advance time, so timer calls come back through OnTimer. That singleton also holds the
// output rate, and the fixture renews it around each test.
enum : uint32_t { kLatch = 0, kVolume = 6, kControl = 8, kDac = 10, kData = 12 };
constexpr double kPi = 3.14159265358979323846;

class Pcm86 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the rate is stored in the singleton's settings, so setting it before the
    // old instance is destroyed would lose it.
    ssSoundTask::DestroyInstance();
    pcmtest::UseOutputRate();
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }
};

TEST_F(Pcm86, VolumeWrites) {
  ss86PCM pcm(0);
  pcm.Init(pcmtest::kRate);
  // One chip takes these writes in order, so the 0x80 case depends on 0xAE before it. Its low
  // nibble of 0 would give 32 as in 0xA0, but the multiplier stays at 4 because the upper bits
  // differ.
  const struct {
    uint8_t data;
    int multiplier;
  } cases[] = {{0xA0, 32}, {0xAF, 0}, {0xAE, 4}, {0x80, 4}, {0xA8, 16}};
  for (const auto& c : cases) {
    pcm.Write(kVolume, c.data);
    EXPECT_EQ(pcm.GetMultiplier(), c.multiplier) << int(c.data);
  }
}

TEST_F(Pcm86, FifoStatusAndOverflow) {
  ss86PCM pcm(0);
  pcm.Init(pcmtest::kRate);
  // Bit 0 differs from one status read to the next (1, 0, then 1 below), so an extra Read(6) here
  // would upset the later values. The upper bits show the fill: 0x40 when empty, 0x80 when full.
  EXPECT_EQ(pcm.Read(6), 0x41);
  EXPECT_EQ(pcm.Read(6), 0x40);
  for (int i = 0; i < ss86PCM::kFifoSize; ++i) pcm.Write(kData, uint8_t(i));
  EXPECT_EQ(pcm.GetFifoCount(), 32768);
  EXPECT_EQ(pcm.Read(6), 0x81);
  // A write to a full FIFO is accepted at the cost of the oldest byte, so the count stays at 32768
  // while the read position goes from 0 to 1.
  pcm.Write(kData, 0xEE);
  EXPECT_EQ(pcm.GetFifoCount(), 32768);
  uint8_t view[32];
  ASSERT_EQ(pcm.DumpRegisters(view, 32, 0), 32);
  EXPECT_EQ(view[16] | view[17] << 8, 1);  // the read position moved past the lost byte
  EXPECT_EQ(view[18] | view[19] << 8, 32768);
  EXPECT_EQ(view[12], 0xEE);  // mirror of port 12
  // An offset past the end of the register image copies nothing and returns 0.
  EXPECT_EQ(pcm.DumpRegisters(view, 32, 40), 0);
  pcm.Write(kControl, 0x08);  // FIFO reset
  EXPECT_EQ(pcm.GetFifoCount(), 0);
}

TEST_F(Pcm86, DacWriteWithThresholdSelectSetsOnlyTheThreshold) {
  ss86PCM pcm(0);
  pcm.Init(pcmtest::kRate);
  // Bit 0x20 of the control port decides where a DAC port write goes. While it is set, 5 becomes a
  // threshold of 768 bytes and the DAC register still reads 0x32. Once it is clear, 0x60 reaches
  // the DAC register and the threshold stays at 768.
  pcm.Write(kControl, 0x20);
  pcm.Write(kDac, 0x05);
  EXPECT_EQ(pcm.GetThreshold(), 5 * 128 + 128);
  EXPECT_EQ(pcm.Read(kDac), 0x32);
  pcm.Write(kControl, 0x00);
  pcm.Write(kDac, 0x60);
  EXPECT_EQ(pcm.Read(kDac), 0x60);
  EXPECT_EQ(pcm.GetThreshold(), 5 * 128 + 128);
}

// Feeds a 16-bit stereo sine pair at the source rate while rendering.
pcmtest::Frames PlaySines(ss86PCM& pcm, int code, double source_rate, double fl, double fr, unsigned frames,
                          bool muted = false) {
  // The format and rate are set while the play bit is still clear, and playback starts only after
  // the first feed, so the first rendered block already has data.
  pcm.Write(kVolume, 0xA0);
  pcm.Write(kControl, uint8_t(code));
  pcm.Write(kDac, 0x32);
  if (muted) pcm.SetMuteMask(1);
  // The sample index lives outside the lambda, so the sines go on without a jump from one feed to
  // the next.
  long n = 0;
  const auto feed = [&] {
    // A frame takes 4 bytes, so filling stops at exactly 30000 when it starts from a multiple of
    // 4, below the 32768 at which old bytes are lost. A block of 735 frames at 44100 Hz uses about
    // 2940 bytes, which leaves a wide margin.
    while (pcm.GetFifoCount() < 30000) {
      for (const double f : {fl, fr}) {
        const int16_t v = int16_t(12000 * std::sin(2 * kPi * f * double(n) / source_rate));
        // The high byte goes first, left sample before right.
        pcm.Write(kData, uint8_t(uint16_t(v) >> 8));
        pcm.Write(kData, uint8_t(v));
      }
      ++n;
    }
  };
  feed();
  pcm.Write(kControl, uint8_t(0x80 | code));
  pcmtest::Frames all;
  // Blocks are always whole, so the result can be longer than asked: 70000 frames become 96
  // blocks, or 70560 frames.
  for (unsigned done = 0; done < frames; done += 735) {
    feed();
    const auto f = pcmtest::RenderStereo<int16_t>(pcm, 735);
    all.left.insert(all.left.end(), f.left.begin(), f.left.end());
    all.right.insert(all.right.end(), f.right.begin(), f.right.end());
  }
  return all;
}

TEST_F(Pcm86, StereoSineComesOutAtItsFrequencyThroughBothConverters) {
  // Code 0 runs at the output rate, while code 3 has to be converted up from 16537.5 Hz. The 2500
  // Hz tone lies below half of either rate.
  const struct {
    int code;
    double rate;
  } cases[] = {{0, 44100.0}, {3, 16537.5}};
  for (const auto& c : cases) {
    ss86PCM pcm(0);
    pcm.Init(pcmtest::kRate);
    const auto f = PlaySines(pcm, c.code, c.rate, 1000.0, 2500.0, 70000);
    const std::vector<double> l(f.left.begin(), f.left.end()), r(f.right.begin(), f.right.end());
    EXPECT_NEAR(sigtest::PeakFrequency(l, pcmtest::kRate), 1000.0, 1.0) << c.code;
    EXPECT_NEAR(sigtest::PeakFrequency(r, pcmtest::kRate), 2500.0, 1.0) << c.code;
    // The sines have amplitude 12000, so 24000 from peak to peak means that volume 0xA0 passes
    // samples at full scale.
    EXPECT_NEAR(sigtest::PeakToPeak(l), 24000, 1500) << c.code;
  }
}

TEST_F(Pcm86, EightBitMonoGoesToOneSide) {
  for (const bool left : {true, false}) {
    ss86PCM pcm(0);
    pcm.Init(pcmtest::kRate);
    pcm.Write(kVolume, 0xA0);
    pcm.Write(kDac, left ? 0x60 : 0x50);
    // The bytes are signed: blocks of 64 alternate between -64 and +64. At one byte per frame,
    // 2000 bytes outlast the 1000 frames rendered.
    for (int i = 0; i < 2000; ++i) pcm.Write(kData, uint8_t(i & 0x40 ? 0x40 : 0xC0));
    pcm.Write(kControl, 0x80);
    const auto f = pcmtest::RenderStereo<int16_t>(pcm, 1000);
    EXPECT_EQ(pcmtest::AllZero(f.left), !left);
    EXPECT_EQ(pcmtest::AllZero(f.right), left);
  }
}

TEST_F(Pcm86, EmptyFifoWhilePlayingIsSilence) {
  ss86PCM pcm(0);
  pcm.Init(pcmtest::kRate);
  pcm.Write(kVolume, 0xA0);
  for (int i = 0; i < 400; ++i) pcm.Write(kData, 0x40);  // 100 stereo frames
  pcm.Write(kControl, 0x80);
  const auto f = pcmtest::RenderStereo<int16_t>(pcm, 300);
  EXPECT_NE(f.left[50], 0);
  // The source has the output rate, so the data ends near frame 100. Starting at 110 leaves some
  // room for the converter to run out.
  for (size_t i = 110; i < 300; ++i) ASSERT_EQ(f.left[i], 0) << i;
  // It plays again when data comes.
  for (int i = 0; i < 400; ++i) pcm.Write(kData, 0x40);
  // The play bit was not written again: running empty gives silence but does not stop playback.
  const auto g = pcmtest::RenderStereo<int16_t>(pcm, 50);
  EXPECT_NE(g.left[20], 0);
}

TEST_F(Pcm86, MutedChipDrainsTheFifoAtTheSamePace) {
  ss86PCM heard(0), muted(0);
  heard.Init(pcmtest::kRate);
  muted.Init(pcmtest::kRate);
  // Both chips get the same calls, so equal FIFO counts at the end show that the muted one
  // consumed the same number of bytes in its last block.
  const auto a = PlaySines(heard, 3, 16537.5, 700, 700, 7350);
  const auto b = PlaySines(muted, 3, 16537.5, 700, 700, 7350, true);
  EXPECT_EQ(heard.GetFifoCount(), muted.GetFifoCount());
  EXPECT_FALSE(pcmtest::AllZero(a.left));
  EXPECT_TRUE(pcmtest::AllZero(b.left));
  EXPECT_TRUE(pcmtest::AllZero(b.right));
}

// ---- the FIFO interrupt through the scheduler ----------------------------------

class HostDriver : public ssSoundDriver {
 public:
  std::unique_ptr<ss86PCM> pcm;
  std::vector<double> times;
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int id) override {
    // The id is the one given to the chip's constructor in the test below, so timer calls with
    // another id are not counted.
    if (id == 7) times.push_back(ssSoundTask::GetInstance().GetNow());
  }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
};

void Generate(unsigned frames) {
  auto& task = ssSoundTask::GetInstance();
  // The mixing lock is held across the whole run, as the chunks are generated from the test's own
  // thread.
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  for (unsigned done = 0; done < frames; done += 1024) task.Generate(std::min(1024u, frames - done));
}

TEST_F(Pcm86, InterruptTimerReachesTheHostOnlyWhileTheFlagIsSet) {
  const struct {
    uint8_t rate_code, dac;
    int shift;
  } cases[] = {{0, 0x32, 2}, {3, 0x72, 1}, {5, 0x62, 0}};
  for (const auto& c : cases) {
    HostDriver* d = nullptr;
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          // The test keeps a plain pointer to the driver, because it reaches both the chip and the
          // recorded times through it.
          d = new HostDriver;
          d->pcm = std::make_unique<ss86PCM>(7);
          d->pcm->Init(pcmtest::kRate);
          return d;
        },
        nullptr);
    ASSERT_NE(d, nullptr);
    ss86PCM& pcm = *d->pcm;
    Generate(4410);
    EXPECT_TRUE(d->times.empty());  // no flag yet

    // The DAC port is written twice with different meanings, so the select bit is set for the
    // threshold, cleared for the format and set again. The interrupt bit 0x10 stays on throughout.
    pcm.Write(kControl, uint8_t(0x30 | c.rate_code));  // threshold select, interrupt on
    pcm.Write(kDac, 0x01);                             // threshold 256
    pcm.Write(kControl, uint8_t(0x10 | c.rate_code));
    pcm.Write(kDac, c.dac);
    pcm.Write(kControl, uint8_t(0x30 | c.rate_code));
    for (int i = 0; i < 100; ++i) pcm.Write(kData, 0);
    pcm.Write(kControl, uint8_t(0xB0 | c.rate_code));  // play: 68 bytes left, below 256
    EXPECT_EQ(pcm.GetInterruptFlag(), 0x10);
    EXPECT_EQ(pcm.Read(kControl) & 0x10, 0x10);
    Generate(4410);
    const double period = double(1024 >> (c.shift + 1)) / ss86PCM::kRateTable[c.rate_code];
    EXPECT_NEAR(pcm.GetTimer()->period, period, 1e-12);
    ASSERT_GE(d->times.size(), 10u) << int(c.rate_code);
    EXPECT_NEAR(double(d->times.size()), 0.1 / period, 2);
    // One chunk of 1024 frames lasts about 23 ms, so even spacing to 1e-9 shows that ticks carry
    // their own times and not those of the chunk edges.
    for (size_t i = 1; i < d->times.size(); ++i) ASSERT_NEAR(d->times[i] - d->times[i - 1], period, 1e-9);

    // 0xA0 keeps the play bit and drops only 0x10, so the ticks end although playback goes on.
    pcm.Write(kControl, uint8_t(0xA0 | c.rate_code));  // interrupt bit off clears the flag
    EXPECT_EQ(pcm.GetInterruptFlag(), 0);
    d->times.clear();
    Generate(4410);
    EXPECT_TRUE(d->times.empty());
  }
}

}  // namespace
