// Output frames per second of the RF5C400 with 32 channels and of the
// RF5C68 with 8 voices, all playing looped samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/rf5c400.h"
#include "sound/chips/rf5c68.h"

namespace {

constexpr unsigned kFrames = 1024;

void BM_RF5C400(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<int16_t> rom(0x20000);
  // The length is in 16-bit words here, while Init is given it in bytes, hence the doubling there.
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = int16_t(9000 * std::sin(double(i) * 0.031));
  ssRF5C400 chip;
  chip.Init(16934400, 44100, rom.data(), uint32_t(rom.size() * 2));
  for (int c = 0; c < 32; ++c) {
    // Registers are numbered in words but addressed in bytes: channel 1 starts at 2 x (0x400 + 32)
    // = 0x840.
    const uint32_t base = 2 * (0x400 + 32 * uint32_t(c));
    // Each channel loops in its own 0x800 samples; channel 31 ends at 0xFFFF, the highest value
    // that 16 bits hold.
    chip.Write(base + 2 * 1, uint16_t(c * 0x800));           // start
    chip.Write(base + 2 * 2, uint16_t(0x5800 + c * 0x47));   // pitch around ratio 6
    chip.Write(base + 2 * 3, uint16_t(c * 0x800 + 0x7FF));   // end
    chip.Write(base + 2 * 5, 0x0700);                        // loop length
    chip.Write(base + 2 * 6, uint16_t((c * 2) << 8 | (70 - c * 2)));
    chip.Write(base + 2 * 8, uint16_t(((c % 3) << 14) | (c * 3)));
    chip.Write(base + 2 * 9, 0x2000);
    chip.Write(base + 2 * 12, 0x0080);                       // decay holds
    // Keys the channel once its registers are set; the number needs the low five bits, which 0x60
    // leaves free.
    chip.Write(2, uint16_t(0x60 | c));
  }
  std::vector<int32_t> left(kFrames), right(kFrames);
  void* out[2] = {left.data(), right.data()};
  for (auto _ : state) {
    chip.Render(out, kFrames, 2);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_RF5C400);

void BM_RF5C68(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssRF5C68 chip;
  chip.Init(12500000, 44100);
  uint8_t* ram = chip.GetWaveRam();
  for (uint32_t i = 0; i < ssRF5C68::kRamSize; ++i) {
    const int v = int(100 * std::sin(double(i) * 0.07));
    // Samples are sign and magnitude, with bit 7 set for positive values: 50 becomes 0xB2 and -50
    // becomes 0x32. With an amplitude of 100 the largest byte is 0xE4, so the sine never produces
    // the loop mark.
    ram[i] = uint8_t(v >= 0 ? 0x80 | v : -v);
  }
  for (int v = 0; v < 8; ++v) {
    // Has to follow the sine fill, which would overwrite it. It closes the voice's 8 KB block, and
    // the loop returns to the block's start: v = 3 writes 0x60 as the high byte of 0x6000.
    ram[uint32_t(v) * 0x2000 + 0x1FFF] = ssRF5C68::kLoopMark;
    // Selects the voice that the writes to registers 0 to 6 apply to, so it must come first.
    chip.Write(7, uint8_t(0xC0 | v));
    chip.Write(9, 0);
    chip.Write(0, uint8_t(0x80 + 16 * v));
    chip.Write(1, uint8_t(0x9F - v));
    chip.Write(2, uint8_t(0x10 * v));
    chip.Write(3, uint8_t(0x06 + v));
    chip.Write(4, 0x00);
    chip.Write(5, uint8_t(v * 0x20));
    chip.Write(6, uint8_t(v * 0x20));
  }
  chip.Write(7, 0x80);
  // A clear bit turns a voice on in this register, so 0 starts all eight.
  chip.Write(8, 0x00);
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_RF5C68);

}  // namespace
