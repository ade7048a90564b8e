// HD6309 additions.
#include <gtest/gtest.h>

#include "tests/cpu/kit/m6809/harness.h"

namespace {

using m6809_test::Machine;

TEST(Hd6309, RegistersOfTheHd6309) {
  Machine m(&hd6309_info);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_HD6309), &hd6309_info);
  m.set(HD6309_E, 0x12);
  m.set(HD6309_F, 0x34);
  m.set(HD6309_V, 0xBEEF);
  EXPECT_EQ(m.reg(HD6309_E), 0x12);
  EXPECT_EQ(m.reg(HD6309_F), 0x34);
  EXPECT_EQ(m.reg(HD6309_V), 0xBEEF);
  EXPECT_EQ(m.reg(HD6309_MD), 0);
}

}  // namespace
