// A sound device's records in the engine, registered with its bus tables by
// one call: the NES APU and the expansion devices each render one mono
// sample, take one volume kind, reset with the devices (priority 8) and may
// want to hear of termination. The records are the device's own static
// storage, as the engine's handler tables are.
#pragma once

#include <cstdint>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_engine.h"

struct NsfDevice {
  NsfSoundHandler sound[2];
  NsfVolumeHandler volume[2];
  NsfResetHandler reset[2];
  NsfTerminateHandler terminate;  // no operation: none registered
};

// `flags` as a sound handler's; `release` null for a device that keeps
// nothing past termination.
constexpr NsfDevice nsf_device(uint32_t flags, int32_t (*render)(), void (*set_volume)(uint32_t), int kind,
                               void (*reset)(), void (*release)() = nullptr) {
  return {{{flags, render, nullptr, nullptr}, {}},
          {{set_volume, kind, nullptr}, {}},
          {{NSF_PRIORITY_DEVICES, reset, nullptr}, {}},
          {release, nullptr}};
}

// The device's sound, volume, reset and terminate records, then its read
// and write tables (each null, or ending with an empty record).
void nsf_install_device(NsfDevice& device, NsfMemoryHandler* reads, NsfMemoryHandler* writes);
