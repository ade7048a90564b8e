// Intel 8039 (MCS-48) interpreter.
//
// One active context; boards with two 8039s swap contexts through
// CPU_INFO_GET_CONTEXT / CPU_INFO_SET_CONTEXT. Program memory (4 KB, 12-bit
// addresses) is fetched through the CPU environment's active slot; the
// 128 bytes of data RAM (registers, stack) live in the context. Everything
// the chip does on its pins goes through the environment's ports:
//
//   0x000-0x0FF  external data: MOVX puts Ri on the bus as the address, the
//                port number is that address byte
//   0x101, 0x102 ports 1 and 2 (IN, OUTL; ANL/ORL read the port, then write it)
//   0x104-0x107  expander ports 4-7 of an 8243 (MOVD, ANLD, ORLD; low nibble)
//   0x110, 0x111 test inputs T0 and T1: bit 0 of the byte read is the level
//   0x120        the bus port (INS, OUTL, ANL/ORL BUS)
//
// Execute counts machine cycles (15 oscillator periods each): one or two per
// instruction. Input line 0 is INT, active while asserted (the pin is low),
// looked at between instructions: it is taken to 0x003 once EN I has been
// executed and not again before RETR ends the routine. The acknowledge
// callback is called with 0 when INT is taken (a held line is released
// there); its value is not used. The timer (machine cycles / 32) or the
// event counter (falling edges of T1) overflows into the timer flag and,
// after EN TCNTI, an interrupt to 0x007.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum i8039_register : int {
  I8039_PC = 1,
  I8039_SP = 2,   // stack pointer, PSW bits 0-2
  I8039_PSW = 3,  // CY AC F0 BS 1 S2 S1 S0
  I8039_A = 4,
  I8039_R0 = 8,  // R0-R7 of the selected register bank: 8-15
  I8039_R7 = 15,
};

inline constexpr int I8039_INT_LINE = 0;

// Port numbers of the pins (see above).
inline constexpr uint16_t I8039_PORT_P1 = 0x101;
inline constexpr uint16_t I8039_PORT_P2 = 0x102;
inline constexpr uint16_t I8039_PORT_P4 = 0x104;  // P5-P7 follow
inline constexpr uint16_t I8039_PORT_T0 = 0x110;
inline constexpr uint16_t I8039_PORT_T1 = 0x111;
inline constexpr uint16_t I8039_PORT_BUS = 0x120;

// Modes of the timer/event counter.
enum : uint8_t {
  I8039_TIMER_STOPPED = 0,
  I8039_TIMER_RUNNING = 1,  // STRT T: one count per 32 machine cycles
  I8039_COUNTER_RUNNING = 2,  // STRT CNT: one count per falling edge of T1
};

struct i8039_context {
  uint16_t pc;       // bit 11 the memory bank; bits 0-10 count and wrap
  uint16_t prev_pc;  // address of the instruction last started
  uint8_t a;
  uint8_t psw;       // bit 3 always reads 1
  uint8_t f1;        // user flag 1 (not part of the PSW)
  uint8_t dbf;       // memory bank flip-flop: 1 after SEL MB1, PC bit 11 of the next JMP/CALL
  uint8_t ram[128];  // bank 0 registers 0-7, stack 8-23, bank 1 registers 24-31
  struct Timer {
    uint8_t count;
    uint8_t prescaler;  // machine cycles towards the next timer count, 0-31
    uint8_t mode;       // I8039_TIMER_STOPPED / _RUNNING / I8039_COUNTER_RUNNING
    uint8_t overflow;   // timer flag, read and cleared by JTF
    uint8_t request;    // overflow interrupt waiting to be taken
    uint8_t t1;         // T1 level last seen by the event counter
  } timer;
  uint8_t int_enable;    // EN I / DIS I
  uint8_t tcnti_enable;  // EN TCNTI / DIS TCNTI
  uint8_t in_interrupt;  // from the interrupt's entry to its RETR
  uint8_t int_state;     // input line 0: 0 clear, 1 assert, 2 hold
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void i8039_info(uint32_t code, cpu_info_value* value);
