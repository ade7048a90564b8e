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

// A device's volume value is 256 less the title's mixing level (the chip
// class passes it on): 256 or more, a level of 0 or below, silences the
// device. A log-domain device then adds NSF_LOG_SILENT to its levels, at
// which nsf_from_log gives 0 whatever else is added.
inline constexpr int32_t NSF_VOLUME_SILENT = 256;
inline constexpr uint32_t NSF_LOG_SILENT = 30u << 13;
inline bool nsf_volume_silences(uint32_t value) { return static_cast<int32_t>(value) >= NSF_VOLUME_SILENT; }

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
