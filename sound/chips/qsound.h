// Capcom QSound (CPS-1 QSound and CPS-2 boards): a signal processor running
// a fixed program that plays 16 PCM voices and 3 ADPCM voices from the
// sample ROM, places them in the stereo field through pan tables, adds an
// echo, filters the result with FIR filters and sends it through short
// delay lines.
//
// The class does not run the processor's program: it models what that
// program computes, one DSP sample at a time, in its successive states
// (initialisation, filter refresh, normal step, in two modes). Every table
// the program uses - pan laws, filter coefficients, the ADPCM step table -
// comes from the DSP's ROM image "dl-1425.bin" in the archive set "qsound",
// which the user supplies; without it those tables are zero and the chip is
// silent.
//
// The host writes a 16-bit value into the data latch (port 0 high byte,
// port 1 low byte) and then a register number to port 2. The DSP clears its
// ready flag on each register write and sets it (0x80) when it next runs a
// normal-state sample.
//
// The DSP runs at clock / 166 samples per second; two windowed-sinc
// resamplers bring its left and right outputs to the output rate. Render
// works one output frame at a time, so a board driver can interleave it
// with its sound processor frame by frame. One 32-bit interleaved stereo
// output.
//
// Threads: written and rendered on the sound thread (the board drivers
// hold their lock around both). No lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

struct ssResampler;

