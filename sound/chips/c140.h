// Namco C140 and C219: PCM sample players with 16 register bytes per voice.
// The C140 plays 24 voices of signed 8-bit or compressed 8-bit samples and
// comes on boards that wire its 22 address bits to the ROMs in three ways;
// the C219 plays 16 voices of 16-bit-aligned byte pairs (optionally
// sign-magnitude), a noise generator and inverted output, and banks each
// group of four voices with two extra address bits.
//
// The sample memory belongs to the driver; the chip keeps every read inside
// the size it is given (a read outside gives 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sample_memory.h"

// Note shown for a C140 frequency word or a C352 pitch word F: the whole
// number of hertz F x 440 / 6432 as a note (6432 is A at 440 Hz, 0 shows 0).
uint8_t namco_pcm_note(uint32_t f);

class ssC140 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  // Address layouts: how bank (address bits 16-21) and start form a ROM
  // address on the boards the chip comes on.
  enum Type : int {
    kC140Linear19 = 0,  // bit 21 becomes bit 19
    kC140Linear20 = 1,  // bits 20-21 become bits 19-20
    kC140Swapped = 2,   // bits 18, 20, 21 become bits 19, 18, 20
    kC219 = 3,
  };
  static constexpr int kMaxVoices = 24;
  static constexpr int kC219Voices = 16;
  static constexpr int kRegisterSize = 512;
  static constexpr int kVoiceRegisterEnd = 0x180;  // bytes from here are only stored
  static constexpr int kDumpSize = 384;

  // Mode byte (register 5).
  static constexpr uint8_t kModeKeyOn = 0x80;
  static constexpr uint8_t kModeInvert = 0x40;      // C219
  static constexpr uint8_t kModeLoop = 0x10;
  static constexpr uint8_t kModeCompressed = 0x08;  // C140
  static constexpr uint8_t kModeLoopOrNoise = 0x04;  // C140 loop; C219 noise (and loop)
  static constexpr uint8_t kModeSignMagnitude = 0x01;  // C219

  // Any type outside 0-3 is the C140 of layout 0.
  explicit ssC140(int type);

  // base_rate in Hz (21333 on the C140 boards, 43500 on the C219 board);
  // `memory` holds memory_size sample bytes (not owned).
  bool Init(int base_rate, int output_rate, const uint8_t* memory, size_t memory_size);
  void SetSampleMemory(const uint8_t* memory, size_t memory_size);
  void Write(uint32_t address, uint8_t data);
  // The byte stored at address mod 512 (on the C219 without the remapping
  // that writes get).
  uint8_t Read(uint32_t address) const { return mirror_[address & 0x1FF]; }

  int GetChannelCount() override { return voices_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  int GetType() const { return type_; }
  bool IsPlaying(int voice) const { return voice_[voice % kMaxVoices].key; }
  int32_t GetPosition(int voice) const { return voice_[voice % kMaxVoices].position; }
  // ROM address of a voice's position 0 (before the C219's byte swap).
  uint64_t SampleBase(int voice) const;

  // The segment table of compressed bytes: 16 x (2^k - 1) for exponent k.
  static constexpr int16_t kSegmentBase[8] = {0, 16, 48, 112, 240, 496, 1008, 2032};
  // A compressed byte: 5-bit signed mantissa over a 3-bit exponent.
  static int32_t ExpandCompressed(int8_t b);
  // Address of sample 0 for bank:start in each layout; `group_bank` is the
  // C219 group's two extra bank bits.
  static uint64_t FormAddress(int type, uint32_t bank, uint32_t start, uint32_t group_bank);

 private:
  // Latched at key-on; the interpolation state runs between the last two
  // samples read.
  struct Voice {
    uint32_t phase = 0;     // 16-bit fraction of a sample
    int32_t position = 0;   // samples (C219: bytes) from the start
    bool key = false;
    int32_t last = 0, previous = 0, difference = 0;
    uint32_t bank = 0;      // address bits 16-21
    uint8_t mode = 0;
    int32_t start = 0, end = 0, loop = 0;
  };

  void KeyOn(int v, uint8_t mode);
  // One frame's phase step and the end of the sample (the position stands
  // at or past end - start): false when the voice stops there.
  bool StepFrame(int v, uint32_t increment, int32_t length, bool loops, int32_t& whole);
  void ShowVolumes(int v);
  void RenderCompressed(int v, int32_t* out, unsigned frames, uint32_t increment, int lvol,
                        int rvol, bool muted);
  void RenderLinear(int v, int32_t* out, unsigned frames, uint32_t increment, int lvol, int rvol,
                    bool muted);
  int8_t NextNoise();

  int type_;
  int voices_;
  int output_rate_ = 44100;
  int base_rate_ = 0;
  ssSampleMemory memory_;
  uint8_t mirror_[kRegisterSize] = {};
  uint16_t noise_ = 0x1234;
  Voice voice_[kMaxVoices];
  ssChannelInfo info_[kMaxVoices];
};
