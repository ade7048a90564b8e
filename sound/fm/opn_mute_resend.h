// What the OPN front ends with an SSG and a channel-3 slot view (YM2203,
// YM2608) resend to a real chip when a mute bit changes, on part 1.
// Records: FM channels at their number - 1, channel 3's slots 1-4 at
// records 2-5 of the slot view.
#pragma once

#include <cstdint>

#include "sound/fm/opn_real_chip.h"

namespace opn_real {

// Channel 3's total levels: in the special mode with the slot view, each
// slot's whose record changed; otherwise all four when record 2 changed.
// resend(reg) sends a register again as the mirror holds it.
template <class Resend>
void ResendChannel3Levels(uint64_t changed, bool slot_view, uint8_t mode, Resend&& resend) {
  if (slot_view && Ch3Special(mode)) {
    // Total-level register of SLOT1-SLOT4.
    static constexpr int kSlotReg[5] = {0, 0x42, 0x4A, 0x46, 0x4E};
    for (int k = 1; k <= 4; ++k)
      if ((changed >> (1 + k)) & 1) resend(kSlotReg[k]);
  } else if ((changed >> 2) & 1) {
    // Channel 3's total levels, 0x42 + 4 x position.
    for (int p = 0; p < 4; ++p) resend(0x42 + 4 * p);
  }
}

// The SSG: tone and noise off for the muted channels (bits of `muted`),
// and the levels of those whose mute changed (`changed`, bits 0-2).
// bank: part 1's mirror; send(reg, value) writes the real chip.
template <class Send>
void ResendSsgMutes(unsigned changed, unsigned muted, const uint8_t* bank, Send&& send) {
  constexpr int kSsgEnable = 0x07;
  if (!changed) return;
  const int t = int(muted);
  send(kSsgEnable, (bank[kSsgEnable] | t | (t << 3)) & 0xFF);
  for (int ch = 0; ch < 3; ++ch)
    if ((changed >> ch) & 1) send(8 + ch, bank[8 + ch]);
}

}  // namespace opn_real
