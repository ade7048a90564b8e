// Samples per second of the ES5510 as the ES5505 runs it (serial inputs,
// then 256 steps), through Execute (the compiled pass where the processor
// has one, else the specialised steps) and word by word (Interpret): the
// effects and moves programs of es5510_program.h, which end in their last
// word, and the program of zeros a board runs until its sound program loads one
// (no END: each pass runs through the words past the 160).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/dsp/es5510_program.h"
#include "dsp/es5510/es5510.h"

namespace {

enum class Program { kEffects, kMoves, kZeros };

void Run(benchmark::State& state, Program program, bool decoded) {
  auto dsp = std::make_unique<ES5510>();
  if (program == Program::kEffects) es5510bench::LoadProgram(*dsp);
  if (program == Program::kMoves) es5510bench::LoadMoves(*dsp);
  dsp->Execute(1);  // the halted step that starts the program
  int32_t phase = 0;
  for (auto _ : state) {
    for (int ch = 0; ch < 6; ++ch) dsp->SetSerial(ch, (phase + 997 * ch) & 0x7FFF);
    ++phase;
    if (decoded)
      dsp->Execute(256);
    else
      dsp->Interpret(256);
    benchmark::DoNotOptimize(dsp->GetSerial(6));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_ES5510(benchmark::State& state, Program program) { Run(state, program, true); }
void BM_ES5510Interpreted(benchmark::State& state, Program program) { Run(state, program, false); }
BENCHMARK_CAPTURE(BM_ES5510, Effects, Program::kEffects);
BENCHMARK_CAPTURE(BM_ES5510Interpreted, Effects, Program::kEffects);
BENCHMARK_CAPTURE(BM_ES5510, Moves, Program::kMoves);
BENCHMARK_CAPTURE(BM_ES5510Interpreted, Moves, Program::kMoves);
BENCHMARK_CAPTURE(BM_ES5510, Zeros, Program::kZeros);
BENCHMARK_CAPTURE(BM_ES5510Interpreted, Zeros, Program::kZeros);

}  // namespace
