// x68opm engine: register writes run from the queue, key on/off and the
// values each register feeds.
#include <algorithm>

#include "sound/fm/engines/x68opm_engine.h"

namespace x68opm {
namespace {

// Register operator groups (+0x00 M1, +0x08 M2, +0x10 C1, +0x18 C2) to the
// processing order.
constexpr int kGroupSlot[4] = {kM1, kM2, kC1, kC2};

// PMS 0-7: multiplier and extra shift of the LFO pitch depth.
constexpr int kPmsMult[8] = {0, 1, 2, 4, 8, 16, 32, 32};
constexpr int kPmsShift[8] = {0, 0, 0, 0, 0, 0, 1, 2};

// The YM2151's eight connections: sinks of M1, C1, M2, C2 (1 C1, 2 M2,
// 3 C2, 4 the channel output; -1 ends a list).
constexpr int8_t kTargets[8][kSlots][3] = {
    {{1, -1, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}},  // M1-C1-M2-C2
    {{2, -1, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}},  // (M1+C1)-M2-C2
    {{3, -1, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}},  // (M1+(C1-M2))-C2
    {{1, -1, -1}, {3, -1, -1}, {3, -1, -1}, {4, -1, -1}},  // ((M1-C1)+M2)-C2
    {{1, -1, -1}, {4, -1, -1}, {3, -1, -1}, {4, -1, -1}},  // M1-C1, M2-C2
    {{1, 2, 3}, {4, -1, -1}, {4, -1, -1}, {4, -1, -1}},    // M1 to C1, M2, C2
    {{1, -1, -1}, {4, -1, -1}, {4, -1, -1}, {4, -1, -1}},  // M1-C1, M2, C2
    {{4, -1, -1}, {4, -1, -1}, {4, -1, -1}, {4, -1, -1}},  // all four out
};

constexpr EnvRate kNoProgress{};

EnvRate rate_at(int index, int target, bool attack) {
  EnvRate r = tables().env[std::clamp(index, 0, kRateIndices - 1)];
  if (attack && index > 61) r.step = 128;
  r.target = target;
  return r;
}

void write_lfo_frequency(x68opm_engine& e, int lfrq) {
  int h = 15 - (lfrq >> 4);
  int increment = 16 + (lfrq & 15);
  if (lfrq >= 240) h = 1, increment = 32 + 2 * (lfrq & 15);
  e.lfo_period = (int64_t(8) << h) << 12;
  e.lfo_increment = increment;
  e.lfo_acc = 0;
}

void write_key(x68opm_engine& e, int data) {
  Channel& c = e.ch[data & 7];
  for (int s = 0; s < kSlots; ++s) {
    if (data & (8 << s))
      key_on(c.op[s]);
    else
      key_off(c.op[s]);
  }
}

void write_key_code(x68opm_engine& e, Channel& c, int kc) {
  const int note = ((kc >> 4) & 7) * 12 + (kc & 15) - ((kc >> 2) & 3) + 12;
  for (Operator& op : c.op) {
    op.note = note;
    op.key_row = (kc & 0x7F) + 1;
    update_note(e, op);
    update_env_rates(op);
  }
}

void write_operator(x68opm_engine& e, int reg, int data) {
  Operator& op = e.ch[reg & 7].op[kGroupSlot[(reg >> 3) & 3]];
  switch (reg & 0xE0) {
    case 0x40:  // DT1, MUL
      op.dt1 = (data >> 4) & 7;
      op.mul_factor = (data & 15) ? 2 * (data & 15) : 1;
      update_detune(e, op);
      break;
    case 0x60:  // TL: 8 units (0.75 dB) per step
      op.tl_value = (128 - (data & 0x7F)) * 8;
      break;
    case 0x80:  // KS, AR
      op.ks = data >> 6;
      op.ar = data & 31;
      update_env_rates(op);
      break;
    case 0xA0:  // AMS enable, D1R
      op.ams_enable = (data & 0x80) ? -1 : 0;
      op.d1r = data & 31;
      update_env_rates(op);
      break;
    case 0xC0:  // DT2, D2R
      op.dt2_offset = kDt2Offset[data >> 6];
      op.d2r = data & 31;
      update_note(e, op);
      update_env_rates(op);
      break;
    default:  // 0xE0: D1L (3 dB steps, 15 = 93 dB), RR
      op.d1l_target = (data >> 4) == 15 ? 62 : 2 * (data >> 4);
      op.rr = data & 15;
      update_env_rates(op);
      break;
  }
}

}  // namespace

void update_detune(x68opm_engine& e, Operator& op) {
  const int row = std::clamp((op.key_row & 0xFC) >> 2, 0, kDetuneRows - 1);
  const int64_t v = e.detune[row][op.dt1 & 3];
  op.dt1_value = (op.dt1 & 4) ? -v : v;
  op.step_dirty = true;
}

void update_note(x68opm_engine& e, Operator& op) {
  op.note_index = std::min(op.note * 64 + op.dt2_offset + op.kf, kMaxNoteIndex);
  update_detune(e, op);
}

void update_env_rates(Operator& op) {
  const int scale = op.key_row >> (5 - op.ks);
  op.rate[kAttack] = op.ar ? rate_at(2 * op.ar + scale, 64, true) : kNoProgress;
  op.rate[kDecay] = op.d1r ? rate_at(2 * op.d1r + scale, op.d1l_target, false) : kNoProgress;
  if (!op.d1r) op.rate[kDecay].target = op.d1l_target;
  op.rate[kSustain] = op.d2r ? rate_at(2 * op.d2r + scale, 64, false) : kNoProgress;
  op.rate[kSustainMax] = kNoProgress;
  op.rate[kRelease] = rate_at(4 * op.rr + 2 + scale, 64, false);
  op.rate[kReleaseMax] = kNoProgress;
  op.cur = op.rate[op.state];
}

void load_state(Operator& op, int state) {
  op.state = state;
  op.cur = op.rate[state];
}

void key_on(Operator& op) {
  if (op.key_on) return;
  op.key_on = true;
  if (op.state != kRelease && op.state != kReleaseMax) return;
  op.phase = 0;
  if (op.level != 0)
    load_state(op, kAttack);
  else
    load_state(op, op.d1l_target == 0 ? kSustain : kDecay);
}

void key_off(Operator& op) {
  if (!op.key_on) return;
  op.key_on = false;
  if ((op.level & ~15) > 992) {
    op.level = kEnvMax;
    load_state(op, kReleaseMax);
  } else {
    load_state(op, kRelease);
  }
}

void set_connection(Channel& c, int connection) {
  c.connection = connection & 7;
  for (int s = 0; s < kSlots; ++s)
    for (int j = 0; j < 3; ++j) c.target[s][j] = kTargets[c.connection][s][j];
}

void set_noise(x68opm_engine& e, int data) {
  e.noise_on = (data & 0x80) != 0;
  e.nfrq = data & 31;
  e.noise_period = std::max(int64_t(32 - e.nfrq) << 25, e.noise_step);
  if (e.noise_on) e.noise_count = e.noise_period;
}

void execute_write(x68opm_engine& e, int reg, int data) {
  if (reg >= 0x40) {
    write_operator(e, reg, data);
    return;
  }
  if (reg >= 0x20) {
    Channel& c = e.ch[reg & 7];
    switch (reg & 0xF8) {
      case 0x20:  // RL, FB, CONNECT
        set_connection(c, data & 7);
        c.fb_shift = (data >> 3) & 7 ? 9 - ((data >> 3) & 7) : 31;
        c.fb_mask = (data >> 3) & 7 ? -1 : 0;
        c.left_mask = (data & 0x40) ? -1 : 0;
        c.right_mask = (data & 0x80) ? -1 : 0;
        break;
      case 0x28: write_key_code(e, c, data); break;
      case 0x30:  // KF: 1/64 semitone
        for (Operator& op : c.op) {
          op.kf = data >> 2;
          update_note(e, op);
        }
        break;
      default: {  // 0x38: PMS, AMS
        const int pms = (data >> 4) & 7;
        c.pms_mult = kPmsMult[pms];
        c.pms_shift = kPmsShift[pms];
        c.ams = data & 3;
        break;
      }
    }
    return;
  }
  switch (reg) {
    case 0x01:  // bit 1: LFO held at phase 0
      e.lfo_running = !(data & 2);
      if (!e.lfo_running) e.lfo_phase = 0;
      break;
    case 0x08: write_key(e, data); break;
    case 0x0F: set_noise(e, data); break;
    case 0x18: write_lfo_frequency(e, data); break;
    case 0x19:
      if (data & 0x80)
        e.pmd = data & 0x7F;
      else
        e.amd = data & 0x7F;
      break;
    case 0x1B: e.lfo_wave = data & 3; break;
    default: break;  // timers were taken at poke time; the rest is unused
  }
}

}  // namespace x68opm
