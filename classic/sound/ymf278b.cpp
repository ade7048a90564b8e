/*
 * Plays looped samples from a wave memory through a set of slots and mixes them to stereo. A
 * wave-number write loads a 12-byte header into its slot, and a key-on sets the slot's step and
 * starts its envelope. ymf278b_update then lets each active slot add to two accumulators, which it
 * scales by the PCM mix levels. Envelope, total level and pan are all attenuations in 0.375 dB
 * units, summed into one index into the volume table. Registers respond only after
 * ymf278b_write_control_b has selected 5 and ymf278b_write_data_b has set bit 1.
 */
#include "classic/sound/ymf278b.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNativeRate = 44100;
constexpr uint8_t kOpl4Enable = 0x02;  // FM high-bank register 5 bit 1
constexpr int kHeaderBytes = 12;
constexpr int kFirstBankedWave = 384;  // waves from here on follow header_bank
constexpr uint32_t kHeaderBankSize = 0x80000;

// Attenuation offsets by pan value, 0.375 dB units (8 = 3 dB, 256 silent).
constexpr int32_t kPanLeft[16] = {0, 8, 16, 24, 32, 40, 48, 256, 256, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kPanRight[16] = {0, 0, 0, 0, 0, 0, 0, 0, 256, 256, 48, 40, 32, 24, 16, 8};

// ---- wave memory ----------------------------------------------------------------

// A byte of the wave memory; 0 outside it.
inline uint8_t memory_byte(const ymf278b_chip_state* chip, uint32_t address) {
  return address < chip->memory_size ? chip->wave_memory[address] : 0;
}

// Serves reads of register 6 only; rendering and header loads use memory_byte and so bypass the
// callback.
uint8_t read_memory(const ymf278b_chip_state* chip, uint32_t address) {
  return chip->memory_read ? chip->memory_read(address) : memory_byte(chip, address);
}

// Through the callback, else into the wave memory; dropped outside it.
void write_memory(ymf278b_chip_state* chip, uint32_t address, uint8_t value) {
  if (chip->memory_write) chip->memory_write(address, value);
  else if (address < chip->memory_size) chip->wave_memory[address] = value;
}

// Sample n of a slot as a 16-bit value.
int32_t fetch_sample(const ymf278b_chip_state* chip, const ymf278b_slot_state* slot, uint32_t n) {
  const uint32_t s = slot->start;
  // Each format fills the top bits of a signed 16-bit value, so all of them share one scale.
  switch (slot->format) {
    case YMF278B_FORMAT_8BIT: return int16_t(uint16_t(memory_byte(chip, s + n) << 8));
    case YMF278B_FORMAT_12BIT: {
      // Two samples share three bytes and split the middle one: 0x12 0x34 0x56 gives 0x1230 for
      // the even sample and 0x5640 for the odd one.
      const uint32_t a = s + (n >> 1) * 3;
      const uint8_t mid = memory_byte(chip, a + 1);
      if (n & 1) return int16_t(uint16_t((memory_byte(chip, a + 2) << 8) | ((mid & 0x0F) << 4)));
      return int16_t(uint16_t((memory_byte(chip, a) << 8) | (mid & 0xF0)));
    }
    case YMF278B_FORMAT_16BIT: {
      const uint32_t a = s + 2 * n;
      return int16_t(uint16_t((memory_byte(chip, a) << 8) | memory_byte(chip, a + 1)));
    }
    default: return 0;
  }
}

// ---- envelope -----------------------------------------------------------------------

// Rate index 0-63 of a 4-bit rate value of a slot.
int rate_index(const ymf278b_slot_state* slot, int v) {
  if (v == 0) return 0;
  if (v == 15) return 63;
  if (slot->rate_correction == 15) return 4 * v;
  // Higher notes run faster: v = 5 with octave 1, correction 2 and F-number bit 9 set gives 2 x 3
  // + 1 + 20 = 27. Low octaves can make the sum negative, hence the clamp.
  const int r = 2 * (slot->octave + slot->rate_correction) + ((slot->fnum >> 9) & 1) + 4 * v;
  return std::clamp(r, 0, 63);
}

// Samples of a full 96 dB sweep at rate index r (r >= 4).
uint32_t sweep_samples(int r) {
  if (r >= 60) return 240;
  // Four index steps halve the time: r = 40 gives 30720 / 4 = 7680 samples, r = 44 gives 3840.
  uint32_t b = (15u << (21 - r / 4)) / uint32_t(4 + r % 4);
  if ((r % 4 != 0 && r < 48) || r == 51) b += 2;
  return b;
}

// Spreads the span over the sweep count, so a stage's length follows from its rate and not from
// its distance. Below index 4 the step is 0 and the level holds.
inline uint32_t sweep_step(uint32_t span, int r) { return r < 4 ? 0 : span / sweep_samples(r); }

// Moves a slot's envelope to its next stage.
void advance_envelope(ymf278b_slot_state* slot) {
  // The stage names what the next call enters, not what is running: with a non-zero decay level it
  // already reads DECAY2 during the first decay.
  switch (slot->env_stage) {
    case YMF278B_ENV_ATTACK:  // immediate
      // The fallthrough replaces these values within the same call, so a note is at full level
      // from its first sample and the attack rate is not consulted.
      slot->env_volume = 0x7FFFFFFF;
      slot->env_limit = YMF278B_SILENT;
      slot->env_stage = YMF278B_ENV_DECAY1;
      [[fallthrough]];
    case YMF278B_ENV_DECAY1:
      slot->env_volume = 0;
      slot->env_stage = YMF278B_ENV_DECAY2;
      if (slot->decay_level != 0) {
        // Bits 23 and up of env_volume count 0.375 dB units. Decay level 3 ends the first decay at
        // 24 units, 9 dB down.
        const uint32_t limit = uint32_t(8 * slot->decay_level) << 23;
        slot->env_step = sweep_step(limit, rate_index(slot, slot->decay1));
        slot->env_limit = limit;
        return;
      }
      [[fallthrough]];
    case YMF278B_ENV_DECAY2:
      // With decay level 0 a key-on arrives here directly, with all 256 units still to go.
      slot->env_step = sweep_step(uint32_t(256 - 8 * slot->decay_level) << 23, rate_index(slot, slot->decay2));
      slot->env_limit = YMF278B_SILENT;
      slot->env_stage = YMF278B_ENV_DECAY2_END;
      return;
    case YMF278B_ENV_RELEASE:
      // Starts from the present level, so a release during either decay makes no jump.
      slot->env_step = sweep_step(YMF278B_SILENT - slot->env_volume, rate_index(slot, slot->release));
      slot->env_limit = YMF278B_SILENT;
      slot->env_stage = YMF278B_ENV_RELEASE_END;
      return;
    default:  // end of decay 2 or of the release
      slot->env_volume = YMF278B_SILENT;
      slot->env_step = 0;
      slot->env_limit = 0;
      // Ends the loop in render_slot and keeps the slot out of later updates until a key-on.
      slot->active = 0;
      return;
  }
}

// For a position that cannot be brought back below the end; unlike the end of an envelope, this
// also clears position and step.
void stop_slot(ymf278b_slot_state* slot) {
  slot->env_volume = YMF278B_SILENT;
  slot->env_step = 0;
  slot->env_limit = 0;
  slot->position = 0;
  slot->step = 0;
  slot->active = 0;
}

// ---- registers ------------------------------------------------------------------------

// Address of wave w's header: waves 384-511 follow the header bank.
uint32_t header_address(const ymf278b_chip_state* chip, int wave) {
  // Wave 385 lies at 12 x 385 = 4620 with bank 0, and at 2 x 0x80000 + 12 = 0x10000C with bank 2.
  if (wave < kFirstBankedWave || chip->header_bank == 0) return uint32_t(kHeaderBytes * wave);
  return chip->header_bank * kHeaderBankSize + uint32_t(kHeaderBytes * (wave - kFirstBankedWave));
}

// Runs only on a write of wave bits 0-7, so wave bit 8 and the header bank have to be set before
// it. Envelope registers are written after it, because the header replaces their values.
void load_wave_header(ymf278b_chip_state* chip, ymf278b_slot_state* slot) {
  uint8_t h[kHeaderBytes];
  const uint32_t at = header_address(chip, slot->wave);
  for (int i = 0; i < kHeaderBytes; ++i) h[i] = memory_byte(chip, at + uint32_t(i));
  slot->format = uint8_t(h[0] >> 6);
  slot->start = (uint32_t(h[0] & 0x3F) << 16) | (uint32_t(h[1]) << 8) | h[2];
  slot->loop_position = ((uint32_t(h[3]) << 8) | h[4]) << 16;
  // The end is stored as a negative count: 0xFF00 becomes 0x00FF + 1 = 256 samples.
  const uint32_t end = (((uint32_t(h[5]) << 8) | h[6]) ^ 0xFFFF) + 1;
  slot->end_position = end << 16;
  slot->attack = uint8_t(h[8] >> 4);
  slot->decay1 = uint8_t(h[8] & 0x0F);
  slot->decay_level = uint8_t(h[9] >> 4);
  slot->decay2 = uint8_t(h[9] & 0x0F);
  slot->rate_correction = uint8_t(h[10] >> 4);
  slot->release = uint8_t(h[10] & 0x0F);
}

// Samples per output sample of a slot's F-number and octave, 16.16.
uint32_t slot_step(const ymf278b_chip_state* chip, const ymf278b_slot_state* slot) {
  // F-number 0 in octave 1 gives 1024 << 8 = 262144, times 0.25 = 65536: one sample per output
  // sample at 44100 Hz.
  const uint32_t f = uint32_t(slot->fnum | 0x400) << ((slot->octave + 7) & 31);
  return uint32_t(double(f) * kNativeRate / chip->output_rate * 0.25);
}

// 0x68-0x7F: pan, then the key: a new key starts the slot, a held key with
// the damp bit toggled moves the envelope on, a released key releases.
void write_key_pan(ymf278b_chip_state* chip, int reg, ymf278b_slot_state* slot, int value) {
  // Still the old value, since ymf278b_write_reg stores the new one after this returns.
  const int previous = chip->registers[reg];
  slot->pan = uint8_t(value & 0x0F);
  const bool key = (value & 0x80) != 0;
  if (key && slot->key) {
    if ((value ^ previous) & 0x40) advance_envelope(slot);
  } else if (key) {
    slot->position = 0;
    slot->env_stage = YMF278B_ENV_ATTACK;
    slot->env_step = 0;
    slot->active = 1;
    slot->env_volume = slot->env_limit = YMF278B_SILENT;
    // The step is computed at key-on only; F-number and octave writes to a sounding slot take
    // effect with its next key-on.
    slot->step = slot_step(chip, slot);
    advance_envelope(slot);
  } else if (slot->active) {
    // Each write with the key bit clear comes here while the slot is active, even a mere pan
    // change, and computes the release step anew from the current level.
    slot->env_stage = YMF278B_ENV_RELEASE;
    advance_envelope(slot);
  }
  slot->key = key ? 1 : 0;
}

void write_slot(ymf278b_chip_state* chip, int reg, int value) {
  // Register 0x6A is 98 above 0x08: group 98 / 24 = 4, slot 2.
  const int group = (reg - 0x08) / YMF278B_SLOTS;
  ymf278b_slot_state* slot = &chip->slots[(reg - 0x08) % YMF278B_SLOTS];
  switch (group) {
    case 0:  // wave number bits 0-7: the header is loaded
      slot->wave = uint16_t((slot->wave & 0x100) | value);
      load_wave_header(chip, slot);
      break;
    case 1:
      slot->wave = uint16_t((slot->wave & 0xFF) | ((value & 1) << 8));
      slot->fnum = uint16_t((slot->fnum & 0x380) | (value >> 1));
      break;
    case 2:
      slot->fnum = uint16_t((slot->fnum & 0x07F) | ((value & 7) << 7));
      slot->pseudo_reverb = uint8_t((value >> 3) & 1);
      // Sign-extends four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
      slot->octave = int8_t(((value >> 4) ^ 8) - 8);
      break;
    case 3:
      slot->total_level = uint8_t(value >> 1);
      slot->level_direct = uint8_t(value & 1);
      break;
    case 4: write_key_pan(chip, reg, slot, value); break;
    case 6:
      slot->attack = uint8_t(value >> 4);
      slot->decay1 = uint8_t(value & 0x0F);
      break;
    case 7:
      slot->decay_level = uint8_t(value >> 4);
      slot->decay2 = uint8_t(value & 0x0F);
      break;
    case 8:
      slot->rate_correction = uint8_t(value >> 4);
      slot->release = uint8_t(value & 0x0F);
      break;
    default: break;  // 5 vibrato and LFO, 9 amplitude modulation: stored only
  }
}

void write_control(ymf278b_chip_state* chip, int reg, int value) {
  switch (reg) {
    case 0x02:
      chip->header_bank = uint8_t((value >> 2) & 7);
      chip->memory_mode = uint8_t(value & 3);
      break;
    case 0x05:
      chip->memory_address = (uint32_t(chip->registers[3]) << 16) | (uint32_t(chip->registers[4]) << 8) | uint32_t(value);
      break;
    case 0x06:
      write_memory(chip, chip->memory_address, uint8_t(value));
      // Reads and writes of register 6 share this address, and each moves it on by one.
      chip->memory_address = (chip->memory_address + 1) & YMF278B_ADDRESS_MASK;
      break;
    case 0xF8:
      // The FM levels are only stored; ymf278b_update applies the PCM pair.
      chip->fm_mix_left = uint8_t(value & 7);
      chip->fm_mix_right = uint8_t((value >> 3) & 7);
      break;
    case 0xF9:
      chip->pcm_mix_left = uint8_t(value & 7);
      chip->pcm_mix_right = uint8_t((value >> 3) & 7);
      break;
    default: break;  // 3 and 4 are taken when 5 is written
  }
}

// ---- rendering --------------------------------------------------------------------------

void render_slot(ymf278b_chip_state* chip, int n, int32_t* left, int32_t* right, int samples) {
  ymf278b_slot_state* slot = &chip->slots[n];
  // A muted slot still moves its position and envelope, so unmuting finds the note where it would
  // have been.
  const bool muted = (chip->mute_mask >> n) & 1;
  const int32_t pan_l = chip->pan_left[slot->pan], pan_r = chip->pan_right[slot->pan];
  for (int j = 0; j < samples && slot->active; ++j) {
    const int32_t sample = fetch_sample(chip, slot, slot->position >> 16);
    if (!muted) {
      // The index stays inside the 1024 entries: at most 511 from the shift, 127 from the total
      // level and 256 from the pan make 894. Entries from 256 on are 0.
      const int32_t att = int32_t(slot->env_volume >> 23) + slot->total_level;
      left[j] += int32_t((int64_t(sample) * chip->volume[att + pan_l]) >> 17);
      right[j] += int32_t((int64_t(sample) * chip->volume[att + pan_r]) >> 17);
    }
    slot->position += slot->step;
    if (slot->position >= slot->end_position) {
      // Keeps the overshoot: with end 256 and loop 200, position 256.5 becomes 200.5. A result
      // still at or past the end stops the slot.
      slot->position = slot->position - slot->end_position + slot->loop_position;
      if (slot->position >= slot->end_position) {
        stop_slot(slot);
        break;
      }
    }
    slot->env_volume += slot->env_step;
    // The unsigned difference is read as signed, so a clear bit 31 means the limit is reached or
    // passed.
    if (int32_t(slot->env_volume - slot->env_limit) >= 0) advance_envelope(slot);
  }
}

void build_tables(ymf278b_chip_state* chip) {
  // Sixteen entries halve the level: entry 0 is 65536, entry 8 is 46340 and entry 16 is 32768.
  for (int i = 0; i < 1024; ++i) chip->volume[i] = i < 256 ? int32_t(65536.0 * std::pow(2.0, -i / 16.0)) : 0;
  for (int i = 0; i < 16; ++i) {
    chip->pan_left[i] = kPanLeft[i];
    chip->pan_right[i] = kPanRight[i];
  }
  // Mix levels fall by 3 dB a step, starting at entry 8; level 7 mutes.
  for (int i = 0; i < 7; ++i) chip->mix_level[i] = chip->volume[8 * i + 8];
  chip->mix_level[7] = 0;
}

// The running instance started with `index`.
ymf278b_chip_state* instance_of(int index) {
  // A stream slot's number need not equal the start index, so the stored index is compared.
  for (int s = 0; s < CHIP_STREAM_SLOTS; ++s) {
    auto* chip = static_cast<ymf278b_chip_state*>(chip_token(CHIP_TYPE_YMF278B, s));
    if (chip && chip->index == index) return chip;
  }
  return nullptr;
}

}  // namespace

