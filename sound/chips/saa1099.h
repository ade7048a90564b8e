// Philips SAA1099: six square-wave channels with 4-bit amplitudes per side,
// two noise generators and two envelope generators (one per group of three
// channels), written through an address and a data port. Used by the PC
// hosts' sound boards.
//
// One output: 32-bit interleaved stereo.
//
// Threads: written and rendered on the sound thread.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssSAA1099 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kChannels = 6;
  static constexpr int kMirrorSize = 32;
  static constexpr uint32_t kDefaultClock = 7159000;
  static constexpr uint8_t kNoEnvelope = 16;

  ssSAA1099();

  // ---- saa1099.cpp -----------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void WriteAddress(uint8_t data);
  void WriteData(uint8_t data);

  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests -------------------------------------------------------------
  struct EnvelopeGenerator {
    uint8_t enabled = 0;
    uint8_t reverse_right = 0;
    uint8_t mode = 0;          // 0-7
    uint8_t three_bit = 0;     // 3-bit resolution
    uint8_t external_clock = 0;
    uint8_t step = 0;          // 0-63
  };
  struct Channel {
    uint8_t frequency = 0;
    uint8_t frequency_enable = 0;
    uint8_t noise_enable = 0;
    uint8_t octave = 0;        // 0-7
    int amplitude[2] = {0, 0};           // left, right
    uint8_t envelope[2] = {kNoEnvelope, kNoEnvelope};
    double counter = 0;
    double freq = 0;
    int level = 0;             // bit 0 is the square wave
  };
  struct Noise {
    double counter = 0;
    double freq = 0;
    uint32_t shift = 0xFFFFFFFF;
  };
  const EnvelopeGenerator& GetEnvelope(int n) const { return env_[n]; }
  const Channel& GetChannel(int c) const { return ch_[c]; }

 private:
  void StepEnvelope(int n);
  void UpdateNote(int c);
  void UpdateStatus(int c);
  double ChannelFrequency(int c) const;

  uint32_t master_clock_ = kDefaultClock;
  double output_rate_ = 44100;
  uint8_t noise_params_[2] = {};
  EnvelopeGenerator env_[2];
  uint8_t all_enable_ = 0;
  uint8_t sync_ = 0;
  uint8_t selected_ = 0;
  Channel ch_[kChannels];
  Noise noise_[2];
  uint8_t mirror_[kMirrorSize] = {};
  ssChannelInfo channels_[kChannels];
};
