#include "sound/chips/upd7759.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "core/sound_task.h"

namespace {

// 640 kHz at 20 kHz output: exactly 32 chip cycles per output frame. With
// a rate divider of 8 each nibble lasts 32 cycles, so every frame shows one
// new ADPCM value.
constexpr uint32_t kClock = 640000;
constexpr int kRate = 20000;
constexpr int kCyclesPerFrame = kClock / kRate;
constexpr uint8_t kBlock256 = 0x40 | (8 - 1);  // 256 nibbles, divider 8

// Test-only encoder: for each target picks the nibble whose decoded value
// comes closest, tracking the chip's step index. Keeps the reconstruction.
struct Encoded {
  std::vector<uint8_t> bytes;  // two nibbles a byte, the high one first
  std::vector<int> values;     // the decoder's value after each nibble
};

Encoded Encode(const std::vector<int>& targets) {
  Encoded e;
  int sample = 0, index = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    int best = 0, best_err = 1 << 30;
    for (int n = 0; n < 16; ++n) {
      const int err = std::abs(sample + upd7759::kStepDelta[index][n] - targets[i]);
      if (err < best_err) best = n, best_err = err;
    }
    sample += upd7759::kStepDelta[index][best];
    index = std::clamp(index + upd7759::kIndexChange[best], 0, 15);
    e.values.push_back(sample);
    if (i % 2 == 0) e.bytes.push_back(uint8_t(best << 4));
    else e.bytes.back() |= uint8_t(best);
  }
  return e;
}

// 256 targets of a slow wave that starts away from 0.
std::vector<int> Wave() {
  std::vector<int> t(256);
  for (int i = 0; i < 256; ++i) t[i] = int(std::lround(180.0 * std::cos(2 * M_PI * i / 64.0)));
  return t;
}

// A ROM with the sample table at 0 and samples at 0x200, 0x400, ...
struct SampleRom {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x2000, 0);
  // Sample s starts at 0x200 (s + 1): a dummy byte, then `body`.
  void SetSample(int s, const std::vector<uint8_t>& body) {
    const uint32_t offset = 0x200u * uint32_t(s + 1);
    bytes[0] = std::max<uint8_t>(bytes[0], uint8_t(s));
    bytes[2 * s + 5] = uint8_t(offset >> 9);
    bytes[2 * s + 6] = uint8_t((offset >> 1) & 0xFF);
    std::copy(body.begin(), body.end(), bytes.begin() + offset + 1);
  }
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<int16_t> Render(ssuPD7759& chip, unsigned frames) {
  std::vector<int16_t> buf(2 * size_t(frames), 0x5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  std::vector<int16_t> left(frames);
  for (unsigned i = 0; i < frames; ++i) {
    EXPECT_EQ(buf[2 * i], buf[2 * i + 1]);
    left[i] = buf[2 * i];
  }
  return left;
}

void Start(ssuPD7759& chip, int sample) {
  chip.WritePort(uint8_t(sample));
  chip.SetStart(0);
  chip.SetStart(1);
}

// Frames until the chip is idle again, rendering one frame at a time.
int PlayLength(ssuPD7759& chip, int limit = 40000) {
  for (int n = 1; n <= limit; ++n) {
    Render(chip, 1);
    if (chip.ReadBusy()) return n;
  }
  return -1;
}

class Upd7759 : public ::testing::Test {
 protected:
  void SetUp() override { ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate; }
  static std::unique_ptr<ssuPD7759> MakeStandalone(const SampleRom& rom) {
    auto chip = std::make_unique<ssuPD7759>(ssuPD7759::kStandalone);
    chip->Init(kClock, kRate, rom.bytes.data(), rom.bytes.size());
    return chip;
  }
};

TEST_F(Upd7759, StartNeedsARisingEdgeAndBusyFollowsPlayback) {
  const Encoded e = Encode(Wave());
  SampleRom rom;
  rom.SetSample(0, Concat({{kBlock256}, e.bytes, {0x00}}));
  ssuPD7759 chip(ssuPD7759::kStandalone);
  chip.Init(kClock, kRate, rom.bytes.data(), rom.bytes.size());
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO16);
  EXPECT_STREQ(chip.GetChannelInfo(5)->name, "uPD7759");
  EXPECT_EQ(chip.ReadBusy(), 1);

  chip.SetStart(1);  // the line is already high after Init
  EXPECT_EQ(chip.ReadBusy(), 1);
  EXPECT_EQ(Render(chip, 100), std::vector<int16_t>(100, 0));

  chip.SetStart(0);
  chip.SetStart(1);
  EXPECT_EQ(chip.ReadBusy(), 0);
  Render(chip, 1);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(chip.GetChannelInfo(0)->levels[0], 100);
  const int length = PlayLength(chip);
  EXPECT_GT(length, 256);
  EXPECT_EQ(chip.GetChannelInfo(0)->status & 0x7F, 0);
  // While playing another rising edge is ignored: the sample plays once.
  // (The count above began one frame after the start; the 1024 - 21 cycles
  // left of the closing header pass before the new start is taken.)
  Start(chip, 0);
  chip.SetStart(0);
  chip.SetStart(1);
  EXPECT_NEAR(PlayLength(chip), length + 1 + 1003.0 / kCyclesPerFrame, 1.0);
}

