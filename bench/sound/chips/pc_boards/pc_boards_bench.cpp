// Output frames per second of the PC sound-board chips with every channel
// sounding: the 86 PCM converting a full FIFO, the AMD-98's nine tones
// (three with noise), the beeper, the Sound Blaster 16 direct DAC and the
// SAA1099's six channels with noise and envelopes.
#include <benchmark/benchmark.h>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/amd98.h"
#include "sound/chips/beep98.h"
#include "sound/chips/pc98_86pcm.h"
#include "sound/chips/saa1099.h"
#include "sound/chips/sb16.h"

namespace {

void UseRate() { ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100; }

void BM_86PCM_FullFifo(benchmark::State& state) {
  UseRate();
  ss86PCM pcm(0);
  pcm.Init(44100);
  pcm.Write(6, 0xA0);
  pcm.Write(10, 0x32);  // 16-bit stereo
  pcm.Write(8, 0x83);   // play at 16,537.5 Hz: the interpolating converter
  const auto data = chipbench::RandomBytes(ss86PCM::kFifoSize);
  std::vector<int16_t> out(2 * chipbench::kSlice);
  void* outs[1] = {out.data()};
  size_t next = 0;
  for (auto _ : state) {
    // Top the FIFO up to full again (about 2,900 bytes a slice).
    while (pcm.GetFifoCount() < ss86PCM::kFifoSize) pcm.Write(12, data[next++ % data.size()]);
    pcm.Render(outs, chipbench::kSlice, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * chipbench::kSlice);
}
BENCHMARK(BM_86PCM_FullFifo);

void BM_AMD98_NineTones(benchmark::State& state) {
  UseRate();
  ssAMDSSG chip;
  chip.Init(3993600, 44100);
  for (int psg = 0; psg < 3; ++psg) {
    const auto write = [&](uint8_t r, uint8_t d) {
      if (psg == 0) {
        chip.WriteA(r, d);
      } else if (psg == 1) {
        chip.WriteB(r, d);
      } else {  // PSG C through the strobes
        chip.WriteA(15, r);
        for (uint8_t s : {0x43, 0x42}) chip.WriteB(15, s);
        chip.WriteA(15, d);
        for (uint8_t s : {0x41, 0x40}) chip.WriteB(15, s);
      }
    };
    for (int c = 0; c < 3; ++c) {
      write(uint8_t(2 * c), uint8_t(60 + 37 * c + 11 * psg));
      write(uint8_t(8 + c), uint8_t(c == 0 ? 0x10 : 12));
    }
    write(6, 7);
    write(7, 0x30);  // tones on, noise on tone 1
    write(11, 0x40);
    write(13, 14);
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_AMD98_NineTones);

void BM_Beeper(benchmark::State& state) {
  UseRate();
  ssBEEP98 beep;
  beep.Init(ssBEEP98::kDefaultClock, 44100, 0);
  beep.SetDivider(1229);
  beep.SetBeepOff(0);
  chipbench::RenderSlices(state, beep);
}
BENCHMARK(BM_Beeper);

void BM_SB16_DirectDac(benchmark::State& state) {
  UseRate();
  ssSB16 sb(0, 0);
  sb.Init();
  std::vector<int16_t> out(2 * chipbench::kSlice);
  void* outs[1] = {out.data()};
  uint8_t v = 0;
  for (auto _ : state) {
    for (int b = 0; b < 200; ++b) {
      sb.Write(0x2C, 0x10);
      sb.Write(0x2C, v++);
    }
    sb.Render(outs, chipbench::kSlice, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * chipbench::kSlice);
}
BENCHMARK(BM_SB16_DirectDac);

void BM_SAA1099_SixChannels(benchmark::State& state) {
  UseRate();
  ssSAA1099 chip;
  chip.Init(8000000, 44100);
  const auto reg = [&](uint8_t r, uint8_t v) {
    chip.WriteAddress(r);
    chip.WriteData(v);
  };
  for (int c = 0; c < 6; ++c) {
    reg(uint8_t(c), uint8_t(0x9F - c));
    reg(uint8_t(0x08 + c), uint8_t(40 * c));
  }
  reg(0x10, 0x34);
  reg(0x11, 0x45);
  reg(0x12, 0x23);
  reg(0x14, 0x3F);
  reg(0x15, 0x09);
  reg(0x16, 0x12);
  reg(0x18, 0x8A);
  reg(0x19, 0x8E);
  reg(0x1C, 0x01);
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_SAA1099_SixChannels);

}  // namespace
