/*
 * Checks the OPL4 chip class from two sides: through the sound task's driver and mixer, and by
 * calling Init, Write and Render on a chip directly. Both paths share a small synthetic wave ROM
 * whose waveforms have known periods, so pitch, sample values and muting can be predicted by
 * arithmetic. Most tests follow one order: build the ROM, initialise a chip on it, enable the OPL4
 * registers, key a slot, then render or read the channel records. The enable has to precede the
 * wavetable writes that should take effect. The fixture destroys the sound task around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classic/sound/ymf262.h"
#include "classic/sound/ymf278b.h"
#include "sound/fm/ymf262.h"
#include "sound/fm/ymf278b.h"
#include "tests/classic/sound/ymf278b/wave_rom.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ymf262/opl3_fixture.h"

using namespace opl3test;
using opl4test::WaveRom;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Wave 0: a 16-bit sine of `period` samples looping forever at 0x1000;
// wave 1: an 8-bit square, wave 2: a 12-bit one, each of 8 samples per period.
WaveRom SineRom(int period = 100) {
  WaveRom rom(0x40000);
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, uint16_t(period), 0, 0, 0});
  for (int n = 0; n < period; ++n) rom.Sample16(0x1000, uint32_t(n), int16_t(std::lround(20000 * std::sin(2 * kPi * n / period))));
  // Headers are 12 bytes long, so wave w has its header at 12 x w: wave 1 at 12, wave 2 at 24.
  rom.Header(12, {YMF278B_FORMAT_8BIT, 0x8000, 0, 8, 0, 0, 0});
  rom.Put(0x8000, {0x50, 0x50, 0x50, 0x50, 0xB0, 0xB0, 0xB0, 0xB0});
  rom.Header(24, {YMF278B_FORMAT_12BIT, 0x9000, 0, 8, 0, 0, 0});
  // Three bytes pack two 12-bit samples, the outer bytes holding the high eight bits and the
  // middle one both low nibbles. The 12 bytes are thus eight samples: four of 0x500, then four of
  // 0xB00.
  rom.Put(0x9000, {0x50, 0x00, 0x50, 0x50, 0x00, 0x50, 0xB0, 0x00, 0xB0, 0xB0, 0x00, 0xB0});
  return rom;
}

// Ports 4 and 5: a wavetable register.
void Pcm(ssYMF278B& chip, int reg, int v) {
  chip.Write(4, reg);
  chip.Write(5, v);
}

// The OPL4 enable: FM high-bank register 5 with NEW and NEW2.
void EnableOpl4(ssYMF278B& chip) {
  chip.Write(2, 0x05);
  chip.Write(3, 0x03);
}

// Slot s plays wave w at octave o, F-number f.
void PlayWave(ssYMF278B& chip, int s, int w, int octave, int f) {
  // The F-number is split over two registers: its low seven bits sit here above bit 8 of the wave
  // number, and its top three go below the octave. For f = 512 this register gets 0 from it and
  // the next one gets 4. The wave's low byte is written after its bit 8 is in place, and the
  // key-on comes last, when pitch, wave and level are set.
  Pcm(chip, 0x20 + s, ((f & 0x7F) << 1) | ((w >> 8) & 1));
  Pcm(chip, 0x38 + s, ((octave & 0x0F) << 4) | (f >> 7));
  Pcm(chip, 0x08 + s, w & 0xFF);
  Pcm(chip, 0x50 + s, 0);
  Pcm(chip, 0x68 + s, 0x80);
}

struct Outputs {
  std::vector<int32_t> left, right, fm;
};
Outputs RenderAll(ssYMF278B& chip, unsigned frames) {
  // The buffers start at an unlikely value instead of zero, so a frame that Render leaves
  // unwritten can be told from silence. The FM buffer is twice as long because it holds
  // interleaved stereo.
  Outputs o{std::vector<int32_t>(frames, 0x1234567), std::vector<int32_t>(frames, 0x1234567),
            std::vector<int32_t>(2 * size_t(frames), 0x1234567)};
  void* out[3] = {o.left.data(), o.right.data(), o.fm.data()};
  chip.Render(out, frames, 3);
  return o;
}

// A driver whose Open makes an OPL4 on the sine ROM at the standard clock.
ChipDriver<ssYMF278B>* StartOpl4(int rate = kRate) {
  // Static storage keeps the ROM bytes alive after this function returns. Each call replaces them,
  // so a chip still reading the previous bytes must be gone before the next call.
  static WaveRom rom;
  rom = SineRom();
  return StartDriver<ssYMF278B>([rate] {
    auto* chip = new ssYMF278B(kTimerA, kTimerB);
    chip->Init(kOpl4Clock, rate, rom.bytes.data(), uint32_t(rom.bytes.size()));
    return chip;
  });
}

struct Ymf278bChip : ::testing::Test {
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    UseOutputRate();
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }
  // The chip is given a pointer into the caller's ROM, so declare the ROM before the chip: it is
  // then destroyed after it.
  std::unique_ptr<ssYMF278B> Make(WaveRom& rom) {
    auto chip = std::make_unique<ssYMF278B>(kTimerA, kTimerB);
    EXPECT_TRUE(chip->Init(kOpl4Clock, kRate, rom.bytes.data(), uint32_t(rom.bytes.size())));
    return chip;
  }
};

// ---- through the sound task --------------------------------------------------------------

TEST_F(Ymf278bChip, WaveSamplePlaysAtTheChipRateThroughTheMixer) {
  // Octave 1, F-number 0: one sample per chip sample at 44,100 Hz, so a
  // 100-sample period is 441 Hz whatever the output rate.
  for (int rate : {44100, 48000}) {
    // SetUp covers only the first rate; the second needs a fresh task too. The driver pointer of
    // the previous pass must not be used after this.
    ssSoundTask::DestroyInstance();
    UseOutputRate(rate);
    auto* d = StartOpl4(rate);
    ASSERT_NE(d, nullptr);
    ssYMF278B& chip = *d->chip;
    EnableOpl4(chip);
    PlayWave(chip, 7, 0, 1, 0);
    EXPECT_EQ(chip.GetChannelInfo(7)->status, 255);
    const Stereo s = Mix(65536);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(s.left, rate), 441.0), 0.0, 5.0) << rate;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(s.right, rate), 441.0), 0.0, 5.0) << rate;
    EXPECT_GT(sigtest::PeakToPeak(s.left), 1000.0);
    // Muting the channel silences it.
    chip.SetMuteMask(1u << 7);
    EXPECT_EQ(sigtest::PeakToPeak(Mix(4096).left), 0.0) << rate;
  }
}

TEST_F(Ymf278bChip, FmPartPlaysThroughTheFirstFourPorts) {
  auto* d = StartOpl4();
  ASSERT_NE(d, nullptr);
  ssYMF278B& chip = *d->chip;
  EnableOpl4(chip);  // also the NEW bit of the FM part
  EXPECT_TRUE(chip.GetFmPart()->IsOpl3Mode());
  Sine(chip, 9, 4, 0x244);
  // Block 4 contributes 2^(4 - 1) = 8, and the FM sample rate is the clock over 288. At 14,318,180
  // Hz, F-number 0x244 (580) gives about 440 Hz.
  const double hz = 0x244 * 8.0 * kClock / (288.0 * 524288.0);
  const Stereo s = Mix(65536);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(s.left, kRate), hz), 0.0, 5.0);
  EXPECT_EQ(chip.GetChannelInfo(24 + 9)->status, 255);
  // The timers are the FM part's.
  Reg(chip, 0x02, 0xFF);
  // A timer value of 0xFF overflows after a single count, well within the frames mixed next. The
  // status read then shows the interrupt flag (bit 7) and timer A's flag (bit 6).
  Reg(chip, 0x04, 0x01);
  Mix(2048);
  EXPECT_FALSE(d->Times(kTimerA).empty());
  EXPECT_EQ(chip.Read(0) & 0xC0, 0xC0);
}

// ---- set-up and outputs ----------------------------------------------------------------------

TEST_F(Ymf278bChip, FmPartRunsAtTheOpl3ClockAndHalfTheLevel) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  EXPECT_EQ(chip->GetName(), "YMF278B");
  EXPECT_EQ(chip->GetClock(), kOpl4Clock);
  EXPECT_EQ(chip->GetFmPart()->GetClock(), 14318180u);
  EXPECT_EQ(chip->GetFmPart()->GetName(), "YMF278B");
  ASSERT_EQ(chip->GetOutputCount(), 3);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(chip->GetOutputFormat(1), SS_OUTPUT_MONO32_RIGHT);
  EXPECT_EQ(chip->GetOutputFormat(2), SS_OUTPUT_STEREO32);
  chip->SetVolume(2, 0, 256);
  EXPECT_EQ(chip->GetVolume(2, 0), 128);
  EXPECT_EQ(chip->GetFmPart()->GetVolume(0, 0), 128);
  // The two PCM outputs share one volume, so setting output 0 shows on output 1 as well. It is
  // stored unhalved and leaves the FM output alone.
  chip->SetVolume(0, 0, 300);
  EXPECT_EQ(chip->GetVolume(0, 0), 300);
  EXPECT_EQ(chip->GetVolume(1, 0), 300);
  EXPECT_EQ(chip->GetVolume(2, 0), 128);
  // Another clock scales the FM part with it.
  ssYMF278B other(kTimerA, kTimerB);
  ASSERT_TRUE(other.Init(kOpl4Clock / 2, kRate, rom.bytes.data(), uint32_t(rom.bytes.size())));
  EXPECT_EQ(other.GetFmPart()->GetClock(), 7159090u);
}

TEST_F(Ymf278bChip, FortySevenRecordsAndMuteBitsFromTwentyFourReachTheFmPart) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  ASSERT_EQ(chip->GetChannelCount(), 47);
  EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), "YMF278B PCM1");
  EXPECT_EQ(std::string(chip->GetChannelInfo(23)->name), "YMF278B PCM24");
  EXPECT_EQ(std::string(chip->GetChannelInfo(24)->name), "YMF278B Ch1");
  EXPECT_EQ(std::string(chip->GetChannelInfo(46)->name), "YMF278B RHY-HH");
  EXPECT_EQ(chip->GetChannelInfo(47), nullptr);
  EXPECT_EQ(chip->GetChannelInfo(0)->decay, 1);
  // Bits 24 and 46 become FM bits 0 and 22, while 0x5 stays with PCM slots 0 and 2. The mask has
  // to be 64 bits wide to reach record 46.
  chip->SetMuteMask((1ull << 24) | (1ull << 46) | 0x5);
  EXPECT_EQ(chip->GetFmPart()->GetMuteMask(), (1ull << 0) | (1ull << 22));
  EXPECT_EQ(chip->GetFmPart()->GetCore()->mute_mask, (1u << 0) | (1u << 22));
  EXPECT_EQ(chip->GetCore()->mute_mask, 0x5u);
}

TEST_F(Ymf278bChip, RegistersAnswerOnlyAfterTheOpl4Enable) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  Pcm(*chip, 0x02, 0x04);
  chip->Write(4, 0x02);
  EXPECT_EQ(chip->Read(5), 0x00);
  EnableOpl4(*chip);
  Pcm(*chip, 0x02, 0x04);
  chip->Write(4, 0x02);
  // The 0x04 written comes back with the device ID in the top three bits, 0x20 | 0x04. The
  // register dump below shows the plain 0x04 instead.
  EXPECT_EQ(chip->Read(5), 0x24);
  EXPECT_EQ(chip->Read(4), 0x00);
  EXPECT_EQ(chip->Read(6), 0x00);
  // The mirror keeps every write; the dump covers its 256 bytes.
  uint8_t dump[300] = {};
  EXPECT_EQ(chip->DumpRegisters(dump, 300, 0), 256);
  EXPECT_EQ(dump[2], 0x04);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 256), 0);
}

TEST_F(Ymf278bChip, KeyPanLevelAndNoteShowOnTheRecords) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  EnableOpl4(*chip);
  Pcm(*chip, 0x68 + 4, 0x80);
  // The pointer is fetched once, so the later register writes must update this same record in
  // place.
  const ssChannelInfo* info = chip->GetChannelInfo(4);
  EXPECT_EQ(info->status, 255);
  EXPECT_EQ(info->pan, 10);
  struct PanCase {
    int value;
    uint8_t pan;
  } pans[] = {{0x87, 19}, {0x88, 0}, {0x89, 1}, {0x8F, 9}, {0x83, 13}};
  // The low four bits act as a signed pan around the centre, 10: 0x83 is +3 and gives 13, 0x8F is
  // -1 and gives 9. Bit 7 stays set in each value, so the slot remains keyed.
  for (const PanCase& p : pans) {
    Pcm(*chip, 0x68 + 4, p.value);
    EXPECT_EQ(info->pan, p.pan) << p.value;
  }
  Pcm(*chip, 0x68 + 4, 0x00);
  EXPECT_EQ(info->status, 0x80);
  Pcm(*chip, 0x50 + 4, 0x20);
  // The level field starts at bit 1, so 0x20 is an attenuation of 16 and the record shows 111.
  EXPECT_EQ(info->levels[0], 127 - 16);
  struct NoteCase {
    int octave, f;
    uint8_t note;
  } notes[] = {{1, 0, 57}, {0, 512, 64}, {8, 1023, 69}};
  // The expected notes fit 57 + 12 x log2(1 + f / 1024), rounded: f = 512 adds 7 semitones, and f
  // = 1023 adds just under 12.
  for (const NoteCase& n : notes) {
    Pcm(*chip, 0x20 + 4, (n.f & 0x7F) << 1);
    Pcm(*chip, 0x38 + 4, (n.octave << 4) | (n.f >> 7));
    EXPECT_EQ(info->note, n.note) << n.octave << " " << n.f;
  }
}

TEST_F(Ymf278bChip, EightAndTwelveBitWavesPlayTheirSquares) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  EnableOpl4(*chip);
  PlayWave(*chip, 0, 1, 1, 0);
  PlayWave(*chip, 1, 2, 1, 0);
  // One slot is heard at a time. Each render is 64 frames, eight whole periods of eight samples,
  // so the second starts at the same point of the square and the two can be compared index by
  // index.
  chip->SetMuteMask(1u << 1);
  const auto eight = RenderAll(*chip, 64);
  chip->SetMuteMask(1u << 0);
  const auto twelve = RenderAll(*chip, 64);
  for (size_t j = 8; j < 64; ++j) {
    // The first period is left out of the comparison. The low half is -x - 1 rather than -x
    // because scaling a negative sample rounds downwards.
    EXPECT_EQ(eight.left[j], (j % 8) < 4 ? eight.left[8] : -eight.left[8] - 1) << j;
    EXPECT_EQ(twelve.left[j], eight.left[j]) << j;  // same 0x5000 / 0xB000 samples
  }
  EXPECT_GT(eight.left[8], 3000);
}

TEST_F(Ymf278bChip, LongRendersArePlayedInPieces) {
  WaveRom rom = SineRom();
  auto chip = Make(rom);
  EnableOpl4(*chip);
  PlayWave(*chip, 0, 0, 1, 0);
  const unsigned frames = 50000;  // more than one core call holds
  const auto out = RenderAll(*chip, frames);
  for (unsigned j = 44100; j < frames; ++j) ASSERT_NE(out.left[j], 0x1234567) << j;
  EXPECT_GT(sigtest::PeakToPeak(std::vector<double>(out.left.begin() + 44100, out.left.end())), 1000.0);
  // 44,100 frames are 441 whole periods of 100 samples, so the phase must carry across the pieces
  // without a slip.
  EXPECT_EQ(out.left[44100 + 25], out.left[25]);  // the same point of the period
}

TEST_F(Ymf278bChip, AThirdChipFindsNoCoreAndStaysSilent) {
  WaveRom rom = SineRom();
  auto first = Make(rom);
  auto second = Make(rom);
  EXPECT_EQ(first->GetInstance(), 0);
  EXPECT_EQ(second->GetInstance(), 1);
  EXPECT_NE(first->GetCore(), second->GetCore());
  ssYMF278B third(kTimerA, kTimerB);
  // Two chips already hold both cores. The failed one must still accept register writes, and its
  // Render must overwrite the buffers with zeros.
  EXPECT_FALSE(third.Init(kOpl4Clock, kRate, rom.bytes.data(), uint32_t(rom.bytes.size())));
  EXPECT_EQ(third.GetCore(), nullptr);
  EnableOpl4(third);
  PlayWave(third, 0, 0, 1, 0);
  const auto out = RenderAll(third, 256);
  for (int32_t v : out.left) ASSERT_EQ(v, 0);
  // The others did not hear it, and each plays its own slots.
  EXPECT_EQ(first->GetCore()->slots[0].active, 0);
  EXPECT_EQ(second->GetCore()->slots[0].active, 0);
  EnableOpl4(*second);
  PlayWave(*second, 0, 0, 1, 0);
  EXPECT_EQ(first->GetCore()->slots[0].active, 0);
  // When the first goes, the second keeps its core and a new chip takes instance 0.
  first.reset();
  const auto still = RenderAll(*second, 512);
  EXPECT_GT(sigtest::PeakToPeak(std::vector<double>(still.left.begin(), still.left.end())), 1000.0);
  ssYMF278B again(kTimerA, kTimerB);
  EXPECT_TRUE(again.Init(kOpl4Clock, kRate, rom.bytes.data(), uint32_t(rom.bytes.size())));
  EXPECT_EQ(again.GetInstance(), 0);
}

uint8_t g_ram[0x1000];
// The mask folds the chip's address into this 4 KiB array, so 0x200010 lands on 0x10.
uint8_t RamRead(uint32_t address) { return g_ram[address & 0xFFF]; }
void RamWrite(uint32_t address, uint8_t data) { g_ram[address & 0xFFF] = data; }

TEST_F(Ymf278bChip, MemoryFunctionsServeRegisterSix) {
  WaveRom rom = SineRom();
  ssYMF278B chip(kTimerA, kTimerB);
  ASSERT_TRUE(chip.Init(kOpl4Clock, kRate, rom.bytes.data(), uint32_t(rom.bytes.size()), &RamWrite, &RamRead));
  EnableOpl4(chip);
  // Registers 3, 4 and 5 hold the high, middle and low address bytes, here 0x200010, which lies
  // beyond the 0x40000-byte ROM.
  Pcm(chip, 0x03, 0x20);
  Pcm(chip, 0x04, 0x00);
  Pcm(chip, 0x05, 0x10);
  Pcm(chip, 0x06, 0x99);
  EXPECT_EQ(g_ram[0x10], 0x99);
  // An access through register 6 moves the address on by one, so the low byte is set again before
  // reading back.
  Pcm(chip, 0x05, 0x10);
  chip.Write(4, 0x06);
  EXPECT_EQ(chip.Read(5), 0x99);
}

}  // namespace
