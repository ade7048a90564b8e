// Register records of processors that the panel cannot reach through a kit
// core's info function, because another engine runs them: the NES and Game Boy
// music engines, the SNES sound library's SPC700, and the 80286/V30 and IA-32
// cores of the PC machine hosts.
//
// Each engine publishes its reader here when it starts (and clears it when it
// stops); a PC host publishes its record after its first run of the core and
// refreshes it after every run (machines/hosts/pc_registers.h). Until an
// engine exists or while it is not running, its entry is null and the panel
// leaves that processor's rows as they were.
#pragma once

#include <cstdint>

// The PC-98 host's 80286/V30 registers, in the host's own order.
struct i286_register_record {
  uint16_t ax, cx, dx, bx, sp, bp, si, di;  // general registers
  uint16_t es, cs, ss, ds;                  // segment registers
  uint16_t flags;
  uint16_t ip;
};
static_assert(sizeof(i286_register_record) == 28);

// The IA-32 registers of the PC-9821 and PC/AT hosts, in the hosts' own order.
struct ia32_register_record {
  uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
  uint16_t es, cs, ss, ds, fs, gs;  // selectors
  uint32_t eip;
  uint32_t eflags;
  uint32_t cr0, cr1, cr2, cr3;
};
static_assert(sizeof(ia32_register_record) == 68);

// Size of the NES engine's 6502 record: its first six 32-bit words are
// A, P, X, Y, S and PC.
inline constexpr unsigned NSF_REGISTER_BLOCK_SIZE = 304;
// Size of the Game Boy engine's processor record: bytes 0-5 B, C, D, E, H, L;
// the 16-bit word at byte 6 is AF (F low, A high); 32-bit SP at byte 28 and
// PC at byte 32.
inline constexpr unsigned GBS_REGISTER_BLOCK_SIZE = 256;

struct ssRegisterSources {
  // Copies the NES engine's record into a block of NSF_REGISTER_BLOCK_SIZE.
  void (*nsf_get_registers)(void* block) = nullptr;
  // Copies the Game Boy engine's record into a block of GBS_REGISTER_BLOCK_SIZE;
  // does nothing when no Game Boy engine runs.
  void (*gbs_get_registers)(void* block) = nullptr;
  // The SNES sound chip's GetSPCRegs: asks the sound library for the SPC700's
  // registers; leaves the outputs alone when the library is not loaded.
  void (*snes_get_spc_regs)(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw,
                            uint8_t* sp) = nullptr;
  // The PC hosts' live register records, read directly.
  const i286_register_record* i286_registers = nullptr;
  const ia32_register_record* ia32_registers = nullptr;
};

// The process's one table of readers (engines set their entries while no
// driver runs, under the sound task's mixing lock).
ssRegisterSources& register_sources();
