// The public test programs of ../shared/testdata (MIRL_TESTDATA_DIR), which
// a clone on its own does not have. A test that needs one skips with a
// message naming the missing file, and fails instead when the environment
// variable MIRL_REQUIRE_TESTDATA is set (CI sets it), so the programs can
// never drop out of CI unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace mirl_test {

// The path of a file below the test-data folder ("cpu/z80/zexdoc.com").
inline std::string testdata_path(const std::string& relative) {
  return std::string(MIRL_TESTDATA_DIR) + "/" + relative;
}

inline bool testdata_required() {
  const char* v = std::getenv("MIRL_REQUIRE_TESTDATA");
  return v && *v && std::string(v) != "0";
}

}  // namespace mirl_test

// In a test body: skips (or, with MIRL_REQUIRE_TESTDATA, fails) the test
// when the test-data file `relative` is missing.
#define MIRL_NEED_TESTDATA(relative)                                                                      \
  do {                                                                                                    \
    const std::string mirl_testdata_file = mirl_test::testdata_path(relative);                           \
    if (!std::filesystem::is_regular_file(mirl_testdata_file)) {                                          \
      if (mirl_test::testdata_required())                                                                 \
        FAIL() << "test data missing: " << mirl_testdata_file << " (MIRL_REQUIRE_TESTDATA is set)";       \
      else                                                                                                \
        GTEST_SKIP() << "test data missing: " << mirl_testdata_file;                                     \
    }                                                                                                     \
  } while (0)
