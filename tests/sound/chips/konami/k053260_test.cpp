/*
 * Sets up ss053260 channels by register, starts them through the key register and compares the
 * 32-bit stereo output with values worked out by hand. Make must come before the writes, and bit 1
 * of the mode register must be set before a channel can be heard. The clock equals the output
 * rate, so at the top rate a frame count is also a byte count, or a nibble count for differential
 * samples, and the tests can say on which frame a sample ends.
 */
#include "sound/chips/k053260.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/chips/chip_levels.h"
#include "tests/sound/chips/konami/konami_fixture.h"

namespace {

using namespace konamitest;

// A clock equal to the output rate: rate register 0xFFF steps one byte (one
// nibble for differential samples) per frame.
constexpr uint32_t kClock = kRate;
constexpr int kOneBytePerFrame = 0xFFF;

class K053260 : public ::testing::Test {
 protected:
  void SetUp() override { UseOutputRate(); }
  void Make() { chip.Init(kClock, kRate, rom.data(), rom.size()); }
  // Writes one channel's block of eight registers, starting at 8 + 8 x c. Volume register v
  // becomes 2v + 1, so the default 0x7F gives the 0xFF found in the expected outputs.
  void Channel(int c, int rate, int size, int start, int bank, int volume = 0x7F) {
    const int b = 8 + 8 * c;
    const int values[8] = {rate & 0xFF,  rate >> 8,  size & 0xFF, size >> 8,
                           start & 0xFF, start >> 8, bank,        volume};
    for (int r = 0; r < 8; ++r) chip.Write(b + r, uint8_t(values[r]));
  }
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x30000, 0x10);
  // Id 0 makes a chip without a timer; a nonzero id such as 7 makes one.
  ss053260 chip{0};
};

TEST_F(K053260, TablesRecordsAndLevels) {
  Make();
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO32);
  EXPECT_STREQ(chip.GetChannelInfo(3)->name, "0053260 #3");
  EXPECT_EQ(chip.GetChannelInfo(4), nullptr);
  EXPECT_EQ(chip.GetTimer(), nullptr);
  EXPECT_EQ(chip.GetStep(kOneBytePerFrame), 0x10000u);
  EXPECT_EQ(chip.GetStep(0xFFE), 0x8000u);
  // The step is 0x10000 / (4096 - rate) here: 65536 / 4096 = 16 at rate 0.
  EXPECT_EQ(chip.GetStep(0), 16u);
  Channel(1, 0x800, 0x100, 0, 0, 0x41);
  EXPECT_EQ(chip.GetChannel(1).volume, 0x83);
  EXPECT_EQ(chip.GetChannelInfo(1)->note, note_from_frequency(55880.0 / (4096 - 0x800)));
  chip.Write(0x2C, 0x05 << 3 | 0x02);  // channel 0 pan 2, channel 1 pan 5
  EXPECT_EQ(chip.GetChannel(1).pan, 5);
  EXPECT_EQ(chip.GetChannelInfo(0)->pan, 16);
  EXPECT_EQ(chip.GetChannelInfo(1)->pan, 7);
  // Pan 5 weighs the left side by 5 / 4 and the right by (8 - 5) / 4. With volume 131 that is 163,
  // held to 127, and 98.
  EXPECT_EQ(chip.GetChannelInfo(1)->levels[0], 0x83 * 5 / 4 > 127 ? 127 : 0x83 * 5 / 4);
  EXPECT_EQ(chip.GetChannelInfo(1)->levels[1], 0x83 * 3 / 4);

  ss053260 timed(7);
  ASSERT_NE(timed.GetTimer(), nullptr);
  EXPECT_EQ(timed.GetTimer()->id, 7);
  EXPECT_FALSE(timed.GetTimer()->enabled);
  timed.Init(3579545, kRate, rom.data(), rom.size());
  EXPECT_DOUBLE_EQ(timed.GetTimer()->period, 32.0 / 3579545);
}

