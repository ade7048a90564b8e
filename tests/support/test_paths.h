// The folders the tests find their files in: the public test programs
// (MIRL_TESTDATA_DIR), the fixtures of tests/fixtures (MIRL_FIXTURES_DIR) and
// the build tree (MIRL_BINARY_DIR). The macros call these functions, which
// the test programs' shared main library defines with the configured paths.
#pragma once

#include <string>

namespace mirl_test_paths {

const std::string& testdata();
const std::string& fixtures();
const std::string& binary();

}  // namespace mirl_test_paths