void ymf278b_info(void*, uint32_t code, sound_info_value* out) {
  if (!out) return;
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, &sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, &ymf278b_start); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, "YMF278B"); break;
    case SOUND_INFO_FAMILY: sound_info_put_text(out, "Yamaha FM"); break;
    case SOUND_INFO_VERSION: sound_info_put_text(out, "1.0"); break;
    case SOUND_INFO_SOURCE_FILE: sound_info_put_text(out, "classic\\sound\\ymf278b"); break;
    case SOUND_INFO_CREDITS: sound_info_put_text(out, "YMF278B OPL4 wavetable core of the mirl player"); break;
    default: break;  // no stop, no reset
  }
}

void* ymf278b_start(int index, uint32_t clock, const void* config) {
  const auto* cfg = static_cast<const ymf278b_start_config*>(config);
  auto* chip = static_cast<ymf278b_chip_state*>(chip_mem_alloc(sizeof(ymf278b_chip_state)));
  if (!chip) return nullptr;
  chip->mix = static_cast<int32_t*>(chip_mem_alloc(2 * size_t(YMF278B_MAX_SAMPLES) * sizeof(int32_t)));
  if (!chip->mix) return nullptr;
  chip->index = index;
  chip->clock = clock;
  chip->output_rate = chip_current_context()->sample_rate;
  // slot_step divides by this rate, so it must not be 0.
  if (chip->output_rate <= 0) chip->output_rate = kNativeRate;
  if (cfg) {
    // The wave memory may be RAM that register 6 writes.
    chip->wave_memory = static_cast<uint8_t*>(const_cast<void*>(chip_region_base(cfg->region)));
    // Without a base the size is 0, which makes memory_byte return 0 for every address.
    chip->memory_size = chip->wave_memory ? chip_region_size(cfg->region) : 0;
    chip->memory_write = cfg->memory_write;
    chip->memory_read = cfg->memory_read;
  }
  // Comes before the registration, because ymf278b_update depends on these tables.
  build_tables(chip);
  chip_stream_register(0, 2, chip->output_rate, chip, &ymf278b_update);
  return chip;
}

