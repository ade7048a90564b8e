/*
 * Plays short hand-made streams through two multi-voice sample players, the eight-voice ssPCM8 and
 * the sixteen-voice ssMPCM, and compares the rendered frames, steps, gains and channel records
 * with worked-out numbers. The fixture sets the shared output rate first, and a test that needs a
 * chip then builds its own, so no voice state passes between tests. Where a stream runs at the
 * output rate, one frame takes one sample or nibble, which lets the tests name the exact frame
 * where a voice loops or ends. Both chips scale a PCM sample as value x gain >> 3, the rule behind
 * the expected sums.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sound/chips/x68_mpcm.h"
#include "sound/chips/x68_pcm8.h"
#include "tests/sound/chips/oki/oki_test_util.h"

namespace {

using okitest::Render;

// The output rate lives in a singleton that outlasts a test, so it is set again before each one
// and before any chip is initialised.
class X68Pcm : public ::testing::Test {
 protected:
  void SetUp() override { okitest::UseOutputRate(); }
};

// Copies the status block, so the bytes returned stay as they were even if the chip is commanded
// further.
std::vector<uint8_t> Block(const ssPCM8& chip, int voice) {
  const uint8_t* b = chip.GetStatusBlock(voice);
  return {b, b + ssPCM8::kBlockSize};
}

// ---- PCM8 --------------------------------------------------------------------

TEST_F(X68Pcm, Pcm8InitFillsRecordsAndStatusBlocks) {
  ssPCM8 chip;
  ASSERT_TRUE(chip.Init(okitest::kRate));
  EXPECT_EQ(chip.GetChannelCount(), 8);
  EXPECT_STREQ(chip.GetChannelInfo(0)->name, "PCM8 #0");
  EXPECT_STREQ(chip.GetChannelInfo(7)->name, "PCM8 #7");
  EXPECT_EQ(chip.GetChannelInfo(8), nullptr);
  EXPECT_EQ(chip.GetChannelInfo(0)->decay, 1);  // level style
  for (int v = 0; v < 8; ++v) {
    const auto b = Block(chip, v);
    // 15600 Hz big-endian, volume 8.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 13),
              (std::vector<uint8_t>{0x00, 0x00, 0x3C, 0xF0, 8}));
    // Integer division in 1/4096 steps: 15600 x 4096 / 44100 gives 1448, with the fraction
    // dropped.
    EXPECT_EQ(chip.GetRateStep(v), 15600 * 4096 / okitest::kRate);
    EXPECT_EQ(chip.GetVoiceVolume(v), 256);
    EXPECT_EQ(chip.GetChannelInfo(v)->levels[0], 64);
  }
  uint8_t dump[200] = {};
  // Eight blocks of 16 bytes make 128, and a larger buffer gets no more than that. A dump from
  // offset 120 is cut to the last 8 bytes, and one from 128, just past the end, returns 0.
  EXPECT_EQ(chip.DumpRegisters(dump, 200, 0), 128);
  EXPECT_EQ(dump[16 + 11], 0xF0);
  EXPECT_EQ(chip.DumpRegisters(dump, 20, 120), 8);
  EXPECT_EQ(chip.DumpRegisters(dump, 20, 128), 0);
}

TEST_F(X68Pcm, Pcm8FindsTheFirstFreeVoice) {
  ssPCM8 chip;
  chip.Init(okitest::kRate);
  const uint8_t data[64] = {};
  EXPECT_EQ(chip.FindFreeChannel(), 0);
  for (int v = 0; v < 3; ++v) chip.Play(v, data, 64);
  EXPECT_EQ(chip.FindFreeChannel(), 3);
  for (int v = 3; v < 8; ++v) chip.Play(v, data, 64);
  // With all eight voices busy the search falls back to voice 0 and reports no failure, so a
  // caller can't tell this result from a voice 0 that is really free.
  EXPECT_EQ(chip.FindFreeChannel(), 0);
  chip.Stop(5);
  EXPECT_EQ(chip.FindFreeChannel(), 5);
  EXPECT_EQ(chip.GetChannelInfo(5)->status, 0x80);
}

TEST_F(X68Pcm, Pcm8VolumeTableOnAPcmStream) {
  // A constant 8-bit stream: each index sounds as 64 x (entry >> 3).
  const int32_t entries[16] = {40,  51,  64,  80,  101, 128, 161,  203,
                               256, 322, 405, 510, 643, 809, 1019, 1283};
  // The byte 0x40 is 64 as a signed sample. Index 0 gives 64 x (40 >> 3) = 320 and index 8 gives
  // 64 x (256 >> 3) = 2048. The entry is shifted before the product, so its low three bits are
  // lost: 51 counts as 6, not 6.375.
  const std::vector<uint8_t> stream(16, 0x40);
  for (int i = 0; i < 16; ++i) {
    ssPCM8 chip;
    chip.Init(okitest::kRate);
    chip.SetFormat(0, ssADPCM::kFormatPCM8);
    chip.SetFrequency(0, okitest::kRate);
    chip.SetVolume(0, i);
    chip.SetPan(0, 3);
    chip.Play(0, stream.data(), uint32_t(stream.size()));
    auto out = Render(chip, 4);
    EXPECT_EQ(out.left[2], 64 * (entries[i] >> 3)) << i;
    EXPECT_EQ(out.right[2], 64 * (entries[i] >> 3)) << i;
    EXPECT_EQ(chip.GetChannelInfo(0)->levels[0], i * 8) << i;
    EXPECT_EQ(chip.GetStatusBlock(0)[12], i);
  }
}

TEST_F(X68Pcm, Pcm8FrequencySetsTheRateOfTheStream) {
  ssPCM8 chip;
  chip.Init(okitest::kRate);
  std::vector<uint8_t> ramp(32);
  for (int i = 0; i < 32; ++i) ramp[i] = uint8_t(i);
  chip.SetFormat(0, ssADPCM::kFormatPCM8);
  // Half the output rate holds each byte for two frames, so 32 bytes last 64 frames. The default
  // volume entry 256 makes each ramp step 256 >> 3 = 32, and frame 64 is the first silent one.
  chip.SetFrequency(0, okitest::kRate / 2);
  EXPECT_EQ(Block(chip, 0)[11], (okitest::kRate / 2) & 0xFF);
  EXPECT_EQ(chip.GetStatusBlock(0)[14], 1);
  chip.SetPan(0, 3);
  chip.Play(0, ramp.data(), 32);
  auto out = Render(chip, 70);
  for (int f = 0; f < 64; ++f) EXPECT_EQ(out.left[f], (f / 2) * 32) << f;
  EXPECT_EQ(out.left[64], 0);
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
}

// Bit 0 of the pan is left and bit 1 is right. The channel record shows its own codes, 1 for left,
// 10 for centre and 19 for right, while the status block keeps the number as given. A closed side
// shows level 0, an open one the volume index x 8, here 64.
TEST_F(X68Pcm, Pcm8PanShowsSidesAndGains) {
  const struct {
    int pan;
    uint8_t shown_pan;
    uint32_t flags;
    int left_level, right_level;
  } cases[] = {
      {0, 0, 0x0000, 0, 0},
      {1, 1, 0x8080, 64, 0},
      {2, 19, 0x8008, 0, 64},
      {3, 10, 0x8088, 64, 64},
  };
  for (const auto& c : cases) {
    ssPCM8 chip;
    chip.Init(okitest::kRate);
    chip.SetPan(0, c.pan);
    chip.SetVolume(0, 8);
    const ssChannelInfo& info = *chip.GetChannelInfo(0);
    EXPECT_EQ(info.pan, c.shown_pan) << c.pan;
    EXPECT_EQ(info.flags, c.flags) << c.pan;
    EXPECT_EQ(info.levels[0], c.left_level) << c.pan;
    EXPECT_EQ(info.levels[1], c.right_level) << c.pan;
    EXPECT_EQ(chip.GetStatusBlock(0)[13], c.pan);
    // ADPCM voices take the pan bits as gains.
    EXPECT_EQ(chip.GetLeftGain(0), c.pan & 1);
    EXPECT_EQ(chip.GetRightGain(0), (c.pan >> 1) & 1);
  }
}

TEST_F(X68Pcm, Pcm8RegionIsNotedAndResetClearsIt) {
  ssPCM8 chip;
  chip.Init(okitest::kRate);
  std::vector<uint8_t> memory(0x20000, 0x08);
  // The offset and the length are noted big-endian in bytes 0 to 7: 0x12345 becomes 00 01 23 45.
  // The buffer is larger than 0x12345 + 0x100, so the region lies wholly inside it.
  chip.PlayRegion(2, memory.data(), 0x12345, 0x100);
  EXPECT_TRUE(chip.IsPlaying(2));
  EXPECT_EQ(chip.GetChannelInfo(2)->status, 255);
  const auto b = Block(chip, 2);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8),
            (std::vector<uint8_t>{0x00, 0x01, 0x23, 0x45, 0x00, 0x00, 0x01, 0x00}));
  chip.PlayRegion(3, memory.data(), 0, 0);  // an empty region shows no key-on
  EXPECT_EQ(chip.GetChannelInfo(3)->status, 0);

  chip.SetFrequency(2, 7800);
  // Reset stops the voice, clears the noted region and also undoes the 7800 Hz set just before,
  // going back to 15600 Hz and volume entry 256.
  chip.Reset();
  EXPECT_FALSE(chip.IsPlaying(2));
  const auto r = Block(chip, 2);
  EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(r[11], 0xF0);
  EXPECT_EQ(chip.GetRateStep(2), 15600 * 4096 / okitest::kRate);
  EXPECT_EQ(chip.GetVoiceVolume(2), 256);
}

// ---- MPCM --------------------------------------------------------------------

std::unique_ptr<ssMPCM> MakeMpcm(uint32_t clock = okitest::kRate) {
  // With the default clock equal to the output rate, a sample played at its own key moves on by
  // exactly one sample a frame. The pitch test passes 15600 to get a real ratio.
  auto chip = std::make_unique<ssMPCM>();
  chip->Init(clock, okitest::kRate);
  return chip;
}

// The record only borrows the vector's memory, so the vector must outlive any rendering of the
// sample. Loop points count bytes, a loop count of 0 means forever, and the default key 57 matches
// the pitch a voice has after Init.
ssMPCMSample Sample(uint8_t type, const std::vector<uint8_t>& data, uint32_t loop_start = 0,
                    uint32_t loop_end = 0, uint32_t loop_count = 1, uint8_t key = 57) {
  ssMPCMSample s;
  s.type = type;
  s.key = key;
  s.data = data.data();
  s.length = uint32_t(data.size());
  s.loop_start = loop_start;
  s.loop_end = loop_end;
  s.loop_count = loop_count;
  return s;
}

// The smooth curve moves within each group of eight volumes, the stepped one does not: volume 7
// gives 23 against 16, and 44 gives 72 against 64. Volumes above 127 count as 127.
TEST_F(X68Pcm, MpcmVolumeCurves) {
  const struct {
    int curve, volume;
    int32_t gain;
  } cases[] = {
      {0, 0, 16},   {0, 1, 17},   {0, 7, 23},   {0, 8, 24},   {0, 40, 64},
      {0, 44, 72},  {0, 100, 352}, {0, 127, 752}, {0, 255, 752},
      {1, 0, 16},   {1, 7, 16},   {1, 8, 24},   {1, 44, 64},  {1, 127, 640},
      {2, 1, 17},  // anything but 1 is the smooth curve
  };
  for (const auto& c : cases)
    EXPECT_EQ(ssMPCM::CurveGain(c.curve == 1 ? 1 : 0, c.volume), c.gain) << c.curve << " " << c.volume;

  auto chip = MakeMpcm();
  EXPECT_EQ(chip->GetGain(0), 128);  // volume 64 after reset
  chip->SelectVolumeTable(1);
  EXPECT_EQ(chip->GetGain(0), 128);  // kept until the next volume
  chip->SetVolume(0, 44);
  EXPECT_EQ(chip->GetGain(0), 64);
  chip->SelectVolumeTable(2);
  chip->SetVolume(ssMPCM::kAllVoices, 0x80 | 44);  // bit 7 ignored
  for (int v = 0; v < 16; ++v) EXPECT_EQ(chip->GetGain(v), 72);
  EXPECT_EQ(chip->GetChannelInfo(3)->levels[0], 44);
}

// Entry i is 65536 x (2^(i/768) - 1), rounded, with 64 entries to a semitone. A full octave would
// be 65536 and is held at 65535, which is why an octave up gives 131071 and not 131072 in the
// tests below.
TEST_F(X68Pcm, MpcmPitchTableSpansOneOctave) {
  EXPECT_EQ(ssMPCM::PitchTable(0), 0);
  EXPECT_EQ(ssMPCM::PitchTable(64), 3897);     // one semitone: 2^(1/12)
  EXPECT_EQ(ssMPCM::PitchTable(384), 27146);   // half an octave: sqrt 2
  EXPECT_EQ(ssMPCM::PitchTable(767), 65418);
  EXPECT_EQ(ssMPCM::PitchTable(768), 65535);
}

TEST_F(X68Pcm, MpcmPitchAgainstTheSamplesOwnKey) {
  auto chip = MakeMpcm(15600);
  const double ratio = 15600.0 / okitest::kRate;
  EXPECT_FLOAT_EQ(float(chip->GetRatio()), float(ratio));
  const std::vector<uint8_t> data(100, 0);
  chip->SetSample(0, Sample(2, data, 0, 0, 1, 40));  // own key 40 x 64
  const int own = 40 * 64;
  // Whole octaves shift the step and the rest comes from the table. One semitone down is an octave
  // down plus 704 entries up: (65536 + 58179) / 2 = 61857, then scaled by the clock ratio.
  const struct {
    int key;
    double base;
  } cases[] = {
      {own, 65536},       {own + 768, 131071},  {own - 768, 32768},
      {own + 1536, 262142}, {own + 64, 65536 + 3897}, {own - 64, (58179 + 65536) / 2},
  };
  for (const auto& c : cases) {
    chip->SetPitch(0, int16_t(c.key));
    EXPECT_NEAR(double(chip->GetPitchStep(0)), ratio * c.base, 2.0) << c.key;
    EXPECT_EQ(chip->GetChannelInfo(0)->note, c.key >> 6);
  }
  // A sample without a key of its own (bit 7) plays at the input rate as
  // note 57, whatever key follows.
  chip->SetSample(1, Sample(2, data, 0, 0, 1, 0x80));
  EXPECT_EQ(chip->GetPitchStep(1), uint64_t(float(ratio) * 65536.0));
  EXPECT_EQ(chip->GetChannelInfo(1)->note, 57);
  chip->SetPitch(1, 70 * 64);
  EXPECT_EQ(chip->GetPitchStep(1), uint64_t(float(ratio) * 65536.0));
}

TEST_F(X68Pcm, MpcmPlaysEightAndSixteenBitStreams) {
  auto chip = MakeMpcm();
  const std::vector<uint8_t> pcm8 = {0x10, 0xF0, 0x7F, 0x80};
  const std::vector<uint8_t> pcm16 = {0x01, 0x00, 0xFF, 0x00};  // 256, -256
  chip->SetSample(0, Sample(2, pcm8));
  chip->SetSample(1, Sample(1, pcm16));
  chip->SetVolume(ssMPCM::kAllVoices, 0);  // gain 16: value x 2
  chip->SetPan(1, 2);                      // 16-bit voice on the right
  chip->KeyOn(0);
  chip->KeyOn(1);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  auto out = Render(*chip, 6);
  // Gain 16 doubles a sample, so 0x10 gives 32 and 0x80, which is -128, gives -256. Voice 0 sounds
  // on both sides, so the right side is the sum of both voices: 32 + 512 in the first frame.
  EXPECT_EQ(out.left, (std::vector<int32_t>{32, -32, 254, -256, 0, 0}));
  EXPECT_EQ(out.right, (std::vector<int32_t>{32 + 512, -32 - 512, 254, -256, 0, 0}));
  EXPECT_FALSE(chip->IsActive(0));
  EXPECT_FALSE(chip->IsActive(1));
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);

  // An octave up: a step of 131071, one short of two samples.
  chip->SetPitch(0, 57 * 64 + 768);
  chip->KeyOn(0);
  out = Render(*chip, 3);
  // The positions are 0, 131071 and 262142 in 1/65536 samples, which truncate to samples 0, 1 and
  // 3. The next position lies past the four samples, so the voice ends after three frames.
  EXPECT_EQ(out.left, (std::vector<int32_t>{32, -32, -256}));
  EXPECT_FALSE(chip->IsActive(0));
}

TEST_F(X68Pcm, MpcmAdpcmLoopRestartsTheDecoderAtTheLoopStart) {
  std::mt19937 rng(3);
  std::vector<uint8_t> data(40);
  for (auto& b : data) b = uint8_t(rng());
  auto chip = MakeMpcm();
  chip->SetSample(0, Sample(0xFF, data, 10, 30, 0));  // nibbles 20..59, forever
  chip->SetVolume(0, 0);
  chip->KeyOn(0);
  const int start = 20, end = 60, loop = end - start;
  // The first pass covers nibbles 0 to 59 and each repeat 40 more. ADPCM output depends on all
  // earlier nibbles, so a repeat matches only if the signal and step index are put back to what
  // they were when nibble 20 was first reached.
  auto out = Render(*chip, end + 3 * loop);
  EXPECT_TRUE(chip->IsActive(0));
  int differing = 0;
  for (int k = 0; k < loop; ++k) {
    EXPECT_EQ(out.left[end + k], out.left[start + k]) << k;
    EXPECT_EQ(out.left[end + 2 * loop + k], out.left[start + k]) << k;
    differing += out.left[start + k] != out.left[start];
  }
  EXPECT_GT(differing, 0);  // the loop is not a constant

  // A loop count of 2 plays the loop twice and ends.
  chip->SetSample(0, Sample(0xFF, data, 10, 30, 2));
  chip->KeyOn(0);
  // The first pass counts as one of the two, so the voice lasts 60 + 40 = 100 frames. It ends at
  // the loop end, without playing bytes 30 to 39.
  Render(*chip, end + loop - 1);
  EXPECT_TRUE(chip->IsActive(0));
  Render(*chip, 1);
  EXPECT_FALSE(chip->IsActive(0));
}

TEST_F(X68Pcm, MpcmLoopPointsAreKeptInsideTheSample) {
  // Vectors sized exactly: reads past them show in the sanitizer builds.
  const std::vector<uint8_t> pcm8(8, 0x20);
  auto chip = MakeMpcm();
  chip->SetSample(0, Sample(2, pcm8, 50, 1000, 3));  // loop end past the data
  chip->KeyOn(0);
  Render(*chip, 8 * 3 + 4);
  EXPECT_FALSE(chip->IsActive(0));
  const std::vector<uint8_t> odd16(5, 0x20);  // two words and a byte
  chip->SetSample(1, Sample(1, odd16));
  chip->KeyOn(1);
  Render(*chip, 2);
  EXPECT_FALSE(chip->IsActive(1));
  // An empty vector may give a null data pointer, so key-on must end the voice without reading.
  chip->SetSample(2, Sample(2, {}));  // empty
  chip->KeyOn(2);
  EXPECT_EQ(Render(*chip, 2).left, std::vector<int32_t>(2, 0));
  EXPECT_FALSE(chip->IsActive(2));
}

TEST_F(X68Pcm, MpcmPanAndMute) {
  auto chip = MakeMpcm();
  const std::vector<uint8_t> pcm8(16, 0x10);
  chip->SetSample(0, Sample(2, pcm8, 0, 0, 0));
  chip->KeyOn(0);
  chip->SetPan(0, 1);
  const ssChannelInfo& c = *chip->GetChannelInfo(0);
  EXPECT_EQ(c.pan, 1);
  EXPECT_EQ(c.levels[0], 64);
  EXPECT_EQ(c.levels[1], 0);
  // The renders up to the mute check take 8 of the 16 samples, so the voice can't have run out by
  // itself when it is tested as active.
  auto out = Render(*chip, 2);
  EXPECT_EQ(out.left[0], (16 * 128) >> 3);  // volume 64: gain 128
  EXPECT_EQ(out.right[0], 0);
  chip->SetPan(0, 0);  // silent, the shown pan stays
  EXPECT_EQ(c.pan, 1);
  EXPECT_EQ(Render(*chip, 2).left, std::vector<int32_t>(2, 0));
  chip->SetPan(0, 7);  // ignored
  EXPECT_EQ(Render(*chip, 2).left, std::vector<int32_t>(2, 0));
  chip->SetPan(0, 3);
  EXPECT_EQ(c.pan, 10);
  EXPECT_EQ(c.levels[1], 64);
  // Muting silences the voice but leaves it active, and the cleared mask brings the sound back
  // without a new key-on.
  chip->SetMuteMask(1);
  EXPECT_EQ(Render(*chip, 2).right, std::vector<int32_t>(2, 0));
  EXPECT_TRUE(chip->IsActive(0));
  chip->SetMuteMask(0);
  EXPECT_EQ(Render(*chip, 1).right[0], (16 * 128) >> 3);
  chip->KeyOff(ssMPCM::kAllVoices);
  EXPECT_FALSE(chip->IsActive(0));
  EXPECT_EQ(c.status, 0x80);
}

}  // namespace
