// A HuC6280 board for tests: 1 MB of ROM-like memory at physical 0x000000,
// 8 KB of RAM at 0x1F0000 and the I/O page at 0x1FE000-0x1FFFFF, where the
// timer (0x1FEC00) and the interrupt controller (0x1FF400) are handed to the
// core the way board drivers hand them over. Driven only through h6280_info
// and the CPU environment.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "tests/cpu/kit/core_driver.h"

struct BoardH6280 : kit_test::InfoEntries {
  static inline BoardH6280* active = nullptr;

  std::vector<uint8_t> rom = std::vector<uint8_t>(0x100000, 0);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x2000, 0);
  std::vector<std::pair<uint16_t, uint8_t>> port_writes;

  static uint32_t io_read(uint32_t address) {
    if (address == 0x1FEC00) return h6280_timer_read(0);
    if (address == 0x1FEC01) return h6280_timer_read(1);
    if (address >= 0x1FF400 && address <= 0x1FF403) return h6280_irq_read(static_cast<int>(address & 0x0F));
    return 0xFF;
  }
  static void io_write(uint32_t address, uint32_t value) {
    const auto v = static_cast<uint8_t>(value);
    if (address == 0x1FEC00) h6280_timer_write(0, v);
    if (address == 0x1FEC01) h6280_timer_write(1, v);
    if (address >= 0x1FF400 && address <= 0x1FF403) h6280_irq_write(static_cast<int>(address & 0x0F), v);
  }
  static void port_write(uint16_t port, uint8_t value) { active->port_writes.emplace_back(port, value); }

  explicit BoardH6280(cpu_irq_callback ack = nullptr) : InfoEntries{&h6280_info} {
    active = this;
    cpumem_select_cpu(0);
    cpumem_set_bus21_be();
    cpumem_map_fetch(0x000000, 0x0FFFFF, rom.data());
    cpumem_map_read(0x000000, 0x0FFFFF, rom.data());
    cpumem_map_write(0x000000, 0x0FFFFF, rom.data());
    cpumem_map_fetch(0x1F0000, 0x1F1FFF, ram.data());
    cpumem_map_read(0x1F0000, 0x1F1FFF, ram.data());
    cpumem_map_write(0x1F0000, 0x1F1FFF, ram.data());
    cpumem_install_read(0x1FE000, 0x1FFFFF, &io_read);
    cpumem_install_write(0x1FE000, 0x1FFFFF, &io_write);
    cpumem_set_port_write(&port_write);
    cpumem_finish_map();
    start_clean(ack);
  }

  // Bytes at a physical address.
  void load(uint32_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) rom[address++] = b;
  }
  // A vector in the reset mapping (MPR7 = 0: logical 0xFFxx is physical 0x1Fxx).
  void vector(uint16_t logical, uint16_t target) {
    rom[logical & 0x1FFF] = static_cast<uint8_t>(target);
    rom[(logical + 1) & 0x1FFF] = static_cast<uint8_t>(target >> 8);
  }
  // Resets into code at logical 0xE000 + offset (physical offset, MPR7 = 0),
  // after the standard mapping: MPR0 I/O, MPR1 RAM, high speed.
  void reset_with_standard_map(std::initializer_list<uint8_t> code) {
    // LDA #$FF; TAM #$01; LDA #$F8; TAM #$02; CSH
    std::vector<uint8_t> prologue = {0xA9, 0xFF, 0x53, 0x01, 0xA9, 0xF8, 0x53, 0x02, 0xD4};
    uint32_t at = 0x1000;  // logical 0xF000
    for (uint8_t b : prologue) rom[at++] = b;
    for (uint8_t b : code) rom[at++] = b;
    vector(0xFFFE, 0xF000);
    cpu_get_info(&h6280_info, CPU_INFO_RESET).reset();
    for (int i = 0; i < 5; ++i) step();
  }

  uint16_t pc() const { return static_cast<uint16_t>(reg(H6280_PC)); }
  uint8_t& zp(uint8_t offset) { return ram[offset]; }  // logical 0x2000 + offset with MPR1 = 0xF8
};
