/*
 * Register writes become pitch, volume and waveform state per voice, and Render mixes the voices
 * into one interleaved 16-bit stereo buffer. Each layout's write method first stores its byte in
 * mirror_, because some fields spread over several registers are put together again from that
 * image. SetFrequency and the volume helpers then update the voice and its channel display
 * together. Render clears the buffer and adds the voices one by one, as tone or as noise. Init has
 * to run first, since it sets the rates, the wave RAM and the enable state.
 */
#include "sound/chips/c30.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

// Channel labels: "C30 #0", "C15 #0", "WSG #0" by layout.
const char* label_prefix(int type) {
  switch (type) {
    case ssC30::kC30Stereo:
    case ssC30::kC30Mono:
      return "C30";
    case ssC30::kC15:
      return "C15";
    case ssC30::kWsg:
    case ssC30::kWsgStereo:
      return "WSG";
    default:
      return "???";
  }
}

// Noise levels for the two states of the noise bit.
constexpr int kNoiseHigh = 112;
// These equal the extremes of a tone step: nibble 15 gives (15 - 8) x 16 = 112 and nibble 0 gives
// -128.
constexpr int kNoiseLow = -128;

}  // namespace

ssC30::ssC30(int type) : type_(type), voices_(type == kWsg ? kWsgVoices : kMaxVoices) {
  name_ = label_prefix(type);
  register_area_size_ = kRegisterSize;
}

bool ssC30::Init(uint32_t clock, int output_rate, const uint8_t* wave_ram, size_t wave_ram_size) {
  clock_ = clock;
  output_rate_ = output_rate;
  chip_rate_ = type_ == kC30Stereo ? clock / 2 : clock;
  wave_ram_.Set(wave_ram, wave_ram_size);
  enabled_ = true;
  stereo_ = type_ == kC30Stereo || type_ == kWsgStereo;
  std::memset(mirror_, 0, sizeof(mirror_));
  for (int v = 0; v < kMaxVoices; ++v) {
    voice_[v] = Voice();
    chip_init_channel(info_[v], label_prefix(type_), v, "%s #%d", 0);
  }
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssC30::GetChannelInfo(int channel) {
  return channel >= 0 && channel < voices_ ? &info_[channel] : nullptr;
}

int ssC30::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisterSize, dest, max_len, start);
}

// The increment is in 1/65536 of a waveform step per output frame. With a chip rate of 96000 and
// an output rate of 48000, frequency 0x8000 gives 65536, one step a frame, or two steps when shift
// is 19. The note's product is formed in 64 bits because a 20-bit frequency times the rate can
// exceed 32.
void ssC30::SetFrequency(int v, uint32_t frequency, int shift) {
  Voice& s = voice_[v];
  s.frequency = frequency;
  const double speed = shift == 19 ? 2.0 : 1.0;
  s.increment = output_rate_ > 0
                    ? uint32_t(std::trunc(double(frequency) * chip_rate_ * speed / output_rate_))
                    : 0;
  info_[v].note = note_from_frequency(double((uint64_t(frequency) * chip_rate_) >> shift));
}

void ssC30::ShowKey(int v, bool sounding) {
  if (sounding)
    info_[v].KeyOn();
  else
    info_[v].KeyOff();
}

// A 4-bit volume of 15 shows as level 120. The voice shows as keyed only if a side is audible and
// the frequency is nonzero at the time of this volume write.
void ssC30::ShowVolumes(int v) {
  const Voice& s = voice_[v];
  chip_set_pan_from_levels(info_[v], s.left, s.right, 16);
  info_[v].SetLevels(s.left * 8, s.right * 8);
  ShowKey(v, (s.left || s.right) && s.frequency);
}

// The range check also guards the callers' voice index: with reg below 64, reg >> 3 stays within
// the eight voices.
bool ssC30::Store(int reg, uint8_t data, int size) {
  if (reg < 0 || reg >= size) return false;
  mirror_[reg] = data;
  return true;
}

void ssC30::SetBothVolumes(int v, int volume) {
  Voice& s = voice_[v];
  s.left = s.right = volume;
  info_[v].pan = 10;
  info_[v].SetLevel(volume * 8);
  ShowKey(v, volume && s.frequency);
}

