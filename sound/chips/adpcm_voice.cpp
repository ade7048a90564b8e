/*
 * Turns voices of 4-bit ADPCM, signed bytes or big-endian words into samples summed in one
 * interleaved stereo buffer. Render clears the buffer, then runs the voices in turn, each in the
 * renderer of its format. ADPCM voices pull nibbles through DecodeStep, which also handles the end
 * of the data by callback, decay pattern or silence; the PCM renderers simply stop. The position
 * field counts nibbles for ADPCM but is a 20.12 sample position for PCM, so the format has to be
 * set before Play. Init must come before SetRate, which divides by the output rate.
 */
#include "sound/chips/adpcm_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

// Stop pattern: nibbles alternate 8 and 0 (minus and plus step/8), so that
// with the decoder's leak the signal glides to zero instead of cutting off.
constexpr uint8_t kDecayPattern[ssADPCM::kDecayLength] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// Each fraction of the step is truncated separately, so the parts must not be merged into one
// division: for n = 2 the step is 19 and nibble 7 gives 2 + 19 + 9 + 4 = 34, where 19 x 15 / 8
// would give 35.
struct DiffTable {
  ssADPCMDiffTable t;
  DiffTable() {
    for (int n = 0; n < 49; ++n) {
      const int step = int(std::floor(std::pow(1.1, n) * 16.0));
      for (int k = 0; k < 16; ++k) {
        int d = step / 8;
        if (k & 4) d += step;
        if (k & 2) d += step / 2;
        if (k & 1) d += step / 4;
        t[n][k] = (k & 8) ? -d : d;
      }
    }
  }
};

// The 2 dB case keeps the unrounded product in x and truncates just the stored copy, so errors do
// not add up: entry 9 stores 322, while entry 10 is computed from 322.28. An unknown kind gets the
// 3 dB table.
void build_volume_table(int kind, int32_t* table) {
  switch (kind) {
    case ssADPCM::kVolume2dB: {
      const double f = std::pow(10.0, 0.1);
      double x = 256.0;
      table[8] = 256;
      for (int i = 9; i < 16; ++i) table[i] = int32_t(x *= f);
      x = 256.0;
      for (int i = 7; i >= 0; --i) table[i] = int32_t(x /= f);
      break;
    }
    case ssADPCM::kVolumeLinear:
      for (int i = 0; i < 16; ++i) table[i] = int32_t(i * 0.0625 * 256);
      break;
    default:  // 3 dB steps
      for (int i = 0; i < 16; ++i) table[i] = int32_t(256.0 / std::pow(1.412537545, i));
      break;
  }
}

int32_t clamp12(int32_t v) { return std::clamp(v, int32_t(-2048), int32_t(2047)); }

}  // namespace

const ssADPCMDiffTable& adpcm_difference_table() {
  static const DiffTable table;
  return table.t;
}

ssADPCM::ssADPCM(int voices, int volume_table)
    : voice_count_(std::max(0, voices)), voices_(new Voice[size_t(std::max(0, voices))]) {
  adpcm_difference_table();
  build_volume_table(volume_table, volume_table_);
}

ssADPCM::~ssADPCM() = default;

void ssADPCM::Init(int output_rate) {
  output_rate_ = uint32_t(std::max(1, output_rate));
  SetMuteMask(0);
}

void ssADPCM::SetRate(int voice, uint32_t rate) {
  if (!ValidVoice(voice)) return;
  // At most 65536 input samples per output sample keeps the phase in range.
  const uint64_t step = uint64_t(rate) * 4096u / output_rate_;
  // A rate of 8000 at 44100 Hz output gives 743. The cap is 2^28, so a phase below 4096 plus one
  // step still fits in 32 signed bits. A later Init does not rescale steps already set.
  voices_[voice].rate_step = int32_t(std::min<uint64_t>(step, uint64_t(4096) << 16));
}

void ssADPCM::SetFormat(int voice, int format) {
  if (!ValidVoice(voice)) return;
  voices_[voice].format = uint8_t(format >= kFormatADPCM && format <= kFormatPCM16 ? format : 0);
}

void ssADPCM::SetVolume(int voice, int index) {
  if (!ValidVoice(voice)) return;
  voices_[voice].volume = volume_table_[index & 15];
}

// The table values go into the gains, so the volume is neutral. For ADPCM the division by 16 then
// comes before the gain: a signal of 100 at gain 256 gives 6 x 256 = 1536, where SetVolume would
// give 1600.
void ssADPCM::SetVolumeLR(int voice, int first, int second) {
  if (!ValidVoice(voice)) return;
  Voice& v = voices_[voice];
  v.volume = 1;
  v.right_gain = volume_table_[first & 15];
  v.left_gain = volume_table_[second & 15];
}

