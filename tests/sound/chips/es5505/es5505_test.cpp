// ssES5505 / ssES5506: the channel display from register writes, the
// register mirror, pitch through the resampler, the ES5506 interrupt line,
// one core per chip object, rendering at the highest chip rate, and the
// ES5510 running in the ES5505's render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint32_t kClock = 16000000;  // chip rate clock / 512 = 31250 Hz at ACT 31
constexpr int kRate = 44100;
constexpr int kPeriod = 64;  // words of one cycle of the sample ROM's sine

// ES5505 register r as a byte address on the 68000's bus.
constexpr uint32_t Reg(uint32_t r) { return r * 2; }

std::vector<int16_t> SineRom(int amplitude) {
  std::vector<int16_t> rom(0x2000);
  for (size_t i = 0; i < rom.size(); ++i)
    rom[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(i) / kPeriod)));
  return rom;
}

struct Board {
  std::vector<int16_t> rom;
  std::unique_ptr<ES5510> dsp;
  std::unique_ptr<ssES5505> chip;
  bool ok = false;

  explicit Board(std::vector<int16_t> words = SineRom(1000), bool with_dsp = false) : rom(std::move(words)) {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    if (with_dsp) dsp = std::make_unique<ES5510>();
    chip = std::make_unique<ssES5505>();
    ok = chip->Init(kClock, kRate, rom.data(), uint32_t(rom.size() * 2), dsp.get());
  }

  void Page(uint32_t p) { chip->Write(Reg(15), uint16_t(p)); }

  // A looping voice over words [0, end) at `step` (1/2048 words per chip
  // sample), all-low-pass filter wide open, full volume, on output pair `pair`.
  void Play(int voice, uint32_t step, uint32_t end_words = kPeriod * 16, uint32_t pair = 0) {
    Page(uint32_t(voice));
    chip->Write(Reg(1), uint16_t(step >> 1));
    const uint32_t end = end_words << 11;
    chip->Write(Reg(4), uint16_t(end >> 18));
    chip->Write(Reg(5), uint16_t(end >> 2));
    chip->Write(Reg(6), 0xFFFF);
    chip->Write(Reg(7), 0xFFFF);
    chip->Write(Reg(8), 0xFF00);
    chip->Write(Reg(9), 0xFF00);
    // Control view: loop (bit 3), output pair at bits 8-9, filter mode 3 at 10-11.
    chip->Write(Reg(0), uint16_t(0x0C08 | pair << 8));
  }

  void Render(std::vector<int32_t>& left, std::vector<int32_t>& right, unsigned frames) {
    left.assign(frames, 0x5555);
    right.assign(frames, 0x5555);
    void* outs[2] = {left.data(), right.data()};
    chip->Render(outs, frames, 2);
  }
};

TEST(ES5505, FrequencyWriteShowsOnlyTheWrittenLane) {
  struct Case {
    uint16_t data, mask;
    uint32_t shown;
  } cases[] = {
      {0x0000, 0xFF00, 0x1FE00},  // low lane: bits 1-8
      {0x0000, 0x00FF, 0x001FE},  // high lane: bits 9-16
      {0x1234, 0x0000, 0x02468},
      {0xFFFF, 0xFFFF, 0x1FFFE},  // neither lane
  };
  for (const Case& c : cases) {
    Board b;
    ASSERT_TRUE(b.ok);
    b.Page(3);
    b.chip->Write(Reg(1), 0xFFFF, 0);
    b.chip->Write(Reg(1), c.data, c.mask);
    EXPECT_EQ(b.chip->GetFrequencyValue(3), c.shown) << std::hex << c.data << " mask " << c.mask;
  }
}

TEST(ES5505, NoteFromFrequencyValue) {
  Board b;
  b.Page(2);
  ssChannelInfo* info = b.chip->GetChannelInfo(2);
  EXPECT_STREQ(info->name, "ES5505 #2");
  b.chip->Write(Reg(1), 0x4000);  // value 0x8000
  EXPECT_EQ(info->note, 132);
  b.chip->Write(Reg(1), 0xFFFF);
  EXPECT_EQ(info->note, 132);
  b.chip->Write(Reg(1), 0);
  EXPECT_EQ(info->note, 127);
  // Value 0x800: 126 - trunc(12 log2(16 MHz / (8 x 2048) / 440) + 57.5) = 55.
  b.chip->Write(Reg(1), 0x400);
  EXPECT_EQ(info->note, 55);
}