void ssC30::Write(int reg, uint8_t data) {
  if (!Store(reg, data, kRegisterSize)) return;
  const int v = reg >> 3;
  const uint8_t* r = mirror_ + 8 * v;
  Voice& s = voice_[v];
  switch (reg & 7) {
    case 1:
      // The high nibble is already a byte offset, since a waveform takes 16 bytes: 0x30 selects
      // offset 48. The low nibble holds frequency bits 16-19, so the write goes on to the pitch.
      s.wave = data & 0xF0;
      [[fallthrough]];
    case 2:
    case 3:
      SetFrequency(v, uint32_t(r[1] & 0xF) << 16 | uint32_t(r[2]) << 8 | r[3], 20);
      break;
    case 4:
      // Bit 7 switches the next voice (voice 7 switches voice 0) to noise.
      voice_[(v + 1) % voices_].noise_on = data & 0x80;
      [[fallthrough]];
    case 0:
      // Both sides are read back from the stored bytes because a write to either volume register
      // arrives here.
      s.left = r[0] & 0xF;
      s.right = stereo_ ? (r[4] & 0xF) : s.left;
      ShowVolumes(v);
      break;
    default:
      break;
  }
}

void ssC30::WriteC15(int reg, uint8_t data) {
  if (!Store(reg, data, kRegisterSize)) return;
  const int v = reg >> 3;
  const uint8_t* r = mirror_ + 8 * v;
  Voice& s = voice_[v];
  switch (reg & 7) {
    case 6:
      // Bits 4-6 pick one of eight waveforms, so 0x50 gives offset 80; bits 0-3 are the top of the
      // frequency.
      s.wave = ((data >> 4) & 7) * kWaveformBytes;
      [[fallthrough]];
    case 4:
    case 5:
      SetFrequency(v, uint32_t(r[6] & 0xF) << 16 | uint32_t(r[5]) << 8 | r[4], 20);
      if (!s.frequency) info_[v].KeyOff();
      break;
    case 3:
      SetBothVolumes(v, data & 0xF);
      break;
    default:
      break;
  }
}

// Each register carries one nibble. Voice 0 has its lowest frequency nibble at 0x10; from 0x11 on,
// groups of five hold four frequency nibbles and a volume. Register 0x18 gives k = 7, so voice 1,
// field 2, frequency bits 12-15. The lowest nibble of voices 1 and 2 stays 0.
void ssC30::WriteWsg(int reg, uint8_t data) {
  if (!Store(reg, data, kWsgRegisterSize)) return;
  const uint32_t nibble = data & 0xF;
  switch (reg) {
    case 0x05:
    case 0x0A:
    case 0x0F:
      voice_[reg / 5 - 1].wave = (data & 7) * kWaveformBytes;
      return;
    case 0x10:
      SetFrequency(0, (voice_[0].frequency & ~0xFu) | nibble, 19);
      return;
    default:
      break;
  }
  if (reg < 0x11) return;
  const int k = reg - 0x11;
  const int v = k / 5, field = k % 5;
  Voice& s = voice_[v];
  if (field < 4) {
    const int shift = 4 + 4 * field;
    SetFrequency(v, (s.frequency & ~(0xFu << shift)) | nibble << shift, 19);
    return;
  }
  SetBothVolumes(v, int(nibble));
}

// A voice has four bytes in each half of the registers; masking with 0x23 drops the voice number
// and keeps the half and the byte. Byte 3 of the upper half holds waveform, mute bit and a volume
// term, so it falls through to the volumes.
void ssC30::WriteWsgStereo(int reg, uint8_t data) {
  if (!Store(reg, data, kRegisterSize)) return;
  const int v = (reg >> 2) & 7;
  const uint8_t* low = mirror_ + 4 * v;
  Voice& s = voice_[v];
  switch (reg & 0x23) {
    case 0x00:
    case 0x01:
      SetFrequency(v, uint32_t(low[1]) << 8 | low[0], 19);
      break;
    case 0x23:
      s.wave = (data & 7) * kWaveformBytes;
      [[fallthrough]];
    case 0x02:
    case 0x03: {
      // Each side sums two 4-bit terms; bit 3 of the high-bank byte mutes.
      const uint8_t a = low[3], b = mirror_[0x20 + 4 * v + 3], c = low[2];
      // Halving the sum keeps a side within 0-15: 15 and 15 give 15, 7 and 4 give 5.
      s.left = ((a >> 4) + (b >> 4)) >> 1;
      s.right = ((a & 0xF) + (c >> 4)) >> 1;
      if (b & 0x08) {
        s.left = s.right = 0;
        info_[v].pan = 10;
      } else {
        chip_set_pan_from_levels(info_[v], s.left, s.right, 16);
      }
      info_[v].SetLevels(s.left * 8, s.right * 8);
      ShowKey(v, (s.left || s.right) && s.frequency);
      break;
    }
    default:
      break;
  }
}

