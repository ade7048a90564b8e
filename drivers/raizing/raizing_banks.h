// The Raizing boards' phrase banks: one register value banks two ranges of
// 32 phrases, the low nibble's 64 KB block for the first range and the high
// nibble's for the second.
#pragma once
#include <cstdint>

#include "sound/chips/msm6295.h"

inline void ssRaizingBankPhrases(ssMSM6295& oki, int first, uint8_t value) {
  oki.SetBank(first, first + 31, static_cast<uint32_t>(value & 0x0F) << 16);
  oki.SetBank(first + 32, first + 63, static_cast<uint32_t>(value >> 4) << 16);
}
