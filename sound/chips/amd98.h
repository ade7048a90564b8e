// The AMD-98 board of the PC-98: three AY-3-8910-type PSGs (A, B and C,
// three tone channels each, with noise and envelope) on a compact PSG
// generator of its own. PSGs A and B are written directly; PSG C is reached
// through PSG A's register 15 (a data latch) and strobes written to PSG B's
// register 15. Nine channels: tone 1 of each PSG plays right, tone 2 in the
// centre, tone 3 left.
//
// One output: 32-bit interleaved stereo, every PSG adding into it.
// The noise comes from the chip's own pseudo-random generator.
//
// Threads: written and rendered on the sound thread.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssAMDSSG : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kPsgs = 3;
  static constexpr int kTones = 3;
  static constexpr int kChannels = kPsgs * kTones;
  static constexpr int kNoteTableSize = 4096;
  static constexpr int kVolumeTable[16] = {0, 2, 4, 5, 8, 11, 16, 23, 33, 47, 67, 95, 135, 191, 271, 384};
  // Output mask bits of a tone.
  static constexpr uint8_t kNoLeft = 1, kNoRight = 2, kMuted = 4;

  ssAMDSSG() = default;

  // ---- amd98.cpp ------------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void WriteA(uint32_t reg, uint8_t data);
  void WriteB(uint32_t reg, uint8_t data);
  uint8_t ReadA(uint32_t reg) const;
  uint8_t ReadB(uint32_t reg) const;

  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;
  uint64_t GetMuteMask() override { return stored_mask_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests -------------------------------------------------------------
  struct Tone {
    int32_t frequency = 0;          // added to the counter 8 times a frame
    uint32_t counter = 0;           // its sign is the square wave
    const int* volume = nullptr;    // a volume-table entry or the envelope volume
    uint16_t click = 0;             // frames of the click of a volume change
    uint8_t mask = 0;               // kNoLeft, kNoRight, kMuted
  };
  struct Psg {
    Tone tone[kTones];
    int32_t noise_frequency = 0;
    uint32_t noise_counter = 0;
    int noise_value = 0;
    uint8_t regs[16] = {};
    int env_countdown = 0;          // frames to the next envelope step
    int env_period = 1;             // frames per step
    uint8_t mixer = 0;              // inverse of register 7: set bits enable
    uint8_t env_mode = 0;           // bits 0-3 XOR mask, 0x10 hold, 0x20 hold at 15, 0x40 repeat
    uint8_t env_level = 0;
    int8_t env_step = -1;           // negative: the envelope stands
    int env_volume = 0;
    int noise_click = 0;
    ssChannelInfo records[kTones];
  };
  const Psg& GetPsg(int n) const { return psg_[n]; }
  uint8_t GetPsgCAddress() const { return c_address_; }

 private:
  void WriteRegister(Psg& p, int reg, uint8_t data);
  void StepEnvelope(Psg& p);
  void RenderFrames(Psg& p, int32_t* out, int frames, int& pattern);
  void RenderPsg(Psg& p, int32_t* out, unsigned frames);
  uint32_t NextRandom();

  int output_rate_ = 44100;
  int32_t frequency_base_ = 0;  // clock / (16 x rate) x 2^17
  uint16_t click_length_ = 1;
  Psg psg_[kPsgs];
  uint8_t c_address_ = 0;
  uint8_t notes_[kNoteTableSize] = {};
  uint64_t stored_mask_ = 0;
  uint32_t random_ = 0x12345678;  // xorshift state of the noise
};
