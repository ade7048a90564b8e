// Whole songs through the engine's entry points, in the chip class's calling
// order: synthetic NSF images whose init routine starts a tone and whose play
// routine writes a register once per call. The rendered pitch and the play
// rate are measured.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "players/nesgb/apu/nes_apu.h"
#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/signal.h"

namespace {

using nsftest::NsfImage;
using nsftest::RTS;

constexpr double kRate = 44100;
constexpr double kMaster = 21477270;

// init: pulse 1 on, 50 % duty at constant volume 15 (length halted, sweep
// off), timer period 253. play: STA 0x4009.
NsfImage PulseSong(uint8_t region) {
  NsfImage image;
  image.region = region;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 253}, {0x4003, 0x00}}));
  image.at(0x8080, {0x8D, 0x09, 0x40, RTS});
  return image;
}

// init: the triangle on, linear counter held (control set), timer period 126.
NsfImage TriangleSong(uint8_t region) {
  NsfImage image;
  image.region = region;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 126}, {0x400B, 0x00}}));
  image.at(0x8080, {RTS});
  return image;
}

// The strongest frequency of the song's output, from a 2^17-point spectrum
// taken after the DC cut has settled, interpolated between bins.
double PeakFrequency() {
  std::vector<int16_t> pcm(8820 + (1 << 17));
  nsf_render(pcm.data(), uint32_t(pcm.size()));
  const std::vector<double> x(pcm.begin() + 8820, pcm.end());
  const std::vector<double> mag = sigtest::Spectrum(x, 1 << 17);
  size_t peak = 1;
  for (size_t i = 2; i + 1 < mag.size(); ++i) {
    if (mag[i] > mag[peak]) peak = i;
  }
  const double a = std::log(mag[peak - 1]), b = std::log(mag[peak]), c = std::log(mag[peak + 1]);
  const double offset = 0.5 * (a - c) / (a - 2 * b + c);
  return (double(peak) + offset) * kRate / double(1 << 17);
}

double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

TEST(NsfRenderSong, PulsePitchFollowsTheTimerAndRegion) {
  struct Case {
    uint8_t region;
    double divisor;  // master clock / processor clock
  };
  for (const Case& c : {Case{0, 12}, Case{1, 13}}) {
    SCOPED_TRACE(c.region ? "PAL" : "NTSC");
    ASSERT_EQ(nsftest::Start(PulseSong(c.region)), NSF_LOAD_OK);
    const double expected = kMaster / c.divisor / (16 * 254);
    EXPECT_NEAR(Cents(PeakFrequency(), expected), 0, 5) << "expected " << expected << " Hz";
  }
}

TEST(NsfRenderSong, TrianglePitchFollowsTheTimerAndRegion) {
  for (const uint8_t region : {0, 1}) {
    SCOPED_TRACE(region ? "PAL" : "NTSC");
    ASSERT_EQ(nsftest::Start(TriangleSong(region)), NSF_LOAD_OK);
    const double expected = kMaster / (region ? 13 : 12) / (32 * 127);
    EXPECT_NEAR(Cents(PeakFrequency(), expected), 0, 5) << "expected " << expected << " Hz";
  }
}

struct PlayCalls {
  int count = 0;
  int64_t first = -1, last = -1;
  int64_t now = 0;
};
void count_play_calls(uint32_t index, uint32_t, void* user) {
  auto* calls = static_cast<PlayCalls*>(user);
  if (index != 0x09) return;
  if (calls->first < 0) calls->first = calls->now;
  calls->last = calls->now;
  ++calls->count;
}

TEST(NsfRenderSong, PlayRoutineRunsAtTheRegionsFrameRate) {
  struct Case {
    uint8_t region;
    double per_second;
  };
  for (const Case& c : {Case{0, 60.1}, Case{1, 50.3}}) {
    SCOPED_TRACE(c.region ? "PAL" : "NTSC");
    ASSERT_EQ(nsftest::Start(PulseSong(c.region)), NSF_LOAD_OK);
    PlayCalls calls;
    nsf_apu_set_write_hook(count_play_calls, &calls);
    std::vector<int16_t> pcm(1);
    for (calls.now = 0; calls.now < 10 * int64_t(kRate); ++calls.now) nsf_render(pcm.data(), 1);
    nsf_apu_set_write_hook(nullptr, nullptr);

    ASSERT_GT(calls.count, 400);
    EXPECT_EQ(calls.first, 0);  // the first play call follows the init call at once
    const double rate = (calls.count - 1) * kRate / double(calls.last - calls.first);
    EXPECT_NEAR(rate, c.per_second, 0.05);
  }
}

}  // namespace
