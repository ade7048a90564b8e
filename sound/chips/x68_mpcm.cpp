/*
 * Mixes sixteen sample voices into one interleaved 32-bit stereo buffer, stepping each through its
 * data with a 16.16 position and no interpolation. SetSample converts the caller's byte counts
 * into sample units and fixes the loop bounds that Render and VoiceValue rely on. It also stops
 * the voice and puts it back to the sample's own pitch, so SetPitch and KeyOn have to follow it.
 * The per-voice setters go through ForVoices, which expands voice 255 and drops other numbers out
 * of range.
 */
#include "sound/chips/x68_mpcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/adpcm_voice.h"
#include "sound/chips/channel_view.h"

namespace {

// Volume groups: eight volume steps each, and the value after the last group.
constexpr int32_t kGroups[17] = {16,  24,  32,  40,  48,  64,  80,  96, 128,
                                 160, 192, 256, 320, 384, 512, 640, 768};

// 2^(i / 768) x 65536 - 65536: one octave in 1/64-semitone steps.
struct PitchTableData {
  // One octave needs 768 entries; the 769th serves SetPitch when an upward shift is a whole number
  // of octaves. Its true value, 65536, doesn't fit 16 bits, so it is held at 65535.
  uint16_t t[769];
  PitchTableData() {
    for (int i = 0; i < 768; ++i)
      t[i] = uint16_t(std::lround(std::pow(2.0, i / 768.0) * 65536.0 - 65536.0));
    t[768] = 65535;
  }
};

const PitchTableData& pitch_table() {
  static const PitchTableData table;
  return table;
}

constexpr uint64_t kMaxStep = uint64_t(1) << 40;

}  // namespace

// The upper four bits of the volume pick a group and the lower three interpolate towards the next
// one, which is why kGroups has a 17th entry. Volume 68 is group 8, step 4: 128 + 4 * 32 / 8 = 144
// on the smooth curve, 128 on the stepped one. The highest smooth gain is 752, at volume 127.
int32_t ssMPCM::CurveGain(int curve, int volume) {
  const int v = volume & 0x7F;
  const int g = v >> 3;
  if (curve == 1) return kGroups[g];
  return kGroups[g] + (v & 7) * (kGroups[g + 1] - kGroups[g]) / 8;
}

uint16_t ssMPCM::PitchTable(int index) { return pitch_table().t[std::clamp(index, 0, 768)]; }

ssMPCM::ssMPCM() { name_ = "MPCM"; }

template <typename F>
void ssMPCM::ForVoices(int voice, F f) {
  if (voice == kAllVoices) {
    for (int i = 0; i < kVoices; ++i) f(i);
  } else if (voice >= 0 && voice < kVoices) {
    f(voice);
  }
}

bool ssMPCM::Init(uint32_t clock, int output_rate) {
  output_rate_ = uint32_t(std::max(1, output_rate));
  clock_ = clock;
  ratio_ = float(double(clock) / double(output_rate_));
  for (int i = 0; i < kVoices; ++i) chip_init_channel(info_[i], "MPCM", i, "%s #%d", 1, 0);
  adpcm_difference_table();
  // The table is built on the first call, so calling it here keeps that work out of a later
  // SetPitch.
  pitch_table();
  Reset();
  return true;
}

// Sample, pitch and loop settings survive a reset; only playback, volume, curve, side switches and
// mutes return to their defaults.
void ssMPCM::Reset() {
  curve_ = 0;
  for (int i = 0; i < kVoices; ++i) {
    Voice& v = voices_[i];
    v.active = false;
    info_[i].KeyOff();
    v.volume = 64;
    v.gain = CurveGain(curve_, 64);
    v.signal = 0;
    v.decoded = -1;
    v.left_on = 1;
    v.right_on = 1;
    ShowLevel(i);
  }
  SetMuteMask(0);
}

ssChannelInfo* ssMPCM::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

