// An H8/3002 on a 24-bit big-endian bus in one CPU environment slot, mapped
// as a board maps it: 64 KiB of memory at 0x000000, the on-chip RAM as
// memory at 0xFFFD10-0xFFFF0F, the register area through the core's byte
// and word functions, and a port handler that records every access.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h8/h8.h"
#include "tests/cpu/kit/core_driver.h"

namespace h8_test {

inline constexpr uint32_t kStart = 0x1000;   // the reset vector's address
inline constexpr uint32_t kData = 0x2000;    // scratch memory of the tests
// One past the last RAM byte, since a push lowers ER7 before storing: the first longword lands at
// 0xFFFF0C.
inline constexpr uint32_t kStack = 0xFFFF10;  // top of the on-chip RAM

// Static storage per slot, so a second Machine on the same slot clears and reuses the first one's
// memory.
inline uint8_t memory[2][0x10000];
inline uint8_t onchip_ram[2][0x200];

using kit_test::PortAccess;
// One set of pins serves both slots, and constructing a Machine for either slot clears its inputs
// and log.
struct Pins : kit_test::PortLog {
  uint8_t input[16];
};
inline Pins pins;

inline uint8_t port_read(uint16_t port) { return pins.read(port, pins.input[port & 15]); }
inline void port_write(uint16_t port, uint8_t value) { pins.write(port, value); }

// Turns a byte address into the core's word offset: 0xFFFF6A lies 0x5A past 0xFFFF10, giving 0x2D.
// The zero mask leaves both bytes of the word in the access.
inline uint32_t register_word_r(uint32_t a) { return h8_itu_r((a - H8_REGISTERS_START) >> 1, 0); }
inline void register_word_w(uint32_t a, uint32_t v) { h8_itu_w((a - H8_REGISTERS_START) >> 1, v, 0); }

// The slot is selected first because the mapping calls that follow carry no slot number. On-chip
// RAM gets no fetch mapping, so test code belongs in the 64 KiB memory.
inline void map_slot(int slot) {
  cpumem_select_cpu(slot);
  cpumem_set_bus20_be();
  cpumem_map_fetch(0x000000, 0x00FFFF, memory[slot]);
  cpumem_map_read(0x000000, 0x00FFFF, memory[slot]);
  cpumem_map_write(0x000000, 0x00FFFF, memory[slot]);
  cpumem_install_read(H8_ONCHIP_RAM_START, H8_ONCHIP_RAM_END, static_cast<const void*>(onchip_ram[slot]));
  cpumem_install_write(H8_ONCHIP_RAM_START, H8_ONCHIP_RAM_END, static_cast<void*>(onchip_ram[slot]));
  cpumem_install_read8(H8_REGISTERS_START, H8_REGISTERS_END, &h8_register_r);
  cpumem_install_write8(H8_REGISTERS_START, H8_REGISTERS_END, &h8_register_w);
  cpumem_install_read16(H8_REGISTERS_START, H8_REGISTERS_END, &register_word_r);
  cpumem_install_write16(H8_REGISTERS_START, H8_REGISTERS_END, &register_word_w);
  cpumem_set_port_read(&port_read);
  cpumem_set_port_write(&port_write);
  cpumem_finish_map();
}

struct Machine : kit_test::CoreDriver {
  uint8_t* mem;
  uint8_t* ram;
  explicit Machine(int slot = 0, cpu_irq_callback ack = nullptr)
      : CoreDriver{&h8_3002_info}, mem(memory[slot]), ram(onchip_ram[slot]) {
    std::memset(mem, 0, sizeof memory[0]);
    std::memset(ram, 0, sizeof onchip_ram[0]);
    std::memset(pins.input, 0, sizeof pins.input);
    pins.log.clear();
    map_slot(slot);
    start(ack);
    // Must follow the memset, which would erase the vector, and precede reset(), which loads the
    // PC from it.
    poke32(0, kStart);
    reset();
  }
  // Big-endian store straight into the 64 KiB array, bypassing the bus; the address is not
  // checked, so on-chip addresses must not be passed.
  void poke16(uint32_t a, uint16_t v) const {
    mem[a] = static_cast<uint8_t>(v >> 8);
    mem[a + 1] = static_cast<uint8_t>(v);
  }
  void poke32(uint32_t a, uint32_t v) const {
    poke16(a, static_cast<uint16_t>(v >> 16));
    poke16(a + 2, static_cast<uint16_t>(v));
  }
  uint16_t peek16(uint32_t a) const { return static_cast<uint16_t>(mem[a] << 8 | mem[a + 1]); }
  uint32_t peek32(uint32_t a) const { return static_cast<uint32_t>(peek16(a)) << 16 | peek16(a + 2); }
  // Reads on-chip RAM by its bus address: 0xFFFF0C becomes index 0x1FC, the last longword that
  // fits.
  uint32_t ram32(uint32_t a) const {
    const uint8_t* p = ram + (a - H8_ONCHIP_RAM_START);
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  }
  void load(uint32_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
  void load(uint32_t at, const std::vector<uint8_t>& code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
  // Relies on the ER register ids being consecutive; n runs from 0 to 7.
  uint32_t er(int n) const { return static_cast<uint32_t>(reg(H8_ER0 + n)); }
  uint32_t pc() const { return static_cast<uint32_t>(reg(H8_PC)); }
  uint32_t ccr() const { return static_cast<uint32_t>(reg(H8_CCR)); }
  // The qualification is needed because this method hides the base class template of the same
  // name.
  h8_context context() const { return CoreDriver::context<h8_context>(); }
};

}  // namespace h8_test
