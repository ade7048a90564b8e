// A chip's mixing level (ssSoundChip::SetVolume): 256 = unity, negative
// levels invert the phase. The mixer keeps it in 16 bits; a level beyond
// that range saturates at its edge instead of wrapping (65,536 would
// otherwise silence the chip, 40,000 invert it).
#pragma once

#include <cstdint>

inline constexpr int32_t kMinChipLevel = -32768;
inline constexpr int32_t kMaxChipLevel = 32767;

constexpr int16_t ssChipLevel(int64_t level) {
    return static_cast<int16_t>(level < kMinChipLevel ? kMinChipLevel : level > kMaxChipLevel ? kMaxChipLevel : level);
}
