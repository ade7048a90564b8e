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
#include <string>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_registry.h"

class ssDAC;
class ssIfDriverConfig;
class ssLowPassFilter;
class ssSoundDriver;
class ssSN76496;
class ssTimer;
class ssYM2612;

// ---- Registration rows ------------------------------------------------------

// A record title that is not the subtype in capitals with " (Genesis)".
struct MegaDriveRecordTitle {
  const char* subtype;
  const char* title;
};

// The players' mixing levels.
inline constexpr int kMegaDriveOpnMix = 304;
inline constexpr int kMegaDriveSsgMix = 128;
inline constexpr int kMegaDriveDacMix = 304;

// The options every Mega Drive record lists first (the YM2612's, PSG's and
// DAC's mixing levels, the FM3 extend track) and last (the DAC's filter),
// with the players' defaults.
extern const ssDriverOptionSlot kMegaDriveMixOptions[4];
extern const ssDriverOptionSlot kMegaDriveFilterOptions[2];

// The records of `subtypes` under "megadrive", in their order, ended by an
// empty record: each titled from `titles` (else the subtype in capitals with
// " (Genesis)"), reading the cartridge image as "code", with the options
// `options` lists for it. The titles are kept in `title_store`, which must
// live as long as the records.
std::vector<ssDriverTypeRecord> ssMegaDriveRecords(const char* const* subtypes, size_t count,
                                                   const MegaDriveRecordTitle* titles, size_t title_count,
                                                   std::vector<ssDriverOptionSlot> (*options)(const char* subtype),
                                                   std::vector<std::string>& title_store);

// ---- Sound -------------------------------------------------------------------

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

// What both Mega Drive players hold alike: the board frame (`cpu_` is the
// player's first processor), the sound chips and the DAC's filter on the
// first output group, the frame and pacing timers, and the Z80's side of the
// cartridge: its 0x4000-0x7FFF writes, the bank register and the window at
// 0x8000 with the 0xFF page it shows past the image. The chips and timers
// are owned by the frame: they go once the player has left its processors.
class MegaDriveBoard : public ssBoardDriver {
 public:
  static constexpr size_t kBankSize = 0x8000;

  bool FinishStart() override { return true; }
  bool NoPlayTimeLimit() override { return false; }
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // State, for tests: the offset the bank window shows (-1 for the 0xFF
  // page; the players name their own other values).
  int64_t GetBankOffset() const { return bank_offset_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }

 protected:
  // Makes the PSG, the filter and the 0xFF page; `bank_offset` is what
  // GetBankOffset answers before the first bank; `z80_slot` the processor
  // slot whose map holds the bank window.
  MegaDriveBoard(int64_t bank_offset, int z80_slot);

  // The image the bank window looks into: its first `image_size` bytes.
  void SetBankImage(const uint8_t* image, size_t image_size) {
    bank_image_ = image;
    bank_image_size_ = image_size;
  }
  // The YM2612 (the fmx engine by default), its DAC, the PSG and the filter
  // started at the master clock `master` with the title's sound options
  // over the players' mixing levels (ssMegaDriveStartSound).
  void StartSound(ssIfDriverConfig* config, double master, bool dac_pan);
  // The window at 0x8000-0xFFFF on the image at `offset`; one that would
  // reach past the image's end shows the 0xFF page. The slot selected before
  // is selected again.
  void MapBankWindow(uint64_t offset);
  // A Z80 write to 0x4000-0x7FFF (ssMegaDriveZ80Write); a completed bank
  // moves the window.
  void WriteZ80Io(uint32_t address, uint8_t value);

  ssTimer* frame_timer_ = nullptr;
  ssTimer* pacing_timer_ = nullptr;
  ssYM2612* fm_ = nullptr;
  ssSN76496* psg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssLowPassFilter* filter_ = nullptr;
  std::unique_ptr<uint8_t[]> open_bus_;  // the bank window past the image
  MegaDriveBankLatch bank_latch_;
  int64_t bank_offset_;

 private:
  const uint8_t* bank_image_ = nullptr;
  size_t bank_image_size_ = 0;
  int z80_slot_;
};
