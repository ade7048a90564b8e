// TI SN76496-style programmable sound generator: three square-wave tone
// channels and one noise channel, written one byte at a time. One class
// covers the SN76496, SN76489, SN76489A, the Sega VDP PSG (with the Game Gear
// stereo register) and the NCR 8496 of the Tandy sound. It renders in
// software or hands its writes to a real chip lent by the direct-device
// manager.
//
// Rendering integrates each square wave's high time inside one output sample
// in 16.16 fixed point (one sample = 0x10000 units), so a tone shorter than a
// sample comes out as its average level instead of an alias.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssIDirectDevice;

namespace sn76496 {

constexpr int kUnitsPerSample = 0x10000;
// Longest slice rendered in one pass: keeps every counter (at most twice
// the slice plus a period) inside a signed 32-bit integer.
constexpr unsigned kMaxPassFrames = 8192;
// Largest step per chip cycle: the longest noise period (2 x 1024 steps)
// must stay below 2^30 units.
constexpr int kMaxStep = 1 << 19;

// Units of output time per chip cycle (16 input clocks): rate x 65536 x 16 /
// clock, truncated, at least 1 and at most kMaxStep.
int update_step(int rate, uint32_t clock);

// Output level per 4-bit attenuation: 2 dB steps from 10922 (a third of full
// scale, so that four channels fit), 15 is off.
void build_volume_table(int table[16]);
// Note shown for table entry i (a tone register N is entry 4 x N): the tone
// of entry i is clock / (8 x i) Hz; entry 0 is 127.
void build_note_table(uint8_t table[4096], uint32_t clock);
// Meter level per attenuation: 120 - 8 x a.
void build_level_table(uint8_t table[16]);

// One square-wave generator for one output sample: returns the units of the
// sample during which the output was high and advances count and output.
inline int integrate_tone(int& count, int& output, int period) {
  int high = output ? count : 0;
  count -= kUnitsPerSample;
  while (count <= 0) {
    count += period;
    if (count > 0) {
      output ^= 1;
      if (output) high += period;
      break;
    }
    count += period;
    high += period;
  }
  if (output) high -= count;
  return high;
}

// Noise shift register parameters: the bit fed back, the two taps, and
// whether the second tap is inverted (NCR 8496).
struct NoiseShape {
  int feedback_mask;
  int tap1;
  int tap2;
  bool inverted_tap2;
};

// One shift of the noise register; `white` is bit 2 of the noise control.
inline int shift_noise(int reg, bool white, const NoiseShape& s) {
  const bool t1 = (reg & s.tap1) != 0;
  const bool t2 = white && ((reg & s.tap2) != (s.inverted_tap2 ? s.tap2 : 0));
  reg >>= 1;
  if (t1 != t2) reg |= s.feedback_mask;
  return reg;
}

// The noise generator for one output sample: returns the high units.
inline int integrate_noise(int& count, int& output, int& reg, int period, bool white,
                           const NoiseShape& s) {
  int high = 0;
  int left = kUnitsPerSample;
  do {
    const int next = count < left ? count : left;
    if (output) high += count;
    count -= next;
    if (count <= 0) {
      reg = shift_noise(reg, white, s);
      output = reg & 1;
      count += period;
      if (output) high += period;
    }
    if (output) high -= count;
    left -= next;
  } while (left > 0);
  return high;
}

// A silent channel does no per-sample work: its count is topped up by the
// slice so that the per-sample loop never sees it run out.
inline void hold_silent(int& count, unsigned frames) {
  const int slice = int(frames) * kUnitsPerSample;
  if (count <= slice) count += slice;
}

// Sum of channel products as the chip's output stage clips it: taken as
// unsigned, capped at 0x7FFF0000 and scaled back to 16 bits.
inline int32_t clip_sum(uint32_t sum) {
  if (sum > 0x7FFF0000u) sum = 0x7FFF0000u;
  return int32_t(sum >> 16);
}

}  // namespace sn76496

class ssSN76496 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  enum Variant : int {
    kSN76496 = 0,
    kSN76489 = 1,
    kSN76489A = 2,
    kSegaPsgMasterSystem = 3,
    kSegaPsgMegaDrive = 4,
    kSegaPsgGameGear = 5,  // per-channel stereo
    kNCR8496 = 6,
  };

  // Any variant outside 1-6 is the SN76496.
  explicit ssSN76496(int variant);
  ~ssSN76496() override;

  // Always true. Binds a real chip at this clock when the direct-device
  // manager has one (device kinds 21, 7, 27 are tried in that order).
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void Write(int data);
  // Game Gear stereo register: bit n sends channel n to the left, bit n + 4
  // to the right. Chips without per-channel stereo route all channels
  // together (any left bit sends all left, any right bit all right).
  void WriteStereo(int data);

  int GetChannelCount() override { return 4; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  // The eight registers as eight 32-bit little-endian words.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Muting a channel on a real chip sets it to full attenuation at once;
  // unmuting waits for the program's next attenuation write.
  void SetMuteMask(uint64_t mask) override;

  int GetVariant() const { return variant_; }
  int GetRegister(int r) const { return regs_[r & 7]; }
  int GetStep() const { return step_; }
  int GetNoiseRegister() const { return noise_reg_; }
  uint8_t GetStereoMask() const { return stereo_mask_; }
  ssIDirectDevice* GetDirectDevice() const { return device_; }

 private:
  void WriteTonePeriod(int r, bool latch, int data);
  void WriteNoiseControl(bool latch, int data);
  void WriteAttenuation(int r, int data);
  void UpdateNoisePeriod();
  void ShowLevel(int channel, int attenuation);
  void RenderPass(int32_t* out, unsigned frames);
  void SendDevice(int data);

  ssChannelInfo channels_[4];
  int rate_ = 44100;
  int step_ = 1;
  sn76496::NoiseShape noise_{0x10000, 0x04, 0x08, false};
  bool negate_output_ = false;
  bool ncr_style_ = false;
  bool sega_style_ = false;
  int volume_table_[16] = {};
  int regs_[8] = {};
  int last_register_ = 0;
  int volume_[4] = {};
  int noise_reg_ = 0x10000;
  int period_[4] = {};
  int count_[4] = {};
  int output_[4] = {};
  int variant_ = 0;
  uint8_t note_table_[4096] = {};
  uint8_t level_table_[16] = {};
  uint8_t stereo_mask_ = 0xFF;
  ssIDirectDevice* device_ = nullptr;
};
