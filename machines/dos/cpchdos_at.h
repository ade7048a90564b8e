// The PC/AT with the small DOS (`CPCHDosAT`): the DOS of the PC-98 on the
// PC/AT machine and its IA-32 core, with the PC/AT's differences: an open
// writes the path it resolved to the trace, and hook addresses the DOS
// does not handle are answered by the PC/AT firmware's own hook.
#pragma once

#include <cstdint>

#include "machines/dos/dos_host.h"
#include "machines/dos/ia32_dos_machine.h"
#include "machines/hosts/pchat.h"

class CPCHDosAT : public DosHost<PCHAT, Ia32DosMachine> {
 public:
  CPCHDosAT();

  // The DOS's hooks; any other address as PCHAT::OnBiosHook (the DOS's
  // addresses all answer false there).
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear) || PCHAT::OnBiosHook(linear); }
};
