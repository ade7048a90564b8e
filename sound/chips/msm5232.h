// OKI MSM5232: an eight-channel organ-style tone generator in two groups of
// four. Each channel divides the clock by a pitch code's period into square
// waves at four footages (16', 8', 4', 2', an octave apart where the octave
// shift allows), an envelope charges and discharges an external capacitor,
// and each group sums its enabled footages into one output. A 17-bit noise
// generator can replace a channel's tones.
//
// Two outputs (group 0 and group 1), each 16-bit mono to both sides, with a
// volume of their own.
//
// Fixed point: tone counters run in 1/65536 of an output frame; a footage's
// output is the part of the frame it spent high (0-65536). Envelope values
// run from 0 to 32768; the envelope volume is value / 16.
//
// Threads: written and rendered on the sound thread. No lock of its own.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"

class ssMSM5232 : public ssSoundChip {
 public:
  static constexpr int kChannels = 8;
  static constexpr int kGroups = 2;
  static constexpr int kRegisters = 16;  // 0-13 used
  static constexpr int kFootages = 4;    // 16', 8', 4', 2'
  static constexpr int kPitchCodes = 88;
  static constexpr int kEnvelopeFull = 32768;
  static constexpr int kDecayThreshold = 26214;  // 80 %: without arm the attack turns to decay here
  static constexpr uint8_t kNoiseCode = 0xD8;    // channel bytes from here on play noise
  // A reference clock for the capacitor time constants.
  static constexpr double kReferenceClock = 2119040.0;

  // Pitch table entry: a 9-bit period and the 3-bit octave shift of 16'.
  struct Pitch {
    uint16_t period;
    uint8_t shift;
  };
  // The entry of a pitch code 0-87.
  static Pitch PitchOf(int code);

  enum Section : int { kIdle = -1, kAttack = 0, kDecay = 1, kRelease = 2 };

  struct Envelope {
    int section = kIdle;
    int value = 0;    // 0-32768
    int counter = 0;
    int volume = 0;   // value / 16
    double attack_rate = 0, decay_rate = 0, release_rate = 0;
    uint8_t arm = 0;  // hold at full level until key off, then decay
  };

  struct Channel {
    uint8_t mode = 0;  // 0 tone, 1 noise
    int period = 0;    // frame units per tone step
    int count = 0;
    uint8_t step = 0;  // tone step counter, 8 bits
    uint8_t mask[kFootages] = {};  // step-counter bit of each footage
    Envelope env;
    int pitch = -1;    // last pitch code
  };

  struct Group {
    uint8_t control = 0;              // registers 12, 13
    int32_t enable[kFootages] = {};   // all bits set or 0
  };

  struct Noise {
    uint32_t counter = 0;  // 16.16 noise clocks
    uint32_t reg = 1;      // 17 bits
    uint32_t clocks = 0;   // changes of bit 16; bits 0-3 feed the footages
  };

  ssMSM5232();

  // ---- msm5232.cpp ------------------------------------------------------------
  // Clock in Hz and the eight channels' envelope capacitors in farads.
  bool Init(uint32_t clock, int output_rate, const double capacitors[kChannels]);
  // New clock: steps and rate tables; the channels keep their rates.
  void SetClock(uint32_t clock);
  // Register = low four bits of the address; 14 and 15 are ignored.
  void Write(int address, uint8_t data);

  int GetOutputCount() override { return kGroups; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
  // Outputs 0 and 1 keep their own level; other outputs set the base volume.
  void SetVolume(int output, int gain, int level) override;
  int16_t GetVolume(int output, int gain) override;
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  const Channel& GetVoice(int channel) const { return channels_[channel & 7]; }
  const Group& GetGroup(int group) const { return groups_[group & 1]; }
  const Noise& GetNoise() const { return noise_; }
  int GetToneStep() const { return tone_step_; }
  int GetNoiseStep() const { return noise_step_; }
  double GetAttackTable(int i) const { return attack_table_[i & 7]; }
  double GetDecayTable(int i) const { return decay_table_[i & 15]; }

 private:
  void BuildTables();
  void KeyTone(int c, uint8_t data);
  void StepEnvelope(Envelope& e);
  int32_t MixGroup(int g, uint64_t muted);
  void StepNoise();

  uint32_t rate_ = 44100;
  int tone_step_ = 0;
  int noise_step_ = 0;
  double attack_table_[8] = {};
  double decay_table_[16] = {};
  double capacitors_[kChannels] = {};
  Channel channels_[kChannels];
  Group groups_[kGroups];
  Noise noise_;
  uint8_t mirror_[kRegisters] = {};
  int16_t output_volume_[kGroups] = {256, 256};
  ssChannelInfo info_[kChannels];
};
