#include "sound/chips/vlm5030.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "tests/sound/chips/signal.h"

namespace {

// 3.52 MHz / 440 = 8000 chip samples per second, the output rate of most
// cases here: one chip sample per output frame.
constexpr uint32_t kClock = 3520000;
constexpr int kRate = 8000;
constexpr uint16_t kPhrase = 0x200;
constexpr uint8_t kEnd = 0x03;
constexpr int kK1Zero = 48;  // K1 table index of 0

struct Voice {
  int pitch = 0, energy = 0;
  int k1 = kK1Zero, k2 = 0, k3 = 0, k4 = 0, k5_10 = 0;
};

// Packs a voice frame (bit 0 clear) as the chip reads it.
std::vector<uint8_t> Pack(const Voice& v) {
  uint64_t bits = uint64_t(v.pitch & 31) << 1 | uint64_t(v.energy & 31) << 6;
  for (int i = 0; i < 6; ++i) bits |= uint64_t(v.k5_10 & 7) << (11 + 3 * i);
  bits |= uint64_t(v.k4 & 15) << 29 | uint64_t(v.k3 & 15) << 33 | uint64_t(v.k2 & 31) << 37 |
          uint64_t(v.k1 & 63) << 42;
  std::vector<uint8_t> out(6);
  for (int i = 0; i < 6; ++i) out[i] = uint8_t(bits >> (8 * i));
  return out;
}

// A speech ROM whose phrase 0 starts at 0x200.
std::vector<uint8_t> Rom(const std::vector<std::vector<uint8_t>>& frames, size_t size = 0x4000) {
  std::vector<uint8_t> rom(size, 0);
  rom[0] = kPhrase >> 8;
  rom[1] = kPhrase & 0xFF;
  size_t at = kPhrase;
  for (const auto& f : frames) {
    std::copy(f.begin(), f.end(), rom.begin() + long(at));
    at += f.size();
  }
  return rom;
}

std::vector<double> Render(ssVLM5030& chip, unsigned frames) {
  std::vector<int16_t> buf(frames, 0x5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return std::vector<double>(buf.begin(), buf.end());
}

void Speak(ssVLM5030& chip, uint8_t phrase) {
  chip.WriteData(phrase);
  chip.SetStart(1);
  chip.SetStart(0);
}

class Vlm5030 : public ::testing::Test {
 protected:
  void SetUp() override { ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate; }
  std::unique_ptr<ssVLM5030> Make(const std::vector<uint8_t>& rom) {
    rom_ = rom;
    auto chip = std::make_unique<ssVLM5030>();
    chip->Init(kClock, kRate, rom_.data(), rom_.size());
    return chip;
  }
  // Clocks until the address moves; answers the chip samples it took.
  static int ClockUntilAddressMoves(ssVLM5030& chip, int limit = 5000) {
    const uint16_t a = chip.GetAddress();
    for (int n = 1; n <= limit; ++n) {
      chip.Clock();
      if (chip.GetAddress() != a) return n;
    }
    return -1;
  }
  std::vector<uint8_t> rom_;
};

TEST_F(Vlm5030, InitShowsTheRecordAndStaysIdle) {
  auto chip = Make(Rom({{kEnd}}));
  const ssChannelInfo& c = *chip->GetChannelInfo(3);
  EXPECT_STREQ(c.name, "VLM5030");
  EXPECT_EQ(c.levels[0], 64);
  EXPECT_EQ(c.levels[1], 64);
  EXPECT_EQ(c.levels[2], 0);
  EXPECT_EQ(c.pan, 10);
  EXPECT_EQ(chip->GetPhase(), vlm5030::kIdle);
  EXPECT_EQ(chip->ReadBusy(), 0);
  EXPECT_EQ(Render(*chip, 100), std::vector<double>(100, 0.0));
}

TEST_F(Vlm5030, StartAddressComesFromTheTableOrTheVcuLatch) {
  std::vector<uint8_t> rom = Rom({{kEnd}});
  rom[2] = 0x03, rom[3] = 0x40;      // phrase 2 (even numbers: entries 0-255)
  rom[0x100] = 0x05, rom[0x101] = 0x60;  // phrase 1 (odd numbers: entries from 256)
  auto chip = Make(rom);
  struct Case {
    uint8_t latch;
    uint16_t address;
  } cases[] = {{0, kPhrase}, {2, 0x0340}, {1, 0x0560}};
  for (const Case& c : cases) {
    Speak(*chip, c.latch);
    EXPECT_EQ(chip->GetPhase(), vlm5030::kRun) << int(c.latch);
    EXPECT_EQ(chip->GetAddress(), c.address) << int(c.latch);
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  }

  // ST falling with VCU high only takes the high byte ...
  chip->SetReset(1);
  chip->SetReset(0);
  chip->SetVcu(1);
  Speak(*chip, 0x12);
  EXPECT_NE(chip->GetPhase(), vlm5030::kRun);
  EXPECT_EQ(chip->GetAddress(), 0);
  // ... the next start with VCU low begins at that byte x 256 + the latch.
  chip->SetVcu(0);
  Speak(*chip, 0x34);
  EXPECT_EQ(chip->GetPhase(), vlm5030::kRun);
  EXPECT_EQ(chip->GetAddress(), 0x1234);
  // The high byte is used once.
  Speak(*chip, 2);
  EXPECT_EQ(chip->GetAddress(), 0x0340);
}

TEST_F(Vlm5030, ParameterByteSetsSpeedFrameSizeAndPitchOffset) {
  auto chip = Make(Rom({{kEnd}}));
  struct Case {
    uint8_t parameter;
    int step, frame_size, pitch_offset;
  } cases[] = {{0x00, 1, 40, 0}, {0x01, 2, 40, 0},  {0x02, 4, 40, 0},   {0x03, 4, 40, 0},
               {0x08, 1, 30, 0}, {0x28, 1, 60, 0}, {0x38, 1, 50, 0},   {0x40, 1, 40, 8},
               {0x80, 1, 40, -8}, {0xC0, 1, 40, -8}};
  for (const Case& c : cases) {
    chip->WriteData(c.parameter);
    chip->SetReset(1);
    chip->SetReset(0);
    EXPECT_EQ(chip->GetInterpolationStep(), c.step) << int(c.parameter);
    EXPECT_EQ(chip->GetFrameSize(), c.frame_size) << int(c.parameter);
    EXPECT_EQ(chip->GetPitchOffset(), c.pitch_offset) << int(c.parameter);
  }
}

TEST_F(Vlm5030, SilenceByteLastsItsFramesInSilence) {
  auto chip = Make(Rom({{0x05}, Pack({5, 20}), {kEnd}}));
  Speak(*chip, 0);
  // One frame (four sub-frames of 40 samples) passes before the first parse.
  EXPECT_EQ(ClockUntilAddressMoves(*chip), 201);
  EXPECT_EQ(chip->GetAddress(), kPhrase + 1);
  // 0x05: ((1) + 1) x 2 = 4 frames of 4 sub-frames.
  int silent = 0;
  const int n = [&] {
    const uint16_t a = chip->GetAddress();
    for (int i = 1; i <= 5000; ++i) {
      chip->Clock();
      silent += chip->GetOutputSample() == 0;
      if (chip->GetAddress() != a) return i;
    }
    return -1;
  }();
  EXPECT_EQ(n, 4 * 4 * 40);
  EXPECT_EQ(silent, n);
  EXPECT_EQ(chip->GetAddress(), kPhrase + 7);
}

TEST_F(Vlm5030, EndFrameFadesOneSubFrameThenDropsBusy) {
  auto chip = Make(Rom({Pack({5, 31}), {kEnd}}));
  Speak(*chip, 0);
  EXPECT_EQ(chip->ReadBusy(), 1);
  for (int i = 0; i < 360; ++i) chip->Clock();  // lead-in and the voice frame
  // The end frame: a quarter of the way from energy 127 toward silence.
  chip->Clock();
  EXPECT_EQ(chip->GetPhase(), vlm5030::kStop);
  EXPECT_EQ(chip->GetCurrentEnergy(), 127 - 127 / 4);
  bool sounded = chip->GetOutputSample() != 0;
  for (int i = 1; i < 40; ++i) {
    chip->Clock();
    sounded |= chip->GetOutputSample() != 0;
  }
  EXPECT_TRUE(sounded);
  EXPECT_EQ(chip->GetPhase(), vlm5030::kStop);
  EXPECT_EQ(chip->ReadBusy(), 1);
  chip->Clock();
  EXPECT_EQ(chip->GetPhase(), vlm5030::kEnd);
  EXPECT_EQ(chip->ReadBusy(), 1);
  chip->Clock();  // the end phase lasts one chip sample
  EXPECT_EQ(chip->GetPhase(), vlm5030::kIdle);
  EXPECT_EQ(chip->ReadBusy(), 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
}

TEST_F(Vlm5030, PitchIndexZeroStaysUnvoicedWithAnOffset) {
  auto chip = Make(Rom({Pack({0, 20}), Pack({1, 20}), {kEnd}}));
  chip->WriteData(0x40);  // pitch offset +8
  chip->SetReset(1);
  chip->SetReset(0);
  Speak(*chip, 0);
  ASSERT_EQ(ClockUntilAddressMoves(*chip), 201);
  EXPECT_EQ(chip->GetNewFrame().pitch, 0);
  EXPECT_EQ(chip->GetNewFrame().energy, 47);
  ASSERT_GT(ClockUntilAddressMoves(*chip), 0);
  EXPECT_EQ(chip->GetNewFrame().pitch, 21 + 8);

  // The noise of the unvoiced frame: irregular signs, the same on every chip
  // however their rendering interleaves.
  auto a = Make(rom_);
  std::vector<uint8_t> rom_b = rom_;
  ssVLM5030 b;
  b.Init(kClock, kRate, rom_b.data(), rom_b.size());
  Speak(*a, 0);
  Speak(b, 0);
  std::vector<double> wa, wb;
  for (int i = 0; i < 16; ++i) {
    for (double v : Render(*a, 50)) wa.push_back(v);
    for (double v : Render(b, 50)) wb.push_back(v);
  }
  EXPECT_EQ(wa, wb);
  // The unvoiced frame is heard from chip sample 361 on (plus the
  // resampler's lag of eight samples).
  const std::vector<double> noise(wa.begin() + 380, wa.begin() + 500);
  EXPECT_GT(sigtest::AcRms(noise), 100.0);
  EXPECT_GT(sigtest::TransitionRate(noise, kRate), 1000.0);
}

TEST_F(Vlm5030, ResetRisingWhileBusyClearsTheSynthesisButKeepsThePhase) {
  auto chip = Make(Rom({Pack({5, 31}), Pack({5, 31}), {kEnd}}));
  chip->WriteData(0x02);  // speed 4
  chip->SetReset(1);
  chip->SetReset(0);
  Speak(*chip, 0);
  for (int i = 0; i < 130; ++i) chip->Clock();  // into the second voice frame
  ASSERT_NE(chip->GetCurrentEnergy(), 0);
  chip->SetReset(1);
  EXPECT_EQ(chip->ReadBusy(), 0);
  EXPECT_EQ(chip->GetPhase(), vlm5030::kRun);
  EXPECT_EQ(chip->GetCurrentEnergy(), 0);
  EXPECT_EQ(chip->GetAddress(), 0);
  EXPECT_EQ(chip->GetInterpolationStep(), 1);
  EXPECT_EQ(chip->GetFrameSize(), 40);
  EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
}

TEST_F(Vlm5030, VoicedFrameSoundsAtChipRateOverThePitchPeriod) {
  // 44.1 kHz output, 3.579545 MHz clock: 8135.3 chip samples per second,
  // resampled. Pitch index 10 is a period of 31 chip samples.
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<std::vector<uint8_t>> frames(120, Pack({10, 20}));
  frames.push_back({kEnd});
  std::vector<uint8_t> rom = Rom(frames);
  ssVLM5030 chip;
  chip.Init(3579545, 44100, rom.data(), rom.size());
  Speak(chip, 0);
  const std::vector<double> out = Render(chip, 90000);
  const std::vector<double> tone(out.begin() + 8192, out.end());
  const size_t n = 65536;
  const std::vector<double> mag = sigtest::Spectrum(tone, n);
  const double bin = 44100.0 / n;
  double peak = 0;
  for (size_t i = size_t(50 / bin); i < mag.size(); ++i) peak = std::max(peak, mag[i]);
  size_t lowest = 0;
  for (size_t i = size_t(50 / bin); i < mag.size(); ++i)
    if (mag[i] > 0.5 * peak) {
      lowest = i;
      break;
    }
  // The lowest strong line is the pitch; nothing strong lies below it.
  EXPECT_NEAR(double(lowest) * bin, 3579545.0 / 440.0 / 31.0, 2 * bin);
}

TEST_F(Vlm5030, ReadsAndDumpsStayInsideTheRom) {
  // 0x300 bytes: the address mask is 0x3FF, and 0x300-0x3FF read as 0 (not
  // as the table at 0x000).
  std::vector<uint8_t> rom(0x300, 0);
  rom[0] = 0x02, rom[1] = 0xFE;  // phrase 0 at 0x2FE: two bytes in the image
  rom[2] = rom[3] = rom[4] = rom[5] = 0xFF;
  rom[0x2FE] = 0x02;  // voice frame, pitch index 1
  auto chip = Make(rom);
  Speak(*chip, 0);
  ASSERT_EQ(ClockUntilAddressMoves(*chip), 201);
  EXPECT_EQ(chip->GetNewFrame().pitch, 21);
  EXPECT_EQ(chip->GetNewFrame().energy, 0);
  EXPECT_EQ(chip->GetNewFrame().k[0], vlm5030::kK1Table[0]);
  EXPECT_EQ(chip->GetNewFrame().k[1], 0);
  EXPECT_EQ(chip->GetNewFrame().k[3], 0);

  // A bank switched in with its own size: reads past it give 0 too.
  const std::vector<uint8_t> bank = {0x00, 0x00, 0xAA};
  chip->SetRom(bank.data(), bank.size());
  chip->SetReset(1);
  chip->SetReset(0);
  Speak(*chip, 0);
  EXPECT_EQ(chip->GetAddress(), 0);
  ASSERT_EQ(ClockUntilAddressMoves(*chip), 201);
  EXPECT_EQ(chip->GetNewFrame().k[0], vlm5030::kK1Table[0]);  // byte 5 lies outside
  EXPECT_EQ(chip->GetNewFrame().k[7], vlm5030::kK5Table[(0xAA >> 1) & 7]);  // K8: bits 17-19

  // The dump shows 512 bytes whatever the ROM's size.
  std::vector<uint8_t> small(100, 0x5C);
  chip->SetRom(small.data(), small.size());
  std::vector<uint8_t> dump(600, 0xEE);
  EXPECT_EQ(chip->DumpRegisters(dump.data(), 600, 0), 512);
  EXPECT_EQ(dump[99], 0x5C);
  EXPECT_EQ(dump[100], 0);
  EXPECT_EQ(dump[511], 0);
  EXPECT_EQ(dump[512], 0xEE);
  EXPECT_EQ(chip->DumpRegisters(dump.data(), 64, 480), 32);
  EXPECT_EQ(chip->DumpRegisters(dump.data(), 64, 512), 0);
}

}  // namespace
