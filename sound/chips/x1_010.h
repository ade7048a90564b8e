// Seta X1-010: sixteen voices that play either signed 8-bit PCM from a ROM
// or 128-step wavetables from the chip's 8 KB RAM under 128-step volume
// envelopes. The RAM holds the voice registers (8 bytes per voice from 0),
// the envelopes (envelope n at 128n in the lower 4 KB) and the waveforms
// (waveform n at 4096 + 128n). Left and right come out on two outputs.
//
// The ROM belongs to the driver; a PCM voice stops at the end of the size
// it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/sample_memory.h"

class ssX1_010 : public ssSoundChip {
 public:
  static constexpr int kVoices = 16;
  static constexpr int kRamSize = 8192;
  static constexpr int kWaveBase = 4096;
  static constexpr int kTableSteps = 128;  // waveform and envelope length
  static constexpr int kPcmBlock = 4096;   // ROM block of the start and end registers

  // Flags (voice register 0).
  static constexpr uint8_t kKeyOn = 0x01;
  static constexpr uint8_t kWavetable = 0x02;
  static constexpr uint8_t kOneShot = 0x04;      // the envelope plays once
  static constexpr uint8_t kHalfFrequency = 0x80;

  ssX1_010();

  // Driver addresses are XORed with address_xor before they reach the chip.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size, uint32_t address_xor = 0);
  void Write(uint32_t address, uint8_t data);
  uint8_t Read(uint32_t address) const { return ram_[(address ^ address_xor_) & (kRamSize - 1)]; }
  // The upper bytes of the board's 16-bit bus at each of the 8192
  // addresses: the chip decodes only the low byte, a word read gives back
  // the upper byte the last word write left.
  uint8_t ReadUpper(uint32_t index) const { return upper_[index & (kRamSize - 1)]; }
  void WriteUpper(uint32_t index, uint8_t data) { upper_[index & (kRamSize - 1)] = data; }
  // Mono: both outputs go to both sides and the meters show one level.
  void SetMonoOutput(bool mono) { mono_ = mono; }

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override;
  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  bool IsPlaying(int voice) const { return ram_[8 * (voice & 15)] & kKeyOn; }
  double GetSamplePosition(int voice) const { return position_[voice & 15].sample; }
  double GetEnvelopePosition(int voice) const { return position_[voice & 15].envelope; }
  uint8_t GetNote(int index) const { return notes_[index & 0xFFF]; }

 private:
  struct Position {
    double sample = 0;    // PCM or waveform position
    double envelope = 0;  // envelope position
  };

  void WriteFlags(int v, uint8_t data);
  void ShowEnvelope(int v, int left, int right);
  void RenderPcm(int v, int32_t* left, int32_t* right, unsigned frames, bool muted);
  void RenderWavetable(int v, int32_t* left, int32_t* right, unsigned frames, bool muted);
  void Stop(int v);

  int output_rate_ = 44100;
  uint32_t address_xor_ = 0;
  bool mono_ = false;
  ssSampleMemory rom_;
  uint8_t ram_[kRamSize] = {};
  uint8_t upper_[kRamSize] = {};
  Position position_[kVoices];
  uint8_t notes_[4096] = {};
  ssChannelInfo info_[kVoices];
};
