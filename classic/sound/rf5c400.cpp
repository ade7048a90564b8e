/*
 * Turns register writes into voice state and mixes the voices into two 32-bit sums. A start
 * allocates the state, builds the tables for the output rate and registers the update callback.
 * After that, a write stores a register, sets the position step or switches an envelope phase, and
 * the callback advances each voice that is not off. Envelope rates are looked up when a phase
 * begins, while volume, pan, end and loop are read afresh at each update. The volume and pan
 * tables are shared between instances; rate tables and voices belong to one.
 */
#include "classic/sound/rf5c400.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t rf5c400_volume_table[256];
double rf5c400_pan_table[256];

namespace {

// Channel register numbers inside a channel's 32 words.
enum : uint32_t {
  kStartHigh = 0,
  kStartLow = 1,
  kFrequency = 2,
  kEndLow = 3,
  kEndHighLoopHigh = 4,
  kLoopLow = 5,
  kPan = 6,
  kEffect = 7,
  kVolume = 8,
  kAttack = 9,
  kDecay = 12,
  kRelease = 14,
  kCutoff = 16,
};

enum : uint32_t { kStatus = 0, kControl = 1, kRegisterEnd = 0x800 };

enum : unsigned { kActionKeyOn = 3, kActionKeyOff = 2 };

// Sample types in volume bits 14-15.
enum : unsigned { kPcm16 = 0, kPcm8Low = 1, kPcm8High = 2, kSilent = 3 };

// Each rate step of the sample player is 5512.5 Hz at ratio 1.0.
constexpr double kBaseRate = 5512.5;
constexpr uint16_t kHoldBit = 0x80;  // decay or release step 0: the level holds

// Index 0 is the loudest: the volume runs 255, 246 and so on down to 32 at index 64, and truncates
// to 0 from index 172. Pan index 0 gives 1.0, 35 about 0.71, and 71 or more silences that side.
void build_shared_tables() {
  // 4.5 dB over 320 steps per index: the volume register is logarithmic.
  double max = 255.0;
  const double ratio = std::pow(10.0, 4.5 / 320.0);
  for (int i = 0; i < 256; ++i) {
    rf5c400_volume_table[i] = int32_t(max);
    max /= ratio;
  }
  for (int i = 0; i < 256; ++i)
    rf5c400_pan_table[i] = i <= 71 ? std::sqrt(double(71 - i)) / std::sqrt(71.0) : 0.0;
}

// Entries are level changes per output sample at pitch ratio 1.0, so chip->rate must be set first.
// Attack index 2 climbs from 0 to 1.0 in 0.1 s, which is 1/4410 per sample at 44100 Hz; the
// fastest full decay takes 2 s and the fastest release 0.7 s. Indices past the last slope stay
// 0.0, and the level then stands still.
void build_envelope_tables(rf5c400_chip_state* chip) {
  const double r = chip->rate;
  for (int i = 0; i < RF5C400_RATES; ++i) {
    double a = 0.0;
    if (i < 2)
      a = 1.0;
    else if (i < 128)
      a = (1.0 / (0.1 * r)) * (128 - i) / 126.0;
    chip->attack_table[i] = a;

    double d = 0.0;
    if (i < 32)
      d = -1.0 / (2.0 * r);
    else if (i < 115)
      d = (-1.0 / (2.0 * r)) * (115 - i) / 83.0;
    chip->decay_table[i] = d;

    double rel = 0.0;
    if (i < 32)
      rel = -1.0 / (0.7 * r);
    else if (i < 84)
      rel = (-1.0 / (0.7 * r)) * (84 - i) / 52.0;
    chip->release_table[i] = rel;
  }
}

rf5c400_chip_state* instance(int i) {
  return static_cast<rf5c400_chip_state*>(chip_token(CHIP_TYPE_RF5C400, i));
}

// Sample words outside the ROM read as 0.
inline uint16_t read_word(const rf5c400_chip_state* chip, uint64_t index) {
  return index < chip->rom_words ? uint16_t(chip->rom[index]) : 0;
}

// Samples are sign and magnitude: a set sign bit inverts the magnitude bits.
inline int32_t decode_sample(uint16_t w, unsigned type) {
  switch (type) {
    case kPcm16:
      if (w & 0x8000) w ^= 0x7FFF;
      return int16_t(w);
    case kPcm8Low: {
      uint16_t v = w & 0xFF;
      if (v & 0x80) v ^= 0x7F;
      return int16_t(uint16_t(v << 8));
    }
    case kPcm8High:
      if (w & 0x8000) w ^= 0x7F00;
      return int16_t(uint16_t(w & 0xFF00));
    default:
      return 0;
  }
}

// Restarts the voice from silence even if it is still sounding. The start address is 24 bits of
// words: start_high 0x1200 with start_low 0x3456 begins at word 0x123456. Later writes to the
// start or attack registers wait for the next key on.
void key_on(rf5c400_chip_state* chip, rf5c400_voice_state& ch) {
  ch.env_level = 0.0;
  ch.position = ((uint64_t(ch.start_high >> 8) << 16) | ch.start_low) << 16;
  ch.env_phase = RF5C400_ATTACK;
  ch.env_step = chip->attack_table[rf5c400_rate_index(ch.attack)];
}

void key_off(rf5c400_chip_state* chip, rf5c400_voice_state& ch) {
  // Without this check a key off would bring a stopped voice back into the release phase.
  if (ch.env_phase == RF5C400_OFF) return;
  ch.env_phase = RF5C400_RELEASE;
  // With the hold bit set, a voice above level 0 sounds on until a stop or a new key on.
  ch.env_step = (ch.release & kHoldBit) ? 0.0 : chip->release_table[rf5c400_rate_index(ch.release)];
}

void stop(rf5c400_voice_state& ch) {
  ch.env_phase = RF5C400_OFF;
  ch.env_level = 0.0;
  ch.env_step = 0.0;
}

// Data 0x65 keys on channel 5 and 0x45 keys it off; actions 0 and 1 both cut the voice at once,
// without a release.
void write_control(rf5c400_chip_state* chip, uint16_t data) {
  rf5c400_voice_state& ch = chip->channels[data & 31];
  switch ((data >> 5) & 3) {
    case kActionKeyOn: key_on(chip, ch); break;
    case kActionKeyOff: key_off(chip, ch); break;
    default: stop(ch); break;
  }
}

void write_frequency(rf5c400_chip_state* chip, rf5c400_voice_state& ch, uint16_t data) {
  ch.frequency = data;
  // Data 0x2800 is octave 1 with mantissa 2048, so the ratio is 2.0. At 44100 Hz the step is then
  // 16384, a quarter of a word per sample. A mantissa of 0 stops both the position and the
  // envelope's movement.
  const double ratio = std::pow(2.0, data >> 13) * (data & 0x1FFF) / 2048.0;
  ch.step = uint64_t(ratio * kBaseRate / chip->rate * 65536.0);
  ch.env_scale = ratio;
}

void write_channel(rf5c400_chip_state* chip, uint32_t c, uint32_t r, uint16_t data) {
  rf5c400_voice_state& ch = chip->channels[c];
  switch (r) {
    case kStartHigh: ch.start_high = data; break;
    case kStartLow: ch.start_low = data; break;
    case kFrequency: write_frequency(chip, ch, data); break;
    case kEndLow: ch.end_low = data; break;
    case kEndHighLoopHigh: ch.end_high_loop_high = data; break;
    case kLoopLow: ch.loop_low = data; break;
    case kPan: ch.pan = data; break;
    case kEffect: ch.effect = data; break;
    case kVolume: ch.volume = data; break;
    case kAttack: ch.attack = data; break;
    case kDecay: ch.decay = data; break;
    case kRelease: ch.release = data; break;
    case kCutoff: ch.cutoff = data; break;
    default: break;
  }
}

// Works on local copies of the position and envelope and stores them back at the end. A muted
// voice runs the same path with volume 0, so it is at the right place when unmuted.
void render_channel(rf5c400_chip_state* chip, int c, int32_t* left, int32_t* right, int samples) {
  rf5c400_voice_state& ch = chip->channels[c];
  uint64_t position = ch.position;
  uint8_t phase = ch.env_phase;
  double level = ch.env_level;
  double step = ch.env_step;
  // Computed anew at each call, so a frequency write also changes the speed of an envelope phase
  // already under way.
  double scaled = step * ch.env_scale;

  const unsigned type = ch.volume >> 14;
  const int32_t volume = (chip->mute_mask >> c) & 1 ? 0 : rf5c400_volume_table[ch.volume & 0xFF];
  const double pan_left = rf5c400_pan_table[ch.pan & 0xFF];
  const double pan_right = rf5c400_pan_table[ch.pan >> 8];
  const uint64_t end = (uint64_t(ch.end_high_loop_high & 0xFF) << 16) | ch.end_low;
  const uint64_t loop = uint64_t(ch.loop_low) << 16;

  for (int n = 0; n < samples && phase != RF5C400_OFF; ++n) {
    const int32_t sample = decode_sample(read_word(chip, position >> 16), type);
    level += scaled;
    if (phase == RF5C400_ATTACK) {
      if (level >= 1.0) {
        phase = RF5C400_DECAY;
        level = 1.0;
        step = (ch.decay & kHoldBit) ? 0.0 : chip->decay_table[rf5c400_rate_index(ch.decay)];
        scaled = step * ch.env_scale;
      }
    } else if (level <= 0.0) {
      // The sample of this step is still mixed, at level 0.
      phase = RF5C400_OFF;
      level = step = scaled = 0.0;
    }
    const int32_t s = (sample * volume) >> 9;
    const int32_t a = int32_t(s * level);
    // The cast truncates the running sum, not the voice's share: adding 0.5 to -3 gives -2. The
    // channel order can therefore affect the lowest bit.
    left[n] = int32_t(a * pan_left + left[n]);
    right[n] = int32_t(a * pan_right + right[n]);

    position += ch.step;
    const uint64_t word = position >> 16;
    // The end word itself is still played. With end 100 and loop_low 50, position 101.25 goes back
    // to 51.0, so words 51 to 100 repeat; the mask drops the fraction.
    if (word > chip->rom_words || word > end) position = (position - loop) & 0xFFFFFFFF0000ull;
  }

  ch.position = position;
  ch.env_phase = phase;
  ch.env_level = level;
  ch.env_step = step;
}

}  // namespace