class ssQSound : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kPcmVoices = 16;
  static constexpr int kAdpcmVoices = 3;
  static constexpr int kVoices = kPcmVoices + kAdpcmVoices;
  static constexpr int kRegisters = 256;
  static constexpr int kImageSize = 512;
  static constexpr int kClockDivider = 166;
  static constexpr int kDspRomBytes = 16384;
  static constexpr int kDspRomWords = 4096;  // the program reads the first 4096 words
  static constexpr uint32_t kDspRomCrc = 0xD6CF5EF5;
  static constexpr const char* kDspRomArchive = "qsound";
  static constexpr const char* kDspRomName = "dl-1425.bin";
  static constexpr int kEchoSize = 1024;
  static constexpr int kFirTaps = 95;
  static constexpr int kDelaySize = 51;
  static constexpr int kCycle = 6;  // normal-step samples between state changes

  // Program states: the normal steps and filter refreshes of the two modes;
  // any other value runs the initialisation (0x288 and 0x61A are what
  // games write to ask for mode 1 and mode 2).
  enum State : uint16_t {
    kNormal1 = 0x314,
    kNormal2 = 0x6B2,
    kRefresh1 = 0x39,
    kRefresh2 = 0x4F,
    kInit1 = 0x288,
    kInit2 = 0x61A,
  };

  // Word offsets of the DSP ROM tables.
  static constexpr uint16_t kDryPanTable = 0;
  static constexpr uint16_t kWetPanTable = 98;
  static constexpr uint16_t kPanChannel = 196;   // right side's tables follow the left's
  static constexpr uint16_t kFilterSize = 95;
  static constexpr uint16_t kEchoBase1 = 0x554;
  static constexpr uint16_t kEchoBase2 = 0x53C;
  static constexpr uint16_t kAdpcmStepTable = 0x9E4;  // indexed by the signed step
  static constexpr uint16_t kFilterTable1 = 0xD53;    // mode 1 wet filters at + 95, + 190
  static constexpr uint16_t kFilterTable2Left = 0xF73;
  static constexpr uint16_t kFilterTable2Right = 0xFA4;

  // A PCM voice: 8-bit samples at ((bank & 0x7FFF) << 16) | address, the
  // rate in 1/4096 sample per DSP sample; the phase keeps the fraction in
  // its top 12 bits.
  struct PcmVoice {
    uint16_t bank, address, phase, rate, loop, end, volume, echo;
  };
  // An ADPCM voice: 4-bit samples, high nibble first.
  struct AdpcmVoice {
    uint16_t start, end, bank, volume, key, current_volume, step_size, address;
  };
  struct Echo {
    uint16_t end;       // register 0xD9: the delay is end - the mode's base
    uint16_t feedback;
    uint16_t length;
    uint16_t last;
    int16_t line[kEchoSize];
    uint16_t position;
  };
  // FIR filter: the newest input and the taps - 1 older ones in a ring.
  struct Fir {
    int32_t taps;
    int32_t position;
    uint16_t table;  // first coefficient's ROM word
    int16_t coefficient[kFirTaps];
    int16_t history[kFirTaps + 1];
  };
  struct DelayLine {
    uint16_t delay, volume, write, read;
    int16_t line[kDelaySize];
  };
  // Filters and delay lines, in this order.
  enum Path : int { kWetLeft = 0, kWetRight = 1, kDryLeft = 2, kDryRight = 3 };

  ssQSound();
  ~ssQSound() override;

  // ---- qsound.cpp ---------------------------------------------------------------
  // Reads the DSP ROM; false when it cannot be had whole from the archive
  // set "qsound" (LoadError then says why). `rom` holds rom_size bytes of
  // samples (not owned); the resamplers bring the DSP's rate to
  // output_rate (Hz, the mixer's).
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  // Why the last Init failed, as the driver shows it: "File open error:
  // qsound.zip", "Archive not found: dl-1425.bin", "Invalid file format:
  // dl-1425.bin (CRC-32 ..., not ...)", "File read error: ...".
  const std::string& LoadError() const { return load_error_; }
  void Write(int port, uint8_t data);
  uint8_t ReadStatus() const { return uint8_t(ready_); }

  int GetChannelCount() override { return kPcmVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- qsound_dsp.cpp -----------------------------------------------------------
  // One DSP sample in the current state.
  void StepDsp();

  // ---- state, for tests and the board drivers -----------------------------------
  const PcmVoice& GetPcm(int v) const { return pcm_[v & 15]; }
  const AdpcmVoice& GetAdpcm(int a) const { return adpcm_[a % kAdpcmVoices]; }
  uint16_t GetPan(int voice) const { return pan_[voice % kVoices]; }
  int16_t GetVoiceOutput(int voice) const { return voice_out_[voice % kVoices]; }
  int16_t GetOutput(int side) const { return out_[side & 1]; }
  const Echo& GetEcho() const { return echo_; }
  const Fir& GetFilter(int path) const { return fir_[path & 3]; }
  const DelayLine& GetDelayLine(int path) const { return delay_[path & 3]; }
  uint16_t GetState() const { return state_; }
  uint16_t GetNextState() const { return next_state_; }
  uint32_t GetStateCounter() const { return counter_; }
  int16_t GetDspRomWord(int n) const { return dsp_[n & (kDspRomWords - 1)]; }
  double GetDspRate() const { return dsp_rate_; }

 private:
  // qsound.cpp
  void BuildRegisterMap();
  void WriteRegister(uint8_t reg, uint16_t data);
  void ShowLevels(int voice);
  bool LoadDspRom();
  std::string load_error_;

  // qsound_dsp.cpp
  void InitialisationStep();
  void Refresh(int wet_taps, int dry_taps, uint16_t normal_state);
  void NormalStep();
  int64_t StepPcm();  // answers the voices' echo sum
  void StepAdpcm();
  int32_t StepEcho(int64_t echo_input);
  void StepSide(int side, int32_t echo, bool mode2);
  // Sample ROM byte at ((bank & 0x7FFF) << 16) | address, 0 past the ROM.
  uint8_t SampleByte(uint16_t bank, uint16_t address) const;
  int16_t Rom(int word) const { return dsp_[word & (kDspRomWords - 1)]; }

  ssChannelInfo info_[kPcmVoices];
  int16_t dsp_[kDspRomWords] = {};  // the ROM's 16-bit little-endian words
  uint16_t latch_ = 0;
  int16_t out_[2] = {};
  PcmVoice pcm_[kPcmVoices] = {};
  AdpcmVoice adpcm_[kAdpcmVoices] = {};
  uint16_t pan_[kVoices] = {};
  int16_t voice_out_[kVoices] = {};
  Echo echo_ = {};
  Fir fir_[4] = {};
  DelayLine delay_[4] = {};
  uint16_t state_ = 0;
  uint16_t next_state_ = 0;
  uint32_t counter_ = 0;
  uint16_t delay_update_ = 0;
  uint32_t ready_ = 0;
  uint16_t* map_[kRegisters] = {};
  uint8_t image_[kImageSize] = {};
  uint32_t key_[kPcmVoices] = {};  // display only
  const uint8_t* rom_ = nullptr;
  size_t rom_size_ = 0;
  ssResampler* left_ = nullptr;
  ssResampler* right_ = nullptr;
  double output_rate_ = 0;
  double dsp_rate_ = 0;
  double time_ = 0;
};