void ssADPCM::SetPan(int voice, int bits) {
  if (!ValidVoice(voice)) return;
  Voice& v = voices_[voice];
  // The branch depends on the format at the time of the call, so SetFormat comes first. For PCM a
  // volume of 256 becomes a gain of 32 on a sounding side.
  if (v.format == kFormatADPCM) {
    v.left_gain = bits & 1;
    v.right_gain = (bits >> 1) & 1;
  } else {
    v.left_gain = (bits & 1) ? v.volume >> 3 : 0;
    v.right_gain = (bits & 2) ? v.volume >> 3 : 0;
  }
}

void ssADPCM::Play(int voice, const uint8_t* data, uint32_t length) {
  if (!ValidVoice(voice)) return;
  Voice& v = voices_[voice];
  v.playing = 1;
  v.decaying = 0;
  v.data = data;
  // Null data gets length 0, so the decoder and the PCM renderers find the end before they read a
  // byte.
  v.length = data ? length : 0;
  v.position = 0;
  v.signal = 0;
  v.previous = 0;
  v.step_index = 0;
  v.phase = 0;
  // This fills signal while previous stays 0, so the voice starts from silence. in_callback is
  // left alone above, since Play may be running inside the end callback.
  if (v.format == kFormatADPCM) DecodeStep(voice);
}

void ssADPCM::Stop(int voice) {
  if (!ValidVoice(voice)) return;
  Voice& v = voices_[voice];
  v.playing = 0;
  v.position = 0;
  // signal and step_index are kept here, so the pattern glides down from the present level. The
  // end callback is not called for a stop.
  if (decay_on_stop_) {
    v.decaying = 1;
    v.data = kDecayPattern;
    v.length = kDecayLength;
  } else {
    v.decaying = 0;
    v.step_index = 0;
    v.signal = 0;
  }
}

void ssADPCM::ResetVoices() {
  // A fresh Voice has volume 0 and rate step 0, so both must be set again before the voice can be
  // heard.
  for (int i = 0; i < voice_count_; ++i) voices_[i] = Voice();
}

bool ssADPCM::IsPlaying(int voice) const { return ValidVoice(voice) && voices_[voice].playing; }
bool ssADPCM::IsDecaying(int voice) const { return ValidVoice(voice) && voices_[voice].decaying; }

uint32_t ssADPCM::GetPosition(int voice) const {
  return ValidVoice(voice) ? uint32_t(voices_[voice].position >> 12) : 0;
}

int32_t ssADPCM::GetSignal(int voice) const { return ValidVoice(voice) ? voices_[voice].signal : 0; }
int ssADPCM::GetStepIndex(int voice) const {
  return ValidVoice(voice) ? voices_[voice].step_index : 0;
}
int32_t ssADPCM::GetRateStep(int voice) const {
  return ValidVoice(voice) ? voices_[voice].rate_step : 0;
}
int32_t ssADPCM::GetVoiceVolume(int voice) const {
  return ValidVoice(voice) ? voices_[voice].volume : 0;
}
int32_t ssADPCM::GetLeftGain(int voice) const {
  return ValidVoice(voice) ? voices_[voice].left_gain : 0;
}
int32_t ssADPCM::GetRightGain(int voice) const {
  return ValidVoice(voice) ? voices_[voice].right_gain : 0;
}

void ssADPCM::DecodeStep(int index) {
  Voice& v = voices_[index];
  v.previous = v.signal;
  const uint64_t byte = v.position >> 1;
  if (byte < v.length) {
    // With high nibble first (nibble_shift_ 4) even positions shift by 4 and odd ones by 0; with
    // nibble_shift_ 0 the order is reversed.
    const int shift = int((v.position & 1) * 4) ^ nibble_shift_;
    const int nibble = (v.data[byte] >> shift) & 15;
    // The decoder leaks 245/256 of the old value per step.
    v.signal = clamp12((adpcm_difference_table()[v.step_index][nibble] * 256 + v.signal * 245) >> 8);
    // The clamp keeps the index inside the 49 rows of the table. From index 0 with signal 100,
    // nibble 7 gives (30 x 256 + 100 x 245) >> 8 = 125 and index 8.
    v.step_index = std::clamp(v.step_index + kADPCMIndexShift[nibble & 7], 0, 48);
    ++v.position;
    return;
  }
  if (v.playing) {
    // Cleared before the callback, so that a Play inside it can set the flag again and have it
    // last. A callback that returns true without Play leaves the voice silent.
    v.playing = 0;
    // A callback that starts an empty block finds its own call still running
    // and is not asked again for it.
    if (end_callback_ && !v.in_callback) {
      v.in_callback = 1;
      const bool handled = end_callback_(*this, index, uint32_t(byte), v.previous,
                                         uint32_t(v.position));
      voices_[index].in_callback = 0;
      if (handled) return;
    }
    if (decay_on_stop_) {
      v.decaying = 1;
    } else {
      v.step_index = 0;
      v.signal = 0;
    }
    v.position = 0;
    v.data = kDecayPattern;
    v.length = kDecayLength;
  } else if (v.decaying) {
    v.decaying = 0;
    v.signal = 0;
    v.step_index = 0;
  }
}

