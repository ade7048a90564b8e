// SCSP core: slots (key on, pitch, LFOs, envelope, sample fetch, loop
// control) and the per-sample mix with the effect DSP.
#include <algorithm>

#include "classic/sound/scsp.h"

namespace {

constexpr int32_t kFullLevel = 0x3FF << 16;
constexpr int32_t kKeyOnLevel = 0x17F << 16;
constexpr int32_t kImmediate = 0x4000000;  // an attack step that reaches full level at once
constexpr uint32_t kOneSample = 0x1000;    // 12 fractional bits
constexpr uint32_t kStackMask = 63;
constexpr uint32_t kByteMask = SCSP_ADDRESS_SPACE - 1;  // 8-bit sample addresses
constexpr uint32_t kWordMask = SCSP_ADDRESS_SPACE - 2;  // 16-bit sample addresses

// Sample reads: what lies beyond the RAM the board has reads as 0.
inline int32_t read_pcm8(const scsp_chip_state* chip, uint32_t byte_address) {
  const uint32_t a = (byte_address ^ (chip->ram_big_endian ? 0u : 1u)) & kByteMask;
  if (a >= chip->ram_bytes) return 0;
  return int32_t(int8_t(reinterpret_cast<const uint8_t*>(chip->ram)[a])) * 256;
}

inline int32_t read_pcm16(const scsp_chip_state* chip, uint32_t byte_address) {
  const uint32_t a = byte_address & kWordMask;
  if (a + 1 >= chip->ram_bytes) return 0;
  if (chip->ram_big_endian) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(chip->ram);
    return int16_t(uint16_t(bytes[a] << 8 | bytes[a + 1]));
  }
  return int16_t(chip->ram[a >> 1]);
}

inline int rate_index(int k, unsigned rate) { return std::clamp(k + 2 * int(rate), 0, 63); }

// Loop control on one address (the current or the next) and its sample
// number.
void loop_control(scsp_slot_state* slot, uint32_t& address, uint32_t sample) {
  const uint32_t ls = scsp_field::loop_start(*slot);
  const uint32_t le = scsp_field::loop_end(*slot);
  const bool wrapped = address & 0x80000000u;
  switch (scsp_field::loop_mode(*slot)) {
    case 0:  // no loop: the slot ends at the loop end
      if (sample >= ls && sample >= le) {
        slot->active = 0;
        slot->regs[0] &= ~0x0800;
      }
      break;
    case 1:  // forward loop
      if (sample >= le) address += (ls - le) << 12;
      break;
    case 2:  // reverse loop: forward up to the loop start, then backwards from the end
      if (sample >= ls && !slot->backwards) {
        address = ((le + ls) << 12) - address;
        slot->backwards = 1;
      } else if (slot->backwards && (sample < ls || wrapped)) {
        address += (le - ls) << 12;
      }
      break;
    default:  // alternating
      if (sample >= le) {
        address = (le << 13) - address;
        slot->backwards = 1;
      } else if (slot->backwards && (sample < ls || wrapped)) {
        address = (ls << 13) - address;
        slot->backwards = 0;
      }
      break;
  }
}

}  // namespace

void scsp_update_step(scsp_slot_state* slot) {
  const uint32_t f = scsp_field::frequency_number(*slot) | 0x400;
  const int s = scsp_field::octave(*slot) + 2;
  slot->step = s >= 0 ? f << s : f >> -s;
}

void scsp_update_lfos(scsp_slot_state* slot) {
  const float hz = scsp_lfo_frequencies[scsp_field::lfo_frequency(*slot)];
  const auto phase_step = uint16_t(int32_t(float(hz * 256.0f / float(SCSP_RATE)) * 256.0f));
  if (const unsigned depth = scsp_field::pitch_lfo_depth(*slot)) {
    slot->pitch_lfo.phase_step = phase_step;
    slot->pitch_lfo.waveform = scsp_lfo_pitch_waves[scsp_field::pitch_lfo_wave(*slot)];
    slot->pitch_lfo.scale = scsp_lfo_pitch_scales[depth];
  }
  if (const unsigned depth = scsp_field::amplitude_lfo_depth(*slot)) {
    slot->amplitude_lfo.phase_step = phase_step;
    slot->amplitude_lfo.waveform = scsp_lfo_amplitude_waves[scsp_field::amplitude_lfo_wave(*slot)];
    slot->amplitude_lfo.scale = scsp_lfo_amplitude_scales[depth];
  }
}

