// An 8085 with 64 KB of RAM in one CPU environment slot and a port handler
// that records every port access and answers reads from a table.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8085/i8085.h"
#include "tests/cpu/kit/core_driver.h"

namespace i8085_test {

inline uint8_t memory[2][0x10000];

using kit_test::PortAccess;

struct Ports {
  uint8_t input[0x101];
  std::vector<PortAccess> log;
  void (*on_write)(uint16_t port, uint8_t value) = nullptr;
};
inline Ports ports[2];

inline uint8_t port_read(uint16_t port) {
  Ports& p = ports[cpumem_current_cpu()];
  const uint8_t v = port <= 0x100 ? p.input[port] : 0xFF;
  p.log.push_back({false, port, v});
  return v;
}
inline void port_write(uint16_t port, uint8_t value) {
  Ports& p = ports[cpumem_current_cpu()];
  p.log.push_back({true, port, value});
  if (p.on_write) p.on_write(port, value);
}

inline void map_slot(int slot) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory[slot]);
  cpumem_map_read(0x0000, 0xFFFF, memory[slot]);
  cpumem_map_write(0x0000, 0xFFFF, memory[slot]);
  cpumem_set_port_read(&port_read);
  cpumem_set_port_write(&port_write);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver {
  uint8_t* ram;
  Ports& io;

  explicit Machine(int slot = 0, cpu_irq_callback ack = &cpu_irq_ack_ff) : CoreDriver{&i8085_info}, ram(memory[slot]), io(ports[slot]) {
    std::memset(ram, 0, 0x10000);
    std::memset(io.input, 0, sizeof io.input);
    io.log.clear();
    io.on_write = nullptr;
    map_slot(slot);
    start(ack);
    reset();
    set(I8085_SP, 0xF000);
  }
  void load(uint16_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) ram[at++] = b;
  }
  uint16_t word(uint16_t at) const { return static_cast<uint16_t>(ram[at] | (ram[static_cast<uint16_t>(at + 1)] << 8)); }
  uint8_t flags() const { return static_cast<uint8_t>(reg(I8085_AF)); }
};

}  // namespace i8085_test
