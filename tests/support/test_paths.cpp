/*
 * Hands out the configured folders as strings built on first call and kept, so the returned
 * references stay valid.
 */
#include "tests/support/test_paths.h"

namespace mirl_test_paths {

const std::string& testdata() {
  static const std::string path = MIRL_TESTDATA_PATH;
  return path;
}

const std::string& fixtures() {
  static const std::string path = MIRL_FIXTURES_PATH;
  return path;
}

const std::string& binary() {
  static const std::string path = MIRL_BINARY_PATH;
  return path;
}

}  // namespace mirl_test_paths