TEST_F(K053260, PlayingFlagsKeysAndEnds) {
  Make();
  Channel(1, kOneBytePerFrame, 8, 0x100, 0);
  Channel(3, kOneBytePerFrame, 20, 0x200, 0);
  chip.Write(0x2F, 0x02);
  // 0x0A keys on channels 1 and 3; 10 frames outlast the first's 8 bytes but not the second's 20.
  chip.Write(0x28, 0x0A);
  EXPECT_EQ(chip.Read(0x29), 0x0A);
  EXPECT_EQ(chip.GetChannelInfo(1)->status, 255);
  RenderStereo32(chip, 10);
  EXPECT_EQ(chip.Read(0x29), 0x08);  // channel 1 ran out of its 8 bytes
  EXPECT_EQ(chip.Read(0x28), 0x08);  // and its key bit was cleared
  EXPECT_EQ(chip.GetChannelInfo(1)->status, 0x80);
  chip.Write(0x28, 0x00);
  EXPECT_EQ(chip.Read(0x29), 0x00);
  EXPECT_EQ(chip.Read(0x30), 0);
  chip.Write(0x30, 0x55);
  uint8_t image[64] = {};
  EXPECT_EQ(chip.DumpRegisters(image, 64, 0), 48);
}

TEST_F(K053260, KeyOnBeyondTheRomStaysSilentAndLongSamplesAreCut) {
  Make();
  chip.Write(0x2F, 0x02);
  chip.Write(0x2C, 0x24);  // pans 4
  Channel(0, kOneBytePerFrame, 0x100, 0x0000, 3);  // bank 3: 0x30000, past the image
  chip.Write(0x28, 0x01);
  EXPECT_FALSE(chip.GetChannel(0).playing);
  EXPECT_EQ(RenderStereo32(chip, 50).left, std::vector<double>(50, 0.0));

  chip.Write(0x28, 0x00);
  Channel(0, kOneBytePerFrame, 0xFFFF, 0xFFF0, 2);  // 16 bytes before the end
  chip.Write(0x28, 0x01);
  EXPECT_EQ(chip.GetChannel(0).size, 16);
  const Stereo out = RenderStereo32(chip, 40);
  // The filler byte 0x10 comes out as 16 x 4 x 255 / 4 = 4080; counting it shows that 16 bytes
  // played, not the 0xFFFF asked for.
  EXPECT_EQ(std::count(out.left.begin(), out.left.end(), 0x10 * 4 * 0xFF >> 2), 16);
  EXPECT_FALSE(chip.GetChannel(0).playing);
}

TEST_F(K053260, ModeBitOneGatesTheOutputWhileChannelsAdvance) {
  Make();
  chip.Write(0x2C, 0x3F);  // pan 7: left only
  Channel(0, kOneBytePerFrame, 30, 0x100, 0);
  chip.Write(0x2F, 0x00);
  chip.Write(0x28, 0x01);
  EXPECT_EQ(RenderStereo32(chip, 20).left, std::vector<double>(20, 0.0));
  // The position is 16.16 fixed point, so the silent frames used up 20 of the 30 bytes and 10
  // remain to be heard.
  EXPECT_EQ(chip.GetChannel(0).position >> 16, 20u);
  chip.Write(0x2F, 0x02);
  const Stereo out = RenderStereo32(chip, 20);
  EXPECT_EQ(out.left[0], (0x10 * 7 * 0xFF) >> 2);
  // Pan 7 gives the right side one part in eight: 1020 against 7140 on the left.
  EXPECT_EQ(out.right[0], (0x10 * 1 * 0xFF) >> 2);
  EXPECT_EQ(out.left[9], 0x10 * 7 * 0xFF >> 2);
  EXPECT_EQ(out.left[10], 0.0);  // 30 bytes in all
}

