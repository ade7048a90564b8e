/*
 * Drives ssQSound through its registers and checks the results against values worked out by hand,
 * stepping the DSP one sample at a time where timing matters and rendering at the output rate
 * where pitch and level matter. The fixture writes a DSP ROM archive into a temporary directory,
 * points the process-wide archive search there and builds the chip from it and a small sample ROM.
 * A fresh chip spends its first samples on an initialisation that clears the voices, so a test
 * settles the chip first and sets up its voices afterwards; writes made earlier are lost. Voices
 * then run through pan, delay lines and filters to the two outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "sound/chips/qsound.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/qsound_rom.h"
#include "tests/sound/chips/sample_player_util.h"
#include "tests/sound/chips/signal.h"

namespace {

using qsoundtest::WriteRegister;

using playertest::RenderSides;

constexpr uint32_t kClock = 4000000;  // DSP rate 24,096 Hz
// Both operands are integers, so the quotient is cut to exactly 24096, the value GetDspRate() is
// expected to return. Expected frequencies must use this figure and not 24096.39.
constexpr double kDspRate = kClock / 166;
constexpr int kSineStart = 0x1000;
constexpr int kSinePeriod = 64;
// Must stay within 127, because the samples are signed bytes.
constexpr int kSineAmplitude = 100;
constexpr int kFlatStart = 0x3000;  // 256 bytes of 0x40
constexpr int kAdpcmStart = 0x4000;
// Upsampling, the resampler's sinc at 0.95 of the DSP rate's Nyquist
// frequency passes a tone with a gain of 1 / 0.95.
constexpr double kResamplerGain = 1 / 0.95;

// A 64 KB image, exactly one bank, that is zero outside the test patterns. Negative sine values go
// in as two's complement bytes: -100 is stored as 0x9C. Tests that need other data change the
// fixture's copy before they call Make().
std::vector<uint8_t> SampleRom() {
  std::vector<uint8_t> rom(0x10000, 0);
  for (int i = 0; i < kSinePeriod; ++i)
    rom[kSineStart + i] = uint8_t(int8_t(std::lround(kSineAmplitude * std::sin(2 * M_PI * i / kSinePeriod))));
  for (int i = 0; i < 256; ++i) rom[kFlatStart + i] = 0x40;
  return rom;
}

// Three initialisation samples and the refresh of mode 1.
void Settle(ssQSound& chip) {
  // Afterwards the chip is in its normal state with the cycle counter at 0, which the tests that
  // count slots rely on. The status still reads 0 until one more sample has run.
  for (int i = 0; i < 4; ++i) chip.StepDsp();
}

// Voice v's bank sits in the first register of the block before its own.
void StartPcm(ssQSound& chip, int v, int start, int end, int loop, uint16_t rate, uint16_t volume,
              uint16_t pan = qsoundtest::kPanCentre) {
  // The modulo wraps voice 0 round to the last block: 8 x 15 = 0x78, while voice 2 gets 0x08. The
  // write must name bank 0 even though that is the default position of the test data, since
  // initialisation leaves the banks at 0x8000.
  WriteRegister(chip, 8 * ((v + 15) % 16), 0);
  WriteRegister(chip, 8 * v + 1, uint16_t(start));
  WriteRegister(chip, 8 * v + 3, 0);
  // The end is exclusive: a voice that reaches it goes back by the loop length, so start + length
  // with a loop of length repeats the whole range.
  WriteRegister(chip, 8 * v + 5, uint16_t(end));
  WriteRegister(chip, 8 * v + 4, uint16_t(loop));
  WriteRegister(chip, 0x80 + v, pan);
  WriteRegister(chip, 8 * v + 2, rate);
  // The volume goes last because a non-zero volume keys the voice on in the channel view, by which
  // time address, pan and rate should be in place.
  WriteRegister(chip, 8 * v + 6, volume);
}

// The loop length equals the period, so the voice goes from the last sample of the sine to its
// first without a jump and gives a steady tone.
void StartSine(ssQSound& chip, int v, uint16_t rate, uint16_t volume, uint16_t pan = qsoundtest::kPanCentre) {
  StartPcm(chip, v, kSineStart, kSineStart + kSinePeriod, kSinePeriod, rate, volume, pan);
}

// The search directories hold only the test's own "qsound" archive.
struct QSoundTest : ::testing::Test {
  TempDir tmp;
  std::vector<uint8_t> samples = SampleRom();

  // The search directories are set by a static call and outlive the fixture, so TearDown() has to
  // empty them again; otherwise a later test would search this test's directory.
  void SetUp() override {
    playertest::UseOutputRate();
    ssUnZip::SetSearchDirs({tmp.dir()});
  }
  void TearDown() override { ssUnZip::SetSearchDirs({}); }

  // The archive has to be written before Init(), which loads the DSP ROM from it. A non-fatal
  // EXPECT is used because the fatal ASSERT macros work only in functions returning void.
  std::unique_ptr<ssQSound> Make(const std::vector<uint8_t>& dsp = qsoundtest::DspRom()) {
    EXPECT_TRUE(qsoundtest::WriteDspArchive(tmp.dir(), dsp));
    auto chip = std::make_unique<ssQSound>();
    EXPECT_TRUE(chip->Init(kClock, playertest::kRate, samples.data(), samples.size()));
    return chip;
  }
};

TEST_F(QSoundTest, TestTableCarriesTheRealRomsCrc) {
  const auto rom = qsoundtest::DspRom();
  EXPECT_EQ(qsoundtest::Crc32(rom), 0xD6CF5EF5u);
  auto chip = Make(rom);
  EXPECT_EQ(chip->GetDspRomWord(qsoundtest::kPanLeftmost), qsoundtest::DryLeft(0));
  // The step table is indexed by a signed nibble, -8 to 7, so its label points at the middle and
  // entries lie on both sides. Both extremes hold 153, the largest change of step size these tests
  // use.
  EXPECT_EQ(chip->GetDspRomWord(ssQSound::kAdpcmStepTable + 7), 153);
  EXPECT_EQ(chip->GetDspRomWord(ssQSound::kAdpcmStepTable - 8), 153);
  EXPECT_EQ(chip->GetDspRate(), 24096.0);
  EXPECT_EQ(chip->GetName(), "QSound");
  EXPECT_STREQ(chip->GetChannelInfo(15)->name, "QSOUND #15");
  // The channel view covers the 16 PCM voices, 0 to 15. The ADPCM voices have outputs from index
  // 16 on but no channel info.
  EXPECT_EQ(chip->GetChannelInfo(16), nullptr);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
}

// Without the real ROM every table would be zero and the chip silent: a
// missing archive, a missing member, another file under the ROM's name and a
// short ROM each fail Init with what a user reads.
TEST_F(QSoundTest, WithoutTheRightDspRomInitFailsWithItsReason) {
  {
    // This block runs while the temporary directory is still empty, so the archive itself cannot
    // be opened. It must stay ahead of the loop that writes one.
    ssQSound chip;
    EXPECT_FALSE(chip.Init(kClock, playertest::kRate, samples.data(), samples.size()));
    EXPECT_EQ(chip.LoadError(), "File open error: qsound.zip");
  }
  auto other = qsoundtest::DspRom();
  // Changing a single word keeps the size right, so the checksum is what gives the ROM away.
  qsoundtest::SetWord(other, 0x200, 1);
  ASSERT_NE(qsoundtest::Crc32(other), ssQSound::kDspRomCrc);
  char wrong[96];
  std::snprintf(wrong, sizeof wrong, "Invalid file format: dl-1425.bin (CRC-32 %08X, not D6CF5EF5)",
                static_cast<unsigned>(qsoundtest::Crc32(other)));
  struct Case {
    const char* member;
    std::vector<uint8_t> data;
    // Both cases carry the altered data. The first reports the missing member and not the
    // checksum, which shows that the name is looked up first.
    std::string error;
  } cases[] = {{"other.bin", other, "Archive not found: dl-1425.bin"}, {"dl-1425.bin", other, wrong}};
  for (const Case& c : cases) {
    ASSERT_TRUE(qsoundtest::WriteDspArchive(tmp.dir(), c.data, c.member));
    ssQSound chip;
    EXPECT_FALSE(chip.Init(kClock, playertest::kRate, samples.data(), samples.size())) << c.member;
    EXPECT_EQ(chip.LoadError(), c.error);
  }
}

TEST_F(QSoundTest, StartsWithThreeInitialisationSamplesAndARefresh) {
  auto chip = Make();
  EXPECT_EQ(chip->GetState(), 0);
  chip->StepDsp();
  // The first sample clears the voices and sets up mode 1.
  EXPECT_EQ(chip->GetStateCounter(), 1u);
  EXPECT_EQ(chip->GetNextState(), ssQSound::kRefresh1);
  // 0x120 is the centre: 16 steps from the leftmost 0x110 and 16 from the rightmost 0x130.
  for (int v = 0; v < ssQSound::kVoices; ++v) EXPECT_EQ(chip->GetPan(v), 0x120) << v;
  EXPECT_EQ(chip->GetPcm(3).bank, 0x8000);
  EXPECT_EQ(chip->GetAdpcm(2).bank, 0x8000);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kDryLeft).delay, 46);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kDryRight).delay, 48);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kWetLeft).delay, 0);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kWetRight).volume, 0x3FFF);
  // The two filter tables lie 95 words apart, the number of taps a wet filter has in this mode.
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetLeft).table, 0xD53 + 95);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetRight).table, 0xD53 + 190);
  EXPECT_EQ(chip->GetEcho().end, 0x554 + 6);
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), 0);
  EXPECT_EQ(chip->GetStateCounter(), 2u);
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kRefresh1);
  // Initialisation sets only the table addresses. The coefficients are loaded by the refresh
  // sample that follows, so the tap count goes from 0 to 95 across the next step.
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetLeft).taps, 0);
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kNormal1);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetLeft).taps, 95);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetRight).coefficient[94], qsoundtest::kUnity);
  EXPECT_EQ(chip->GetFilter(ssQSound::kDryLeft).taps, 0);
  EXPECT_EQ(chip->ReadStatus(), 0);
  chip->StepDsp();
  // Ready appears with the first normal sample, not at the end of the refresh.
  EXPECT_EQ(chip->ReadStatus(), 0x80);
  EXPECT_EQ(chip->GetStateCounter(), 1u);
}

TEST_F(QSoundTest, RegisterWriteThroughTheLatchKeysTheVoiceAndClearsReady) {
  auto chip = Make();
  Settle(*chip);
  chip->StepDsp();
  ASSERT_EQ(chip->ReadStatus(), 0x80);
  chip->Write(0, 0x12);
  chip->Write(1, 0x34);
  // Ports 0 and 1 fill the high and low byte of a latch. Nothing reaches a register until port 2
  // gives its number, which also clears ready until the next DSP sample.
  EXPECT_EQ(chip->GetPcm(0).volume, 0);
  chip->Write(2, 0x06);
  EXPECT_EQ(chip->GetPcm(0).volume, 0x1234);
  EXPECT_EQ(chip->ReadStatus(), 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  uint8_t image[4];
  // The dump counts in bytes, two to a register with the high byte first, so register 6 starts at
  // offset 12. The image is 512 bytes long: a read of 4 from 510 is cut to 2, and one from 512
  // returns 0.
  ASSERT_EQ(chip->DumpRegisters(image, 2, 12), 2);  // voice 0, slot 6
  EXPECT_EQ(image[0], 0x12);
  EXPECT_EQ(image[1], 0x34);
  EXPECT_EQ(chip->DumpRegisters(image, 4, 510), 2);
  EXPECT_EQ(chip->DumpRegisters(image, 4, 512), 0);
  chip->StepDsp();
  EXPECT_EQ(chip->ReadStatus(), 0x80);

  // The first register of a block is the next voice's bank; port 3 does
  // nothing.
  WriteRegister(*chip, 0x00, 0x0005);
  WriteRegister(*chip, 0x78, 0x0007);
  EXPECT_EQ(chip->GetPcm(1).bank, 5);
  EXPECT_EQ(chip->GetPcm(0).bank, 7);
  chip->Write(3, 0x01);
  EXPECT_EQ(chip->GetPcm(0).address, 0);
  chip->Write(2, 0x01);
  EXPECT_EQ(chip->GetPcm(0).address, 0x0007);  // the latch still holds the last value

  // Volume 0 keys the voice off; a later non-zero volume keys it on again.
  WriteRegister(*chip, 0x06, 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  // Clearing the status by hand leaves no trace of the key-off, so the 255 below can come only
  // from the new key-on.
  chip->GetChannelInfo(0)->status = 0;
  WriteRegister(*chip, 0x06, 0x0800);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
}

TEST_F(QSoundTest, ViewShowsRateAsNoteAndVolumeThroughThePan) {
  auto chip = Make();
  Settle(*chip);
  struct NoteCase {
    uint16_t rate;
    uint8_t note;
  } notes[] = {{3440, 57}, {6880, 69}, {1720, 45}, {7, 0}};
  // Doubling the rate raises the note by 12: 1720, 3440 and 6880 give 45, 57 and 69. A rate of 7
  // would fall about 50 below zero and is shown as 0.
  for (const NoteCase& c : notes) {
    WriteRegister(*chip, 0x22, c.rate);  // voice 4
    EXPECT_EQ(chip->GetChannelInfo(4)->note, c.note) << c.rate;
  }
  // Levels: 3 x trunc(volume x (32 - c) x 127 / 262112) on the left and
  // 3 x trunc(volume x c x 127 / 262112) on the right, c = pan - 16.
  struct LevelCase {
    uint16_t pan;
    uint8_t shown_pan, left, right;
  } levels[] = {{0x120, 10, 45, 45}, {0x110, 1, 93, 0}, {0x130, 19, 0, 93}, {0x118, 5, 69, 21},
                {0x100, 1, 127, 0}};
  // With volume 0x0800 and pan 0x118, c is 8: the left is 3 x trunc(23.8) = 69 and the right 3 x
  // trunc(7.9) = 21. Pan 0x100 lies left of the range, so c is -16: the left comes to 3 x 47 = 141
  // and is held at 127, and the right would be negative and is held at 0.
  for (const LevelCase& c : levels) {
    // The volume goes to 0 first so that the write after the pan is a fresh key-on with the new
    // position.
    WriteRegister(*chip, 0x26, 0);
    WriteRegister(*chip, 0x84, c.pan);
    WriteRegister(*chip, 0x26, 0x0800);
    const ssChannelInfo* info = chip->GetChannelInfo(4);
    EXPECT_EQ(info->pan, c.shown_pan) << std::hex << c.pan;
    EXPECT_EQ(info->levels[0], c.left) << std::hex << c.pan;
    EXPECT_EQ(info->levels[1], c.right) << std::hex << c.pan;
  }
  // A rate of 0 keys the voice off.
  WriteRegister(*chip, 0x22, 0);
  EXPECT_EQ(chip->GetChannelInfo(4)->status & 0x7F, 0);
}

TEST_F(QSoundTest, PcmVoicePlaysRateOver4096SamplesPerDspSampleThroughThePanLaw) {
  struct Case {
    uint16_t rate;
    int pan_c;
  } cases[] = {{0x1000, 16}, {0x0800, 0}, {0x1800, 24}, {0x0C00, 32}};
  for (const Case& c : cases) {
    auto chip = Make();
    Settle(*chip);
    StartSine(*chip, 2, c.rate, 0x1000, uint16_t(qsoundtest::kPanLeftmost + c.pan_c));
    // The first 4096 frames are thrown away so that the start of the voice, the delay lines and
    // the resampler do not disturb the measurement.
    RenderSides(*chip, 4096);
    const auto out = RenderSides(*chip, 65536);
    const double hz = c.rate / 4096.0 * kDspRate / kSinePeriod;
    // Amplitude: sample x 256 x volume / 16384 times the pan law.
    const double full = kSineAmplitude * 256.0 * 0x1000 / 16384.0 * kResamplerGain;
    const double left = full * std::cos(c.pan_c * M_PI / 64), right = full * std::sin(c.pan_c * M_PI / 64);
    // At the ends of the pan range one side is silent and has no peak to find, so the pitch is
    // taken from the louder side. For the same reason the level tolerance is 1% of the full
    // amplitude and not of the side's own.
    const auto& loud = left >= right ? out.left : out.right;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(loud, playertest::kRate), hz), 0.0, 3.0) << c.rate;
    EXPECT_NEAR(sigtest::ToneAmplitude(out.left, playertest::kRate, hz), left, 0.01 * full) << c.rate;
    EXPECT_NEAR(sigtest::ToneAmplitude(out.right, playertest::kRate, hz), right, 0.01 * full) << c.rate;
  }
}

TEST_F(QSoundTest, DryLinesDelayTheLeftBy46AndTheRightBy48Samples) {
  auto chip = Make();
  Settle(*chip);
  // The first normal sample reads its lines before it places their read
  // positions; start the voice once they stand.
  for (int i = 0; i < 6; ++i) chip->StepDsp();
  StartPcm(*chip, 0, kFlatStart, kFlatStart + 256, 256, 0x1000, 0x1000);
  int first_voice = -1, first_left = -1, first_right = -1;
  for (int i = 0; i < 100; ++i) {
    chip->StepDsp();
    if (first_voice < 0 && chip->GetVoiceOutput(0) != 0) first_voice = i;
    if (first_left < 0 && chip->GetOutput(0) != 0) first_left = i;
    if (first_right < 0 && chip->GetOutput(1) != 0) first_right = i;
  }
  // The voice sounds in its first step, so the indices of the first non-zero outputs are the line
  // delays themselves. The flat sample makes that moment sharp, as its first value is already at
  // full level.
  ASSERT_EQ(first_voice, 0);
  EXPECT_EQ(first_left, 46);
  EXPECT_EQ(first_right, 48);
  // 0x40 x 256 x 0x1000 / 16384 times cos 45 degrees.
  EXPECT_NEAR(chip->GetOutput(0), 4096 * std::cos(M_PI / 4), 2);
  EXPECT_NEAR(chip->GetOutput(1), 4096 * std::sin(M_PI / 4), 2);
}

TEST_F(QSoundTest, NextStateSwitchesToMode2AfterTheRunningCycle) {
  auto chip = Make();
  Settle(*chip);
  chip->StepDsp();
  chip->StepDsp();
  // This register only names the state to enter next. The counter stands at 2 here, and the switch
  // waits until all six samples of the cycle have run: three more steps bring it to 5, and the
  // fourth changes the state.
  WriteRegister(*chip, 0xE3, ssQSound::kInit2);
  for (int i = 0; i < 3; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kNormal1);
  EXPECT_EQ(chip->GetStateCounter(), 5u);
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kInit2);
  chip->StepDsp();
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kWetLeft).delay, 1);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kDryLeft).delay, 0);
  EXPECT_EQ(chip->GetDelayLine(ssQSound::kDryRight).delay, 0);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetLeft).table, 0xF73);
  EXPECT_EQ(chip->GetFilter(ssQSound::kDryLeft).table, 0xF73);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetRight).table, 0xFA4);
  EXPECT_EQ(chip->GetFilter(ssQSound::kDryRight).table, 0xFA4);
  EXPECT_EQ(chip->GetEcho().end, 0x53C + 6);
  chip->StepDsp();
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kRefresh2);
  chip->StepDsp();
  EXPECT_EQ(chip->GetState(), ssQSound::kNormal2);
  EXPECT_EQ(chip->GetFilter(ssQSound::kWetLeft).taps, 45);
  EXPECT_EQ(chip->GetFilter(ssQSound::kDryRight).taps, 44);
  EXPECT_EQ(chip->GetFilter(ssQSound::kDryLeft).coefficient[43], qsoundtest::kUnity);

  // Mode 2 plays through the dry filters, whose lines have no delay.
  StartPcm(*chip, 0, kFlatStart, kFlatStart + 256, 256, 0x1000, 0x1000, qsoundtest::kPanLeftmost);
  chip->StepDsp();
  // The full level, 0x40 x 256 x 0x1000 / 16384 = 4096, is there in the voice's first step, since
  // neither the lines nor the unity coefficient hold the sample back. Fully left, the pan law
  // gives 1 on the left and 0 on the right.
  EXPECT_EQ(chip->GetOutput(0), 4096);
  EXPECT_EQ(chip->GetOutput(1), 0);
  StartSine(*chip, 0, 0x1000, 0x1000, qsoundtest::kPanLeftmost);
  RenderSides(*chip, 2048);
  const auto out = RenderSides(*chip, 65536);
  const double hz = kDspRate / kSinePeriod;
  EXPECT_NEAR(sigtest::ToneAmplitude(out.left, playertest::kRate, hz), 6400 * kResamplerGain, 64);
  EXPECT_LT(sigtest::ToneAmplitude(out.right, playertest::kRate, hz), 10);
}

TEST_F(QSoundTest, MutedVoiceKeepsItsAddressAndPhase) {
  auto chip = Make();
  Settle(*chip);
  StartSine(*chip, 5, 0x0480, 0x1000);
  for (int i = 0; i < 10; ++i) chip->StepDsp();
  const uint16_t address = chip->GetPcm(5).address, phase = chip->GetPcm(5).phase;
  // Ten steps of 0x480 make 0x2D00 in 4096ths of a sample, so the address has moved on by 2 and
  // the fraction is 0xD00. This guards against a voice that never ran passing the checks for a
  // frozen one.
  EXPECT_NE(address, kSineStart);
  chip->SetMuteMask(1u << 5);
  for (int i = 0; i < 50; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetPcm(5).address, address);
  EXPECT_EQ(chip->GetPcm(5).phase, phase);
  EXPECT_EQ(chip->GetVoiceOutput(5), 0);
  chip->SetMuteMask(0);
  chip->StepDsp();
  // 16.12 position + 0x480: one sample and 0x480 >> ... of the phase.
  const int32_t before = (address << 12) | (phase >> 4);
  // The step has to carry: 0xD00 + 0x480 = 0x1180, so the address goes up by one and 0x180
  // remains. Joining address and fraction into one number covers that case.
  const int32_t after = (chip->GetPcm(5).address << 12) | (chip->GetPcm(5).phase >> 4);
  EXPECT_EQ(after - before, 0x480);
}

TEST_F(QSoundTest, VoiceLoopsBackByTheLoopLengthAtTheEnd) {
  auto chip = Make();
  Settle(*chip);
  // From 0x1000 at one sample per DSP sample, ending at 0x1010 with a loop
  // of 4: 0x100F is followed by 0x100C.
  StartPcm(*chip, 1, 0x1000, 0x1010, 4, 0x1000, 0x1000);
  std::vector<int> addresses;
  for (int i = 0; i < 20; ++i) {
    // The address is noted before the step, so entry i is the position after i steps. After 16
    // steps it would be 0x1010, the end, and becomes 0x1010 - 4 = 0x100C.
    addresses.push_back(chip->GetPcm(1).address);
    chip->StepDsp();
  }
  EXPECT_EQ(addresses[15], 0x100F);
  EXPECT_EQ(addresses[16], 0x100C);
  EXPECT_EQ(addresses[19], 0x100F);
  // Reads past the sample ROM play 0.
  WriteRegister(*chip, 0x00, 0x0001);  // voice 1 to bank 1, past the 64 KB image
  for (int i = 0; i < 3; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetVoiceOutput(1), 0);
}

TEST_F(QSoundTest, AdpcmVoiceDecodesANibblePerCycleSlot) {
  // The high nibble is decoded first and nibbles are signed, so these two bytes give 7, 0, -7 and
  // -1. The bytes must be in place before Make() hands the ROM to the chip.
  samples[kAdpcmStart] = 0x70;  // step 7, then step 0
  samples[kAdpcmStart + 1] = 0x9F;
  auto chip = Make();
  Settle(*chip);
  WriteRegister(*chip, 0xCA, kAdpcmStart);
  WriteRegister(*chip, 0xCB, kAdpcmStart + 2);
  WriteRegister(*chip, 0xCC, 0);
  WriteRegister(*chip, 0xCD, 0x7FFF);
  WriteRegister(*chip, 0xD6, 1);
  // The slots belong to fixed samples of the six-sample cycle, so the step counts below hold only
  // from counter 0. Voice 0 decodes one nibble there and has finished its second by the end of
  // counter 3.
  ASSERT_EQ(chip->GetStateCounter(), 0u);
  chip->StepDsp();
  // Step 7: delta ((1 + 14) x 10) >> 1 = 75; step size 153 x 10 >> 6 = 23;
  // output 75 x 0x7FFF >> 16.
  EXPECT_EQ(chip->GetAdpcm(0).key, 0);
  EXPECT_EQ(chip->GetAdpcm(0).step_size, 23);
  EXPECT_EQ(chip->GetVoiceOutput(16), 37);
  for (int i = 0; i < 3; ++i) chip->StepDsp();
  // Step 0 from 37: delta -(23 >> 1) = -11; step size 57 x 23 >> 6 = 20.
  EXPECT_EQ(chip->GetAdpcm(0).address, kAdpcmStart + 1);
  EXPECT_EQ(chip->GetAdpcm(0).step_size, 20);
  // Decoding goes on from the last output after volume and not from the unscaled value. That
  // output was 37, so 37 - 11 = 26, which the volume turns into 12; the next nibble starts from
  // that 12.
  EXPECT_EQ(chip->GetVoiceOutput(16), (26 * 0x7FFF) >> 16);
  for (int i = 0; i < 2; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetVoiceOutput(17), 0);  // voices 1 and 2 stay silent
  // Next cycle: byte 0x9F, step -7: delta -((1 + 14) x 20 >> 1) = -150.
  chip->StepDsp();
  // The shift rounds down, so -138 comes out as -69 and not -68.
  EXPECT_EQ(chip->GetVoiceOutput(16), ((12 - 150) * 0x7FFF) >> 16);
  for (int i = 0; i < 3; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetAdpcm(0).address, kAdpcmStart + 2);
  // At the end address the volume drops to 0.
  for (int i = 0; i < 3; ++i) chip->StepDsp();
  EXPECT_EQ(chip->GetAdpcm(0).current_volume, 0);
  EXPECT_EQ(chip->GetVoiceOutput(16), 0);
}

TEST_F(QSoundTest, EchoEndBelowTheBaseUsesEntryZeroOnly) {
  struct Case {
    uint16_t end;
    int length;
  } cases[] = {{0x500, 0}, {0x554, 0}, {0x554 + 8, 8}, {0x554 + 2000, 1024}};
  for (const Case& c : cases) {
    auto chip = Make();
    Settle(*chip);
    StartPcm(*chip, 0, kFlatStart, kFlatStart + 256, 256, 0x1000, 0x1000);
    WriteRegister(*chip, 0xBA, 0x4000);  // echo level of voice 0
    WriteRegister(*chip, 0x93, 0x2000);  // feedback
    // This has to follow Settle(), because the initialisation sets an end of its own, 6 past the
    // base.
    WriteRegister(*chip, 0xD9, c.end);
    for (int i = 0; i < 40; ++i) chip->StepDsp();
    const ssQSound::Echo& echo = chip->GetEcho();
    EXPECT_EQ(echo.length, c.length) << c.end;
    EXPECT_NE(echo.line[0], 0) << c.end;
    int written = 0;
    for (int e = 0; e < ssQSound::kEchoSize; ++e) written += echo.line[e] != 0;
    // The flat voice puts a non-zero value into one entry per step. In 40 steps a length of 8
    // wraps and fills 8 entries, a length of 1024 fills 40, and a length of 0 keeps rewriting
    // entry 0.
    EXPECT_EQ(written, std::max(1, std::min(c.length, 40))) << c.end;
    if (c.length == 0) {
      EXPECT_EQ(echo.position, 0) << c.end;
    }
  }
}

TEST_F(QSoundTest, UnmappedRegistersChangeNothing) {
  auto a = Make();
  auto b = Make();
  for (ssQSound* chip : {a.get(), b.get()}) {
    Settle(*chip);
    // Two voices with different rates and pans sound on both chips, so a stray write that touched
    // a voice or the mix would show in the comparison.
    StartSine(*chip, 0, 0x1000, 0x1000, 0x118);
    StartSine(*chip, 9, 0x0C00, 0x0800, 0x128);
  }
  std::vector<int> regs = {0x07};
  // The range stops just short of mapped registers on both sides: 0x93 is the echo feedback and
  // 0xBA the echo level of voice 0.
  for (int r = 0x94; r <= 0xB9; ++r) regs.push_back(r);
  for (int r : regs) WriteRegister(*b, r, 0xFFFF);
  const auto x = RenderSides(*a, 4096), y = RenderSides(*b, 4096);
  EXPECT_EQ(x.left, y.left);
  EXPECT_EQ(x.right, y.right);
  for (int v = 0; v < ssQSound::kPcmVoices; ++v) {
    EXPECT_EQ(a->GetPcm(v).address, b->GetPcm(v).address) << v;
    EXPECT_EQ(a->GetPcm(v).echo, b->GetPcm(v).echo) << v;
  }
  EXPECT_EQ(a->GetEcho().feedback, b->GetEcho().feedback);
  EXPECT_EQ(a->GetEcho().end, b->GetEcho().end);
}

TEST_F(QSoundTest, OneFramePerCallRendersTheSameAsABlock) {
  auto a = Make();
  auto b = Make();
  for (ssQSound* chip : {a.get(), b.get()}) StartSine(*chip, 3, 0x1000, 0x1000);
  // Settle through Render: the voice written before the first DSP sample
  // is cleared by the initialisation, so write it again afterwards.
  RenderSides(*a, 8);
  RenderSides(*b, 8);
  for (ssQSound* chip : {a.get(), b.get()}) StartSine(*chip, 3, 0x1000, 0x1000);
  // The second chip gets the same 3000 frames in 3000 calls. The outputs must be exactly equal, so
  // the position between DSP and output samples and the resampler history have to carry over from
  // call to call.
  const auto block = RenderSides(*a, 3000);
  std::vector<double> left, right;
  for (int i = 0; i < 3000; ++i) {
    const auto one = RenderSides(*b, 1);
    left.push_back(one.left[0]);
    right.push_back(one.right[0]);
  }
  EXPECT_EQ(block.left, left);
  EXPECT_EQ(block.right, right);
  // Two silent chips would also compare equal. The centred sine should have an amplitude of about
  // 6737 x cos 45 degrees = 4764, or 3369 RMS, well above this limit.
  EXPECT_GT(sigtest::AcRms(left), 1000.0);
}

}  // namespace