void scsp_key_on(scsp_chip_state* chip, scsp_slot_state* slot) {
  slot->active = 1;
  slot->current = 0;
  slot->next = kOneSample;
  slot->backwards = 0;
  scsp_update_step(slot);
  scsp_envelope& eg = slot->eg;
  eg.level = kKeyOnLevel;
  eg.state = SCSP_ATTACK;
  // Key rate scaling 15 is off; otherwise the octave and the top bit of the
  // frequency number speed every stage up.
  const unsigned krs = scsp_field::key_rate_scaling(*slot);
  const int k = krs == 15 ? 0
                          : scsp_field::octave(*slot) + int((scsp_field::frequency_number(*slot) >> 9) & 1) +
                                2 * int(krs);
  eg.attack_step = chip->attack_table[rate_index(k, scsp_field::attack_rate(*slot))];
  eg.decay1_step = chip->decay_table[rate_index(k, scsp_field::decay1_rate(*slot))];
  eg.decay2_step = chip->decay_table[rate_index(k, scsp_field::decay2_rate(*slot))];
  eg.release_step = chip->decay_table[rate_index(k, scsp_field::release_rate(*slot))];
  eg.decay_level = 31 - int32_t(scsp_field::decay_level(*slot));
  eg.hold = scsp_field::envelope_hold(*slot);
  scsp_update_lfos(slot);
}

// One envelope step; answers the level 0-4092 (linear during the attack,
// an index into the exponential curve afterwards).
int32_t scsp_envelope_update(scsp_chip_state*, scsp_slot_state* slot) {
  scsp_envelope& eg = slot->eg;
  switch (eg.state) {
    case SCSP_ATTACK:
      eg.level += eg.attack_step;
      if (eg.level >= kFullLevel) {
        // With the loop-start link the attack lasts until the loop start.
        if (!scsp_field::loop_start_link(*slot))
          eg.state = eg.decay1_step >= kImmediate ? SCSP_DECAY2 : SCSP_DECAY1;
        eg.level = kFullLevel;
      }
      if (eg.hold) return 4092;
      break;
    case SCSP_DECAY1:
      eg.level = std::max(eg.level - eg.decay1_step, 0);
      if ((eg.level >> 21) <= eg.decay_level) eg.state = SCSP_DECAY2;
      break;
    case SCSP_DECAY2:
      if (scsp_field::decay2_rate(*slot) != 0) {
        eg.level -= eg.decay2_step;
        if (eg.level <= 0) {
          eg.level = 0;
          return 0;
        }
      }
      break;
    default:
      eg.level -= eg.release_step;
      if (eg.level <= 0) {
        eg.level = 0;
        slot->active = 0;
        slot->regs[0] &= ~0x0800;
        return 0;
      }
      break;
  }
  return (eg.level >> 16) << 2;
}

