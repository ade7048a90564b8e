// Zoom ZSG-2: 48 voices playing compressed sample blocks from ROM, each
// with a volume and a low-pass cutoff that ramp towards targets, and four
// output sends.
//
// A ROM block is one 32-bit little-endian word holding four 7-bit samples
// and a 4-bit shift; the chip expands them, runs them through its emphasis
// filter and keeps the decoded block in a cache keyed by the word.
//
// Register space, 16-bit words:
//   16 v + r (v 0-47) voice registers:
//     0 start block bits 0-7 (data bits 8-15)
//     1 start block bits 8-15 (data bits 0-7), bank (data bits 8-15)
//     3 status bits 0-14          4 step - 1 (phase per frame, 1/65536 block)
//     5 loop bits 0-7, send 3     6 end block
//     7 loop bits 8-15, send 2    8 initial cutoff    9 current cutoff
//     11 current volume           12 cutoff target
//     13 send 1, cutoff delta     14 volume target
//     15 send 0, volume delta     (2 and 10 are only kept)
//   768 + r control registers: 0-2 key on, 4-6 key off (bit b = voice
//     16 r + b), 28 and 29 the ROM read address; reads of 798 and 799 give
//     the low and high half of that ROM word.
// A send byte: bit 7 inverts, bits 0-4 pick the gain (31 = full, 1.5 dB
// steps, 0 off).
//
// Four outputs, 32-bit mono: 0 and 2 to the left, 1 and 3 to the right,
// each holding its send's sum clamped to 16 bits.
//
// The ROM belongs to the driver; blocks outside it play as silence and ROM
// reads outside it answer 0.
//
// Threads: written, read and rendered on the sound thread. No lock of its
// own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sound_chip.h"

class ssZSG2 : public ssSoundChip {
 public:
  static constexpr int kVoices = 48;
  static constexpr int kSends = 4;
  static constexpr int kRegisterWords = 1024;
  static constexpr int kControlBase = 768;
  static constexpr int kClockDivider = 768;
  static constexpr uint16_t kActive = 0x8000;  // status bit 15
  static constexpr int32_t kBlockPhase = 0x10000;

  struct Voice {
    uint16_t regs[16] = {};
    uint16_t status = 0;  // bit 15 active, bits 0-14 from register 3
    uint32_t block = 0;   // position
    uint32_t phase = 0;   // 1/65536 of a block of four samples
    uint32_t step = 0;
    uint32_t start = 0, end = 0, loop = 0;
    uint32_t bank = 0;    // block-address bits 16-23
    uint16_t volume = 0;
    uint16_t reg10 = 0;
    uint16_t volume_target = 0;
    int16_t volume_delta = 0;
    uint16_t cutoff = 0;
    uint16_t cutoff_initial = 0;
    uint16_t cutoff_target = 0;
    int16_t cutoff_delta = 0;
    int32_t emphasis = 0;
    int32_t filter = 0;
    uint8_t send[kSends] = {};
    int16_t samples[5] = {};  // the previous block's last, then the current four
  };

  ssZSG2();
  ~ssZSG2() override;

  // ---- zsg2.cpp -----------------------------------------------------------------
  // Clock in Hz (the chip rate is clock / 768); `rom` holds rom_size bytes of
  // 32-bit blocks (not owned).
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  void Write(int address, uint16_t data);
  uint16_t Read(int address) const;

  int GetOutputCount() override { return 4; }
  ssOutputFormat GetOutputFormat(int output) override;
  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state and helpers, for tests ---------------------------------------------
  // A ramp delta byte: the low nibble, XOR 8 and sign-extended, shifted left
  // by the high nibble, then right by four.
  static int16_t Expand(uint8_t n);
  static uint16_t Gain(int index);
  const Voice& GetVoice(int v) const { return voice_[v % kVoices]; }
  uint32_t GetChipRate() const { return chip_rate_; }
  uint32_t GetCachedWord(uint32_t block) const { return block < cache_.size() ? cache_[block] : 0; }
  uint32_t GetRomAddress() const { return rom_address_; }

 private:
  void WriteVoice(int v, int reg, uint16_t data);
  void WriteControl(int reg, uint16_t data);
  void KeyOn(int v);
  void KeyOff(int v);
  uint32_t RomWord(uint32_t block) const;
  // The four decoded samples of a block (the empty block for a zero word or
  // one outside the ROM).
  const int16_t* DecodeBlock(uint32_t block);
  void FetchBlock(Voice& voice);
  int32_t VoiceOutput(Voice& voice, bool muted);
  static void Ramp(uint16_t& value, int16_t delta, uint16_t target);

  uint32_t chip_rate_ = 0;
  uint32_t output_rate_ = 0;
  double ratio_ = 0;  // chip rate / output rate
  const uint8_t* rom_ = nullptr;
  uint32_t blocks_ = 0;
  std::vector<uint32_t> cache_;   // per block: the word last decoded there
  std::vector<int16_t> decoded_;  // four per block, then the empty block
  uint32_t frame_ = 0;
  uint32_t rom_address_ = 0;      // registers 28 and 29
  uint16_t mirror_[kRegisterWords] = {};
  Voice voice_[kVoices];
  ssChannelInfo info_[kVoices];
};