TEST_F(Upd7759, OutputIsTheDecodedValueTimes128) {
  const Encoded e = Encode(Wave());
  SampleRom rom;
  rom.SetSample(0, Concat({{kBlock256}, e.bytes, {0x00}}));
  auto chip_ptr = MakeStandalone(rom);
  ssuPD7759& chip = *chip_ptr;
  Start(chip, 0);
  const std::vector<int16_t> out = Render(chip, 600);
  size_t first = 0;
  while (first < out.size() && out[first] == 0) ++first;
  ASSERT_LT(first + 256, out.size());
  for (size_t k = 0; k < 256; ++k) ASSERT_EQ(out[first + k], e.values[k] * 128) << k;
  EXPECT_EQ(chip.ReadBusy(), 1);  // the 0x00 header after the block ended it

  // Muted, the chip keeps its timing and renders silence.
  chip.SetMuteMask(1);
  Start(chip, 0);
  EXPECT_EQ(Render(chip, 600), std::vector<int16_t>(600, 0));
  EXPECT_EQ(chip.ReadBusy(), 1);
}

TEST_F(Upd7759, BlockHeadersShapeTheSample) {
  const Encoded e = Encode(Wave());
  const std::vector<uint8_t> block = Concat({{kBlock256}, e.bytes});
  SampleRom plain_rom;
  plain_rom.SetSample(0, Concat({block, {0x00}}));
  auto plain_ptr = MakeStandalone(plain_rom);
  ssuPD7759& plain = *plain_ptr;
  Start(plain, 0);
  const int plain_length = PlayLength(plain);
  ASSERT_GT(plain_length, 0);

  // 256 nibbles of 32 cycles after a 36-cycle header.
  const double block_frames = (36.0 + 256 * 32) / kCyclesPerFrame;
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    double extra_frames;
  } cases[] = {
      {"a first 0x00 header is 1024 cycles of silence", Concat({{0x00}, block, {0x00}}),
       1024.0 / kCyclesPerFrame},
      {"0x00 after a block ends the sample", Concat({block, {0x00}, block, {0x00}}), 0.0},
      {"0xC2 plays the next block three times", Concat({{0xC2}, block, {0x00}}),
       36.0 / kCyclesPerFrame + 2 * block_frames},
      {"counted block of 256 nibbles", Concat({{0x87, 0xFF}, e.bytes, {0x00}}), 36.0 / kCyclesPerFrame},
  };
  for (const Case& c : cases) {
    SampleRom rom;
    rom.SetSample(0, c.body);
    auto chip_ptr = MakeStandalone(rom);
  ssuPD7759& chip = *chip_ptr;
    Start(chip, 0);
    EXPECT_NEAR(PlayLength(chip) - plain_length, c.extra_frames, 1.0) << c.what;
  }
}

