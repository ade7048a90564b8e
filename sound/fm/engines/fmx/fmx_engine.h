// fmx four-operator FM engine: the synthesis core shared by the fmx OPM and
// OPN-family chips. It is a template over a register map (fmx_opm_registers.h,
// fmx_opn_registers.h), which holds the register file and everything that
// depends on the chip family; the engine holds the channels, the operators,
// the envelope clock, the status byte and the chip's timer model.
//
// A chip class owns one engine, writes its registers through Write, calls
// Clock once per FM sample (prescale x operator count input clocks) and sums
// the channel outputs it wants with Output. The engine reaches its host only
// through fmx_interface and answers it through fmx_engine_callbacks.
//
// Everything is integer arithmetic on fixed tables; nothing allocates after
// construction. No lock: the chip and its host call from one thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "sound/fm/engines/fmx/fmx_opm_registers.h"
#include "sound/fm/engines/fmx/fmx_opn_registers.h"
#include "sound/fm/engines/fmx/fmx_types.h"

namespace fmx {

template <class R>
class fm_engine_base;

// One operator.
template <class R>
class fm_slot {
 public:
  fm_slot(fm_engine_base<R>& owner, uint32_t opoffs);

  void SetChannelOffset(uint32_t choffs) { choffs_ = choffs; }
  void Reset();
  // Recomputes the cached parameters and clocks the key state; true when
  // the operator is active (not in release at kSilentAttenuation or more).
  bool Prepare();
  // One FM sample: SSG-EG, the envelope when it steps (every third counter
  // value) and the phase.
  void Clock(bool envelope_step, uint32_t env_counter);
  // Under pitch modulation, the phase step for a raw PM value.
  void RefreshPmStep(int32_t lfo_raw_pm);
  // Signed volume at waveform position `phase` (modulation added), at most
  // 8168 in magnitude; 0 past kSilentAttenuation. `am_offset` counts only
  // when the operator's AM is on.
  int32_t ComputeVolume(uint32_t phase, uint32_t am_offset) const {
    return VolumeAt(waveform_, volume_, phase, level_ + (am_offset & am_mask_));
  }
  // The same at the operator's phase plus `modulation`, on the map's
  // waveform and the volume table (for the engine's output loop).
  int32_t Volume(const uint16_t* wave, const uint16_t* volume, uint32_t modulation, uint32_t am_offset) const {
    return VolumeAt(wave, volume, (phase_ >> 10) + modulation, level_ + (am_offset & am_mask_));
  }
  // OPM noise in place of an operator: linear in the attenuation, negative
  // while the noise output is 1.
  int32_t ComputeNoiseVolume(uint32_t am_offset, uint32_t noise) const;
  // Sets or clears the live key-on bit of a kind.
  void KeyOnOff(bool on, uint32_t kind);

