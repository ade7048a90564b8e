// Loading the settings from an ini file of a given size (every key the
// player reads, plus filler lines a user's file may carry).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "platform/profile.h"

namespace {

void BM_LoadSettings(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("mirl_bench_" + std::to_string(::getpid()) + ".ini")).string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "[config]\nsampling_rate=48000\nwave_dir=rec\n";
    const std::string filler = "; a comment line of the user's own\nunused_key_with_a_long_name=some value\n";
    for (int64_t bytes = 0; bytes < state.range(0); bytes += static_cast<int64_t>(filler.size())) out << filler;
    out << "[skin]\ndir=skin/default\n";
  }
  const plat::Profile profile(path);
  for (auto _ : state) {
    ssSettings s;
    s.Load(profile);
    benchmark::DoNotOptimize(s.sampling_rate);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadSettings)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
