// The Game Boy player through nsf_render at 44.1 kHz stereo, as a multiple
// of real time by the process's CPU time (x_cpu): the tests' pulse image
// (square 1 keyed by init, the timer calling a counter 64 times a second)
// and the first song of the real GBS file of the shared test data, which
// skips when that file is absent.
#include <benchmark/benchmark.h>

#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/gbs_image.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 30;
constexpr uint32_t kBlock = 1024;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void RenderGbs(benchmark::State& state, const std::vector<uint8_t>& image, int song) {
  std::vector<int16_t> out(size_t(kBlock) * 2);
  double cpu = 0, rendered = 0;
  for (auto _ : state) {
    if (nsf_load(image.data(), uint32_t(image.size())) != NSF_LOAD_OK) {
      state.SkipWithError("the image does not load");
      return;
    }
    nsf_set_frequency(kRate);
    nsf_set_song(song);
    nsf_reset();
    nsf_set_channels(2);
    const double start = CpuSeconds();
    for (uint32_t left = kRate * kSeconds; left > 0;) {
      const uint32_t n = left < kBlock ? left : kBlock;
      nsf_render(out.data(), n);
      benchmark::DoNotOptimize(out.data());
      left -= n;
    }
    cpu += CpuSeconds() - start;
    rendered += kSeconds;
    nsf_terminate();
  }
  if (cpu > 0) state.counters["x_cpu"] = rendered / cpu;
}

void GbsPulseImage(benchmark::State& state) { RenderGbs(state, gbstest::PulseImage().bytes(), 1); }

void GbsRealFile(benchmark::State& state) {
  std::ifstream in(std::string(MIRL_TESTDATA_DIR) + "/music/devsound_demo.gbs", std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (image.empty()) return state.SkipWithError("music/devsound_demo.gbs is not in the test data");
  RenderGbs(state, image, int(state.range(0)));
}

}  // namespace

BENCHMARK(GbsPulseImage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GbsRealFile)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
