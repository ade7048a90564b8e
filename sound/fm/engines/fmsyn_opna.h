// fmsyn models of the six-channel OPN chips:
//
//   OPNABase  six FM channels with stereo pan and the hardware LFO, the
//             status flags and the ADPCM-B (delta-T) unit
//   OPNA      YM2608: 256 KB of ADPCM-B memory written and read through
//             registers, the six rhythm instruments from WAV files
//   OPNB      YM2610: ADPCM-B and six ADPCM-A channels from ROM images
//
// Register numbers are 0x000-0x1FF: 0x100 up is the second bank (address
// port 2). The engine runs on half the chip clock, so the FM sample rate is
// clock / 144 with the default prescaler.
//
// ADPCM-B addresses are in the engine's memory units:
//   OPNA byte layout (control 2 bit 1 clear): byte = address >> 4, two
//     nibbles per byte at steps of 8 (high nibble first); a register
//     address unit is 64.
//   OPNA bit-plane layout (bit 1 set): eight 32 KB planes, plane k holds
//     bit k of each byte; byte (address >> 4) & 0x7FFF, bit (address >> 1)
//     & 7; one nibble per address step.
//   OPNB: the nibble index (byte = address >> 1), a register unit is 512.
// The ADPCM-B phase counts 8192 per output sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/fm/engines/fmsyn_opn.h"

namespace FM {

// Attenuation of the rhythm and ADPCM-A levels, index -32..127 in 0.75 dB
// steps: trunc(2^(-i / 8) x 65536) - 1.
int32_t AttenuationTable(int index);

class OPNABase : public OPNBase {
 public:
  static constexpr int kChannels = 6;
  // Channel mask bits beyond the FM channels.
  static constexpr int kMaskAdpcmB = 9;
  static constexpr int kMaskSamples = 10;  // rhythm or ADPCM-A 1-6: bits 10-15

  // ADPCM-B decoder limits.
  static constexpr int kStepMin = 127;
  static constexpr int kStepMax = 24576;

  OPNABase();
  ~OPNABase() override = default;

  bool SetRate(uint32_t clock, uint32_t rate);
  void Reset() override;
  // Registers 0x000-0x1FF of the FM part.
  void WriteRegister(uint32_t reg, uint32_t data);
  // Bits 0-5 FM channels 1-6, bit 9 ADPCM-B, bits 10-15 the rhythm or
  // ADPCM-A channels.
  void SetChannelMask(uint64_t mask);
  // Status byte: timer flags, bit 3 (within the mask), bit 5 while ADPCM-B
  // plays; bits queued for the next read are added afterwards.
  uint8_t ReadStatusEx();

  void RaiseStatus(uint32_t bits) override;
  void ClearStatus(uint32_t bits) override;

  // State, for the adaptors and tests.
  const Voice4& GetVoice(int c) const { return ch_[c % kChannels]; }
  uint8_t GetPan(int c) const { return pan_[c % kChannels]; }
  uint32_t GetLfoStep() const { return lfo_step_; }
  uint32_t GetLfoCounter() const { return lfo_count_; }
  uint32_t GetStatusWord() const { return status_ex_; }
  uint32_t GetStatusMask() const { return status_mask_; }
  bool AdpcmBPlaying() const { return adpcmb_.playing; }
  uint32_t AdpcmBAddress() const { return adpcmb_.current; }
  uint32_t AdpcmBStart() const { return adpcmb_.start; }
  uint32_t AdpcmBStop() const { return adpcmb_.stop; }
  uint32_t AdpcmBLimit() const { return adpcmb_.limit; }
  uint32_t AdpcmBMask() const { return adpcmb_.mask; }
  uint32_t AdpcmBDeltaN() const { return adpcmb_.delta_n; }
  uint32_t AdpcmBPhaseStep() const { return adpcmb_.phase_step; }
  uint32_t AdpcmBBaseStep() const { return adpcmb_.base_step; }
  int AdpcmBX() const { return adpcmb_.x; }
  int AdpcmBD() const { return adpcmb_.d; }
  int AdpcmBOutputVolume() const { return adpcmb_.output_volume; }

