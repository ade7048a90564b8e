// Irem GA20: four voices of unsigned 8-bit samples from a ROM, each with a
// start, an end, a rate and a volume. A voice plays from a play write until
// its position passes 32 bytes before its end.
//
// The ROM belongs to the driver; a voice also stops at the end of the size
// it is given and reads outside it as silence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sample_memory.h"

class ssGA20 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kVoices = 4;
  static constexpr int kRegisters = 8 * kVoices;
  // Samples per second at rate byte 255; rate byte r plays
  // kTopRate / (256 - r).
  static constexpr double kTopRate = 887456.0;
  static constexpr int kRateFractionBits = 20;
  static constexpr uint32_t kEndMargin = 32;  // the voice ends this far before its end

  // Voice registers (voice v at 8v + r).
  enum : int {
    kRegStartLow = 0,   // start address bits 4-11
    kRegStartHigh = 1,  // start address bits 12-19
    kRegEndLow = 2,
    kRegEndHigh = 3,
    kRegRate = 4,
    kRegVolume = 5,
    kRegPlay = 6,
    kRegStatus = 7,  // reads 1 while the voice plays
  };

  ssGA20();

  // output_rate: the mixer's rate (Hz) the voices are stepped to.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  void Write(int reg, uint8_t data);
  uint8_t Read(int reg) const;

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  // The 32 register words, little-endian.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  bool IsPlaying(int voice) const { return voice_[voice & 3].playing; }
  uint32_t GetPosition(int voice) const { return voice_[voice & 3].position; }
  uint32_t GetStep(int voice) const { return voice_[voice & 3].rate; }
  int GetVoiceVolume(int voice) const { return voice_[voice & 3].volume; }

 private:
  struct Voice {
    uint32_t rate = 0;      // samples per frame, 20 fraction bits
    uint32_t position = 0;  // ROM byte address
    uint32_t fraction = 0;  // 20 bits
    uint32_t start = 0, end = 0;
    int volume = 0;
    bool playing = false;
  };

  int output_rate_ = 44100;
  ssSampleMemory rom_;
  uint16_t regs_[kRegisters] = {};
  Voice voice_[kVoices];
  ssChannelInfo info_[kVoices];
};
