// A 6800-family processor on a plain 64 KiB memory in one CPU environment
// slot, with the on-chip registers mapped at 0x0000-0x001F when asked and a
// port handler that records every access and answers reads from a table.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"
#include "tests/cpu/kit/core_driver.h"

namespace m6800_test {

inline uint8_t memory[2][65536];

using kit_test::PortAccess;

struct Pins : kit_test::PortLog {
  uint8_t input[8];
};
inline Pins pins;

inline uint8_t port_read(uint16_t port) { return pins.read(port, pins.input[port & 7]); }
inline void port_write(uint16_t port, uint8_t value) { pins.write(port, value); }

inline void map_slot(int slot, bool onchip) {
  kit_test::map_ram_64k(slot, memory[slot]);
  if (onchip) {
    cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
    cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
  }
  cpumem_set_port_read(&port_read);
  cpumem_set_port_write(&port_write);
  cpumem_finish_map();
}

// The four variants and the index of their column in the cycle tables of
// the tests (the 6801 and 6803 share one).
struct Variant {
  const char* name;
  cpu_info_fn info;
  int timing;  // 0 6800, 1 6801/6803, 2 HD63701
};
inline constexpr Variant variants[] = {
    {"6800", &m6800_info, 0},
    {"6801", &m6801_info, 1},
    {"6803", &m6803_info, 1},
    {"HD63701", &hd63701_info, 2},
};

struct Machine : kit_test::CoreDriver, kit_test::Memory64K {
  explicit Machine(cpu_info_fn f, int slot = 0, cpu_irq_callback ack = nullptr, bool onchip = false)
      : CoreDriver{f}, Memory64K{memory[slot]} {
    std::memset(mem, 0, 65536);
    std::memset(pins.input, 0, sizeof pins.input);
    pins.log.clear();
    map_slot(slot, onchip);
    start(ack);
    poke16(0xFFFE, 0x1000);
    reset();
  }
  m6800_context context() const { return CoreDriver::context<m6800_context>(); }
};

}  // namespace m6800_test
