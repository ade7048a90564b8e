// The public 8080/8085 diagnostics under a small CP/M: each must print its
// success message and warm-boot.
#include <gtest/gtest.h>

#include <memory>

#include "tests/cpu/kit/i8085/cpm_machine.h"
#include "tests/support/testdata.h"

namespace {

using i8085_test::CpmMachine;

// Runs one CP/M program to its warm boot and hands back the console text it printed, which the
// tests search for the program's own success message. Finishing alone is therefore not a pass. The
// machine is on the heap because it embeds 64 KB of RAM.
std::string run_diagnostic(const char* name, uint64_t limit) {
  auto m = std::make_unique<CpmMachine>();
  EXPECT_TRUE(m->load(name));
  EXPECT_TRUE(m->run(limit)) << name << " did not finish; output so far:\n" << m->output();
  return m->output();
}

TEST(I8085Diagnostics, Tst8080ReportsTheCpuOperational) {
  MIRL_NEED_TESTDATA("cpu/8080/TST8080.COM");
  const std::string out = run_diagnostic("TST8080.COM", 10'000'000);
  EXPECT_NE(out.find(" CPU IS OPERATIONAL"), std::string::npos) << out;
}

TEST(I8085Diagnostics, Preliminary8080TestsComplete) {
  MIRL_NEED_TESTDATA("cpu/8080/8080PRE.COM");
  const std::string out = run_diagnostic("8080PRE.COM", 10'000'000);
  EXPECT_NE(out.find("8080 Preliminary tests complete"), std::string::npos) << out;
}

TEST(I8085Diagnostics, CpuTestIdentifiesAn8080And8085AndPasses) {
  MIRL_NEED_TESTDATA("cpu/8080/CPUTEST.COM");
  // The limit is a ceiling in T-states that is tested between slices of a million; a warm boot
  // ends the run sooner.
  const std::string out = run_diagnostic("CPUTEST.COM", 2'000'000'000);
  EXPECT_NE(out.find("CPU IS 8080/8085"), std::string::npos) << out;
  EXPECT_NE(out.find("CPU TESTS OK"), std::string::npos) << out;
}

}  // namespace
