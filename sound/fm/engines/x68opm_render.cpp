// x68opm engine: the OPM-rate steps (timers, paced writes, envelopes) and
// the per-frame LFO, operators and mix.
#include <algorithm>

#include "sound/fm/engines/x68opm_engine.h"

namespace x68opm {
namespace {

// Next state when the level reaches the state's target, and when it
// reaches the maximum.
constexpr int kNextOnTarget[kEnvStates] = {kDecay, kSustain, kSustainMax, kSustainMax, kReleaseMax,
                                           kReleaseMax};
constexpr int kNextOnMax[kEnvStates] = {kAttack, kSustainMax, kSustainMax, kSustainMax,
                                        kReleaseMax, kReleaseMax};

// The callback runs only when status leaves zero: an overflow of one timer while the other's bit
// is still set adds its bit without a second call. The bit is stored first.
void set_status(x68opm_engine& e, int bit) {
  const int was = e.status;
  e.status |= bit;
  if (was == 0 && e.irq) e.irq(e.irq_context);
}

void step_timers(x68opm_engine& e) {
  // A counter already past a count lowered meanwhile restarts as well.
  if (e.control & 1) {
    if (++e.ta_counter >= e.ta_count) {
      e.ta_counter = 0;
      if (e.control & 4) set_status(e, 1);
    }
  }
  if (e.control & 2) {
    if (++e.tb_counter >= e.tb_count) {
      e.tb_counter = 0;
      if (e.control & 8) set_status(e, 2);
    }
  }
}

// pace_counter is a budget in 4096ths of a write. With a pace_decrement of 2048 it goes from 0 to
// -2048 (one write, back up to 2048), then to 0, so one write runs every second step. An empty
// queue still uses up its turn, so idle time saves up no burst.
void run_paced_write(x68opm_engine& e) {
  e.pace_counter -= e.pace_decrement;
  while (e.pace_counter < 0) {
    e.pace_counter += 4096;
    if (e.pending.load() == 0) continue;
    const QueuedWrite w = e.queue[e.read_index];
    e.read_index = (e.read_index + 1) & (kQueueSize - 1);
    e.pending.fetch_sub(1);
    execute_write(e, w.reg, w.data);
  }
}

// Steps count in eighths of a level unit and fraction keeps the rest: a step of 3 gives 3, 6, then
// 9, which moves the level by one and leaves 1.
void step_envelope(Operator& op) {
  const int t = op.cur.step + op.fraction;
  op.fraction = t & 7;
  if (op.state == kAttack) {
    // ~level is -(level + 1), so the attack slows down as the level nears 0. The step of 128 that
    // rate_at sets for the fastest rates makes t >> 3 equal 16; the level then becomes -1 and the
    // attack ends at once.
    op.level += (~op.level * (t >> 3)) >> 4;
    if (op.level <= 0) {
      op.level = 0;
      load_state(op, op.d1l_target == 0 ? kSustain : kDecay);
    }
    return;
  }
  op.level += t >> 3;
  if ((op.level >> 4) >= 63) {
    op.level = kEnvMax;
    load_state(op, kNextOnMax[op.state]);
  } else if ((op.level >> 4) == op.cur.target) {
    // A target of 64, as update_env_rates gives sustain and release, cannot match here because 63
    // is caught above; such a rate runs on to the maximum.
    load_state(op, kNextOnTarget[op.state]);
  }
}

void step_envelopes(x68opm_engine& e) {
  const uint32_t counter = ++e.env_counter;
  for (Channel& c : e.ch)
    for (Operator& op : c.op)
      if ((counter & op.cur.mask) == op.cur.match) step_envelope(op);
}

void step_lfo(x68opm_engine& e) {
  const Tables& t = tables();
  if (e.lfo_running) {
    e.lfo_acc += e.lfo_step;
    while (e.lfo_acc >= e.lfo_period) {
      e.lfo_acc -= e.lfo_period;
      // lfo_sub counts sixteenths of a phase step: an increment of 24 moves the phase by 1 and
      // keeps 8, then moves it by 2.
      e.lfo_sub += e.lfo_increment;
      if (e.lfo_wave == 3)
        e.lfo_phase = int(next_random(e) >> 23);
      else
        e.lfo_phase = (e.lfo_phase + (e.lfo_sub >> 4) * (e.lfo_wave == 2 ? 2 : 1)) & (kLfoPhases - 1);
      e.lfo_sub &= 15;
    }
  }
  const int pm = t.lfo_pm[e.lfo_wave][e.lfo_phase];
  const int am = t.lfo_am[e.lfo_wave][e.lfo_phase];
  for (Channel& c : e.ch) {
    const int v = pm * e.pmd * c.pms_mult;
    const int m = (std::abs(v) >> 12) << c.pms_shift;
    c.pm = v < 0 ? -m : m;
    c.am = c.ams ? (((am * e.amd) >> 7) << (c.ams - 1)) & 0x7FFFFFFF : 0;
  }
}

inline int amp_index(const Operator& op, const Channel& c) {
  return std::max(kAmpLow, op.tl_value - op.level - (c.am & op.ams_enable));
}

inline void advance_phase(const x68opm_engine& e, Operator& op, int pm) {
  // The step is cached, so code that changes note_index, dt1_value or mul_factor must set
  // step_dirty, as update_detune does.
  if (op.step_dirty || op.cached_pm != pm) {
    const int index = std::clamp(op.note_index + pm, 0, kPhaseTableSize - 1);
    op.phase_step = uint32_t(((e.phase_table[index] + op.dt1_value) * op.mul_factor) >> 7);
    op.cached_pm = pm;
    op.step_dirty = false;
  }
  op.phase += op.phase_step;
}

int32_t noise_output(x68opm_engine& e, const Operator& op, const Channel& c) {
  e.noise_count -= e.noise_step;
  // One addition is enough, because set_noise keeps noise_period at or above noise_step.
  if (e.noise_count < 1) {
    e.noise_sign = (next_random(e) & 0x80000000u) ? -1 : 1;
    e.noise_count += e.noise_period;
  }
  return e.noise_sign * (tables().noise_amp[amp_index(op, c) - kAmpLow] << 12);
}

// One channel's four operators in the order M1, C1, M2, C2; every
// connection feeds forward.
void render_channel(x68opm_engine& e, Channel& c, bool noise) {
  const Tables& t = tables();
  c.sink[1] = c.sink[2] = c.sink[3] = c.sink[kOut] = 0;
  for (int s = 0; s < kSlots; ++s) {
    Operator& op = c.op[s];
    advance_phase(e, op, c.pm);
    const int32_t input = s == kM1 ? op.feedback : c.sink[s];
    int32_t out;
    if (s == kC2 && noise)
      out = noise_output(e, op, c);
    else
      out = t.sine[((uint32_t(input) + op.phase) >> 10) & (kSineSize - 1)] *
            t.amp[amp_index(op, c) - kAmpLow];
    if (s == kM1) {
      op.feedback = ((out + op.last_out) & c.fb_mask) >> c.fb_shift;
      op.last_out = out;
    }
    for (int8_t target : c.target[s]) {
      if (target < 0) break;
      c.sink[target] += out;
    }
  }
}

inline int16_t finish_side(int32_t sum, int volume) {
  int32_t v = (sum >> 5) & ~0x1F;
  v = int32_t((int64_t(v) * volume) >> 8);
  // The engine's output is inverted.
  return int16_t(std::clamp(-(v >> 5), -32767, 32767));
}

}  // namespace

uint32_t next_random(x68opm_engine& e) {
  // The LFO's random wave and the noise share this seed and use its high bits; the lowest bit
  // merely alternates.
  e.seed = e.seed * 1566083941u + 1;
  return e.seed;
}

void opm_step(x68opm_engine& e) {
  step_timers(e);
  run_paced_write(e);
  if (--e.env_divider == 0) {
    e.env_divider = 3;
    step_envelopes(e);
  }
}

void render_frames(x68opm_engine& e, int16_t* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    // step_acc spreads the chip steps over the frames. With opm_rate 62500 and out_rate 44100,
    // starting from 0, the first frame runs two steps (-62500, -18400, 25700) and the second runs
    // one (-36800, 7300).
    e.step_acc -= e.opm_rate;
    while (e.step_acc < 0) {
      e.step_acc += e.out_rate;
      opm_step(e);
    }
    step_lfo(e);
    int32_t left = 0, right = 0;
    for (int n = 0; n < kChannels; ++n) {
      Channel& c = e.ch[n];
      render_channel(e, c, n == kChannels - 1 && e.noise_on);
      // Muted channels are skipped only after rendering, so their phases and feedback keep moving.
      if ((e.mute >> n) & 1) continue;
      left += c.sink[kOut] & c.left_mask;
      right += c.sink[kOut] & c.right_mask;
    }
    if (!e.opm_flag) left = right = 0;
    out[2 * i] = finish_side(left, e.volume);
    out[2 * i + 1] = finish_side(right, e.volume);
  }
}

}  // namespace x68opm