  // State, for the channel and tests.
  uint32_t Phase() const { return phase_ >> 10; }
  uint32_t RawPhase() const { return phase_; }
  uint32_t Attenuation() const { return attenuation_; }
  uint32_t State() const { return state_; }
  bool Inverted() const { return inverted_; }
  bool KeyState() const { return key_state_; }
  uint8_t LiveKeyOn() const { return keyon_live_; }
  uint32_t OperatorOffset() const { return opoffs_; }
  uint32_t ChannelOffset() const { return choffs_; }
  const slot_params& Cache() const { return cache_; }
  // For the channels' runs over several samples (fm_voice::Run): whether
  // the clock is only the envelope and the phase (no SSG-EG to run), the
  // clock in those two parts, and the attenuation the output reads at an
  // AM offset, held at kInaudible (what the volume table gives 0 from).
  bool PlainClock() const { return !(R::FAMILY_OPN && ssg_active_); }
  // The phase step of a clock, and the phase set (a run's phase held in a
  // local).
  uint32_t Step() const { return step_; }
  void SetRawPhase(uint32_t phase) { phase_ = phase; }
  // Steps the envelope as Clock would; true when the level may have
  // changed.
  [[gnu::always_inline]] bool ClockEnvelopeOnly(uint32_t env_counter) {
    // Neither a change to look at nor a step due: nothing moves.
    if (!envelope_changed_ && ((env_counter >> 2) & step_mask_)) return false;
    return ClockEnvelopeAndLevel(env_counter);
  }
  // Whether ClockEnvelopeOnly may do more than return false at any of the
  // samples env[0..count) (count at least 1): a change to look at, or a
  // step due at an envelope count in the run.
  bool EnvelopeDueIn(const uint32_t* env, uint32_t count) const {
    if (envelope_changed_) return true;
    const uint32_t first = env[0], last = env[count - 1];
    // The counter wrapped: say yes.
    if (last < first) return true;
    // The counts whose first sample (sub-count 0) lies in the run, and the
    // first of them that the step mask leaves 0.
    const uint32_t from = (first >> 2) + ((first & 3) != 0);
    const uint32_t due = (from + step_mask_) & ~uint32_t(step_mask_);
    return due <= (last >> 2);
  }
  uint32_t HeldAttenuation(uint32_t am_offset) const {
    return std::min((level_ + (am_offset & am_mask_)) * 4, fm_tables::kInaudible);
  }
  // For tests: force the envelope.
  void SetEnvelope(uint32_t state, uint32_t attenuation) {
    state_ = state;
    attenuation_ = uint16_t(attenuation);
    envelope_changed_ = true;
    UpdateLevel();
  }

 private:
  void ClockKeyState(bool on);
  // True when the inversion or the attenuation may have changed.
  bool ClockSsgEg();
  // True when the envelope stepped.
  bool ClockEnvelope(uint32_t env_counter);
  // ClockEnvelope, and the level after a step.
  [[gnu::noinline]] bool ClockEnvelopeAndLevel(uint32_t env_counter);
  // One envelope step at a rate and envelope count (the counter / 4).
  void StepEnvelope(uint32_t rate, uint32_t count);
  // Attenuation after inversion, AM and total level (0-1023).
  uint32_t EffectiveAttenuation(uint32_t am_offset) const;
  // Recomputes level_ after a change of the envelope, the inversion or the
  // total level.
  void UpdateLevel();
  // The volume at a waveform position for an attenuation, through the
  // table of fm_tables::volume (attenuations past 1023 give 0 as 1023 does:
  // the sum passes kInaudible).
  static int32_t VolumeAt(const uint16_t* wave, const uint16_t* volume, uint32_t position, uint32_t attenuation) {
    // Bit 15 of the waveform is the sign: read signed, it gives 0 or -1 for
    // v or -v without a branch.
    const int32_t w = int16_t(wave[position & 0x3FF]);
    const uint32_t x = attenuation * 4 + uint32_t(w & 0x7FFF);
    const int32_t v = volume[x < fm_tables::kInaudible ? x : fm_tables::kInaudible];
    const int32_t sign = w >> 15;
    return (v ^ sign) - sign;
  }

  // What the output reads at every sample: the phase, the attenuation with
  // inversion and total level (kMaxAttenuation when silent, unclamped
  // otherwise), all ones when the operator's AM is on, and the tables.
  uint32_t phase_ = 0;
  uint32_t step_ = 0;  // the cached step, or the step for the PM value now
  uint32_t level_ = kMaxAttenuation;
  uint32_t am_mask_ = 0;
  const uint16_t* waveform_;
  const uint16_t* volume_;
  // Envelope and key state.
  uint16_t attenuation_ = kMaxAttenuation;
  uint8_t ssg_eg_ = 0;       // SSG-EG register (OPN), cached at prepare
  bool ssg_active_ = false;  // SSG-EG on, or an inversion still to end
  uint32_t state_ = EG_RELEASE;
  // The rate of the state and its step mask, refreshed at the envelope's
  // next step after the level, the state or the rates changed.
  bool envelope_changed_ = true;
  uint8_t rate_ = 0;
  uint16_t step_mask_ = 0;
  bool inverted_ = false;
  bool key_state_ = false;
  uint8_t keyon_live_ = 0;
  uint32_t choffs_ = 0;
  uint32_t opoffs_;
  slot_params cache_;
  // Pitch modulation on (the cached step reads 1), and the raw PM value
  // step_ was computed for.
  bool pm_ = false;
  int32_t step_pm_ = 0;
  const fm_tables& tables_;
  R& regs_;
};

// One channel: four operators, feedback history, and the channel registers
// the output reads, cached at prepare.
template <class R>
class fm_voice {
 public:
  fm_voice(fm_engine_base<R>& owner, uint32_t choffs);

