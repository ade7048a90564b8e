/*
 * Runs the selected rows through a reporter that wraps one of the library's own and sorts the
 * failed rows into two lists while passing them all on for printing. The two lists are told apart
 * by the text of the message alone: the skip function puts a fixed prefix on it, and the reporter
 * looks for that prefix. After the run, both lists go to stderr, but just the error list decides
 * the exit status.
 */
#include "bench/support/bench_run.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mirl_bench {

namespace {

// The message of a row skipped because the test data are absent.
constexpr const char* kTestDataAbsent = "skipped, the test data are absent: ";

// Unset, empty and exactly "0" mean no; other values, even "00" or "no", mean yes.
bool testdata_required() {
  const char* v = std::getenv("MIRL_REQUIRE_TESTDATA");
  return v && *v && std::strcmp(v, "0") != 0;
}

// The reporter --benchmark_format asks for, with every error row noted.
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorNotingReporter(const std::string& format) {
    if (format == "json") {
      inner_ = std::make_unique<benchmark::JSONReporter>();
    } else if (format == "csv") {
      inner_ = std::make_unique<benchmark::CSVReporter>();
    } else {
      // Output that is not a terminal gets the table without colour codes.
      const bool tty = isatty(fileno(stdout));
      inner_ = std::make_unique<benchmark::ConsoleReporter>(tty ? benchmark::ConsoleReporter::OO_Defaults
                                                                : benchmark::ConsoleReporter::OO_Tabular);
    }
  }
  bool ReportContext(const Context& context) override {
    // The inner reporter holds stream pointers of its own, so it takes over this one's before it
    // prints anything.
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) continue;
      // rfind from position 0 can match only at the start, so the prefix further inside a message
      // does not count.
      if (run.error_message.rfind(kTestDataAbsent, 0) == 0)
        skipped_.push_back(run.benchmark_name() + ": " + run.error_message);
      else
        errors_.push_back(run.benchmark_name() + ": " + run.error_message);
    }
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }

  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& skipped() const { return skipped_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::vector<std::string> errors_;
  std::vector<std::string> skipped_;
};

}  // namespace

// When the data are required the prefix is left out, which is what makes ReportRuns file the row
// as an error.
void SkipForMissingTestData(benchmark::State& state, const char* what) {
  const std::string text = std::string(testdata_required() ? "" : kTestDataAbsent) + what +
                           (testdata_required() ? " is missing, and MIRL_REQUIRE_TESTDATA is set" : "");
  state.SkipWithError(text.c_str());
}

int RunBenchmarks(int argc, char** argv) {
  std::string format = "console";
  // Read before Initialize, which removes the flags it knows from argv. The last such flag wins,
  // and 19 is the length of the prefix.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorNotingReporter reporter(format);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& s : reporter.skipped()) std::fprintf(stderr, "%s\n", s.c_str());
  if (reporter.errors().empty()) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "%zu benchmark row%s could not do %s work:\n", reporter.errors().size(),
               reporter.errors().size() == 1 ? "" : "s", reporter.errors().size() == 1 ? "its" : "their");
  for (const std::string& e : reporter.errors()) std::fprintf(stderr, "  %s\n", e.c_str());
  return 1;
}

}  // namespace mirl_bench
