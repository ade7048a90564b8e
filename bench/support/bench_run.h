// How every benchmark program runs its rows: as google benchmark's own main
// does, but a row that could not do its work (it called SkipWithError: a
// board that did not open, a fixture that is missing) makes the program say
// so at the end and exit with status 1.
#pragma once

namespace benchmark {
class State;
}

namespace mirl_bench {

// A row that needs the public test programs of the shared test data calls
// this when they are absent: the row is skipped with a message, unless
// MIRL_REQUIRE_TESTDATA is set, when it counts as an error row like any other.
void SkipForMissingTestData(benchmark::State& state, const char* what);

// Initializes the library with the command line, runs the rows it selects
// and returns the exit status: 0, or 1 for an unknown argument or an error
// row.
int RunBenchmarks(int argc, char** argv);

}  // namespace mirl_bench
