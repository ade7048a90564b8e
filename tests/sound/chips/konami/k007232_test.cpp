/*
 * Drives ss007232 through register writes, reads and board-side volume calls, then checks channel
 * state, info records and the split left and right output. A test prepares the ROM, calls Make to
 * initialise the chip on it, sets pitch, start and volume through Setup, and keys the channel on
 * before rendering. One of the two pitches reads less than a byte per frame and the other more,
 * which decides whether the end marker is heard.
 */
#include "sound/chips/k007232.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/chips/chip_levels.h"
#include "tests/sound/chips/konami/konami_fixture.h"

namespace {

using namespace konamitest;

constexpr uint32_t kClock = 15600;  // the rate the boards pass
// Pitch 480: 2593 / 4096 samples per frame at 44.1 kHz; pitch 500: 6915.
constexpr int kSlowPitch = 480, kFastPitch = 500;

class K007232 : public ::testing::Test {
 protected:
  void SetUp() override { UseOutputRate(); }
  // Call this once the ROM has its final size: Init gets a raw pointer and a length, which a later
  // resize would make stale.
  void Make(int volume_order = 0) {
    chip.Init(kClock, kRate, rom.data(), rom.size(), volume_order);
  }
  // Channel c: pitch, start address and full volume on both sides.
  void Setup(int c, int pitch, uint32_t start) {
    // Channel 0 starts at register 0 and channel 1 at 6, with their key-on registers at 5 and 11.
    const int b = 6 * c;
    chip.Write(b + 0, uint8_t(pitch));
    chip.Write(b + 1, uint8_t(pitch >> 8));
    chip.Write(b + 2, uint8_t(start));
    chip.Write(b + 3, uint8_t(start >> 8));
    chip.Write(b + 4, uint8_t(start >> 16));
    chip.SetChannelVolume(c, 15, 15);
  }
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x1000, 0x40);
  ss007232 chip;
};

TEST_F(K007232, StepTableFollowsThePitchCounter) {
  Make();
  EXPECT_EQ(chip.GetOutputCount(), 2);
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_MONO16_LEFT);
  EXPECT_EQ(chip.GetOutputFormat(1), SS_OUTPUT_MONO16_RIGHT);
  EXPECT_STREQ(chip.GetChannelInfo(1)->name, "7232 #1");
  for (int pitch : {0, kSlowPitch, kFastPitch, 511}) {
    const double d = 28160.0 / (512 - pitch);
    // Pitch 480 gives d = 880, twice 440, and a step of 2593 in 1/4096 of a sample. The divisor
    // stays at 1 or more because the pitch ends at 511.
    EXPECT_EQ(chip.GetStep(pitch), uint32_t(d / 440 * (double(kClock) / kRate) * 0.89488625 * 4096)) << pitch;
  }
  chip.Write(6, uint8_t(kFastPitch));
  // 500 is 0x1F4: the low byte 0xF4 gives 244 and bit 0 here adds 256.
  chip.Write(7, 0xFF);  // only bit 0 of the high byte counts
  EXPECT_EQ(chip.GetChannel(1).step, chip.GetStep(kFastPitch));
  EXPECT_EQ(chip.GetChannelInfo(1)->note, note_from_frequency(28160.0 / (512 - kFastPitch)));
}

TEST_F(K007232, ExternalVolumeNibblesFollowTheVolumeOrder) {
  struct Case {
    int order;
    int a, b;
  } cases[] = {{0, 9, 10}, {1, 10, 9}};
  for (const Case& c : cases) {
    Make(c.order);
    // High nibble 9, low nibble 10: order 0 gives channel 0 the high one and order 1 the low one.
    chip.Write(12, 0x9A);
    EXPECT_EQ(chip.GetChannel(0).left, c.a);
    EXPECT_EQ(chip.GetChannel(0).right, c.a);
    EXPECT_EQ(chip.GetChannel(1).left, c.b);
    EXPECT_EQ(chip.GetChannelInfo(0)->levels[0], c.a * 8);
    EXPECT_EQ(chip.GetChannelInfo(1)->levels[1], c.b * 8);
  }
}

TEST_F(K007232, BoardVolumesShowPanAndLevels) {
  Make();
  struct Case {
    int left, right;
    // The expected values fit ten times the quieter side over the louder, counted from the louder
    // side's end: 8 and 4 give 5, 4 and 8 give 15. The extremes stop at 1 and 19.
    uint8_t pan;
  } cases[] = {{15, 0, 1}, {0, 15, 19}, {8, 4, 5}, {4, 8, 15}, {7, 7, 10}, {15, 1, 1}};
  for (const Case& c : cases) {
    chip.SetChannelVolume(0, c.left, c.right);
    const ssChannelInfo& info = *chip.GetChannelInfo(0);
    EXPECT_EQ(info.pan, c.pan) << c.left << " " << c.right;
    EXPECT_EQ(info.levels[0], c.left * 8);
    EXPECT_EQ(info.levels[1], c.right * 8);
  }
  chip.SetVolumeByte(1, 0x84);
  EXPECT_EQ(chip.GetChannel(1).left, 8);
  EXPECT_EQ(chip.GetChannel(1).right, 4);
  EXPECT_EQ(chip.GetChannelInfo(1)->pan, 5);
  uint8_t image[16];
  EXPECT_EQ(chip.DumpRegisters(image, 16, 0), 16);
  EXPECT_EQ(image[12], 0x84);

  // The mixing level stays the base's own.
  chip.SetVolume(0, 0, 150);
  EXPECT_EQ(chip.GetVolume(0, 0), 150);
  EXPECT_EQ(chip.GetChannel(0).left, 15);
}

