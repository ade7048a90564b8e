// Zilog Z180 (Hitachi HD64180) processor core: the Z80 instruction set with
// the on-chip MMU, the 64 internal I/O registers and the two DMA channels.
//
// A C-style module with one processor: drivers reach it only through
// `z180_info` (cpu/env/cpu_info.h), which hands out reset, execute, burn,
// set-info and the context copies; init is a do-nothing entry. Every memory
// access goes through the MMU to the CPU environment's active slot
// (cpu/env/cpumem.h) with a 20-bit physical address, every port access
// through the internal-register decode or to the slot's port handlers.
//
// Reset registers the core as the panel's Z180 (CPU_CORE_Z180) and clears the
// acknowledge callback, so a driver sets the callback after each reset. The
// execute loop never samples the interrupt lines: an interrupt is accepted
// when set-info raises a line, after the instruction that follows EI, at RETN
// and at the end of a DMA channel 0 block.
//
// Two Z180s would swap the whole context with get/set-context around every
// call; the cycle counter, the cycle-table references and the flag tables
// stay shared by the module.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/env/cpu_info.h"

static_assert(std::endian::native == std::endian::little, "register cells assume a little-endian host");

// A register cell: the 16-bit register in the low half (low byte F, C, E, L
// or the index register's low byte; high byte A, B, D, H), the upper half 0.
union z180_cell {
  uint32_t d;
  uint16_t w;
  struct {
    uint8_t l, h;
  };
};

struct z180_context {
  uint32_t prev_pc;  // the instruction being run; 0xFFFFFFFF after an interrupt is accepted
  z180_cell pc, sp, af, bc, de, hl, ix, iy;
  z180_cell af2, bc2, de2, hl2;  // the alternate set
  uint8_t r;           // refresh counter; its bit 7 is not the visible one
  uint8_t r_bit7;      // bit 7 of R as last written
  uint8_t iff1, iff2;  // interrupt enable flip-flops, 0 or 1
  uint8_t halt;        // 0 running, 1 after HALT (PC back on it), 2 after SLP
  uint8_t im;          // interrupt mode 0, 1 or 2
  uint8_t i;           // interrupt vector base
  uint8_t tmdr_latch;  // bit 0: TMDR0H latched, bit 1: TMDR1H latched
  uint32_t io_lines;   // signal pins (Z180_DREQ0 ...)
  uint8_t io[64];      // internal I/O registers by address
  uint32_t mmu[16];    // physical base of each 4 KB logical page
  uint8_t tmdr_high[2];  // latched TMDR0H, TMDR1H
  uint8_t nmi_state;
  uint8_t irq_state[4];    // INT0, INT1, INT2, PRT0
  uint8_t daisy_state[4];  // registers 19 to 22; kept, not used
  cpu_irq_callback irq_callback;  // vector of an INT0 acceptance
  int32_t extra_cycles;           // owed by interrupts accepted during or between runs
};
static_assert(sizeof(z180_context) == 224, "the context record is copied whole");

// Register numbers n of CPU_INFO_REGISTER + n.
enum z180_register : int {
  Z180_PC = 1,
  Z180_SP,
  Z180_AF,
  Z180_BC,
  Z180_DE,
  Z180_HL,
  Z180_IX,
  Z180_IY,
  Z180_AF2,
  Z180_BC2,
  Z180_DE2,
  Z180_HL2,
  Z180_R,
  Z180_I,
  Z180_IM,
  Z180_IFF1,
  Z180_IFF2,
  Z180_HALT,
  Z180_DAISY0,    // 19 to 22
  Z180_IO = 23,   // + internal register address 0x00 to 0x3F (raw, no side effects)
  Z180_IO_LINES = 87,
};

// Input lines of the state codes CPU_INFO_INPUT_STATE + line; the DMA
// channel 0 end is an internal source on line 5.
enum z180_line : int {
  Z180_INT0 = 0,
  Z180_INT1 = 1,
  Z180_INT2 = 2,
  Z180_PRT0 = 3,
  Z180_DMA0 = 5,
};

