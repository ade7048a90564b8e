// A DosMachine without a processor: a flat megabyte and a register file,
// for the arena, the file records and the INT 21h table called directly.
#pragma once

#include <cstring>
#include <vector>

#include "machines/dos/dos_machine.h"

// Stands in for a processor by keeping memory and registers in plain public arrays that tests may
// set and inspect directly. Words and blocks go through the byte accessors, so the bounds check
// covers each byte: outside the array reads give FFh and writes are dropped.
class FlatDosMachine : public DosMachine {
 public:
  // 1 MB plus 64 KB, enough for the highest real-mode address, FFFF:FFFF = 10FFEFh.
  FlatDosMachine() : memory(0x110000, 0) {}
  uint8_t Read8(uint32_t a) const override { return a < memory.size() ? memory[a] : 0xFF; }
  uint16_t Read16(uint32_t a) const override { return static_cast<uint16_t>(Read8(a) | Read8(a + 1) << 8); }
  void Write8(uint32_t a, uint8_t v) override {
    if (a < memory.size()) memory[a] = v;
  }
  void Write16(uint32_t a, uint16_t v) override {
    Write8(a, static_cast<uint8_t>(v));
    Write8(a + 1, static_cast<uint8_t>(v >> 8));
  }
  void ReadBlock(uint32_t a, uint8_t* d, uint32_t n) const override {
    for (uint32_t i = 0; i < n; ++i) d[i] = Read8(a + i);
  }
  void WriteBlock(uint32_t a, const uint8_t* s, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) Write8(a + i, s[i]);
  }
  void Push16(uint16_t v) override {
    // The cast keeps SP at 16 bits: a push at SP 0 lands at FFFEh of the same segment.
    regs[SP] = static_cast<uint16_t>(regs[SP] - 2);
    Write16(dos_linear(regs[SS], regs[SP]), v);
  }
  uint16_t Get(Reg r) const override { return regs[r]; }
  void Set(Reg r, uint16_t v) override { regs[r] = v; }
  void LoadFlags(uint16_t image) override { regs[FLAGS] = image; }

  std::vector<uint8_t> memory;
  uint16_t regs[kRegCount] = {};
};
