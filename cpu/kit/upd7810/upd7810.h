// NEC uPD7810 interpreter of the processor kit.
//
// Reached through its info function `upd7810_info` (cpu/env/cpu_info.h).
// One active context, swapped with CPU_INFO_GET_CONTEXT / _SET_CONTEXT.
// Memory goes through the CPU environment's active slot (16-bit addresses,
// bytes), the on-chip RAM at 0xFF00-0xFFFF included: a board maps it. The
// ports go through the environment's port handlers: PA is port 0, PB port
// 1, PC port 2, PD port 3, PF port 5. A write carries the latch with the
// input bits as 0 and is not made while every bit is an input (MA, MB,
// MCC/MC, MF per bit; PD as a whole by MM bit 3); a read returns the pins
// on the input bits and the latch on the output bits.
//
// Init takes a `upd7810_config` (or null) and the acknowledge callback. The
// I/O-line callback of the configuration is asked for input lines the core
// samples: line 60 is the serial receive input (bit 0 of the answer). With
// no configuration or no callback the lines read 0.
//
// Execute counts states. Input lines: 1 INT1 (a level: requests while
// asserted), 2 INT2 (the same), 32 NMI (taken on its rising edge). The timers
// TM0/TM1 count the core's own states (TMM selects the clock and runs them);
// the serial receiver takes its bits from line 60 and the transmitter
// requests INTST when a TXB byte's frame has gone out. HALT waits for NMI
// or an unmasked request, STOP for NMI.
//
// Kept as registers only: the event counter (ETMM, EOM; ECNT/ECPT and
// ETM0/ETM1 reached with DMOV, never counting, so INTE0/INTE1/INTEIN are not
// requested), A/D (ANM, CR0-CR3; no INTAD) and zero-cross (ZCM).
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register pairs assume a little-endian host");

union upd7810_pair {
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

// Part of the family each configuration type selects.
enum upd7810_type : int {
  UPD7810_TYPE_78C10 = 0,  // run as the uPD7810
  UPD7810_TYPE_78C11 = 1,  // run as the uPD7810
  UPD7810_TYPE_7807 = 2,   // run as the uPD7810
  UPD7810_TYPE_7810 = 3,   // the uPD7810 itself
};

// I/O-line callback: (line, state) -> the line's value.
using upd7810_io_callback = int (*)(int line, int state);

struct upd7810_config {
  int type;
  upd7810_io_callback io_callback;
};

inline constexpr int UPD7810_LINE_INT1 = 1;
inline constexpr int UPD7810_LINE_INT2 = 2;
inline constexpr int UPD7810_LINE_RXD = 60;  // serial receive input

inline constexpr uint16_t UPD7810_PORT_A = 0;
inline constexpr uint16_t UPD7810_PORT_B = 1;
inline constexpr uint16_t UPD7810_PORT_C = 2;
inline constexpr uint16_t UPD7810_PORT_D = 3;
inline constexpr uint16_t UPD7810_PORT_F = 5;

// Register numbers of CPU_INFO_REGISTER + n (the panel's numbering): each
// pair is followed by its two bytes, the alternate set after the main one.
enum upd7810_register : int {
  UPD7810_PC = 1,
  UPD7810_SP = 2,
  UPD7810_PSW = 3,
  UPD7810_EA = 4,
  UPD7810_V = 5,
  UPD7810_A = 6,
  UPD7810_VA = 7,
  UPD7810_BC = 8, UPD7810_B, UPD7810_C,
  UPD7810_DE = 11, UPD7810_D, UPD7810_E,
  UPD7810_HL = 14, UPD7810_H, UPD7810_L,
  UPD7810_EA2 = 17, UPD7810_V2, UPD7810_A2,
  UPD7810_VA2 = 20,
  UPD7810_BC2 = 21, UPD7810_B2, UPD7810_C2,
  UPD7810_DE2 = 24, UPD7810_D2, UPD7810_E2,
  UPD7810_HL2 = 27, UPD7810_H2, UPD7810_L2,
  UPD7810_CNT0 = 30,
  UPD7810_CNT1 = 31,
  UPD7810_TM0 = 32,
  UPD7810_TM1 = 33,
};

// Special registers (MOV sr: the number in the second byte's low bits).
enum upd7810_special : int {
  UPD7810_SR_PA = 0x00, UPD7810_SR_PB = 0x01, UPD7810_SR_PC = 0x02, UPD7810_SR_PD = 0x03,
  UPD7810_SR_PF = 0x05, UPD7810_SR_MKH = 0x06, UPD7810_SR_MKL = 0x07, UPD7810_SR_ANM = 0x08,
  UPD7810_SR_SMH = 0x09, UPD7810_SR_SML = 0x0A, UPD7810_SR_EOM = 0x0B, UPD7810_SR_ETMM = 0x0C,
  UPD7810_SR_TMM = 0x0D, UPD7810_SR_MM = 0x10, UPD7810_SR_MCC = 0x11, UPD7810_SR_MA = 0x12,
  UPD7810_SR_MB = 0x13, UPD7810_SR_MC = 0x14, UPD7810_SR_MF = 0x17, UPD7810_SR_TXB = 0x18,
  UPD7810_SR_RXB = 0x19, UPD7810_SR_TM0 = 0x1A, UPD7810_SR_TM1 = 0x1B, UPD7810_SR_ZCM = 0x28,
  UPD7810_SR_CR0 = 0x38, UPD7810_SR_CR1 = 0x39, UPD7810_SR_CR2 = 0x3A, UPD7810_SR_CR3 = 0x3B,
  UPD7810_SR_COUNT = 0x40,
};

struct upd7810_context {
  upd7810_pair pc, sp, ea, va, bc, de, hl;
  upd7810_pair ea2, va2, bc2, de2, hl2;
  uint16_t prev_pc;
  uint8_t psw;
  uint8_t iff;        // interrupt enable (EI / DI)
  uint8_t halt;       // 0 running, 1 HALT (units run), 2 STOP (clock stopped)
  uint8_t nmi_state, nmi_pending;
  uint8_t lines[3];   // INT1 and INT2 (index 1, 2): 0 clear, 1 assert, 2 hold
  uint16_t irf;       // interrupt request flags (see core.h)
  uint8_t sr[UPD7810_SR_COUNT];  // special registers as written
  uint8_t latch[6];   // output latches of PA, PB, PC, PD and PF (by their numbers)
  uint8_t cnt0, cnt1;  // timer up-counters
  int32_t timer_states[2];  // states towards the next count of each timer
  struct Serial {
    uint8_t shift;     // bits received so far, lowest first
    uint8_t bits;      // 0-7; 8 while RXB holds a byte not yet read, 9 just after it was read
    int32_t states;    // towards the next bit
  } serial;
  struct Transmitter {
    uint8_t busy;      // a TXB byte is being shifted out
    int32_t states;    // towards the end of its frame
  } transmitter;
  struct EventCounter {  // reached with DMOV: ECNT, ECPT read, ETM0/ETM1 written
    uint16_t ecnt, ecpt, etm0, etm1;
  } event;
  int32_t type;
  int32_t index;
  upd7810_io_callback io_callback;
  cpu_irq_callback irq_callback;
};

void upd7810_info(uint32_t code, cpu_info_value* value);
