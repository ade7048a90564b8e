// emu OPLL engine: one chip sample (LFOs, slot updates, envelopes, phases,
// the channel and rhythm outputs and the mix).
#include <algorithm>

#include "sound/fm/engines/emuopll.h"

namespace {

constexpr int kSlotHH = 14, kSlotSD = 15, kSlotTOM = 16, kSlotTC = 17;
constexpr uint32_t kAmPhaseCycle = kEmuopllAmSteps * 64;  // the AM table advances every 64 samples
constexpr uint32_t kPmPhaseCycle = 8 * 1024;              // eight vibrato steps of 1024 samples
constexpr int kEnvSilent = 123;                           // envelope outputs above this are silent
constexpr int kEnvMax = 127;

// ---- slot parameters -------------------------------------------------------------------

// The envelope rate of the slot's state: AR, DR, 0 or RR while sustained,
// the release rate (5 with the sustain flag, RR for sustained tones, else
// 7), and 12 while damping. A modulator whose key is off does not move.
uint32_t parameter_rate(const emuopll_slot& s) {
  if (s.type == EMUOPLL_MODULATOR && !s.key_flag) return 0;
  const emuopll_patch& p = *s.patch;
  switch (s.eg_state) {
    case EMUOPLL_ATTACK: return p.ar;
    case EMUOPLL_DECAY: return p.dr;
    case EMUOPLL_SUSTAIN: return p.eg ? 0 : p.rr;
    case EMUOPLL_RELEASE: return s.sus_flag ? 5 : (p.eg ? p.rr : 7);
    case EMUOPLL_DAMP: return 12;
    default: return 0;
  }
}

void update_eg_rate(emuopll_slot& s) {
  const uint32_t rate = parameter_rate(s);
  if (rate == 0) {
    s.eg_rate_h = s.eg_rate_l = s.eg_shift = 0;
    return;
  }
  s.eg_rate_h = std::min<uint32_t>(15, rate + (s.rks >> 2));
  s.eg_rate_l = s.rks & 3;
  const bool counted = s.eg_state == EMUOPLL_ATTACK ? (s.eg_rate_h > 0 && s.eg_rate_h < 12) : s.eg_rate_h <= 12;
  s.eg_shift = counted ? 13 - s.eg_rate_h : 0;
}

// ---- envelope --------------------------------------------------------------------------

// Attack: the output falls exponentially, output - (output >> s) - 1.
void attack_step(emuopll_slot& s, uint32_t counter) {
  const uint32_t mask = (1u << s.eg_shift) - 1;
  if (s.eg_out <= 0 || s.eg_rate_h == 0 || (counter & mask & ~3u) != 0) return;
  int shift = 0;
  switch (s.eg_rate_h) {
    case 15:
      break;
    case 12:
    case 13:
    case 14:
      shift = int(16 - s.eg_rate_h) - kEmuopllEgStep[s.eg_rate_l][(counter >> 1) & 6];
      break;
    default:
      if (kEmuopllEgStep[s.eg_rate_l][(counter >> s.eg_shift) & 7]) shift = 4;
      break;
  }
  if (shift > 0) s.eg_out -= (s.eg_out >> shift) + 1;
}

// Decay, sustain, release and damp: the output rises linearly to 127.
void rise_step(emuopll_slot& s, uint32_t counter) {
  const uint32_t mask = (1u << s.eg_shift) - 1;
  if (s.eg_rate_h == 0 || (counter & mask) != 0) return;
  const uint8_t* row = kEmuopllEgStep[s.eg_rate_l];
  int step;
  switch (s.eg_rate_h) {
    case 13: step = row[((counter >> 1) & 6) | (counter & 1)]; break;
    case 14: step = row[(counter >> 1) & 6] + 1; break;
    case 15: step = 2; break;
    default: step = row[(counter >> s.eg_shift) & 7]; break;
  }
  s.eg_out = std::min(kEnvMax, s.eg_out + step);
}

void enter(emuopll_slot& s, uint8_t state) {
  s.eg_state = state;
  s.update_requests |= EMUOPLL_UPDATE_EG;
}

// A damped slot starts its note: at once in decay when the attack rate is at
// its maximum, else in attack. Carriers and rhythm voices restart their phase
// (and a carrier its modulator's) unless they keep it.
void start_note(emuopll* o, int index) {
  emuopll_slot& s = o->slot[index];
  if (s.patch->ar + (s.rks >> 2) >= 15) {
    enter(s, EMUOPLL_DECAY);
    s.eg_out = 0;
  } else {
    enter(s, EMUOPLL_ATTACK);
  }
  if ((s.type & 1) && !s.keep_phase) {
    s.phase = 0;
    if (s.type == EMUOPLL_CARRIER && index > 0) o->slot[index - 1].phase = 0;
  }
}

// The sample's values every slot reads, taken once: the slots' stores
// would otherwise make each slot read them again from the engine record.
struct SampleState {
  uint32_t counter;   // eg_counter
  uint32_t pm_step;   // vibrato step, 0-7
  uint8_t test_flag;
};

// Released or sustained at the bottom: nothing moves.
inline bool at_rest(const emuopll_slot& s, uint8_t test_flag) {
  return s.eg_out == kEnvMax && (s.eg_state == EMUOPLL_RELEASE || s.eg_state == EMUOPLL_SUSTAIN) &&
         !(test_flag & EMUOPLL_TEST_EG_ZERO);
}

void calc_envelope(emuopll* o, int index, const SampleState& now) {
  emuopll_slot& s = o->slot[index];
  if (at_rest(s, now.test_flag)) return;
  const uint32_t counter = now.counter;
  if (s.eg_state == EMUOPLL_ATTACK) attack_step(s, counter);
  else rise_step(s, counter);

  switch (s.eg_state) {
    case EMUOPLL_ATTACK:
      if (s.eg_out == 0) enter(s, EMUOPLL_DECAY);
      break;
    case EMUOPLL_DECAY:
      if ((s.eg_out >> 3) == s.patch->sl) enter(s, EMUOPLL_SUSTAIN);
      break;
    case EMUOPLL_DAMP:
      if (s.eg_out >= kEnvSilent && (counter & ((1u << s.eg_shift) - 1)) == 0) start_note(o, index);
      break;
    default:
      break;
  }
  if (now.test_flag & EMUOPLL_TEST_EG_ZERO) s.eg_out = 0;
}

// ---- phase -----------------------------------------------------------------------------

// The slot's phase step at vibrato step pm_step.
uint32_t phase_step(const emuopll_slot& s, const emuopll_tables& t, uint32_t pm_step) {
  const uint32_t fnum = s.blk_fnum & 511;
  const uint32_t block = s.blk_fnum >> 9;
  const int pm = s.patch->pm ? t.pm[(fnum >> 6) & 7][pm_step] : 0;
  return ((uint32_t(int(fnum * 2) + pm) * kEmuopllMultiplier[s.patch->ml]) << block) >> 2;
}

void calc_phase(emuopll_slot& s, const SampleState& now) {
  if (now.test_flag & EMUOPLL_TEST_PG_RESET) s.phase = 0;
  s.phase = (s.phase + s.pg_step) & 0x7FFFF;
  s.pg_out = s.phase >> 9;
}

// ---- outputs ---------------------------------------------------------------------------

// One slot's output for a waveform value: the attenuation (envelope, total
// level, tremolo) is added in the log domain and the exponent table turns
// the sum back into an amplitude; bit 15 of the waveform is the sign.
int16_t slot_output(const emuopll_slot& s, uint16_t w, uint32_t am, const emuopll_tables& t) {
  if (s.eg_out > kEnvSilent) return 0;
  const uint32_t att = std::min<uint32_t>(kEnvMax, uint32_t(s.eg_out) + s.tll + am);
  const uint32_t h = w + att * 16;
  int32_t v = (t.exp[(~h) & 255] + 1024) >> ((h >> 8) & 0x7F);
  if (h & 0x8000) v = ~v;
  return int16_t(2 * v);
}

inline uint32_t am_of(const emuopll* o, const emuopll_slot& s) { return s.patch->am ? o->lfo_am : 0; }

int16_t calc_modulator(emuopll* o, emuopll_slot& m, const emuopll_tables& t) {
  const int fb = m.patch->fb ? (m.output[0] + m.output[1]) >> (9 - m.patch->fb) : 0;
  m.output[1] = m.output[0];
  m.output[0] = slot_output(m, m.wave[(int(m.pg_out) + fb) & 1023], am_of(o, m), t);
  return m.output[0];
}

int16_t calc_carrier(emuopll* o, emuopll_slot& c, int16_t mod, const emuopll_tables& t) {
  c.output[1] = c.output[0];
  c.output[0] = slot_output(c, c.wave[(int(c.pg_out) + 2 * (mod >> 1)) & 1023], am_of(o, c), t);
  return c.output[0];
}

// A slot past kEnvSilent whose last two outputs are 0 stays at 0.
inline bool silent(const emuopll_slot& s) { return s.eg_out > kEnvSilent && !(s.output[0] | s.output[1]); }

int16_t calc_channel(emuopll* o, int ch, const emuopll_tables& t) {
  emuopll_slot& mod = o->slot[2 * ch];
  emuopll_slot& car = o->slot[2 * ch + 1];
  if (silent(mod) && silent(car)) return 0;
  const int16_t m = calc_modulator(o, mod, t);
  return int16_t(-calc_carrier(o, car, m, t) >> 1);
}

// The noise register 14 (which 0) or 2 (which 1) steps on.
void step_noise(emuopll* o, const emuopll_tables& t, int which) {
  const uint32_t n = o->noise;
  const auto& after = t.noise_after[which];
  o->noise = after[0][n & 255] ^ after[1][(n >> 8) & 255] ^ after[2][(n >> 16) & 255] ^ after[3][n >> 24];
}

// The hi-hat and top cymbal mix three bit pairs of their phases into a
// square-ish "short noise"; the noise register picks between waveform points.
uint8_t short_noise(const emuopll* o) {
  const uint32_t hh = o->slot[kSlotHH].pg_out, tc = o->slot[kSlotTC].pg_out;
  return uint8_t((((hh >> 2) ^ (hh >> 7)) & 1) | (((hh >> 3) ^ (tc >> 5)) & 1) | (((tc >> 3) ^ (tc >> 5)) & 1));
}

int16_t calc_hihat(emuopll* o, const emuopll_tables& t) {
  const emuopll_slot& s = o->slot[kSlotHH];
  const bool n = o->noise & 1;
  const int index = o->short_noise ? (n ? 720 : 564) : (n ? 52 : 208);
  return slot_output(s, s.wave[index], 0, t);
}

int16_t calc_snare(emuopll* o, const emuopll_tables& t) {
  const emuopll_slot& s = o->slot[kSlotSD];
  const int index = (s.pg_out & 0x100) ? int((o->noise & 1) | 2) * 256 : int(~o->noise & 1) * 256;
  return slot_output(s, s.wave[index], 0, t);
}

int16_t calc_tom(emuopll* o, const emuopll_tables& t) {
  const emuopll_slot& s = o->slot[kSlotTOM];
  return slot_output(s, s.wave[s.pg_out], 0, t);
}

int16_t calc_cymbal(emuopll* o, const emuopll_tables& t) {
  const emuopll_slot& s = o->slot[kSlotTC];
  return slot_output(s, s.wave[o->short_noise ? 768 : 256], 0, t);
}

// The 14 channel outputs summed and held to the 16-bit range: nine loud
// melody channels and five rhythm voices exceed it.
int16_t mix(const emuopll* o) {
  int32_t sum = 0;
  for (int16_t v : o->ch_out) sum += v;
  return int16_t(std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX));
}

}  // namespace

