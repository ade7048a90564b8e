// What a read-modify-write puts on the bus: the NMOS part writes the
// unmodified byte back before the result, the 65C02 writes once.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6502/harness.h"

namespace {

std::vector<std::pair<uint32_t, uint8_t>> g_writes;
void record(uint32_t address, uint32_t value) { g_writes.emplace_back(address, static_cast<uint8_t>(value)); }
uint32_t read_41(uint32_t) { return 0x41; }

TEST(M6502Bus, ReadModifyWriteWritesPerVariant) {
  for (auto [core, expected] :
       {std::pair{&m6502_info, std::vector<std::pair<uint32_t, uint8_t>>{{0x8000, 0x41}, {0x8000, 0x42}}},
        std::pair{&m65c02_info, std::vector<std::pair<uint32_t, uint8_t>>{{0x8000, 0x42}}}}) {
    Board6502 b(core);
    cpumem_install_read(0x8000, 0x80FF, &read_41);
    cpumem_install_write(0x8000, 0x80FF, &record);
    cpumem_finish_map();
    b.load(0x0200, {0xEE, 0x00, 0x80});  // INC $8000
    b.reset_to(0x0200);
    g_writes.clear();
    b.step();
    EXPECT_EQ(g_writes, expected);
  }
}

}  // namespace