unsigned ssADPCM::RenderADPCM(int index, int32_t* out, unsigned frames, bool muted) {
  // Every field is read through the reference: the end callback may restart
  // the voice (or another one) in the middle of the loop.
  Voice& v = voices_[index];
  unsigned f = 0;
  for (; f < frames; ++f) {
    if (!v.playing && !v.decaying) break;
    if (v.format != kFormatADPCM) break;  // the callback switched it to PCM
    // Steps above 4096 decode several nibbles for one frame; a step of 743 decodes one about every
    // 5.5 frames. Play clears the phase, which also ends this loop after a restart.
    while (v.phase >= 4096) {
      v.phase -= 4096;
      DecodeStep(index);
      if (!v.playing && !v.decaying) break;
    }
    if (!muted) {
      // At volume 256 the 12-bit value grows to 16-bit size: 2047 x 256 / 16 = 32752.
      const int32_t s = v.previous * v.volume / 16;
      out[2 * f] += s * v.left_gain;
      out[2 * f + 1] += s * v.right_gain;
    }
    v.phase += v.rate_step;
  }
  return f;
}

void ssADPCM::RenderPCM8(Voice& v, int32_t* out, unsigned frames, bool muted) {
  for (unsigned f = 0; f < frames && v.playing; ++f) {
    const uint64_t p = v.position >> 12;
    if (p >= v.length) {
      v.playing = 0;
      break;
    }
    if (!muted) {
      const int32_t s = int8_t(v.data[p]);
      out[2 * f] += s * v.left_gain;
      out[2 * f + 1] += s * v.right_gain;
    }
    v.position += uint32_t(v.rate_step);
    // Tested again after the step, so IsPlaying turns false as soon as the last byte is passed.
    // PCM voices do not call the end callback.
    if ((v.position >> 12) >= v.length) v.playing = 0;
  }
}

void ssADPCM::RenderPCM16(Voice& v, int32_t* out, unsigned frames, bool muted) {
  // A word needs both its bytes: an odd last byte is not played.
  const uint64_t words = v.length / 2;
  for (unsigned f = 0; f < frames && v.playing; ++f) {
    const uint64_t p = v.position >> 12;
    if (p >= words) {
      v.playing = 0;
      break;
    }
    if (!muted) {
      const int32_t s = int16_t(uint16_t(v.data[2 * p] << 8 | v.data[2 * p + 1])) >> 1;
      out[2 * f] += s * v.left_gain;
      out[2 * f + 1] += s * v.right_gain;
    }
    v.position += uint32_t(v.rate_step);
    if ((v.position >> 12) >= words) v.playing = 0;
  }
}

void ssADPCM::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::memset(out, 0, sizeof(int32_t) * 2 * size_t(frames));
  const uint64_t mute = GetMuteMask();
  for (int i = 0; i < voice_count_; ++i) {
    Voice& v = voices_[i];
    // Muted voices still run, so their positions and callbacks keep time. The test against 64
    // avoids shifting the mask by its full width or more.
    const bool muted = i < 64 && ((mute >> i) & 1);
    switch (v.format) {
      case kFormatPCM8:
        RenderPCM8(v, out, frames, muted);
        break;
      case kFormatPCM16:
        RenderPCM16(v, out, frames, muted);
        break;
      default: {
        // Two values make a frame, so the PCM renderer takes over at out + 2 x done.
        const unsigned done = RenderADPCM(i, out, frames, muted);
        // A block that the end callback started in PCM plays on at once.
        if (done < frames && v.playing && v.format == kFormatPCM8)
          RenderPCM8(v, out + 2 * size_t(done), frames - done, muted);
        else if (done < frames && v.playing && v.format == kFormatPCM16)
          RenderPCM16(v, out + 2 * size_t(done), frames - done, muted);
        break;
      }
    }
  }
}
