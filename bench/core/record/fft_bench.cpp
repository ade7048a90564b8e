#include "core/fft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One spectrum computation (two transforms and the band pass) at the
// player's sizes; the mixer runs it every `fft_skip` + 1 slices.
void BM_FftCompute(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ssFft fft(n, 16, 11025, 44100, 1);
    std::vector<int32_t> frames(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        frames[2 * i] = frames[2 * i + 1] =
            static_cast<int32_t>(4e6 * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100));
    fft.Feed(frames.data(), n);
    for (auto _ : state) {
        fft.Compute();
        benchmark::DoNotOptimize(fft.GetBands(0));
    }
}
BENCHMARK(BM_FftCompute)->Arg(1024)->Arg(2048)->Arg(8192);

// Feeding one 32 ms slice of the mix sum at 44100 Hz.
void BM_FftFeedSlice(benchmark::State& state) {
    ssFft fft(2048, 16, 11025, 44100, 1);
    std::vector<int32_t> slice(2 * 1411, 1000);
    for (auto _ : state) {
        fft.Feed(slice.data(), 1411);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftFeedSlice);

}  // namespace
