// The PC-98 with a small DOS: a PC-9801 (model 110) whose start-up stub
// runs a title's "device" and "shell" lines as DOS programs, with the
// in-memory files the driver put in. The DOS player derives from
// ssSoundDriver and this; it forwards every BIOS-hook address but its
// request hook (0xFD808) to OnBiosHook. Calling order: dos_host.h.
#pragma once

#include <cstdint>

#include "machines/dos/dos_host.h"
#include "machines/dos/pch_dos_machine.h"
#include "machines/hosts/pch.h"

class CPCHDos : public DosHost<PCH, PchDosMachine> {
 public:
  static constexpr int kModel = 110;

  CPCHDos();
};
