/*
 * Mixes 28 sample slots into one stereo buffer, driven by register writes to a selected slot.
 * WriteData stores each byte and turns it into ready values in the slot, such as pan, step and
 * gain. KeyOn reads the sample header from ROM, fixes the start address and starts the envelope;
 * KeyOff only starts the release, and the slot plays on until RenderSlot finds the envelope or a
 * one-shot sample finished. Init has to run first, because it fills the pitch, pan and envelope
 * tables from the two rates.
 */
#include "sound/chips/segapcm2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// SelectChannel: the slot number field skips every eighth code.
constexpr int8_t kSlotOfCode[32] = {0,  1,  2,  3,  4,  5,  6,  -1, 7,  8,  9,  10, 11, 12, 13, -1,
                                    14, 15, 16, 17, 18, 19, 20, -1, 21, 22, 23, 24, 25, 26, 27, -1};

// Pan display of pan -8..7 on type 0 (the first entry is the silent -8).
constexpr uint8_t kPanDisplay[16] = {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19};

// LFO depths: pitch in cents, amplitude in dB at the triangle's peak.
constexpr float kPitchDepth[8] = {0.0f, 3.378f, 5.065f, 6.75f, 10.114f, 20.17f, 40.18f, 79.307f};
constexpr float kAmplitudeDepth[8] = {0.0f, 0.4f, 0.8f, 1.5f, 3.0f, 6.0f, 12.0f, 24.0f};
// LFO frequencies in Hz.
constexpr float kLfoRate[8] = {0.168f, 2.019f, 3.196f, 4.206f, 5.215f, 5.888f, 6.224f, 7.066f};

// Tables that depend on nothing: built once.
struct FixedTables {
  int total_level[128];
  int pitch_triangle[256];      // -127..127
  int amplitude_triangle[256];  // 0..255
  int pitch_row[8][256];        // entry v + 128: 2^(v x depth / 128 cents) x 256
  int amplitude_row[8][256];    // entry v: 10^(-v x depth / 256 dB) x 256

  FixedTables() {
    // The gain drops to a tenth every 50 steps: 256 at k = 0, 25 at k = 50. Truncation already
    // gives 0 from k = 121.
    for (int k = 0; k < 127; ++k) total_level[k] = int(std::trunc(256.0 * std::pow(10.0, -0.02 * k)));
    total_level[127] = 0;
    for (int i = 0; i < 256; ++i) {
      // The pitch wave starts at 0, peaks at 127 for i = 64 and bottoms at -127 for i = 192. The
      // amplitude wave starts at 255, its deepest attenuation.
      pitch_triangle[i] = i < 64 ? 2 * i : i < 128 ? 255 - 2 * i : i < 192 ? 256 - 2 * i : 2 * i - 511;
      amplitude_triangle[i] = i < 128 ? 255 - 2 * i : 2 * i - 256;
    }
    for (int m = 0; m < 8; ++m) {
      for (int v = -128; v < 128; ++v) {
        const float cents = float(v) * kPitchDepth[m] / 128.0f;
        pitch_row[m][v + 128] = int(std::pow(2.0f, cents / 1200.0f) * 256.0f);
      }
      for (int v = 0; v < 256; ++v) {
        const float db = float(v) * kAmplitudeDepth[m] / 256.0f;
        amplitude_row[m][v] = int(std::pow(10.0f, -db / 20.0f) * 256.0f);
      }
    }
  }
};
const FixedTables kTables;

// Big-endian fields of the header.
uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

}  // namespace

int ssSEGAPCM2::TotalLevelGain(int k) { return kTables.total_level[k & 127]; }
int ssSEGAPCM2::PitchLfoRow(int depth, int v) { return kTables.pitch_row[depth & 7][(v + 128) & 0xFF]; }
int ssSEGAPCM2::AmplitudeLfoRow(int depth, int v) { return kTables.amplitude_row[depth & 7][v & 0xFF]; }
int ssSEGAPCM2::PitchTriangle(int i) { return kTables.pitch_triangle[i & 0xFF]; }
int ssSEGAPCM2::AmplitudeTriangle(int i) { return kTables.amplitude_triangle[i & 0xFF]; }
float ssSEGAPCM2::LfoRate(int rate) { return kLfoRate[rate & 7]; }

ssSEGAPCM2::ssSEGAPCM2(int type) : type_(type) { register_area_size_ = kImageSize; }

bool ssSEGAPCM2::Init(uint32_t rate, int output_rate, const uint8_t* rom, size_t rom_size) {
  return Init(rate, output_rate, rom, rom_size, rom_size);
}

