// Private to the M37710 interpreter: the processor record shared by the
// protocol entry points, the instruction decoder and the on-chip units.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m37710/m37710.h"

struct emutimer_slot;

namespace m37710_core {

// PS flags.
enum : uint16_t {
  PS_C = 0x01,
  PS_Z = 0x02,
  PS_I = 0x04,
  PS_D = 0x08,
  PS_X = 0x10,  // 8-bit index registers
  PS_M = 0x20,  // 8-bit accumulators and memory
  PS_V = 0x40,
  PS_N = 0x80,
  PS_IPL = 0x0700,
};

inline constexpr uint16_t VECTOR_RESET = 0xFFFE;
inline constexpr uint16_t VECTOR_ZERO_DIVIDE = 0xFFFC;
inline constexpr uint16_t VECTOR_BRK = 0xFFFA;

// Clock counts of the addressing modes (the read form of LDA and its kin;
// read-modify-write forms add their own).
enum Mode : uint8_t {
  IMM, DIR, DIR_X, DIR_Y, DIR_IND, DIR_X_IND, DIR_IND_Y, DIR_LIND, DIR_LIND_Y,
  ABS, ABS_X, ABS_Y, ABL, ABL_X, STK, STK_IND_Y, MODE_COUNT
};
extern const uint8_t mode_cycles[MODE_COUNT];

struct Core {
  m37710_context c{};
  int32_t icount = 0;
  m37710_irq_hook hook = nullptr;
  emutimer_slot* timer_slot[8] = {};
  bool use_b = false;  // the 0x42 prefix: the instruction works on B

  // m37710.cpp: execute loop, interrupts, reset.
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  bool take_interrupt();
  void interrupt_entry(uint16_t vector);

  // decode.cpp
  void step();
  void step_89();
  bool m8() const { return c.ps & PS_M; }
  bool x8() const { return c.ps & PS_X; }
  void set_ps(uint16_t v);

  // Bus (24-bit data addresses; an even word whole, an odd one as bytes).
  uint8_t rd8(uint32_t a) { return cpumem_read8(a & 0xFFFFFF); }
  void wr8(uint32_t a, uint8_t v) { cpumem_write8(a & 0xFFFFFF, v); }
  uint16_t rd16(uint32_t a);
  void wr16(uint32_t a, uint16_t v);
  uint32_t rd24(uint32_t a) { return rd16(a) | (static_cast<uint32_t>(rd8(a + 2)) << 16); }
  uint32_t pc_address() const { return (static_cast<uint32_t>(c.pg) << 16) | c.pc; }
  uint8_t fetch8() {
    const uint8_t v = cpumem_fetch_arg8(pc_address());
    c.pc = static_cast<uint16_t>(c.pc + 1);
    return v;
  }
  uint16_t fetch16() {
    const uint8_t lo = fetch8();
    return static_cast<uint16_t>(lo | (fetch8() << 8));
  }
  uint32_t fetch24() {
    const uint16_t lo = fetch16();
    return lo | (static_cast<uint32_t>(fetch8()) << 16);
  }
  void push8(uint8_t v) {
    wr8(c.s, v);
    c.s = static_cast<uint16_t>(c.s - 1);
  }
  void push16(uint16_t v) {
    push8(static_cast<uint8_t>(v >> 8));
    push8(static_cast<uint8_t>(v));
  }
  uint8_t pull8() {
    c.s = static_cast<uint16_t>(c.s + 1);
    return rd8(c.s);
  }
  uint16_t pull16() {
    const uint8_t lo = pull8();
    return static_cast<uint16_t>(lo | (pull8() << 8));
  }
  uint32_t effective(Mode mode);
  uint32_t direct(uint16_t offset);
  uint32_t read_operand(Mode mode, bool wide);
  uint16_t& acc() { return use_b ? c.b : c.a; }

  // alu (decode.cpp)
  void nz(uint32_t v, bool wide);
  uint32_t add(uint32_t a, uint32_t b, bool wide);
  uint32_t sub(uint32_t a, uint32_t b, bool wide);
  void compare(uint32_t a, uint32_t b, bool wide);
  uint32_t shift(int op, uint32_t v, bool wide);
  void set_acc(uint32_t v);
  void set_index(uint16_t& r, uint32_t v);
  void branch(bool cond);
  void multiply(uint32_t m);
  void divide(uint32_t m);
  void block_move(bool next);

  // onchip.cpp
  uint8_t internal_read(int offset);
  void internal_write(int offset, uint8_t v);
  uint16_t timer_count(int n) const;
  void timer_start(int n);
  void timer_stop(int n);
  void timer_fired(int n);
  void onchip_reset();
  bool interrupt_pending() const;
};

extern Core m37710_cpu;

}  // namespace m37710_core
