// A board for the Konami core tests: 64 KB of RAM over the whole 16-bit
// big-endian space of one CPU-environment slot, and a clean core through the
// protocol with the reset vector at 0x1000.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"

namespace konami_test {

inline constexpr uint16_t kCode = 0x1000;

// Lines the acknowledge callback saw, and bytes the lines callback got.
inline std::vector<int> acknowledged;
inline std::vector<int> lines_seen;

inline int record_ack(int line) {
  acknowledged.push_back(line);
  return 0;
}
inline void record_lines(int lines) { lines_seen.push_back(lines); }

inline int64_t reg(int n) { return cpu_get_int(konami_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
inline void set_reg(int n, int64_t v) { cpu_set_int(konami_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
inline void set_line(int line, int state) { cpu_set_input_line(konami_info, line, state); }
inline int run(int cycles) { return cpu_get_info(konami_info, CPU_INFO_EXECUTE).execute(cycles); }
// One instruction (plus any interrupt entry it causes): its cycles.
inline int step() { return run(1); }
inline int32_t& cycle_counter() { return *cpu_get_info(konami_info, CPU_INFO_CYCLE_COUNTER).icount; }
inline void reset() { cpu_get_info(konami_info, CPU_INFO_RESET).reset(); }

inline konami_context context() {
  konami_context c;
  konami_get_context(&c);
  return c;
}

inline void set_lines_callback(konami_lines_callback callback) {
  cpu_info_value v{};
  v.p = reinterpret_cast<void*>(callback);
  konami_set_info(CPU_INFO_KONAMI_LINES_CALLBACK, &v);
}

// D as A:B.
inline uint16_t d() { return static_cast<uint16_t>(reg(KONAMI_A) << 8 | reg(KONAMI_B)); }
inline void set_d(uint16_t v) {
  set_reg(KONAMI_A, v >> 8);
  set_reg(KONAMI_B, v & 0xFF);
}

inline void map_ram(int slot, uint8_t* ram) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0, 0xFFFF, ram);
  cpumem_map_read(0, 0xFFFF, ram);
  cpumem_map_write(0, 0xFFFF, ram);
  cpumem_finish_map();
}

struct board {
  std::unique_ptr<uint8_t[]> ram{new uint8_t[0x10000]()};

  explicit board(int slot = 0, cpu_irq_callback ack = &record_ack) {
    map_ram(slot, ram.get());
    cpu_clear_context(konami_info);
    cpu_get_info(konami_info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    poke16(0xFFFE, kCode);
    reset();
    acknowledged.clear();
    lines_seen.clear();
  }

  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
  // Code at the reset address, PC on it.
  void code(std::initializer_list<uint8_t> bytes) {
    load(kCode, bytes);
    set_reg(KONAMI_PC, kCode);
  }
  void poke16(uint16_t at, uint16_t v) {
    ram[at] = static_cast<uint8_t>(v >> 8);
    ram[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(v);
  }
  uint16_t peek16(uint16_t at) const {
    return static_cast<uint16_t>(ram[at] << 8 | ram[static_cast<uint16_t>(at + 1)]);
  }
  uint8_t& operator[](uint16_t at) { return ram[at]; }
};

}  // namespace konami_test
