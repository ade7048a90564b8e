// The process-wide set of core instances a chip class can hand out, for
// classic cores that run a fixed number of instances (one bit each).
// Touched only in Init and destructors, under the mixing lock.
#pragma once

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
};
