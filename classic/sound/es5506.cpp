/*
 * Turns the voice registers held in an es5506_chip_state into summed stereo audio. es5506_update
 * cuts a request into blocks, and within a block one voice is rendered to its end before the next
 * begins. Per sample a voice is interpolated, filtered, scaled and added to its output pair; its
 * position, ramps and loop flags stay in the voice state for the following block. The start
 * functions must first build the lookup tables and bank pointers, and es5506_stop drops the tables
 * again.
 */
#include "classic/sound/es5506.h"

#include <algorithm>
#include <cstring>

namespace {

// The chip processes ACT + 1 voices in 16 clocks each per output sample.
constexpr double kClocksPerVoice = 16.0;
constexpr uint32_t kFraction = 11;  // position bits below the word index
constexpr uint32_t kOneWord = 1u << kFraction;
constexpr uint32_t kFracMask = kOneWord - 1;
constexpr uint32_t kSlowFlag = 0x80000000u;  // K ramp moves every eighth sample

void build_tables(es5506_chip_state* chip) {
  // Compressed samples: 3-bit exponent, 5-bit signed mantissa.
  for (int i = 0; i < 256; ++i) {
    const int e = i >> 5;
    const int s = (i & 0x10) ? (i & 0x1F) - 32 : (i & 0x1F);
    // Exponent 0 is linear, from -248 to 248 in steps of 16. Above it the subtraction wraps in 16
    // bits and turns the mantissa's sign round: 0xFF (e 7, s -1) gives -33280, which wraps to
    // 32256, while 0xE0 (s 0) gives -32256. The shift scales this down, so e 1 begins at 264, just
    // above the linear part.
    if (e == 0)
      chip->ulaw_table[i] = int16_t(s * 16 + 8);
    else
      chip->ulaw_table[i] = int16_t(int16_t(uint16_t(s * 1024 - 0x7E00)) >> (7 - e));
  }
  // Volume: 4-bit exponent, 8-bit mantissa with a hidden one.
  for (int i = 0; i < 4096; ++i)
    chip->volume_table[i] = uint16_t((((i & 0xFF) | 0x100) * 2048) >> (20 - (i >> 8)));
}

// Takes a signed 64-bit sum so that a falling ramp stops at 0 instead of wrapping to a large
// value: 5 after three steps of -2 is -1, stored as 0.
inline uint32_t clamp16(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 0xFFFF)); }

// A K ramp moves when it is not 0 and is not held back by its slow flag.
inline bool k_ramp_moves(uint32_t ramp, uint8_t filter_count) {
  return (ramp & 0xFF) && (!(ramp & kSlowFlag) || (filter_count & 7) == 0);
}

// One envelope step of `count` samples at once (count 1 inside the sample
// loop, the rest of the block for a voice that has stopped).
void advance_envelope(es5506_voice_state& v, uint32_t count) {
  if (count == 0) return;
  // The count must not exceed envelope_count, or this unsigned subtraction wraps and the ramps run
  // on; both calls in render_voice keep to that limit.
  v.envelope_count -= count;
  if (v.ramp_left & 0xFF) v.volume_left = clamp16(int64_t(v.volume_left) + int64_t(count) * int8_t(v.ramp_left));
  if (v.ramp_right & 0xFF) v.volume_right = clamp16(int64_t(v.volume_right) + int64_t(count) * int8_t(v.ramp_right));
  if (k_ramp_moves(v.k1_ramp, v.filter_count)) v.k1 = clamp16(int64_t(v.k1) + int64_t(count) * int8_t(v.k1_ramp));
  if (k_ramp_moves(v.k2_ramp, v.filter_count)) v.k2 = clamp16(int64_t(v.k2) + int64_t(count) * int8_t(v.k2_ramp));
  v.filter_count = uint8_t(v.filter_count + count);
}

