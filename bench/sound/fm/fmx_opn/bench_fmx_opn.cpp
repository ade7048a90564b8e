// Output frames per second of the OPN-family fmx chips with every FM channel
// keyed (algorithm 4, all operators sounding, a different pitch per channel).
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "tests/sound/fm/fmx_opn/chip_writes.h"

namespace {

using fmx_test::reg;

template <class Chip>
void key_all(Chip& chip, uint32_t channels)
{
    for (uint32_t ch = 0; ch < channels; ++ch) {
        uint16_t bank = uint16_t((ch / 3) * 0x100);
        uint16_t c = uint16_t(ch % 3);
        for (uint16_t o : {0, 4, 8, 12}) {
            reg(chip, bank + 0x30 + o + c, uint8_t(0x01 + (o >> 2)));
            reg(chip, bank + 0x40 + o + c, 0x10);
            reg(chip, bank + 0x50 + o + c, 0x1F);
            reg(chip, bank + 0x60 + o + c, 0x05);
            reg(chip, bank + 0x70 + o + c, 0x02);
            reg(chip, bank + 0x80 + o + c, 0x2F);
        }
        reg(chip, bank + 0xB0 + c, 0x3C); // feedback 7, algorithm 4
        reg(chip, bank + 0xA4 + c, uint8_t(0x20 + ch));
        reg(chip, bank + 0xA0 + c, 0x69);
        reg(chip, 0x28, uint8_t(0xF0 | c | ((ch / 3) << 2)));
    }
}

// The chips' frames differ in length: the YM2203, YM2608 and YM2610 make
// frames at the SSG's rate and an FM sample every few of them, the YM2612
// one FM sample per frame. Besides frames per second the benchmark reports
// FM samples per second and seconds of sound per second at a usual clock.
template <class Chip, int N, class... Args>
void run(benchmark::State& state, uint32_t channels, uint32_t frames_per_fm_sample,
         uint32_t clock, Args... args)
{
    auto host = std::make_unique<ssFMX<Chip, N>>(args...);
    host->SetRenderOnWrite(false);
    Chip& chip = host->FmxChip();
    if constexpr (!std::is_same_v<Chip, fmx::ym2203> && !std::is_same_v<Chip, fmx::ym2612>)
        reg(chip, 0x29, 0x9F); // six-channel mode on the YM2608 (ignored by the YM2610's map)
    key_all(chip, channels);
    std::vector<typename Chip::output_data> frames(1024);
    for (auto _ : state) {
        chip.Generate(frames.data(), uint32_t(frames.size()));
        benchmark::DoNotOptimize(frames.data());
    }
    const double rendered = double(state.iterations()) * double(frames.size());
    state.SetItemsProcessed(int64_t(rendered));
    state.counters["fm_samples"] = benchmark::Counter(rendered / frames_per_fm_sample, benchmark::Counter::kIsRate);
    state.counters["sound_s"] = benchmark::Counter(rendered / chip.SampleRate(clock), benchmark::Counter::kIsRate);
}

// Prescale 6: an FM sample every 18 frames on the YM2203 and YM2608, every 9
// on the YM2610.
void BM_Ym2203(benchmark::State& s) { run<fmx::ym2203, 1>(s, 3, 18, 3993600); }
void BM_Ym2608(benchmark::State& s) { run<fmx::ym2608, 2>(s, 6, 18, 7987200); }
void BM_Ym2610(benchmark::State& s) { run<fmx::ym2610, 3>(s, 6, 9, 8000000, fmx::ym2610::CHANNELS_YM2610); }
void BM_Ym2610B(benchmark::State& s) { run<fmx::ym2610, 3>(s, 6, 9, 8000000, fmx::ym2610::CHANNELS_YM2610B); }
void BM_Ym2612(benchmark::State& s) { run<fmx::ym2612, 0>(s, 6, 1, 7670454); }

BENCHMARK(BM_Ym2203);
BENCHMARK(BM_Ym2608);
BENCHMARK(BM_Ym2610);
BENCHMARK(BM_Ym2610B);
BENCHMARK(BM_Ym2612);

} // namespace
