// Intel 80386 interpreter, the processor of the PC-9821 and PC/AT machine
// hosts: the whole 386 instruction set in real address mode (16- and 32-bit
// operand and address sizes through the 66 and 67 prefixes, FS and GS, the
// 0F group, the control, debug and test registers).
//
// A C-style module with one processor per process: `ia32_state` is one
// global record, and the hosts reach the core only through the `ia32_*`
// glue below. Every memory access is one call of a host read or write entry
// of its width, every port access one call of a port entry.
//
// Protected mode exists only as far as real-mode programs use it: with
// CR0.PE set, segment loads take base, limit and default size from the
// GDT or LDT descriptor without any checks, and clearing PE keeps what was
// loaded, so "unreal" segments with 4 GB reach survive. Real mode has no
// 64 KB offset limit. Paging, virtual-8086 mode, task switches and IDT
// interrupts are not emulated: every interrupt enters through the
// real-mode vector table at linear 0.
//
// Slices: an instruction subtracts its clocks from `clocks_left` before
// its first bus access. STI that sets IF lets exactly one more instruction
// run; POPF, IRET and `ia32_load_flags` that set IF end the slice; MOV SS
// and POP SS guarantee one more instruction; HLT gives up the slice and
// stays on its byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the byte registers alias the dword registers");

// The host's bus. A null field of a record handed to
// `ia32_set_host_callbacks` keeps the default: reads give 0xFF per byte,
// writes vanish, the wide forms are byte calls low byte first, and the
// hook returns false.
struct IA32HostCallbacks {
  uint8_t (*read8)(uint32_t address);
  uint16_t (*read16)(uint32_t address);
  uint32_t (*read32)(uint32_t address);
  void (*write8)(uint32_t address, uint8_t value);
  void (*write16)(uint32_t address, uint16_t value);
  void (*write32)(uint32_t address, uint32_t value);
  uint8_t (*in8)(uint32_t port);
  uint16_t (*in16)(uint32_t port);
  uint32_t (*in32)(uint32_t port);
  void (*out8)(uint32_t port, uint8_t value);
  void (*out16)(uint32_t port, uint16_t value);
  void (*out32)(uint32_t port, uint32_t value);
  // A NOP executed at a linear address in 0xF8000-0xFFFFF in real mode: the
  // host's firmware service. The core reloads the ES, CS, SS and DS bases
  // from their selectors afterwards, whatever the result.
  bool (*bios_hook)(uint32_t address);
};

// EFLAGS bits.
inline constexpr uint32_t IA32_CF = 0x0001;
inline constexpr uint32_t IA32_PF = 0x0004;
inline constexpr uint32_t IA32_AF = 0x0010;
inline constexpr uint32_t IA32_ZF = 0x0040;
inline constexpr uint32_t IA32_SF = 0x0080;
inline constexpr uint32_t IA32_TF = 0x0100;
inline constexpr uint32_t IA32_IF = 0x0200;
inline constexpr uint32_t IA32_DF = 0x0400;
inline constexpr uint32_t IA32_OF = 0x0800;
inline constexpr uint32_t IA32_IOPL = 0x3000;
inline constexpr uint32_t IA32_NT = 0x4000;
inline constexpr uint32_t IA32_RF = 0x10000;
inline constexpr uint32_t IA32_VM = 0x20000;

inline constexpr uint32_t IA32_CR0_PE = 0x00000001;
inline constexpr uint32_t IA32_A20_OFF = 0x000FFFFF;  // addresses wrap at 1 MB
inline constexpr uint32_t IA32_A20_ON = 0xFFFFFFFF;

// Segment registers in ModR/M order.
enum ia32_segment : int { IA32_ES = 0, IA32_CS = 1, IA32_SS = 2, IA32_DS = 3, IA32_FS = 4, IA32_GS = 5 };

// Hidden part of a segment register: what the last load put there.
struct IA32SegmentCache {
  uint32_t base;
  uint32_t limit;
  bool big;  // descriptor D/B bit: 32-bit code (CS) or ESP stack (SS)
};

struct IA32DescriptorTable {
  uint32_t base;
  uint32_t limit;
};

struct IA32State {
  // ---- The register record the driver panel reads (68 bytes) --------------
  union {
    struct {
      uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
    };
    // The low halves, for hosts that set AX-DI: a write leaves the upper
    // half alone.
    struct {
      uint16_t ax, eax_high, cx, ecx_high, dx, edx_high, bx, ebx_high;
      uint16_t sp, esp_high, bp, ebp_high, si, esi_high, di, edi_high;
    };
    uint32_t regs[8];  // ModR/M register order
  };
  union {
    struct {
      uint16_t es, cs, ss, ds, fs, gs;
    };
    uint16_t sregs[6];  // ModR/M segment order
  };
  union {
    uint32_t eip;
    uint16_t ip;
  };
  uint32_t eflags;  // bit 1 always set
  uint32_t cr[4];   // CR0-CR3 (CR1 reserved, CR2/CR3 held only)

  // ---- Hidden and system state ---------------------------------------------
  IA32SegmentCache seg[6];
  IA32DescriptorTable gdtr, idtr;
  uint16_t ldtr, tr;
  IA32DescriptorTable ldt, tss;  // caches of LDTR and TR
  uint32_t dr[8];                // debug registers (held only)
  uint32_t test_regs[8];         // TR6, TR7 (held only)
  uint32_t a20_mask;             // AND-ed into every linear address

  // ---- Clock counters of the glue ------------------------------------------
  int32_t clocks_left;   // of the current slice; negative after an overrun
  int32_t slice_clocks;  // granted to the current slice
  // Clocks of earlier slices, 64 bits: at 20 MHz 2^31 passes in 107 s.
  int64_t past_clocks;

  // The block the players' processor view shows is 592 bytes long.
  uint8_t reserved[328];
};
static_assert(sizeof(IA32State) == 592);
// The first 68 bytes are the hosts' register record (EAX-EDI, ES-GS, EIP,
// EFLAGS, CR0-CR3) in that order.
static_assert(offsetof(IA32State, eip) == 44 && offsetof(IA32State, seg) == 68);

extern IA32State ia32_state;

// The flag table of 16-bit results: entry n = PF of the low byte (0x04),
// plus ZF (0x40) when n is 0, plus SF (0x80) when bit 15 is set.
extern uint8_t ia32_flag_table[65536];

// ia32.cpp: the glue.
void ia32_initialize();
void ia32_reset();
void ia32_set_host_callbacks(const IA32HostCallbacks* callbacks);
int32_t ia32_execute(int32_t clocks);
int32_t ia32_clocks();
int64_t ia32_clocks64();
uint16_t ia32_flags();  // the 16-bit FLAGS image, OF at bit 11
void ia32_load_flags(uint16_t image);
void ia32_interrupt(int vector);
void ia32_interrupt_far(uint16_t segment, uint16_t offset);
void ia32_push16(uint16_t value);  // at SS:SP
uint32_t ia32_cs_base();
uint32_t ia32_a20_mask();
void ia32_set_a20_mask(uint32_t mask);

uint8_t ia32_host_read8(uint32_t address);
uint16_t ia32_host_read16(uint32_t address);
uint32_t ia32_host_read32(uint32_t address);
void ia32_host_write8(uint32_t address, uint8_t value);
void ia32_host_write16(uint32_t address, uint16_t value);
void ia32_host_write32(uint32_t address, uint32_t value);

// decode.cpp: one instruction at CS:EIP.
void ia32_step();