// The four poles. Poles 1 and 2 are low-pass with K1; poles 3 and 4 follow
// the filter mode (bit 0: pole 3 low-pass with K1, bit 1: pole 4 low-pass,
// and in mode 2 pole 3 low-pass with K2).
inline int32_t filter(es5506_voice_state& v, int32_t x) {
  // Dropping two bits leaves 14-bit coefficients. A low-pass pole moves by k / 16384 of its
  // distance to the input: K1 at 0x8000 gives 8192, so the pole goes halfway.
  const int64_t k1 = v.k1 >> 2;
  const int64_t k2 = v.k2 >> 2;
  v.pole1 = int32_t(v.pole1 + (int64_t(x) - v.pole1) * k1 / 16384);
  v.pole2_prev = v.pole2;
  v.pole2 = int32_t(v.pole2 + (int64_t(v.pole1) - v.pole2) * k1 / 16384);
  const uint32_t mode = (v.control >> ES5506_CTRL_LP_SHIFT) & 3;
  v.pole3_prev = v.pole3;
  switch (mode) {
    case 0:  // pole 3 and pole 4 high-pass with K2
      // A high-pass pole adds the change of its input to its own decayed value. The decay factor
      // is 1/2 + k2 / 32768, from 0.5 at K2 0 to just under 1 at 0xFFFF.
      v.pole3 = int32_t(v.pole2 - v.pole2_prev + k2 * v.pole3_prev / 32768 + v.pole3_prev / 2);
      v.pole4 = int32_t(v.pole3 - v.pole3_prev + k2 * v.pole4 / 32768 + v.pole4 / 2);
      break;
    case 1:  // pole 3 low-pass K1, pole 4 high-pass K2
      v.pole3 = int32_t(v.pole3 + (int64_t(v.pole2) - v.pole3) * k1 / 16384);
      v.pole4 = int32_t(v.pole3 - v.pole3_prev + k2 * v.pole4 / 32768 + v.pole4 / 2);
      break;
    case 2:  // both low-pass with K2
      v.pole3 = int32_t(v.pole3 + (int64_t(v.pole2) - v.pole3) * k2 / 16384);
      v.pole4 = int32_t(v.pole4 + (int64_t(v.pole3) - v.pole4) * k2 / 16384);
      break;
    default:  // pole 3 low-pass K1, pole 4 low-pass K2
      v.pole3 = int32_t(v.pole3 + (int64_t(v.pole2) - v.pole3) * k1 / 16384);
      v.pole4 = int32_t(v.pole4 + (int64_t(v.pole3) - v.pole4) * k2 / 16384);
      break;
  }
  return v.pole4;
}

// End of the sample or loop: true when the voice stops.
inline bool check_end(es5506_voice_state& v) {
  if (v.control & ES5506_CTRL_LEI) return false;
  const bool backwards = v.control & ES5506_CTRL_DIR;
  if (backwards ? !(v.position < v.start) : !(v.position > v.end)) return false;
  if (v.control & ES5506_CTRL_IRQE) v.control |= ES5506_CTRL_IRQ;
  const uint32_t mask = v.position_mask;
  switch (v.control & ES5506_CTRL_LOOPS) {
    case 0:
      v.control |= ES5506_CTRL_STOP0;
      return true;
    case ES5506_CTRL_LPE:
      // The overshoot is carried over, so the loop keeps its exact length: forwards with start
      // 0x800 and end 0x1000, position 0x1080 becomes 0x880.
      v.position = (backwards ? v.position + v.end - v.start : v.position + v.start - v.end) & mask;
      break;
    case ES5506_CTRL_BLE:  // one pass of the loop, then play on past its end
      v.position = (backwards ? v.position + v.end - v.start : v.position + v.start - v.end) & mask;
      v.control = (v.control & ~ES5506_CTRL_LOOPS) | ES5506_CTRL_LEI;
      break;
    default:  // bidirectional: reflect and turn
      v.control ^= ES5506_CTRL_DIR;
      // `backwards` still holds the direction before the flip, so the reflection uses the boundary
      // just crossed: end 0x1000 and position 0x1080 give 0xF80.
      v.position = (backwards ? 2 * v.start - v.position : 2 * v.end - v.position) & mask;
      break;
  }
  return false;
}

struct SampleSource {
  const int16_t* base;  // null: the voice advances silently
  uint32_t offset;      // bank_offset
  uint32_t words;       // words of the bank's region
  const int16_t* ulaw;  // null: 16-bit samples

  int32_t word(uint32_t index) const {
    // Added in 64 bits so that a large bank offset cannot wrap round to a valid index.
    const uint64_t i = uint64_t(index) + offset;
    if (i >= words) return 0;
    const int16_t w = base[i];
    return ulaw ? ulaw[uint16_t(w) >> 8] : w;
  }
};

