// The Mega Drive's sound side as both Mega Drive players build it: the
// YM2612 (with a DAC beside it on every engine but fmx, which plays its own
// DAC), the PSG and the DAC's low-pass filter, added to the sound task; and
// what both do alike on the Z80's side (the 0x4000-0x7FFF writes with the
// bank register) and with the cartridge image they load, and the base class
// both derive from (MegaDriveBoard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/sound_driver.h"

class ssDAC;
class ssIfDriverConfig;
class ssLowPassFilter;
class ssSoundDriver;
class ssSN76496;
class ssTimer;
class ssYM2612;

struct MegaDriveSoundSetup {
  double master = 0;  // the board's master clock: FM at master / 7, PSG at master / 15
  int engine = 0;     // YM2612 engine (SS_ENGINE_SETTING: the user's setting)
  int showfm3ex = 0;
  int opn_mix = 0, dac_mix = 0, ssg_mix = 0;
  int lpf_order = 0, lpf_freq = 0;  // the DAC's filter; either 0: none
  bool dac_pan = false;             // register 0xB6 pans the DAC
};

// The title's sound options over a player's defaults: opn_mix, ssg_mix,
// dac_mix, showfm3ex, engine and the DAC filter (pcm_lpf_order,
// pcm_lpf_freq); the clock and the DAC panning stay the defaults'.
MegaDriveSoundSetup ssMegaDriveSoundOptions(ssIfDriverConfig* config, const MegaDriveSoundSetup& defaults);

// Creates the YM2612 into fm and, on engines other than fmx, the DAC into
// dac; initialises the PSG and the filter the caller made; keys register
// 0x29 to 0x83. dac is held by reference: the FM's DAC handler reads it.
void ssMegaDriveStartSound(const MegaDriveSoundSetup& setup, ssYM2612*& fm, ssDAC*& dac, ssSN76496* psg,
                           ssLowPassFilter* filter);

// The Z80's bank register at 0x6000: nine writes of one bit each, the
// lowest bank bit first, make the number of the 32 KB page the window at
// 0x8000 shows.
struct MegaDriveBankLatch {
  uint32_t acc = 0;
  uint32_t bits = 0;
  // Takes bit 0 of `value`; true, with the page number, once nine are in.
  bool Shift(uint32_t value, uint32_t& bank);
  void Clear() { acc = bits = 0; }
};

// A Z80 write to 0x4000-0x7FFF: the YM2612 at 0x4000-0x4003 (fm null:
// nothing), a bank bit at 0x6000, the PSG at 0x7F11. True, with the page
// number, when the write completes a bank.
bool ssMegaDriveZ80Write(uint32_t address, uint8_t value, ssYM2612* fm, ssSN76496* psg, MegaDriveBankLatch& latch,
                         uint32_t& bank);

// The load buffer into `dest` (`dest_size` bytes, zero beforehand): the
// interleaved block format (0xAA 0xBB 0x06 at byte 8; byte 0 the count of
// 16 KB blocks, each its odd bytes and then its even ones, after a 512-byte
// header) or the plain image. Blocks that would reach past either end are
// left out.
void ssMegaDrivePlaceImage(const uint8_t* buffer, size_t size, uint8_t* dest, size_t dest_size);

// Reads the title's "code" items (strict errors) into a zeroed buffer of
// `dest_size` bytes and a 512-byte header, so that a short image leaves
// zero behind it, and places it into `dest`. False when Open must fail.
bool ssMegaDriveLoadImage(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* dest, size_t dest_size);

// What both Mega Drive players hold alike: the sound chips and the DAC's
// filter on the first output group, the frame and pacing timers, the Z80's
// bank register and the 0xFF page its window shows past the image. The base
// deletes the timers and chips once the player has left its processors.
class MegaDriveBoard : public ssSoundDriver {
 public:
  static constexpr size_t kBankSize = 0x8000;

  ~MegaDriveBoard() override;
  bool FinishStart() override { return true; }
  bool NoPlayTimeLimit() override { return false; }
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // State, for tests: the offset the bank window shows (-1 for the 0xFF
  // page; the players name their own other values).
  int64_t GetBankOffset() const { return bank_offset_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }

 protected:
  // Makes the PSG, the filter and the 0xFF page; `bank_offset` is what
  // GetBankOffset answers before the first bank.
  explicit MegaDriveBoard(int64_t bank_offset);

  bool opened_ = false;
  ssTimer* frame_timer_ = nullptr;
  ssTimer* pacing_timer_ = nullptr;
  ssYM2612* fm_ = nullptr;
  ssSN76496* psg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssLowPassFilter* filter_ = nullptr;
  std::unique_ptr<uint8_t[]> open_bus_;  // the bank window past the image
  MegaDriveBankLatch bank_latch_;
  int64_t bank_offset_;
};