// High bytes 0x00-0x7F map to themselves and 0x80-0xFF to 31-158, so the result always fits the
// RF5C400_RATES entries.
int rf5c400_rate_index(uint16_t reg) {
  const int b = reg >> 8;
  return b < 0x80 ? b : (b & 0x7F) + 31;
}

void rf5c400_info(void*, uint32_t code, sound_info_value* out) {
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, &sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, &rf5c400_start); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, "RF5C400"); break;
    case SOUND_INFO_FAMILY: sound_info_put_text(out, "Ricoh PCM"); break;
    case SOUND_INFO_VERSION: sound_info_put_text(out, "1.0"); break;
    case SOUND_INFO_SOURCE_FILE: sound_info_put_text(out, "classic\\sound\\rf5c400"); break;
    case SOUND_INFO_CREDITS:
      sound_info_put_text(out, "RF5C400 32-channel PCM from the Ricoh documentation");
      break;
    default: break;
  }
}

// Without a config the ROM comes from region 0. The region size is in bytes, hence the halving to
// words.
void rf5c400_init_chip(rf5c400_chip_state* chip, const rf5c400_start_config* config) {
  const int32_t region = config ? config->region : 0;
  chip->rom = static_cast<const int16_t*>(chip_region_base(region));
  chip->rom_words = chip->rom ? uint32_t(std::min<uint64_t>(chip_region_size(region) / 2, UINT32_MAX)) : 0;
  const int32_t rate = chip_current_context()->sample_rate;
  chip->rate = rate > 0 ? rate : 44100;
  build_shared_tables();
  build_envelope_tables(chip);
  for (rf5c400_voice_state& ch : chip->channels) {
    std::memset(&ch, 0, sizeof(ch));
    ch.env_phase = RF5C400_OFF;
    // Left at the 0 from the memset, this would freeze the envelope of a voice keyed on before its
    // first frequency write.
    ch.env_scale = 1.0;
  }
  chip->stream = chip_stream_register(0, 2, chip->rate, chip, &rf5c400_update);
}

