// Motorola 6800, 6801/6803 and Hitachi HD63701 interpreter.
//
// One core serves the family; each variant is reached through its own info
// function and keeps its own active context. The 6801 and 6803 add the D
// instructions to the 6800's set, the HD63701 (an HD6301 with EPROM) adds
// AIM/OIM/EIM/TIM, XGDX, SLP and a trap on undefined opcodes, and each runs
// the instructions in its own cycle counts. Memory is reached only through
// the CPU environment's active slot (16-bit addresses, big-endian words).
//
// On-chip registers (6801, 6803, HD63701): the core does not intercept
// 0x0000-0x001F. A board maps m6803_internal_registers_r/_w there (they act
// on the variant that runs, or ran last), or serves those addresses itself.
// The registers' ports reach the environment's port handlers with the port
// number equal to the register address: 0 DDR1, 1 DDR2, 2 port 1, 3 port 2,
// 4 DDR3, 5 DDR4, 6 port 3, 7 port 4. A write passes the value written; a
// data read is (DDR & latch) | (~DDR & port input). The free-running
// counter steps once per cycle the core runs; output compare, overflow and
// input capture set their flags, which the manual's rule clears: a read of
// the control/status register with the flag set, then (OCF) a write of the
// compare register, (TOF) a read of the counter's high byte, (ICF) a read of
// the capture register's high byte. The serial interface is not emulated.
//
// Input lines: 0 IRQ1, level-sensitive; asserted while the I mask is clear it
// is taken inside the set-info call, so a pulse (assert, clear, no cycles
// between) is taken; from inside an instruction it waits for the
// instruction's end. Line 1 is the timer's input-capture pin (P20), whose
// edge (the one IEDG selects) latches the counter. Line 32 (state code 61)
// is the NMI, taken on its rising edge. The acknowledge callback is called
// with 0 when IRQ1 is taken and with 1 when an on-chip timer interrupt is
// taken; its value is not used (the vectors are fixed). The core never
// clears a line itself.
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum m6800_register : int {
  M6800_PC = 1,
  M6800_S = 2,
  M6800_A = 3,
  M6800_B = 4,
  M6800_X = 5,
  M6800_CC = 6,
};

inline constexpr int M6800_IRQ_LINE = 0;
inline constexpr int M6800_TIN_LINE = 1;   // input capture (6801, 6803, HD63701)
inline constexpr int M6800_ONCHIP_LINE = 1;  // the callback's line for on-chip timer interrupts

// Variants, m6800_context::variant.
enum : uint8_t {
  M6800_VARIANT_6800 = 0,
  M6800_VARIANT_6801 = 1,
  M6800_VARIANT_6803 = 2,
  M6800_VARIANT_HD63701 = 3,
};

// Waiting states of m6800_context::wait.
enum : uint8_t {
  M6800_RUNNING = 0,
  M6800_WAI = 1,  // state stacked, waiting for an interrupt
  M6800_SLP = 2,  // HD63701 sleep: nothing stacked, any interrupt request ends it
};

// Timer control/status register bits.
enum : uint8_t {
  M6801_TCSR_OLVL = 0x01,
  M6801_TCSR_IEDG = 0x02,  // input capture on the rising edge
  M6801_TCSR_ETOI = 0x04,
  M6801_TCSR_EOCI = 0x08,
  M6801_TCSR_EICI = 0x10,
  M6801_TCSR_TOF = 0x20,
  M6801_TCSR_OCF = 0x40,
  M6801_TCSR_ICF = 0x80,
};

struct m6800_context {
  uint16_t pc;
  uint16_t prev_pc;  // address of the instruction last started
  uint16_t s, x;
  uint8_t a, b;
  uint8_t cc;  // bits 6 and 7 read as 1
  uint8_t irq_state, tin_state, nmi_state;  // 0 clear, 1 assert, 2 hold
  uint8_t nmi_pending;  // rising NMI edge not yet taken
  uint8_t wait;         // M6800_RUNNING, M6800_WAI or M6800_SLP
  uint8_t variant;
  struct Ports {  // registers 0x00-0x07
    uint8_t ddr[4];
    uint8_t data[4];
  } ports;
  struct Timer {  // registers 0x08-0x0E
    uint16_t counter;
    uint16_t output_compare;
    uint16_t input_capture;
    uint8_t csr;
    uint8_t clear_armed;  // flags seen set by a read of the csr
  } timer;
  struct Control {  // registers 0x0F-0x14
    uint8_t port3_csr;
    uint8_t rate_mode;
    uint8_t serial_csr;
    uint8_t serial_rx, serial_tx;
    uint8_t ram_control;
  } control;
  int32_t index;
  int32_t clock;
  cpu_irq_callback irq_callback;
};

void m6800_info(uint32_t code, cpu_info_value* value);
void m6801_info(uint32_t code, cpu_info_value* value);
void m6803_info(uint32_t code, cpu_info_value* value);
void hd63701_info(uint32_t code, cpu_info_value* value);

// The on-chip registers at 0x0000-0x001F (the address is taken modulo 32),
// in the CPU environment's handler forms.
uint32_t m6803_internal_registers_r(uint32_t address);
void m6803_internal_registers_w(uint32_t address, uint32_t value);