void ssC30::RenderTone(Voice& s, int16_t* out, unsigned frames) {
  // A waveform that does not lie wholly inside the wave RAM is copied with
  // the missing bytes as 0.
  uint8_t copy[kWaveformBytes];
  const uint8_t* w;
  if (wave_ram_.Contains(uint64_t(s.wave) + kWaveformBytes - 1)) {
    w = wave_ram_.data + s.wave;
  } else {
    for (int i = 0; i < kWaveformBytes; ++i) copy[i] = wave_ram_.At(uint64_t(s.wave) + i);
    w = copy;
  }
  for (unsigned i = 0; i < frames; ++i) {
    // The counter may overflow freely: 32 steps span 21 bits, which divide the 32-bit range
    // evenly, so the waveform continues without a jump.
    const uint32_t step = (s.counter >> 16) & 0x1F;
    const uint8_t b = w[step >> 1];
    const int nibble = (step & 1) ? (b & 0xF) : (b >> 4);
    // Steps run from -128 to 112. At volume 15 a voice reaches at most 1920 in size, so eight
    // voices stay within 15360 and the 16-bit sum needs no clipping.
    const int sample = (nibble - 8) * 16;
    out[2 * i] = int16_t(out[2 * i] + sample * s.left);
    out[2 * i + 1] = int16_t(out[2 * i + 1] + sample * s.right);
    s.counter += s.increment;
  }
}

void ssC30::RenderNoise(Voice& s, int16_t* out, unsigned frames, bool muted) {
  // This counts 1/4096 of a register shift per frame. At a chip rate of 96000 and an output rate
  // of 48000, a low frequency byte of 0x80 gives 4096, one shift a frame.
  const uint32_t step =
      output_rate_ > 0 ? (s.frequency & 0xFF) * 16u * chip_rate_ / uint32_t(output_rate_) : 0;
  for (unsigned i = 0; i < frames; ++i) {
    if (!muted) {
      const int level = s.noise_bit ? kNoiseHigh : kNoiseLow;
      out[2 * i] = int16_t(out[2 * i] + level * s.left);
      out[2 * i + 1] = int16_t(out[2 * i + 1] + level * s.right);
    }
    s.noise_fraction += step;
    uint32_t n = s.noise_fraction >> 12;
    s.noise_fraction &= 0xFFF;
    // 17-bit shift register with taps 0x28000.
    for (; n; --n) {
      // The noise bit flips when the two lowest register bits differ, so they must be tested
      // before the shift. The register starts at 1 and cannot reach 0, since the taps put ones
      // back whenever bit 0 is shifted out.
      if ((s.noise_reg + 1) & 2) s.noise_bit ^= 1;
      if (s.noise_reg & 1) s.noise_reg ^= 0x28000;
      s.noise_reg >>= 1;
    }
  }
}

void ssC30::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  // Clearing comes before the enable test so that a disabled chip outputs silence, not old buffer
  // contents.
  std::fill(out, out + 2 * size_t(frames), 0);
  if (!enabled_) return;
  const uint64_t mute = GetMuteMask();
  for (int v = 0; v < voices_; ++v) {
    Voice& s = voice_[v];
    const bool muted = (mute >> v) & 1;
    const bool silent = !s.left && !s.right;
    if (s.noise_on) {
      // A zero low byte would never shift the register and would add a constant level. Muted noise
      // still runs, unlike a muted tone, so its sequence has moved on when it is unmuted.
      if (silent || !(s.frequency & 0xFF)) continue;
      RenderNoise(s, out, frames, muted);
    } else {
      // A tone that cannot be heard does not advance.
      if (silent || !s.frequency || muted) continue;
      RenderTone(s, out, frames);
    }
  }
}
