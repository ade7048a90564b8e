// The processor cores' callback records for a PC machine: every memory width
// the core has goes to the machine in force (`*kMachine`, a pointer the
// machine or its driver keeps to the one instance the core serves), the
// ports to `in8` and `out8` (by default the machine's ReadPort and
// WritePort), the firmware hook to `bios_hook`; the wide port forms stay
// the core's own. One record per core: the 80286 (and V30) and the IA-32.
#pragma once

#include <cstdint>

#include "cpu/kit/ia32/ia32.h"
#include "machines/cpu286/i286.h"

namespace pchost {

template <auto* kMachine>
uint8_t MachineIn8(uint32_t port) {
  return (*kMachine)->ReadPort(port);
}
template <auto* kMachine>
void MachineOut8(uint32_t port, uint8_t value) {
  (*kMachine)->WritePort(port, value);
}

template <auto* kMachine>
I286HostCallbacks I286Callbacks(uint32_t (*bios_hook)(uint32_t), uint8_t (*in8)(uint32_t) = &MachineIn8<kMachine>,
                                void (*out8)(uint32_t, uint8_t) = &MachineOut8<kMachine>) {
  return {+[](uint32_t a) { return (*kMachine)->Read8(a); },
          +[](uint32_t a) { return (*kMachine)->Read16(a); },
          +[](uint32_t a, uint8_t v) { (*kMachine)->Write8(a, v); },
          +[](uint32_t a, uint16_t v) { (*kMachine)->Write16(a, v); },
          in8,
          nullptr,
          out8,
          nullptr,
          bios_hook};
}

template <auto* kMachine>
IA32HostCallbacks Ia32Callbacks(bool (*bios_hook)(uint32_t), uint8_t (*in8)(uint32_t) = &MachineIn8<kMachine>,
                                void (*out8)(uint32_t, uint8_t) = &MachineOut8<kMachine>) {
  return {+[](uint32_t a) { return (*kMachine)->Read8(a); },
          +[](uint32_t a) { return (*kMachine)->Read16(a); },
          +[](uint32_t a) { return (*kMachine)->Read32(a); },
          +[](uint32_t a, uint8_t v) { (*kMachine)->Write8(a, v); },
          +[](uint32_t a, uint16_t v) { (*kMachine)->Write16(a, v); },
          +[](uint32_t a, uint32_t v) { (*kMachine)->Write32(a, v); },
          in8,
          nullptr,
          nullptr,
          out8,
          nullptr,
          nullptr,
          bios_hook};
}

}  // namespace pchost