bool ssMPCM::IsActive(int voice) const { return voice >= 0 && voice < kVoices && voices_[voice].active; }
uint64_t ssMPCM::GetPitchStep(int voice) const {
  return voice >= 0 && voice < kVoices ? voices_[voice].step : 0;
}
int32_t ssMPCM::GetGain(int voice) const {
  return voice >= 0 && voice < kVoices ? voices_[voice].gain : 0;
}
int32_t ssMPCM::GetSignal(int voice) const {
  return voice >= 0 && voice < kVoices ? voices_[voice].signal : 0;
}

void ssMPCM::ShowLevel(int voice) { chip_set_level_by_pan(info_[voice], voices_[voice].volume); }

void ssMPCM::SetSample(int voice, const ssMPCMSample& s) {
  ForVoices(voice, [&](int i) {
    Voice& v = voices_[i];
    v.active = false;
    info_[i].KeyOff();
    v.type = int8_t(s.type);
    // Bit 7 makes the key negative, which SetPitch recognises as a sample without a key of its
    // own.
    v.key = int32_t(int8_t(s.key)) * 64;
    v.data = s.data;
    // Without data the length is 0, which forces both loop bounds to 0, and Render ends the voice
    // on its first frame.
    uint64_t length = s.data ? s.length : 0;
    uint64_t loop_start = s.loop_start;
    uint64_t loop_end = s.loop_end ? s.loop_end : s.length;
    if (v.type == -1) {  // counted in nibbles
      length *= 2, loop_start *= 2, loop_end *= 2;
    } else if (v.type == 1) {  // counted in words
      length /= 2, loop_start /= 2, loop_end /= 2;
    }
    // The loop lies inside the sample, so every read stays inside it.
    v.length = length;
    v.loop_end = std::min(loop_end, length);
    // A loop start at or past the end falls back to the beginning of the sample.
    v.loop_start = loop_start < v.loop_end ? loop_start : 0;
    v.loop_count = s.loop_count;
    v.step = 0x10000;
    SetPitch(i, (s.key & 0x80) ? int16_t(kKeyOfNote57) : int16_t(v.key));
  });
}

// Splits the distance from the sample's own key into whole octaves, done by shifting, and a
// remainder looked up in the table. A distance of 1000 gives entry 232 shifted left once; -100
// gives entry 668 shifted right once.
void ssMPCM::SetPitch(int voice, int16_t key) {
  ForVoices(voice, [&](int i) {
    Voice& v = voices_[i];
    info_[i].note = uint8_t(key >> 6);
    const int32_t own = v.key;
    double base = 65536.0;
    // As unsigned, a negative own key lies above 8128 (127 * 64), so such a sample keeps the base
    // rate whatever key is asked for.
    if (uint16_t(own) <= 8128 && key != own) {
      int d = key - own;
      const auto& t = pitch_table().t;
      if (d > 0) {
        int rest = d - 768, c = 0;
        while (rest > 0) rest -= 768, ++c;
        base = double((uint64_t(t[rest + 768]) + 65536) << c);
      } else {
        int c = 0;
        while (d < 0) d += 768, ++c;
        base = double((uint64_t(t[d]) + 65536) >> std::min(c, 63));
      }
    }
    // The cap keeps the position arithmetic in range: a position stays below 2^49 (at most 2^33
    // nibbles, 16 fraction bits), so adding a step can't overflow 64 bits.
    v.step = std::min(uint64_t(double(ratio_) * base), kMaxStep);
  });
}

void ssMPCM::SetVolume(int voice, int volume) {
  ForVoices(voice, [&](int i) {
    voices_[i].volume = volume & 0x7F;
    voices_[i].gain = CurveGain(curve_, voices_[i].volume);
    ShowLevel(i);
  });
}

void ssMPCM::SetPan(int voice, int pan) {
  ForVoices(voice, [&](int i) {
    Voice& v = voices_[i];
    switch (pan) {
      case 0:  // silent; the shown pan stays
        v.left_on = 0, v.right_on = 0;
        break;
      case 1:
        v.left_on = 1, v.right_on = 0, info_[i].pan = 1;
        break;
      case 2:
        v.left_on = 0, v.right_on = 1, info_[i].pan = 19;
        break;
      case 3:
        v.left_on = 1, v.right_on = 1, info_[i].pan = 10;
        break;
      default:
        return;
    }
    ShowLevel(i);
  });
}

