/*
 * Plays short hand-made samples on ss054539 and compares channel values, registers and left and
 * right output with worked figures, down to the frame on which an echo returns. Channels are set
 * by register, started by a key-on write to 0x214 and heard once bit 0 of the control register is
 * set; active channels show in 0x22C. The chip reads the ROM vector in place, so tests can fill it
 * after Init. The last test instead runs the chip's timer through the shared sound task, with a
 * small driver that records when it is called.
 */
#include "sound/chips/k054539.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "drivers/base/sound_driver.h"
#include "sound/chips/chip_levels.h"
#include "tests/sound/chips/konami/konami_fixture.h"
#include "tests/support/fresh_sound_task.h"

namespace {

using namespace konamitest;

// The chip's own rate equals the output rate: a pitch of 0x10000 reads one
// sample per frame.
constexpr int kChipRate = 48000;
constexpr uint32_t kOneSample = 0x10000;
constexpr int kControl = 0x22F;

void WriteChip24(ss054539& k, int reg, uint32_t v) {
  for (int i = 0; i < 3; ++i) k.Write(reg + i, uint8_t(v >> (8 * i)));
}

// Channel c at `address` with the given pitch and type, centre pan, full level.
void SetChannel(ss054539& k, int c, uint32_t address, uint32_t pitch, uint8_t type = 0,
                bool loop = false, uint32_t loop_address = 0) {
  // Each channel has 0x20 registers here and two more from 0x200 on. The send at 0x04 and the
  // delay at 0x07 are left alone, so the echo test sets them itself.
  const int b = 0x20 * c;
  WriteChip24(k, b + 0x00, pitch);
  k.Write(b + 0x03, 0);
  k.Write(b + 0x05, 0x88);
  WriteChip24(k, b + 0x08, loop_address);
  WriteChip24(k, b + 0x0C, address);
  k.Write(0x200 + 2 * c, type);
  k.Write(0x201 + 2 * c, loop ? 1 : 0);
}

class K054539 : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOutputRate(kChipRate);
    chip.Init(kChipRate, kChipRate, rom.data(), rom.size());
  }
  void Write24(int reg, uint32_t v) { WriteChip24(chip, reg, v); }
  void Channel(int c, uint32_t address, uint32_t pitch, uint8_t type = 0, bool loop = false,
               uint32_t loop_address = 0) {
    SetChannel(chip, c, address, pitch, type, loop, loop_address);
  }
  void KeyOn(int c) { chip.Write(0x214, uint8_t(1 << c)); }
  // Renders one frame at a time and collects channel c's value.
  std::vector<int32_t> Values(int c, int frames) {
    // Rendering single frames lets the value be read after each one. The chip moves on as it
    // renders, so a second call carries on where the last one stopped.
    std::vector<int32_t> v;
    for (int i = 0; i < frames; ++i) {
      RenderSplit<int32_t>(chip, 1);
      v.push_back(chip.GetChannel(c).value);
    }
    return v;
  }
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x40000, 0);
  ss054539 chip{0, 480};
};

TEST_F(K054539, ControlBitZeroKeepsBothOutputsSilent) {
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(chip.GetOutputFormat(1), SS_OUTPUT_MONO32_RIGHT);
  EXPECT_EQ(chip.GetRegisterAreaSize(), 0x230);
  EXPECT_STREQ(chip.GetChannelInfo(7)->name, "0054539 #7");
  EXPECT_EQ(chip.GetChannelInfo(8), nullptr);
  EXPECT_EQ(chip.GetRomMask(), 0x3FFFFu);
  std::fill(rom.begin() + 0x100, rom.begin() + 0x1000, 0x40);
  Channel(0, 0x100, kOneSample);
  KeyOn(0);
  EXPECT_EQ(chip.Read(0x22C), 0x01);
  Stereo out = RenderSplit<int32_t>(chip, 64);
  EXPECT_EQ(out.left, std::vector<double>(64, 0.0));
  EXPECT_EQ(out.right, std::vector<double>(64, 0.0));
  chip.Write(kControl, 0x01);
  out = RenderSplit<int32_t>(chip, 64);
  // 0x40 plays as 0x4000; half of that times the centre gain of 0.7071 is 5792 after truncation.
  EXPECT_EQ(out.left[10], std::trunc(0x4000 * 0.5 * std::sqrt(0.5)));
  EXPECT_EQ(out.left, out.right);
}

