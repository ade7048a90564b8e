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
  // One FM sample: SSG-EG, envelope (every third counter value) and phase.
  void Clock(uint32_t env_counter, int32_t lfo_raw_pm);
  // Signed volume at waveform position `phase` (modulation added), at most
  // 8168 in magnitude.
  int32_t ComputeVolume(uint32_t phase, uint32_t am_offset) const;
  // OPM noise in place of an operator: linear in the attenuation.
  int32_t ComputeNoiseVolume(uint32_t am_offset) const;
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
  // For tests: force the envelope.
  void SetEnvelope(uint32_t state, uint32_t attenuation) {
    state_ = state;
    attenuation_ = uint16_t(attenuation);
  }

 private:
  void ClockKeyState(bool on);
  void ClockSsgEg();
  void ClockEnvelope(uint32_t env_counter);
  void ClockPhase(int32_t lfo_raw_pm);
  // Attenuation after inversion, AM and total level (0-1023).
  uint32_t EffectiveAttenuation(uint32_t am_offset) const;

  uint32_t choffs_ = 0;
  uint32_t opoffs_;
  uint32_t phase_ = 0;
  uint16_t attenuation_ = kMaxAttenuation;
  uint32_t state_ = EG_RELEASE;
  bool inverted_ = false;
  bool key_state_ = false;
  uint8_t keyon_live_ = 0;
  slot_params cache_;
  // The step computed for the last raw PM while pitch modulation is on (the
  // PM value holds for many samples).
  int32_t step_pm_ = 0;
  uint32_t step_for_pm_ = 0;
  const fm_tables& tables_;
  R& regs_;
  fm_engine_base<R>& owner_;
};

// One channel: four operators, feedback history, output.
template <class R>
class fm_voice {
 public:
  fm_voice(fm_engine_base<R>& owner, uint32_t choffs);

  void AssignOperators(fm_slot<R>* op1, fm_slot<R>* op2, fm_slot<R>* op3, fm_slot<R>* op4);
  void Reset();
  bool Prepare();
  void Clock(uint32_t env_counter, int32_t lfo_raw_pm);
  // Adds the channel's sample to the output pair, each operator shifted
  // right by rshift and the sum clamped to -(clipmax + 1)..clipmax.
  void Output(fm_output& out, uint32_t rshift, int32_t clipmax);
  // Bit n of keymask sets (else clears) the live key-on bit of the kind in
  // op(n+1).
  void KeyOnOff(uint32_t keymask, uint32_t kind);

  uint32_t ChannelOffset() const { return choffs_; }
  fm_slot<R>* Op(int n) const { return op_[n]; }
  int16_t FeedbackInput() const { return feedback_in_; }

 private:
  uint32_t choffs_;
  int16_t feedback_[2] = {0, 0};  // older, newer
  int16_t feedback_in_ = 0;       // last output of op1
  fm_slot<R>* op_[4] = {};
  const fm_tables& tables_;
  R& regs_;
  fm_engine_base<R>& owner_;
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
  uint32_t ActiveChannels() const { return active_channels_; }
  uint32_t ModifiedChannels() const { return modified_channels_; }
  uint8_t TotalClocks() const { return total_clocks_; }
  bool TimerRunning(int timer) const { return timer_running_[timer & 1] != 0; }
  void MarkModified(uint32_t mask) { modified_channels_ |= mask; }

  fmx_interface& Interface() { return intf_; }
  R& Regs() { return regs_; }
  const R& Regs() const { return regs_; }
  fm_voice<R>& Voice(uint32_t ch) { return *voices_[ch]; }
  fm_slot<R>& Slot(uint32_t op) { return *slots_[op]; }

 private:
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
  R regs_;
  fm_voice<R>* voices_[CHANNELS] = {};
  fm_slot<R>* slots_[OPERATORS] = {};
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