void ssMPCM::SelectVolumeTable(int type) { curve_ = type == 1 ? 1 : 0; }

void ssMPCM::KeyOn(int voice) {
  ForVoices(voice, [&](int i) {
    Voice& v = voices_[i];
    info_[i].KeyOn();
    v.active = true;
    v.loops_done = 0;
    v.position = 0;
    v.decoded = -1;
    v.signal = 0;
    v.step_index = 0;
    v.loop_signal = 0;
    v.loop_step_index = 0;
  });
}

void ssMPCM::KeyOff(int voice) {
  ForVoices(voice, [&](int i) { EndVoice(i); });
}

void ssMPCM::EndVoice(int index) {
  voices_[index].active = false;
  info_[index].KeyOff();
}

// Returns the value at sample p. ADPCM stores differences, so the nibbles from `decoded` up to but
// not including p must be run through even when a high pitch skips over them; a repeated p decodes
// nothing and returns the held signal. PCM is read directly.
int32_t ssMPCM::VoiceValue(Voice& v, uint64_t p) {
  switch (v.type) {
    case -1: {
      if (v.decoded < 0) {
        v.decoded = 0;
        v.signal = 0;
        v.step_index = 0;
      }
      const auto& diff = adpcm_difference_table();
      for (uint64_t u = uint64_t(v.decoded); u < p; ++u) {
        // The state on reaching the loop start is where each loop resumes.
        if (u == v.loop_start) {
          v.loop_signal = v.signal;
          v.loop_step_index = v.step_index;
        }
        const uint8_t byte = v.data[u >> 1];
        // The low nibble of each byte comes first.
        const int nibble = (u & 1) ? byte >> 4 : byte & 15;
        v.signal = std::clamp(v.signal + diff[v.step_index][nibble], -2048, 2047);
        v.step_index = std::clamp(v.step_index + kADPCMIndexShift[nibble & 7], 0, 48);
      }
      if (p > uint64_t(v.decoded)) v.decoded = int64_t(p);
      return v.signal;
    }
    case 1:
      return int16_t(uint16_t(v.data[2 * p] << 8 | v.data[2 * p + 1]));
    case 2:
      return int8_t(v.data[p]);
    default:
      return 0;
  }
}

void ssMPCM::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::memset(out, 0, sizeof(int32_t) * 2 * size_t(frames));
  const uint64_t mute = GetMuteMask();
  for (int i = 0; i < kVoices; ++i) {
    Voice& v = voices_[i];
    const bool muted = (mute >> i) & 1;
    for (unsigned f = 0; f < frames && v.active; ++f) {
      const uint64_t p = v.position >> 16;
      // KeyOn starts at 0 and a loop resumes below loop_end, so this catches samples that are
      // empty.
      if (!v.data || p >= v.loop_end) {  // nothing (left) to play
        EndVoice(i);
        break;
      }
      // Muted voices are decoded as well, so that the ADPCM state is right when the mute is
      // lifted.
      const int32_t value = VoiceValue(v, p);
      if (!muted) {
        // A gain of 8 is unity. A full 16-bit sample at gain 752 gives about 3.1 million, so
        // sixteen voices add up within 32 bits.
        const int32_t s = (value * v.gain) >> 3;
        out[2 * f] += s * v.left_on;
        out[2 * f + 1] += s * v.right_on;
      }
      v.position += v.step;
      if ((v.position >> 16) >= v.loop_end) {
        ++v.loops_done;
        // The count is of passes through the end: 1 plays the sample once, 2 repeats the loop
        // once.
        if (v.loop_count != 0 && v.loops_done >= v.loop_count) {
          EndVoice(i);
          break;
        }
        // Only the fraction of the overshoot is carried into the loop.
        v.position = (v.loop_start << 16) | (v.position & 0xFFFF);
        if (v.type == -1) {
          // ADPCM can't be decoded from the middle, so the decoder goes back to the state saved at
          // the loop start.
          v.decoded = int64_t(v.loop_start);
          v.signal = v.loop_signal;
          v.step_index = v.loop_step_index;
        }
      }
    }
  }
}