TEST_F(K054539, AttenuationAndPanShowLevelsAndPan) {
  struct Case {
    // For pan bytes such as 0x1F and 0x85 the low digit less one is a place from 0 to 14; 0x00 and
    // the pan-off control bit 0x02 give the centre. 0x85 is place 4, with gains sqrt(10/14) and
    // sqrt(4/14): 127 times these gives 107 and 67.
    uint8_t control, attenuation, pan;
    uint8_t left, right, pan_byte;
  } cases[] = {
      {0x00, 0, 0x88, 89, 89, 10}, {0x00, 0, 0x81, 127, 0, 1},  {0x00, 0, 0x1F, 0, 127, 19},
      {0x00, 40, 0x00, 75, 75, 10}, {0x02, 0, 0x81, 89, 89, 10}, {0x00, 0, 0x85, 107, 67, 6},
  };
  for (const Case& c : cases) {
    chip.Write(kControl, c.control);
    chip.Write(0x25, c.pan);
    chip.Write(0x23, c.attenuation);
    const ssChannelInfo& info = *chip.GetChannelInfo(1);
    EXPECT_EQ(info.levels[0], c.left) << int(c.attenuation) << " " << int(c.pan);
    EXPECT_EQ(info.levels[1], c.right) << int(c.attenuation) << " " << int(c.pan);
    EXPECT_EQ(info.pan, c.pan_byte) << int(c.pan);
  }
  // The send of the quietest channel reaches past the channel's own range.
  EXPECT_DOUBLE_EQ(chip.GetAttenuation(255 + 18 + 15), std::pow(10.0, -36.0 * 288 / 64 / 20) / 2);
  EXPECT_DOUBLE_EQ(chip.GetPanGain(0), 1.0);
  EXPECT_DOUBLE_EQ(chip.GetPanGain(14), 0.0);

  chip.Write(0x20, 0x00);
  chip.Write(0x21, 0x00);
  chip.Write(0x22, 0x01);  // pitch 0x10000: one sample per chip sample
  // Pitch 38447 shows as 440 Hz, so 65536 shows as about 750 Hz.
  EXPECT_EQ(chip.GetChannelInfo(1)->note, note_from_frequency(65536 * 440.0 / 38447));
}

TEST_F(K054539, KeyOnWhileRunningStartsFromThePendingAddress) {
  rom[0x100] = 0x11;
  rom[0x500] = 0x55;
  Channel(0, 0x100, kOneSample);
  chip.Write(kControl, 0x01);
  Write24(0x0C, 0x500);  // held until the key on
  EXPECT_EQ(chip.Read(0x0D), 0x01);
  KeyOn(0);
  EXPECT_EQ(chip.Read(0x0D), 0x05);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(Values(0, 1)[0], 0x55 * 256);
  EXPECT_EQ(chip.Read(0x0C), 0x01);  // the address is written back as it moves
}

TEST_F(K054539, SampleEndedWithoutLoopDecaysAfterAHundredthOfASecond) {
  rom[0x200] = 0x10, rom[0x201] = 0x20, rom[0x202] = 0x80;
  chip.Write(kControl, 0x01);
  Channel(2, 0x200, kOneSample);
  KeyOn(2);
  // The marker 0x80 isn't played: the third frame meets it and repeats the last value.
  EXPECT_EQ(Values(2, 3), (std::vector<int32_t>{0x1000, 0x2000, 0x2000}));
  EXPECT_EQ(chip.Read(0x22C) & 0x04, 0);
  EXPECT_EQ(chip.GetChannelInfo(2)->status, 0x80);
  // Idle frames count from here; past 48000 / 100 of them the value sinks.
  const std::vector<int32_t> v = Values(2, 480 + 3);
  EXPECT_EQ(v[479], 0x2000);
  // The value falls by 2 a frame, so the 0x2000 / 2 frames that follow are enough to bring it to
  // 0.
  EXPECT_EQ(v[480], 0x2000 - 2);
  EXPECT_EQ(v[482], 0x2000 - 6);
  const std::vector<int32_t> rest = Values(2, 0x2000 / 2);
  EXPECT_EQ(rest.back(), 0);

  // With the loop bit the marker jumps to the loop address.
  rom[0x210] = 0x30;
  Channel(3, 0x200, kOneSample, 0, true, 0x210);
  KeyOn(3);
  // The marker and the byte at 0x210 are handled in one frame, so no repeated value appears
  // between 0x2000 and 0x3000. The final 0 is the blank byte at 0x211.
  EXPECT_EQ(Values(3, 4), (std::vector<int32_t>{0x1000, 0x2000, 0x3000, 0x0000}));
  EXPECT_NE(chip.Read(0x22C) & 0x08, 0);
}