void ymf278b_update(void* state, int, int32_t** outputs, int samples) {
  auto* chip = static_cast<ymf278b_chip_state*>(state);
  if (!chip || !outputs || !outputs[0] || !outputs[1] || samples <= 0) return;
  // The mix buffer holds this many samples per side; a longer request is filled only up to here.
  samples = std::min(samples, YMF278B_MAX_SAMPLES);
  int32_t* left = chip->mix;
  int32_t* right = chip->mix + YMF278B_MAX_SAMPLES;
  std::fill(left, left + samples, 0);
  std::fill(right, right + samples, 0);
  for (int n = 0; n < YMF278B_SLOTS; ++n)
    if (chip->slots[n].active) render_slot(chip, n, left, right, samples);
  // Mix level 0 gives 46340 >> 1 = 23170, about 0.35 after the shift by 16 below. The 64-bit type
  // keeps the products from overflowing.
  const int64_t gain_l = chip->mix_level[chip->pcm_mix_left] >> 1;
  const int64_t gain_r = chip->mix_level[chip->pcm_mix_right] >> 1;
  for (int j = 0; j < samples; ++j) {
    outputs[0][j] = int32_t((gain_l * left[j]) >> 16);
    outputs[1][j] = int32_t((gain_r * right[j]) >> 16);
  }
}

