// The DOS layer's view of a host on the IA-32 core (the PC-9821 and the
// PC/AT): the host's memory accessors and the sixteen-bit halves of the
// core's registers. A write changes only the low half; the high halves of
// EAX-EDI and EIP keep their values.
#pragma once

#include "machines/dos/pch_dos_machine.h"

class Ia32DosMachine : public PchDosMachine {
 public:
  using PchDosMachine::PchDosMachine;
  uint16_t Get(Reg r) const override;
  void Set(Reg r, uint16_t v) override;
  void LoadFlags(uint16_t image) override;
};
