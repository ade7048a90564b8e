// fmsyn four-operator FM core shared by the fmsyn OPM and OPN engines: the
// operator, the four-operator voice, the per-chip shared parameters, the
// process-wide lookup tables and the timer register model.
//
// Fixed point:
//   ratio        chip sample rate / output rate x 128 (7 fraction bits),
//                which paces the envelopes
//   multiplier   MUL x DT2 x chip sample rate / output rate x 128, with 9
//                more fraction bits (kMulExtraBits): the phase step keeps
//                the pitch exact where the 7-bit ratio alone would be up
//                to a few tenths of a percent off (0.8 % at 1.5 MHz)
//   phase        32-bit counter, bits 19-28 index the 1024-entry sine table
//   attenuation  log-to-linear index in 1/512 octave steps, bit 0 the sign;
//                one envelope level (8 index steps) is 1/64 octave, about
//                0.094 dB; levels 0 (loudest) to 1023
//   output       signed, at most 8192 in magnitude per operator
// Everything is integer arithmetic at the host's output rate, one sample
// per call.
#pragma once

#include <algorithm>
#include <cstdint>

namespace FM {

// Operator type: tables and LFO depths differ between the two families.
enum OpType : uint8_t { kTypeN = 0, kTypeM = 1 };

constexpr int kLogTableSize = 8192;
constexpr int kSineSize = 1024;
constexpr int kLfoEntries = 256;
constexpr int kRatioBits = 7;
constexpr int kMulExtraBits = 9;

// Decay level register (D1L / SL, 4 bits) to the decay level end: 3 dB
// steps, 15 is the bottom.
constexpr uint32_t kSLTable[16] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 124};
// Feedback register value (3 bits) to the feedback shift (31: none).
constexpr uint32_t kFBTable[8] = {31, 7, 6, 5, 4, 3, 2, 1};
// FM volume from half-decibel steps (16384 = unity; above 20 counts as 20,
// -192 and below silence).
int VolumeFromHalfDb(int half_db);

// Process-wide tables, built once by the first voice constructed.
extern int32_t cltable[kLogTableSize];       // log-to-linear
extern uint32_t sinetable[kSineSize];        // sine as a log index
extern int32_t kftable[64];                  // key fraction 2^(i / 768)
extern int32_t pmtable[2][8][kLfoEntries];   // LFO pitch [type][depth][j]
extern int32_t amtable[2][4][kLfoEntries];   // LFO amplitude [type][depth][j]
void BuildTables();

// Shared state of one chip: clock ratio, LFO values and the multiplier table.
class ChipParams {
 public:
  ChipParams();
  // Rebuilds the multiplier table when the ratio changes. `exact` is the
  // unrounded chip sample rate / output rate that the multipliers take (0:
  // ratio / 128).
  void SetRatio(uint32_t ratio, double exact = 0);
  uint32_t GetRatio() const { return ratio_; }
  uint32_t GetMulValue(unsigned dt2, unsigned mul) const { return multable_[dt2][mul]; }
  void SetAML(uint32_t l) { aml_ = l & (kLfoEntries - 1); }
  void SetPML(uint32_t l) { pml_ = l & (kLfoEntries - 1); }
  void SetPMV(int32_t v) { pmv_ = v; }
  uint32_t GetAML() const { return aml_; }
  uint32_t GetPML() const { return pml_; }
  int32_t GetPMV() const { return pmv_; }

 private:
  uint32_t ratio_ = 0;
  double exact_ = 0;
  uint32_t aml_ = 0;
  uint32_t pml_ = 0;
  int32_t pmv_ = 0;
  OpType optype_ = kTypeN;
  uint32_t multable_[4][16] = {};  // kRatioBits + kMulExtraBits fraction bits
};

// One operator: phase generator, envelope generator and the sine/log output.
class Slot {
 public:
  enum EGPhase : uint8_t { kNext = 0, kAttack, kDecay, kSustain, kRelease, kOff, kSsgHold };

  Slot();
  void SetChip(ChipParams* chip) { chip_ = chip; }
  void SetType(OpType type) { type_ = type; }

  void Reset();
  // Recomputes the parameter-dependent values when a parameter changed.
  void ApplyParameters();

