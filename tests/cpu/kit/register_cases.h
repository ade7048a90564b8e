// A table-driven instruction case for the cores whose test machine keeps
// its memory as `mem` and its registers behind `set` and `reg`: the bytes
// and registers set before the code runs, and the registers, flag bits and
// bytes it must leave.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <utility>
#include <vector>

namespace kit_test {

struct RegisterCase {
  const char* name;
  std::vector<uint8_t> code;  // the harness appends its stop instruction
  std::vector<std::pair<int, int64_t>> set;
  std::vector<std::pair<int, int64_t>> expect;
  uint16_t flag_mask = 0;
  uint16_t flags = 0;
  std::vector<std::pair<uint32_t, uint8_t>> poke = {};
  std::vector<std::pair<uint32_t, uint8_t>> peek = {};
  int cycles = -1;  // -1: not checked
};

// The case's bytes poked, then its registers set.
template <typename Machine>
void set_up_case(Machine& m, const RegisterCase& k) {
  for (auto [a, v] : k.poke) m.mem[a] = v;
  for (auto [r, v] : k.set) m.set(r, v);
}

// The registers, the flag bits under the mask in register `flags_reg` and
// the bytes the case expects.
template <typename Machine>
void expect_case(const Machine& m, const RegisterCase& k, int flags_reg) {
  for (auto [r, v] : k.expect) EXPECT_EQ(m.reg(r), v) << "register " << r;
  if (k.flag_mask) {
    EXPECT_EQ(m.reg(flags_reg) & k.flag_mask, k.flags) << std::hex << m.reg(flags_reg);
  }
  for (auto [a, v] : k.peek) EXPECT_EQ(m.mem[a], v) << "address " << std::hex << a;
}

}  // namespace kit_test
