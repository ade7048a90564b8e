/*
 * Plays eight voices of 4-bit ADPCM, 8-bit or 16-bit PCM from a memory region and mixes them to
 * stereo at the output rate. The register port latches a number and the data port then acts on
 * that register, so the latch must be written first. Each update is cut into pieces; for each
 * piece every voice decodes a batch into one shared sample buffer, interpolates it to the output
 * rate, applies its gains and adds to shared sums that are finally scaled and clamped. A voice
 * that reaches its stop address during rendering sets its status bit and may raise the interrupt
 * line, which a status read clears.
 */
#include "classic/sound/ymz280b.h"

#include <algorithm>
#include <cstring>

// Indexed by the whole nibble: bit 3 is the sign and bits 0-2 pick an odd magnitude, which the
// decoder multiplies by step / 8.
const int32_t ymz280b_diff_lookup[16] = {1,  3,  5,  7,  9,  11,  13,  15,
                                         -1, -3, -5, -7, -9, -11, -13, -15};
// Step factors in 1/256, indexed by the nibble's low 3 bits: small magnitudes shrink the step to
// about 0.9 of itself, the largest grows it by about 2.4.
const int32_t ymz280b_index_scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

namespace {

// The lower bound keeps repeated shrinking from driving the step to 0, from which no
// multiplication could bring it back.
constexpr int32_t kStepMin = 0x7F;
constexpr int32_t kStepMax = 0x6000;
constexpr int32_t kStepStart = 127;
constexpr uint8_t kMemoryPortRegister = 0x86;
constexpr uint8_t kCentrePan = 8;

// The state's blocks come from the layer's list of chip type 6.
constexpr int kStreamSlots = CHIP_STREAM_SLOTS;

// The address wraps to the chip's address range first; a null region or an address past its end
// reads as 0, so voices may run past the data.
uint8_t read_byte(const ymz280b_chip_state* chip, uint32_t address) {
  address &= YMZ280B_ADDRESS_MASK;
  return chip->memory && address < chip->memory_size ? chip->memory[address] : 0;
}

int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

// Calls the callback on changes of the line, not on every status change. The new state is stored
// before the call, so a callback that reads the status at once finds the line already up and
// lowers it properly.
void refresh_irq(ymz280b_chip_state* chip) {
  if (chip->irq_enable && (chip->status & chip->irq_mask)) {
    if (!chip->irq_state) {
      chip->irq_state = 1;
      if (chip->irq_callback) chip->irq_callback(1);
    }
  } else if (chip->irq_state) {
    chip->irq_state = 0;
    if (chip->irq_callback) chip->irq_callback(0);
  }
}

// Pitch f = number + 1 (ADPCM uses only the low 8 bits): master_clock x f / 256
// decoded samples per second.
void update_step(const ymz280b_chip_state* chip, ymz280b_voice_state& v) {
  // The result depends on the mode as well as the frequency, so it must be recomputed when either
  // changes. With a 16,934,400 Hz clock master_clock is 44,100, and number 255 gives f = 256, thus
  // 44,100 decoded samples per second.
  const uint32_t number = v.mode == YMZ280B_MODE_ADPCM ? (v.frequency & 0xFF) : (v.frequency & 0x1FF);
  const double f = double(number + 1);
  v.output_step = chip->output_rate > 0
                      ? uint32_t(chip->master_clock * f / 256.0 * double(YMZ280B_FRAC_ONE) / chip->output_rate)
                      : 0;
}

// The side the pan leans to keeps the full level and the other falls in sevenths: level 210 with
// pan 4 gives left 210 and right 210 x 3 / 7 = 90; pan 12 mirrors it.
void update_gains(ymz280b_voice_state& v) {
  if (v.pan == kCentrePan) {
    v.left_gain = v.right_gain = v.level;
  } else if (v.pan < kCentrePan) {
    v.left_gain = v.level;
    // Pan 0 needs its own case because pan - 1 would give a negative gain and invert the signal.
    v.right_gain = v.pan ? v.level * (v.pan - 1) / 7 : 0;
  } else {
    v.left_gain = v.level * (15 - v.pan) / 7;
    v.right_gain = v.level;
  }
}

// Replaces the 8 bits at `shift` of a byte address kept in nibbles.
void set_address_byte(uint32_t& nibbles, int shift, uint8_t value) {
  // Voice addresses are kept doubled so that ADPCM can step by single nibbles: writing 0x12 at
  // shift 16 to a zero address stores 0x240000.
  uint32_t bytes = nibbles >> 1;
  bytes = (bytes & ~(0xFFu << shift)) | (uint32_t(value) << shift);
  nibbles = (bytes << 1) | (nibbles & 1);
}

// Playback restarts on a change of the key bit from 0 to 1, so rewriting the register with the key
// still on changes pitch, loop flag or mode without a restart. For example, 0xB1 means key on,
// mode 1, looping, and frequency bit 8 set.
void key_write(ymz280b_chip_state* chip, ymz280b_voice_state& v, uint8_t data) {
  v.frequency = uint16_t((v.frequency & 0xFF) | ((data & 1) << 8));
  v.looping = (data >> 4) & 1;
  const uint8_t mode = (data >> 5) & 3;
  if (mode) v.mode = mode;
  const uint8_t key = mode ? (data >> 7) & 1 : 0;  // mode 0 counts as key off
  if (v.key_on && !key) {
    v.playing = 0;
  } else if (!v.key_on && key && chip->keyon_enable) {
    v.playing = 1;
    v.position = v.start;
    // The loop state starts equal to the initial decoder state, which is right for a loop
    // beginning at the start address: the decoder tests for the loop start after advancing, so it
    // would not capture that point.
    v.signal = v.loop_signal = 0;
    v.step = v.loop_step = kStepStart;
    v.loop_count = 0;
  }
  v.key_on = key;
  // Must follow the mode change above, since the mode decides how many frequency bits count.
  update_step(chip, v);
}

void write_voice_register(ymz280b_chip_state* chip, uint8_t r, uint8_t data) {
  // Bits 2-4 of the register number pick the voice and the remaining bits the function: 0x2D is
  // voice 3, function 0x21, the top byte of its loop start.
  ymz280b_voice_state& v = chip->voices[(r >> 2) & 7];
  const int shift = 16 - 8 * ((r >> 5) - 1);  // 0x20: bits 16-23, 0x40: 8-15, 0x60: 0-7
  switch (r & 0xE3) {
    case 0x00:
      v.frequency = uint16_t((v.frequency & 0x100) | data);
      update_step(chip, v);
      break;
    case 0x01: key_write(chip, v, data); break;
    case 0x02:
      v.level = data;
      update_gains(v);
      break;
    case 0x03:
      v.pan = data & 0x0F;
      update_gains(v);
      break;
    case 0x20: case 0x40: case 0x60: set_address_byte(v.start, shift, data); break;
    case 0x21: case 0x41: case 0x61: set_address_byte(v.loop_start, shift, data); break;
    case 0x22: case 0x42: case 0x62: set_address_byte(v.loop_end, shift, data); break;
    case 0x23: case 0x43: case 0x63: set_address_byte(v.stop, shift, data); break;
    default: break;
  }
}

void write_common_register(ymz280b_chip_state* chip, uint8_t r, uint8_t data) {
  switch (r) {
    case 0x84: chip->memory_address = (chip->memory_address & 0x00FFFF) | (uint32_t(data) << 16); break;
    case 0x85: chip->memory_address = (chip->memory_address & 0xFF00FF) | (uint32_t(data) << 8); break;
    case 0x86: chip->memory_address = (chip->memory_address & 0xFFFF00) | data; break;
    case 0x87:
      if (chip->ram_write) chip->ram_write(chip->memory_address, data);
      // The write port and the memory read port share this address, so accesses through either one
      // move it on for both.
      chip->memory_address = (chip->memory_address + 1) & YMZ280B_ADDRESS_MASK;
      break;
    case 0xFE:
      chip->irq_mask = data;
      refresh_irq(chip);
      break;
    case 0xFF: {
      chip->irq_enable = (data >> 4) & 1;
      refresh_irq(chip);
      const uint8_t enable = (data >> 7) & 1;
      if (chip->keyon_enable && !enable) {
        // The key flags stay as they are, so setting the enable again can pick out the looping
        // voices and let them go on from the position where they stopped.
        for (auto& v : chip->voices) v.playing = 0;
      } else if (!chip->keyon_enable && enable) {
        for (auto& v : chip->voices)
          if (v.key_on && v.looping) v.playing = 1;
      }
      // Stored last, because the tests above compare the old enable with the new one.
      chip->keyon_enable = enable;
      break;
    }
    default: break;
  }
}

// ---- decoders ------------------------------------------------------------------
// Each writes up to n samples and answers how many it could not produce; a
// voice that reached its stop address sets `ended`.

struct DecodeResult {
  int missing;
  // Separate from the missing count: a voice can reach its stop address on exactly the last
  // requested sample, with nothing missing.
  bool ended;
};

// Works on local copies of the decoder state and writes them back at the end, so the next batch
// continues where this one stopped. Positions count nibbles, one per sample.
DecodeResult decode_adpcm(const ymz280b_chip_state* chip, ymz280b_voice_state& v, int16_t* out, int n) {
  uint32_t position = v.position;
  int32_t signal = v.signal;
  int32_t step = v.step;
  DecodeResult r{0, false};
  while (n > 0) {
    const uint8_t byte = read_byte(chip, position >> 1);
    // The high nibble of each byte comes first, at the even position.
    const uint8_t nibble = (position & 1) ? (byte & 0x0F) : (byte >> 4);
    // From signal 0 and step 127, nibble 7 adds 127 x 15 / 8 = 238, and the step becomes 127 x 614
    // / 256 = 304.
    signal = clamp16(signal + step * ymz280b_diff_lookup[nibble] / 8);
    step = std::clamp((step * ymz280b_index_scale[nibble & 7]) >> 8, kStepMin, kStepMax);
    *out++ = int16_t(signal);
    --n;
    ++position;
    if (v.looping) {
      // ADPCM samples depend on all those before them, so a jump back also needs the signal and
      // step that held at the loop start. They are captured on the first pass and reused on each
      // later one.
      if (position == v.loop_start && v.loop_count == 0) {
        v.loop_signal = signal;
        v.loop_step = step;
      }
      if (position >= v.loop_end && v.key_on) {
        position = v.loop_start;
        signal = v.loop_signal;
        step = v.loop_step;
        ++v.loop_count;
      }
    }
    // Tested after the loop jump, so a loop ending at or before the stop address goes round
    // instead of ending the voice. n has already been lowered, so it is the count still missing.
    if (position >= v.stop) {
      r = {n, true};
      break;
    }
  }
  v.position = position;
  v.signal = signal;
  v.step = step;
  return r;
}

// 8-bit (2 nibbles a sample) and 16-bit big-endian (4 nibbles) PCM.
DecodeResult decode_pcm(const ymz280b_chip_state* chip, ymz280b_voice_state& v, int16_t* out, int n,
                        bool wide) {
  uint32_t position = v.position;
  const uint32_t advance = wide ? 4 : 2;
  DecodeResult r{0, false};
  while (n > 0) {
    const uint32_t byte = position >> 1;
    // Both formats come out at 16-bit scale: the cast to int16_t restores the sign of the two
    // joined bytes, and 8-bit samples are multiplied by 256.
    const int32_t sample = wide ? int16_t(uint16_t(read_byte(chip, byte) << 8 | read_byte(chip, byte + 1)))
                                : int8_t(read_byte(chip, byte)) * 256;
    *out++ = int16_t(sample);
    --n;
    position += advance;
    // PCM samples stand alone, so going back needs no saved decoder state.
    if (v.looping && v.key_on && position >= v.loop_end) position = v.loop_start;
    if (position >= v.stop) {
      r = {n, true};
      break;
    }
  }
  v.position = position;
  return r;
}

DecodeResult decode(const ymz280b_chip_state* chip, ymz280b_voice_state& v, int16_t* out, int n) {
  // A stopped voice yields silence as a full batch, not as missing samples, so no fade is applied
  // and the position stays put.
  if (!v.playing || v.mode == YMZ280B_MODE_OFF) {
    std::fill(out, out + n, int16_t(0));
    return {0, false};
  }
  if (v.mode == YMZ280B_MODE_ADPCM) return decode_adpcm(chip, v, out, n);
  return decode_pcm(chip, v, out, n, v.mode == YMZ280B_MODE_PCM16);
}

// Decodes the next batch of a voice; the missing tail of an ended sample
// fades by 15/16 a sample. Answers the batch length.
int decode_batch(ymz280b_chip_state* chip, int voice, uint64_t needed) {
  ymz280b_voice_state& v = chip->voices[voice];
  const int n = int(std::min<uint64_t>(needed, YMZ280B_MAX_SAMPLES));
  int16_t* buf = chip->sample_buffer;
  const DecodeResult r = decode(chip, v, buf, n);
  const int produced = n - r.missing;
  if (r.missing > 0) {
    // The fade starts from the last decoded sample, giving for example 1600, 1500, 1406.
    int32_t t = produced > 0 ? buf[produced - 1] : v.curr_sample;
    for (int k = produced; k < n; ++k) {
      // Negative values are negated around the shift because a plain right shift rounds down and
      // would hold the fade at -1 instead of letting it reach 0.
      t = t >= 0 ? (t * 15) >> 4 : -((-t * 15) >> 4);
      buf[k] = int16_t(t);
    }
  }
  if (produced > 0 && r.ended) {
    v.playing = 0;
    // Happens while the batch is decoded, before its samples are mixed, so the interrupt callback
    // can run in the middle of rendering.
    chip->status |= uint8_t(1u << voice);
    refresh_irq(chip);
  }
  return n;
}

// Adds one voice's interpolated output to the piece's sums.
void render_voice(ymz280b_chip_state* chip, int voice, int32_t* left, int32_t* right, int samples) {
  ymz280b_voice_state& v = chip->voices[voice];
  // A silent voice is skipped once both interpolation points are 0. A full position makes the next
  // key-on fetch its first sample at once.
  if (!v.playing && v.last_sample == 0 && v.curr_sample == 0) {
    v.output_pos = YMZ280B_FRAC_ONE;
    return;
  }
  // Muting zeroes the output alone; the voice still decodes, reaches its stop address and raises
  // its status bit.
  const bool muted = (chip->mute_mask >> voice) & 1;
  uint32_t pos = v.output_pos;
  int32_t last = v.last_sample, curr = v.curr_sample;
  const auto emit = [&] {
    const int32_t s = muted ? 0 : (last * int32_t(YMZ280B_FRAC_ONE - pos) + curr * int32_t(pos)) >> 14;
    *left++ += v.left_gain * s;
    *right++ += v.right_gain * s;
    pos += v.output_step;
    --samples;
  };

  for (;;) {
    while (samples > 0 && pos < YMZ280B_FRAC_ONE) emit();
    if (pos < YMZ280B_FRAC_ONE || samples == 0) break;
    pos -= YMZ280B_FRAC_ONE;
    // Exactly the samples this call will consume, since decoding also advances the voice: one now
    // plus one for each whole step crossed. From pos 0, four outputs at 1.5 samples each need 1 +
    // 6 = 7.
    const uint64_t needed = (uint64_t(pos) + YMZ280B_FRAC_ONE + uint64_t(samples) * v.output_step) >> 14;
    const int n = decode_batch(chip, voice, needed);
    const int16_t* buf = chip->sample_buffer;
    last = curr;
    curr = buf[0];
    int next = 1;
    for (;;) {
      while (samples > 0 && pos < YMZ280B_FRAC_ONE) emit();
      // Whole steps are consumed even after the last output, which keeps the voice in line with
      // the count asked for above. If a capped batch runs out first, the remainder stays in pos.
      if (pos < YMZ280B_FRAC_ONE || next >= n) break;
      pos -= YMZ280B_FRAC_ONE;
      last = curr;
      curr = buf[next++];
    }
    // Batch used up with output left: the outer loop decodes the next one.
  }
  v.output_pos = pos;
  v.last_sample = int16_t(last);
  v.curr_sample = int16_t(curr);
}

void render_piece(ymz280b_chip_state* chip, int32_t* left_out, int32_t* right_out, int samples) {
  int32_t* left = chip->mix_buffer;
  // The two channels lie back to back in one buffer, so samples must not exceed
  // YMZ280B_MAX_SAMPLES.
  int32_t* right = chip->mix_buffer + samples;
  std::fill(left, left + 2 * samples, 0);
  for (int v = 0; v < YMZ280B_VOICES; ++v) render_voice(chip, v, left, right, samples);
  for (int i = 0; i < samples; ++i) {
    // Gains are in 1/256, so level 255 is just under unity. Clamping waits until all voices are
    // summed, so loud voices of opposite sign can still cancel.
    left_out[i] = clamp16(left[i] / 256);
    right_out[i] = clamp16(right[i] / 256);
  }
}

// Searches by the stored instance number, not by slot position; a null result makes the port
// functions do nothing or read 0.
ymz280b_chip_state* instance_0() {
  for (int s = 0; s < kStreamSlots; ++s) {
    auto* chip = static_cast<ymz280b_chip_state*>(chip_token(CHIP_TYPE_YMZ280B, s));
    if (chip && chip->index == 0) return chip;
  }
  return nullptr;
}

}  // namespace

