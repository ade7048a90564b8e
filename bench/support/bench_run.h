// How every benchmark program runs its rows: as google benchmark's own main
// does, but a row that could not do its work (it called SkipWithError: a
// board that did not open, a fixture that is missing) makes the program say
// so at the end and exit with status 1.
#pragma once

namespace mirl_bench {

// Initializes the library with the command line, runs the rows it selects
// and returns the exit status: 0, or 1 for an unknown argument or an error
// row.
int RunBenchmarks(int argc, char** argv);

}  // namespace mirl_bench
