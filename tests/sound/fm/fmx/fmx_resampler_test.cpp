// The fmx resampler: the run-by-run area average gives the frames the
// frame-by-frame one gives, at the extremes of the chip's values.
#include "sound/fm/fmx_resampler.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Runs of equal chip samples from a list, repeated without end.
struct RunList {
  struct Run {
    uint32_t count;
    std::array<int32_t, 2> value;
  };
  std::vector<Run> runs;
  size_t at = 0;
  uint32_t taken = 0;

  uint32_t Take(uint32_t max, const int32_t*& value) {
    const Run& r = runs[at];
    value = r.value.data();
    const uint32_t n = std::min(max, r.count - taken);
    taken += n;
    if (taken == r.count) {
      taken = 0;
      at = (at + 1) % runs.size();
    }
    return n;
  }
};

TEST(FmxResampler, RunByRunAverageIsFrameByFrame) {
  // Runs shorter than a frame and runs over several, with the largest
  // values of both signs (the sums reach 2^47).
  const std::vector<RunList::Run> runs = {
      {1, {INT32_MAX, INT32_MIN}}, {17, {-1, 1}},          {3, {INT32_MIN, INT32_MAX}}, {200, {-32768, 32767}},
      {40, {12345, -54321}},       {1, {0, INT32_MIN}},     {90, {INT32_MAX, -7}},      {5, {-3, 3}},
  };
  const struct {
    uint32_t output_rate, chip_rate;
  } rates[] = {{44100, 1000000}, {48000, 62500}, {44100, 55466}, {96000, 125000}};
  for (const auto& r : rates) {
    ssFmxResampler<2> whole, single;
    whole.Start(r.output_rate, r.chip_rate);
    single.Start(r.output_rate, r.chip_rate);
    RunList a{runs}, b{runs};
    std::vector<std::array<int64_t, 2>> frames(2000);
    ASSERT_TRUE(whole.CanAverageRuns()) << r.chip_rate;
    auto emit = [&frames](unsigned i, const int64_t (&s)[2]) { frames[i] = {s[0], s[1]}; };
    whole.AverageRuns(0, 2000, a, emit);
    for (unsigned i = 0; i < frames.size(); ++i) {
      int64_t s[2];
      single.Next<true>(s, b);
      ASSERT_EQ(frames[i][0], s[0]) << r.chip_rate << " frame " << i;
      ASSERT_EQ(frames[i][1], s[1]) << r.chip_rate << " frame " << i;
    }
  }
}

}  // namespace
