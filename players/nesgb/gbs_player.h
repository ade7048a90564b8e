// The Game Boy player: plays GBS and GBR images inside the engine. It builds
// a Game Boy memory map around the image (ROM banks, video, work, cartridge
// and high RAM, the I/O registers the music program uses), calls the image's
// init routine once per song on the LR35902 interpreter and then lets its
// play routine run from the vertical-blank interrupt, the timer interrupt or
// both, as the header asks. Time counts in cycles of the 4,194,304 Hz clock:
// the player is the engine's first sound handler and runs the processor for
// one output sample's worth of cycles before the DMG sound unit renders it.
#pragma once

#include <cstdint>

#include "players/nesgb/nsf_engine.h"

inline constexpr uint32_t GBS_CLOCK = 4194304;
inline constexpr uint32_t GBS_HEADER_SIZE = 0x70;
inline constexpr uint32_t GBR_HEADER_SIZE = 0x20;
inline constexpr uint32_t GBS_BANK_SIZE = 0x4000;
inline constexpr uint32_t GBS_MAX_BANKS = 255;
inline constexpr uint32_t GBS_ROM_END = 0x8000;  // a GBS load address lies below
inline constexpr uint32_t GBS_VBLANK_CYCLES = 70224;
inline constexpr uint32_t GBS_BOOT_ADDRESS = 0x9FC0;
inline constexpr uint32_t GBS_RET_ADDRESS = 0x9FC9;
inline constexpr uint32_t GBS_INIT_SLICE = 16384;
inline constexpr int GBS_INIT_SLICES = 1279;

// The loader `nsf_load` calls for images that start with "GBS" or "GBRF":
// 0 success, 1 out of memory, 2 bad format (a header cut short or alone,
// a GBR of no banks, a GBS load address of GBS_ROM_END or above).
int gbs_load(const uint8_t* image, uint32_t size);
// Cycles per output sample from the player's speed: kind 1 slowed by
// `value`, kind 2 sped up by `value`, any other kind normal. Nothing without
// an image.
void gbs_set_clock(int kind, int32_t value);
// Copies the processor's first 256 bytes of state (B, C, D, E, H, L, F, A at
// 0-7, SP at 0x1C and PC at 0x20 as 32-bit values); nothing without an image.
void gbs_get_registers(void* block);
// Bit 0 square 1, 1 square 2, 2 wave, 3 noise.
void gbs_set_mute_mask(uint32_t mask);
// Told of every write to 0xFF10-0xFF3F as (address - 0xFF10, value, user)
// before the sound unit acts on it. Process-wide.
void gbs_set_write_hook(NsfWriteHook hook, void* user);

// ---- State, for tests ----------------------------------------------------------

struct GbsContext;
// The loaded image's state, or null.
GbsContext* gbs_context();
// The bus as the processor sees it.
uint8_t gbs_bus_read(uint32_t address);
void gbs_bus_write(uint32_t address, uint8_t value);
// Runs the processor for `cycles` (the per-sample runner's step).
uint32_t gbs_run_cycles(uint32_t cycles);
