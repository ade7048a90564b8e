// The NSF player: loads an NSF image into the engine and plays its songs as
// the NES would. The image's init routine is called once per song with the
// song number, then its play routine at the rate the header names, all on the
// player's 6502, while the APU renders. The player has no timer: it is the
// engine's first sound handler and runs the processor for one output sample's
// worth of cycles before the devices render that sample.
//
// Timing is in the NES master clock (21,477,270 Hz; the processor runs at one
// twelfth of it), in unsigned fixed point.
//
// The memory map the program runs against: 2 KB work RAM (mirrored through
// 0x1FFF), a model of the picture processor's status register at 0x2000-
// 0x2007, 8 KB cartridge RAM at 0x6000-0x7FFF and eight 4 KB program windows
// at 0x8000-0xFFFF that show pages of the image. Images that name initial
// banks switch the windows through 0x5FF8-0x5FFF; FDS images also switch the
// cartridge RAM through 0x5FF6-0x5FF7 and may write into their windows.
#pragma once

#include <cstdint>

inline constexpr uint32_t NSF_MASTER_CLOCK = 21477270;
inline constexpr uint32_t NSF_HEADER_SIZE = 128;
inline constexpr uint32_t NSF_PAGE_SIZE = 4096;

// Offsets in the NSF header.
inline constexpr int NSF_HEADER_SONG_COUNT = 0x06;
inline constexpr int NSF_HEADER_START_SONG = 0x07;
inline constexpr int NSF_HEADER_LOAD = 0x08;
inline constexpr int NSF_HEADER_INIT = 0x0A;
inline constexpr int NSF_HEADER_PLAY = 0x0C;
inline constexpr int NSF_HEADER_NTSC_PERIOD = 0x6E;  // microseconds, 0 = 16666
inline constexpr int NSF_HEADER_BANKS = 0x70;        // eight initial banks
inline constexpr int NSF_HEADER_PAL_PERIOD = 0x78;   // microseconds, 0 = 20000
inline constexpr int NSF_HEADER_REGION = 0x7A;       // bit 0: PAL timing
inline constexpr int NSF_HEADER_DEVICES = 0x7B;      // expansion sound bits

// The trap the processor parks on between routine calls: the call stub's
// JMP 0x4103.
inline constexpr uint32_t NSF_STUB_ADDRESS = 0x4100;
inline constexpr uint32_t NSF_IDLE_ADDRESS = 0x4103;

// Speed modes of nsf_set_clock.
inline constexpr int NSF_CLOCK_NORMAL = 0;
inline constexpr int NSF_CLOCK_SLOW = 1;
inline constexpr int NSF_CLOCK_FAST = 2;

// Whole processor cycles per output sample are capped here, so that the
// cycle step and the play accumulator never wrap, whatever the output rate
// and speed factor.
inline constexpr uint32_t NSF_MAX_CYCLES_PER_SAMPLE = 0xFFFFFF;

// The player's timing state (read by tests and the views).
struct NsfPlayerState {
  bool pal;                // header byte 0x7A bit 0
  bool idle;               // the last routine returned to the trap
  uint64_t cycle_step;     // processor cycles per sample, 24 fraction bits
  uint32_t cycle_fraction; // carried fraction (24 bits)
  uint32_t play_accumulator;  // master-clock units (cycles x 12)
  uint32_t periods[2];     // play periods in master-clock units, used alternately
  int period_index;
  uint8_t frame_flag;      // 0 or 0x40; read and cleared by the APU status
  uint8_t stub[16];        // the call stub at 0x4100-0x410F
};

// ---- nsf_player.cpp: loader and player

// The NSF loader `nsf_load` calls: 0 success, 1 out of memory, 2 when the
// image holds no program after its header or its load address is one the
// memory map cannot hold.
int nsf_load_nsf(const uint8_t* image, uint32_t size);
// Without bank switching the program is copied to its load address, and only
// the cartridge RAM (0x6000) and the program windows (0x8000) take it: the
// work RAM and the registers below cannot. A banked image is placed through
// its bank registers whatever its load address.
inline constexpr uint32_t NSF_LOWEST_PLAIN_LOAD = 0x6000;
bool nsf_load_address_held(const uint8_t* header);
// Registers the call stub, the per-sample runner and the song start.
int nsf_install_player();
int32_t nsf_run_sample();
void nsf_start_song();
uint8_t nsf_stub_read(uint32_t address);
void nsf_start_play_call();
uint8_t nsf_take_frame_flag();
// Cycle step from the player's speed: mode 1 slowed by `value`, mode 2 sped
// up by `value`, any other mode normal.
void nsf_set_clock(int mode, int32_t value);
const uint8_t* nsf_get_header();
// Copies the processor's registers into a block of NSF_REGISTER_BLOCK_SIZE
// bytes: A, P, X, Y, S, PC, requests, cycles and opcode as 32-bit words, the
// rest zero.
void nsf_get_registers(void* destination);
const NsfPlayerState& nsf_player_state();
// Windows-style MulDiv: a x b / c rounded to nearest, with a 64-bit product.
int32_t nsf_mul_div(int32_t a, int32_t b, int32_t c);

// ---- nsf_memory.cpp: memory map and bank switching

// Bank modes.
inline constexpr int NSF_BANKS_PLAIN = 0;
inline constexpr int NSF_BANKS_SWITCHED = 1;
inline constexpr int NSF_BANKS_FDS = 2;

// Allocates the image memory for the program data after the header (placed
// at the load address's offset in its first page); false when out of memory.
bool nsf_memory_load(const uint8_t* image, uint32_t size, const uint8_t* header);
uint32_t nsf_memory_page_count();
// Registers the map's handlers with the engine and the bus: the bank set-up
// (reset, priority 4), the terminate handler that frees the image, the reads,
// the writes (window writes too when `fds_writes`) and, for a non-zero bank
// mode, the bank registers.
void nsf_memory_install(int bank_mode, bool fds_writes);
// Zeroes the work RAM, the cartridge RAM, the fill page and the 0x2002 toggle.
void nsf_memory_clear();
// A bank register write (0x5FF6-0x5FFF) with a bank number.
void nsf_memory_bank_write(uint32_t reg, uint32_t bank);
void nsf_memory_bank_setup();
// Hands every byte the program reads from 0x8000-0xBFFF to `hook` (the MMC5's
// PCM read mode); null for none. The map's install clears it.
using NsfRomReadHook = void (*)(uint8_t byte);
void nsf_memory_set_rom_read_hook(NsfRomReadHook hook);