void emuopll_update_slot(emuopll_slot* s) {
  const emuopll_tables& t = emuopll_get_tables();
  const emuopll_patch& p = *s->patch;
  const uint8_t r = s->update_requests;
  if (r & EMUOPLL_UPDATE_WAVE) s->wave = t.wave[p.ws & 1];
  if (r & EMUOPLL_UPDATE_TL) {
    const uint32_t tl = s->type == EMUOPLL_MODULATOR ? p.tl : s->volume;
    s->tll = t.tll[s->blk_fnum >> 5][tl & 63][p.kl & 3];
  }
  if (r & EMUOPLL_UPDATE_RKS) s->rks = t.rks[s->blk_fnum >> 8][p.kr & 1];
  if (r & (EMUOPLL_UPDATE_RKS | EMUOPLL_UPDATE_EG)) update_eg_rate(*s);
  s->update_requests = 0;
}

// Besides the slots at the bottom, a released or sustained slot whose rate
// is 0 (a modulator keyed off) never steps: calc_envelope changes nothing.
bool emuopll_slot_at_rest(const emuopll* o, const emuopll_slot& s) {
  if (s.update_requests) return false;
  if (at_rest(s, o->test_flag)) return true;
  return s.eg_rate_h == 0 && (s.eg_state == EMUOPLL_RELEASE || s.eg_state == EMUOPLL_SUSTAIN) &&
         !(o->test_flag & EMUOPLL_TEST_EG_ZERO);
}

