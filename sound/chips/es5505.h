// Ensoniq ES5505 and ES5506 wavetable chips (32 voices each). The synthesis
// is the classic core (classic/sound/es5506.*); these classes start a core
// instance, pass the driver's register accesses to it, pull its samples at
// the chip rate (clock / (16 x (ACT + 1))) and resample them linearly to the
// output rate, and keep a register mirror and channel records for the views.
//
// The ES5505 also runs the driver's ES5510 effects processor: every chip
// sample its voice groups 2-7 feed the ESP's serial inputs 0-5, the ESP runs
// 256 steps unless its halt line is set, and its serial outputs 6 and 7 are
// added to the left and right output.
//
// Every output word of the chip (the voice groups to the ESP and the pair
// that is heard alike) carries the sum of the core's voices in 16 bits with
// the headroom of all 32: a voice at full volume on a full-scale sample
// reaches 1/32 of full scale, and only many loud voices together saturate.
//
// Two outputs: 32-bit mono left and 32-bit mono right, clamped to 16 bits.
// Each object drives its own core instance (two of each class at most; a
// third object stays silent and its accesses reach nothing).
//
// Threads: all calls on the sound thread; the instance sets are touched only
// in Init and the destructors.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/sound/es5506.h"
#include "core/sound_chip.h"
#include "sound/chips/core_slots.h"

class ES5510;

// What the two classes share: core instance, resampler, note table and
// channel records.
class ssES550xChip : public ssSoundChip {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kCoreChannels = 8;  // four stereo pairs from the core
  static constexpr int kOne = 0x4000;      // one chip sample in resampler phase units
  // The core adds a full-volume voice as sample x 16 (2^19 at full scale);
  // 32 of them span 2^24, which this shift brings to the 16-bit range.
  static constexpr int kWordShift = 9;
  // One output word from a core sum, saturated to 16 bits.
  static int32_t Word(int32_t sum);

  ~ssES550xChip() override;

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override {
    return (output & 1) ? SS_OUTPUT_MONO32_RIGHT : SS_OUTPUT_MONO32_LEFT;
  }
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  void SetMuteMask(uint64_t mask) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests and the views ----------------------------------------
  int GetInstance() const { return instance_; }
  void* GetToken() const { return token_; }
  es5506_chip_state* GetCore() const { return static_cast<es5506_chip_state*>(token_); }
  uint32_t GetFrequencyValue(int voice) const { return voice >= 0 && voice < kChannels ? frequency_[voice] : 0; }
  uint8_t GetPage() const { return uint8_t(page_); }
  uint8_t NoteOf(uint32_t value) const;

 protected:
  ssES550xChip(int32_t type, ssCoreSlots<2>& instances);
  // Takes an instance, builds the channel records and the note table and
  // starts the core through `info`. False when no instance is free.
  bool StartCore(uint32_t clock, int output_rate, const char* name, sound_info_fn info, const void* config);
  // One chip-rate pair from the eight core channels of sample i.
  virtual void FormPair(int i, int32_t& left, int32_t& right) = 0;
  void ShowControl(int voice, uint32_t data);
  void ShowFrequency(int voice);
  void ShowLevels(int voice, int left_byte, int right_byte);

  int32_t type_;
  ssCoreSlots<2>& instances_;  // the process-wide instances of this class
  int instance_ = -1;
  void* token_ = nullptr;
  int output_rate_ = 0;
  uint32_t page_ = 0;
  uint32_t frequency_[kChannels] = {};
  std::vector<uint8_t> note_;
  ssChannelInfo channels_[kChannels];

  // Resampler: phase in 1/16384 of a chip sample, previous and current pair.
  int32_t phase_ = 0;
  int32_t previous_[2] = {};
  int32_t current_[2] = {};
  // Scratch of one core call: eight channels and the chip-rate pairs.
  std::vector<int32_t> scratch_;
  int32_t* core_out_[kCoreChannels] = {};
  int32_t* pair_left_ = nullptr;
  int32_t* pair_right_ = nullptr;
};

class ssES5505 : public ssES550xChip {
 public:
  static constexpr int kRegisterArea = 2048;

  ssES5505();

  // Both voice banks read `rom` (`rom_size` bytes of 16-bit samples); `dsp`
  // is the driver's effects processor (not owned, may be null).
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size, ES5510* dsp);
  uint16_t Read(uint32_t address, uint16_t mask = 0);
  void Write(uint32_t address, uint16_t data, uint16_t mask = 0);
  // Word offset added to one voice's bank (bank numbers shifted left by 20).
  void SetVoiceBank(int voice, uint32_t offset);

  int GetRegisterAreaSize() override { return kRegisterArea; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;

 private:
  void FormPair(int i, int32_t& left, int32_t& right) override;

  ES5510* dsp_ = nullptr;
  es5505_start_config config_{};
  uint8_t mirror_[kRegisterArea] = {};
};

class ssES5506 : public ssES550xChip {
 public:
  static constexpr int kMirrorSize = 1024;

  struct Rom {
    const void* data = nullptr;
    uint32_t size = 0;  // bytes
  };

  ssES5506();

  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, Rom rom0, Rom rom1, Rom rom2, Rom rom3, es5506_irq_fn irq);
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t data);

  int DumpRegisters(uint8_t* dest, int max_len, int start) override;

 private:
  void FormPair(int i, int32_t& left, int32_t& right) override;

  es5506_start_config config_{};
  uint8_t mirror_[kMirrorSize] = {};
};
