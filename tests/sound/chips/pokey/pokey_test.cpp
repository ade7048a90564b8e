// ssPokey: channel display from the registers, the rendered pitch, output
// modes and labels of several chips, and the register mirror.
#include <gtest/gtest.h>

#include <vector>

#include "sound/chips/chip_levels.h"
#include "sound/chips/pokey.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

// Writes the sound registers of the chip and compares two results: the channel view, which follows
// directly from the writes, and the mono samples, which need a render. The expected notes come
// from the clock divided by a period that depends on the control register, so the tests write that
// register before the channel's own. The last test runs two chips side by side to show that they
// share no sound state.
constexpr uint32_t kClock = 1789772;

std::vector<int32_t> RenderMono32(ssSoundChip& chip, unsigned frames) {
  // The buffer is filled with a nonzero pattern, so frames the chip failed to write cannot pass
  // for silence.
  std::vector<int32_t> buf(frames, 0x5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return buf;
}

class PokeyChip : public ::testing::Test {
 protected:
  // The rate in the shared settings is set before a test creates and initialises its chip.
  void SetUp() override { pcmtest::UseOutputRate(); }
};

TEST_F(PokeyChip, ToneShowsItsNoteAndLevelAndSoundsAtHalfTheDividerRate) {
  ssPokey chip(0, 0);
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  chip.Write(POKEY_AUDCTL, 0x00);
  chip.Write(POKEY_AUDF1, 0x20);
  chip.Write(POKEY_AUDC1, 0xA8);
  const ssChannelInfo& info = *chip.GetChannelInfo(0);
  EXPECT_EQ(info.status, 255);
  // With the control register at 0, the period is (0x20 + 1) x 28 clocks, or 924, which gives
  // about 1937 Hz for the note. The tone measured below is half of that, about 968.5 Hz.
  EXPECT_EQ(info.note, note_from_frequency(double(kClock) / (33 * 28)));
  EXPECT_EQ(info.levels[0], 67);
  EXPECT_EQ(info.levels[1], 67);
  // The output toggles at each divider event: one cycle is two of them.
  const auto out = RenderMono32(chip, 65536);
  const std::vector<double> x(out.begin(), out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(x, pcmtest::kRate, 65536, 20), double(kClock) / (2 * 33 * 28), 1.0);
  // The low four bits of 0xA8 are the volume, 8, and it scales the peak directly.
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 8 * POKEY_FULL_GAIN);
}

TEST_F(PokeyChip, DisplayFollowsJoinsClocksAndFilters) {
  ssPokey chip(0, 0);
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  const struct {
    uint8_t audctl;
    int channel;
    double divider;
  } cases[] = {
      {0x40, 0, 0x20 + 4},
      {0x50, 1, 0x1020 + 7},
      {0x20, 2, 0x40 + 4},
      {0x28, 3, 0x0840 + 7},
      {0x01, 1, 0x11 * 114},
      {0x09, 3, (0x0840 + 1) * 114},
  };
  // One chip serves all the cases, so the control register and the four periods are written again
  // in each pass.
  for (const auto& c : cases) {
    chip.Write(POKEY_AUDCTL, c.audctl);
    chip.Write(POKEY_AUDF1, 0x20);
    chip.Write(POKEY_AUDF2, 0x10);
    chip.Write(POKEY_AUDF3, 0x40);
    chip.Write(POKEY_AUDF4, 0x08);
    // The volume write comes last, when the control register and the periods are in place. Odd
    // addresses hold the control bytes, so channel 3 is at 7.
    chip.Write(2 * c.channel + 1, 0xA4);
    EXPECT_EQ(chip.GetChannelInfo(c.channel)->note, note_from_frequency(kClock / c.divider)) << int(c.audctl);
    chip.Write(2 * c.channel + 1, 0xA0);  // silent again for the next case
    // Bit 7 is masked out because only the low seven bits have to clear when the volume goes to 0.
    EXPECT_EQ(chip.GetChannelInfo(c.channel)->status & 0x7F, 0);
  }
  // Channel 0 shows silent while channel 2 clocks its filter.
  ssPokey filtered(0, 0);
  ASSERT_TRUE(filtered.Init(kClock, pcmtest::kRate));
  filtered.Write(POKEY_AUDCTL, POKEY_HIPASS_1_BY_3);
  filtered.Write(POKEY_AUDF1, 0x20);
  filtered.Write(POKEY_AUDC1, 0xAF);
  // The volume is at its highest, 15, so the filter bit alone accounts for the channel showing as
  // silent.
  EXPECT_EQ(filtered.GetChannelInfo(0)->status, 0);
}

TEST_F(PokeyChip, ControlRegistersChangeOnlyTheMirrorAndTheCore) {
  ssPokey chip(0, 0);
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  chip.Write(POKEY_AUDCTL, 0x40);
  chip.Write(POKEY_SKCTL, 0x03);
  // Neither write belongs to a channel, so the view must stay as Init left it.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(chip.GetChannelInfo(c)->status, 0);
  uint8_t dump[16];
  ASSERT_EQ(chip.DumpRegisters(dump, 16, 0), 16);
  EXPECT_EQ(dump[8], 0x40);
  EXPECT_EQ(chip.GetCore()->AUDCTL, 0x40);
}

TEST_F(PokeyChip, LabelsOutputModesAndIndependentChips) {
  // The constructor arguments decide the labels: (0, 0) numbers its channels from 1, and (2, 1)
  // uses another part name and starts at 5.
  ssPokey first(0, 0), second(2, 1);
  ASSERT_TRUE(first.Init(kClock, pcmtest::kRate, SS_OUTPUT_MONO32_LEFT));
  ASSERT_TRUE(second.Init(kClock, pcmtest::kRate));
  EXPECT_STREQ(first.GetChannelInfo(0)->name, "137430 Ch1");
  EXPECT_STREQ(first.GetChannelInfo(3)->name, "137430 Ch4");
  EXPECT_STREQ(second.GetChannelInfo(0)->name, "C012294 Ch5");
  EXPECT_STREQ(second.GetChannelInfo(3)->name, "C012294 Ch8");
  EXPECT_EQ(first.GetOutputFormat(0), 0x200);
  EXPECT_EQ(second.GetOutputFormat(0), 0x100);
  for (int c = 0; c < 4; ++c) {
    // The left-only output gives pan 1, and the default output gives the centre value, 10.
    EXPECT_EQ(first.GetChannelInfo(c)->pan, 1);
    EXPECT_EQ(first.GetChannelInfo(c)->flags, 0x8080u);
    EXPECT_EQ(second.GetChannelInfo(c)->pan, 10);
  }
  second.Write(POKEY_AUDF1, 0x20);
  second.Write(POKEY_AUDC1, 0xA8);
  // Only the second chip was written to, so sound from the first would mean shared state.
  EXPECT_TRUE(pcmtest::AllZero(RenderMono32(first, 500)));
  EXPECT_FALSE(pcmtest::AllZero(RenderMono32(second, 500)));
  // Bit 0 mutes channel 0, the only one sounding, so the whole output falls to zero.
  second.SetMuteMask(1);
  EXPECT_TRUE(pcmtest::AllZero(RenderMono32(second, 500)));
}

}  // namespace
