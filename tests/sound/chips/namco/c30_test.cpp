/*
 * Tests ssC30 from the outside, in the register layouts it can imitate: a test builds a chip over
 * a small wave RAM, writes registers, then checks getters, the channel record or rendered samples.
 * WaveRam and Make supply the usual setup. The expected samples rest on one scale: a 4-bit wave
 * step n at volume v gives (n - 8) x 16 x v, so step 0 at volume 15 is -1920. Tests that look for
 * status 255 write the frequency before the volume.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sound/chips/c30.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

using pcmtest::RenderStereo;

class C30 : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

// Sixteen waveforms; waveform 1 is one cycle of a sine in 4-bit steps.
std::vector<uint8_t> WaveRam() {
  // Step 8 is the middle of the scale, so the waveforms left at 0x88 are silent and a voice
  // reading the wrong one shows up as missing sound.
  std::vector<uint8_t> ram(256, 0x88);
  for (int step = 0; step < 32; ++step) {
    // Maps the sine onto 0..15: step 0 gives 7.5, which rounds to 8, step 8 gives 15 and step 24
    // gives 0.
    const int nibble = int(std::lround(7.5 + 7.5 * std::sin(2 * M_PI * step / 32.0)));
    uint8_t& b = ram[16 + step / 2];
    // The even step goes in the high nibble and the odd one in the low nibble, so step 3 is the
    // low half of byte 17.
    b = (step & 1) ? uint8_t((b & 0xF0) | nibble) : uint8_t((b & 0x0F) | nibble << 4);
  }
  return ram;
}

// Takes anything with data() and size(), so a plain vector and the guarded memory of the random
// test share one path.
template <class Memory>
std::unique_ptr<ssC30> Make(int type, uint32_t clock, const Memory& ram) {
  auto chip = std::make_unique<ssC30>(type);
  chip->Init(clock, pcmtest::kRate, ram.data(), ram.size());
  return chip;
}

TEST_F(C30, ChannelsByLayout) {
  auto ram = WaveRam();
  struct Case {
    int type;
    int channels;
    const char* last;
  } cases[] = {{ssC30::kC30Stereo, 8, "C30 #7"}, {ssC30::kC30Mono, 8, "C30 #7"},
               {ssC30::kC15, 8, "C15 #7"},       {ssC30::kWsg, 3, "WSG #2"},
               {ssC30::kWsgStereo, 8, "WSG #7"}, {9, 8, "??? #7"}};
  for (const Case& c : cases) {
    auto chip = Make(c.type, 96000, ram);
    EXPECT_EQ(chip->GetChannelCount(), c.channels);
    EXPECT_STREQ(chip->GetChannelInfo(c.channels - 1)->name, c.last);
    EXPECT_EQ(chip->GetChannelInfo(c.channels), nullptr);
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO16);
  }
  ssC30 fresh(ssC30::kC30Stereo);  // renders silence before Init
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int16_t>(fresh, 16).left));
}

// Each layout programs voice 0 with waveform 1, full volume and a
// frequency; the tone's pitch is increment x rate / 2^21 (32 steps of
// 65536), with increment = frequency x chip rate (x 2 on the WSG) / rate.
TEST_F(C30, TonePitchFollowsTheIncrement) {
  // The speed factor is 2 for the two WSG layouts. With an output rate of 44100, the C30 stereo
  // case gives 0x8000 / 2 = 0x4000 and the WSG case 0x2000 x 2 = 0x4000, so both sound the same
  // pitch.
  struct Case {
    const char* what;
    int type;
    uint32_t clock;
    uint32_t frequency;
    double speed;
    std::function<void(ssC30&, uint32_t)> program;
  } cases[] = {
      {"C30 mono", ssC30::kC30Mono, 44100, 0x4000, 1.0,
       [](ssC30& c, uint32_t f) {
         // The high nibble picks the waveform and the low bits carry the frequency from bit 16 up.
         c.Write(1, uint8_t(0x10 | (f >> 16)));
         c.Write(2, uint8_t(f >> 8));
         c.Write(3, uint8_t(f));
         c.Write(0, 0x0F);
       }},
      {"C30 stereo", ssC30::kC30Stereo, 44100, 0x8000, 1.0,  // runs at half the clock
       [](ssC30& c, uint32_t f) {
         c.Write(1, uint8_t(0x10 | (f >> 16)));
         c.Write(2, uint8_t(f >> 8));
         c.Write(3, uint8_t(f));
         c.Write(4, 0x0F);
         c.Write(0, 0x0F);
       }},
      {"C15", ssC30::kC15, 44100, 0x6000, 1.0,
       [](ssC30& c, uint32_t f) {
         c.WriteC15(6, uint8_t(0x10 | (f >> 16)));
         c.WriteC15(5, uint8_t(f >> 8));
         c.WriteC15(4, uint8_t(f));
         c.WriteC15(3, 0x0F);
       }},
      {"WSG", ssC30::kWsg, 44100, 0x2000, 2.0,
       [](ssC30& c, uint32_t f) {
         c.WriteWsg(0x05, 1);
         // Each register takes one nibble of the frequency, from bit 4 up. For 0x2000 the 2 comes
         // from f >> 12 at k = 2 and lands in register 0x13.
         for (int k = 0; k < 4; ++k) c.WriteWsg(0x11 + k, uint8_t(f >> (4 + 4 * k)));
         c.WriteWsg(0x10, uint8_t(f));
         c.WriteWsg(0x15, 0x0F);
       }},
      {"WSG stereo", ssC30::kWsgStereo, 44100, 0x3000, 2.0,
       [](ssC30& c, uint32_t f) {
         c.WriteWsgStereo(0, uint8_t(f));
         c.WriteWsgStereo(1, uint8_t(f >> 8));
         c.WriteWsgStereo(2, 0xF0);
         c.WriteWsgStereo(3, 0xFF);
         // The low nibble selects waveform 1. Bit 3 must stay clear, because it mutes the voice.
         c.WriteWsgStereo(0x23, 0xF1);
       }},
  };
  auto ram = WaveRam();
  constexpr size_t kN = 8192;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chip = Make(c.type, c.clock, ram);
    c.program(*chip, c.frequency);
    const uint32_t chip_rate = c.type == ssC30::kC30Stereo ? c.clock / 2 : c.clock;
    // Truncates rather than rounds, because the increment is compared for equality below.
    const uint32_t increment =
        uint32_t(std::trunc(double(c.frequency) * chip_rate * c.speed / pcmtest::kRate));
    EXPECT_EQ(chip->GetIncrement(0), increment);
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);

    auto out = RenderStereo<int16_t>(*chip, kN);
    std::vector<double> left(out.left.begin(), out.left.end());
    const auto mag = sigtest::Spectrum(left, kN);
    // Bin 0 is skipped: the wave's steps do not average to exactly 8, and that constant offset is
    // not the tone.
    size_t peak = 1;
    for (size_t i = 1; i < mag.size(); ++i)
      if (mag[i] > mag[peak]) peak = i;
    const double bin = double(pcmtest::kRate) / kN;
    // In bins this is increment x 8192 / 2^21 = increment / 256, so an increment of 0x4000 peaks
    // at bin 64.
    const double expected = increment * double(pcmtest::kRate) / double(1 << 21);
    EXPECT_NEAR(peak * bin, expected, 1.5 * bin);
    EXPECT_EQ(out.left, out.right);
  }
}

TEST_F(C30, RegisterFourSwitchesTheNextVoiceToNoise) {
  auto ram = WaveRam();
  auto chip = Make(ssC30::kC30Stereo, 96000, ram);
  // The switch wraps round: bit 7 of voice 7's register 4 controls voice 0.
  chip->Write(8 * 7 + 4, 0x80);
  EXPECT_TRUE(chip->IsNoise(0));
  EXPECT_FALSE(chip->IsNoise(7));
  chip->Write(4, 0x80);
  EXPECT_TRUE(chip->IsNoise(1));
  // The same register carries the right volume in its low nibble, so setting a volume without bit
  // 7 also turns the next voice's noise off. Voice 0 keeps its noise, since its switch sits with
  // voice 7.
  chip->Write(4, 0x0F);
  EXPECT_FALSE(chip->IsNoise(1));
  EXPECT_TRUE(chip->IsNoise(0));
}

TEST_F(C30, NoiseNeedsAFrequencyLowByte) {
  auto ram = WaveRam();
  auto chip = Make(ssC30::kC30Stereo, 96000, ram);
  chip->Write(8 * 7 + 4, 0x80);  // voice 0 plays noise
  chip->Write(0, 0x0F);
  chip->Write(4, 0x0F);
  // The low byte is still 0, so the noise register must stay at 1 and the output silent even
  // though the frequency is not zero.
  chip->Write(2, 0x01);  // frequency 0x100
  auto out = RenderStereo<int16_t>(*chip, 2000);
  EXPECT_TRUE(pcmtest::AllZero(out.left));
  EXPECT_EQ(chip->GetNoiseRegister(0), 1u);

  chip->Write(3, 0x10);  // frequency 0x110
  out = RenderStereo<int16_t>(*chip, 20000);
  int high = 0, low = 0;
  for (size_t i = 0; i < out.left.size(); ++i) {
    // Noise has just two levels, the top and bottom wave steps at volume 15: (15 - 8) x 16 and (0
    // - 8) x 16.
    ASSERT_TRUE(out.left[i] == 112 * 15 || out.left[i] == -128 * 15) << out.left[i];
    high += out.left[i] > 0;
    low += out.left[i] < 0;
  }
  // A loose bound, a tenth of the frames, shows that both levels occur without fixing the
  // sequence.
  EXPECT_GT(high, 2000);
  EXPECT_GT(low, 2000);
  EXPECT_NE(chip->GetNoiseRegister(0), 1u);

  // Muted noise keeps stepping.
  chip->SetMuteMask(1);
  const uint32_t reg = chip->GetNoiseRegister(0);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int16_t>(*chip, 2000).left));
  EXPECT_NE(chip->GetNoiseRegister(0), reg);
}

TEST_F(C30, VolumesAndRecordByLayout) {
  auto ram = WaveRam();
  // Mono: the right volume follows register 0, whatever register 4 holds.
  auto mono = Make(ssC30::kC30Mono, 96000, ram);
  // Register 4 is written both before and after register 0, so neither order may let it change the
  // mono right volume.
  mono->Write(4, 0x03);
  mono->Write(0, 0x0A);
  mono->Write(4, 0x05);
  EXPECT_EQ(mono->GetLeftVolume(0), 10);
  EXPECT_EQ(mono->GetRightVolume(0), 10);

  auto stereo = Make(ssC30::kC30Stereo, 96000, ram);
  stereo->Write(4, 0x03);
  stereo->Write(0, 0x0C);
  EXPECT_EQ(stereo->GetRightVolume(0), 3);
  // The reference stays in use over the writes below, so the chip must update this record in
  // place.
  const ssChannelInfo& c = *stereo->GetChannelInfo(0);
  EXPECT_EQ(c.pan, 1);  // 10 - (12 - 3) / 0.8 -> -9
  // Levels are volume x 8: 12 gives 96 and 3 gives 24.
  EXPECT_EQ(c.levels[0], 96);
  EXPECT_EQ(c.levels[1], 24);
  EXPECT_EQ(c.status, 0);  // no frequency yet
  stereo->Write(3, 0x01);
  // The volume is written again once a frequency is set, and the voice is then expected to count
  // as sounding.
  stereo->Write(0, 0x0C);
  EXPECT_EQ(c.status, 255);
  stereo->Write(0, 0x00);
  stereo->Write(4, 0x00);
  // Silencing clears the low seven bits and leaves the top bit set, which is why other checks mask
  // with 0x7F.
  EXPECT_EQ(c.status, 0x80);

  auto c15 = Make(ssC30::kC15, 96000, ram);
  // One C15 volume serves both sides, so 7 gives a level of 56 on each.
  c15->WriteC15(3, 0x07);
  EXPECT_EQ(c15->GetChannelInfo(0)->status, 0);
  c15->WriteC15(4, 0x20);
  c15->WriteC15(3, 0x07);
  EXPECT_EQ(c15->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(c15->GetChannelInfo(0)->levels[0], 56);
  EXPECT_EQ(c15->GetChannelInfo(0)->levels[1], 56);
  c15->WriteC15(4, 0x00);  // frequency 0
  EXPECT_EQ(c15->GetChannelInfo(0)->status & 0x7F, 0);
}

TEST_F(C30, WsgFrequencyNibbles) {
  auto ram = WaveRam();
  auto chip = Make(ssC30::kWsg, 44100, ram);
  // The high nibble 0xF must be ignored. The low nibbles 1, 2, 3, 4 land at bits 4, 8, 12 and 16,
  // which makes 0x43210.
  for (int k = 0; k < 4; ++k) chip->WriteWsg(0x11 + k, uint8_t(0xF0 | (k + 1)));
  EXPECT_EQ(chip->GetFrequency(0), 0x43210u);
  chip->WriteWsg(0x10, 0x05);  // bits 0-3 of voice 0 take effect at once
  EXPECT_EQ(chip->GetFrequency(0), 0x43215u);
  // The clock equals the output rate here, so just the WSG's factor of 2 remains.
  EXPECT_EQ(chip->GetIncrement(0), 2u * 0x43215u);
  chip->WriteWsg(0x16, 0x0A);  // voice 1 starts at bit 4
  EXPECT_EQ(chip->GetFrequency(1), 0xA0u);
  chip->WriteWsg(0x1F, 0x09);
  EXPECT_EQ(chip->GetLeftVolume(2), 9);
  chip->WriteWsg(0x20, 0x0F);  // past the WSG's registers
  EXPECT_EQ(chip->GetFrequency(0), 0x43215u);
}

TEST_F(C30, WsgStereoMuteBitSilencesTheVoice) {
  auto ram = WaveRam();
  auto chip = Make(ssC30::kWsgStereo, 44100, ram);
  const int v = 3;
  chip->WriteWsgStereo(4 * v, 0x00);
  chip->WriteWsgStereo(4 * v + 1, 0x20);
  chip->WriteWsgStereo(4 * v + 2, 0xF0);
  chip->WriteWsgStereo(4 * v + 3, 0xF7);
  // The right volume's 7 is the low nibble of 0xF7 written just before. This write completes the
  // voice from the second register bank, 0x20 above the first.
  chip->WriteWsgStereo(0x20 + 4 * v + 3, 0xF1);
  const ssChannelInfo& c = *chip->GetChannelInfo(v);
  EXPECT_EQ(chip->GetLeftVolume(v), 15);  // (15 + 15) / 2
  EXPECT_EQ(chip->GetRightVolume(v), 11);  // (7 + 15) / 2
  // 10 - (15 - 11) / 0.8 = 5, left of the centre value 10.
  EXPECT_EQ(c.pan, 5);
  EXPECT_EQ(c.levels[0], 120);
  EXPECT_EQ(c.status, 255);
  EXPECT_FALSE(pcmtest::AllZero(RenderStereo<int16_t>(*chip, 256).left));

  // 0xF9 differs from 0xF1 in bit 3 alone, so the zero volumes, the centred pan and the silence
  // all come from that bit.
  chip->WriteWsgStereo(0x20 + 4 * v + 3, 0xF9);
  EXPECT_EQ(chip->GetLeftVolume(v), 0);
  EXPECT_EQ(chip->GetRightVolume(v), 0);
  EXPECT_EQ(c.pan, 10);
  EXPECT_EQ(c.levels[0], 0);
  EXPECT_EQ(c.levels[1], 0);
  EXPECT_EQ(c.status & 0x7F, 0);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int16_t>(*chip, 256).left));
}

TEST_F(C30, MutedToneHoldsAndWaveformsStayInsideTheRam) {
  // A 16-byte wave RAM holds waveform 0 only: waveform 2 reads as zeros.
  std::vector<uint8_t> small(16, 0x8F);
  // Waveform 2 would start at byte 32. Its missing steps count as 0, the bottom of the scale, not
  // as silence. Wrapping into the 0x8F bytes would give 0 or 1680 instead of -1920.
  auto chip = Make(ssC30::kC30Mono, 44100, small);
  chip->Write(1, 0x20);
  chip->Write(2, 0x10);
  chip->Write(0, 0x0F);
  auto out = RenderStereo<int16_t>(*chip, 100);
  for (int32_t x : out.left) ASSERT_EQ(x, -128 * 15);

  chip->SetMuteMask(1);
  // A muted tone keeps its place, unlike muted noise, which steps on.
  const uint32_t counter = chip->GetCounter(0);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int16_t>(*chip, 100).left));
  EXPECT_EQ(chip->GetCounter(0), counter);
}

// Random writes in every layout, some past its end: the same program plays
// the same samples, within what the voices can reach, and the wave RAM it
// was given is read, never written.
TEST_F(C30, RandomProgramsRepeatStayInScaleAndLeaveTheWaveRamAlone) {
  for (int type : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(type);
    // 40 bytes hold waveforms 0 and 1 and half of waveform 2, so random selections often run past
    // the end.
    pcmtest::GuardedMemory ram(40, 0x5A);
    auto run = [&ram, type] {
      auto chip = Make(type, 96000, ram);
      return pcmtest::RandomProgram(*chip, 300, [&](std::mt19937& rng) {
        // Register and data are drawn in separate statements, which fixes the order of the two rng
        // calls. The range 0..127 reaches past the last register of the layouts.
        const int reg = int(rng() & 0x7F);
        const uint8_t data = uint8_t(rng());
        switch (type) {
          case ssC30::kC15: chip->WriteC15(reg, data); break;
          case ssC30::kWsg: chip->WriteWsg(reg, data); break;
          case ssC30::kWsgStereo: chip->WriteWsgStereo(reg, data); break;
          default: chip->Write(reg, data); break;
        }
      });
    };
    const pcmtest::RandomRun first = run(), second = run();
    EXPECT_EQ(first.hash, second.hash);
    // Two silent runs would also have equal hashes, so some sound is required.
    EXPECT_GT(first.peak, 0);
    // Each voice adds at most a 4-bit step of 16 at volume 15 a side.
    const int voices = type == ssC30::kWsg ? 3 : 8;
    EXPECT_LE(first.peak, voices * 128 * 15);
    EXPECT_TRUE(ram.Intact());
  }
}

}  // namespace