  // Output of one sample (the envelope steps first).
  int Calc(int input);
  int CalcFeedback(int shift);
  int CalcLfo(int input);
  int CalcFeedbackLfo(int shift);
  int CalcNoise(uint32_t noise);
  int Out() const { return out_; }
  void ClearOutputs() { out_ = out2_ = 0; }

  void KeyOn();
  void KeyOff();
  void KeyOnCsm();
  void KeyOffCsm();
  bool IsOn() const { return eg_phase_ != kOff; }

  // Pitch: F-number with block (14 bits) for the OPN family; dp and the
  // block/note code directly for the OPM.
  void SetFrequency(uint32_t fnum_block);
  void SetKeyCodeValues(uint32_t dp, uint32_t bn);
  void SetDetune(uint32_t row) { detune_ = 32 * (row & 7); param_changed_ = true; }
  void SetDetune2(uint32_t dt2) { detune2_ = dt2 & 3; param_changed_ = true; }
  void SetMultiple(uint32_t mul) { multiple_ = mul & 15; param_changed_ = true; }
  // Sets both the TL and its latch (the value taken at key-on).
  void SetTL(uint32_t tl, bool csm);
  void SetKS(uint32_t ks) { ks_ = ks & 3; param_changed_ = true; }
  void SetAR(uint32_t ar) { ar_ = ar; param_changed_ = true; }
  void SetDR(uint32_t dr) { dr_ = dr; param_changed_ = true; }
  void SetSR(uint32_t sr) { sr_ = sr; param_changed_ = true; }
  void SetSL(uint32_t sl) { sl_ = sl; param_changed_ = true; }
  void SetRR(uint32_t rr) { rr_ = rr; param_changed_ = true; }
  void SetSSGEC(uint32_t type) { ssg_type_ = type; param_changed_ = true; }
  void SetAMON(bool on) { amon_ = on; param_changed_ = true; }
  void SetMS(uint32_t ms) { ms_ = ms; param_changed_ = true; }
  void SetMute(bool mute) { mute_ = mute; param_changed_ = true; }
  void MarkChanged() { param_changed_ = true; }

  // State, for the voice and for tests.
  uint32_t MS() const { return ms_; }
  bool AMON() const { return amon_; }
  OpType Type() const { return type_; }
  EGPhase Phase() const { return eg_phase_; }
  int EGLevel() const { return eg_level_; }
  int EGOut() const { return eg_out_; }
  uint32_t PhaseStep() const { return pg_diff_; }
  uint32_t TL() const { return tl_; }
  bool KeyIsOn() const { return keyon_; }
  bool CsmKeyIsOn() const { return csm_keyon_; }

 private:
  static constexpr uint32_t kSsgOn = 0x08;
  static constexpr uint32_t kSsgInverted = 0x10;

  void StepEnvelope();
  void EnterPhase(EGPhase phase);
  void SsgRepeat();
  void StartAttack();
  void SetEGRate(uint32_t rate);
  void UpdateEnvelopeOutput();
  uint32_t RateFor(uint32_t value) const;
  bool SsgOn() const { return (ssg_type_ & kSsgOn) != 0; }
  void StepEG() {
    eg_count_ -= eg_count_diff_;
    if (eg_count_ <= 0) StepEnvelope();
  }

  ChipParams* chip_ = nullptr;
  int out_ = 0, out2_ = 0;
  int in2_ = 0;
  uint32_t dp_ = 0;
  uint32_t detune_ = 0;
  uint32_t detune2_ = 0;
  uint32_t multiple_ = 0;
  uint32_t pg_count_ = 0;
  uint32_t pg_diff_ = 0;
  uint32_t pg_diff_lfo_ = 0;
  OpType type_ = kTypeN;
  uint32_t bn_ = 0;

  int eg_level_ = 0;
  int eg_level_on_next_phase_ = 0;
  int eg_count_ = 0;
  int eg_count_diff_ = 0;
  int eg_out_ = 0;
  int tl_out_ = 0;
  int eg_rate_ = 0;
  int eg_curve_count_ = 0;
  int ssg_offset_ = 0;
  int ssg_vector_ = 0;
  uint32_t ksr_ = 0;
  EGPhase eg_phase_ = kOff;

