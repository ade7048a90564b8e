// A V20/V30/V33/V25/V35 on one megabyte of plain memory in one CPU
// environment slot, with its code at 0x00400 (PS 0x0040, PC 0) and its stack
// below 0x08000.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/v30/v30.h"
#include "tests/cpu/kit/core_driver.h"

namespace v30_test {

inline constexpr uint32_t CODE = 0x00400;
inline uint8_t memory[2][0x100000];

inline void map_slot(int slot) {
  cpumem_select_cpu(slot);
  cpumem_set_bus20_le();
  cpumem_map_fetch(0x00000, 0xFFFFF, memory[slot]);
  cpumem_map_read(0x00000, 0xFFFFF, memory[slot]);
  cpumem_map_write(0x00000, 0xFFFFF, memory[slot]);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver, kit_test::Memory1M {
  explicit Machine(cpu_info_fn f, cpu_irq_callback ack = nullptr, int slot = 0) : CoreDriver{f}, Memory1M{memory[slot]} {
    std::memset(mem, 0, 0x100000);
    map_slot(slot);
    start(ack);
    reset();
    set(V30_PS, CODE >> 4);
    set(V30_PC, 0);
    set(V30_SP, 0x8000);
  }
  // Vector n to seg:off.
  void vector(int n, uint16_t seg, uint16_t off) const {
    poke16(static_cast<uint32_t>(n) * 4, off);
    poke16(static_cast<uint32_t>(n) * 4 + 2, seg);
  }
  // Runs instruction by instruction until HALT (at most `limit` instructions).
  int run_to_halt(int limit = 100000) const {
    int cycles = 0;
    for (int i = 0; i < limit; ++i) {
      const int64_t pc = cpu_get_int(info, CPU_INFO_PC);
      if (mem[pc] == 0xF4) break;
      cycles += step();
    }
    return cycles;
  }
};

}  // namespace v30_test
