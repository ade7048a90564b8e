// A 68000-family processor on a 1 MB RAM board for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"

// Puts a processor core on flat RAM that serves fetches, reads and writes alike, and brings it
// through init and reset in the constructor. A test then places words with code(), sets registers
// and flags, calls step() or execute(), and inspects registers or memory. Register access goes
// through the info function, while the memory helpers touch the RAM array directly and bypass the
// memory map.
class M68kBoard {
 public:
  // The memory helpers do no range check, so the last byte they touch must lie below this size.
  static constexpr uint32_t kRamSize = 0x100000;
  // Initial supervisor stack pointer. Pushes go downwards, so exception frames land just below it.
  static constexpr uint32_t kStack = 0x80000;
  // Reset PC. It lies above the vector table (0 to 0x3FF) and the landing addresses, the last of
  // which is 0x400 + 4 * 255 = 0x7FC.
  static constexpr uint32_t kCode = 0x1000;

  explicit M68kBoard(cpu_info_fn info = m68000_info, int slot = 0) : info_(info), ram_(kRamSize, 0) {
    cpumem_select_cpu(slot);
    cpumem_set_bus24_be();
    // The map keeps raw pointers into ram_, so the vector must not be resized while the board is
    // in use.
    cpumem_map_fetch(0, kRamSize - 1, ram_.data());
    cpumem_map_read(0, kRamSize - 1, ram_.data());
    cpumem_map_write(0, kRamSize - 1, ram_.data());
    cpumem_finish_map();
    // Vectors 0 and 1 hold the stack pointer and PC that a 68000 loads at reset, so they must be
    // written before reset() runs.
    w32(0, kStack);
    w32(4, kCode);
    // Every vector points at its own little landing address 0x400 + 4 * n.
    for (uint32_t v = 2; v < 256; ++v) w32(v * 4, 0x400 + v * 4);
    cpu_get_info(info_, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
    cpu_get_info(info_, CPU_INFO_RESET).reset();
  }

  cpu_info_fn info() const { return info_; }
  uint8_t* ram() { return ram_.data(); }

  // Memory, big-endian.
  void w8(uint32_t a, uint32_t v) { ram_[a] = static_cast<uint8_t>(v); }
  // Bits above 15 are dropped by the casts, which lets w32 pass its whole value for the low half.
  void w16(uint32_t a, uint32_t v) {
    ram_[a] = static_cast<uint8_t>(v >> 8);
    ram_[a + 1] = static_cast<uint8_t>(v);
  }
  void w32(uint32_t a, uint32_t v) {
    w16(a, v >> 16);
    w16(a + 2, v);
  }
  uint32_t r8(uint32_t a) const { return ram_[a]; }
  uint32_t r16(uint32_t a) const { return (ram_[a] << 8) | ram_[a + 1]; }
  uint32_t r32(uint32_t a) const { return (r16(a) << 16) | r16(a + 2); }

  // Places instruction words at `at` and points PC there.
  void code(std::initializer_list<uint16_t> words, uint32_t at = kCode) {
    uint32_t a = at;
    for (uint16_t w : words) {
      w16(a, w);
      a += 2;
    }
    // Only PC changes here; registers and flags survive, so a second call continues from the state
    // the first one left.
    set_reg(M68K_REG_PC, at);
  }

  int64_t reg(int n) const { return cpu_get_int(info_, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set_reg(int n, uint32_t v) { cpu_set_int(info_, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  uint32_t d(int i) const { return static_cast<uint32_t>(reg(M68K_REG_D0 + i)); }
  uint32_t a(int i) const { return static_cast<uint32_t>(reg(M68K_REG_A0 + i)); }
  void set_d(int i, uint32_t v) { set_reg(M68K_REG_D0 + i, v); }
  void set_a(int i, uint32_t v) { set_reg(M68K_REG_A0 + i, v); }
  uint32_t pc() const { return static_cast<uint32_t>(reg(M68K_REG_PC)); }
  uint32_t sr() const { return static_cast<uint32_t>(reg(M68K_REG_SR)); }
  uint32_t ccr() const { return sr() & 0x1F; }
  void set_sr(uint32_t v) { set_reg(M68K_REG_SR, v); }
  // Supervisor state, mask 7, these condition codes.
  void set_ccr(uint32_t v) { set_sr((sr() & 0xFF00) | v); }

  void set_line(int line, int state) { cpu_set_input_line(info_, line, state); }
  int line(int n) const { return cpu_input_state(info_, n); }

  // The core finishes an instruction it has begun, so the result may exceed the budget. That is
  // why a budget of 1 amounts to a single step.
  int execute(int cycles) { return cpu_get_info(info_, CPU_INFO_EXECUTE).execute(cycles); }
  // Runs exactly one instruction (or one exception start) and returns its cycles.
  int step() { return execute(1); }

  m68k_context context() const {
    m68k_context c{};
    cpu_get_info(info_, CPU_INFO_GET_CONTEXT).get_context(&c);
    return c;
  }
  void load(const m68k_context& c) { cpu_get_info(info_, CPU_INFO_SET_CONTEXT).set_context(&c); }

 private:
  cpu_info_fn info_;
  std::vector<uint8_t> ram_;
};

// Condition-code bits.
inline constexpr uint32_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;