  void AssignOperators(fm_slot<R>* op1, fm_slot<R>* op2, fm_slot<R>* op3, fm_slot<R>* op4);
  void Reset();
  bool Prepare();
  // Moves the last output of op1 into the feedback history (each FM sample,
  // before the operators clock).
  void ShiftFeedback() {
    feedback_[0] = feedback_[1];
    feedback_[1] = feedback_in_;
  }
  void RefreshPmSteps(int32_t lfo_raw_pm);
  // Bit n of keymask sets (else clears) the live key-on bit of the kind in
  // op(n+1).
  void KeyOnOff(uint32_t keymask, uint32_t kind);

  // The sample in four steps, each operator's output modulating those after
  // it as the algorithm connects them, on the map's waveform and the volume
  // table with the AM offset of the channel's AMS; `op` is the channel's
  // operator of the step (the engine names it by index).
  // Operator 1 with feedback (its output is the next sample's feedback).
  int32_t ComputeOp1(const fm_slot<R>& op, const uint16_t* wave, const uint16_t* volume, uint32_t am) {
    const int32_t mod = ((feedback_[0] + feedback_[1]) >> feedback_shift_) & feedback_mask_;
    const int32_t op1 = op.Volume(wave, volume, uint32_t(mod), am);
    feedback_in_ = op1;
    return op1;
  }
  int32_t ComputeOp2(const fm_slot<R>& op, const uint16_t* wave, const uint16_t* volume, uint32_t am,
                     int32_t op1) const {
    return op.Volume(wave, volume, uint32_t((op1 & op2_from_op1_) >> 1), am);
  }
  int32_t ComputeOp3(const fm_slot<R>& op, const uint16_t* wave, const uint16_t* volume, uint32_t am, int32_t op1,
                     int32_t op2) const {
    const int32_t in = (op1 & op3_from_[0]) + (op2 & op3_from_[1]);
    return op.Volume(wave, volume, uint32_t(in >> 1), am);
  }
  // Operator 4 (or, kNoise, the OPM noise when on) and the carriers' sum:
  // each operator shifted right by rshift, the sum clamped (kClamp) to
  // -(clipmax + 1)..clipmax after each carrier. Any one operator shifted
  // fits the range (clipmax at least 8168 >> rshift), so that adding 0 for
  // an operator that is no carrier leaves the sum as it is; and where four
  // fit, no sum needs the clamp.
  template <bool kNoise, bool kClamp>
  [[gnu::always_inline]] int32_t ComputeOp4AndSum(const fm_slot<R>& op, const uint16_t* wave, const uint16_t* volume, uint32_t am,
                           uint32_t noise, int32_t op1, int32_t op2, int32_t op3, uint32_t rshift,
                           int32_t clipmax) const {
    int32_t op4;
    if (kNoise && noise_) {
      op4 = op.ComputeNoiseVolume(am, noise);
    } else {
      const int32_t in = (op1 & op4_from_[0]) + (op2 & op4_from_[1]) + (op3 & op4_from_[2]);
      op4 = op.Volume(wave, volume, uint32_t(in >> 1), am);
    }
    int32_t result = op4 >> rshift;
    if constexpr (kClamp) {
      const int32_t clipmin = -clipmax - 1;
      result = std::clamp(result + ((op1 >> rshift) & carrier_mask_[0]), clipmin, clipmax);
      result = std::clamp(result + ((op2 >> rshift) & carrier_mask_[1]), clipmin, clipmax);
      result = std::clamp(result + ((op3 >> rshift) & carrier_mask_[2]), clipmin, clipmax);
    } else {
      result += ((op1 >> rshift) & carrier_mask_[0]) + ((op2 >> rshift) & carrier_mask_[1]) +
                ((op3 >> rshift) & carrier_mask_[2]);
    }
    return result;
  }
  // Whether sums of four operators can pass the clip range.
  static bool NeedsClamp(uint32_t rshift, int32_t clipmax) { return 4 * (kMaxVolume >> rshift) > clipmax; }