int32_t scsp_slot_sample(scsp_chip_state* chip, scsp_slot_state* slot) {
  if (scsp_field::source_select(*slot) != 0) return 0;

  uint32_t step = slot->step;
  if (scsp_field::pitch_lfo_depth(*slot)) {
    scsp_lfo& lfo = slot->pitch_lfo;
    lfo.phase = uint16_t(lfo.phase + lfo.phase_step);
    step = (uint32_t(lfo.scale[lfo.waveform[lfo.phase >> 8] + 128]) * 16u * step) >> 12;
  }

  const bool pcm8 = scsp_field::pcm8(*slot);
  uint32_t i1, i2;
  if (pcm8) {
    i1 = slot->current >> 12;
    i2 = slot->next >> 12;
  } else {
    i1 = (slot->current >> 11) & kWordMask;
    i2 = (slot->next >> 11) & kWordMask;
  }
  // FM: the mean of two stack entries, relative to this slot's position,
  // offsets the read address.
  if (slot->regs[7] != 0) {
    const int32_t x = chip->stack[(chip->stack_position + scsp_field::modulation_x(*slot)) & kStackMask];
    const int32_t y = chip->stack[(chip->stack_position + scsp_field::modulation_y(*slot)) & kStackMask];
    int32_t m = (((x + y) / 2) * 1024) >> (26 - scsp_field::modulation_level(*slot));
    if (!pcm8) m *= 2;
    i1 += uint32_t(m);
    i2 += uint32_t(m);
  }

  const uint32_t start = scsp_field::start_address(*slot);
  int32_t w1, w2;
  if (pcm8) {
    w1 = read_pcm8(chip, start + i1);
    w2 = read_pcm8(chip, start + i2);
  } else {
    w1 = read_pcm16(chip, start + i1);
    w2 = read_pcm16(chip, start + i2);
  }
  const int32_t f = int32_t(slot->current & 0xFFF);
  int32_t sample = (w1 * (4096 - f) + w2 * f) >> 12;

  const unsigned inversion = scsp_field::inversion(*slot);
  if (inversion & 1) sample ^= 0x7FFF;
  if (inversion & 2) sample = (sample & 0xFFFF) - 0x8000;

  slot->current = slot->backwards ? slot->current - step : slot->current + step;
  slot->next = slot->current + kOneSample;
  const uint32_t a1 = slot->current >> 12;
  const uint32_t a2 = slot->next >> 12;
  if (a1 >= scsp_field::loop_start(*slot) && !slot->backwards && scsp_field::loop_start_link(*slot) &&
      slot->eg.state == SCSP_ATTACK)
    slot->eg.state = SCSP_DECAY1;
  loop_control(slot, slot->current, a1);
  loop_control(slot, slot->next, a2);

  const bool direct = scsp_field::direct(*slot);
  if (!direct) {
    if (scsp_field::amplitude_lfo_depth(*slot)) {
      scsp_lfo& lfo = slot->amplitude_lfo;
      lfo.phase = uint16_t(lfo.phase + lfo.phase_step);
      sample = (sample * lfo.scale[lfo.waveform[lfo.phase >> 8]] * 16) >> 12;
    }
    const bool attack = slot->eg.state == SCSP_ATTACK;
    const int32_t e = scsp_envelope_update(chip, slot);
    sample = attack ? (sample * e) >> 12 : (sample * scsp_envelope_curve[e >> 2]) >> 12;
  }

  if (!scsp_field::no_stack_write(*slot)) {
    const unsigned tl = direct ? 0 : scsp_field::total_level(*slot);
    chip->stack[chip->stack_position] = int16_t((sample * chip->level_left[tl | 0xE000]) >> 13);
  }
  return sample;
}

namespace {

// A slot at full level adds its sample four times over: the output is the
// sum in 16-bit units (one full-scale slot at full scale), not saturated.
// The front end gives the 32 slots their headroom and saturates
// (sound/chips/scsp.cpp).
inline int32_t clip_output(int32_t sum) { return sum >> 2; }

void render_sample(scsp_chip_state* chip, int32_t* out) {
  int32_t left = 0, right = 0;
  for (int s = 0; s < SCSP_SLOTS; ++s) {
    scsp_slot_state* slot = &chip->slots[s];
    if (slot->active) {
      const int32_t sample = scsp_slot_sample(chip, slot);
      const unsigned tl = scsp_field::direct(*slot) ? 0 : scsp_field::total_level(*slot);
      const unsigned send = tl | (scsp_field::dsp_input_level(*slot) << 13);
      scsp_effect_input_add(&chip->dsp, (sample * chip->level_left[send]) >> 10,
                            int(scsp_field::dsp_input_select(*slot)));
      if (!((chip->mute_mask >> s) & 1)) {
        const unsigned e = tl | (slot->regs[11] & 0xFF00);
        left += (sample * chip->level_left[e]) >> 12;
        right += (sample * chip->level_right[e]) >> 12;
      }
    }
    chip->stack_position = (chip->stack_position + 1) & kStackMask;
  }

  scsp_effect_run(&chip->dsp);

  // Effect return k goes out through slot k's effect send and pan. They
  // share slot 0's mute bit.
  if (!(chip->mute_mask & 1)) {
    for (int k = 0; k < SCSP_DSP_RETURNS; ++k) {
      const scsp_slot_state& slot = chip->slots[k];
      if (scsp_field::effect_send(slot) == 0) continue;
      const unsigned e = unsigned(slot.regs[11] & 0xFF) << 8;
      const int32_t ret = chip->dsp.effect_returns[k];
      left += (ret * chip->level_left[e]) >> 12;
      right += (ret * chip->level_right[e]) >> 12;
    }
  }

  out[0] = clip_output(left);
  out[1] = clip_output(right);

  if (chip->master) {
    scsp_step_timers(chip);
    scsp_check_interrupts(chip);
  }
}

}  // namespace

void scsp_update_stream(void* state, int, int32_t** outputs, int samples) {
  auto* chip = static_cast<scsp_chip_state*>(state);
  int32_t* out = outputs[0];
  for (int n = 0; n < samples; ++n) render_sample(chip, out + 2 * n);
}
