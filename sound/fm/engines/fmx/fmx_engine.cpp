// The fmx FM engine: operators, channels, envelope clock, timers and the
// interrupt state, compiled for the OPM, OPN and OPNA register maps.
#include "sound/fm/engines/fmx/fmx_engine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fmx {

namespace {

// f(integral_constant<uint32_t, i>) for i = 0 .. n - 1: the channel loops of
// the output, where each channel's operators sit at a fixed place.
template <uint32_t N, class F>
inline void for_each_index(F&& f) {
  [&]<uint32_t... I>(std::integer_sequence<uint32_t, I...>) {
    (f(std::integral_constant<uint32_t, I>()), ...);
  }(std::make_integer_sequence<uint32_t, N>());
}

}  // namespace

// ---- operator -----------------------------------------------------------------

template <class R>
fm_slot<R>::fm_slot(fm_engine_base<R>& owner, uint32_t opoffs)
    : waveform_(owner.Regs().Waveform()),
      volume_(tables().volume),
      opoffs_(opoffs),
      tables_(tables()),
      regs_(owner.Regs()) {}

template <class R>
void fm_slot<R>::Reset() {
  phase_ = 0;
  attenuation_ = kMaxAttenuation;
  state_ = EG_RELEASE;
  inverted_ = false;
  ssg_active_ = false;
  key_state_ = false;
  keyon_live_ = 0;
  envelope_changed_ = true;
  UpdateLevel();
}

template <class R>
void fm_slot<R>::UpdateLevel() {
  if (attenuation_ > kSilentAttenuation) {
    level_ = kMaxAttenuation;
    return;
  }
  uint32_t a = attenuation_;
  if (R::FAMILY_OPN && inverted_) a = (0x200 - a) & 0x3FF;
  level_ = a + cache_.total_level;
}

template <class R>
void fm_slot<R>::KeyOnOff(bool on, uint32_t kind) {
  const uint8_t bit = uint8_t(1u << kind);
  keyon_live_ = on ? uint8_t(keyon_live_ | bit) : uint8_t(keyon_live_ & ~bit);
}

template <class R>
bool fm_slot<R>::Prepare() {
  regs_.CacheOperatorData(choffs_, opoffs_, cache_);
  pm_ = cache_.phase_step == 1;
  if (pm_) {
    step_pm_ = 0;
    step_ = regs_.ComputePhaseStep(choffs_, opoffs_, cache_, 0);
  } else {
    step_ = cache_.phase_step;
  }
  am_mask_ = regs_.AmEnable(opoffs_) ? ~0u : 0u;
  ssg_eg_ = uint8_t(regs_.SsgEg(opoffs_));
  ClockKeyState(keyon_live_ != 0);
  // A CSM key-on lasts until the next prepare.
  keyon_live_ &= uint8_t(~(1u << KEYON_CSM));
  ssg_active_ = R::FAMILY_OPN && ((ssg_eg_ & 0x08) || inverted_);
  envelope_changed_ = true;
  UpdateLevel();
  return !(state_ == EG_RELEASE && attenuation_ >= kSilentAttenuation);
}

