// emu OPLL engine: life cycle, register writes, rhythm mode and key status,
// and the output with its rate converter.
#include "sound/fm/engines/emuopll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Tap k weighs the distance |trunc((k - 7 - timer) x 256)|. With u = timer x
// 256 (exact) = n + f, n its integer part, that is |trunc(B - f)| for the
// integer B = (k - 7) x 256 - n, B - f rounded once as the double
// expression is. |B| < 2^12, so B - f rounds to no integer unless f is
// within 2^-42 of 0 or 1: away from those the distance is B - 1 for B > 0
// and -B for B <= 0, in integers. Near them the doubles are computed.
bool emuopll_tap_step(double timer, int& step) {
  const double u = timer * 256.0;
  step = int(u);
  const double f = u - step;
  constexpr double kNearInteger = 1.0 / 4294967296.0;
  return f > kNearInteger && f < 1.0 - kNearInteger;
}

void emuopll_step_distances(int step, int distance[kEmuopllConverterTaps]) {
  for (int k = 0; k < kEmuopllConverterTaps; ++k) {
    const int b = (k - 7) * 256 - step;
    distance[k] = b > 0 ? b - 1 : -b;
  }
}

void emuopll_tap_distances(double timer, int distance[kEmuopllConverterTaps]) {
  int step = 0;
  if (emuopll_tap_step(timer, step)) {
    emuopll_step_distances(step, distance);
    return;
  }
  // The conversion to int truncates toward 0 as std::trunc does.
  for (int k = 0; k < kEmuopllConverterTaps; ++k) distance[k] = std::abs(int((k - 7 - timer) * 256.0));
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kChipClocksPerSample = 72;

// Registers.
constexpr uint32_t kRegRhythm = 0x0E;  // bit 5 rhythm mode, bits 4-0 BD SD TOM TC HH
constexpr uint32_t kRegTest = 0x0F;
constexpr uint32_t kRegFnumLow = 0x10;  // F-number bits 0-7 of channels 0-8
constexpr uint32_t kRegFnumHigh = 0x20; // bit 0 F-number bit 8, 1-3 block, 4 key, 5 sustain
constexpr uint32_t kRegInstVol = 0x30;  // instrument high nibble, volume low nibble
constexpr uint8_t kRhythmOn = 0x20;
constexpr uint8_t kKeyBit = 0x10;
constexpr uint8_t kSustainBit = 0x20;

// Rhythm slots.
constexpr int kSlotBdMod = 12, kSlotBdCar = 13, kSlotHH = 14, kSlotSD = 15, kSlotTOM = 16, kSlotTC = 17;
constexpr int kFirstRhythmInstrument = 16;

inline emuopll_slot& mod_of(emuopll* o, int ch) { return o->slot[2 * ch]; }
inline emuopll_slot& car_of(emuopll* o, int ch) { return o->slot[2 * ch + 1]; }

// ---- rate converter ------------------------------------------------------------

double blackman(double w) { return 0.42 - 0.5 * std::cos(2 * kPi * w) + 0.08 * std::cos(4 * kPi * w); }

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// A 17-tap windowed sinc (Blackman window over +-8 samples). When the chip
// rate is above the output rate the kernel is widened by the ratio so that it
// cuts at the output's Nyquist frequency.
emuopll_converter* converter_new(double ratio) {
  auto* c = static_cast<emuopll_converter*>(std::calloc(1, sizeof(emuopll_converter)));
  if (!c) return nullptr;
  c->ratio = ratio;
  for (int j = 0; j < kEmuopllSincSize; ++j) {
    double x = j / 256.0;
    if (ratio > 1.0) x /= ratio;
    double v = blackman(x / 16.0 + 0.5) * sinc(x) * 4096.0;
    if (ratio > 1.0) v /= ratio;
    c->sinc[j] = int16_t(std::trunc(v));
  }
  for (int step = 0; step < 256; ++step) {
    int distance[kEmuopllConverterTaps];
    emuopll_step_distances(step, distance);
    for (int k = 0; k < kEmuopllConverterTaps; ++k)
      c->weights[step][k] = c->sinc[std::min(kEmuopllSincSize - 1, distance[k])];
  }
  return c;
}

void converter_put(emuopll_converter* c, int16_t sample) {
  std::memmove(c->history, c->history + 1, sizeof(c->history) - sizeof(c->history[0]));
  c->history[kEmuopllConverterTaps - 1] = sample;
}

// The output between history entries 7 and 8, at the converter's fraction.
int16_t converter_get(emuopll_converter* c) {
  c->timer += c->ratio;
  c->timer -= std::floor(c->timer);
  // Away from the rounding edges the weights of the timer's 1/256 step.
  int step = 0;
  int16_t edge[kEmuopllConverterTaps];
  const int16_t* weight = edge;
  if (emuopll_tap_step(c->timer, step)) {
    weight = c->weights[step];
  } else {
    int distance[kEmuopllConverterTaps];
    emuopll_tap_distances(c->timer, distance);
    for (int k = 0; k < kEmuopllConverterTaps; ++k) edge[k] = c->sinc[std::min(kEmuopllSincSize - 1, distance[k])];
  }
  int64_t sum = 0;
  for (int k = 0; k < kEmuopllConverterTaps; ++k) sum += int64_t(c->history[k]) * weight[k];
  return int16_t(std::clamp<int64_t>(sum >> 12, INT16_MIN, INT16_MAX));
}

// Made when neither the chip rate nor the chip rate rounded is the output
// rate.
void rebuild_converter(emuopll* o) {
  std::free(o->conv);
  o->conv = nullptr;
  const double chip_rate = double(o->clock) / kChipClocksPerSample;
  if (o->rate == 0) return;
  if (uint32_t(std::floor(chip_rate)) == o->rate || uint32_t(std::floor(chip_rate + 0.5)) == o->rate) return;
  o->conv = converter_new(chip_rate / o->rate);
}

// ---- patches and channels ------------------------------------------------------

void request(emuopll_slot& s, uint8_t bits) { s.update_requests |= bits; }

// Requests an update of the modulators (carrier false) or carriers of every
// channel that plays the user instrument.
void request_user(emuopll* o, bool carrier, uint8_t bits) {
  for (int ch = 0; ch < kEmuopllChannels; ++ch)
    if (o->patch_number[ch] == 0) request(carrier ? car_of(o, ch) : mod_of(o, ch), bits);
}

void set_patch(emuopll* o, int ch, int number) {
  o->patch_number[ch] = uint8_t(number);
  mod_of(o, ch).patch = &o->patch[2 * number];
  car_of(o, ch).patch = &o->patch[2 * number + 1];
  request(mod_of(o, ch), EMUOPLL_UPDATE_ALL);
  request(car_of(o, ch), EMUOPLL_UPDATE_ALL);
}

void set_blk_fnum(emuopll* o, int ch, uint32_t block, uint32_t fnum) {
  for (emuopll_slot* s : {&mod_of(o, ch), &car_of(o, ch)}) {
    s->blk_fnum = (block << 9) | fnum;
    request(*s, EMUOPLL_UPDATE_TL | EMUOPLL_UPDATE_RKS | EMUOPLL_UPDATE_EG);
  }
}

void set_volume(emuopll_slot& s, uint32_t volume) {
  s.volume = volume;
  request(s, EMUOPLL_UPDATE_TL);
}

// Rhythm mode turns channels 6-8 into the bass drum (both slots of channel
// 6) and the four single-slot voices, which run on instruments 16-18.
void update_rhythm_mode(emuopll* o) {
  const uint8_t on = (o->reg[kRegRhythm] & kRhythmOn) ? 1 : 0;
  if (on == o->rhythm_mode) return;
  if (on) {
    for (int i = kSlotHH; i <= kSlotTC; ++i) o->slot[i].type = EMUOPLL_RHYTHM;
    o->slot[kSlotHH].keep_phase = 1;
    o->slot[kSlotTC].keep_phase = 1;
    for (int ch = 6; ch < 9; ++ch) set_patch(o, ch, kFirstRhythmInstrument + ch - 6);
    set_volume(o->slot[kSlotHH], (o->reg[kRegInstVol + 7] >> 4) * 4u);
    set_volume(o->slot[kSlotTOM], (o->reg[kRegInstVol + 8] >> 4) * 4u);
    for (int i = kSlotBdMod; i <= kSlotTC; ++i) request(o->slot[i], EMUOPLL_UPDATE_ALL);
  } else {
    for (int i = kSlotHH; i <= kSlotTC; ++i) {
      o->slot[i].type = uint8_t(i & 1);
      o->slot[i].keep_phase = 0;
    }
    for (int ch = 6; ch < 9; ++ch) set_patch(o, ch, o->reg[kRegInstVol + ch] >> 4);
  }
  o->rhythm_mode = on;
}

void key_on(emuopll_slot& s) {
  s.key_flag = 1;
  s.eg_state = EMUOPLL_DAMP;
  request(s, EMUOPLL_UPDATE_EG);
}

// Modulators only drop their key flag; carriers and rhythm voices release.
void key_off(emuopll_slot& s) {
  s.key_flag = 0;
  if (s.type & 1) {
    s.eg_state = EMUOPLL_RELEASE;
    request(s, EMUOPLL_UPDATE_EG);
  }
}

// The slots the key bits ask for: each channel's key bit keys both its
// slots; in rhythm mode the rhythm bits key their voices as well.
void update_key_status(emuopll* o) {
  uint32_t wanted = 0;
  for (int ch = 0; ch < kEmuopllChannels; ++ch)
    if (o->reg[kRegFnumHigh + ch] & kKeyBit) wanted |= 3u << (2 * ch);
  if (o->rhythm_mode) {
    const uint8_t r = o->reg[kRegRhythm];
    if (r & 0x10) wanted |= (1u << kSlotBdMod) | (1u << kSlotBdCar);
    if (r & 0x01) wanted |= 1u << kSlotHH;
    if (r & 0x08) wanted |= 1u << kSlotSD;
    if (r & 0x04) wanted |= 1u << kSlotTOM;
    if (r & 0x02) wanted |= 1u << kSlotTC;
  }
  const uint32_t changed = wanted ^ o->slot_key_status;
  for (int i = 0; i < kEmuopllSlots; ++i) {
    if (!((changed >> i) & 1)) continue;
    o->live_slots |= 1u << i;
    o->quiet_channels &= ~(1u << (i / 2));
    if ((wanted >> i) & 1) key_on(o->slot[i]);
    else key_off(o->slot[i]);
  }
  o->slot_key_status = wanted;
}

// Registers 0-7: the user instrument, laid out as the ROM's instruments.
// Each register asks the slots that use its fields to follow.
void write_user_instrument(emuopll* o, uint32_t reg) {
  emuopll_decode_patch(o->reg, &o->patch[0], &o->patch[1]);
  switch (reg) {
    case 0x00:
    case 0x01:
      request_user(o, reg == 1, EMUOPLL_UPDATE_RKS | EMUOPLL_UPDATE_EG);
      break;
    case 0x02:
      request_user(o, false, EMUOPLL_UPDATE_TL);
      break;
    case 0x03:
      request_user(o, false, EMUOPLL_UPDATE_WAVE);
      request_user(o, true, EMUOPLL_UPDATE_WAVE | EMUOPLL_UPDATE_TL);
      break;
    default:  // 0x04-0x07: AR/DR, SL/RR of the modulator (even) or carrier (odd)
      request_user(o, reg & 1, EMUOPLL_UPDATE_EG);
      break;
  }
}

// Registers 0x30-0x38: instrument and volume. In rhythm mode channels 6-8
// keep their rhythm instruments and the high nibbles of 0x37 and 0x38 are
// the hi-hat and tom-tom volumes.
void write_inst_vol(emuopll* o, int ch, uint8_t d) {
  if (!o->rhythm_mode || ch <= 5) {
    set_patch(o, ch, d >> 4);
  } else if (ch == 7) {
    set_volume(o->slot[kSlotHH], (d >> 4) * 4u);
  } else if (ch == 8) {
    set_volume(o->slot[kSlotTOM], (d >> 4) * 4u);
  }
  set_volume(car_of(o, ch), (d & 15) * 4u);
}

}  // namespace

