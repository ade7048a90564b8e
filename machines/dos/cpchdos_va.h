// The PC-88VA with the small DOS (`CPCHDosVA`): the DOS of the PC-98 on
// the PC-88VA machine, with the machine's differences: INT 80h-8Fh stay
// the machine's, INT 21h 33h is not provided, every PSP holds the current
// CS at 2Eh, and an open writes the path it resolved to the trace.
#pragma once

#include <cstdint>

#include "machines/dos/dos_host.h"
#include "machines/dos/pch_dos_machine.h"
#include "machines/hosts/pchva.h"

class CPCHDosVA : public DosHost<PCHVA, PchDosMachine> {
 public:
  static constexpr int kModel = 110;

  CPCHDosVA();
};
