// Process-wide registry of the fmsyn engines of one kind: each chip class
// that plays on an fmsyn engine may have at most N of them alive. A slot is
// taken at the chip's Init and given back by its destructor, both under the
// mixing lock, so the registry takes no lock of its own.
#pragma once

template <class Engine, int N>
struct ssFmsynSlots {
  unsigned mask = 0;
  Engine* engine[N] = {};
  const void* owner[N] = {};

  // The lowest free slot, now holding the engine for its owner; -1 (and the
  // engine is not taken) when all are in use.
  int Take(const void* who, Engine* e) {
    for (int i = 0; i < N; ++i) {
      if (mask & (1u << i)) continue;
      mask |= 1u << i;
      engine[i] = e;
      owner[i] = who;
      return i;
    }
    return -1;
  }
  void Give(int slot) {
    if (slot < 0 || slot >= N) return;
    engine[slot] = nullptr;
    owner[slot] = nullptr;
    mask &= ~(1u << slot);
  }
  bool Full() const { return mask == (1u << N) - 1; }

  // The registry of this engine kind.
  static ssFmsynSlots& Get() {
    static ssFmsynSlots slots;
    return slots;
  }
};
