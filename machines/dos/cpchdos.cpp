#include "machines/dos/cpchdos.h"
#include "machines/dos/cpchdos_va.h"

// The DOS register order is the core's: AX … DI as regs[], ES … DS as sregs[].
static_assert(DosMachine::DI == 7 && DosMachine::ES == 8 && DosMachine::DS == 11);

uint16_t PchDosMachine::Get(Reg r) const {
  if (r < ES) return i286_state.regs[r];
  if (r <= DS) return i286_state.sregs[r - ES];
  return r == FLAGS ? i286_state.flags : i286_state.ip;
}

void PchDosMachine::Set(Reg r, uint16_t v) {
  if (r < ES) {
    i286_state.regs[r] = v;
  } else if (r <= DS) {
    // The base follows at once; the core reloads all of them after the hook too.
    i286_state.sregs[r - ES] = v;
    i286_state.bases[r - ES] = static_cast<uint32_t>(v) << 4;
  } else if (r == FLAGS) {
    i286_state.flags = v;
  } else {
    i286_state.ip = v;
  }
}

CPCHDos::CPCHDos() { Initialize(kModel); }

CPCHDosVA::CPCHDosVA()
    : DosHost({.keep_vectors_80_8f = true, .break_call = false, .psp_holds_cs = true, .trace_open = true}) {
  Initialize(kModel);
}
