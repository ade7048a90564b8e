/*
 * Drives the wave chip through register writes and checks the result two ways: with the getters,
 * and by measuring rendered audio with the sigtest helpers. Each test builds its own chip with
 * Make, so no register state carries over, though the output rate sits in the shared ssSoundTask
 * settings. The audio tests load a wave, set the frequency, then throw away a short render before
 * measuring, which keeps the start or a change out of the result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/snkwave.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint32_t kClock = 8000000;  // native rate 31,250 Hz
constexpr int kRate = 44100;

std::unique_ptr<ssSNKWave> Make(uint32_t clock = kClock, int rate = kRate) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
  auto chip = std::make_unique<ssSNKWave>();
  EXPECT_TRUE(chip->Init(clock, rate));
  return chip;
}

void SetFrequency(ssSNKWave& chip, int f) {
  // The 12-bit value is split six and six: 0x555 goes out as 0x54 in register 0 (bits 2-7) and
  // 0x15 in register 1. The chip therefore passes through a mixed frequency between the two
  // writes.
  chip.Write(0, uint8_t((f >> 6) << 2));
  chip.Write(1, uint8_t(f & 0x3F));
}

// A rising ramp over the first half; the mirrored second half falls back.
void Ramp(ssSNKWave& chip) {
  // Each register packs two 3-bit samples, the earlier one in bits 3-5, so the four writes store 0
  // to 7 in order.
  for (int k = 0; k < 4; ++k) chip.Write(2 + k, uint8_t(((2 * k) << 3) | (2 * k + 1)));
}

std::vector<double> Render(ssSNKWave& chip, unsigned frames) {
  // The fill value makes frames that Render leaves unwritten stand out as huge samples.
  std::vector<int32_t> buf(frames, 0x12345678);
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  return std::vector<double>(buf.begin(), buf.end());
}

TEST(SNKWave, WaveRegistersSetTheFirstHalfAndItsInvertedMirror) {
  auto chip = Make();
  // Both samples are 7, stored as 7 x 16 = 112; entry 15 - i holds the bitwise inverse of entry i,
  // hence -113.
  chip->Write(2, 0x3F);
  EXPECT_EQ(chip->GetWave(0), 112);
  EXPECT_EQ(chip->GetWave(1), 112);
  EXPECT_EQ(chip->GetWave(15), -113);
  EXPECT_EQ(chip->GetWave(14), -113);
  chip->Write(5, 0x0A);  // samples 1 and 2 at entries 6 and 7
  EXPECT_EQ(chip->GetWave(6), 16);
  EXPECT_EQ(chip->GetWave(7), 32);
  EXPECT_EQ(chip->GetWave(9), -17);
  EXPECT_EQ(chip->GetWave(8), -33);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0);  // the wave changes no view
}

TEST(SNKWave, ToneIsClockOverSixteenStepsOfTheFrequencyRemainder) {
  for (int f : {1024, 2048, 3000, 3500, 3800, 4000}) {
    auto chip = Make();
    Ramp(*chip);
    SetFrequency(*chip, f);
    EXPECT_EQ(chip->GetFrequency(), f);
    Render(*chip, 1024);
    const auto x = Render(*chip, 65536);
    // For 2048 this is 8000000 / (16 x 2048), about 244.1 Hz.
    const double hz = kClock / (16.0 * (4096 - f));
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, kRate), hz), 0.0, 5.0) << f;
    EXPECT_GT(sigtest::AcRms(x), 5000.0) << f;
  }
}

TEST(SNKWave, FrequencyLimitsOffAndSlowest) {
  // 4095 (both registers 0xFF) is the generator off.
  auto chip = Make();
  Ramp(*chip);
  SetFrequency(*chip, 2048);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  chip->GetChannelInfo(0)->status = 0x7F;
  chip->Write(0, 0xFF);
  // Register 1 still held 0, so the write before gave 4032, a sounding frequency; only this one
  // completes 4095.
  chip->Write(1, 0xFF);
  EXPECT_EQ(chip->GetFrequency(), 4095);
  EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);  // off; register 0 alone had keyed it
  Render(*chip, 64);
  // Zero peak-to-peak proves a constant output, whatever its level.
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 4096)), 0.0);

  // 0 shows a key-on and leaves the note; the wave steps every 4096 ticks.
  chip->Write(0, 0);
  // Planted after the write to register 0, which leaves frequency 63 for a moment, so only the
  // step to 0 is tested.
  chip->GetChannelInfo(0)->note = 33;
  chip->Write(1, 0);
  EXPECT_EQ(chip->GetFrequency(), 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(chip->GetChannelInfo(0)->note, 33);
  Render(*chip, 1024);
  const auto x = Render(*chip, 65536);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, kRate), kClock / (16.0 * 4096)), 0.0, 5.0);
}

TEST(SNKWave, ImageMirrorsRegistersModulo64) {
  auto chip = Make();
  EXPECT_EQ(chip->GetRegisterAreaSize(), 64);
  SetFrequency(*chip, 0x555);
  // 0x41 lands on image byte 1 without reaching the frequency.
  chip->Write(0x41, 0x2A);
  EXPECT_EQ(chip->GetFrequency(), 0x555);
  uint8_t image[64] = {};
  ASSERT_EQ(chip->DumpRegisters(image, 64, 0), 64);
  EXPECT_EQ(image[0x01], 0x2A);
  EXPECT_EQ(image[0x00], (0x555 >> 6) << 2);
  chip->Write(0x3F, 0x11);  // only the image
  EXPECT_EQ(chip->GetFrequency(), 0x555);
  // Only offsets 60-63 remain, so the count is cut to 4 and image[3] is register 0x3F.
  EXPECT_EQ(chip->DumpRegisters(image, 8, 60), 4);
  EXPECT_EQ(image[3], 0x11);
  EXPECT_EQ(chip->DumpRegisters(image, 8, 64), 0);
}

TEST(SNKWave, ViewShowsTheFrequencyRegisterAsANote) {
  // The note of (frequency x native rate) >> 20 Hz.
  struct Case {
    int f;
    uint8_t note;
  } cases[] = {{4000, 34}, {2048, 23}, {1000, 10}, {30, 0}};
  // 4000 gives 4000 x 31250 >> 20 = 119 Hz; 30 rounds down to 0 Hz, which shows note 0 but still a
  // key-on.
  for (const Case& c : cases) {
    auto chip = Make();
    SetFrequency(*chip, c.f);
    EXPECT_EQ(chip->GetChannelInfo(0)->note, c.note) << c.f;
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 255) << c.f;
  }
}

TEST(SNKWave, InitNamesTheChannelAndMutingSilences) {
  auto chip = Make();
  EXPECT_EQ(chip->GetName(), "SNKWave");
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "SNKWave");
  EXPECT_EQ(chip->GetChannelInfo(3), chip->GetChannelInfo(0));
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[0], 127);
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[1], 127);
  EXPECT_EQ(chip->GetChannelInfo(0)->decay, 0);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO32);
  EXPECT_EQ(chip->GetNativeRate(), kClock >> 8);
  Ramp(*chip);
  SetFrequency(*chip, 3000);
  chip->SetMuteMask(1);
  Render(*chip, 64);
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 4096)), 0.0);
  chip->SetMuteMask(0);
  Render(*chip, 64);
  EXPECT_GT(sigtest::PeakToPeak(Render(*chip, 4096)), 10000.0);
}

}  // namespace
