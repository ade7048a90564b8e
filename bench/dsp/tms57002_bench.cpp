// Samples per second of the TMS57002 as the boards run it: ProcessSample
// and then Execute(256) for every sample, over the compiled words, and the
// same over the chains step by step (WalkChains, the rows "Walked"). One
// pass of 250 cached control words (mode post-operations, pointer loads, an
// unconditional jump, an untaken conditional jump and the IDLE that ends
// the pass); the echo effect: external-memory delay line,
// multiply-accumulate, stores and the sample ports; and the program of
// zeros a board runs until its sound program loads one.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;

void LoadPass(TMS57002& t) {
  static constexpr uint8_t kModes[] = {60, 61, 64, 65, 68, 69, 72, 73, 80, 81, 84, 85, 88, 89, 96, 97, 104, 105, 58};
  t.Reset();
  t.SetProgramLoadLine(0);
  auto put = [&t](uint32_t w) {
    t.DataWrite(uint8_t(w >> 16));
    t.DataWrite(uint8_t(w >> 8));
    t.DataWrite(uint8_t(w));
  };
  put(0);  // ST0
  put(0);  // ST1
  for (int i = 0; i < 249; ++i) {
    uint32_t w;
    switch (i % 8) {
      case 3: w = cat3(LDCA, uint8_t(i)); break;
      case 5: w = cat3(LDID, uint8_t(i)); break;
      case 7: w = i == 127 ? cat3(JMP, uint8_t(i + 1)) : cat3(JNZ, 0); break;  // AAC stays 0
      default: w = word(0, kModes[i % sizeof kModes]); break;
    }
    put(w);
  }
  put(cat3(IDLE));
  t.SetProgramLoadLine(1);
}

// One sample as the boards run it.
void Sample(TMS57002& t, const int32_t* const in[4], int32_t out[4], bool walked) {
  t.ProcessSample(in, out);
  if (walked)
    t.WalkChains(256);
  else
    t.Execute(256);
}

void Pass(benchmark::State& state, bool walked) {
  auto t = std::make_unique<TMS57002>();
  LoadPass(*t);
  int32_t slots[4] = {0x1000, -0x1000, 0x2000, -0x2000};
  const int32_t* in[4] = {&slots[0], &slots[1], &slots[2], &slots[3]};
  int32_t out[4];
  for (int i = 0; i < 4; ++i) Sample(*t, in, out, walked);  // decode the pass under the keys it settles in
  for (auto _ : state) {
    Sample(*t, in, out, walked);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["nodes"] = double(t->DecodeCache.nodes_used);
}
void BM_TMS57002Pass(benchmark::State& state) { Pass(state, false); }
void BM_TMS57002PassWalked(benchmark::State& state) { Pass(state, true); }
BENCHMARK(BM_TMS57002Pass);
BENCHMARK(BM_TMS57002PassWalked);

void Echo(benchmark::State& state, bool walked) {
  auto t = std::make_unique<TMS57002>();
  t->Reset();
  tms57002_test::HostLoad(*t, tms57002_test::EchoProgram(4800));
  int32_t phase = 0;
  int32_t in = 0;
  const int32_t* inputs[4] = {&in, &in, &in, &in};
  int32_t out[4];
  for (auto _ : state) {
    in = (phase++ & 0x7F) << 7;  // a sawtooth
    Sample(*t, inputs, out, walked);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_TMS57002Echo(benchmark::State& state) { Echo(state, false); }
void BM_TMS57002EchoWalked(benchmark::State& state) { Echo(state, true); }
BENCHMARK(BM_TMS57002Echo);
BENCHMARK(BM_TMS57002EchoWalked);

void Zeros(benchmark::State& state, bool walked) {
  auto t = std::make_unique<TMS57002>();
  t->Reset();
  const int32_t zero = 0;
  const int32_t* in[4] = {&zero, &zero, &zero, &zero};
  int32_t out[4];
  for (auto _ : state) {
    Sample(*t, in, out, walked);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_TMS57002Zeros(benchmark::State& state) { Zeros(state, false); }
void BM_TMS57002ZerosWalked(benchmark::State& state) { Zeros(state, true); }
BENCHMARK(BM_TMS57002Zeros);
BENCHMARK(BM_TMS57002ZerosWalked);

}  // namespace