// ---- life cycle --------------------------------------------------------------------

emuopll* emuopll_new(uint32_t clock, uint32_t rate) {
  emuopll_get_tables();
  auto* o = static_cast<emuopll*>(std::calloc(1, sizeof(emuopll)));
  if (!o) return nullptr;
  o->clock = clock;
  o->rate = rate;
  emuopll_reset(o);
  emuopll_reset_patch(o, 0);
  return o;
}

void emuopll_delete(emuopll* o) {
  if (!o) return;
  std::free(o->conv);
  std::free(o);
}

void emuopll_reset(emuopll* o) {
  if (!o) return;
  emuopll_wake_all(o);
  o->pm_phase = 0;
  o->am_phase = 0;
  o->lfo_am = 0;
  o->mask = 0;
  o->rhythm_mode = 0;
  o->slot_key_status = 0;
  o->eg_counter = 0;
  o->steps_pm = kEmuopllStepsStale;
  o->noise = 1;
  o->short_noise = 0;
  o->test_flag = 0;
  o->out_time = 0;
  o->out_step = double(o->clock) / kChipClocksPerSample;
  o->inp_step = double(o->rate);
  o->mix_out = 0;
  rebuild_converter(o);

  const emuopll_tables& t = emuopll_get_tables();
  static const emuopll_patch kEmptyPatch{};
  for (int i = 0; i < kEmuopllSlots; ++i) {
    emuopll_slot& s = o->slot[i];
    s = emuopll_slot{};
    s.number = uint8_t(i);
    s.type = uint8_t(i & 1);
    s.wave = t.wave[0];
    s.eg_state = EMUOPLL_RELEASE;
    s.eg_out = 127;
    s.patch = &kEmptyPatch;
  }
  for (int ch = 0; ch < kEmuopllChannels; ++ch) set_patch(o, ch, 0);
  std::memset(o->reg, 0, sizeof(o->reg));
  for (uint32_t r = 0; r < 64; ++r) emuopll_write_reg(o, r, 0);
  std::memset(o->ch_out, 0, sizeof(o->ch_out));
}