template <class R>
void fm_slot<R>::ClockKeyState(bool on) {
  if (on == key_state_) return;
  key_state_ = on;
  if (on) {
    if (state_ == EG_ATTACK) return;
    state_ = EG_ATTACK;
    if constexpr (R::FAMILY_OPN) inverted_ = (ssg_eg_ & 0x0C) == 0x0C;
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
bool fm_slot<R>::ClockSsgEg() {
  const uint32_t ssg = ssg_eg_;
  if (!(ssg & 0x08)) {
    // Off: an inversion left from before ends, and with it the clocking.
    const bool was_inverted = inverted_;
    inverted_ = false;
    ssg_active_ = false;
    return was_inverted;
  }
  if (!(attenuation_ & 0x200)) return false;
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
  envelope_changed_ = true;
  return true;
}

namespace {

// A rate steps the attenuation when the envelope count (the counter / 4),
// shifted left by a quarter of the rate, has its low 11 bits clear: when
// the count AND this mask is 0.
constexpr std::array<uint16_t, 64> make_step_masks() {
  std::array<uint16_t, 64> m{};
  for (uint32_t rate = 0; rate < 64; ++rate) m[rate] = uint16_t(rate >> 2 >= 11 ? 0 : 0x7FF >> (rate >> 2));
  return m;
}
constexpr std::array<uint16_t, 64> kStepMask = make_step_masks();

}  // namespace

template <class R>
inline bool fm_slot<R>::ClockEnvelope(uint32_t env_counter) {
  // The state moves on from attack at 0 and from decay at the sustain
  // level: looked at again only after the level, the state or the rates
  // changed, as nothing else moves it.
  if (envelope_changed_) {
    if (state_ <= EG_DECAY) {
      if (state_ == EG_ATTACK && attenuation_ == 0) state_ = EG_DECAY;
      if (state_ == EG_DECAY && attenuation_ >= cache_.sustain_level) state_ = EG_SUSTAIN;
    }
    rate_ = cache_.eg_rate[state_];
    step_mask_ = kStepMask[rate_];
    envelope_changed_ = false;
  }
  if ((env_counter >> 2) & step_mask_) return false;
  StepEnvelope(rate_, env_counter >> 2);
  return true;
}

template <class R>
bool fm_slot<R>::ClockEnvelopeAndLevel(uint32_t env_counter) {
  if (!ClockEnvelope(env_counter)) return false;
  UpdateLevel();
  return true;
}

template <class R>
void fm_slot<R>::StepEnvelope(uint32_t rate, uint32_t count) {
  envelope_changed_ = true;
  // Which of the rate's eight increments: three bits of the shifted count.
  const uint32_t shift = rate >> 2;
  const uint32_t n = ((count << shift) >> std::max(shift, 11u)) & 7;
  const uint32_t increment = (tables_.increments[rate] >> (4 * n)) & 0xF;
  if (state_ == EG_ATTACK) {
    // The attack falls towards 0 by 1/16 of the distance per step (plus
    // one); rates 62 and 63 start at 0 and never step.
    if (rate < 62) attenuation_ = uint16_t(attenuation_ + ((int32_t(~attenuation_) * int32_t(increment)) >> 4));
    return;
  }
  uint32_t att = attenuation_;
  if (R::FAMILY_OPN && (ssg_eg_ & 0x08)) {
    // SSG-EG runs four times as fast and stops at the half-way mark.
    if (att < 0x200) att += 4 * increment;
  } else {
    att += increment;
  }
  attenuation_ = uint16_t(std::min(att, kMaxAttenuation));
}

template <class R>
void fm_slot<R>::RefreshPmStep(int32_t lfo_raw_pm) {
  if (!pm_ || lfo_raw_pm == step_pm_) return;
  step_pm_ = lfo_raw_pm;
  step_ = regs_.ComputePhaseStep(choffs_, opoffs_, cache_, lfo_raw_pm);
}

template <class R>
inline void fm_slot<R>::Clock(bool envelope_step, uint32_t env_counter) {
  bool changed = false;
  if constexpr (R::FAMILY_OPN)
    if (ssg_active_) changed = ClockSsgEg();
  if (envelope_step) changed |= ClockEnvelope(env_counter);
  phase_ += step_;
  if (changed) UpdateLevel();
}

template <class R>
uint32_t fm_slot<R>::EffectiveAttenuation(uint32_t am_offset) const {
  uint32_t a = attenuation_;
  if (R::FAMILY_OPN && inverted_) a = (0x200 - a) & 0x3FF;
  a += am_offset & am_mask_;
  a += cache_.total_level;
  return std::min(a, kMaxAttenuation);
}

template <class R>
int32_t fm_slot<R>::ComputeNoiseVolume(uint32_t am_offset, uint32_t noise) const {
  const uint32_t a = EffectiveAttenuation(am_offset);
  const int32_t n = a < 1024 ? int32_t(1023 - a) * 2 : 0;
  return noise ? -n : n;
}

// ---- channel ------------------------------------------------------------------

namespace {

// Operator n's output (bit n - 1) in the sum an algorithm word's source
// code names (fmx_types.h).
constexpr uint8_t kSourceOperators[8] = {0, 1, 2, 4, 0, 1 | 2, 1 | 4, 2 | 4};

}  // namespace

template <class R>
fm_voice<R>::fm_voice(fm_engine_base<R>& owner, uint32_t choffs)
    : choffs_(choffs), tables_(tables()), regs_(owner.Regs()) {}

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

  const uint32_t fb = regs_.Feedback(choffs_);
  feedback_shift_ = uint8_t(fb ? 10 - fb : 0);
  feedback_mask_ = fb ? -1 : 0;
  ams_ = uint8_t(regs_.Ams(choffs_));
  noise_ = R::HAS_NOISE && choffs_ == 7 && regs_.NoiseEnable();
  audible_ = regs_.OutputAny(choffs_);
  left_ = regs_.Output0(choffs_);
  right_ = R::OUTPUTS > 1 && regs_.Output1(choffs_);
  algorithm_ = uint8_t(regs_.Algorithm(choffs_));
  const uint32_t alg = tables_.algorithms[algorithm_];
  const uint32_t op3_source = kSourceOperators[(alg >> 1) & 7];
  const uint32_t op4_source = kSourceOperators[(alg >> 4) & 7];
  const auto mask = [](uint32_t source, uint32_t op) { return ((source >> op) & 1) ? -1 : 0; };
  op2_from_op1_ = mask(alg, 0);
  op3_from_[0] = mask(op3_source, 0);
  op3_from_[1] = mask(op3_source, 1);
  op4_from_[0] = mask(op4_source, 0);
  op4_from_[1] = mask(op4_source, 1);
  op4_from_[2] = mask(op4_source, 2);
  for (uint32_t n = 0; n < 3; ++n) carrier_mask_[n] = mask(alg >> 7, n);
  return active;
}

template <class R>
template <uint32_t N>
void fm_voice<R>::RunOp1(fm_voice* const* voices, const uint32_t* am, const uint32_t* env, uint32_t count,
                         int32_t (*op1)[kRunSamples]) {
  const uint16_t* wave = tables().wave_index;
  const int16_t* volume = tables().signed_volume;
  uint32_t phase[N], step[N], att[N], shift[N];
  int32_t older[N], newer[N], last[N], mask[N];
  for (uint32_t k = 0; k < N; ++k) {
    const fm_voice& v = *voices[k];
    const fm_slot<R>& s = *v.op_[0];
    phase[k] = s.RawPhase();
    step[k] = s.Step();
    att[k] = s.HeldAttenuation(am[k]);
    shift[k] = v.feedback_shift_;
    mask[k] = v.feedback_mask_;
    older[k] = v.feedback_[0];
    newer[k] = v.feedback_[1];
    last[k] = v.feedback_in_;
  }
  // Without an envelope step in the run the loop looks at no envelope.
  const auto run = [&]<bool kEnvelope>() {
    for (uint32_t t = 0; t < count; ++t) {
      const uint32_t e = env[t];
      if (kEnvelope && (e & 3) == 0) {
        for_each_index<N>([&](auto k) {
          if (voices[k]->op_[0]->ClockEnvelopeOnly(e)) att[k] = voices[k]->op_[0]->HeldAttenuation(am[k]);
        });
      }
      for_each_index<N>([&](auto k) {
        older[k] = newer[k];
        newer[k] = last[k];
        phase[k] += step[k];
        const uint32_t position = (phase[k] >> 10) + uint32_t(((older[k] + newer[k]) >> shift[k]) & mask[k]);
        last[k] = volume[att[k] + wave[position & 0x3FF]];
        op1[k][t] = last[k];
      });
    }
  };
  bool envelope = false;
  for (uint32_t k = 0; k < N; ++k) envelope |= voices[k]->op_[0]->EnvelopeDueIn(env, count);
  if (envelope)
    run.template operator()<true>();
  else
    run.template operator()<false>();
  for (uint32_t k = 0; k < N; ++k) {
    fm_voice& v = *voices[k];
    v.op_[0]->SetRawPhase(phase[k]);
    v.feedback_[0] = older[k];
    v.feedback_[1] = newer[k];
    v.feedback_in_ = last[k];
  }
}

template <class R>
template <uint32_t kAlg, bool kClamp, uint32_t kShift>
void fm_voice<R>::Run(fm_output* out, const uint32_t* env, const int32_t* op1, uint32_t count, uint32_t am,
                      int32_t clipmax) {
  constexpr uint32_t rshift = kShift;
  // The algorithm word (fmx_types.h) as what modulates what.
  constexpr uint32_t kOp3Source = kSourceOperators[(kAlg >> 1) & 7];
  constexpr uint32_t kOp4Source = kSourceOperators[(kAlg >> 4) & 7];
  constexpr bool kOp2FromOp1 = kAlg & 1;
  fm_slot<R>& s2 = *op_[1];
  fm_slot<R>& s3 = *op_[2];
  fm_slot<R>& s4 = *op_[3];
  uint32_t att2 = s2.HeldAttenuation(am), att3 = s3.HeldAttenuation(am), att4 = s4.HeldAttenuation(am);
  // The phases and their steps held in locals.
  uint32_t p2 = s2.RawPhase(), p3 = s3.RawPhase(), p4 = s4.RawPhase();
  const uint32_t d2 = s2.Step(), d3 = s3.Step(), d4 = s4.Step();
  // The sides as masks.
  const int32_t left = left_ ? -1 : 0, right = R::OUTPUTS > 1 && right_ ? -1 : 0;
  // The signed volume at a waveform position for a held attenuation.
  const uint16_t* wave = tables_.wave_index;
  const int16_t* volume = tables_.signed_volume;
  const auto op = [wave, volume](uint32_t position, uint32_t held) -> int32_t {
    return volume[held + wave[position & 0x3FF]];
  };
  // Without an envelope step in the run the loop looks at no envelope.
  const auto run = [&]<bool kEnvelope>() {
    for (uint32_t t = 0; t < count; ++t) {
      const uint32_t e = env[t];
      if (kEnvelope && (e & 3) == 0) {
        if (s2.ClockEnvelopeOnly(e)) att2 = s2.HeldAttenuation(am);
        if (s3.ClockEnvelopeOnly(e)) att3 = s3.HeldAttenuation(am);
        if (s4.ClockEnvelopeOnly(e)) att4 = s4.HeldAttenuation(am);
      }
      p2 += d2, p3 += d3, p4 += d4;
      const int32_t o1 = op1[t];
      const int32_t o2 = op((p2 >> 10) + uint32_t((kOp2FromOp1 ? o1 : 0) >> 1), att2);
      const int32_t in3 = ((kOp3Source & 1) ? o1 : 0) + ((kOp3Source & 2) ? o2 : 0);
      const int32_t o3 = op((p3 >> 10) + uint32_t(in3 >> 1), att3);
      const int32_t in4 = ((kOp4Source & 1) ? o1 : 0) + ((kOp4Source & 2) ? o2 : 0) + ((kOp4Source & 4) ? o3 : 0);
      const int32_t o4 = op((p4 >> 10) + uint32_t(in4 >> 1), att4);
      int32_t sum = o4 >> rshift;
      const auto add = [&](int32_t v) {
        sum = kClamp ? std::clamp(sum + (v >> rshift), -clipmax - 1, clipmax) : sum + (v >> rshift);
      };
      if constexpr ((kAlg >> 7) & 1) add(o1);
      if constexpr ((kAlg >> 8) & 1) add(o2);
      if constexpr ((kAlg >> 9) & 1) add(o3);
      if constexpr (R::OUTPUTS == 1) {
        // A heard channel of a one-output map is on that output.
        out[t].data[0] += sum;
      } else {
        out[t].data[0] += sum & left;
        out[t].data[1] += sum & right;
      }
    }
  };
  if (s2.EnvelopeDueIn(env, count) || s3.EnvelopeDueIn(env, count) || s4.EnvelopeDueIn(env, count))
    run.template operator()<true>();
  else
    run.template operator()<false>();
  s2.SetRawPhase(p2), s3.SetRawPhase(p3), s4.SetRawPhase(p4);
}

template <class R>
void fm_voice<R>::RefreshPmSteps(int32_t lfo_raw_pm) {
  for (fm_slot<R>* op : op_) op->RefreshPmStep(lfo_raw_pm);
}

// ---- engine -------------------------------------------------------------------

namespace {

// The operators and channels of an engine, built in place.
template <class R, size_t... Op>
std::array<fm_slot<R>, sizeof...(Op)> make_slots(fm_engine_base<R>& engine, std::index_sequence<Op...>) {
  return {fm_slot<R>(engine, R::OperatorOffset(Op))...};
}

template <class R, size_t... Ch>
std::array<fm_voice<R>, sizeof...(Ch)> make_voices(fm_engine_base<R>& engine, std::index_sequence<Ch...>) {
  return {fm_voice<R>(engine, R::ChannelOffset(Ch))...};
}

}  // namespace

template <class R>
fm_engine_base<R>::fm_engine_base(fmx_interface& intf)
    : intf_(intf),
      volume_(tables().volume),
      slots_(make_slots(*this, std::make_index_sequence<OPERATORS>())),
      voices_(make_voices(*this, std::make_index_sequence<CHANNELS>())) {
  intf_.SetEngine(this);
  for (uint32_t ch = 0; ch < CHANNELS; ++ch)
    voices_[ch].AssignOperators(&slots_[R::ChannelOperator(ch, 0)], &slots_[R::ChannelOperator(ch, 1)],
                                &slots_[R::ChannelOperator(ch, 2)], &slots_[R::ChannelOperator(ch, 3)]);
}

template <class R>
fm_engine_base<R>::~fm_engine_base() {
  if (intf_.GetEngine() == this) intf_.SetEngine(nullptr);
}

template <class R>
void fm_engine_base<R>::Reset() {
  status_ = 0;
  intf_.SyncCheckInterrupts();
  regs_.Reset();
  intf_.SyncModeWrite(0);
  for (auto& v : voices_) v.Reset();
  for (auto& s : slots_) s.Reset();
}

template <class R>
void fm_engine_base<R>::Write(uint16_t reg, uint8_t data) {
  if (reg == R::REG_MODE) {
    intf_.SyncModeWrite(data);
    return;
  }
  modified_channels_ = ALL_CHANNELS;
  uint32_t channel = 0, keymask = 0;
  if (regs_.Write(reg, data, channel, keymask)) voices_[channel].KeyOnOff(keymask, KEYON_NORMAL);
}

template <class R>
template <bool kEnvelopeStep>
void fm_engine_base<R>::ClockOperators(uint32_t chanmask) {
  if (chanmask == ALL_CHANNELS) {
    for (fm_slot<R>& op : slots_) op.Clock(kEnvelopeStep, env_counter_);
    return;
  }
  for (uint32_t ch = 0; ch < CHANNELS; ++ch)
    if ((chanmask >> ch) & 1)
      for (int n = 0; n < 4; ++n) voices_[ch].Op(n)->Clock(kEnvelopeStep, env_counter_);
}

template <class R>
uint32_t fm_engine_base<R>::Clock(uint32_t chanmask) {
  ++total_clocks_;

  if (modified_channels_ != 0 || prepare_count_++ >= kPrepareInterval) {
    uint32_t active = 0;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch)
      if ((chanmask >> ch) & 1)
        if (voices_[ch].Prepare()) active |= 1u << ch;
    active_channels_ = active;
    modified_channels_ = 0;
    prepare_count_ = 0;
    pm_stale_ = true;
  }

  env_counter_ = NextEnvCounter(env_counter_);

  const int32_t lfo_raw_pm = regs_.ClockNoiseAndLfo();
  for (uint32_t ams = 0; ams < 4; ++ams) am_[ams] = R::AmOffset(regs_.LfoAm(), ams);
  // The steps of the operators under pitch modulation follow the PM value,
  // which holds for many samples.
  if (lfo_raw_pm != pm_value_ || chanmask != pm_channels_ || pm_stale_) {
    for (uint32_t ch = 0; ch < CHANNELS; ++ch)
      if ((chanmask >> ch) & 1) voices_[ch].RefreshPmSteps(lfo_raw_pm);
    pm_value_ = lfo_raw_pm;
    pm_channels_ = chanmask;
    pm_stale_ = false;
  }

  for (uint32_t ch = 0; ch < CHANNELS; ++ch)
    if ((chanmask >> ch) & 1) voices_[ch].ShiftFeedback();
  // The envelopes step at every third counter value.
  if ((env_counter_ & 3) == 0)
    ClockOperators<true>(chanmask);
  else
    ClockOperators<false>(chanmask);

  return env_counter_;
}

