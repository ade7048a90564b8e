/*
 * Plays up to eight looping voices out of an owned 64 KB RAM and mixes them into clamped stereo
 * frames. Voice register writes go first into mirror_, and the gains, step, loop address and
 * position are worked out from there at once, so the frame loop decodes no registers. Render moves
 * each playing voice forward through StepVoice, which can also end it. Init has to run before the
 * step registers are written, because it sets the factor that ties the chip clock to the output
 * rate.
 */
#include "sound/chips/rf5c68.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

enum : int {
  kRegEnvelope = 0,
  kRegPan = 1,
  kRegStepLow = 2,
  kRegStepHigh = 3,
  kRegLoopLow = 4,
  kRegLoopHigh = 5,
  kRegStart = 6,
  kRegControl = 7,
  kRegChannelOff = 8,
};

enum : int { kSoundOn = 0x80, kVoiceSelect = 0x40 };

// The voices fill mirror bytes 0x00-0x3F, so these two shared registers sit clear of them at the
// top.
constexpr int kMirrorControl = 0xFE;
constexpr int kMirrorChannelOff = 0xFF;
constexpr int kMaxGain = 255 * 15;
constexpr int kOutputLimit = 32767;

// Level bytes 0-127 from a gain of envelope x 4-bit pan.
int gain_level(int gain) { return gain * 127 / kMaxGain; }

}  // namespace

ssRF5C68::ssRF5C68() {
  ram_ = new uint8_t[kRamSize];
  // A zero byte plays as level 0 and is not the end mark, so a voice started on unloaded RAM runs
  // on in silence.
  std::memset(ram_, 0, kRamSize);
  register_area_size_ = kMirrorSize;
}

ssRF5C68::~ssRF5C68() { delete[] ram_; }

bool ssRF5C68::Init(uint32_t clock, int output_rate) {
  const int rate = output_rate;
  name_ = "RF5C68";
  clock_ = clock;
  control_ = 0;
  // SetChannelOff acts on changes against this value, so with all bits set the first write that
  // clears a bit starts that voice.
  channel_off_ = 0xFF;
  std::memset(mirror_, 0, sizeof(mirror_));
  mirror_[kMirrorControl] = uint8_t(control_);
  mirror_[kMirrorChannelOff] = uint8_t(channel_off_);
  selected_ = 0;
  step_factor_ = float(clock) / 308.0f / float(rate);
  for (Voice& v : voices_) v = Voice{};
  for (int v = 0; v < kVoices; ++v) chip_init_channel(channels_[v], "RF5C68", v, "%s #%d", 1, 0);
  SetMuteMask(0);
  return true;
}

void ssRF5C68::Write(int reg, uint8_t data) {
  // Voice-select mode points register writes at the voice the control
  // register held before this write.
  if (control_ & kVoiceSelect) selected_ = control_ & 7;
  if (reg < 0 || reg > kRegChannelOff) return;
  const int v = selected_;
  uint8_t* regs = mirror_ + 8 * v;
  if (reg <= kRegStart) regs[reg] = data;
  Voice& voice = voices_[v];

  switch (reg) {
    case kRegEnvelope:
      UpdateGains(v);
      break;
    case kRegPan:
      UpdateGains(v);
      channels_[v].pan = data == 0 ? 0 : chip_pan_from_levels(data & 0xF, data >> 4, 16);
      break;
    case kRegStepLow:
    case kRegStepHigh: {
      // Either half recomputes the step from both mirrored halves. FD 0x0800 with a factor of 1
      // gives 2048 * 32 = 65536, one sample per frame.
      const int fd = (regs[kRegStepHigh] << 8) | regs[kRegStepLow];
      voice.step = int(float(fd * 32) * step_factor_);
      channels_[v].note = note_from_frequency(double(float(fd) * step_factor_));
      break;
    }
    case kRegLoopLow:
    case kRegLoopHigh: voice.loop = uint16_t((regs[kRegLoopHigh] << 8) | regs[kRegLoopLow]); break;
    // This moves the voice at once, even while it plays: 0x12 puts it at 0x1200.
    case kRegStart: voice.position = uint16_t(regs[kRegStart] << 8); break;
    case kRegControl:
      control_ = data;
      mirror_[kMirrorControl] = data;
      break;
    default: SetChannelOff(data); break;
  }
}

