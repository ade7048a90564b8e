// The main of every benchmark program without one of its own.
#include "bench/support/bench_run.h"

int main(int argc, char** argv) { return mirl_bench::RunBenchmarks(argc, argv); }