void ymf278b_write_reg(ymf278b_chip_state* chip, int reg, int value) {
  if (!chip || !(chip->opl4_control & kOpl4Enable)) return;
  reg &= 0xFF;
  value &= 0xFF;
  if (reg >= 0x08 && reg <= 0xF7) write_slot(chip, reg, value);
  else write_control(chip, reg, value);
  // Stored last, because write_key_pan compares the new value with the old. Register 3 keeps six
  // bits, which limits the memory address to 22.
  chip->registers[reg] = uint8_t(reg == 0x03 ? value & 0x3F : value);
}

uint8_t ymf278b_read_data(ymf278b_chip_state* chip) {
  if (!chip || !(chip->opl4_control & kOpl4Enable)) return 0;
  switch (chip->pcm_register) {
    // Bits 5-7 read as 001 whatever was written.
    case 0x02: return uint8_t((chip->registers[2] & 0x1F) | 0x20);
    case 0x06: {
      const uint8_t b = read_memory(chip, chip->memory_address);
      chip->memory_address = (chip->memory_address + 1) & YMF278B_ADDRESS_MASK;
      return b;
    }
    default: return chip->registers[chip->pcm_register];
  }
}

void ymf278b_set_mute_mask(void* state, uint32_t mask) {
  if (state) static_cast<ymf278b_chip_state*>(state)->mute_mask = mask;
}