  // Runs over several samples of channels whose operators all clock
  // plainly (fm_slot::PlainClock) and that are heard, in two steps, each
  // from the signed volume table (fm_tables) with the levels, phases and
  // feedback in locals from sample to sample (env: the envelope counter of
  // each sample, at most kRunSamples; am: each channel's AM offset).
  static constexpr uint32_t kRunSamples = 256;
  // Operator 1 of N channels over count samples into op1[k][t]: per sample
  // the feedback shift, the envelope step and the phase, the channels side
  // by side, so that their feedback chains overlap.
  template <uint32_t N>
  static void RunOp1(fm_voice* const* voices, const uint32_t* am, const uint32_t* env, uint32_t count,
                     int32_t (*op1)[kRunSamples]);
  // Then the channel's operators 2-4 on algorithm word kAlg with operator
  // 1 from op1[t], and the sum as ComputeOp4AndSum gives it at rshift
  // kShift, added to out[t] on the channel's sides.
  template <uint32_t kAlg, bool kClamp, uint32_t kShift>
  void Run(fm_output* out, const uint32_t* env, const int32_t* op1, uint32_t count, uint32_t am, int32_t clipmax);

  uint32_t ChannelOffset() const { return choffs_; }
  fm_slot<R>* Op(int n) const { return op_[n]; }
  int32_t FeedbackInput() const { return feedback_in_; }
  // From the registers at the last prepare: whether the channel reaches an
  // output at all, the left (or only) and the right output.
  bool Audible() const { return audible_; }
  uint32_t Algorithm() const { return algorithm_; }
  uint32_t Ams() const { return ams_; }
  bool Left() const { return left_; }
  bool Right() const { return right_; }

 private:
  uint32_t choffs_;
  // The feedback: the last output of op1, and the two op1 sees (older,
  // newer). 32 bits each and apart, so that no load of one spans the store
  // of another.
  int32_t feedback_in_ = 0;
  fm_slot<R>* op_[4] = {};
  int32_t feedback_[2] = {0, 0};
  // Cached at prepare: the feedback shift and mask (0 for none), the AMS,
  // the algorithm as masks (all ones or zero) of what modulates operators
  // 2-4 and of the carriers among operators 1-3, the noise in op 4 and the
  // outputs.
  uint8_t feedback_shift_ = 0;
  int32_t feedback_mask_ = 0;
  uint8_t ams_ = 0;
  uint8_t algorithm_ = 0;
  int32_t carrier_mask_[3] = {};
  bool noise_ = false;
  bool audible_ = false;
  bool left_ = false;
  bool right_ = false;
  int32_t op2_from_op1_ = 0;
  int32_t op3_from_[2] = {};
  int32_t op4_from_[3] = {};
  const fm_tables& tables_;
  R& regs_;
};

// The engine over a register map R.
template <class R>
class fm_engine_base : public fmx_engine_callbacks {
 public:
  static constexpr uint32_t CHANNELS = R::CHANNELS;
  static constexpr uint32_t OPERATORS = R::OPERATORS;
  static constexpr uint32_t ALL_CHANNELS = R::ALL_CHANNELS;
  static constexpr uint32_t OUTPUTS = R::OUTPUTS;
  // Prepare at least every this many FM samples.
  static constexpr uint32_t kPrepareInterval = 4096;

