// An M37710 on a 24-bit little-endian bus with 1 MB of RAM, its on-chip
// registers at 0x0000-0x007F reached through the core's byte and word
// functions the way the boards map them, code at 0x8000.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m37710/m37710.h"
#include "tests/cpu/kit/core_driver.h"

namespace m37710_test {

inline constexpr uint32_t CODE = 0x8000;
inline uint8_t memory[2][0x100000];

// Bank 0 through handlers (its page holds the on-chip registers): 0x00-0x7F
// the core's on-chip functions, the rest the active slot's memory.
inline uint8_t* bank0_memory() { return memory[cpumem_current_cpu()]; }
inline uint32_t bank0_read8(uint32_t a) {
  uint8_t* bank0 = bank0_memory();
  a &= 0xFFFF;
  return a < 0x80 ? m37710_internal_r(static_cast<int>(a)) : bank0[a];
}
inline void bank0_write8(uint32_t a, uint32_t v) {
  uint8_t* bank0 = bank0_memory();
  a &= 0xFFFF;
  if (a < 0x80) m37710_internal_w(static_cast<int>(a), static_cast<uint8_t>(v)); else bank0[a] = static_cast<uint8_t>(v);
}
inline uint32_t bank0_read16(uint32_t a) {
  uint8_t* bank0 = bank0_memory();
  a &= 0xFFFF;
  if (a < 0x80) return m37710_internal_word_r(static_cast<int>(a >> 1), 0);
  return static_cast<uint32_t>(bank0[a] | (bank0[(a + 1) & 0xFFFF] << 8));
}
inline void bank0_write16(uint32_t a, uint32_t v) {
  uint8_t* bank0 = bank0_memory();
  a &= 0xFFFF;
  if (a < 0x80) {
    m37710_internal_word_w(static_cast<int>(a >> 1), static_cast<uint16_t>(v), 0);
    return;
  }
  bank0[a] = static_cast<uint8_t>(v);
  bank0[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
}

inline void map_slot(int slot) {
  uint8_t* mem = memory[slot];
  cpumem_select_cpu(slot);
  cpumem_set_bus24_le();
  cpumem_map_fetch(0x000000, 0x0FFFFF, mem);
  cpumem_map_read(0x010000, 0x0FFFFF, mem + 0x10000);
  cpumem_map_write(0x010000, 0x0FFFFF, mem + 0x10000);
  cpumem_install_read8(0x0000, 0xFFFF, &bank0_read8);
  cpumem_install_write8(0x0000, 0xFFFF, &bank0_write8);
  cpumem_install_read16(0x0000, 0xFFFF, &bank0_read16);
  cpumem_install_write16(0x0000, 0xFFFF, &bank0_write16);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver, kit_test::Memory1M {
  explicit Machine(cpu_irq_callback ack = nullptr, int slot = 0) : CoreDriver{m37710_info}, Memory1M{memory[slot]} {
    std::memset(mem, 0, 0x100000);
    map_slot(slot);
    std::vector<uint8_t> context = save_context();
    std::memset(context.data(), 0, 512);  // as the boards start it
    cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context(context.data());
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    poke16(0xFFFE, CODE);
    reset();
  }
  // Steps until the next opcode is STP (0xDB); returns the cycles run.
  int run_to_stop(int limit = 100000) const {
    int cycles = 0;
    for (int i = 0; i < limit && mem[reg(M37710_PC)] != 0xDB; ++i) cycles += step();
    return cycles;
  }
};

}  // namespace m37710_test
