// Sega 315-5218 PCM: 8 or 16 voices of unsigned 8-bit samples read from a
// banked sample ROM, each with a left and a right volume, a pitch byte and
// an end page at which it loops or stops.
//
// Register map, voice v, block = 8v (plus 0x40 on type 0):
//   block + 2, + 3     left, right volume (bits 0-6; the chip doubles them)
//   block + 4, + 5     loop address bits 16-23, 24-31
//   block + 6          end page: the voice ends when its address's top byte
//                      reaches this value + 1 (modulo 256)
//   block + 7          pitch: p / 256 sample bytes per chip sample
//   block + 0x84, 0x85 current address bits 16-23, 24-31 (written back)
//   block + 0x86       bit 0 stopped, bit 1 stop at the end instead of
//                      looping; the bits under the bank mask pick the bank
//                      when the voice starts
// Every other byte of the 2048-byte register space is only stored.
//
// Fixed point: a voice's address is 32 bits, 8.8 page.byte above a 16-bit
// fraction, so the step table holds 65536ths of a sample byte per output
// frame. One 32-bit interleaved stereo output.
//
// The ROM image belongs to the driver; reads outside it give the silent
// midpoint 0x80.
//
// Threads: written and rendered on the sound thread. No lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssSEGAPCM : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kMaxVoices = 16;
  static constexpr int kMirrorSize = 2048;
  static constexpr int kImageSize = 256;  // the register view shows the first 256 bytes
  static constexpr int kBankBytes = 0x10000;

  // Voice register offsets inside a voice's block.
  enum Register : int {
    kLeftVolume = 2,
    kRightVolume = 3,
    kLoopLow = 4,
    kLoopHigh = 5,
    kEndPage = 6,
    kPitch = 7,
    kAddressLow = 0x84,
    kAddressHigh = 0x85,
    kFlags = 0x86,
  };
  static constexpr uint8_t kStopped = 0x01;
  static constexpr uint8_t kNoLoop = 0x02;

  // Type 0: 8 voices with their blocks from 0x40; types 1 and 2: 16 voices
  // (type 2 only names its channels "315-5218").
  explicit ssSEGAPCM(int type);

  // ---- segapcm.cpp --------------------------------------------------------------
  // Clock in Hz; the bank byte's bits under bank_mask times bank_size give a
  // voice's bank offset. `rom` holds rom_size bytes (not owned).
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, int bank_size, int bank_mask, const uint8_t* rom, size_t rom_size);
  void Write(int address, uint8_t data);
  uint8_t Read(int address) const { return mirror_[address & (kMirrorSize - 1)]; }

  int GetChannelCount() override { return voices_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests and the register view -----------------------------------
  int GetType() const { return type_; }
  uint32_t GetChipRate() const { return chip_rate_; }
  int32_t GetStep(int pitch) const { return step_[pitch & 0xFF]; }
  static uint8_t LevelOf(uint8_t volume);
  int GetBankOffset(int voice) const { return voice_[voice & (kMaxVoices - 1)].bank_offset; }
  // First byte of voice v's register block.
  int BlockOf(int voice) const { return (type_ == 0 ? 0x40 : 0) + 8 * voice; }

 private:
  struct Voice {
    int bank_offset = 0;    // set when the voice starts
    uint16_t fraction = 0;  // address bits 0-15
  };

  void UpdateLevels(int voice);
  void RenderVoice(int voice, int32_t* out, unsigned frames, bool muted);
  uint8_t RomByte(size_t offset) const { return offset < rom_size_ ? rom_[offset] : 0x80; }

  int type_;
  int voices_;
  uint8_t mirror_[kMirrorSize] = {};
  uint32_t output_rate_ = 0;
  uint32_t chip_rate_ = 0;  // clock / 128 on type 0, clock / 512 otherwise
  int bank_size_ = 0;
  int bank_mask_ = 0;
  const uint8_t* rom_ = nullptr;
  size_t rom_size_ = 0;
  int32_t step_[256] = {};  // per pitch byte
  Voice voice_[kMaxVoices];
  ssChannelInfo info_[kMaxVoices];
};