template <class R>
uint32_t fm_engine_base<R>::ComputeOps(Ops& ops, uint32_t chanmask) {
  chanmask &= active_channels_;
  const uint16_t* wave = regs_.Waveform();
  const uint16_t* volume = volume_;
  // Operator by operator across the channels: within a channel each
  // operator waits for the one before it, across channels nothing waits.
  uint32_t heard = 0;
  for_each_index<CHANNELS>([&](auto ch) {
    if (!(chanmask & (1u << ch))) return;
    fm_voice<R>& v = voices_[ch];
    ops.am[ch] = am_[v.Ams()];
    // Operator 1 runs for the feedback even when the channel is not heard.
    ops.op1[ch] = v.ComputeOp1(ChannelSlot(ch, 0), wave, volume, ops.am[ch]);
    if (v.Audible()) heard |= 1u << ch;
  });
  for_each_index<CHANNELS>([&](auto ch) {
    if (heard & (1u << ch))
      ops.op2[ch] = voices_[ch].ComputeOp2(ChannelSlot(ch, 1), wave, volume, ops.am[ch], ops.op1[ch]);
  });
  for_each_index<CHANNELS>([&](auto ch) {
    if (heard & (1u << ch))
      ops.op3[ch] = voices_[ch].ComputeOp3(ChannelSlot(ch, 2), wave, volume, ops.am[ch], ops.op1[ch], ops.op2[ch]);
  });
  return heard;
}