  // Stores itself in the interface as its callbacks.
  explicit fm_engine_base(fmx_interface& intf);
  ~fm_engine_base() override;
  fm_engine_base(const fm_engine_base&) = delete;
  fm_engine_base& operator=(const fm_engine_base&) = delete;

  void Reset();
  // Register write: the mode register goes to the host's SyncModeWrite, the
  // rest to the map (key-on registers key the channel); all channels are
  // marked modified.
  void Write(uint16_t reg, uint8_t data);
  // One FM sample for the channels of the mask; returns the envelope
  // counter after the step.
  uint32_t Clock(uint32_t chanmask);
  // Adds the channels of (active AND chanmask) to the output.
  void Output(fm_output& out, uint32_t rshift, int32_t clipmax, uint32_t chanmask);
  // count FM samples into out[0..count), each as Clock(clock_mask) and then
  // Output(out[i], rshift, clipmax, output_mask) into a cleared frame would
  // make it. Between prepares, while the LFO's value holds (the OPN maps:
  // no LFO, or the OPNA's between two steps of its value), only the
  // operators and the feedback change from one sample to the next: there
  // each channel runs over many samples before the next channel, so that
  // the samples' chains of modulation overlap.
  void ClockAndOutput(fm_output* out, uint32_t count, uint32_t clock_mask, uint32_t rshift, int32_t clipmax,
                      uint32_t output_mask);
  // The sample of each channel of (active AND chanmask) that reaches an
  // output, before the pan (Voice(ch).Left(), Right()), each operator
  // shifted right by rshift and the sum clamped to -(clipmax + 1)..clipmax;
  // returns the mask of the channels whose sample it set.
  uint32_t ComputeChannels(int32_t (&sample)[CHANNELS], uint32_t rshift, int32_t clipmax, uint32_t chanmask);

  void TimerExpired(uint32_t timer) override;
  void CheckInterrupts() override;
  void ModeWrite(uint8_t data) override;

  // Status byte: bit 0 timer A, bit 1 timer B; chips use higher bits.
  uint8_t Status() const { return status_; }
  void SetResetStatus(uint8_t set, uint8_t reset) { status_ = uint8_t((status_ | set) & ~reset); }
  void SetStatus(uint8_t status) { status_ = status; }
  uint8_t IrqMask() const { return irq_mask_; }
  void SetIrqMask(uint8_t mask) { irq_mask_ = mask; }
  bool IrqState() const { return irq_state_ != 0; }
  uint32_t ClockPrescale() const { return prescale_; }
  void SetClockPrescale(uint32_t prescale) { prescale_ = uint8_t(prescale); }

  uint32_t EnvCounter() const { return env_counter_; }
  // The envelope counter one FM sample after `counter`: its sub-count runs
  // 0, 1, 2.
  static uint32_t NextEnvCounter(uint32_t counter) {
    ++counter;
    return (counter & 3) == 3 ? counter + 1 : counter;
  }
  uint32_t ActiveChannels() const { return active_channels_; }
  uint32_t ModifiedChannels() const { return modified_channels_; }
  uint8_t TotalClocks() const { return total_clocks_; }
  bool TimerRunning(int timer) const { return timer_running_[timer & 1] != 0; }
  void MarkModified(uint32_t mask) { modified_channels_ |= mask; }

  fmx_interface& Interface() { return intf_; }
  R& Regs() { return regs_; }
  const R& Regs() const { return regs_; }
  fm_voice<R>& Voice(uint32_t ch) { return voices_[ch]; }
  fm_slot<R>& Slot(uint32_t op) { return slots_[op]; }

