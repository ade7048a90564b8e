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

namespace m6800_test {

inline uint8_t memory[2][65536];

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

struct Pins {
  uint8_t input[8];
  std::vector<PortAccess> log;
};
inline Pins pins;

inline uint8_t port_read(uint16_t port) {
  const uint8_t v = pins.input[port & 7];
  pins.log.push_back({false, port, v});
  return v;
}
inline void port_write(uint16_t port, uint8_t value) { pins.log.push_back({true, port, value}); }

inline void map_slot(int slot, bool onchip) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory[slot]);
  cpumem_map_read(0x0000, 0xFFFF, memory[slot]);
  cpumem_map_write(0x0000, 0xFFFF, memory[slot]);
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

struct Machine {
  cpu_info_fn info;
  uint8_t* mem;

  explicit Machine(cpu_info_fn f, int slot = 0, cpu_irq_callback ack = nullptr, bool onchip = false)
      : info(f), mem(memory[slot]) {
    std::memset(mem, 0, 65536);
    std::memset(pins.input, 0, sizeof pins.input);
    pins.log.clear();
    map_slot(slot, onchip);
    cpu_clear_context(info);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    poke16(0xFFFE, 0x1000);
    reset();
  }
  void reset() { cpu_get_info(info, CPU_INFO_RESET).reset(); }
  int run(int cycles) { return cpu_get_info(info, CPU_INFO_EXECUTE).execute(cycles); }
  int step() { return run(1); }
  int64_t reg(int n) const { return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set(int n, int64_t v) { cpu_set_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  void line(int n, int state) { cpu_set_input_line(info, n, state); }
  m6800_context context() const {
    m6800_context c;
    cpu_get_info(info, CPU_INFO_GET_CONTEXT).get_context(&c);
    return c;
  }
  void poke16(uint16_t a, uint16_t v) {
    mem[a] = static_cast<uint8_t>(v >> 8);
    mem[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v);
  }
  uint16_t peek16(uint16_t a) const { return static_cast<uint16_t>((mem[a] << 8) | mem[static_cast<uint16_t>(a + 1)]); }
  void load(uint16_t at, std::initializer_list<uint8_t> code) {
    for (uint8_t b : code) mem[at++] = b;
  }
  void load(uint16_t at, const std::vector<uint8_t>& code) {
    for (uint8_t b : code) mem[at++] = b;
  }
};

}  // namespace m6800_test
