// A board for the Z180 tests: 1 MB of RAM over the whole physical space of
// one CPU-environment slot (20-bit bus, 4 KB pages), ports recorded, and a
// clean core through the protocol.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"

namespace z180_test {

struct port_access {
  uint16_t port;
  uint8_t value;
  bool operator==(const port_access&) const = default;
};

// A data access through the logging handlers of `board::log_accesses`.
struct memory_access {
  char kind;  // 'r' or 'w'
  uint32_t address;
  uint8_t value;
  bool operator==(const memory_access&) const = default;
};

inline std::vector<memory_access> accesses;
inline uint8_t* logged_ram = nullptr;

inline std::vector<port_access> port_writes;
inline std::vector<uint16_t> port_reads;
inline uint8_t port_answer = 0x5A;

// RAM for the opcode, operand, read and write pages of the active slot,
// its first byte at `start`.
inline void map_ram(uint32_t start, uint32_t end, uint8_t* ram) {
  cpumem_map_fetch(start, end, ram);
  cpumem_map_read(start, end, ram);
  cpumem_map_write(start, end, ram);
}

struct board {
  static constexpr uint32_t kSize = 0x100000;
  std::unique_ptr<uint8_t[]> ram{new uint8_t[kSize]()};

  explicit board(int slot = 0) {
    cpumem_select_cpu(slot);
    cpumem_set_bus20_le();
    map_ram(0, kSize - 1, ram.get());
    cpumem_set_port_read([](uint16_t port) -> uint8_t {
      port_reads.push_back(port);
      return port_answer;
    });
    cpumem_set_port_write([](uint16_t port, uint8_t v) { port_writes.push_back({port, v}); });
    cpumem_finish_map();
    port_writes.clear();
    port_reads.clear();
    port_answer = 0x5A;
  }

  // Bytes at a physical address.
  void load(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
  void fill(uint32_t at, uint32_t count, uint8_t v) { std::memset(ram.get() + at, v, count); }
  uint8_t& operator[](uint32_t at) { return ram[at]; }

  // Data reads and writes of the physical range [start, end] go through
  // handlers that log them in `accesses` (opcode and operand fetches do not).
  void log_accesses(uint32_t start, uint32_t end) {
    logged_ram = ram.get();
    accesses.clear();
    cpumem_install_read8(start, end, [](uint32_t a) -> uint32_t {
      accesses.push_back({'r', a, logged_ram[a]});
      return logged_ram[a];
    });
    cpumem_install_write8(start, end, [](uint32_t a, uint32_t v) {
      accesses.push_back({'w', a, static_cast<uint8_t>(v)});
      logged_ram[a] = static_cast<uint8_t>(v);
    });
    cpumem_finish_map();
  }
};

inline int64_t reg(int n) { return cpu_get_int(z180_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
inline void set_reg(int n, int64_t v) { cpu_set_int(z180_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
inline int64_t io(uint8_t a) { return reg(Z180_IO + a); }
inline void set_io(uint8_t a, int64_t v) { set_reg(Z180_IO + a, v); }
inline void set_line(int line, int state) { cpu_set_input_line(z180_info, line, state); }

inline z180_context context() {
  z180_context c;
  z180_get_context(&c);
  return c;
}

// The cycles left in the current (or last) execute call.
inline int32_t cycles_left() { return *cpu_get_info(z180_info, CPU_INFO_CYCLE_COUNTER).icount; }

// Reset through the protocol, then the acknowledge callback (reset clears it).
inline void fresh_core(cpu_irq_callback ack = nullptr) {
  cpu_get_info(z180_info, CPU_INFO_RESET).reset();
  cpu_info_value v{};
  v.irq_callback = ack;
  cpu_get_info(z180_info, CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
}

// One instruction (plus whatever the skips fold into it): its cycles.
inline int step() { return z180_execute(1); }

inline void set_cycle_table(int table, const uint8_t* t) {
  cpu_info_value v{};
  v.cycle_table = t;
  z180_set_info(CPU_INFO_CYCLE_TABLE + static_cast<uint32_t>(table), &v);
}

inline const uint8_t* cycle_table(int table) {
  return static_cast<const uint8_t*>(
      cpu_get_info(z180_info, CPU_INFO_CYCLE_TABLE + static_cast<uint32_t>(table)).cycle_table);
}

// The instruction tests' fixture: a board, a clean core with SP at 8000h,
// and a program placed at a logical address (the flat map at reset).
class core_test : public testing::Test {
protected:
  void SetUp() override {
    fresh_core();
    set_reg(Z180_SP, 0x8000);
  }
  void program(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) b[static_cast<uint32_t>(at + i)] = bytes[i];
    set_reg(Z180_PC, at);
  }
  board b;
};

}  // namespace z180_test