bool ssSEGAPCM2::Init(uint32_t rate, int output_rate, const uint8_t* rom, size_t rom_size, size_t image_size) {
  output_rate_ = uint32_t(output_rate);
  name_ = "SEGA 315-5560";
  clock_ = rate;
  chip_rate_ = rate;
  rom_ = rom;
  rom_size_ = rom ? rom_size : 0;
  image_size_ = rom ? image_size : 0;
  // The starting bank maps a banked address onto itself if the unit divides 0x100000: a unit of
  // 0x80000 gives bank 2, and 2 x 0x80000 is 0x100000 again.
  bank_[0] = bank_[1] = rom_size_ ? uint8_t(kBankedStart / rom_size_) : 0;

  const double out = double(output_rate_);
  for (int f = 0; f < 4096; ++f) pitch_[f] = (double(chip_rate_) / out) * (1.0 + f / 4096.0) * 16384.0;
  for (int i = 0; i < 16; ++i) {
    if (type_ == 0) {
      // The sides use entries 7 - pan and 7 + pan, so the squares of their gains add up to nearly
      // the same at each pan above -8. Pan 0 gives 119 on both, pan 7 gives 0 and 169.
      pan_gain_[i] = int(std::trunc(std::sqrt(double(i)) * 128.0 / std::sqrt(8.0)));
      pan_display_[i] = kPanDisplay[i];
    } else {
      pan_gain_[i] = 128;
      pan_display_[i] = i == 0 ? 0 : 10;
    }
  }
  // Envelope rates: level change per frame, as a fraction of the distance.
  for (int k = 0; k < 16; ++k) {
    attack_rate_[k] = 1.0 / (out * 0.0005 * std::ldexp(1.0, k));
    // Decay and release indexes run from slow to fast: release 15 spreads its distance over 0.7
    // ms, release 0 over about 23 s. Decay 0 is a zero rate, which makes the envelope hold its
    // first level.
    decay_rate_[k] = k == 0 ? 0.0 : 1.0 / (out * 0.0015 * std::ldexp(1.0, 15 - k));
    release_rate_[k] = 1.0 / (out * 0.0007 * std::ldexp(1.0, 15 - k));
  }
  for (int s = 0; s < kSlots; ++s) {
    slot_[s] = Slot{};
    chip_init_channel(info_[s], name_.c_str(), s, "%s #%d", 1, 0);
  }
  ssSoundChip::SetMuteMask(0);
  return true;
}

ssChannelInfo* ssSEGAPCM2::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kSlots ? &info_[channel] : nullptr;
}

int ssSEGAPCM2::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(&regs_[0][0], kImageSize, dest, max_len, start);
}

void ssSEGAPCM2::SelectChannel(uint8_t data) {
  const int slot = kSlotOfCode[data & 0x1F];
  // Codes 7, 15, 23 and 31 leave the selection alone; code 8 picks slot 7.
  if (slot >= 0) current_slot_ = slot;
}

void ssSEGAPCM2::SetBank(uint8_t data) {
  if (type_ == 0) {
    bank_[0] = data;
  } else if (type_ == 1) {
    // 0x1A sets the first bank to 3 and the second to 2. A playing slot keeps the start address
    // KeyOn gave it.
    bank_[0] = (data >> 3) & 7;
    bank_[1] = data & 7;
  }
}