// Adds up to `samples` samples of one voice to the outputs. The silent variant skips fetching,
// filtering and mixing but moves position, ramps and loop ends in the same way, so interrupt
// requests still arise and an unmuted voice resumes where it would have been.
template <bool kAudible>
void render_voice(const es5506_chip_state* chip, es5506_voice_state& v, const SampleSource& src,
                  int32_t* left, int32_t* right, int samples) {
  const uint16_t* volume_table = chip->volume_table;
  int n = 0;
  while (n < samples && !(v.control & ES5506_CTRL_STOPS)) {
    int32_t x = 0;
    if constexpr (kAudible) {
      const int32_t w0 = src.word(v.position >> kFraction);
      const int32_t w1 = src.word(((v.position + kOneWord) & v.position_mask) >> kFraction);
      const int32_t f = int32_t(v.position & kFracMask);
      // The weights add up to 2048: at fraction 512, words 100 and 200 give (100 x 1536 + 200 x
      // 512) >> 11 = 125.
      x = (w0 * (int32_t(kOneWord) - f) + w1 * f) >> kFraction;
    }
    v.position = ((v.control & ES5506_CTRL_DIR) ? v.position - v.step : v.position + v.step) & v.position_mask;
    int32_t sample = 0;
    if constexpr (kAudible) sample = filter(v, x);
    // The filter above ran with the K values from before this step, while the volumes below
    // already include it.
    if (v.envelope_count) advance_envelope(v, 1);
    if constexpr (kAudible) {
      // The top 12 bits of the volume index the table. Index 0xFFF holds 32704, so the gain after
      // the shift is just under 16.
      left[n] += (sample * volume_table[v.volume_left >> 4]) >> 11;
      right[n] += (sample * volume_table[v.volume_right >> 4]) >> 11;
    }
    ++n;
    if (check_end(v)) break;
  }
  // A stopped voice leaves the loop early or does not enter it, but its ramps still run for the
  // rest of the block, as far as the envelope count lasts.
  if (n < samples) advance_envelope(v, std::min<uint32_t>(uint32_t(samples - n), v.envelope_count));
}

void render_block(es5506_chip_state* chip, int32_t** outputs, int offset, int samples) {
  const int pairs = std::max(chip->output_pairs, 1);
  for (int k = 0; k < 2 * pairs; ++k) std::memset(outputs[k] + offset, 0, sizeof(int32_t) * size_t(samples));
  for (int i = 0; i <= chip->active_voices; ++i) {
    es5506_voice_state& v = chip->voices[i];
    const int pair = int((v.control >> ES5506_CTRL_CA_SHIFT) & 7) % pairs;
    const uint32_t bank = (v.control >> ES5506_CTRL_BS_SHIFT) & 3;
    const SampleSource src{chip->bank_base[bank], v.bank_offset, chip->bank_words[bank],
                           (v.control & ES5506_CTRL_CMPD) ? chip->ulaw_table : nullptr};
    int32_t* left = outputs[2 * pair] + offset;
    int32_t* right = outputs[2 * pair + 1] + offset;
    if (!src.base || ((chip->mute_mask >> i) & 1))
      render_voice<false>(chip, v, src, left, right, samples);
    else
      render_voice<true>(chip, v, src, left, right, samples);
    // One interrupt is latched at a time; others wait for the host's read.
    if ((v.control & ES5506_CTRL_IRQ) && (chip->irqv & 0x80)) {
      // Handing over the request clears the voice's own flag. A voice that finds irqv occupied
      // keeps its flag and tries again after a later block; since voices are visited in order, the
      // lowest number goes first.
      chip->irqv = uint8_t(i);
      v.control &= ~ES5506_CTRL_IRQ;
      if (chip->irq_callback) chip->irq_callback(1);
    }
  }
}

void info_common(uint32_t code, sound_info_value* out, const char* name, sound_start_fn start) {
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, sound_set_info_noop); break;
    case SOUND_INFO_RESET: sound_info_put_fn(out, sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, start); break;
    case SOUND_INFO_STOP: sound_info_put_fn(out, es5506_stop); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, name); break;
    case SOUND_INFO_FAMILY: sound_info_put_text(out, "Ensoniq Wavetable"); break;
    case SOUND_INFO_VERSION: sound_info_put_text(out, "1.0"); break;
    case SOUND_INFO_SOURCE_FILE: sound_info_put_text(out, "classic\\sound\\es5506"); break;
    case SOUND_INFO_CREDITS: sound_info_put_text(out, "ES5505/ES5506 wavetable core of mirl"); break;
    default: break;
  }
}

}  // namespace

void es5505_info(void*, uint32_t code, sound_info_value* out) { info_common(code, out, "ES5505", es5505_start); }
void es5506_info(void*, uint32_t code, sound_info_value* out) { info_common(code, out, "ES5506", es5506_start); }