template <class R>
template <bool kClamp, class F>
void fm_engine_base<R>::ComputeSums(const Ops& ops, uint32_t heard, uint32_t rshift, int32_t clipmax, F&& f) {
  const uint16_t* wave = regs_.Waveform();
  const uint32_t noise = regs_.NoiseOutput();
  for_each_index<CHANNELS>([&](auto ch) {
    if (!(heard & (1u << ch))) return;
    // Only the OPM's channel 7 carries the noise.
    constexpr bool kNoise = R::HAS_NOISE && ch == 7;
    f(ch, voices_[ch].template ComputeOp4AndSum<kNoise, kClamp>(ChannelSlot(ch, 3), wave, volume_, ops.am[ch], noise,
                                                               ops.op1[ch], ops.op2[ch], ops.op3[ch], rshift,
                                                               clipmax));
  });
}

template <class R>
uint32_t fm_engine_base<R>::ComputeChannels(int32_t (&sample)[CHANNELS], uint32_t rshift, int32_t clipmax,
                                            uint32_t chanmask) {
  Ops ops;
  const uint32_t heard = ComputeOps(ops, chanmask);
  const auto store = [&sample](uint32_t ch, int32_t v) { sample[ch] = v; };
  if (fm_voice<R>::NeedsClamp(rshift, clipmax))
    ComputeSums<true>(ops, heard, rshift, clipmax, store);
  else
    ComputeSums<false>(ops, heard, rshift, clipmax, store);
  return heard;
}

