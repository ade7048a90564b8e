// Intel 80286 interpreter (real address mode), the processor of the PC
// machine hosts.
//
// A C-style module with one processor: the state `i286_state` is one global
// record that hosts read and write directly (registers, FLAGS, the clock
// counters), and every memory and port access goes through the nine host
// callbacks of `I286HostCallbacks`. The core is called directly, not through
// the CPU-info protocol.
//
// Clocks: an instruction subtracts its clocks from `clocks_left` before its
// first operand access, so a callback sees the instruction already counted.
// `i286_execute` runs a slice; enabling interrupts (POPF, IRET,
// `i286_load_flags`) ends it early, STI lets exactly one more instruction
// run, MOV SS and POP SS at least one, HLT gives up the rest. The hosts
// deliver interrupts between slices with `i286_interrupt`; there is no
// interrupt-request input.
//
// Protected mode exists only as the selector-base rule: with MSW.PE set,
// segment loads take the 24-bit base of the selector's descriptor.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the byte registers alias the word registers");

// Bus callbacks; a null field falls back to the default (reads 0xFF or
// 0xFFFF, writes vanish, the word forms compose two byte calls, the hook
// returns 0).
struct I286HostCallbacks {
  uint8_t (*read8)(uint32_t address);
  uint16_t (*read16)(uint32_t address);  // low byte at address, high at address + 1
  void (*write8)(uint32_t address, uint8_t value);
  void (*write16)(uint32_t address, uint16_t value);
  uint8_t (*in8)(uint32_t port);
  uint16_t (*in16)(uint32_t port);
  void (*out8)(uint32_t port, uint8_t value);
  void (*out16)(uint32_t port, uint16_t value);
  // A NOP executed at a linear address in 0xF8000-0xFFFFF: the host's
  // firmware service. A result whose low byte is nonzero makes the core
  // reload the segment bases from the segment registers.
  uint32_t (*bios_hook)(uint32_t address);
};

// FLAGS bits kept in `flags` (OF lives in `overflow`).
enum : uint16_t {
  I286_CF = 0x0001,
  I286_PF = 0x0004,
  I286_AF = 0x0010,
  I286_ZF = 0x0040,
  I286_SF = 0x0080,
  I286_TF = 0x0100,
  I286_IF = 0x0200,
  I286_DF = 0x0400,
  I286_OF = 0x0800,  // in pushed and loaded images only
};

inline constexpr uint16_t I286_MSW_PE = 0x0001;

// Segment numbers in ModR/M order.
enum i286_segment : int { I286_ES = 0, I286_CS = 1, I286_SS = 2, I286_DS = 3 };

struct I286State {
  // The first 28 bytes are the host register record the driver panel reads
  // (AX-DI, ES, CS, SS, DS, FLAGS, IP).
  union {
    struct {
      uint16_t ax, cx, dx, bx, sp, bp, si, di;
    };
    uint16_t regs[8];  // ModR/M register order
  };
  union {
    struct {
      uint16_t es, cs, ss, ds;
    };
    uint16_t sregs[4];  // ModR/M segment order
  };
  uint16_t flags;  // bits 0-10 without OF; bits 11-15 stay 0
  uint16_t ip;
  union {
    struct {
      uint32_t es_base, cs_base, ss_base, ds_base;
    };
    uint32_t bases[4];
  };
  uint32_t ea_ss_base;  // base of BP-based operands (the override while one is in force)
  uint32_t ea_ds_base;  // base of every other operand and of string sources
  uint16_t prefix_depth;
  uint32_t overflow;  // OF: nonzero means set
  uint16_t gdtr_limit;
  uint32_t gdtr_base;  // 24 bits
  uint16_t msw;        // bit 0 PE
  uint16_t idtr_limit;
  uint32_t idtr_base;  // 24 bits; interrupts always use the table at linear 0
  uint16_t ldtr;
  uint16_t ldt_limit;
  uint32_t ldt_base;  // 24 bits
  uint16_t tr;
  uint16_t tss_limit;
  uint32_t tss_base;  // 24 bits
  int32_t clocks_left;   // of the current slice; negative after an overrun
  int32_t slice_clocks;  // granted to the current slice
  // Clocks of all earlier slices. Counted in 64 bits: at 8 MHz a 32-bit
  // count passes 2^31 after about 4.5 minutes.
  int64_t past_clocks;
  I286HostCallbacks host;
};

extern I286State i286_state;

// i286.cpp
void i286_initialize();
void i286_reset();
void i286_set_host_callbacks(const I286HostCallbacks* callbacks);
int32_t i286_execute(int32_t clocks);
// Clocks run since initialisation or reset, as a 32-bit value that wraps;
// the 64-bit count beside it.
int32_t i286_clocks();
int64_t i286_clocks64();
void i286_interrupt(int vector);
void i286_interrupt_far(uint16_t segment, uint16_t offset);
void i286_exception(int vector, uint16_t return_ip);
void i286_load_flags(uint16_t image);
uint32_t i286_selector_base(uint16_t selector);

// v30.cpp: the NEC V30 variant over the same state, callbacks and handlers,
// differing in its dispatch tables. A host calls i286_initialize, then
// v30_initialize (which builds the V30 tables from the 80286 ones); then at
// reset and for every run step the variant it chose. Interrupts enter with
// i286_interrupt in both.
void v30_initialize();
void v30_reset();  // as i286_reset, with FLAGS 0xF002
int32_t v30_execute(int32_t clocks);
