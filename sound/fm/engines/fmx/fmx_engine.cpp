// The fmx FM engine: operators, channels, envelope clock, timers and the
// interrupt state, compiled for the OPM, OPN and OPNA register maps.
#include "sound/fm/engines/fmx/fmx_engine.h"

#include <algorithm>

namespace fmx {

// ---- operator -----------------------------------------------------------------

template <class R>
fm_slot<R>::fm_slot(fm_engine_base<R>& owner, uint32_t opoffs)
    : opoffs_(opoffs), tables_(tables()), regs_(owner.Regs()), owner_(owner) {}

template <class R>
void fm_slot<R>::Reset() {
  phase_ = 0;
  attenuation_ = kMaxAttenuation;
  state_ = EG_RELEASE;
  inverted_ = false;
  key_state_ = false;
  keyon_live_ = 0;
}

template <class R>
void fm_slot<R>::KeyOnOff(bool on, uint32_t kind) {
  const uint8_t bit = uint8_t(1u << kind);
  keyon_live_ = on ? uint8_t(keyon_live_ | bit) : uint8_t(keyon_live_ & ~bit);
}

template <class R>
bool fm_slot<R>::Prepare() {
  regs_.CacheOperatorData(choffs_, opoffs_, cache_);
  if (cache_.phase_step == 1) {
    step_pm_ = 0;
    step_for_pm_ = regs_.ComputePhaseStep(choffs_, opoffs_, cache_, 0);
  }
  ClockKeyState(keyon_live_ != 0);
  // A CSM key-on lasts until the next prepare.
  keyon_live_ &= uint8_t(~(1u << KEYON_CSM));
  return !(state_ == EG_RELEASE && attenuation_ >= kSilentAttenuation);
}

template <class R>
void fm_slot<R>::ClockKeyState(bool on) {
  if (on == key_state_) return;
  key_state_ = on;
  if (on) {
    if (state_ == EG_ATTACK) return;
    state_ = EG_ATTACK;
    if constexpr (R::FAMILY_OPN) {
      const uint32_t ssg = regs_.SsgEg(opoffs_);
      inverted_ = (ssg & 0x0C) == 0x0C;
    }
    phase_ = 0;
    if (cache_.eg_rate[EG_ATTACK] >= 62) attenuation_ = 0;
  } else if (state_ < EG_RELEASE) {
    state_ = EG_RELEASE;
    if constexpr (R::FAMILY_OPN) {
      if (inverted_) {
        attenuation_ = uint16_t((0x200 - attenuation_) & 0x3FF);
        inverted_ = false;
      }
    }
  }
}

template <class R>
void fm_slot<R>::ClockSsgEg() {
  const uint32_t ssg = regs_.SsgEg(opoffs_);
  if (!(ssg & 0x08)) {
    inverted_ = false;
    return;
  }
  if (!(attenuation_ & 0x200)) return;
  const uint32_t mode = ssg & 7;
  if (mode & 1) {
    // Hold: keep the end level of the first cycle.
    inverted_ = ((mode >> 2) ^ (mode >> 1)) & 1;
    if (state_ != EG_ATTACK) attenuation_ = inverted_ ? 0x200 : 0x3FF;
  } else {
    // Repeat: alternate (mode bit 1) flips the direction each cycle.
    inverted_ ^= (mode >> 1) & 1;
    if (state_ == EG_DECAY || state_ == EG_SUSTAIN) {
      state_ = EG_ATTACK;
      if (cache_.eg_rate[EG_ATTACK] >= 62) attenuation_ = 0;
    }
    if (!(mode & 2)) phase_ = 0;
  }
  if (state_ == EG_RELEASE) attenuation_ = 0x3FF;
}

template <class R>
void fm_slot<R>::ClockEnvelope(uint32_t env_counter) {
  if (state_ == EG_ATTACK && attenuation_ == 0) state_ = EG_DECAY;
  if (state_ == EG_DECAY && attenuation_ >= cache_.sustain_level) state_ = EG_SUSTAIN;

  const uint32_t rate = cache_.eg_rate[state_];
  const uint32_t shift = rate >> 2;
  const uint32_t counter = (env_counter >> 2) << shift;
  if (counter & 0x7FF) return;
  const uint32_t n = (counter >> std::max(shift, 11u)) & 7;
  const uint32_t increment = (tables_.increments[rate] >> (4 * n)) & 0xF;

  if (state_ == EG_ATTACK) {
    // The attack falls towards 0 by 1/16 of the distance per step (plus
    // one); rates 62 and 63 start at 0 and never step.
    if (rate < 62) attenuation_ = uint16_t(attenuation_ + ((int32_t(~attenuation_) * int32_t(increment)) >> 4));
    return;
  }
  uint32_t att = attenuation_;
  if (R::FAMILY_OPN && (regs_.SsgEg(opoffs_) & 0x08)) {
    // SSG-EG runs four times as fast and stops at the half-way mark.
    if (att < 0x200) att += 4 * increment;
  } else {
    att += increment;
  }
  attenuation_ = uint16_t(std::min(att, kMaxAttenuation));
}

template <class R>
void fm_slot<R>::ClockPhase(int32_t lfo_raw_pm) {
  uint32_t step = cache_.phase_step;
  if (step == 1) {
    if (lfo_raw_pm != step_pm_) {
      step_pm_ = lfo_raw_pm;
      step_for_pm_ = regs_.ComputePhaseStep(choffs_, opoffs_, cache_, lfo_raw_pm);
    }
    step = step_for_pm_;
  }
  phase_ += step;
}

template <class R>
void fm_slot<R>::Clock(uint32_t env_counter, int32_t lfo_raw_pm) {
  if constexpr (R::FAMILY_OPN) ClockSsgEg();
  if ((env_counter & 3) == 0) ClockEnvelope(env_counter);
  ClockPhase(lfo_raw_pm);
}

template <class R>
uint32_t fm_slot<R>::EffectiveAttenuation(uint32_t am_offset) const {
  uint32_t a = attenuation_;
  if (R::FAMILY_OPN && inverted_) a = (0x200 - a) & 0x3FF;
  if (regs_.AmEnable(opoffs_)) a += am_offset;
  a += cache_.total_level;
  return std::min(a, kMaxAttenuation);
}

template <class R>
inline int32_t fm_slot<R>::ComputeVolume(uint32_t phase, uint32_t am_offset) const {
  if (attenuation_ > kSilentAttenuation) return 0;
  const uint32_t a = EffectiveAttenuation(am_offset);
  const uint16_t w = cache_.waveform[phase & 0x3FF];
  const uint32_t x = a * 4 + (w & 0x7FFF);
  const uint32_t v = uint32_t(tables_.power[x & 0xFF]) >> (x >> 8);
  return (w & 0x8000) ? -int32_t(v) : int32_t(v);
}

template <class R>
int32_t fm_slot<R>::ComputeNoiseVolume(uint32_t am_offset) const {
  const uint32_t a = EffectiveAttenuation(am_offset);
  const int32_t n = a < 1024 ? int32_t(1023 - a) * 2 : 0;
  return regs_.NoiseOutput() ? -n : n;
}

// ---- channel ------------------------------------------------------------------

template <class R>
fm_voice<R>::fm_voice(fm_engine_base<R>& owner, uint32_t choffs)
    : choffs_(choffs), tables_(tables()), regs_(owner.Regs()), owner_(owner) {}

template <class R>
void fm_voice<R>::AssignOperators(fm_slot<R>* op1, fm_slot<R>* op2, fm_slot<R>* op3, fm_slot<R>* op4) {
  op_[0] = op1, op_[1] = op2, op_[2] = op3, op_[3] = op4;
  for (fm_slot<R>* op : op_) op->SetChannelOffset(choffs_);
}

template <class R>
void fm_voice<R>::Reset() {
  feedback_[0] = feedback_[1] = 0;
  feedback_in_ = 0;
}

template <class R>
void fm_voice<R>::KeyOnOff(uint32_t keymask, uint32_t kind) {
  for (int n = 0; n < 4; ++n) op_[n]->KeyOnOff((keymask >> n) & 1, kind);
}

template <class R>
bool fm_voice<R>::Prepare() {
  bool active = false;
  for (fm_slot<R>* op : op_) active |= op->Prepare();
  return active;
}

template <class R>
void fm_voice<R>::Clock(uint32_t env_counter, int32_t lfo_raw_pm) {
  feedback_[0] = feedback_[1];
  feedback_[1] = feedback_in_;
  for (fm_slot<R>* op : op_) op->Clock(env_counter, lfo_raw_pm);
}

template <class R>
void fm_voice<R>::Output(fm_output& out, uint32_t rshift, int32_t clipmax) {
  const uint32_t am = regs_.LfoAmOffset(choffs_);

  const uint32_t fb = regs_.Feedback(choffs_);
  const int32_t mod = fb ? (int32_t(feedback_[0]) + feedback_[1]) >> (10 - fb) : 0;
  const int32_t op1 = op_[0]->ComputeVolume(op_[0]->Phase() + uint32_t(mod), am);
  feedback_in_ = int16_t(op1);

  if (!regs_.OutputAny(choffs_)) return;

  const uint32_t alg = tables_.algorithms[regs_.Algorithm(choffs_)];
  int32_t values[8];
  values[0] = 0;
  values[1] = op1;
  values[2] = op_[1]->ComputeVolume(op_[1]->Phase() + uint32_t(values[alg & 1] >> 1), am);
  values[5] = values[1] + values[2];
  values[3] = op_[2]->ComputeVolume(op_[2]->Phase() + uint32_t(values[(alg >> 1) & 7] >> 1), am);
  values[6] = values[1] + values[3];
  values[7] = values[2] + values[3];
  int32_t op4;
  if (R::HAS_NOISE && choffs_ == 7 && regs_.NoiseEnable())
    op4 = op_[3]->ComputeNoiseVolume(am);
  else
    op4 = op_[3]->ComputeVolume(op_[3]->Phase() + uint32_t(values[(alg >> 4) & 7] >> 1), am);

  int32_t result = op4 >> rshift;
  const int32_t clipmin = -clipmax - 1;
  for (int n = 0; n < 3; ++n)
    if (alg & (0x80u << n)) result = std::clamp(result + (values[n + 1] >> rshift), clipmin, clipmax);

  if (R::OUTPUTS == 1) {
    out.data[0] += result;
    return;
  }
  if (regs_.Output0(choffs_)) out.data[0] += result;
  if (regs_.Output1(choffs_)) out.data[1] += result;
}

// ---- engine -------------------------------------------------------------------

template <class R>
fm_engine_base<R>::fm_engine_base(fmx_interface& intf) : intf_(intf) {
  intf_.SetEngine(this);
  for (uint32_t op = 0; op < OPERATORS; ++op) slots_[op] = new fm_slot<R>(*this, R::OperatorOffset(op));
  for (uint32_t ch = 0; ch < CHANNELS; ++ch) {
    voices_[ch] = new fm_voice<R>(*this, R::ChannelOffset(ch));
    voices_[ch]->AssignOperators(slots_[R::ChannelOperator(ch, 0)], slots_[R::ChannelOperator(ch, 1)],
                                 slots_[R::ChannelOperator(ch, 2)], slots_[R::ChannelOperator(ch, 3)]);
  }
}

template <class R>
fm_engine_base<R>::~fm_engine_base() {
  if (intf_.GetEngine() == this) intf_.SetEngine(nullptr);
  for (auto* v : voices_) delete v;
  for (auto* s : slots_) delete s;
}

template <class R>
void fm_engine_base<R>::Reset() {
  status_ = 0;
  intf_.SyncCheckInterrupts();
  regs_.Reset();
  intf_.SyncModeWrite(0);
  for (auto* v : voices_) v->Reset();
  for (auto* s : slots_) s->Reset();
}

template <class R>
void fm_engine_base<R>::Write(uint16_t reg, uint8_t data) {
  if (reg == R::REG_MODE) {
    intf_.SyncModeWrite(data);
    return;
  }
  modified_channels_ = ALL_CHANNELS;
  uint32_t channel = 0, keymask = 0;
  if (regs_.Write(reg, data, channel, keymask)) voices_[channel]->KeyOnOff(keymask, KEYON_NORMAL);
}

template <class R>
uint32_t fm_engine_base<R>::Clock(uint32_t chanmask) {
  ++total_clocks_;

  if (modified_channels_ != 0 || prepare_count_++ >= kPrepareInterval) {
    uint32_t active = 0;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch)
      if ((chanmask >> ch) & 1)
        if (voices_[ch]->Prepare()) active |= 1u << ch;
    active_channels_ = active;
    modified_channels_ = 0;
    prepare_count_ = 0;
  }

