// A flat 64 KB memory on the NES player's 6502 bus, one read and one write
// record per 4 KB page, for the processor's own tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "players/nesgb/cpu/nsf_cpu.h"

namespace flatbus {

inline uint8_t memory[0x10000];

inline uint8_t read(uint32_t address) { return memory[address & 0xFFFF]; }
inline void write(uint32_t address, uint8_t value) { memory[address & 0xFFFF] = value; }

inline NsfMemoryHandler reads[17];
inline NsfMemoryHandler writes[17];

// Clears the memory and puts it behind every page.
inline void Install() {
  for (uint8_t& b : memory) b = 0;
  for (uint32_t page = 0; page < 16; ++page) {
    reads[page] = {page << 12, (page << 12) | 0xFFF, read, nullptr, nullptr};
    writes[page] = {page << 12, (page << 12) | 0xFFF, nullptr, write, nullptr};
  }
  reads[16] = {};
  writes[16] = {};
  nsf_cpu_clear_handlers();
  nsf_cpu_add_read_handlers(reads);
  nsf_cpu_add_write_handlers(writes);
}

inline void Put(uint32_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) memory[address++ & 0xFFFF] = b;
}

// Registers for a run: PC, A, X, Y, P; S 0xFF, nothing pending, no cycles
// carried, the trap out of the way.
inline void Reset(uint32_t pc, uint32_t a = 0, uint32_t x = 0, uint32_t y = 0, uint32_t p = 0x24) {
  NsfCpu& cpu = nsf_cpu();
  cpu.pc = pc;
  cpu.a = a;
  cpu.x = x;
  cpu.y = y;
  cpu.p = p;
  cpu.s = 0xFF;
  cpu.requests = 0;
  cpu.cycles = 0;
  nsf_cpu_set_trap(0xFFF0);
}

// Runs one instruction (and whatever request is served before it) from a
// clean cycle count and returns the cycles it spent.
inline uint32_t Step() {
  NsfCpu& cpu = nsf_cpu();
  cpu.cycles = 0;
  nsf_cpu_run(1);
  return cpu.cycles + 1;
}

}  // namespace flatbus
