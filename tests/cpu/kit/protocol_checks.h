// What the cores' CPU-info protocol tests ask of every core alike: a text
// answer, a table of integer facts, the entry points a board calls, and the
// names the panel shows.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "cpu/env/cpu_info.h"

namespace kit_test {

// The text the core answers for `code`: its names, a register's text
// (CPU_INFO_REGISTER_TEXT + n) or the flags' text.
inline std::string InfoText(cpu_info_fn info, uint32_t code) {
  char buffer[CPU_INFO_TEXT_SIZE] = {};
  cpu_info_value v{};
  v.text = buffer;
  info(code, &v);
  return buffer;
}

// One integer the core answers, and the value expected.
struct InfoFact {
  uint32_t code;
  int64_t value;
};
template <size_t N>
void ExpectFacts(cpu_info_fn info, const InfoFact (&facts)[N]) {
  for (const InfoFact& f : facts) EXPECT_EQ(cpu_get_int(info, f.code), f.value) << "code " << f.code;
}

// The entry points a board calls: set-info, the context copies, init,
// reset, exit, execute, burn and the cycle counter, none of them missing.
inline void ExpectEntryPoints(cpu_info_fn info) {
  for (uint32_t code : {CPU_INFO_SET_INFO, CPU_INFO_GET_CONTEXT, CPU_INFO_SET_CONTEXT, CPU_INFO_INIT, CPU_INFO_RESET,
                        CPU_INFO_EXIT, CPU_INFO_EXECUTE, CPU_INFO_BURN, CPU_INFO_CYCLE_COUNTER})
    EXPECT_NE(cpu_get_info(info, code).p, nullptr) << "code " << code;
}

// The core's name, family and source file as the panel shows them.
inline void ExpectNames(cpu_info_fn info, const char* name, const char* family, const char* source_file) {
  EXPECT_EQ(InfoText(info, CPU_INFO_NAME), name);
  EXPECT_EQ(InfoText(info, CPU_INFO_FAMILY), family);
  EXPECT_EQ(InfoText(info, CPU_INFO_SOURCE_FILE), source_file);
}

}  // namespace kit_test
