// Namco C352: 32 PCM voices with four output volumes each (front and rear
// pairs), 8-bit linear or mu-law samples, noise, reverse, ping-pong loops
// and links that continue a sample in another 64 KB bank. Voices start and
// stop only at a write to the key trigger word. Only the front pair reaches
// the output.
//
// The sample ROM belongs to the driver; every read stays inside the size it
// is given (bytes at or past the end read 0). Slices of any length render in
// blocks of at most kBlockFrames; a voice reads its flags once per block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sample_memory.h"

class ssC352 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kVoices = 32;
  static constexpr int kRegisterWords = 256;
  static constexpr uint32_t kKeyTrigger = 0x202;
  static constexpr unsigned kBlockFrames = 4096;

  // Voice flags (word 3).
  static constexpr uint16_t kBusy = 0x8000;
  static constexpr uint16_t kKeyOn = 0x4000;
  static constexpr uint16_t kKeyOff = 0x2000;  // also set when a voice ends by itself
  static constexpr uint16_t kLooped = 0x0800;  // loop history
  static constexpr uint16_t kInvertRearLeft = 0x0200;
  static constexpr uint16_t kInvertFrontLeft = 0x0100;
  static constexpr uint16_t kInvertFrontRight = 0x0080;
  static constexpr uint16_t kBackwards = 0x0040;  // ping-pong running backwards
  static constexpr uint16_t kLink = 0x0020;
  static constexpr uint16_t kNoise = 0x0010;
  static constexpr uint16_t kMuLaw = 0x0008;
  static constexpr uint16_t kNoInterpolation = 0x0004;
  static constexpr uint16_t kLoop = 0x0002;
  static constexpr uint16_t kReverse = 0x0001;

  ssC352();

  // `rom` holds rom_size signed 8-bit sample bytes (not owned).
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  // Word addresses: 8 words per voice below 0x100, the key trigger at 0x202.
  void Write(uint32_t word_address, uint16_t data);
  // Word 3 of a voice reads its live flags; everything else reads 0.
  uint16_t Read(uint32_t word_address) const;

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  // The 256 register words, little-endian.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  uint16_t GetFlags(int voice) const { return voice_[voice & 31].flags; }
  uint32_t GetAddress(int voice) const { return voice_[voice & 31].address; }
  uint8_t GetBank(int voice) const { return voice_[voice & 31].bank; }
  int16_t MuLaw(uint8_t b) const { return mulaw_[b]; }

 private:
  struct Voice {
    uint8_t front_left = 0, front_right = 0, rear_left = 0, rear_right = 0;
    uint8_t bank = 0;  // address bits 16-23
    int16_t noise = 0;        // shift register of noise bits
    int16_t accumulator = 0;  // noise samples summed while the address stands
    uint16_t count = 0;
    uint16_t pitch = 0;
    uint16_t start = 0, end = 0, loop = 0;
    uint16_t flags = 0;
    uint16_t latched_start = 0, latched_loop = 0;
    uint32_t address = 0;  // bank x 65536 + 16-bit address
    uint32_t phase = 0;    // 16.16
  };

  void KeyTrigger();
  void ShowFrontVolumes(int v);
  void MixVoice(int v, int32_t* out, unsigned frames, bool muted);
  int16_t Sample(uint32_t address, bool mulaw) const;
  int16_t NextNoise(Voice& s);
  void EndVoice(int v);

  float clock_rate_ = 0;  // clock / 96
  float output_rate_ = 44100;
  ssSampleMemory rom_;
  Voice voice_[kVoices];
  int16_t mulaw_[256] = {};
  uint32_t sequence_ = 0x12345678;  // noise sequence shared by all voices
  uint16_t mirror_[kRegisterWords] = {};
  ssChannelInfo info_[kVoices];
};