void* es5505_start(int index, uint32_t clock, const void* config) {
  const auto* c = static_cast<const es5505_start_config*>(config);
  // Zeroed, so banks 2 and 3 name slot 0; the ES5505 control write sets only the lower bank bit
  // and cannot select them. Without a config the pair count of 0 is raised to 1 in
  // es5506_start_common.
  es5506_start_config full{};
  if (c) {
    full.regions[0] = c->region0;
    full.regions[1] = c->region1;
    full.irq_callback = c->irq_callback;
    full.port_read = c->port_read;
    full.output_pairs = c->output_pairs;
  }
  return es5506_start_common(ES5506_KIND_5505, index, clock, &full);
}

void* es5506_start(int index, uint32_t clock, const void* config) {
  const es5506_start_config empty{};
  const auto* c = config ? static_cast<const es5506_start_config*>(config) : &empty;
  return es5506_start_common(ES5506_KIND_5506, index, clock, c);
}

void* es5506_start_common(int kind, int, uint32_t clock, const es5506_start_config* config) {
  auto* chip = static_cast<es5506_chip_state*>(chip_mem_alloc(sizeof(es5506_chip_state)));
  if (!chip) return nullptr;
  chip->ulaw_table = static_cast<int16_t*>(chip_mem_alloc(256 * sizeof(int16_t)));
  chip->volume_table = static_cast<uint16_t*>(chip_mem_alloc(4096 * sizeof(uint16_t)));
  if (!chip->ulaw_table || !chip->volume_table) return nullptr;
  build_tables(chip);
  chip->output_rate = chip_current_context()->sample_rate;
  chip->stream = chip_stream_register(0, 2, chip->output_rate, chip, es5506_update);

  for (int b = 0; b < ES5506_BANKS; ++b) {
    const int slot = int(config->regions[b]);
    chip->bank_base[b] = static_cast<const int16_t*>(chip_region_base(slot));
    chip->bank_words[b] = uint32_t(std::min<uint64_t>(chip_region_size(slot) / 2, UINT32_MAX));
  }
  chip->kind = kind;
  chip->master_clock = clock;
  chip->irq_callback = config->irq_callback;
  chip->port_read = config->port_read;
  chip->output_pairs = int32_t(std::clamp<uint32_t>(config->output_pairs, 1, ES5506_MAX_PAIRS));
  chip->irqv = 0x80;
  // Needs master_clock and output_rate, so it has to come after both are set.
  es5506_set_active_voices(chip, 31);
  for (es5506_voice_state& v : chip->voices) {
    v.control = ES5506_CTRL_STOPS;
    v.volume_left = v.volume_right = 0xFFFF;
    v.position_mask = kind == ES5506_KIND_5505 ? 0x7FFFFFFFu : 0xFFFFFFFFu;
  }
  return chip;
}

void es5506_stop(void* state) {
  auto* chip = static_cast<es5506_chip_state*>(state);
  if (!chip) return;
  chip_mem_free(chip->ulaw_table);
  chip_mem_free(chip->volume_table);
  // es5506_update tests the volume table for null and returns at once after a stop.
  chip->ulaw_table = nullptr;
  chip->volume_table = nullptr;
}

void es5506_set_active_voices(es5506_chip_state* chip, uint32_t act) {
  chip->active_voices = uint8_t(act & 0x1F);
  // The divisor is at least 16, as ACT 0 still means one voice. A 16 MHz clock with ACT 31 gives
  // 31250 Hz, and at 44100 Hz output the step becomes 11609.
  chip->sample_rate = chip->master_clock / (kClocksPerVoice * (chip->active_voices + 1));
  if (chip->output_rate != 0) chip->resample_step = int32_t(chip->sample_rate * 16384.0 / chip->output_rate);
}

void es5506_update(void* state, int, int32_t** outputs, int samples) {
  auto* chip = static_cast<es5506_chip_state*>(state);
  if (!chip || !outputs || !chip->volume_table) return;
  for (int done = 0; done < samples;) {
    const int n = std::min(samples - done, ES5506_BLOCK);
    render_block(chip, outputs, done, n);
    done += n;
  }
}

void es5506_set_mute_mask(void* state, uint32_t mask) {
  if (state) static_cast<es5506_chip_state*>(state)->mute_mask = mask;
}

int32_t es5506_resample_step(void* state) {
  return state ? static_cast<es5506_chip_state*>(state)->resample_step : 0;
}