void emuopll_reset_patch(emuopll* o, int set) {
  if (!o) return;
  o->steps_pm = kEmuopllStepsStale;
  emuopll_wake_all(o);
  set %= kEmuopllInstrumentSets;
  if (set < 0) set += kEmuopllInstrumentSets;
  for (int i = 0; i < kEmuopllInstruments; ++i)
    emuopll_decode_patch(emuopll_rom(set, i), &o->patch[2 * i], &o->patch[2 * i + 1]);
}

uint32_t emuopll_set_mask(emuopll* o, uint32_t mask) {
  if (!o) return 0;
  const uint32_t old = o->mask;
  o->mask = mask;
  return old;
}

// ---- registers ---------------------------------------------------------------------

void emuopll_write_reg(emuopll* o, uint32_t reg, uint8_t d) {
  if (!o || reg >= 64) return;
  o->steps_pm = kEmuopllStepsStale;
  // 0x19-0x1F, 0x29-0x2F and 0x39-0x3F are the registers nine below.
  if (reg >= 0x10 && (reg & 0x0F) >= 9) reg -= 9;
  reg &= 63;
  o->reg[reg] = d;
  // A channel's registers move its own two slots only; the instrument,
  // rhythm and test registers any.
  if (reg >= 0x10) {
    const uint32_t ch = reg & 0x0F;
    o->live_slots |= 3u << (2 * ch);
    o->quiet_channels &= ~(1u << ch);
  } else {
    emuopll_wake_all(o);
  }

  if (reg <= 0x07) {
    write_user_instrument(o, reg);
  } else if (reg == kRegRhythm) {
    update_rhythm_mode(o);
    update_key_status(o);
  } else if (reg == kRegTest) {
    o->test_flag = d;
  } else if (reg >= kRegFnumLow && reg <= kRegFnumLow + 8) {
    const int ch = int(reg - kRegFnumLow);
    const uint8_t high = o->reg[kRegFnumHigh + ch];
    set_blk_fnum(o, ch, (high >> 1) & 7, ((high & 1u) << 8) | d);
  } else if (reg >= kRegFnumHigh && reg <= kRegFnumHigh + 8) {
    const int ch = int(reg - kRegFnumHigh);
    set_blk_fnum(o, ch, (d >> 1) & 7, ((d & 1u) << 8) | o->reg[kRegFnumLow + ch]);
    const uint8_t sus = (d & kSustainBit) ? 1 : 0;
    car_of(o, ch).sus_flag = sus;
    if (mod_of(o, ch).type & 1) mod_of(o, ch).sus_flag = sus;
    update_key_status(o);
  } else if (reg >= kRegInstVol && reg <= kRegInstVol + 8) {
    write_inst_vol(o, int(reg - kRegInstVol), d);
  }
}

