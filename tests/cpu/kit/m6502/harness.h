// A 6502-family processor on 64 KB of flat RAM, driven only through its info
// function and the CPU environment, as a board driver drives it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6502/m6502.h"

struct Board6502 {
  cpu_info_fn info;
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  cpu_execute_fn execute = nullptr;
  cpu_set_info_fn set_info = nullptr;

  explicit Board6502(cpu_info_fn core, cpu_irq_callback ack = nullptr) : info(core) {
    cpumem_select_cpu(0);
    cpumem_set_bus16_le();
    cpumem_map_fetch(0x0000, 0xFFFF, ram.data());
    cpumem_map_read(0x0000, 0xFFFF, ram.data());
    cpumem_map_write(0x0000, 0xFFFF, ram.data());
    cpumem_finish_map();
    // A clean context, as drivers start one.
    std::vector<uint8_t> context(static_cast<size_t>(cpu_get_int(info, CPU_INFO_CONTEXT_SIZE)), 0);
    cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context(context.data());
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    execute = cpu_get_info(info, CPU_INFO_EXECUTE).execute;
    set_info = cpu_get_info(info, CPU_INFO_SET_INFO).set_info;
  }

  void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[address++] = b;
  }
  void vector(uint16_t address, uint16_t target) {
    ram[address] = static_cast<uint8_t>(target);
    ram[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(target >> 8);
  }
  // Reset through the vector at 0xFFFC.
  void reset_to(uint16_t start) {
    vector(0xFFFC, start);
    cpu_get_info(info, CPU_INFO_RESET).reset();
  }

  int64_t reg(int n) const { return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set_reg(int n, int64_t v) { set(CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  void set(uint32_t code, int64_t v) {
    cpu_info_value value{};
    value.i = v;
    set_info(code, &value);
  }
  void line(int n, int state) { set(CPU_INFO_INPUT_STATE + static_cast<uint32_t>(n), state); }
  uint16_t pc() const { return static_cast<uint16_t>(reg(M6502_PC)); }
  int step() { return execute(1); }
};