TEST_F(K007232, EndMarkerIsPlayedThenEndsOrLoops) {
  // 0x50, 0x60, then the marker 0x80 (output as -64 x 256).
  rom[0x100] = 0x50, rom[0x101] = 0x60, rom[0x102] = 0x80;
  struct Case {
    int pitch;
    bool loop;
    // A frame reads at the whole part of frame x step. The slow pitch reaches offset 2 at frame 4
    // (2.53); the fast one goes 0, 1, 3 and steps over the marker, yet the channel must still end.
    bool marker_heard;
  } cases[] = {{kSlowPitch, false, true}, {kSlowPitch, true, true}, {kFastPitch, false, false}};
  for (const Case& c : cases) {
    Make();
    Setup(0, c.pitch, 0x100);
    chip.Write(13, c.loop ? 1 : 0);
    chip.Write(5, 0);  // key on
    EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
    const Stereo out = RenderSplit<int16_t>(chip, 40);
    // A byte plays as its low seven bits minus 64, times 256, so 0x50 gives 16 x 256 and the 0x40
    // filler gives silence.
    EXPECT_EQ(out.left[0], 16 * 256);
    EXPECT_EQ(out.left, out.right);
    const bool heard = std::find(out.left.begin(), out.left.end(), -64 * 256) != out.left.end();
    EXPECT_EQ(heard, c.marker_heard) << c.pitch;
    EXPECT_EQ(chip.GetChannel(0).playing, c.loop);
    if (c.loop) {
      // Back at the start after the marker.
      const auto marker = std::find(out.left.begin(), out.left.end(), -64 * 256);
      // Searching from the marker on keeps the first pass's 0x50 from counting as the repeat.
      EXPECT_NE(std::find(marker, out.left.end(), 16 * 256), out.left.end());
    } else {
      EXPECT_EQ(out.left.back(), 0);
      EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
    }
  }
}

TEST_F(K007232, BanksReadsAndMuteReachTheRightChannel) {
  rom.resize(0x40000, 0x40);
  rom[0x20010] = 0x7F, rom[0x20011] = 0x80;
  Make();
  Setup(1, kSlowPitch, 0x10);
  // Bank 1 adds 0x20000, so start 0x10 reads the 0x7F stored at 0x20010.
  chip.SetBank(1, 1);
  chip.SetChannelVolume(1, 15, 0);
  EXPECT_EQ(chip.Read(11), 0);  // a read of 11 keys B on
  EXPECT_TRUE(chip.GetChannel(1).playing);
  EXPECT_EQ(chip.Read(16), 0);
  Stereo out = RenderSplit<int16_t>(chip, 4);
  EXPECT_EQ(out.left[0], 63 * 256);
  EXPECT_EQ(out.right[0], 0);

  chip.Read(11);
  chip.SetMuteMask(2);
  out = RenderSplit<int16_t>(chip, 10);
  EXPECT_EQ(out.left, std::vector<double>(10, 0.0));
  EXPECT_FALSE(chip.GetChannel(1).playing);  // muted, it still ran to its end
}

TEST_F(K007232, SamplesStayInsideTheRom) {
  // No end marker before the image ends, a start past it, a bank past it.
  std::vector<uint8_t> small(0x80, 0x41);
  ss007232 c;
  c.Init(kClock, kRate, small.data(), small.size(), 0);
  c.Write(0, uint8_t(kFastPitch));
  c.Write(1, uint8_t(kFastPitch >> 8));
  // From 0x70 there are 16 bytes left, used up in about 10 frames at 1.69 per frame, well inside
  // the 40 rendered.
  c.Write(2, 0x70);
  c.Write(5, 0);
  Stereo out = konamitest::RenderSplit<int16_t>(c, 40);
  EXPECT_FALSE(c.GetChannel(0).playing);
  EXPECT_EQ(out.left.back(), 0);

  c.Write(13, 1);  // looping from a start outside the image: silent, no reads
  c.Write(2, 0xF0);
  c.Write(5, 0);
  out = konamitest::RenderSplit<int16_t>(c, 40);
  EXPECT_EQ(out.left, std::vector<double>(40, 0.0));

  c.Write(13, 0);
  c.Write(2, 0x00);
  c.SetBank(0, 3);
  c.Write(5, 0);
  out = konamitest::RenderSplit<int16_t>(c, 40);
  EXPECT_EQ(out.left, std::vector<double>(40, 0.0));
  EXPECT_FALSE(c.GetChannel(0).playing);
}

}  // namespace