  // The envelope sub-count runs 0, 1, 2.
  ++env_counter_;
  if ((env_counter_ & 3) == 3) ++env_counter_;

  const int32_t lfo_raw_pm = regs_.ClockNoiseAndLfo();

  for (uint32_t ch = 0; ch < CHANNELS; ++ch)
    if ((chanmask >> ch) & 1) voices_[ch]->Clock(env_counter_, lfo_raw_pm);

  return env_counter_;
}

template <class R>
void fm_engine_base<R>::Output(fm_output& out, uint32_t rshift, int32_t clipmax, uint32_t chanmask) {
  chanmask &= active_channels_;
  for (uint32_t ch = 0; ch < CHANNELS; ++ch)
    if ((chanmask >> ch) & 1) voices_[ch]->Output(out, rshift, clipmax);
}

template <class R>
void fm_engine_base<R>::StartTimer(uint32_t timer) {
  const uint32_t scale = OPERATORS * prescale_;
  if (timer == 0)
    intf_.SetTimer(0, int32_t((1024 - regs_.TimerA()) * scale));
  else
    intf_.SetTimer(1, int32_t(16 * (256 - regs_.TimerB()) * scale));
  timer_running_[timer] = 1;
}

template <class R>
void fm_engine_base<R>::ModeWrite(uint8_t data) {
  modified_channels_ = ALL_CHANNELS;
  uint32_t channel = 0, keymask = 0;
  regs_.Write(R::REG_MODE, data, channel, keymask);

  status_ &= 0x7F;
  if (data & 0x10) status_ &= uint8_t(~1);
  if (data & 0x20) status_ &= uint8_t(~2);
  intf_.SyncCheckInterrupts();

  const uint32_t scale = OPERATORS * prescale_;
  if (data & 0x02) {
    if (!timer_running_[1]) {
      // Timer B counts in steps of 16 FM samples from the current sub-step.
      intf_.SetTimer(1, int32_t((16 * (256 - regs_.TimerB()) - (total_clocks_ & 15)) * scale));
      timer_running_[1] = 1;
    }
  } else {
    intf_.SetTimer(1, -1);
    timer_running_[1] = 0;
  }
  if (data & 0x01) {
    if (!timer_running_[0]) {
      intf_.SetTimer(0, int32_t((1024 - regs_.TimerA()) * scale));
      timer_running_[0] = 1;
    }
  } else {
    intf_.SetTimer(0, -1);
    timer_running_[0] = 0;
  }
}