 private:
  // Operators 1-3 of each channel, and its AM offset.
  struct Ops {
    uint32_t am[CHANNELS];
    int32_t op1[CHANNELS], op2[CHANNELS], op3[CHANNELS];
  };
  // Operators 1-3 of the channels of (active AND chanmask) into ops: op1 of
  // every one (the feedback), ops 2-3 of those that reach an output, whose
  // mask it returns.
  uint32_t ComputeOps(Ops& ops, uint32_t chanmask);
  // Operator 4 and the sums of the heard channels: f(ch, sample).
  template <bool kClamp, class F>
  void ComputeSums(const Ops& ops, uint32_t heard, uint32_t rshift, int32_t clipmax, F&& f);
  // Operator n (0-3) of channel ch.
  fm_slot<R>& ChannelSlot(uint32_t ch, uint32_t n) { return slots_[R::ChannelOperator(ch, n)]; }
  // The operators of the channels of the mask, one FM sample.
  template <bool kEnvelopeStep>
  void ClockOperators(uint32_t chanmask);
  // The samples of ClockAndOutput after the first of a run without
  // prepares: the engine's counters for count samples, then each channel
  // over all of them (env: the envelope counter of each sample).
  void ClockAndOutputQuiet(fm_output* out, uint32_t count, uint32_t clock_mask, uint32_t rshift, int32_t clipmax,
                           uint32_t output_mask);
  // A channel whose operators all clock plainly and that is heard, at
  // rshift 0 or 1, after its operator 1 (fm_voice::RunOp1, fm_voice::Run),
  // and any other channel, operator by operator.
  void RunVoice(fm_voice<R>& v, fm_output* out, const uint32_t* env, const int32_t* op1, uint32_t count,
                uint32_t rshift, int32_t clipmax, bool clamp);
  template <bool kClock, int kOps, bool kClamp>
  void RunChannel(uint32_t ch, fm_output* out, const uint32_t* env, uint32_t count, uint32_t rshift,
                  int32_t clipmax);
  void StartTimer(uint32_t timer);

  fmx_interface& intf_;
  uint32_t env_counter_ = 0;
  uint8_t status_ = 0;
  uint8_t prescale_ = R::DEFAULT_PRESCALE;
  uint8_t irq_mask_ = 3;
  uint8_t irq_state_ = 0;
  uint8_t timer_running_[2] = {0, 0};
  uint8_t total_clocks_ = 0;
  uint32_t active_channels_ = ALL_CHANNELS;
  uint32_t modified_channels_ = ALL_CHANNELS;
  uint32_t prepare_count_ = 0;
  // The AM offset of this sample at each AMS.
  uint32_t am_[4] = {};
  const uint16_t* volume_;
  // The raw PM value and the channels the operators' steps were last
  // refreshed for; stale after a prepare.
  int32_t pm_value_ = 0;
  uint32_t pm_channels_ = 0;
  bool pm_stale_ = true;
  R regs_;
  // The operators and channels in place (the channels point at their
  // operators), built after the register map they read.
  std::array<fm_slot<R>, OPERATORS> slots_;
  std::array<fm_voice<R>, CHANNELS> voices_;
};

using opm_engine = fm_engine_base<opm_registers>;
using opn_engine = fm_engine_base<opn_registers_base<0>>;
using opna_engine = fm_engine_base<opn_registers_base<1>>;


// The template bodies are compiled once, in fmx_engine.cpp, for the three maps.
extern template class fm_slot<opm_registers>;
extern template class fm_slot<opn_registers_base<0>>;
extern template class fm_slot<opn_registers_base<1>>;
extern template class fm_voice<opm_registers>;
extern template class fm_voice<opn_registers_base<0>>;
extern template class fm_voice<opn_registers_base<1>>;
extern template class fm_engine_base<opm_registers>;
extern template class fm_engine_base<opn_registers_base<0>>;
extern template class fm_engine_base<opn_registers_base<1>>;
}  // namespace fmx