void ssRF5C68::UpdateGains(int v) {
  const uint8_t envelope = mirror_[8 * v + kRegEnvelope];
  const uint8_t pan = mirror_[8 * v + kRegPan];
  Voice& voice = voices_[v];
  // Envelope 128 with pan 0x8F gives 1920 left and 1024 right; the left side then shows as 1920 *
  // 127 / 3825 = 63.
  voice.left_gain = envelope * (pan & 0xF);
  voice.right_gain = envelope * (pan >> 4);
  channels_[v].SetLevels(gain_level(voice.left_gain), gain_level(voice.right_gain));
}

// A voice starts when its bit goes to 0, from where its position stands
// (register 6 sets it), and stops when the bit goes to 1.
void ssRF5C68::SetChannelOff(uint8_t data) {
  // Going from 0xFF to 0xFE starts voice 0 alone, and repeating a value does nothing. A voice that
  // ended at its marks still has a clear bit, so it needs a 1 and then a 0 to start again.
  const int changed = channel_off_ ^ data;
  for (int v = 0; v < kVoices; ++v) {
    if (!(changed & (1 << v))) continue;
    Voice& voice = voices_[v];
    if (data & (1 << v)) {
      voice.playing = false;
      channels_[v].KeyOff();
    } else {
      voice.playing = true;
      voice.phase = 0;
      voice.current = voice.previous = 0;
      channels_[v].KeyOn();
    }
  }
  channel_off_ = data;
  mirror_[kMirrorChannelOff] = data;
}

uint32_t ssRF5C68::WindowAddress(uint32_t offset) const {
  const uint32_t a = offset & (kWindowSize - 1);
  // This reads the control register directly, since selected_ follows only at the next register
  // write. Start 0xFF with offset 0x234 forms 0x10134, which the mask wraps to 0x0134.
  if (control_ & kVoiceSelect) return (a + uint32_t(mirror_[8 * (control_ & 7) + kRegStart]) * 256) & (kRamSize - 1);
  return (uint32_t(control_ & 0xF) << 12) | a;
}

void ssRF5C68::WriteMemory(uint32_t offset, uint8_t data) { ram_[WindowAddress(offset)] = data; }

uint8_t ssRF5C68::ReadMemory(uint32_t offset) const { return ram_[WindowAddress(offset)]; }

ssChannelInfo* ssRF5C68::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &channels_[channel] : nullptr;
}

int ssRF5C68::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

// One sample byte into the interpolation pair. An end mark sends the voice
// to its loop address; a second mark there stops it.
void ssRF5C68::StepVoice(Voice& voice) {
  uint8_t b = ram_[voice.position];
  if (b == kLoopMark) {
    voice.position = voice.loop;
    b = ram_[voice.position];
    if (b == kLoopMark) {
      voice.previous = voice.current;
      voice.current = 0;
      voice.playing = false;
      voice.position = uint16_t(voice.position + 1);
      return;
    }
  }
  voice.previous = voice.current;
  // 0x85 becomes 5 and 0x05 becomes -5; 0x80 and 0x00 both become 0.
  voice.current = (b & 0x80) ? (b & 0x7F) : -(b & 0x7F);
  voice.position = uint16_t(voice.position + 1);
}

void ssRF5C68::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  // With sound off the voices are not stepped, so they go on from the same place later.
  if (!(control_ & kSoundOn)) return;
  const uint64_t mute = GetMuteMask();
  for (unsigned i = 0; i < frames; ++i) {
    int left = 0, right = 0;
    for (int v = 0; v < kVoices; ++v) {
      Voice& voice = voices_[v];
      if (!voice.playing) continue;
      // Phase 0x8000 plus step 0x18000 is 0x20000: two samples are taken and no fraction is left.
      voice.phase += uint32_t(voice.step);
      uint32_t n = voice.phase >> 16;
      voice.phase &= 0xFFFF;
      while (n-- > 0 && voice.playing) {
        StepVoice(voice);
        if (!voice.playing) channels_[v].KeyOff();
      }
      // The mute test comes after the stepping, so a muted voice keeps its time.
      if ((mute >> v) & 1) continue;
      const int s = voice.previous + (((voice.current - voice.previous) * int(voice.phase)) >> 16);
      left += s * voice.left_gain;
      right += s * voice.right_gain;
    }
    // One voice at magnitude 127 and full gain reaches about 15180 here, so three such voices
    // together hit the limit.
    out[2 * i] = std::clamp(left >> 5, -kOutputLimit, kOutputLimit);
    out[2 * i + 1] = std::clamp(right >> 5, -kOutputLimit, kOutputLimit);
  }
}
