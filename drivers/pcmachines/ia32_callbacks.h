// The IA-32 core's callbacks for a PC player on the PC-9821 or the PC/AT:
// memory of all three widths through the player's machine (found through
// the class's single-instance pointer, Player::Instance()), with the
// player's port and BIOS-hook entries; the wide port forms stay the core's.
// Include only from a player's source file.
#pragma once

#include <cstdint>

#include "cpu/kit/ia32/ia32.h"

template <class Player>
IA32HostCallbacks Ia32PlayerCallbacks(uint8_t (*in8)(uint32_t), void (*out8)(uint32_t, uint8_t),
                                      bool (*bios_hook)(uint32_t)) {
  return {+[](uint32_t a) { return Player::Instance()->Read8(a); },
          +[](uint32_t a) { return Player::Instance()->Read16(a); },
          +[](uint32_t a) { return Player::Instance()->Read32(a); },
          +[](uint32_t a, uint8_t v) { Player::Instance()->Write8(a, v); },
          +[](uint32_t a, uint16_t v) { Player::Instance()->Write16(a, v); },
          +[](uint32_t a, uint32_t v) { Player::Instance()->Write32(a, v); },
          in8,
          nullptr,
          nullptr,
          out8,
          nullptr,
          nullptr,
          bios_hook};
}