// The six cycle tables (codes CPU_INFO_CYCLE_TABLE + index). Prefix bytes
// cost 0 in the unprefixed table: the second table carries the whole count.
// The extra table holds what a taken conditional costs on top (by opcode),
// the repeat of a block instruction (by its ED opcode) and the interrupt
// acknowledge (entry 0xFF).
enum z180_cycle_table : int {
  Z180_TABLE_OP = 0,
  Z180_TABLE_CB,
  Z180_TABLE_ED,
  Z180_TABLE_XY,    // DD and FD
  Z180_TABLE_XYCB,  // DD CB and FD CB
  Z180_TABLE_EX,
  Z180_TABLE_COUNT
};

// Internal I/O registers (addresses within the 64-byte block).
enum z180_io_register : uint8_t {
  Z180_CNTLA0 = 0x00, Z180_CNTLA1 = 0x01, Z180_CNTLB0 = 0x02, Z180_CNTLB1 = 0x03,
  Z180_STAT0 = 0x04, Z180_STAT1 = 0x05, Z180_TDR0 = 0x06, Z180_TDR1 = 0x07,
  Z180_RDR0 = 0x08, Z180_RDR1 = 0x09, Z180_CNTR = 0x0A, Z180_TRDR = 0x0B,
  Z180_TMDR0L = 0x0C, Z180_TMDR0H = 0x0D, Z180_RLDR0L = 0x0E, Z180_RLDR0H = 0x0F,
  Z180_TCR = 0x10,
  Z180_TMDR1L = 0x14, Z180_TMDR1H = 0x15, Z180_RLDR1L = 0x16, Z180_RLDR1H = 0x17,
  Z180_FRC = 0x18,
  Z180_SAR0L = 0x20, Z180_SAR0H = 0x21, Z180_SAR0B = 0x22,
  Z180_DAR0L = 0x23, Z180_DAR0H = 0x24, Z180_DAR0B = 0x25,
  Z180_BCR0L = 0x26, Z180_BCR0H = 0x27,
  Z180_MAR1L = 0x28, Z180_MAR1H = 0x29, Z180_MAR1B = 0x2A,
  Z180_IAR1L = 0x2B, Z180_IAR1H = 0x2C,
  Z180_BCR1L = 0x2E, Z180_BCR1H = 0x2F,
  Z180_DSTAT = 0x30, Z180_DMODE = 0x31, Z180_DCNTL = 0x32,
  Z180_IL = 0x33, Z180_ITC = 0x34, Z180_RCR = 0x36,
  Z180_CBR = 0x38, Z180_BBR = 0x39, Z180_CBAR = 0x3A,
  Z180_OMCR = 0x3E, Z180_ICR = 0x3F,
};

// Bits of DSTAT and DMODE.
inline constexpr uint8_t Z180_DSTAT_DE1 = 0x80;
inline constexpr uint8_t Z180_DSTAT_DE0 = 0x40;
inline constexpr uint8_t Z180_DSTAT_DWE1 = 0x20;
inline constexpr uint8_t Z180_DSTAT_DWE0 = 0x10;
inline constexpr uint8_t Z180_DSTAT_DIE1 = 0x08;
inline constexpr uint8_t Z180_DSTAT_DIE0 = 0x04;
inline constexpr uint8_t Z180_DSTAT_DME = 0x01;
inline constexpr uint8_t Z180_DMODE_MMOD = 0x02;  // 1 burst, 0 cycle steal

// Bits of `io_lines`. Set-info code 96 + Z180_IO_LINES changes only the
// bits of Z180_IO_LINES_WRITABLE.
inline constexpr uint32_t Z180_DREQ0 = 0x0800;
inline constexpr uint32_t Z180_DREQ1 = 0x1000;
inline constexpr uint32_t Z180_TEND0 = 0x20000;
inline constexpr uint32_t Z180_TEND1 = 0x40000;
inline constexpr uint32_t Z180_IO_LINES_WRITABLE = 0x0001 | 0x0002 | 0x0004 | 0xFF00;

// ---- z180.cpp ----------------------------------------------------------------
void z180_info(uint32_t code, cpu_info_value* value);
void z180_set_info(uint32_t code, const cpu_info_value* value);
void z180_reset();
void z180_exit();
int z180_execute(int cycles);  // never less than `cycles`
void z180_burn(int cycles);
void z180_get_context(void* destination);  // null does nothing
void z180_set_context(const void* source);