// Hands back function pointers or text by code; an unknown code leaves the output untouched.
void ymz280b_info(void*, uint32_t code, sound_info_value* out) {
  if (!out) return;
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, &sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, &ymz280b_start); break;
    case SOUND_INFO_RESET: sound_info_put_fn(out, &ymz280b_reset); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, "YMZ280B"); break;
    case SOUND_INFO_FAMILY: sound_info_put_text(out, "Yamaha Wavetable"); break;
    case SOUND_INFO_VERSION: sound_info_put_text(out, "1.0"); break;
    case SOUND_INFO_SOURCE_FILE: sound_info_put_text(out, "classic\\sound\\ymz280b"); break;
    case SOUND_INFO_CREDITS: sound_info_put_text(out, "YMZ280B PCMD8 core of the mirl player"); break;
    default: break;
  }
}

void* ymz280b_start(int index, uint32_t clock, const void* config) {
  const auto* cfg = static_cast<const ymz280b_start_config*>(config);
  auto* chip = static_cast<ymz280b_chip_state*>(chip_mem_alloc(sizeof(ymz280b_chip_state)));
  if (!chip) return nullptr;
  chip->index = index;
  if (cfg) {
    chip->irq_callback = cfg->irq;
    chip->ram_write = cfg->ram_write;
    chip->memory = static_cast<const uint8_t*>(chip_region_base(cfg->region));
    chip->memory_size = chip_region_size(cfg->region);
  }
  chip->master_clock = double(clock) / 384.0;
  chip->output_rate = chip_current_context()->sample_rate;
  chip->mix_buffer = static_cast<int32_t*>(chip_mem_alloc(2 * YMZ280B_MAX_SAMPLES * sizeof(int32_t)));
  chip->sample_buffer = static_cast<int16_t*>(chip_mem_alloc(YMZ280B_MAX_SAMPLES * sizeof(int16_t)));
  if (!chip->mix_buffer || !chip->sample_buffer) return nullptr;
  // Registered last, so a failed buffer allocation returns null without leaving a stream that
  // points at this chip.
  chip_stream_register(0, 2, chip->output_rate, chip, &ymz280b_update);
  return chip;
}

