// A TMP90840 with 64 KB of RAM in one CPU environment slot and the on-chip
// register block mapped to the core's handlers at 0xFFC0-0xFFFF, as a board
// maps it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/tlcs90/tlcs90.h"
#include "tests/cpu/kit/core_driver.h"

namespace t90_test {

inline uint8_t memory[2][0x10000];

inline uint32_t onchip_read(uint32_t address) { return t90_internal_registers_r(static_cast<int>(address - T90_INTERNAL_BASE)); }
inline void onchip_write(uint32_t address, uint32_t value) {
  t90_internal_registers_w(static_cast<int>(address - T90_INTERNAL_BASE), static_cast<uint8_t>(value));
}

inline void map_slot(int slot) {
  kit_test::map_ram_64k(slot, memory[slot]);
  cpumem_install_read(0xFFC0, 0xFFFF, &onchip_read);
  cpumem_install_write(0xFFC0, 0xFFFF, &onchip_write);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver {
  uint8_t* ram;

  explicit Machine(int slot = 0, cpu_irq_callback ack = &stub_return_zero) : CoreDriver{&tmp90840_info}, ram(memory[slot]) {
    std::memset(ram, 0, 0x10000);
    map_slot(slot);
    start(ack);
    reset();
    set(T90_SP, 0xF000);
  }
  void load(uint16_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) ram[at++] = b;
  }
  uint16_t word(uint16_t at) const { return static_cast<uint16_t>(ram[at] | (ram[static_cast<uint16_t>(at + 1)] << 8)); }
  uint8_t flags() const { return static_cast<uint8_t>(reg(T90_F)); }
};

}  // namespace t90_test
