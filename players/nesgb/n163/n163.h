// The N163 sound device: the wavetable sound of the Namco 163 mapper
// ("N16x"). Up to eight channels play 4-bit samples from a shared 128-byte
// sound RAM that also holds their registers (channel c at 0x40 + 8c; the
// last n records are active, n set by register 0x7F). The data port is
// 0x4800, the address port every address of 0xF000-0xFFFF.
//
// The real chip serves its channels one after another; the device offers
// render modes from independent channels (0) over one update per 64 slots
// with every channel heard (2) to the time-multiplexed output (3); mode 1
// picks 3 with all eight channels active and 2 otherwise.
//
// Fixed point: a wave position holds the sample index in bits 18 and up;
// the rate step is master / (45 x rate) with 16 fraction bits, the slot unit
// master / trunc(trunc(master / n) / 4) with 16 fraction bits (about
// 4n x 65536).
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

namespace nesn163 {

inline constexpr int kChannels = 8;
inline constexpr int kRamSize = 128;

struct Channel {
  uint32_t volume_log;
  uint64_t time_accumulator;
  uint64_t slot_accumulator;
  uint32_t frequency;     // 18 bits
  uint32_t position;      // sample index = position >> 18
  uint32_t wave_length;   // in position units
  uint8_t pending;        // bit 0 frequency, bit 1 frequency high and length, bit 2 volume
  uint8_t regs[8];        // bytes 0, 2, 4, 6 (wave address) and 7 as written
  bool muted;
  int32_t output;
  uint32_t slot_counter;  // 0-63
};

}  // namespace nesn163

inline constexpr int NSF_N163_REAL_MODE_DEFAULT = 1;
inline constexpr int NSF_N163_OLD_LENGTHS = 0x80;  // real-mode bit 7

// ---- n163.cpp
// Builds the shared log tables and registers the render (sound only), the
// volume (kind 5), the ports and the reset (priority 8).
void nsf_n163_install();
// trunc(total x 0.8 x 3 x 0.5) in the mode the real-mode value picks.
int32_t nsf_n163_render();
// Volume offset (value + 224) x 32.
void nsf_n163_set_volume(uint32_t value);
// Bit 7 auto-increment, bits 0-6 the RAM address.
void nsf_n163_write_address(uint32_t address, uint8_t value);
// The hook hears (RAM address, value).
void nsf_n163_write_data(uint32_t address, uint8_t value);
uint8_t nsf_n163_read_data(uint32_t address);
void nsf_n163_reset();
// Bit c mutes channel c.
void nsf_n163_set_mute_mask(uint32_t mask);
// Bits 0-1 the render mode, bit 7 the old wave length and phase behaviour.
void nsf_n163_set_real_mode(int value);
void nsf_n163_set_write_hook(NsfWriteHook hook, void* user);
// State for tests and views.
const nesn163::Channel& nsf_n163_channel(int index);
const uint8_t* nsf_n163_ram();
int nsf_n163_active_channels();
// The render mode in force: 0, 2 or 3.
int nsf_n163_render_mode();
