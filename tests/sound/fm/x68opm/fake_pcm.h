// The sample pattern the fake X68Opm library writes: it runs through the
// whole 16-bit range, -32768 first.
#pragma once

#include <cstdint>

namespace x68fake {
inline int16_t Pattern(int i) { return int16_t(uint16_t(uint32_t(i) * 4099u + 0x8000u)); }
}  // namespace x68fake
