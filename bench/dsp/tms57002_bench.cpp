// Samples per second of the TMS57002 as the boards run it: ProcessSample
// and then Execute(256) for every sample. One pass of 250 cached control
// words (mode post-operations, pointer loads, an unconditional jump, an
// untaken conditional jump and the IDLE that ends the pass), and the echo
// effect: external-memory delay line, multiply-accumulate, stores and the
// sample ports.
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

void BM_TMS57002Pass(benchmark::State& state) {
  auto t = std::make_unique<TMS57002>();
  LoadPass(*t);
  int32_t slots[4] = {0x1000, -0x1000, 0x2000, -0x2000};
  const int32_t* in[4] = {&slots[0], &slots[1], &slots[2], &slots[3]};
  int32_t out[4];
  for (int i = 0; i < 4; ++i) {  // decode the pass under the keys it settles in
    t->ProcessSample(in, out);
    t->Execute(256);
  }
  for (auto _ : state) {
    t->ProcessSample(in, out);
    t->Execute(256);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["nodes"] = double(t->DecodeCache.nodes_used);
}
BENCHMARK(BM_TMS57002Pass);

void BM_TMS57002Echo(benchmark::State& state) {
  auto t = std::make_unique<TMS57002>();
  t->Reset();
  tms57002_test::HostLoad(*t, tms57002_test::EchoProgram(4800));
  int32_t phase = 0;
  int32_t in = 0;
  const int32_t* inputs[4] = {&in, &in, &in, &in};
  int32_t out[4];
  for (auto _ : state) {
    in = (phase++ & 0x7F) << 7;  // a sawtooth
    t->ProcessSample(inputs, out);
    t->Execute(256);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TMS57002Echo);

}  // namespace