TEST(ES5505, ControlWriteShowsVoiceOnUnlessBothStopBits) {
  struct Case {
    uint16_t data;
    uint8_t status;
  } cases[] = {{0x0003, 0}, {0x0000, 255}, {0x0001, 255}, {0x0002, 255}, {0xFF08, 255}, {0xFF0B, 0}};
  for (const Case& c : cases) {
    Board b;
    b.Page(4);
    b.chip->Write(Reg(0), c.data);
    EXPECT_EQ(b.chip->GetChannelInfo(4)->status, c.status) << c.data;
  }
  Board b;
  b.Page(4);
  b.chip->Write(Reg(0), 0);
  b.chip->Write(Reg(0), 3, 0x00FF);  // high lane only: the display does not follow
  EXPECT_EQ(b.chip->GetChannelInfo(4)->status, 255);
}

TEST(ES5505, MirrorHoldsPagesBelow64AndCoreGetsEveryPage) {
  Board b;
  b.Page(5);
  b.chip->Write(Reg(7), 0xABCD);
  b.Page(32 + 5);
  b.chip->Write(Reg(2), 0x1234);
  uint8_t before[2048];
  ASSERT_EQ(b.chip->DumpRegisters(before, 2048, 0), 2048);
  EXPECT_EQ(before[32 * 5 + 14], 0xAB);
  EXPECT_EQ(before[32 * 5 + 15], 0xCD);
  EXPECT_EQ(before[1024 + 32 * 5 + 4], 0x12);
  EXPECT_EQ(b.chip->GetCore()->voices[5].pole3, 0x1234);

  b.Page(64);
  b.chip->Write(Reg(8), 0x0005);  // mode
  EXPECT_EQ(b.chip->GetCore()->mode, 5);
  uint8_t after[2048];
  b.chip->DumpRegisters(after, 2048, 0);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
  EXPECT_EQ(b.chip->DumpRegisters(after, 100, 2040), 8);
  EXPECT_EQ(b.chip->DumpRegisters(after, 100, 2048), 0);
}

TEST(ES5505, VolumeRegistersShowLevelsAndPan) {
  Board b;
  b.Page(6);
  b.chip->Write(Reg(8), 0xFF00);
  b.chip->Write(Reg(9), 0x0000);
  ssChannelInfo* info = b.chip->GetChannelInfo(6);
  EXPECT_EQ(info->pan, 1) << "left only";
  b.chip->Write(Reg(9), 0xFF00);
  EXPECT_EQ(info->pan, 10);
  EXPECT_EQ(info->levels[0], 127);
}

TEST(ES5505, PitchFollowsTheStep) {
  for (uint32_t step : {0x800u, 0xC00u, 0x1000u}) {
    Board b;
    b.Play(0, step);
    std::vector<int32_t> left, right;
    b.Render(left, right, 16384);
    std::vector<double> x(left.begin(), left.end());
    const double expected = kClock / 512.0 * (step / 2048.0) / kPeriod;
    EXPECT_LT(std::abs(sigtest::Cents(sigtest::PeakFrequency(x, kRate, 16384), expected)), 5.0) << step;
    EXPECT_GT(sigtest::AcRms(x), 15) << "audible (a sine of 1000 at 1/32)";
  }
}

// ACT = 0 runs the chip at clock / 16, 22.7 chip samples per output sample:
// far more than four per frame.
// Constant samples of 1000 through the four wide-open low-pass poles settle
// at 996; at full volume the core adds 996 x 32704 >> 11, and the output word
// gives it the headroom of the 32 voices (>> 9).
constexpr int kSettledSum = 996 * 32704 >> 11;
constexpr int kSettled = kSettledSum >> ssES550xChip::kWordShift;

