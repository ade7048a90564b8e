// The expiry of an OPL-family chip's timer on the SNK boards, which give
// each chip a pair of timer ids of their own.
#pragma once

#include "sound/fm/opl_chip.h"

// Runs the chip's timer-A expiry for `id_a` or its timer-B expiry for
// `id_b` (nothing without a chip); false for any other id.
inline bool ssSnkOplExpiry(ssOPLChip* chip, int id, int id_a, int id_b) {
  if (id != id_a && id != id_b) return false;
  if (chip) {
    if (id == id_a) {
      chip->OnTimerA();
    } else {
      chip->OnTimerB();
    }
  }
  return true;
}
