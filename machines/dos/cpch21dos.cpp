#include "machines/dos/cpch21dos.h"
#include "machines/dos/cpchdos_at.h"

#include "cpu/kit/ia32/ia32.h"

// The DOS register order is the core's: AX … DI as the low halves of
// regs[], ES … DS as sregs[].
uint16_t Ia32DosMachine::Get(Reg r) const {
  if (r < ES) return static_cast<uint16_t>(ia32_state.regs[r]);
  if (r <= DS) return ia32_state.sregs[r - ES];
  return r == FLAGS ? static_cast<uint16_t>(ia32_state.eflags) : ia32_state.ip;
}

void Ia32DosMachine::Set(Reg r, uint16_t v) {
  if (r < ES) {
    ia32_state.regs[r] = (ia32_state.regs[r] & 0xFFFF0000u) | v;
  } else if (r <= DS) {
    // The base follows at once; the core reloads all of them after the hook too.
    ia32_state.sregs[r - ES] = v;
    ia32_state.seg[r - ES].base = static_cast<uint32_t>(v) << 4;
  } else if (r == FLAGS) {
    ia32_state.eflags = (ia32_state.eflags & 0xFFFF0000u) | v | 0x0002;
  } else {
    ia32_state.ip = v;
  }
}

void Ia32DosMachine::LoadFlags(uint16_t image) { ia32_load_flags(image); }

CPCH21Dos::CPCH21Dos() { Initialize(); }

CPCHDosAT::CPCHDosAT() : DosHost({.trace_open = true}) { Initialize(); }
