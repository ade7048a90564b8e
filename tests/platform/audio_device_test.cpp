/*
 * Exercises the audio device in the order a player uses it: open at a sampling rate, create a ring
 * buffer, fill it, play, then follow the cursor. The ring holds 4-byte frames, and offsets, sizes
 * and cursors are counted in bytes. Each test makes its own device, so only the driver variable in
 * the environment carries over.
 */
#include "platform/audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/sync.h"

namespace {

// The tests run with SDL's dummy audio driver, which plays in real time.
class AudioDeviceTest : public ::testing::Test {
 protected:
  // Overwriting the variable before each test also undoes the bogus driver name that one test
  // sets.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(AudioDeviceTest, ListStartsWithThePrimaryDevice) {
  auto names = plat::AudioDevice::enumerate();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "Primary Sound Driver");
}

TEST_F(AudioDeviceTest, OpensAnyIndexFallingBackToTheDefaultDevice) {
  for (int index : {0, -1, 99}) {
    plat::AudioDevice dev;
    EXPECT_TRUE(dev.open(index, 44100)) << index;
    EXPECT_EQ(dev.sampling_rate(), 44100);
    EXPECT_EQ(dev.device_name(), "");
  }
}

TEST_F(AudioDeviceTest, OpenFailsCleanlyWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  plat::AudioDevice dev;
  EXPECT_FALSE(dev.open(0, 44100));
  EXPECT_FALSE(dev.is_open());
  EXPECT_FALSE(dev.create_buffer(4096));
  EXPECT_FALSE(dev.play());
}

TEST_F(AudioDeviceTest, BufferMustBeWholeFramesOfSaneSize) {
  plat::AudioDevice dev;
  ASSERT_TRUE(dev.open(0, 44100));
  EXPECT_FALSE(dev.play());  // no buffer yet
  // 6 is no multiple of the 4-byte frame; 0xFFFFFFFC is one, so only its size rules it out.
  for (uint32_t bad : {0u, 6u, 0xFFFFFFFCu}) EXPECT_FALSE(dev.create_buffer(bad)) << bad;
  EXPECT_FALSE(dev.open(0, 0));
  ASSERT_TRUE(dev.open(0, 44100));
  ASSERT_TRUE(dev.create_buffer(44100 * 4 * 8));  // 8 seconds
  EXPECT_EQ(dev.buffer_bytes(), 44100u * 4 * 8);
}

TEST_F(AudioDeviceTest, WritesWrapAtTheEndOfTheRing) {
  plat::AudioDevice dev;
  ASSERT_TRUE(dev.open(0, 8000));
  ASSERT_TRUE(dev.create_buffer(16));
  std::vector<uint8_t> data(8);
  std::iota(data.begin(), data.end(), uint8_t{1});
  // From offset 12 only four bytes fit: 1 to 4 land at 12..15, and 5 to 8 continue at 0..3.
  ASSERT_TRUE(dev.write(12, data.data(), 8));
  std::vector<uint8_t> ring(16);
  ASSERT_TRUE(dev.read(0, ring.data(), 16));
  EXPECT_EQ(ring, (std::vector<uint8_t>{5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(dev.write(16, data.data(), 4));  // offset outside
  EXPECT_FALSE(dev.write(0, data.data(), 17));  // more than the ring
  dev.clear();
  ASSERT_TRUE(dev.read(0, ring.data(), 16));
  EXPECT_EQ(ring, std::vector<uint8_t>(16, 0));
}

TEST_F(AudioDeviceTest, PlayingAdvancesThePlayCursorAroundTheRing) {
  plat::AudioDevice dev;
  ASSERT_TRUE(dev.open(0, 44100));
  ASSERT_TRUE(dev.create_buffer(4096));
  // Starting at 1 shows that get_position really stores the 0.
  uint32_t play = 1, write = 1;
  dev.get_position(&play, &write);
  EXPECT_EQ(play, 0u);
  ASSERT_TRUE(dev.play());
  // Three rings are 12288 bytes, about 70 ms at 176400 bytes per second; the 500 rounds bound the
  // wait if playback stalls.
  for (int i = 0; i < 500 && dev.bytes_played() < 3 * 4096; ++i) plat::sleep_ms(10);
  dev.stop();
  EXPECT_GE(dev.bytes_played(), 3u * 4096);  // wrapped several times
  dev.get_position(&play, &write);
  EXPECT_LT(play, 4096u);
  EXPECT_EQ(play % 4, 0u);
  EXPECT_EQ(play, static_cast<uint32_t>(dev.bytes_played() % 4096));
  dev.rewind();
  dev.get_position(&play, &write);
  EXPECT_EQ(play, 0u);
}

}  // namespace