ssSEGAPCM2::Header ssSEGAPCM2::ReadHeader(int sample) const {
  uint8_t b[kHeaderSize];
  const size_t at = size_t(sample & 0xFF) * kHeaderSize;
  for (int i = 0; i < kHeaderSize; ++i) b[i] = RomByte(at + size_t(i));
  Header h;
  h.start = (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
  h.loop = uint16_t(Be16(b + 3));
  h.end = uint16_t(0xFFFF - Be16(b + 5));
  h.pitch_lfo = b[7];
  h.level1 = b[8] >> 4;
  h.attack = b[8] & 15;
  h.level2 = b[9] >> 4;
  h.decay = b[9] & 15;
  h.release = b[10] & 15;
  h.amplitude_lfo = b[11];
  return h;
}

void ssSEGAPCM2::WriteData(uint8_t data) {
  const int n = current_slot_;
  const uint8_t index = register_index_;
  if (index >= kSlotRegisters) return;
  regs_[n][index] = data;
  Slot& s = slot_[n];
  switch (index) {
    case 0:
      // Division truncates towards zero, so 0xF8 (-8) becomes pan 0 and only 0x80 reaches -8.
      s.pan = int(int8_t(data)) / 16;
      info_[n].pan = pan_display_[s.pan + 8];
      break;
    case 1: {
      // The header's LFO bytes go through registers 6 and 7, which leaves
      // the register index at 7.
      const Header h = ReadHeader(data);
      register_index_ = 6;
      WriteData(h.pitch_lfo);
      register_index_ = 7;
      WriteData(h.amplitude_lfo);
      break;
    }
    case 2:
    case 3:
      SetPitch(n);
      break;
    case 4:
      if (data & 0x80)
        KeyOn(n);
      else
        KeyOff(n);
      break;
    case 5:
      SetTotalLevel(n, data);
      break;
    case 6:
    case 7:
      // A zero byte skips the update; RenderSlot sees the zero depth in the register and leaves
      // that LFO out.
      if (data) SetLfos(n);
      break;
    default:
      break;
  }
}

// F raises the pitch linearly within the octave: (1 + F / 4096) x 2^octave
// of the chip rate.
void ssSEGAPCM2::SetPitch(int n) {
  const int f = ((regs_[n][3] & 0xF) << 8) | regs_[n][2];
  // The upper nibble is signed: 1 gives octave 0, 0 gives -1 and 0xF gives -2. F = 0x800 at octave
  // 0 runs at 1.5 times the chip rate.
  const int octave = (int(int8_t(regs_[n][3])) >> 4) - 1;
  slot_[n].step = int64_t(std::trunc(std::ldexp(pitch_[f], octave)));
  const double note = std::trunc(12.0 * std::log2(1.0 + f / 4096.0) + 57.5 + 12.0 * octave);
  info_[n].note = uint8_t(std::clamp(note, 0.0, 127.0));
}

void ssSEGAPCM2::SetTotalLevel(int n, uint8_t data) {
  Slot& s = slot_[n];
  s.total_level = kTables.total_level[data >> 1];
  // Pan -8 would index entry -1, so it is handled apart.
  const int gl = s.pan == -8 ? 0 : pan_gain_[7 - s.pan];
  const int gr = s.pan == -8 ? 0 : pan_gain_[7 + s.pan];
  const int left = std::min<int>(uint8_t((s.total_level * gl) >> 8), 127);
  const int right = std::min<int>(uint8_t((s.total_level * gr) >> 8), 127);
  info_[n].SetLevels(left, right);
}

// An LFO runs a 256-step triangle at its rate; the top byte of the 32-bit
// phase picks the step.
void ssSEGAPCM2::SetLfos(int n) {
  Slot& s = slot_[n];
  const uint8_t p = regs_[n][6], a = regs_[n][7];
  const double out = double(output_rate_);
  // The phase wraps once per LFO cycle. It is not reset here, so rewriting a register does not
  // restart the wave.
  s.pitch_lfo.step = uint32_t(double(kLfoRate[(p >> 3) & 7]) * 4294967296.0 / out);
  s.pitch_lfo.triangle = kTables.pitch_triangle;
  s.pitch_lfo.row = kTables.pitch_row[p & 7];
  s.amplitude_lfo.step = uint32_t(double(kLfoRate[(a >> 3) & 7]) * 4294967296.0 / out);
  s.amplitude_lfo.triangle = kTables.amplitude_triangle;
  s.amplitude_lfo.row = kTables.amplitude_row[a & 7];
}

void ssSEGAPCM2::KeyOn(int n) {
  Slot& s = slot_[n];
  const Header h = ReadHeader(regs_[n][1]);
  s.position = 0;
  s.playing = true;
  info_[n].KeyOn();
  s.start = h.start;
  if (h.start >= kBankedStart) {
    int bank = -1;
    if (type_ == 0) bank = bank_[0];
    // The pan at this moment decides the side, so it has to be written before the key-on.
    if (type_ == 1) bank = s.pan < 0 ? bank_[0] : bank_[1];
    // Only the low 20 bits of the start count: 0x123456 in bank 2 with a unit of 0x100000 becomes
    // 0x223456.
    if (bank >= 0) s.start = size_t(h.start & (kBankedStart - 1)) + size_t(bank) * rom_size_;
  }
  s.loop = int64_t(h.loop) << kPositionBits;
  s.end = int64_t(h.end) << kPositionBits;
  Envelope& e = s.env;
  e.attack = h.attack;
  e.level1 = h.level1;
  e.decay = h.decay;
  e.level2 = h.level2;
  e.release = h.release;
  e.state = kAttack;
  e.target = (int32_t(e.level1) << 20) / 15;
  // A level under the first target jumps to it, so the step worked out next is zero or negative.
  if (e.level < e.target) e.level = e.target;
  e.step = int32_t(std::trunc((e.target - e.level) * attack_rate_[e.attack]));
}

void ssSEGAPCM2::KeyOff(int n) {
  Envelope& e = slot_[n].env;
  info_[n].KeyOff();
  e.state = kRelease;
  e.target = 0;
  // The step is worked out once from the current level, which makes the release a straight line.
  // The slot stays marked as playing so that Render goes on until StepEnvelope reaches 0.
  e.step = int32_t(std::trunc(-e.level * release_rate_[e.release]));
}

bool ssSEGAPCM2::StepEnvelope(Slot& s) {
  Envelope& e = s.env;
  // This runs in the hold state as well, so every change to kHold needs a step of 0.
  e.level += e.step;
  switch (e.state) {
    case kAttack:
      if (e.level >= e.target) {
        e.level = e.target;
        e.target = (int32_t(e.level2) << 20) / 15;
        e.step = int32_t(std::trunc((e.target - e.level) * decay_rate_[e.decay]));
        e.state = e.step != 0 ? kDecay : kHold;
      }
      break;
    case kDecay:
      // The second level may lie above the first, so the ramp can go either way.
      if ((e.step >= 0 && e.level >= e.target) || (e.step < 0 && e.level <= e.target)) {
        e.level = e.target;
        e.step = 0;
        e.state = kHold;
      }
      break;
    case kRelease:
      if (e.level <= 0) {
        e.level = 0;
        e.step = 0;
        e.state = kHold;
        s.playing = false;
        return false;
      }
      break;
    default:
      break;
  }
  return true;
}

void ssSEGAPCM2::RenderSlot(int n, int32_t* out, unsigned frames, bool muted) {
  Slot& s = slot_[n];
  const int gl = s.pan == -8 ? 0 : pan_gain_[7 - s.pan];
  const int gr = s.pan == -8 ? 0 : pan_gain_[7 + s.pan];
  const int64_t left_factor = int64_t(s.total_level) * gl, right_factor = int64_t(s.total_level) * gr;
  // The row is null until SetLfos has run, also after a new Init, which resets the slots but
  // leaves the depth bits in regs_.
  const bool pitch_lfo = (regs_[n][6] & 7) && s.pitch_lfo.row;
  const bool amplitude_lfo = (regs_[n][7] & 7) && s.amplitude_lfo.row;
  for (unsigned i = 0; i < frames; ++i) {
    if (!StepEnvelope(s)) break;
    bool last = false;
    if (s.position >= s.end) {
      if (s.end > s.loop) {
        // Subtracting the loop length keeps the fraction: with loop 100 and end 300, position
        // 300.25 continues at 100.25.
        s.position -= s.end - s.loop;
      } else {
        s.playing = false;
        info_[n].KeyOff();
        last = true;  // this frame still sounds
      }
    }
    int64_t step = s.step;
    if (pitch_lfo) {
      s.pitch_lfo.phase += s.pitch_lfo.step;
      const int v = s.pitch_lfo.triangle[s.pitch_lfo.phase >> 24];
      // Times 16 and >> 12 is a division by 256, the table's unity.
      step = (int64_t(s.pitch_lfo.row[v + 128]) * 16 * s.step) >> 12;
    }
    int32_t sample = int8_t(RomByte(s.start + size_t(s.position >> kPositionBits)));
    if (amplitude_lfo) {
      s.amplitude_lfo.phase += s.amplitude_lfo.step;
      const int v = s.amplitude_lfo.triangle[s.amplitude_lfo.phase >> 24];
      sample = (s.amplitude_lfo.row[v] * 16 * sample) >> 12;
    }
    if (!muted) {
      // The shift brings the level to 0-256. At full level and total level 256, a pan gain of 119
      // turns sample 127 into 127 x 119 = 15113.
      const int64_t o = int64_t(s.env.level >> 12) * sample;
      out[2 * i] += int32_t(o * left_factor / 65536);
      out[2 * i + 1] += int32_t(o * right_factor / 65536);
    }
    // Muted slots advance too, so unmuting picks the sound up in place.
    s.position += step;
    if (last) break;
  }
}

void ssSEGAPCM2::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t mute = GetMuteMask();
  for (int n = 0; n < kSlots; ++n)
    if (slot_[n].playing) RenderSlot(n, out, frames, (mute >> n) & 1);
}
