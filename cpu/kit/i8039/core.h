// Private to the 8039 interpreter: the processor record shared by the
// protocol entry points, the execute loop and the instruction decoder.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"

namespace i8039_core {

// Program status word.
enum : uint8_t {
  PSW_CY = 0x80,
  PSW_AC = 0x40,
  PSW_F0 = 0x20,
  PSW_BS = 0x10,    // register bank 1 selected
  PSW_ONE = 0x08,   // unused, reads 1
  PSW_SP = 0x07,    // stack pointer: eight levels of two bytes at RAM 8-23
};

inline constexpr uint16_t VECTOR_RESET = 0x000;
inline constexpr uint16_t VECTOR_INT = 0x003;
inline constexpr uint16_t VECTOR_TIMER = 0x007;

inline constexpr uint8_t RAM_MASK = 0x7F;     // 128 bytes of data memory
inline constexpr uint8_t STACK_BASE = 8;
inline constexpr uint8_t BANK1_BASE = 24;
inline constexpr int PRESCALE = 32;           // machine cycles per timer count
inline constexpr int INTERRUPT_CYCLES = 2;    // the entry is a two-cycle CALL

// Machine cycles of each opcode (cycles.cpp).
struct CycleTable {
  uint8_t v[256];
};
extern const CycleTable cycles;

struct Core {
  i8039_context c{};
  int32_t icount = 0;

  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);

  // execute.cpp
  void take_interrupt();
  void tick_timer(int machine_cycles);
  void count();
  // instructions.cpp: one instruction, its cycles already charged.
  void step(uint8_t op);

  // Program counter: the low 11 bits count and wrap, bit 11 stays.
  static uint16_t next(uint16_t pc) { return static_cast<uint16_t>((pc & 0x800) | ((pc + 1) & 0x7FF)); }
  uint8_t fetch_arg() {
    const uint8_t v = cpumem_fetch_arg8(c.pc);
    c.pc = next(c.pc);
    return v;
  }
  uint8_t& reg(int n) { return c.ram[((c.psw & PSW_BS) ? BANK1_BASE : 0) + n]; }
  uint8_t& indirect(int n) { return c.ram[reg(n) & RAM_MASK]; }
  void push_pc();
  void pop_pc(bool restore_psw);
  // PC bit 11 of a JMP or CALL: the bank flip-flop, held at 0 in an interrupt routine.
  uint16_t bank() const { return (c.dbf && !c.in_interrupt) ? 0x800 : 0; }
};

extern Core cpu;

}  // namespace i8039_core