void ymf278b_write_control_b(ymf278b_chip_state* chip, uint8_t value) {
  if (chip) chip->fm_bank_register = value;
}

void ymf278b_write_data_b(ymf278b_chip_state* chip, uint8_t value) {
  // Data for any other selected register is dropped.
  if (chip && chip->fm_bank_register == 5) chip->opl4_control = value;
}

void ymf278b_write_control_c(ymf278b_chip_state* chip, uint8_t value) {
  if (chip) chip->pcm_register = value;
}

void ymf278b_write_data_c(ymf278b_chip_state* chip, uint8_t value) {
  if (chip) ymf278b_write_reg(chip, chip->pcm_register, value);
}

// These forms address the instance started with index 0; without one the pointer is null and the
// call does nothing.
void ymf278b_write_control_b(uint8_t value) { ymf278b_write_control_b(instance_of(0), value); }
void ymf278b_write_data_b(uint8_t value) { ymf278b_write_data_b(instance_of(0), value); }
void ymf278b_write_control_c(uint8_t value) { ymf278b_write_control_c(instance_of(0), value); }
void ymf278b_write_data_c(uint8_t value) { ymf278b_write_data_c(instance_of(0), value); }
uint8_t ymf278b_read_data(int instance) { return ymf278b_read_data(instance_of(instance)); }
// The literal 0 matches the int overload exactly, so this reads instance 0 and does not pass a
// null chip.
uint8_t ymf278b_read_data_0() { return ymf278b_read_data(0); }