 protected:
  // The delta-T unit.
  struct AdpcmB {
    uint8_t* memory = nullptr;  // not owned
    size_t size = 0;            // bytes behind memory
    uint32_t mask = 0;          // of the address (OPNA) or the byte (OPNB)
    uint32_t end_flag = 0;      // status bit raised at the stop address
    uint32_t start = 0, stop = 0, current = 0, limit = 0;
    int level = 0;              // register 0x0B / 0x1B
    int output_volume = 0;      // volume x level >> 12
    int volume = 65536;         // 65536 = unity
    uint32_t delta_n = 256;     // 256-65535
    int phase = 0;              // 8192 = one output sample
    uint32_t phase_step = 0;
    uint32_t base_step = 0;
    int x = 0;                  // decoder value
    int d = kStepMin;           // decoder step
    int last = 0;               // last decoded output
    int point[2] = {0, 0};      // interpolation points
    uint32_t pipeline = 0;      // register reads, one byte behind
    bool playing = false;
    int mode = 4;               // OPNA: 1 bit-plane, 4 byte; OPNB: -1
    bool muted = false;
    uint8_t control1 = 0, control2 = 0;
    uint8_t regs[8] = {};       // start, stop, delta-N (low, high), limit
  };

  // Adds the FM channels.
  void MixFM(int32_t* buffer, int frames);
  void MixFMBlocks(int32_t* buffer, int frames, int active);
  // Adds ADPCM-B.
  void MixADPCMB(int32_t* buffer, int frames);
  void ResetADPCMB();
  void DecodeADPCMB(int nibble);
  // Next decoded value; raises the end flag and stops at the stop address
  // (or starts again with repeat).
  int ReadNibble();
  int FetchNibble();
  void SetDeltaN(uint32_t delta_n);
  void StartADPCMB();
  int PrepareFM();

  // Status: bits 0-7 as the chip reads them, 8-15 the OPNB's end flags.
  uint32_t status_ex_ = 0;
  uint32_t status_mask_ = ~0x1Cu;
  uint32_t next_status_ = 0;
  uint8_t pan_[kChannels] = {3, 3, 3, 3, 3, 3};
  uint8_t fnum2_[3] = {};  // latches of 0xA4-0xA6, 0xAC-0xAE, 0x1A4-0x1A6
  uint8_t reg22_ = 0;
  uint8_t reg29_ = 0;
  uint32_t lfo_count_ = 0;
  uint32_t lfo_step_ = 0;
  uint32_t fnum_[kChannels] = {};
  uint32_t fnum3_[3] = {};
  AdpcmB adpcmb_;
  uint8_t sample_mute_ = 0;  // rhythm or ADPCM-A channels, bits 0-5
  Voice4 ch_[kChannels];
};

class OPNA : public OPNABase {
 public:
  static constexpr size_t kMemorySize = 0x40000;
  static constexpr int kInstruments = 6;
  static constexpr uint32_t kEngineRateBeforeInit = 8000;
  static constexpr uint32_t kMaxRhythmBytes = 0x1FFFFF;
  // Rhythm file names after "2608_" and before ".WAV".
  static constexpr const char* kRhythmNames[kInstruments] = {"BD", "SD", "TOP", "HH", "TOM", "RIM"};

  OPNA();
  ~OPNA() override = default;

  // directory: where the rhythm files are ("" or null: the current
  // directory), with its trailing "/".
  bool Init(uint32_t clock, uint32_t rate, bool interpolation, const char* directory);
  void Reset() override;
  void WriteRegister(uint32_t reg, uint32_t data);
  uint8_t ReadRegister(uint32_t reg);
  void Mix(int32_t* buffer, int frames);

  // Half-decibel levels.
  void SetVolumeADPCM(int half_db);
  void SetVolumeRhythmTotal(int half_db);
  void SetVolumeRhythm(int instrument, int half_db);