template <class R>
void fm_engine_base<R>::Output(fm_output& out, uint32_t rshift, int32_t clipmax, uint32_t chanmask) {
  Ops ops;
  const uint32_t heard = ComputeOps(ops, chanmask);
  const auto add = [&](uint32_t ch, int32_t sample) {
    if (voices_[ch].Left()) out.data[0] += sample;
    if (R::OUTPUTS > 1 && voices_[ch].Right()) out.data[1] += sample;
  };
  if (fm_voice<R>::NeedsClamp(rshift, clipmax))
    ComputeSums<true>(ops, heard, rshift, clipmax, add);
  else
    ComputeSums<false>(ops, heard, rshift, clipmax, add);
}

template <class R>
void fm_engine_base<R>::ClockAndOutput(fm_output* out, uint32_t count, uint32_t clock_mask, uint32_t rshift,
                                       int32_t clipmax, uint32_t output_mask) {
  for (uint32_t i = 0; i < count;) {
    // The first sample of a run: a prepare may fall on it.
    Clock(clock_mask);
    out[i].Clear();
    Output(out[i], rshift, clipmax, output_mask);
    ++i;
    // The OPM's LFO and noise move at every sample; the OPNA's LFO, when
    // on, keeps its value over the steps below its sub-count's limit.
    if constexpr (R::FAMILY_OPN) {
      // The samples before the next prepare (every kPrepareInterval + 1)
      // and the next change of the LFO.
      const uint32_t quiet = prepare_count_ < kPrepareInterval ? kPrepareInterval - prepare_count_ : 0;
      const uint32_t n = std::min({count - i, quiet, regs_.LfoHolds()});
      if (n == 0) continue;
      ClockAndOutputQuiet(out + i, n, clock_mask, rshift, clipmax, output_mask);
      i += n;
    }
  }
}