TEST_F(K054539, SixteenBitAndReversedSamples) {
  const int16_t words[] = {1000, -2000, 3000, -32768};
  for (int i = 0; i < 4; ++i) {
    rom[0x600 + 2 * i] = uint8_t(words[i]);
    rom[0x601 + 2 * i] = uint8_t(uint16_t(words[i]) >> 8);
  }
  chip.Write(kControl, 0x01);
  Channel(0, 0x600, kOneSample, 0x04);
  KeyOn(0);
  // -32768 is the 16-bit end marker, so the fourth frame repeats 3000.
  EXPECT_EQ(Values(0, 4), (std::vector<int32_t>{1000, -2000, 3000, 3000}));
  EXPECT_EQ(chip.Read(0x22C) & 1, 0);

  rom[0x700] = 0x05, rom[0x6FF] = 0x06, rom[0x6FE] = 0x80;
  Channel(1, 0x700, kOneSample, 0x20);  // 8-bit, reversed
  KeyOn(1);
  EXPECT_EQ(Values(1, 3), (std::vector<int32_t>{0x0500, 0x0600, 0x0600}));
}

TEST_F(K054539, DpcmNibblesDecodeAndInterpolate) {
  rom[0x300] = 0x87;  // low nibble 7 (+16384), then 8 (x 85 / 100)
  rom[0x301] = 0x88;  // end
  chip.Write(kControl, 0x01);
  Channel(0, 0x300, kOneSample / 2, 0x08);  // one nibble per frame
  KeyOn(0);
  EXPECT_EQ(Values(0, 3), (std::vector<int32_t>{16384, 16384 * 85 / 100, 16384 * 85 / 100}));
  EXPECT_EQ(chip.Read(0x22C) & 1, 0);

  Channel(1, 0x300, kOneSample / 4, 0x08);  // half a nibble per frame
  KeyOn(1);
  const int32_t next = 16384 * 85 / 100;
  // The third frame lies midway between two decoded values, 16384 and 13926: 16384 - 1229 = 15155.
  EXPECT_EQ(Values(1, 3), (std::vector<int32_t>{0, 16384, 16384 + (next - 16384) / 2}));
}

TEST_F(K054539, DataPortReadsTheRomBankAndTheRam) {
  rom[0x20000] = 0xAB, rom[0x20001] = 0xCD;
  // With bit 7 clear this picks a ROM bank of 0x20000 bytes, and 0x80 picks the RAM. Writing the
  // register also rewinds the data port, which is why 0x80 is written again before the RAM is read
  // back.
  chip.Write(0x22E, 0x01);
  EXPECT_EQ(chip.Read(0x22D), 0);  // reads are off
  chip.Write(kControl, 0x10);
  EXPECT_EQ(chip.Read(0x22D), 0xAB);
  EXPECT_EQ(chip.Read(0x22D), 0xCD);
  chip.Write(0x22E, 0x07);  // 0xE0000: past the image
  EXPECT_EQ(chip.Read(0x22D), 0);

  chip.Write(0x22E, 0x80);
  for (uint8_t b : {0x12, 0x34, 0x56}) chip.Write(0x22D, b);
  chip.Write(0x22E, 0x80);
  EXPECT_EQ(chip.Read(0x22D), 0x12);
  EXPECT_EQ(chip.Read(0x22D), 0x34);
  EXPECT_EQ(chip.GetReverbLine(0)[0], 0x3412);  // the RAM is the first delay line

  EXPECT_EQ(chip.Read(0x230), 255);
  chip.Write(0x230, 1);
  std::vector<uint8_t> dump(0x300, 0xEE);
  EXPECT_EQ(chip.DumpRegisters(dump.data(), 0x300, 0), 0x230);
  EXPECT_EQ(dump[kControl], 0x10);
}

