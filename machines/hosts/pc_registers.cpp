/*
 * Copies the global register state of the core into a record held by this object and points the
 * shared source table at that copy. Publishing one kind first clears this object's pointer of the
 * other kind. Pointers are cleared only while they still hold this object's address, so
 * withdrawing leaves another host's record in place.
 */
#include "machines/hosts/pc_registers.h"

#include "cpu/kit/ia32/ia32.h"
#include "machines/cpu286/i286.h"
#include "machines/hosts/pc_core.h"

PcRegisterRecord::~PcRegisterRecord() { Withdraw(); }

void PcRegisterRecord::Withdraw() {
  ssRegisterSources& s = register_sources();
  if (s.i286_registers == &i286_) s.i286_registers = nullptr;
  if (s.ia32_registers == &ia32_) s.ia32_registers = nullptr;
}

void PcRegisterRecord::KeepI286() {
  // Bits 0-10 come from r.flags and OF from r.overflow alone; bits 12-15 are recorded as 0.
  const I286State& r = i286_state;
  // FLAGS as the program pushes it: the core keeps OF apart.
  const auto flags = static_cast<uint16_t>((r.flags & 0x07FF) | (r.overflow ? I286_OF : 0));
  i286_ = {r.ax, r.cx, r.dx, r.bx, r.sp, r.bp, r.si, r.di, r.es, r.cs, r.ss, r.ds, flags, r.ip};
  ssRegisterSources& s = register_sources();
  if (s.ia32_registers == &ia32_) s.ia32_registers = nullptr;
  s.i286_registers = &i286_;
}

void PcRegisterRecord::KeepIa32() {
  const IA32State& r = ia32_state;
  ia32_ = {r.eax, r.ecx, r.edx, r.ebx, r.esp, r.ebp, r.esi, r.edi, r.es,    r.cs,    r.ss,
           r.ds,  r.fs,  r.gs,  r.eip, r.eflags, r.cr[0], r.cr[1], r.cr[2], r.cr[3]};
  ssRegisterSources& s = register_sources();
  if (s.i286_registers == &i286_) s.i286_registers = nullptr;
  s.ia32_registers = &ia32_;
}

void PcRegisterRecord::Keep(const PcCore& core) {
  if (&core == &kIa32Core)
    KeepIa32();
  else
    KeepI286();
}