template <class R>
void fm_engine_base<R>::ClockAndOutputQuiet(fm_output* out, uint32_t count, uint32_t clock_mask, uint32_t rshift,
                                            int32_t clipmax, uint32_t output_mask) {
  constexpr uint32_t kChunk = fm_voice<R>::kRunSamples;
  uint32_t env[kChunk];
  // Operator 1 of the channels that run whole (fm_voice::Run).
  int32_t op1[CHANNELS][kChunk];
  const bool clamp = fm_voice<R>::NeedsClamp(rshift, clipmax);
  const uint32_t computed = output_mask & active_channels_;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, kChunk);
    fm_output* frames = out + done;
    // What Clock does besides the operators: nothing else moves here (no
    // prepare falls due, the LFO's value holds and with it the AM offsets
    // and PM steps).
    for (uint32_t t = 0; t < n; ++t) {
      env_counter_ = NextEnvCounter(env_counter_);
      env[t] = env_counter_;
      frames[t].Clear();
    }
    total_clocks_ = uint8_t(total_clocks_ + n);
    prepare_count_ += n;
    if constexpr (R::FAMILY_OPN) regs_.AdvanceLfo(n);
    // The channels whose operators all clock plainly and that are heard,
    // at rshift 0 or 1: operator 1 of all of them first, their feedback
    // chains side by side, then each over the rest of its operators. Any
    // other channel operator by operator.
    fm_voice<R>* whole[CHANNELS];
    uint32_t whole_am[CHANNELS];
    uint32_t whole_count = 0;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch) {
      fm_voice<R>& v = voices_[ch];
      const bool clock = (clock_mask >> ch) & 1;
      const uint32_t ops = !((computed >> ch) & 1) ? 0 : v.Audible() ? 2 : 1;
      if (clock && ops == 2 && rshift <= 1 && v.Op(0)->PlainClock() && v.Op(1)->PlainClock() && v.Op(2)->PlainClock() &&
          v.Op(3)->PlainClock()) {
        whole_am[whole_count] = am_[v.Ams()];
        whole[whole_count++] = &v;
      } else if (clock) {
        if (ops == 2)
          clamp ? RunChannel<true, 2, true>(ch, frames, env, n, rshift, clipmax)
                : RunChannel<true, 2, false>(ch, frames, env, n, rshift, clipmax);
        else if (ops == 1)
          RunChannel<true, 1, false>(ch, frames, env, n, rshift, clipmax);
        else
          RunChannel<true, 0, false>(ch, frames, env, n, rshift, clipmax);
      } else if (ops == 2) {
        clamp ? RunChannel<false, 2, true>(ch, frames, env, n, rshift, clipmax)
              : RunChannel<false, 2, false>(ch, frames, env, n, rshift, clipmax);
      } else if (ops == 1) {
        RunChannel<false, 1, false>(ch, frames, env, n, rshift, clipmax);
      }
    }
    if (whole_count > 0) {
      [&]<uint32_t... K>(std::integer_sequence<uint32_t, K...>) {
        ((whole_count == K + 1 ? fm_voice<R>::template RunOp1<K + 1>(whole, whole_am, env, n, op1) : void()), ...);
      }(std::make_integer_sequence<uint32_t, CHANNELS>());
      for (uint32_t k = 0; k < whole_count; ++k)
        RunVoice(*whole[k], frames, env, op1[k], n, rshift, clipmax, clamp);
    }
    done += n;
  }
}