template <class R>
void fm_engine_base<R>::TimerExpired(uint32_t timer) {
  const uint8_t mode = regs_.Mode();
  if (timer == 0) {
    if (mode & 0x04) {
      status_ = uint8_t((status_ & 0x7E) | 1);
      intf_.SyncCheckInterrupts();
    }
    // CSM: timer A keys on every channel (OPM) or the third channel (OPN).
    if (regs_.Csm()) {
      if constexpr (R::FAMILY_OPN) {
        voices_[2]->KeyOnOff(0xF, KEYON_CSM);
      } else {
        for (auto* v : voices_) v->KeyOnOff(0xF, KEYON_CSM);
      }
      modified_channels_ = ALL_CHANNELS;
    }
  } else {
    if (mode & 0x08) {
      status_ = uint8_t((status_ & 0x7D) | 2);
      intf_.SyncCheckInterrupts();
    }
  }
  timer &= 1;
  timer_running_[timer] = 0;
  StartTimer(timer);
}

template <class R>
void fm_engine_base<R>::CheckInterrupts() {
  const uint8_t state = (status_ & irq_mask_) != 0;
  if (state == irq_state_) return;
  irq_state_ = state;
  intf_.UpdateIrq(state != 0);
}

template class fm_slot<opm_registers>;
template class fm_slot<opn_registers_base<0>>;
template class fm_slot<opn_registers_base<1>>;
template class fm_voice<opm_registers>;
template class fm_voice<opn_registers_base<0>>;
template class fm_voice<opn_registers_base<1>>;
template class fm_engine_base<opm_registers>;
template class fm_engine_base<opn_registers_base<0>>;
template class fm_engine_base<opn_registers_base<1>>;

}  // namespace fmx