void* rf5c400_start(int, uint32_t, const void* config) {
  auto* chip = static_cast<rf5c400_chip_state*>(chip_mem_alloc(sizeof(rf5c400_chip_state)));
  if (!chip) return nullptr;
  std::memset(chip, 0, sizeof(*chip));
  rf5c400_init_chip(chip, static_cast<const rf5c400_start_config*>(config));
  return chip;
}

void rf5c400_update(void* state, int, int32_t** outputs, int samples) {
  auto* chip = static_cast<rf5c400_chip_state*>(state);
  int32_t* left = outputs[0];
  int32_t* right = outputs[1];
  // The voices add to what is in the buffers, so both must start at 0.
  std::memset(left, 0, sizeof(int32_t) * size_t(samples));
  std::memset(right, 0, sizeof(int32_t) * size_t(samples));
  for (int c = 0; c < RF5C400_CHANNELS; ++c) render_channel(chip, c, left, right, samples);
}

void rf5c400_write_chip(rf5c400_chip_state* chip, uint32_t offset, uint16_t data) {
  if (offset == kStatus) return;
  if (offset == kControl) {
    write_control(chip, data);
  } else if (offset >= RF5C400_CHANNEL_BASE && offset < kRegisterEnd) {
    // The range check keeps the channel within 0-31. Offset 0x442 is register 2, the frequency, of
    // channel 2.
    write_channel(chip, (offset - RF5C400_CHANNEL_BASE) >> 5, offset & 0x1F, data);
  }
}

void rf5c400_write(int instance_number, uint32_t offset, uint16_t data) {
  if (rf5c400_chip_state* chip = instance(instance_number)) rf5c400_write_chip(chip, offset, data);
}

void rf5c400_write_0(uint32_t offset, uint16_t data) { rf5c400_write(0, offset, data); }

void rf5c400_set_mute_mask(void* state, uint32_t mask) {
  if (state) static_cast<rf5c400_chip_state*>(state)->mute_mask = mask;
}
