// An 8039 with 4 KB of program memory in one CPU environment slot and a
// port handler that records every pin access and answers reads from a table.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"
#include "tests/cpu/kit/core_driver.h"

namespace i8039_test {

inline uint8_t program[2][0x1000];

using kit_test::PortAccess;

// What the pins read (by port number) and the accesses seen, per slot.
struct Pins : kit_test::PortLog {
  uint8_t input[0x200];
};
inline Pins pins[2];

inline uint8_t port_read(uint16_t port) {
  Pins& p = pins[cpumem_current_cpu()];
  return p.read(port, p.input[port & 0x1FF]);
}
inline void port_write(uint16_t port, uint8_t value) { pins[cpumem_current_cpu()].write(port, value); }

inline void map_slot(int slot) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x000, 0xFFF, program[slot]);
  cpumem_map_read(0x000, 0xFFF, program[slot]);
  cpumem_set_port_read(&port_read);
  cpumem_set_port_write(&port_write);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver {
  uint8_t* rom;
  Pins& io;

  explicit Machine(int slot = 0, cpu_irq_callback ack = nullptr)
      : CoreDriver{&i8039_info}, rom(program[slot]), io(pins[slot]) {
    std::memset(rom, 0, 0x1000);
    std::memset(io.input, 0, sizeof io.input);
    io.clear();
    map_slot(slot);
    start(ack);
    reset();
  }
  void line(int state) const { CoreDriver::line(I8039_INT_LINE, state); }
  i8039_context context() const { return CoreDriver::context<i8039_context>(); }
  uint8_t ram(int at) const { return context().ram[at]; }
  void poke_ram(int at, uint8_t v) const {
    i8039_context c = context();
    c.ram[at] = v;
    load_context(c);
  }
  void load(uint16_t at, std::initializer_list<uint8_t> code) {
    for (uint8_t b : code) rom[at++ & 0xFFF] = b;
  }
};

}  // namespace i8039_test
