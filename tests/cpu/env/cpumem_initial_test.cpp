// Its own program: the environment before any driver has set a bus.
#include "cpu/env/cpumem.h"

#include <gtest/gtest.h>

TEST(CpuMemInitial, BothSlotsAreUsableBeforeAnyBusFunction) {
  for (int slot : {0, 1}) {
    cpumem_select_cpu(slot);
    EXPECT_EQ(cpumem_read8(0x1234), 0);
    EXPECT_EQ(cpumem_fetch_opcode8(0xFFFF), 0);
    EXPECT_EQ(cpumem_port_read(0x10), 0xFF);
    cpumem_write16(0x0010, 0xBEEF);
    EXPECT_EQ(cpumem_read16(0x0110), 0xBEEF);  // the unmapped block, same page offset
  }
}
