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

// Gives each of two CPU slots its own RAM and port record, held in globals because the port
// handlers are plain functions without an object. A handler finds its record by the slot current
// at the time of the access. Constructing a Machine wipes its slot's RAM, inputs and log, so
// nothing carries over between tests.
inline uint8_t memory[2][0x10000];

using kit_test::PortAccess;

struct Ports : kit_test::PortLog {
  uint8_t input[0x101];
};
inline Ports ports[2];

inline uint8_t port_read(uint16_t port) {
  Ports& p = ports[cpumem_current_cpu()];
  // Ports past the table's last index, 0x100, read as FF.
  return p.read(port, port <= 0x100 ? p.input[port] : 0xFF);
}
inline void port_write(uint16_t port, uint8_t value) { ports[cpumem_current_cpu()].write(port, value); }

inline void map_slot(int slot) {
  kit_test::map_ram_64k(slot, memory[slot]);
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
    io.clear();
    // The memory map and handlers are in place before the core is started and reset.
    map_slot(slot);
    start(ack);
    reset();
    set(I8085_SP, 0xF000);
  }
  void load(uint16_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) ram[at++] = b;
  }
  // The high byte's address wraps, so word(0xFFFF) takes it from 0x0000.
  uint16_t word(uint16_t at) const { return static_cast<uint16_t>(ram[at] | (ram[static_cast<uint16_t>(at + 1)] << 8)); }
  uint8_t flags() const { return static_cast<uint8_t>(reg(I8085_AF)); }
};

}  // namespace i8085_test