TEST_F(K054539, FetchesStayInsideARomThatIsNoPowerOfTwo) {
  std::vector<uint8_t> odd(0x3000, 0);
  odd[0] = 0x30;
  odd[0x2FFE] = odd[0x2FFF] = 0x10;
  ss054539 c(0, 480);
  c.Init(kChipRate, kChipRate, odd.data(), odd.size());
  // The mask belongs to the next power of two, 0x4000, so addresses from 0x3000 to 0x3FFF pass it
  // and need a check against the real size.
  EXPECT_EQ(c.GetRomMask(), 0x3FFFu);
  SetChannel(c, 0, 0x2FFE, kOneSample);
  c.Write(0x214, 0x01);
  c.Write(kControl, 0x01);
  std::vector<int32_t> v;
  for (int i = 0; i < 0x1003; ++i) {
    RenderSplit<int32_t>(c, 1);
    v.push_back(c.GetChannel(0).value);
  }
  EXPECT_EQ(v[0], 0x1000);
  EXPECT_EQ(v[1], 0x1000);
  EXPECT_EQ(v[2], 0);       // 0x3000-0x3FFF lie outside: 0
  EXPECT_EQ(v[0x1001], 0);
  // Two frames of 0x10 and 0x1000 blank ones come first, so frame 0x1002 reads address 0.
  EXPECT_EQ(v[0x1002], 0x3000);  // the mask wraps to the start
}

TEST_F(K054539, ReverbSendComesBackThroughTheChannelsDelayLine) {
  rom[0x400] = 0x7F;  // a one-frame impulse, then silence
  rom[0x402] = 0x80;
  // The send's index is 18 plus the upper digit of register 0x04, so 0x50 gives 23.
  const double a18 = std::pow(10.0, -36.0 * 18 / 64 / 20) / 2;
  const double a23 = std::pow(10.0, -36.0 * 23 / 64 / 20) / 2;
  struct Case {
    const char* what;
    uint8_t delay, send, speed;
    bool muted;
    int echo_at;
    double gain;
  } cases[] = {
      {"delay 0x10 x 16", 0x10, 0x00, 0x00, false, 0x100, a18},
      {"send bits lower the send", 0x10, 0x50, 0x00, false, 0x100, a23},
      {"double speed halves the delay", 0x10, 0x00, 0x80, false, 0x80, a18},
      {"delay 0 is 0x2C00", 0x00, 0x00, 0x00, false, 0x2C00, a18},
      {"muted: no send", 0x10, 0x00, 0x00, true, 0x100, 0.0},
  };
  for (const Case& c : cases) {
    ss054539 k(0, 480);
    k.Init(kChipRate, kChipRate, rom.data(), rom.size());
    SetChannel(k, 0, 0x400, kOneSample);
    k.Write(0x224, c.speed);
    k.Write(0x04, c.send);
    k.Write(0x07, c.delay);
    k.Write(0x214, 0x01);
    k.Write(kControl, 0x01);
    k.SetMuteMask(c.muted ? 1 : 0);
    const Stereo out = RenderSplit<int32_t>(k, c.echo_at + 2);
    const double direct = c.muted ? 0 : std::trunc(0x7F00 * 0.5 * std::sqrt(0.5));
    EXPECT_EQ(out.left[0], direct) << c.what;
    const int echo = int16_t(int32_t(0x7F00 * c.gain));
    EXPECT_EQ(out.left[c.echo_at], echo) << c.what;
    EXPECT_EQ(out.right[c.echo_at], echo) << c.what;
    for (int f = 2; f < c.echo_at; ++f) ASSERT_EQ(out.left[f], 0.0) << c.what << " " << f;
  }

  // The line keeps (112 - decay) / 256 of what it gave back for the next pass.
  ss054539 k(0, 480);
  k.Init(kChipRate, kChipRate, rom.data(), rom.size());
  SetChannel(k, 0, 0x400, kOneSample);
  k.Write(0x04, 0x02);  // decay 2
  k.Write(0x07, 0x10);
  k.Write(0x214, 0x01);
  k.Write(kControl, 0x01);
  // The line is 0x4800 entries round, so the first echo at 0x100 comes back at 0x4900: 110 x 5067
  // / 256 = 2177. One more frame brings that index into range.
  const Stereo out = RenderSplit<int32_t>(k, 0x4800 + 0x101);
  const int echo = int16_t(int32_t(0x7F00 * a18));
  EXPECT_EQ(out.left[0x100], echo);
  EXPECT_EQ(out.left[0x4900], 110 * echo / 256);
}

