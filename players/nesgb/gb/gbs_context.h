// The Game Boy player's state for one loaded image: the processor, the sound
// unit, the event list, the speed, the header's values, the image memory and
// its page table, the RAMs, the timer and interrupt registers and the bank
// controller.
#pragma once

#include <cstdint>

#include "players/nesgb/gb/gbs_apu.h"
#include "players/nesgb/gb/gbs_events.h"
#include "players/nesgb/gb/lr35902.h"

namespace gbsplayer {

inline constexpr int kPages = 16;  // 4 KB pages of the address space
inline constexpr uint32_t kPageSize = 0x1000;
inline constexpr uint32_t kHighRam = 128;
inline constexpr uint32_t kIoImage = 512;
inline constexpr uint32_t kWorkRam = 0x8000;   // eight 4 KB banks
inline constexpr uint32_t kVideoRam = 0x2000;
inline constexpr uint32_t kCartRam = 0x20000;  // sixteen 8 KB banks
inline constexpr uint32_t kCartRamPage = 0x2000;

inline constexpr int kMbcGbs = 1;
inline constexpr int kMbcGbr = 6;

// A 4 KB page of the map, read and written by the processor directly.
using Page = Lr35902Page;

struct Header {
  uint8_t first_song, song_count;
  uint32_t load, init, vblank_handler, timer_handler, both_play, sp;
  uint8_t ie, tma, tac;
  bool double_speed, both_mode, gbr;
  uint8_t bank_low_half;  // mapped at 0x0000-0x3FFF at song start
  uint8_t bank_register;  // initial ROM bank register
};

struct BankController {
  int kind;
  uint8_t ram_enable, rom_low, rom_high, ram_bank, mode;
};

}  // namespace gbsplayer

struct GbsContext {
  Lr35902State cpu;  // first: the register view copies its 256 bytes
  GbsApu* apu;
  GbsEventList events;
  int vblank_event, timer_event;

  uint32_t cycles_per_sample;  // 15 + d fraction bits
  uint32_t fraction;
  uint32_t credit;
  uint32_t divider_base;

  gbsplayer::Header header;
  uint32_t bank_count;
  uint8_t* image;  // bank_count x 16 KB
  gbsplayer::Page pages[gbsplayer::kPages];

  uint8_t high_ram[gbsplayer::kHighRam];
  uint8_t io[gbsplayer::kIoImage];
  uint8_t work_ram[gbsplayer::kWorkRam];
  uint8_t video_ram[gbsplayer::kVideoRam];
  uint8_t cart_ram[gbsplayer::kCartRam];

  uint8_t div_offset, tima, tma, tac, ie, if_reg;
  gbsplayer::BankController mbc;
  uint32_t work_bank;  // at 0xD000-0xDFFF
};
