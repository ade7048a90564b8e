// 64 KB of RAM for a Z80 on slot 0 of the processor environment: the bare
// board that tests and benchmarks run the Z80 interpreter on.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/env/cpumem.h"

namespace mirl_test {

struct Z80Ram {
  uint8_t ram[0x10000] = {};
  Z80Ram() {
    cpumem_select_cpu(0);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0x0000, 0xFFFF, ram);
    cpumem_map_read(0x0000, 0xFFFF, ram);
    cpumem_map_write(0x0000, 0xFFFF, ram);
    cpumem_finish_map();
  }
  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
};

}  // namespace mirl_test
