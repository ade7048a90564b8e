// The MMC5 sound device: the mapper's two squares ("MMC5 SQUARE 1",
// "MMC5 SQUARE 2") and its 8-bit D/A ("MMC5 D/A") at 0x5000-0x5015, with the
// mapper's 8x8 multiplier (0x5205-0x5206) and its 1 KB extra RAM
// (0x5C00-0x5FEF), which music programs use. The squares are synthesised in
// the engine's log domain, so their output is bipolar.
//
// Fixed point: a square's step is processor cycles per output sample with
// 17 fraction bits; its period step is a 128th of a duty step (two timer
// periods), its envelope period ((rate + 1) x 2^26) counted down by step / 16.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

namespace nesmmc5 {

struct Square {
  int64_t step;          // cycles per sample, 17 fraction bits
  int64_t phase;
  int64_t envelope_phase;
  int64_t period_step;     // (timer + 1) x 0x20000
  int64_t envelope_period; // (rate + 1) x 0x4000000
  uint32_t volume_offset;  // log units
  int32_t level;
  uint8_t regs[4];       // as last written (1 unused)
  uint8_t pending;       // bit n: register n written since the last sample
  bool enabled;
  uint8_t duty_position;   // 0-7
  uint8_t envelope_level;  // 0-15, counting up; the heard level is 15 minus it
  uint8_t duty;            // 0-3
  bool muted;
  uint32_t sub_step;       // 0-127
};

}  // namespace nesmmc5

inline constexpr uint32_t NSF_MMC5_MUTE_SQUARE1 = 1;
inline constexpr uint32_t NSF_MMC5_MUTE_SQUARE2 = 2;
inline constexpr uint32_t NSF_MMC5_MUTE_PCM = 4;
inline constexpr uint32_t NSF_MMC5_RAM_SIZE = 1024;

// ---- mmc5.cpp
// Builds the shared log tables; registers the render (sound only), volume
// (kind 4), the sound registers, reset (priority 8), the multiplier and the
// extra RAM, and hands the memory map the PCM read hook.
void nsf_mmc5_install();
// trunc((square 1 + square 2 + PCM gain x PCM value) x 0.8).
int32_t nsf_mmc5_render();
// Square volume offset (value - 32) x 32; PCM gain from that offset.
void nsf_mmc5_set_volume(uint32_t value);
void nsf_mmc5_write(uint32_t address, uint8_t value);
uint8_t nsf_mmc5_read(uint32_t address);
// Every byte the program reads from 0x8000-0xBFFF: in read mode a non-zero
// byte is the new PCM value and 0 ends read mode (raising the IRQ flag when
// enabled).
void nsf_mmc5_pcm_read(uint8_t byte);
// Squares, PCM and IRQ state; the multiplier and extra RAM keep their
// contents.
void nsf_mmc5_reset();
void nsf_mmc5_set_mute_mask(uint32_t mask);
void nsf_mmc5_set_write_hook(NsfWriteHook hook, void* user);
// 0x5205/0x5206: operands on write, the product's low/high byte on read.
void nsf_mmc5_multiplier_write(uint32_t address, uint8_t value);
uint8_t nsf_mmc5_multiplier_read(uint32_t address);
// 0x5C00-0x5FEF: entry (address AND 0x3FF).
void nsf_mmc5_ram_write(uint32_t address, uint8_t value);
uint8_t nsf_mmc5_ram_read(uint32_t address);
// State for tests and views.
const nesmmc5::Square& nsf_mmc5_square(int index);
int32_t nsf_mmc5_pcm_value();
bool nsf_mmc5_read_mode();