TEST_F(Upd7759, SampleNumberAboveTheTableReturnsToIdleSilently) {
  SampleRom rom;
  rom.SetSample(0, Concat({{kBlock256}, Encode(Wave()).bytes, {0x00}}));  // ROM[0] = 0
  auto chip_ptr = MakeStandalone(rom);
  ssuPD7759& chip = *chip_ptr;
  Start(chip, 1);
  EXPECT_EQ(chip.ReadBusy(), 0);
  EXPECT_EQ(Render(chip, 50), std::vector<int16_t>(50, 0));
  EXPECT_EQ(chip.ReadBusy(), 1);
}

TEST_F(Upd7759, SlaveModeFedFromTheDataRequestsRendersTheSameSamples) {
  const Encoded e = Encode(Wave());
  const std::vector<uint8_t> body = Concat({{0x00, kBlock256}, e.bytes, {0x00}});
  SampleRom rom;
  rom.SetSample(0, body);
  auto master_ptr = MakeStandalone(rom);
  ssuPD7759& master = *master_ptr;
  Start(master, 0);
  const std::vector<int16_t> expected = Render(master, 1200);

  // The host answers each request with the next byte: the highest sample
  // number, a dummy, the address bytes, then the sample data.
  std::deque<uint8_t> feed = {0xFF, 0x00, 0x01, 0x00};
  feed.insert(feed.end(), rom.bytes.begin() + 0x200, rom.bytes.begin() + 0x200 + 1 + body.size());
  ssuPD7759 slave(ssuPD7759::kSlave);
  slave.Init(kClock, kRate, nullptr, 0);
  int requests = 0;
  slave.SetDrqCallback([&](int flag) {
    if (!flag) return;
    ++requests;
    slave.WritePort(feed.empty() ? 0 : feed.front());
    if (!feed.empty()) feed.pop_front();
  });
  Start(slave, 0);
  EXPECT_EQ(Render(slave, 1200), expected);
  EXPECT_GT(requests, 130);
  EXPECT_EQ(slave.ReadBusy(), 1);
}

TEST_F(Upd7759, ResetEdgeClearsThePlaybackAndKeepsTheLatch) {
  SampleRom rom;
  rom.SetSample(0, {0x00});
  rom.SetSample(1, Concat({{kBlock256}, Encode(Wave()).bytes, {0x00}}));
  auto chip_ptr = MakeStandalone(rom);
  ssuPD7759& chip = *chip_ptr;
  Start(chip, 1);
  const std::vector<int16_t> first = Render(chip, 200);
  ASSERT_EQ(chip.ReadBusy(), 0);
  ASSERT_NE(chip.GetSample(), 0);

  chip.SetReset(0);
  EXPECT_EQ(chip.ReadBusy(), 1);
  EXPECT_EQ(chip.GetSample(), 0);
  EXPECT_EQ(chip.GetDrq(), 0);
  chip.SetStart(0);
  chip.SetStart(1);
  EXPECT_EQ(chip.ReadBusy(), 1);  // held in reset
  chip.SetReset(1);
  chip.SetStart(0);
  chip.SetStart(1);  // the latch still holds sample 1
  EXPECT_EQ(Render(chip, 200), first);
}

TEST_F(Upd7759, ReadsOutsideTheRomGiveZero) {
  // A table entry pointing past the image, a block running off its end and
  // a bank beyond it: silence, and the chip ends or stays silent.
  std::vector<uint8_t> rom(0x280, 0);
  rom[0] = 1;
  rom[5] = 0xFF, rom[6] = 0xFF;            // sample 0 at 0x1FFFE
  rom[7] = 0x01, rom[8] = 0x1C;            // sample 1 at 0x238
  rom[0x239] = kBlock256;                  // 128 bytes of data would run to 0x2BA
  std::fill(rom.begin() + 0x23A, rom.end(), 0x77);
  ssuPD7759 chip(ssuPD7759::kStandalone);
  chip.Init(kClock, kRate, rom.data(), rom.size());
  Start(chip, 0);
  EXPECT_EQ(Render(chip, 400), std::vector<int16_t>(400, 0));

  chip.SetReset(0);
  chip.SetReset(1);
  Start(chip, 1);
  EXPECT_GT(PlayLength(chip), 0);  // the zeros past the end read as an end header

  chip.SetBank(0x20000);
  Start(chip, 1);
  EXPECT_EQ(Render(chip, 400), std::vector<int16_t>(400, 0));
}

}  // namespace
