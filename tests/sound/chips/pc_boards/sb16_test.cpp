// ssSB16: DSP reset and replies, commands with data, the mixer and its
// aliases, the direct DAC spread over a render, and pause/continue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/chips/sb16.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

// Runs the sound card through its ports and checks the replies, the mixer registers, the DSP state
// and the rendered samples. Command sends a command byte and its data bytes in turn to port 0x2C,
// and replies are then read from 0x2A, with 0x2E telling whether one is waiting. The test
// framework builds a new fixture for each test, so a test starts with a freshly initialised card,
// and within one test the order of commands and reads counts.
class Sb16 : public ::testing::Test {
 protected:
  void SetUp() override { sb.Init(); }
  void Command(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) sb.Write(0x2C, b);
  }
  ssSB16 sb{0, 0};
};

TEST_F(Sb16, ResetAnswersTheReadyByte) {
  // Reset takes two writes, 1 and then 0. The ready byte 0xAA is queued by the second one, and
  // port 0x2C reads 0xFF in between.
  sb.Write(0x26, 1);
  EXPECT_EQ(sb.Read(0x2C), 0xFF);
  sb.Write(0x26, 0);
  EXPECT_EQ(sb.Read(0x2C), 0x7F);
  // Reading the status does not consume the reply. Bit 7 drops only after the byte is taken from
  // 0x2A, and a further read there gives 0.
  EXPECT_EQ(sb.Read(0x2E), 0xFF);
  EXPECT_EQ(sb.Read(0x2A), 0xAA);
  EXPECT_EQ(sb.Read(0x2E), 0x7F);
  EXPECT_EQ(sb.Read(0x2A), 0);
}

TEST_F(Sb16, CommandReplies) {
  Command({0xE1});
  EXPECT_EQ(sb.Read(0x2A), 4);
  EXPECT_EQ(sb.Read(0x2A), 5);
  Command({0xE0, 0x5A});
  // The reply is the complement of the data byte: 0x5A gives 0xA5.
  EXPECT_EQ(sb.Read(0x2A), 0xA5);
  Command({0xE4, 0x3C});
  Command({0xE8});
  EXPECT_EQ(sb.Read(0x2A), 0x3C);
  Command({0x40, 0xD3});
  // The data byte is a time constant: 1000000 / (256 - 211) is 22222 after rounding down.
  EXPECT_EQ(sb.GetSampleRate(), 22222);

  Command({0xE3});
  std::string text;
  for (int i = 0; i < 45; ++i) text.push_back(char(sb.Read(0x2A)));
  EXPECT_EQ(text.size(), 45u);
  // The reply is 44 characters and a closing zero, so the 45 reads empty the queue exactly.
  EXPECT_EQ(text.find('\0'), 44u);
  EXPECT_EQ(sb.Read(0x2E), 0x7F);

  Command({0xE1});
  Command({0x0E});  // a new command drops the unread version bytes
  EXPECT_EQ(sb.Read(0x2A), 0);
  EXPECT_EQ(sb.Read(0x2E), 0x7F);
}

TEST_F(Sb16, MixerRegistersAndProAliases) {
  EXPECT_EQ(sb.GetMixerRegister(0x30), 0x18);
  EXPECT_EQ(sb.GetMixerRegister(0x3C), 0x1F);
  sb.Write(0x24, 0x22);
  sb.Write(0x25, 0xC4);
  EXPECT_EQ(sb.Read(0x25), 0xC4);
  // One byte written to the alias 0x22 sets two registers, with each nibble moved to the top: 0xC4
  // gives 0xC0 on one side and 0x40 on the other.
  EXPECT_EQ(sb.GetMixerRegister(0x30), 0xC0);
  EXPECT_EQ(sb.GetMixerRegister(0x31), 0x40);
  sb.Write(0x24, 0x0A);
  sb.Write(0x25, 0x05);
  // The three low bits move up by five: 5 becomes 0xA0. The alias still reads back as written.
  EXPECT_EQ(sb.GetMixerRegister(0x3A), 0xA0);
  EXPECT_EQ(sb.Read(0x25), 0x05);
  sb.Write(0x24, 0x00);
  sb.Write(0x25, 0x00);  // mixer reset
  EXPECT_EQ(sb.GetMixerRegister(0x30), 0x18);
  EXPECT_EQ(sb.GetMixerRegister(0x3A), 0x00);
  sb.Write(0x24, 0x81);
  sb.Write(0x25, 0x22);
  EXPECT_EQ(sb.Read(0x25), 0x22);
  // This reads port 0x81 itself, not the mixer register of that index.
  EXPECT_EQ(sb.Read(0x81), 1);
}

TEST_F(Sb16, DirectDacBytesAreSpreadOverTheRender) {
  // All ten bytes arrive before a single frame is rendered, so the chip has to queue them and
  // share out the 735 frames, about 73.5 for each byte.
  for (int b = 0; b < 10; ++b) Command({0x10, uint8_t(10 + b)});
  EXPECT_EQ(sb.GetDspState(), ssSB16::kDirectDac);
  EXPECT_EQ(sb.GetChannelInfo(0)->status, 255);
  const auto f = pcmtest::RenderStereo<int16_t>(sb, 735);
  std::vector<int> run(10, 0);
  for (size_t k = 0; k < 735; ++k) {
    ASSERT_EQ(f.left[k], f.right[k]);
    ASSERT_GE(f.left[k], 10);
    ASSERT_LE(f.left[k], 19);
    ++run[size_t(f.left[k] - 10)];
    if (k) {
      // Together with the range check, this shows that the bytes come out in the order written.
      ASSERT_GE(f.left[k], f.left[k - 1]);
    }
  }
  for (int n : run) EXPECT_NEAR(n, 73.5, 1);
  // No new bytes: the last value holds.
  const auto g = pcmtest::RenderStereo<int16_t>(sb, 100);
  for (int32_t v : g.left) ASSERT_EQ(v, 19);
}

TEST_F(Sb16, PauseAndContinueOnlyChangeTheState) {
  // The two data bytes are a length, low byte first: 0x0FFF.
  Command({0x14, 0xFF, 0x0F});
  EXPECT_EQ(sb.GetDspState(), ssSB16::kDmaRunning);
  Command({0xD0});
  EXPECT_EQ(sb.GetDspState(), ssSB16::kDmaPaused);
  EXPECT_EQ(sb.GetChannelInfo(0)->status & 0x7F, 0);
  Command({0xD4});
  EXPECT_EQ(sb.GetDspState(), ssSB16::kDmaRunning);
  EXPECT_EQ(sb.GetChannelInfo(0)->status, 255);
  Command({0xD4});  // not paused: nothing
  EXPECT_EQ(sb.GetDspState(), ssSB16::kDmaRunning);
  // The state says running, but no sample data was supplied, so the render is silent.
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderStereo<int16_t>(sb, 100).left));
}

}  // namespace
