// A 6809/HD6309 on a plain 64 KiB memory in one CPU environment slot.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "tests/cpu/kit/core_driver.h"

namespace m6809_test {

inline uint8_t memory[2][65536];

// Maps the slot's whole address space to its memory block.
inline void map_slot(int slot) {
  kit_test::map_ram_64k(slot, memory[slot]);
  cpumem_finish_map();
}

struct Machine {
  cpu_info_fn info;
  uint8_t* mem;

  explicit Machine(cpu_info_fn f, int slot = 0, cpu_irq_callback ack = nullptr) : info(f), mem(memory[slot]) {
    std::memset(mem, 0, 65536);
    map_slot(slot);
    cpu_clear_context(info);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    poke16(0xFFFE, 0x1000);
    reset();
  }
  void reset() { cpu_get_info(info, CPU_INFO_RESET).reset(); }
  int run(int cycles) { return cpu_get_info(info, CPU_INFO_EXECUTE).execute(cycles); }
  // Runs exactly one instruction (or interrupt entry plus one instruction).
  int step() { return run(1); }
  int64_t reg(int n) const { return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set(int n, int64_t v) { cpu_set_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  void line(int n, int state) { cpu_set_input_line(info, n, state); }
  void poke16(uint16_t a, uint16_t v) {
    mem[a] = static_cast<uint8_t>(v >> 8);
    mem[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v);
  }
  uint16_t peek16(uint16_t a) const { return static_cast<uint16_t>((mem[a] << 8) | mem[static_cast<uint16_t>(a + 1)]); }
  void load(uint16_t at, std::initializer_list<uint8_t> code) {
    for (uint8_t b : code) mem[at++] = b;
  }
  void load(uint16_t at, const uint8_t* code, size_t n) { std::memcpy(mem + at, code, n); }
};

}  // namespace m6809_test
