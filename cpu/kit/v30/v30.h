// NEC V20/V30/V33 and V25/V35 interpreter.
//
// One core runs NEC's instruction set (the 8086 set, the 80186 additions and
// NEC's own bit, BCD-string and bit-field instructions, REPC/REPNC, and on
// the V20/V30 the 8080 emulation mode). The variants differ in bus width and
// clock counts, and the V25/V35 add their on-chip units: 256 bytes of
// internal RAM holding eight register banks, special-function registers
// (SFR), two timers, an interrupt controller and ports. Each variant has its
// own info function and its own active context; init registers the V20, V30
// and V33 as CPU_CORE_V30 and the V25 and V35 as CPU_CORE_V25.
//
// Memory: a 20-bit little-endian bus (cpumem_set_bus20_le). An even word that
// stays within a 4 KB page goes through the environment's word accessors
// whole; an odd word, or one crossing a page, as two byte accesses. Ports
// are 16-bit numbers through the environment's port handlers.
//
// V25/V35: data reads and writes of the 512 bytes at IDB:E00-IDB:FFF
// (internal RAM, then the SFR; 0xFFE00 after reset) stay inside the core and
// never reach the environment, and the byte at 0xFFFFF is always the IDB
// register; opcode fetches always go to the environment's map. The general
// registers are those of the current bank in internal RAM.
//
// Input lines: 0 INT, a level taken between instructions while IE is set;
// the acknowledge callback (init's fourth argument) returns the vector number
// and releases a held line (without a callback the core releases it). Line
// 32 (state code 61) is the NMI, taken on its rising edge (vector 2).
#pragma once

#include <cstdint>

#include "cpu/env/cpu_info.h"

// Register numbers of CPU_INFO_REGISTER + n.
enum v30_register : int {
  V25_LINEAR_PC = 0,  // V25/V35: PS * 16 + PC (writing it sets PS = linear >> 4, PC = linear & 15)
  V30_PC = 1,
  V30_AW = 2,
  V30_CW = 3,
  V30_DW = 4,
  V30_BW = 5,
  V30_SP = 6,
  V30_BP = 7,
  V30_IX = 8,
  V30_IY = 9,
  V30_PSW = 10,
  V30_DS1 = 11,
  V30_PS = 12,
  V30_SS = 13,
  V30_DS0 = 14,
};

inline constexpr int V30_INT_LINE = 0;

// Variants of v30_context::variant.
enum v30_variant : uint8_t { V30_VARIANT_V20, V30_VARIANT_V30, V30_VARIANT_V33, V30_VARIANT_V25, V30_VARIANT_V35 };

// V25/V35 on-chip timer (TM0 counts in interval or one-shot mode, TM1 in
// interval mode): the counters and modulo registers are kept as the times
// the service armed, so reading TMn works out the count from emulated time.
struct v25_timer_state {
  uint16_t start_count;    // TMn when it last started counting
  int64_t start_cycle;     // cycles run (v30_context::total_cycles) at that start
  uint8_t running;         // counting (TSn set)
};

struct v30_context {
  uint16_t w[8];   // AW CW DW BW SP BP IX IY (the ModRM order)
  uint16_t sreg[4];  // DS1 PS SS DS0 (the ModRM order)
  uint16_t pc;
  uint16_t prev_pc;
  // Flags, each 0 or 1 (PSW is put together on reading).
  uint8_t cy, p, ac, z, s, brk, ie, dir, v, md;
  uint8_t f0, f1;  // V25/V35 user flags
  uint8_t rb;      // V25/V35 register bank (0-7)
  uint8_t variant;
  uint8_t halted;
  uint8_t ie_delay;  // EI or a load of SS: the next instruction runs before an interrupt
  uint8_t int_state, nmi_state;  // 0 clear, 1 assert, 2 hold
  uint8_t nmi_pending;
  int32_t index;
  int32_t clock;
  int64_t total_cycles;  // cycles run since init (the V25 timers count from it)
  cpu_irq_callback irq_callback;
  // V25/V35 on-chip units.
  uint8_t iram[256];  // internal RAM: register banks 0-7 of 32 bytes each
  uint8_t sfr[256];   // special-function registers (offset from IDB:F00)
  v25_timer_state timer[2];
  uint8_t in_service;  // ISPR: priority levels 0-7 being served
};

void v20_info(uint32_t code, cpu_info_value* value);
void v30_info(uint32_t code, cpu_info_value* value);
void v33_info(uint32_t code, cpu_info_value* value);
void v25_info(uint32_t code, cpu_info_value* value);
void v35_info(uint32_t code, cpu_info_value* value);
