// An MN10200 on a 24-bit little-endian bus in one CPU environment slot,
// mapped as the Taito ZN sound board maps it: program memory at
// 0x080000-0x08FFFF, RAM at 0x400000-0x41FFFF and the on-chip registers at
// 0xFC00-0xFFFF through the core's byte functions (a word as the byte at the
// offset and the next).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/mn10200/mn10200.h"
#include "tests/cpu/kit/core_driver.h"

namespace mn10200_test {

inline constexpr uint32_t kProgram = 0x080000;
inline constexpr uint32_t kRam = 0x400000;
inline constexpr uint32_t kRamSize = 0x20000;

inline uint8_t program[2][0x10000];
inline uint8_t ram[2][kRamSize];

inline uint32_t onchip_r8(uint32_t a) { return mn10200_onchip_r(a - MN10200_ONCHIP_START); }
inline void onchip_w8(uint32_t a, uint32_t v) { mn10200_onchip_w(a - MN10200_ONCHIP_START, static_cast<uint8_t>(v)); }
inline uint32_t onchip_r16(uint32_t a) { return onchip_r8(a) | onchip_r8(a + 1) << 8; }
inline void onchip_w16(uint32_t a, uint32_t v) {
  onchip_w8(a, v & 0xFF);
  onchip_w8(a + 1, (v >> 8) & 0xFF);
}

inline void map_slot(int slot) {
  cpumem_select_cpu(slot);
  cpumem_set_bus24_le();
  cpumem_map_fetch(kProgram, kProgram + 0xFFFF, program[slot]);
  cpumem_map_read(kProgram, kProgram + 0xFFFF, program[slot]);
  cpumem_map_fetch(kRam, kRam + kRamSize - 1, ram[slot]);
  cpumem_map_read(kRam, kRam + kRamSize - 1, ram[slot]);
  cpumem_map_write(kRam, kRam + kRamSize - 1, ram[slot]);
  constexpr uint32_t end = MN10200_ONCHIP_START + MN10200_ONCHIP_SIZE - 1;
  cpumem_install_read8(MN10200_ONCHIP_START, end, &onchip_r8);
  cpumem_install_write8(MN10200_ONCHIP_START, end, &onchip_w8);
  cpumem_install_read16(MN10200_ONCHIP_START, end, &onchip_r16);
  cpumem_install_write16(MN10200_ONCHIP_START, end, &onchip_w16);
  cpumem_finish_map();
}

// Start-up as the board does it: an all-zero context, init with the board's
// clock and no acknowledge callback, reset.
// An interrupt handler for 0x080008 that first counts its entries in the
// first RAM byte (through A0 and D0), then runs `rest`.
inline std::vector<uint8_t> counting_handler(std::initializer_list<uint8_t> rest) {
  std::vector<uint8_t> code = {
      0xF4, 0x74, 0x00, 0x00, 0x40,  // MOV 0x400000,A0
      0x30,                          // MOVBU (A0),D0
      0xD4, 0x01,                    // ADD 1,D0
      0x10,                          // MOVB D0,(A0)
  };
  code.insert(code.end(), rest);
  return code;
}

struct Machine : kit_test::CoreDriver {
  uint8_t* code;
  uint8_t* mem;
  explicit Machine(int slot = 0) : CoreDriver{&mn10200_info}, code(program[slot]), mem(ram[slot]) {
    std::memset(code, 0, sizeof program[0]);
    std::memset(mem, 0, sizeof ram[0]);
    map_slot(slot);
    std::vector<uint8_t> zero(static_cast<size_t>(cpu_get_int(&mn10200_info, CPU_INFO_CONTEXT_SIZE)), 0);
    cpu_get_info(&mn10200_info, CPU_INFO_SET_CONTEXT).set_context(zero.data());
    cpu_get_info(&mn10200_info, CPU_INFO_INIT).init(0, 12500000, nullptr, nullptr);
    reset();
  }
  void load(uint32_t at, std::initializer_list<uint8_t> bytes) const {
    for (uint8_t b : bytes) code[(at++) - kProgram] = b;
  }
  void load(uint32_t at, const std::vector<uint8_t>& bytes) const {
    for (uint8_t b : bytes) code[(at++) - kProgram] = b;
  }
  uint32_t d(int n) const { return static_cast<uint32_t>(reg(MN10200_D0 + n)); }
  uint32_t a(int n) const { return static_cast<uint32_t>(reg(MN10200_A0 + n)); }
  uint32_t pc() const { return static_cast<uint32_t>(reg(MN10200_PC)); }
  uint32_t psw() const { return static_cast<uint32_t>(reg(MN10200_PSW)); }
  uint32_t ram16(uint32_t a) const { return mem[a - kRam] | mem[a - kRam + 1] << 8; }
  uint32_t ram24(uint32_t a) const { return ram16(a) | mem[a - kRam + 2] << 16; }
};

}  // namespace mn10200_test