  // Loads the six rhythm samples; false (and a silent rhythm) when one of
  // them is missing or unusable.
  bool LoadRhythmSamples(const char* directory);

  // Copies an image into the ADPCM-B memory (at most its 256 KB); false
  // before Init.
  bool LoadMemory(const uint8_t* image, size_t length);

  // State, for the adaptor and tests.
  const uint8_t* Memory() const { return memory_.get(); }
  bool HasRhythm() const { return !rhythm_[0].samples.empty(); }
  size_t RhythmSamples(int i) const { return rhythm_[i % kInstruments].samples.size(); }
  uint32_t RhythmSampleRate(int i) const { return rhythm_[i % kInstruments].rate; }
  uint32_t RhythmStep(int i) const { return rhythm_[i % kInstruments].step; }
  uint8_t RhythmKeys() const { return rhythm_keys_; }

 private:
  struct Rhythm {
    uint8_t pan = 3;     // bit 1 left, bit 0 right
    int level = 0;       // attenuation steps
    int volume = 0;      // the adaptor's setting, attenuation steps
    std::vector<int16_t> samples;
    uint32_t position = 0;  // sample index x 1024
    uint32_t size = 0;      // samples x 1024
    uint32_t step = 0;
    uint32_t rate = 0;
  };

  void WriteADPCMB(uint32_t r, uint32_t data);
  void WriteMemory(uint8_t data);
  uint8_t ReadMemory();
  // Memory address after a byte moved through the registers: the stop and
  // limit addresses.
  void StepMemoryAddress(bool writing);
  void MixRhythm(int32_t* buffer, int frames);
  bool LoadRhythmSample(Rhythm& r, const std::string& path);

  std::unique_ptr<uint8_t[]> memory_;
  Rhythm rhythm_[kInstruments];
  int rhythm_total_level_ = 0;
  int rhythm_total_volume_ = 0;
  uint8_t rhythm_keys_ = 0;
};

class OPNB : public OPNABase {
 public:
  static constexpr int kAdpcmAChannels = 6;
  static constexpr int kAdpcmAStepMax = 48 * 16;

  OPNB();
  ~OPNB() override = default;

  // The ROMs stay the caller's and must outlive the engine.
  bool Init(uint32_t clock, uint32_t rate, bool interpolation, const uint8_t* adpcma,
            size_t adpcma_size, const uint8_t* adpcmb, size_t adpcmb_size);
  void Reset() override;
  void WriteRegister(uint32_t reg, uint32_t data);
  // End flags: bits 0-5 the ADPCM-A channels, bit 7 ADPCM-B.
  uint8_t ReadStatusEx() const;
  void Mix(int32_t* buffer, int frames);

  void SetVolumeADPCM(int half_db);
  void SetVolumeADPCMATotal(int half_db);
  void SetVolumeADPCMA(int channel, int half_db);

  // State, for tests.
  uint8_t AdpcmAKeys() const { return adpcma_keys_; }
  uint32_t AdpcmAAddress(int c) const { return adpcma_[c % kAdpcmAChannels].address; }
  uint32_t AdpcmAStep() const { return adpcma_step_; }

 private:
  struct AdpcmA {
    uint8_t pan = 0;
    int level = 0;
    int volume = 0;
    uint32_t address = 0;  // nibbles
    uint32_t phase = 0;
    uint32_t start = 0, stop = 0;
    uint8_t byte = 0;
    int x = 0;
    int step = 0;  // index x 16
  };

  void MixADPCMA(int32_t* buffer, int frames);
  void KeyADPCMA(uint32_t data);

  const uint8_t* adpcma_rom_ = nullptr;
  size_t adpcma_size_ = 0;
  AdpcmA adpcma_[kAdpcmAChannels];
  int adpcma_total_level_ = 0;
  int adpcma_total_volume_ = 0;
  uint8_t adpcma_keys_ = 0;
  uint32_t adpcma_step_ = 0;
  uint8_t adpcma_regs_[0x20] = {};  // 0x110-0x12F
};

}  // namespace FM