// ---- output ------------------------------------------------------------------------

// Chip samples are made at clock / 72 Hz against the output clock; with the
// converter each one goes into its history, without it the newest is the
// output (samples are then dropped or repeated by the accumulator).
int16_t emuopll_calc(emuopll* o) {
  if (!o || o->inp_step <= 0) return 0;
  while (o->out_step > o->out_time) {
    o->out_time += o->inp_step;
    emuopll_update_output(o);
    if (o->conv) converter_put(o->conv, o->mix_out);
  }
  o->out_time -= o->out_step;
  return o->conv ? converter_get(o->conv) : o->mix_out;
}

// A slot at rest stays at rest until a register write, and a channel whose
// slots rest silent stays silent: a write wakes what it may move, the rest
// is found again now and then, and only the others are stepped.
void emuopll_render(emuopll* o, int16_t* out, unsigned frames) {
  if (!o || o->inp_step <= 0) {
    std::fill(out, out + frames, int16_t(0));
    return;
  }
  for (unsigned f = 0; f < frames; ++f) {
    while (o->out_step > o->out_time) {
      o->out_time += o->inp_step;
      if (++o->still_age >= kEmuopllStillAge) emuopll_find_still(o);
      emuopll_update_output_live(o, o->live_slots, o->quiet_channels);
      if (o->conv) converter_put(o->conv, o->mix_out);
    }
    o->out_time -= o->out_step;
    out[f] = o->conv ? converter_get(o->conv) : o->mix_out;
  }
}
