// A uPD7810 with 64 KB of RAM in one CPU environment slot, a port handler
// that records every port access, and an I/O-line callback that hands out
// the bits of a latched byte on the serial input.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "tests/cpu/kit/core_driver.h"

namespace upd7810_test {

inline uint8_t memory[2][0x10000];

using kit_test::PortAccess;

struct Board : kit_test::PortLog {
  uint8_t pins[3] = {};
  uint8_t serial_latch = 0;
  int serial_reads = 0;
};
inline Board board;

inline uint8_t port_read(uint16_t port) { return board.read(port, port < 3 ? board.pins[port] : 0); }
inline void port_write(uint16_t port, uint8_t value) { board.write(port, value); }

inline int io_line(int line, int state) {
  if (line != UPD7810_LINE_RXD) return state;
  ++board.serial_reads;
  const int bit = board.serial_latch & 1;
  board.serial_latch >>= 1;
  return bit;
}

inline const upd7810_config kConfig{UPD7810_TYPE_7810, &io_line};

struct Machine : kit_test::CoreDriver {
  uint8_t* ram;

  explicit Machine(int slot = 0, const upd7810_config* config = &kConfig, cpu_irq_callback ack = &stub_return_zero)
      : CoreDriver{&upd7810_info}, ram(memory[slot]) {
    std::memset(ram, 0, 0x10000);
    board = Board{};
    kit_test::map_ram_64k(slot, ram);
    cpumem_set_port_read(&port_read);
    cpumem_set_port_write(&port_write);
    cpumem_finish_map();
    cpu_clear_context(info);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, config, ack);
    reset();
    set(UPD7810_SP, 0xF000);
  }
  void load(uint16_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) ram[at++] = b;
  }
  uint8_t psw() const { return static_cast<uint8_t>(reg(UPD7810_PSW)); }
};

}  // namespace upd7810_test
