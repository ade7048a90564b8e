// Output frames per second of the SCSP with all 32 slots playing looped
// 16- and 8-bit samples with envelopes, LFOs, FM and effect sends, and a
// full 128-step effect program that reads and writes the delay ring.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/scsp.h"

namespace {

constexpr uint32_t kRamBytes = 512 * 1024;

void Load(ssSCSP& chip, std::vector<uint16_t>& ram) {
  for (size_t i = 0; i < 0x8000; ++i) ram[i] = uint16_t(int16_t(12000 * std::sin(double(i) * 0.049)));
  for (int s = 0; s < 32; ++s) {
    const uint32_t slot = uint32_t(s) * 0x20;
    chip.Write0(slot + 0x02, uint16_t(s * 0x200), 0);               // start
    chip.Write0(slot + 0x04, 0x0010, 0);                            // loop start
    chip.Write0(slot + 0x06, 0x3000, 0);                            // loop end
    chip.Write0(slot + 0x08, uint16_t((4 << 11) | (6 << 6) | 28), 0);  // decay 2, decay 1, attack
    chip.Write0(slot + 0x0A, uint16_t((2 << 10) | (8 << 5) | 12), 0);
    chip.Write0(slot + 0x0C, uint16_t(s & 15), 0);                  // total level
    chip.Write0(slot + 0x0E, s & 1 ? uint16_t((9 << 12) | (63 << 6) | 62) : 0, 0);  // odd slots: FM
    chip.Write0(slot + 0x10, uint16_t((((s % 5) - 2) & 15) << 11 | (s * 29 % 1024)), 0);
    chip.Write0(slot + 0x12, uint16_t((20 << 10) | ((s & 3) << 8) | (3 << 5) | ((s & 3) << 3) | 2), 0);
    chip.Write0(slot + 0x14, uint16_t(((s & 15) << 3) | 5), 0);      // DSP input and level
    chip.Write0(slot + 0x16, uint16_t((6 << 13) | ((s & 31) << 8) | (5 << 5) | (s & 31)), 0);
  }
  // 128 steps: odd steps move ring words (float and plain), every step
  // multiplies, shifts and writes temps and returns.
  chip.Write0(0x402, 0x0100, 0);  // ring of 32K words
  for (int c = 0; c < 64; ++c) chip.Write0(0x700 + 2 * uint32_t(c), uint16_t(0x3000 + c * 0x80), 0);
  for (int a = 0; a < 32; ++a) chip.Write0(0x780 + 2 * uint32_t(a), uint16_t(0x400 * a), 0);
  uint16_t start_word = 0;
  for (int s = 0; s < 128; ++s) {
    const uint16_t w0 = uint16_t(((s * 3 & 127) << 8) | 0x80 | (s & 127));
    const uint16_t w1 = uint16_t((s & 1) << 15 | (1 << 13) | ((32 + (s & 15)) << 6) | ((s & 4) ? 0x20 | (s & 31) : 0));
    const uint16_t w2 = uint16_t(((s & 1) ? ((s & 2) ? 0x2000 : 0x4000) : 0) | 0x1000 | ((s & 15) << 8) |
                                 ((s & 3) << 4) | (s & 8 ? 1 : 0));
    const uint16_t w3 = uint16_t(((s & 4) ? 0x8000 : 0) | ((s & 63) << 9) | ((s & 31) << 2));
    const uint16_t words[4] = {w0, w1, w2, w3};
    for (int k = 0; k < 4; ++k) chip.Write0(0x800 + 8 * uint32_t(s) + 2 * uint32_t(k), words[k], 0);
    if (s == 126) start_word = w0;
  }
  chip.Write0(0xBF0, start_word, 0);  // counts the whole program
  for (int s = 0; s < 32; ++s) chip.Write0(uint32_t(s) * 0x20, uint16_t(0x1800 | (1 << 5) | ((s & 1) << 4)), 0);
}

void BM_SCSP(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = int(state.range(0));
  std::vector<uint16_t> ram(kRamBytes / 2);
  ssSCSP chip;
  chip.Init(22579200, int(state.range(0)), ram.data(), kRamBytes, nullptr);
  Load(chip, ram);
  constexpr unsigned kFrames = 1024;
  chipbench::RenderCalls<kFrames>(state, chip);
}

// The chip's own rate and a converted one.
BENCHMARK(BM_SCSP)->ArgName("rate")->Arg(44100)->Arg(48000);

}  // namespace
