// The PC-9821 with the small DOS (`CPCH21Dos`): the DOS of the PC-98 on
// the PC-9821 machine and its IA-32 core, whose registers the DOS sees as
// their sixteen-bit halves.
#pragma once

#include <cstdint>

#include "machines/dos/dos_host.h"
#include "machines/dos/ia32_dos_machine.h"
#include "machines/hosts/pch21.h"

class CPCH21Dos : public DosHost<PCH21, Ia32DosMachine> {
 public:
  CPCH21Dos();
};
