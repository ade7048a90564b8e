// A 6502-family processor on 64 KB of flat RAM, driven only through its info
// function and the CPU environment, as a board driver drives it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6502/m6502.h"
#include "tests/cpu/kit/core_driver.h"

struct Board6502 : kit_test::InfoEntries {
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);

  explicit Board6502(cpu_info_fn core, cpu_irq_callback ack = nullptr) : InfoEntries{core} {
    cpumem_select_cpu(0);
    cpumem_set_bus16_le();
    cpumem_map_fetch(0x0000, 0xFFFF, ram.data());
    cpumem_map_read(0x0000, 0xFFFF, ram.data());
    cpumem_map_write(0x0000, 0xFFFF, ram.data());
    cpumem_finish_map();
    start_clean(ack);
  }

  void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[address++] = b;
  }
  void vector(uint16_t address, uint16_t target) {
    ram[address] = static_cast<uint8_t>(target);
    ram[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(target >> 8);
  }
  // Reset through the vector at 0xFFFC.
  void reset_to(uint16_t start) {
    vector(0xFFFC, start);
    cpu_get_info(info, CPU_INFO_RESET).reset();
  }

  uint16_t pc() const { return static_cast<uint16_t>(reg(M6502_PC)); }
};