void ymz280b_reset(void* state) {
  auto* chip = static_cast<ymz280b_chip_state*>(state);
  if (!chip) return;
  // Going downwards puts 0xFF first, which stops the voices and lowers the interrupt line before
  // the other registers are cleared.
  for (int r = 0xFF; r >= 0; --r) {
    chip->current_register = uint8_t(r);
    ymz280b_write_reg(chip, 0);
  }
  chip->current_register = 0;
  // The interpolation state has no register of its own, so it is cleared by hand; otherwise the
  // old last sample would leak into the next sound.
  for (auto& v : chip->voices) {
    v.output_pos = YMZ280B_FRAC_ONE;
    v.last_sample = v.curr_sample = 0;
    v.playing = 0;
  }
}

void ymz280b_update(void* state, int, int32_t** outputs, int samples) {
  auto* chip = static_cast<ymz280b_chip_state*>(state);
  if (!chip || !outputs || !outputs[0] || !outputs[1]) return;
  for (int done = 0; done < samples;) {
    // Pieces are limited to what the mix buffer can hold.
    const int n = std::min(samples - done, YMZ280B_MAX_SAMPLES);
    render_piece(chip, outputs[0] + done, outputs[1] + done, n);
    done += n;
  }
}

void ymz280b_write_reg(ymz280b_chip_state* chip, uint8_t value) {
  const uint8_t r = chip->current_register;
  if (r < 0x80)
    write_voice_register(chip, r, value);
  else
    write_common_register(chip, r, value);
}

