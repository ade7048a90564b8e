// 64 KB of RAM for a Z80 on slot 0 of the processor environment: the bare
// board that tests and benchmarks run the Z80 interpreter on.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/env/cpumem.h"

namespace mirl_test {

// `ram` as the whole 64 KiB of `slot` on a 16-bit big-endian bus: fetched,
// read and written; the map is left open for more entries and handlers.
inline void MapRam64KOpen(int slot, uint8_t* ram) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, ram);
  cpumem_map_read(0x0000, 0xFFFF, ram);
  cpumem_map_write(0x0000, 0xFFFF, ram);
}

// The same on slot 0, the map finished.
inline void MapRam64K(uint8_t* ram) {
  MapRam64KOpen(0, ram);
  cpumem_finish_map();
}

struct Z80Ram {
  uint8_t ram[0x10000] = {};
  Z80Ram() { MapRam64K(ram); }
  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
};

}  // namespace mirl_test
