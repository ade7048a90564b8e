// The sound request of the Taito main programs that take their sound codes
// from work RAM (Emerald Hall, Tinkle Tinkle): at `request` the bytes 0x00,
// 0x0F and the code, and 0x01 at `flag`, for the game's own interrupt code
// to pick up. `ram` holds the Z80 addresses from `ram_start` on.
#pragma once
#include <cstdint>

inline void TaitoWriteSoundRequest(uint8_t* ram, uint16_t ram_start, uint16_t request, uint16_t flag, int code) {
  ram[request - ram_start] = 0x00;
  ram[request + 1 - ram_start] = 0x0F;
  ram[request + 2 - ram_start] = static_cast<uint8_t>(code);
  ram[flag - ram_start] = 0x01;
}