TEST_F(K054539, ExternalPanRegistersReachTheDriver) {
  struct Call {
    int index;
    double left, right;
    void* driver;
  };
  // Static so that the lambda can fill it without a capture, and therefore cleared at the start in
  // case the test is repeated.
  static std::vector<Call> calls;
  calls.clear();
  int marker = 0;
  chip.SetIrqCallback([](int i, double l, double r, void* d) { calls.push_back({i, l, r, d}); }, &marker);
  chip.Write(0x13F, 0x81);
  chip.Write(0x17F, 0x1F);
  chip.Write(0x1BF, 0x40);
  chip.Write(kControl, 0x02);  // pan off: centre
  chip.Write(0x1FF, 0x81);
  ASSERT_EQ(calls.size(), 4u);
  // The four registers, in address order, report as 1, 0, 3, 2: swapped within each pair.
  const int index[4] = {1, 0, 3, 2};
  const double left[4] = {1.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].index, index[i]);
    EXPECT_NEAR(calls[i].left, left[i], 1e-12);
    // The right gain is the same table read from the other end: left place 0 goes with 14, and the
    // centre 7 with itself.
    EXPECT_NEAR(calls[i].right, chip.GetPanGain(14 - (i == 0 ? 0 : i == 1 ? 14 : 7)), 1e-12);
    EXPECT_EQ(calls[i].driver, &marker);
  }
}

// ---- the timer through the scheduler ------------------------------------------

class TimerDriver : public ssSoundDriver {
 public:
  std::unique_ptr<ss054539> chip;
  std::vector<double> times;
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int id) override {
    if (id == 1) times.push_back(ssSoundTask::GetInstance().GetNow());
  }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
};

struct K054539Timer : mirl_test::FreshSoundTask {
  // Holds the mixing lock for the whole run and hands the task at most 1024 frames a call: 4440
  // frames would go as four full calls and one of 344.
  static void Generate(unsigned frames) {
    auto& task = ssSoundTask::GetInstance();
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    for (unsigned done = 0; done < frames; done += 1024) task.Generate(std::min(1024u, frames - done));
  }
  static void ExpectPeriod(const std::vector<double>& t, size_t from, double period) {
    // Three times give two gaps, the least checked here. A failed assertion leaves this helper but
    // not the test that called it.
    ASSERT_GE(t.size(), from + 3);
    for (size_t i = from + 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], period, 1e-9) << i;
  }
};

TEST_F(K054539Timer, TimerFiresAtTheProgrammedRate) {
  TimerDriver* d = nullptr;
  ssSoundTask::GetInstance().ChangeDriver(
      [&]() -> ssSoundDriver* {
        d = new TimerDriver;
        d->chip = std::make_unique<ss054539>(1, 480);
        d->chip->Init(kChipRate, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), nullptr, 0);
        return d;
      },
      nullptr);
  ASSERT_NE(d, nullptr);
  Generate(kRate / 10 + 30);  // ends between two expiries
  // A tenth of a second holds 48 periods of 1 / 480; one more or less is accepted.
  EXPECT_NEAR(double(d->times.size()), 48, 1);
  ExpectPeriod(d->times, 0, 1.0 / 480);

  // 14400 / (sample rate x (value + 38)) seconds from the next expiry on.
  d->chip->Write(kControl, 0x20);
  d->chip->Write(0x227, 0x40);
  // Index of the first expiry after the write. The gap leading up to it was already running and
  // keeps the old length, so the new period, 14400 / (48000 x 102) or 2.94 ms, is checked from
  // there on.
  const size_t before = d->times.size();
  Generate(kRate / 10);
  const double period = 14400.0 / (kChipRate * (0x40 + 38.0));
  ASSERT_GT(d->times.size(), before + 3);
  EXPECT_NEAR(d->times[before] - d->times[before - 1], 1.0 / 480, 1e-9);
  ExpectPeriod(d->times, before, period);
  EXPECT_TRUE(d->chip->GetTimer()->enabled);
}

}  // namespace