void emuopll_update_output(emuopll* o) { emuopll_update_output_live(o, (1u << kEmuopllSlots) - 1, 0); }

void emuopll_wake_all(emuopll* o) {
  o->live_slots = (1u << kEmuopllSlots) - 1;
  o->quiet_channels = 0;
}

void emuopll_find_still(emuopll* o) {
  o->still_age = 0;
  uint32_t live = 0;
  for (int i = 0; i < kEmuopllSlots; ++i)
    if (!emuopll_slot_at_rest(o, o->slot[i])) live |= 1u << i;
  // A channel whose slots rest silent returns 0 without touching them.
  uint32_t quiet = 0;
  for (int ch = 0; ch < 9; ++ch) {
    const uint32_t both = 3u << (2 * ch);
    if (!(live & both) && silent(o->slot[2 * ch]) && silent(o->slot[2 * ch + 1])) quiet |= 1u << ch;
  }
  o->live_slots = live;
  o->quiet_channels = quiet;
}

void emuopll_update_output_live(emuopll* o, uint32_t live, uint32_t quiet) {
  const emuopll_tables& t = emuopll_get_tables();

  // LFOs.
  if (o->test_flag & EMUOPLL_TEST_LFO_HOLD) {
    o->pm_phase = 0;
    o->am_phase = 0;
  } else {
    const bool fast = o->test_flag & EMUOPLL_TEST_LFO_FAST;
    o->pm_phase = (o->pm_phase + (fast ? 1024 : 1)) % kPmPhaseCycle;
    // Below the cycle, one step past it at most.
    o->am_phase += fast ? 64 : 1;
    if (o->am_phase >= kAmPhaseCycle) o->am_phase -= kAmPhaseCycle;
  }
  o->lfo_am = kEmuopllAm.v[o->am_phase >> 6];
  o->short_noise = short_noise(o);

  // Envelopes and phases.
  ++o->eg_counter;
  const SampleState now{o->eg_counter, (o->pm_phase >> 10) & 7, o->test_flag};
  // The phase steps change only with a register write and the vibrato step.
  if (o->steps_pm != now.pm_step) {
    o->steps_pm = now.pm_step;
    for (emuopll_slot& s : o->slot) s.pg_step = phase_step(s, t, now.pm_step);
  }
  for (int i = 0; i < kEmuopllSlots; ++i) {
    emuopll_slot& s = o->slot[i];
    if ((live >> i) & 1) {
      if (s.update_requests) emuopll_update_slot(&s);
      calc_envelope(o, i, now);
    }
    calc_phase(s, now);
  }

  // Channels; a masked channel or voice keeps its last output.
  const uint32_t mask = o->mask;
  const auto melody = [&](int ch) {
    if (mask & (1u << ch)) return;
    o->ch_out[ch] = (quiet >> ch) & 1 ? int16_t(0) : calc_channel(o, ch, t);
  };
  for (int ch = 0; ch < 6; ++ch) melody(ch);
  if (!o->rhythm_mode) {
    melody(6);
    step_noise(o, t, 0);
    melody(7);
    step_noise(o, t, 1);
    melody(8);
    step_noise(o, t, 1);
  } else {
    if (!(mask & EMUOPLL_MASK_BD)) {
      const int16_t m = calc_modulator(o, o->slot[12], t);
      o->ch_out[EMUOPLL_OUT_BD] = calc_carrier(o, o->slot[13], m, t);
    }
    step_noise(o, t, 0);
    if (!(mask & EMUOPLL_MASK_HH)) o->ch_out[EMUOPLL_OUT_HH] = calc_hihat(o, t);
    if (!(mask & EMUOPLL_MASK_SD)) o->ch_out[EMUOPLL_OUT_SD] = calc_snare(o, t);
    step_noise(o, t, 1);
    if (!(mask & EMUOPLL_MASK_TOM)) o->ch_out[EMUOPLL_OUT_TOM] = calc_tom(o, t);
    if (!(mask & EMUOPLL_MASK_TC)) o->ch_out[EMUOPLL_OUT_TC] = calc_cymbal(o, t);
    step_noise(o, t, 1);
  }
  o->mix_out = mix(o);
}