TEST(ES5505, HighestChipRateRendersLongBlocks) {
  Board b(std::vector<int16_t>(0x40000, 1000));
  b.Play(0, 0x800, 0x3F000);
  b.chip->Write(Reg(13), 0);  // ACT 0
  const double ratio = kClock / 16.0 / kRate;
  std::vector<int32_t> left, right;
  b.Render(left, right, 8192);
  EXPECT_NEAR(b.chip->GetCore()->voices[0].position / 2048.0, 8192 * ratio, ratio + 1);
  // Constant input: every frame carries it (1000 / 32 after the filter).
  for (unsigned f = 100; f < left.size(); f += 511) EXPECT_NEAR(left[f], kSettled, 1) << f;
}

TEST(ES5505, EachObjectDrivesItsOwnCore) {
  Board a;
  Board b;
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(a.chip->GetInstance(), 0);
  EXPECT_EQ(b.chip->GetInstance(), 1);
  ASSERT_NE(a.chip->GetToken(), b.chip->GetToken());
  b.chip->Write(Reg(13), 7);
  EXPECT_EQ(b.chip->GetCore()->active_voices, 7);
  EXPECT_EQ(a.chip->GetCore()->active_voices, 31);
  EXPECT_EQ(b.chip->Read(Reg(13)), 7);
  EXPECT_EQ(a.chip->Read(Reg(13)), 31);

  // The first object goes; the second keeps its core.
  a.chip.reset();
  EXPECT_EQ(chip_token(CHIP_TYPE_ES5505, 1), b.chip->GetToken());
  b.Play(0, 0x800);
  std::vector<int32_t> left, right;
  b.Render(left, right, 2048);
  EXPECT_GT(sigtest::AcRms(std::vector<double>(left.begin(), left.end())), 15);

  Board c;  // takes the free instance 0 again
  EXPECT_EQ(c.chip->GetInstance(), 0);
  Board d;
  EXPECT_FALSE(d.ok) << "two instances at most";
  d.chip->Write(Reg(13), 3);
  EXPECT_EQ(b.chip->GetCore()->active_voices, 7);
  EXPECT_EQ(c.chip->GetCore()->active_voices, 31);
}

// A pass-through program loaded through the host port copies serial inputs
// 0 and 1 (voice pair 1) to outputs 6 and 7, which the chip adds to its
// output; a halted DSP's outputs are still added.
TEST(ES5505, EffectsProcessorOutputIsAddedToTheOutput) {
  using namespace es5510;
  Board b(std::vector<int16_t>(0x2000, 1000), true);
  ES5510& dsp = *b.dsp;
  dsp.Reset();
  const uint8_t none = ES5510::kZero;
  const uint64_t program[] = {
      word(none, none, ES5510::kSer0R + 0, ES5510::kSer0R + 6, MOV, 0, false, true, 6),
      word(none, none, ES5510::kSer0R + 1, ES5510::kSer0R + 7, MOV, 0, false, true, 6),
      word(none, none, none, none, END, 0, false, true, 6),
  };
  for (uint8_t a = 0; a < 3; ++a) {
    for (uint32_t i = 0; i < 6; ++i) dsp.HostWrite(3 + i, uint32_t(program[a] >> (40 - 8 * i)));
    dsp.HostWrite(192, a);
  }
  dsp.HostWrite(0, 0);
  dsp.HostWrite(1, 0);
  dsp.HostWrite(2, 0);
  dsp.HostWrite(160, ES5510::kDil);

  b.Play(0, 0x800, 0x1F00, 1);  // pair 1: serial inputs 0 and 1
  std::vector<int32_t> left, right;
  b.Render(left, right, 2000);
  // The voice reaches pair 1 settled; the ESP gets it in the same word as
  // the pair that is heard.
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[1999], kSettled);
  EXPECT_EQ(right[1999], kSettled);

  // With the halt line set the ESP halts at its END, and the chip no longer
  // runs it, yet its outputs are still added.
  dsp.HaltLine = 1;
  dsp.Execute(256);
  EXPECT_EQ(dsp.RunState, ES5510::kHalted);
  EXPECT_EQ(dsp.PC, 3) << "stopped after the END at 2";
  b.Play(0, 0, 0x1F00, 0);  // the voice moves to pair 0 and holds its sample
  b.Render(left, right, 400);
  EXPECT_EQ(dsp.GetSerial(6), kSettled);
  EXPECT_NEAR(left[399], 2 * kSettled, 1) << "outputs 6 and 7 are still added";
  EXPECT_EQ(right[399], left[399]);
}

