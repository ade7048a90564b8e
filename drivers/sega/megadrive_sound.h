// The Mega Drive's sound side as both Mega Drive players build it: the
// YM2612 (with a DAC beside it on every engine but fmx, which plays its own
// DAC), the PSG and the DAC's low-pass filter, added to the sound task; and
// what both do alike on the Z80's side (the 0x4000-0x7FFF writes with the
// bank register) and with the cartridge image they load.
#pragma once

#include <cstddef>
#include <cstdint>

class ssDAC;
class ssLowPassFilter;
class ssSN76496;
class ssYM2612;

struct MegaDriveSoundSetup {
  double master = 0;  // the board's master clock: FM at master / 7, PSG at master / 15
  int engine = 0;     // YM2612 engine (SS_ENGINE_SETTING: the user's setting)
  int showfm3ex = 0;
  int opn_mix = 0, dac_mix = 0, ssg_mix = 0;
  int lpf_order = 0, lpf_freq = 0;  // the DAC's filter; either 0: none
  bool dac_pan = false;             // register 0xB6 pans the DAC
};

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
