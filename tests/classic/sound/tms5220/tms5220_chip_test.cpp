// ssTMS5220: rate conversion step, display, the pitch of a voiced frame
// and long slices.
#include <gtest/gtest.h>

#include <vector>

#include "sound/chips/tms5220.h"
#include "tests/classic/sound/tms5220/lpc_frames.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

// Speaks one voiced frame followed by repeat frames, keeping the FIFO fed
// between slices, and answers the output.
std::vector<int32_t> Speak(ssTMS5220& chip, int pitch, unsigned frames, unsigned slice) {
  // The voiced frame takes 50 bits and the 400 repeats 11 each, 4,450 bits or 557 bytes. At 200
  // core samples a frame and 8,000 a second that is about ten seconds of speech, so callers asking
  // for less do not run into the end of the data.
  lpctest::BitPacker p;
  p.Voiced(12, pitch, lpctest::kFlatK);
  for (int f = 0; f < 400; ++f) p.Repeat(12, pitch);
  const auto& bytes = p.Bytes();
  size_t next = 0;
  chip.Write(0, 0x60);
  std::vector<int32_t> out;
  // Whole slices are appended, so the result may be up to slice - 1 frames longer than asked. The
  // FIFO is topped up before each slice; a slice that outlasts its contents would end the speech.
  while (out.size() < frames) {
    while (chip.IsReady() && next < bytes.size()) chip.Write(0, bytes[next++]);
    const auto part = pcmtest::RenderMono16(chip, slice);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(Tms5220Chip, StepFromClockAndRate) {
  pcmtest::UseOutputRate(44100);
  ssTMS5220 chip;
  ASSERT_TRUE(chip.Init(640000, pcmtest::kRate));
  // The core makes one sample per 80 clocks: 640,000 / 80 = 8,000 a second. The step is 8,000 /
  // 44,100 with 14 fraction bits, 0.1814 x 16,384 = 2972; half the clock gives 1486.
  EXPECT_EQ(chip.GetStep(), 2972u);
  chip.SetClock(320000);
  EXPECT_EQ(chip.GetStep(), 1486u);
}

TEST(Tms5220Chip, RecordLightsOnlyWhileTheBufferHoldsData) {
  pcmtest::UseOutputRate();
  ssTMS5220 chip;
  ASSERT_TRUE(chip.Init(640000, pcmtest::kRate));
  const ssChannelInfo& info = *chip.GetChannelInfo(0);
  EXPECT_STREQ(info.name, "TMS5220");
  EXPECT_EQ(info.levels[0], 64);
  EXPECT_EQ(chip.GetChannelInfo(1), nullptr);
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderMono16(chip, 735)));
  EXPECT_EQ(info.status, 0);
  chip.Write(0, 0x60);
  chip.Write(0, 0x12);
  EXPECT_EQ(info.status, 0);  // the command is not yet taken
  // Rendering lets the core take the command out of the FIFO. Only a byte written after that
  // counts as speech data and lights the record.
  pcmtest::RenderMono16(chip, 10);
  chip.Write(0, 0x12);
  EXPECT_EQ(info.status, 255);
  chip.Reset();
  EXPECT_EQ(info.status, 0x80);
}

TEST(Tms5220Chip, VoicedFrameSoundsAtTheChipRateOverThePitchPeriod) {
  pcmtest::UseOutputRate();
  for (const int index : {20, 40}) {
    ssTMS5220 chip;
    ASSERT_TRUE(chip.Init(640000, pcmtest::kRate));
    // The first 4,410 frames, which hold the start of the speech, are cut off below so that the
    // spectrum sees the steady tone.
    const auto out = Speak(chip, index, 65536 + 4410, 735);
    const std::vector<double> x(out.begin() + 4410, out.end());
    const double f0 = 8000.0 / tms5220_pitch_table[index];
    // A voiced excitation is rich in harmonics, so the search is confined to 0.7 to 1.3 times the
    // expected pitch, which leaves out the one at twice the frequency.
    EXPECT_NEAR(sigtest::PeakFrequency(x, pcmtest::kRate, 65536, 0.7 * f0, 1.3 * f0), f0, 1.0) << index;
  }
}

TEST(Tms5220Chip, LongSlicesMatchShortOnes) {
  pcmtest::UseOutputRate();
  // 40,000 core samples a second: one slice of 30,000 frames needs more
  // than the 10,000 core samples pulled at a time.
  ssTMS5220 whole, pieces;
  ASSERT_TRUE(whole.Init(3200000, pcmtest::kRate));
  ASSERT_TRUE(pieces.Init(3200000, pcmtest::kRate));
  lpctest::BitPacker p;
  // Two frames are 100 bits or 13 bytes; with the command that makes 14, which fits the FIFO
  // without asking IsReady.
  for (int f = 0; f < 2; ++f) p.Voiced(12, 30, lpctest::kVowelK);
  for (ssTMS5220* c : {&whole, &pieces}) {
    c->Write(0, 0x60);
    for (uint8_t b : p.Bytes()) c->Write(0, b);
  }
  const auto one = pcmtest::RenderMono16(whole, 30000);
  std::vector<int32_t> many;
  for (int k = 0; k < 40; ++k) {
    const auto part = pcmtest::RenderMono16(pieces, 750);
    many.insert(many.end(), part.begin(), part.end());
  }
  EXPECT_EQ(one, many);
  // Two silent renderings would also compare equal, so the speech must be shown to be there.
  EXPECT_FALSE(pcmtest::AllZero(one));
}

TEST(Tms5220Chip, MuteSilencesTheOutput) {
  pcmtest::UseOutputRate();
  ssTMS5220 chip;
  ASSERT_TRUE(chip.Init(640000, pcmtest::kRate));
  chip.SetMuteMask(1);
  EXPECT_TRUE(pcmtest::AllZero(Speak(chip, 30, 4410, 735)));
}

}  // namespace