TEST_F(K053260, ReverseAndLoopedPcm) {
  for (int i = 0; i < 8; ++i) rom[0x1000 - i] = uint8_t(i + 1);
  Make();
  chip.Write(0x2F, 0x02);
  chip.Write(0x2C, 0x20);  // channel 0 pan 0: right only
  Channel(0, kOneBytePerFrame, 4, 0x1000, 0);
  chip.Write(0x2A, 0x01);  // loop
  chip.Write(0x28, 0x11);  // key on, reverse
  const Stereo out = RenderStereo32(chip, 10);
  // Pan 0 gives the right side weight 8, so one sample unit is 8 x 255 / 4 = 510.
  const double unit = 8 * 0xFF >> 2;
  const std::vector<double> expected = {1 * unit, 2 * unit, 3 * unit, 4 * unit, 1 * unit,
                                        2 * unit, 3 * unit, 4 * unit, 1 * unit, 2 * unit};
  EXPECT_EQ(out.right, expected);
  EXPECT_TRUE(chip.GetChannel(0).playing);

  // Backwards past the first ROM byte reads 0.
  Channel(0, kOneBytePerFrame, 8, 0x0002, 0);
  rom[0] = rom[1] = rom[2] = 0x20;
  chip.Write(0x28, 0x00);
  chip.Write(0x28, 0x11);
  const Stereo back = RenderStereo32(chip, 6);
  EXPECT_EQ(back.right[2], 0x20 * unit);
  EXPECT_EQ(back.right[3], 0.0);
}

TEST_F(K053260, DifferentialSamplesDecodeByTheTable) {
  const std::vector<uint8_t> bytes = {0x77, 0x67, 0x98, 0xF0, 0x1E};
  std::copy(bytes.begin(), bytes.end(), rom.begin() + 0x400);
  Make();
  chip.Write(0x2F, 0x02);
  chip.Write(0x2C, 0x04);  // pan 4
  Channel(0, kOneBytePerFrame, int(bytes.size()), 0x400, 0);
  chip.Write(0x2A, 0x10);  // differential
  chip.Write(0x28, 0x01);
  const Stereo out = RenderStereo32(chip, 2 * int(bytes.size()) + 4);
  int value = 0;
  for (size_t k = 0; k < 2 * bytes.size(); ++k) {
    // The low nibble comes first: 0x67 gives 7, then 6.
    const int nibble = (k % 2) ? bytes[k / 2] >> 4 : bytes[k / 2] & 15;
    // The old value shrinks by 62 / 64 before the delta is added: 64 becomes 62. The clamp keeps
    // the sum in eight signed bits.
    value = std::clamp(k053260::kDeltaTable[nibble] + ((value * 62) >> 6), -128, 127);
    EXPECT_EQ(out.left[k], (value * 4 * 0xFF) >> 2) << k;
    EXPECT_EQ(out.right[k], out.left[k]);
  }
  EXPECT_EQ(out.left[2 * bytes.size()], 0.0);
  EXPECT_FALSE(chip.GetChannel(0).playing);
}

TEST_F(K053260, RomReadBackAdvancesChannelZero) {
  for (int i = 0; i < 4; ++i) rom[0x21230 + i] = uint8_t(0xA0 + i);
  Make();
  // Bank 2 and start 0x1230 make 0x21230. Size and rate can be 0 because read-back moves on by one
  // byte per read of 0x2E.
  Channel(0, 0, 0, 0x1230, 2);
  chip.Write(0x2F, 0x01);  // also restarts channel 0's position
  EXPECT_EQ(chip.Read(0x2E), 0xA0);
  EXPECT_EQ(chip.Read(0x2E), 0xA1);
  EXPECT_EQ(chip.GetChannel(0).position, 2u << 16);
  chip.Write(0x2F, 0x05);  // read-back off
  EXPECT_EQ(chip.Read(0x2E), 0);
  chip.Write(0x2F, 0x01);
  EXPECT_EQ(chip.Read(0x2E), 0xA0);
  Channel(0, 0, 0, 0xFFFF, 0xFF);  // past the image
  EXPECT_EQ(chip.Read(0x2E), 0);
}

}  // namespace