  const int32_t* ams_ = nullptr;
  uint32_t ms_ = 0;
  uint32_t tl_ = 0;
  uint32_t tl_latch_ = 0;
  uint32_t ar_ = 0, dr_ = 0, sr_ = 0, sl_ = 0, rr_ = 0;
  uint32_t ks_ = 0;
  uint32_t ssg_type_ = 0;

  bool keyon_ = false;
  bool csm_keyon_ = false;
  bool amon_ = false;
  bool param_changed_ = true;
  bool mute_ = false;
};

// One four-operator channel with its connection algorithm and feedback.
class Voice4 {
 public:
  Voice4();
  void SetChip(ChipParams* chip);
  void SetType(OpType type);

  void SetAlgorithm(uint32_t algorithm);
  // Shift from the feedback table (31: none).
  void SetFeedback(uint32_t shift) { fb_ = shift; }
  void SetFrequency(uint32_t fnum_block);
  void SetKeyCode(uint32_t kc, uint32_t kf);
  // Bit n keys operator n + 1 on, a clear bit keys it off.
  void SetKeyMask(uint32_t mask);
  void KeyOnCsm(uint32_t mask);
  void KeyOffCsm(uint32_t mask);
  void Mute(bool mute);
  // Every operator unmuted, its parameters to be recomputed.
  void Unmute();
  // Bit 0: some operator sounds; bit 1: the channel uses the LFO.
  int ApplyParameters();
  void Reset();

  int Calc();
  // Adds `frames` samples to out, as that many calls of Calc would.
  void Render(int* out, int frames);
  int CalcLfo();
  int CalcNoise(uint32_t noise);
  int CalcLfoNoise(uint32_t noise);

  Slot op[4];

 private:
  template <bool kLfo, uint32_t kAlgo>
  int CalcStep();
  template <bool kLfo>
  int CalcAlgorithm();
  template <uint32_t kAlgo>
  void RenderAlgorithm(int* out, int frames);
  template <bool kLfo>
  int CalcNoiseVoice(uint32_t noise);

  uint32_t fb_ = 31;
  int buf_[4] = {};
  int* in_[3] = {};
  int* out_[3] = {};
  const int32_t* pms_ = nullptr;
  uint32_t algo_ = 0;
  ChipParams* chip_ = nullptr;
};

// Adds `frames` stereo frames of the pan groups' sums: each side is its own
// group plus the group of both, held to [-limit, limit - 1] and scaled by
// volume / 16384.
inline void AddPanGroups(int32_t* out, const int* left_only, const int* right_only, const int* both, int frames,
                         int limit, int64_t volume) {
  for (int i = 0; i < frames; ++i) {
    const int left = std::clamp(left_only[i] + both[i], -limit, limit - 1);
    const int right = std::clamp(right_only[i] + both[i], -limit, limit - 1);
    out[2 * i] += int32_t((left * volume) >> 14);
    out[2 * i + 1] += int32_t((right * volume) >> 14);
  }
}

// Timer register model of the OPM and OPN chips. The running timers and the
// interrupts of the chip classes are ssFMTimer's; the engines keep these
// registers for the CSM key-on and do not count.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void RaiseStatus(uint32_t bits) = 0;
  virtual void ClearStatus(uint32_t bits) = 0;
  virtual void OnTimerAOverflow() = 0;

  void SetTimerClock(uint32_t clock);
  void WriteTimerA(uint32_t reg, uint32_t data);
  void WriteTimerB(uint32_t data);
  void WriteTimerControl(uint32_t data);
  void ResetTimers();
  uint8_t TimerControl() const { return regtc_; }
  int32_t TimerAPeriod() const { return timera_; }
  int32_t TimerBPeriod() const { return timerb_; }

 protected:
  uint8_t status_ = 0;
  uint8_t regtc_ = 0;
  uint8_t regta_[2] = {};
  int32_t timera_ = 0, timera_count_ = 0;
  int32_t timerb_ = 0, timerb_count_ = 0;
  int32_t timer_step_ = 0;
};

}  // namespace FM
