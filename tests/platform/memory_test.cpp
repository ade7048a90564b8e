// Freed memory stays in the process: a block freed and asked for again costs
// no new pages.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "tests/support/sanitizer_build.h"

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A sanitizer build replaces the C library's allocator with its own, which
// the C library's settings do not reach (and which unmaps large blocks).
constexpr bool kOwnAllocator = mirl_test::kSanitizedBuild;

TEST(KeepFreedMemory, ABlockFreedAndTakenAgainFaultsNoNewPages) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no C library settings";
  plat::keep_freed_memory();
  constexpr size_t kSize = 8 << 20;  // a frame's worth of buffers, and more
  constexpr int kRounds = 20;
  // The first round brings the pages in.
  char* first = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, kSize);
  std::free(first);
  const long before = MinorFaults();
  for (int i = 0; i < kRounds; ++i) {
    char* block = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(block, nullptr);
    std::memset(block, i, kSize);
    std::free(block);
  }
  // Each round would fault 2,048 pages if the block went back to the system.
  EXPECT_LT(MinorFaults() - before, 2048);
}

}  // namespace