template <class R>
void fm_engine_base<R>::RunVoice(fm_voice<R>& v, fm_output* out, const uint32_t* env, const int32_t* op1,
                                 uint32_t count, uint32_t rshift, int32_t clipmax, bool clamp) {
  const uint32_t am = am_[v.Ams()];
  // The channel's algorithm word and the shift as constants: one loop for
  // each.
  const auto run = [&]<uint32_t kShift>() {
    [&]<uint32_t... A>(std::integer_sequence<uint32_t, A...>) {
      ((v.Algorithm() == A ? (clamp ? v.template Run<kAlgorithmWords[A], true, kShift>(out, env, op1, count, am, clipmax)
                                    : v.template Run<kAlgorithmWords[A], false, kShift>(out, env, op1, count, am, clipmax))
                           : void()),
       ...);
    }(std::make_integer_sequence<uint32_t, 8>());
  };
  if (rshift == 0)
    run.template operator()<0>();
  else
    run.template operator()<1>();
}

template <class R>
template <bool kClock, int kOps, bool kClamp>
void fm_engine_base<R>::RunChannel(uint32_t ch, fm_output* out, const uint32_t* env, uint32_t count,
                                   uint32_t rshift, int32_t clipmax) {
  fm_voice<R>& v = voices_[ch];
  fm_slot<R>& op1 = *v.Op(0);
  fm_slot<R>& op2 = *v.Op(1);
  fm_slot<R>& op3 = *v.Op(2);
  fm_slot<R>& op4 = *v.Op(3);
  const uint16_t* wave = regs_.Waveform();
  const uint16_t* volume = volume_;
  const uint32_t am = am_[v.Ams()];
  const bool left = v.Left();
  const bool right = OUTPUTS > 1 && v.Right();
  for (uint32_t t = 0; t < count; ++t) {
    if constexpr (kClock) {
      v.ShiftFeedback();
      const uint32_t e = env[t];
      const bool step = (e & 3) == 0;
      op1.Clock(step, e);
      op2.Clock(step, e);
      op3.Clock(step, e);
      op4.Clock(step, e);
    }
    if constexpr (kOps >= 1) {
      const int32_t s1 = v.ComputeOp1(op1, wave, volume, am);
      if constexpr (kOps == 2) {
        const int32_t s2 = v.ComputeOp2(op2, wave, volume, am, s1);
        const int32_t s3 = v.ComputeOp3(op3, wave, volume, am, s1, s2);
        const int32_t sum =
            v.template ComputeOp4AndSum<false, kClamp>(op4, wave, volume, am, 0, s1, s2, s3, rshift, clipmax);
        if (left) out[t].data[0] += sum;
        if (OUTPUTS > 1 && right) out[t].data[1] += sum;
      }
    }
  }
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
        voices_[2].KeyOnOff(0xF, KEYON_CSM);
      } else {
        for (auto& v : voices_) v.KeyOnOff(0xF, KEYON_CSM);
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