uint8_t ymz280b_compute_status(ymz280b_chip_state* chip) {
  // With register 0x86 latched the port returns memory bytes in sequence and leaves the status
  // alone.
  if (chip->current_register == kMemoryPortRegister) {
    const uint8_t b = read_byte(chip, chip->memory_address);
    chip->memory_address = (chip->memory_address + 1) & YMZ280B_ADDRESS_MASK;
    return b;
  }
  // Reading takes and clears all end flags together, so the caller must handle every bit set in
  // the result.
  const uint8_t result = chip->status;
  chip->status = 0;
  if (chip->irq_state) {
    chip->irq_state = 0;
    if (chip->irq_callback) chip->irq_callback(0);
  }
  return result;
}

void ymz280b_set_mute_mask(void* state, uint32_t mask) {
  if (state) static_cast<ymz280b_chip_state*>(state)->mute_mask = mask;
}

void ymz280b_write_register_port(void* state, uint8_t value) {
  if (state) static_cast<ymz280b_chip_state*>(state)->current_register = value;
}

void ymz280b_write_data_port(void* state, uint8_t value) {
  if (state) ymz280b_write_reg(static_cast<ymz280b_chip_state*>(state), value);
}

uint8_t ymz280b_read_status_port(void* state) {
  return state ? ymz280b_compute_status(static_cast<ymz280b_chip_state*>(state)) : 0;
}

void ymz280b_write_register_port_0(uint8_t value) { ymz280b_write_register_port(instance_0(), value); }
void ymz280b_write_data_port_0(uint8_t value) { ymz280b_write_data_port(instance_0(), value); }
uint8_t ymz280b_read_status_port_0() { return ymz280b_read_status_port(instance_0()); }
