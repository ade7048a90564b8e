// The process-wide set of core instances a chip class can hand out, for
// classic cores that run a fixed number of instances (one bit each), and the
// start and release of such an instance. Touched only in Init and
// destructors, under the mixing lock.
#pragma once

#include <cstdint>

#include "classic/sound/sound_core.h"

// Starts instance `instance` of a classic core through its info entry: the
// core's state (its token), null when it did not start.
inline void* ssStartCore(sound_info_fn info, int instance, uint32_t clock, const void* config) {
  sound_info_value v{};
  info(nullptr, SOUND_INFO_START, &v);
  return sound_info_get_fn<sound_start_fn>(v)(instance, clock, config);
}

// Gives back the state `token` of a core of `type` whose owner goes. The
// layer frees a type's blocks all at once: the `last` instance of the type
// frees them, an earlier one gives back only its stream slot so that the
// others keep running.
inline void ssReleaseCore(int32_t type, void* token, bool last) {
  if (last)
    chip_mem_release_all(type, token);
  else
    chip_stream_unregister(type, token);
}

template <int kCount>
struct ssCoreSlots {
  unsigned taken = 0;
  // The lowest free slot, now taken; -1 when all are taken.
  int Take() {
    for (int i = 0; i < kCount; ++i) {
      if (!(taken & (1u << i))) {
        taken |= 1u << i;
        return i;
      }
    }
    return -1;
  }
  void Give(int i) {
    if (i >= 0 && i < kCount) taken &= ~(1u << i);
  }
  bool Empty() const { return taken == 0; }
  bool IsFree(int i) const { return !(taken & (1u << i)); }
  // Gives back slot i and the core state `token` of `type` it ran.
  void Release(int i, int32_t type, void* token) {
    Give(i);
    ssReleaseCore(type, token, Empty());
  }
};
