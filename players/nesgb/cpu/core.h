// Private to the NES player's 6502: the bus, operand fetches, the stack and
// the flag helpers shared by the execute loop and the instructions.
#pragma once

#include <array>
#include <cstdint>

#include "players/nesgb/cpu/nsf_cpu.h"

namespace nsf6502 {

inline NsfCpu& cpu = nsf_cpu_context;

using Op = void (*)();

// decode.cpp, cycles.cpp
extern const std::array<Op, 256> ops;
extern const std::array<uint8_t, 256> base_cycles;

inline constexpr uint32_t kVectorIrq = 0xFFFE;  // IRQ and BRK

// ---- Bus ------------------------------------------------------------------------

inline uint8_t read(uint32_t address) { return nsf_cpu_read(address); }
inline void write(uint32_t address, uint8_t value) { nsf_cpu_write(address, value); }

inline uint8_t fetch() {
  const uint8_t v = read(cpu.pc);
  cpu.pc = (cpu.pc + 1) & 0xFFFF;
  return v;
}
inline uint32_t fetch16() {
  const uint32_t lo = fetch();
  return lo | (uint32_t(fetch()) << 8);
}
// A pointer in page 0: its high byte comes from the next byte of page 0.
inline uint32_t read16_zp(uint32_t address) {
  return read(address & 0xFF) | (uint32_t(read((address + 1) & 0xFF)) << 8);
}
// The vector bytes are read through the page 15 operation.
inline uint32_t read_vector(uint32_t address) {
  return cpu.read[15](address) | (uint32_t(cpu.read[15](address + 1)) << 8);
}

// ---- Stack (page 1) ---------------------------------------------------------------

inline void push(uint8_t value) {
  write(0x100 | cpu.s, value);
  cpu.s = (cpu.s - 1) & 0xFF;
}
inline uint8_t pull() {
  cpu.s = (cpu.s + 1) & 0xFF;
  return read(0x100 | cpu.s);
}
inline void push16(uint32_t value) {
  push(static_cast<uint8_t>(value >> 8));
  push(static_cast<uint8_t>(value));
}
inline uint32_t pull16() {
  const uint32_t lo = pull();
  return lo | (uint32_t(pull()) << 8);
}

// ---- Flags -----------------------------------------------------------------------

inline void set_flag(uint32_t flag, bool on) { cpu.p = on ? (cpu.p | flag) : (cpu.p & ~flag); }
inline void set_nz(uint32_t value) {
  cpu.p = (cpu.p & ~(NSF_FLAG_N | NSF_FLAG_Z)) | (value & NSF_FLAG_N) | (value == 0 ? NSF_FLAG_Z : 0);
}

}  // namespace nsf6502