std::vector<int> irq_states;
void record_irq(int state) { irq_states.push_back(state); }

struct Board6 {
  std::vector<int16_t> rom = std::vector<int16_t>(0x1000, 2000);
  std::unique_ptr<ssES5506> chip;
  bool ok = false;
  Board6() {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    irq_states.clear();
    chip = std::make_unique<ssES5506>();
    ok = chip->Init(kClock, kRate, {rom.data(), uint32_t(rom.size() * 2)}, {}, {}, {}, record_irq);
  }
  void Write(uint32_t reg, uint32_t value) {
    for (uint32_t lane = 0; lane < 4; ++lane) chip->Write(2 * (reg * 4 + lane), uint8_t(value >> (24 - 8 * lane)));
  }
  uint32_t Read(uint32_t reg) {
    uint32_t v = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) v = v << 8 | chip->Read(2 * (reg * 4 + lane));
    return v;
  }
};

TEST(ES5506, InterruptCallbackRaisedAtSampleEndAndClearedByIrqvRead) {
  Board6 b;
  ASSERT_TRUE(b.ok);
  b.Write(15, 32 + 9);  // page 41: voice 9's addresses
  b.Write(1, 0);
  b.Write(2, 40 << 11);
  b.Write(3, 0);
  b.Write(15, 9);
  b.Write(1, 0x800);
  b.Write(0, ES5506_CTRL_IRQE);  // no loop, running
  EXPECT_EQ(b.chip->GetChannelInfo(9)->status, 255);
  std::vector<int32_t> left(256), right(256);
  void* outs[2] = {left.data(), right.data()};
  b.chip->Render(outs, 256, 2);
  EXPECT_EQ(irq_states, std::vector<int>{1});
  EXPECT_EQ(b.Read(14), 9u);
  EXPECT_EQ(irq_states, (std::vector<int>{1, 0}));
  EXPECT_EQ(b.Read(14), 0x80u);
}

TEST(ES5506, MirrorAndDisplayFromByteWrites) {
  Board6 b;
  b.Write(15, 3);
  b.chip->Write(2 * 0, 0);  // d = 0: control lanes
  EXPECT_EQ(b.chip->GetChannelInfo(3)->status, 255);
  b.chip->Write(2 * 1, 3);  // both stop bits: key off keeps only the event bit
  EXPECT_EQ(b.chip->GetChannelInfo(3)->status, 0x80);
  EXPECT_EQ(b.chip->GetFrequencyValue(3), 0u);
  b.chip->Write(2 * 2, 0x40);  // d = 1: frequency bits 1-8
  EXPECT_EQ(b.chip->GetFrequencyValue(3), 0x80u);
  // Registers 16-31 of a page have no mirror slot and reach nothing.
  b.Write(15, 31);
  uint8_t before[1024];
  b.chip->DumpRegisters(before, 1024, 0);
  for (uint32_t offset = 64; offset < 256; ++offset) b.chip->Write(2 * offset, 0xEE);
  uint8_t after[1024];
  EXPECT_EQ(b.chip->DumpRegisters(after, 2048, 0), 1024);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
  EXPECT_EQ(b.chip->GetRegisterAreaSize(), 512);
}

TEST(ES5506, OutputIsChannelZeroAndOneWithTheHeadroomOfThirtyTwoVoices) {
  Board6 b;
  b.Write(15, 32);
  b.Write(2, 0xF00 << 11);
  b.Write(15, 0);
  b.Write(1, 0x800);
  b.Write(7, 0xFFFF);
  b.Write(9, 0xFFFF);
  b.Write(0, ES5506_CTRL_LPE | 3u << ES5506_CTRL_LP_SHIFT);
  std::vector<int32_t> left(512), right(512);
  void* outs[2] = {left.data(), right.data()};
  b.chip->Render(outs, 512, 2);
  // 2000 settles at 1996 through the four wide-open poles; at full volume
  // (1996 x 32704 >> 11) >> 9: 32 such voices together reach full scale.
  EXPECT_EQ(left[511], (1996 * 32704 >> 11) >> 9);
  EXPECT_EQ(right[511], (1996 * 32704 >> 11) >> 9);
}

}  // namespace
