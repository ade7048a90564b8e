// ssRF5C400: the register mirror, the channel display from the key, pitch,
// pan and volume registers, rendering through the core, and the one core
// instance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/rf5c400.h"

namespace {

constexpr uint32_t kClock = 16934400;

// Byte address of channel c's register r.
uint32_t ChannelReg(int c, int r) { return uint32_t(2 * (0x400 + 32 * c + r)); }

// The ROM is one constant, 0x4000, so a steady channel renders a flat line whatever its position.
// rom is declared before chip and is therefore destroyed after it, which keeps the pointer given
// to Init valid for the chip's whole life.
struct Konami {
  std::vector<int16_t> rom = std::vector<int16_t>(0x1000, 0x4000);
  std::unique_ptr<ssRF5C400> chip;
  bool ok = false;
  Konami() {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    chip = std::make_unique<ssRF5C400>();
    // The size is in bytes, 0x2000 for the 0x1000 words.
    ok = chip->Init(kClock, 44100, rom.data(), uint32_t(rom.size() * 2));
  }
  void Render(std::vector<int32_t>& left, std::vector<int32_t>& right, unsigned frames) {
    // The buffers start at 0x5555, so a frame that Render leaves unwritten shows up as a wrong
    // value and not as silence.
    left.assign(frames, 0x5555);
    right.assign(frames, 0x5555);
    void* outs[2] = {left.data(), right.data()};
    chip->Render(outs, frames, 2);
  }
};

TEST(RF5C400, KeyRegisterShowsTheChannel) {
  Konami k;
  ASSERT_TRUE(k.ok);
  ssChannelInfo* info = k.chip->GetChannelInfo(5);
  EXPECT_STREQ(info->name, "RF5C400 #5");
  // The low five bits pick the channel: 0x25 keys channel 5 on and 0x05 keys it off.
  k.chip->Write(2, 0x25);
  EXPECT_EQ(info->status, 255);
  k.chip->Write(2, 0x05);
  EXPECT_EQ(info->status & 0x7F, 0);
  EXPECT_EQ(k.chip->GetChannelInfo(32), nullptr);
}

TEST(RF5C400, PitchShowsAsANote) {
  Konami k;
  const struct {
    uint16_t frequency;
    uint8_t note;
  } cases[] = {{0x6800, 72}, {0x4800, 60}, {0x6C00, 79}, {0x0000, 0}};
  for (const auto& c : cases) {
    k.chip->Write(ChannelReg(1, 2), c.frequency);
    EXPECT_EQ(k.chip->GetChannelInfo(1)->note, c.note) << std::hex << c.frequency;
  }
}

TEST(RF5C400, PanAndVolumeShowAsLevels) {
  Konami k;
  ssChannelInfo* info = k.chip->GetChannelInfo(3);
  const struct {
    uint16_t pan, volume;
    // The high pan byte attenuates the right side and the low byte the left. In the last row
    // volume 0x80 about halves both: 127 becomes 63, and 127 x 0.712 = 90 becomes 45.
    uint8_t left, right, pan_byte;
  } cases[] = {
      {0x0000, 0x0000, 127, 127, 10},
      {0x5000, 0x0000, 127, 0, 1},    // right index 80: beyond the table, silent
      {0x0047, 0x0000, 0, 127, 19},   // left index 71
      {0x0000, 0x00FF, 0, 0, 10},     // volume index 255
      {0x2300, 0x0080, 63, 45, 8},    // 127 x 1.0 and 127 x sqrt(36/71)
  };
  for (const auto& c : cases) {
    k.chip->Write(ChannelReg(3, 8), c.volume);
    k.chip->Write(ChannelReg(3, 6), c.pan);
    EXPECT_EQ(info->levels[0], c.left) << std::hex << c.pan << " " << c.volume;
    EXPECT_EQ(info->levels[1], c.right) << std::hex << c.pan << " " << c.volume;
    EXPECT_EQ(info->pan, c.pan_byte) << std::hex << c.pan << " " << c.volume;
  }
}

TEST(RF5C400, RendersTheCoreIntoTwoOutputs) {
  Konami k;
  EXPECT_EQ(k.chip->GetOutputCount(), 2);
  EXPECT_EQ(k.chip->GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(k.chip->GetOutputFormat(1), SS_OUTPUT_MONO32_RIGHT);
  k.chip->Write(ChannelReg(0, 2), 0x6800);
  k.chip->Write(ChannelReg(0, 3), 0x0FFF);  // end
  k.chip->Write(ChannelReg(0, 12), 0x0080);  // decay holds
  k.chip->Write(ChannelReg(0, 6), 0x4700);   // right silent
  // The key goes on last, once pitch, end, decay and pan are set.
  k.chip->Write(2, 0x60);                    // key on channel 0
  std::vector<int32_t> left, right;
  k.Render(left, right, 3);
  EXPECT_EQ(left, (std::vector<int32_t>{8160, 8160, 8160}));
  EXPECT_EQ(right, (std::vector<int32_t>{0, 0, 0}));
  k.chip->SetMuteMask(1);
  k.Render(left, right, 2);
  EXPECT_EQ(left, (std::vector<int32_t>{0, 0}));
}

TEST(RF5C400, MirrorAnswersReadsAndTheRegisterView) {
  Konami k;
  k.chip->Write(ChannelReg(2, 6), 0x1234);
  EXPECT_EQ(k.chip->Read(ChannelReg(2, 6)), 0x1234);
  EXPECT_EQ(k.chip->Read(ChannelReg(2, 6) + 0x1000), 0x1234) << "addresses wrap at 2048 words";
  uint8_t bytes[2];
  // The view starts at channel 0's registers, not at word 0, so the offset leaves out the 0x400 of
  // ChannelReg. Each word is shown low byte first.
  ASSERT_EQ(k.chip->DumpRegisters(bytes, 2, 2 * (32 * 2 + 6)), 2);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  uint8_t tail[4];
  EXPECT_EQ(k.chip->DumpRegisters(tail, 4, 2046), 2);
  EXPECT_EQ(k.chip->DumpRegisters(tail, 4, 2048), 0);
}

TEST(RF5C400, OnlyOneObjectHoldsTheCore) {
  Konami first;
  ASSERT_EQ(first.chip->GetInstance(), 0);
  Konami second;
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.chip->GetInstance(), -1);
  // These are the pitch and key writes that start channel 0 in the rendering test, here sent to an
  // object without a core.
  second.chip->Write(ChannelReg(0, 2), 0x6800);
  second.chip->Write(2, 0x60);
  std::vector<int32_t> left, right;
  second.Render(left, right, 2);
  EXPECT_EQ(left, (std::vector<int32_t>{0, 0}));
  first.Render(left, right, 2);
  EXPECT_EQ(left, (std::vector<int32_t>{0, 0})) << "the second object's writes do not reach the core";
}

}  // namespace
