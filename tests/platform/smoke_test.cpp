/*
 * Fails when the tests are compiled for a standard before C++20.
 */
#include <gtest/gtest.h>

TEST(Build, ToolchainIsCpp20) { EXPECT_GE(__cplusplus, 202002L); }
