/*
 * Plays 8-bit sample voices from external memory and mixes them into one interleaved 32-bit stereo
 * buffer, for the C140 in three address layouts and for the C219. Write stores each byte in a
 * register mirror and acts at once on volume, frequency and mode. A key-on copies bank, addresses
 * and mode into the voice, while Render reads volume and frequency from the mirror for each block.
 * Both render loops share StepFrame for position, loop and end. Init has to run before Render,
 * which needs the rates and the memory.
 */
#include "sound/chips/c140.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

// C219 registers whose low two bits bank voices 0-3, 4-7, 8-11 and 12-15.
constexpr int kC219GroupBank[4] = {0x1F7, 0x1F1, 0x1F3, 0x1F5};

// Register offsets inside a voice's 16 bytes.
constexpr int kRegRightVolume = 0;  // the C219 swaps the two volume bytes
constexpr int kRegLeftVolume = 1;
constexpr int kRegFrequencyHigh = 2;
constexpr int kRegFrequencyLow = 3;
constexpr int kRegBank = 4;
constexpr int kRegMode = 5;
constexpr int kRegStart = 6;
constexpr int kRegEnd = 8;
constexpr int kRegLoop = 10;

}  // namespace

// A frequency value of 6432 stands for 440 Hz. The product is formed in 64 bits, so a large f
// can't overflow.
uint8_t namco_pcm_note(uint32_t f) {
  const uint32_t hz = uint32_t(uint64_t(f) * 440 / 6432);
  return note_from_frequency(double(hz));
}

// An unknown type falls back to kC140Linear19.
ssC140::ssC140(int type) : type_(type >= kC140Linear19 && type <= kC219 ? type : kC140Linear19) {
  voices_ = type_ == kC219 ? kC219Voices : kMaxVoices;
  name_ = type_ == kC219 ? "C219" : "C140";
  register_area_size_ = kDumpSize;
}

bool ssC140::Init(int base_rate, int output_rate, const uint8_t* memory, size_t memory_size) {
  output_rate_ = output_rate;
  base_rate_ = base_rate;
  memory_.Set(memory, memory_size);
  // The seed must not be 0, or the shift register would stay at 0 for good.
  noise_ = 0x1234;
  std::memset(mirror_, 0, sizeof(mirror_));
  for (int v = 0; v < kMaxVoices; ++v) {
    voice_[v] = Voice();
    chip_init_channel(info_[v], name_.c_str(), v, "%s #%d", 0);
  }
  SetMuteMask(0);
  return true;
}

void ssC140::SetSampleMemory(const uint8_t* memory, size_t memory_size) {
  memory_.Set(memory, memory_size);
}

ssChannelInfo* ssC140::GetChannelInfo(int channel) {
  return channel >= 0 && channel < voices_ ? &info_[channel] : nullptr;
}

int ssC140::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kDumpSize, dest, max_len, start);
}

// The low three bits are the exponent and the upper five a signed mantissa. 0x2A gives 5 << 2 = 20
// plus kSegmentBase[2]; 0xFF gives -128 minus kSegmentBase[7]. The shift is done unsigned because
// m may be negative.
int32_t ssC140::ExpandCompressed(int8_t b) {
  const int32_t m = b >> 3;  // -16..15
  const int e = b & 7;
  const int32_t scaled = int32_t(uint32_t(m) << e);
  return m >= 0 ? scaled + kSegmentBase[e] : scaled - kSegmentBase[e];
}

// Bank and start form one linear address, whose upper bits are then moved to suit the type's
// wiring. Bank 0x20 sets bit 21, which becomes 0x80000 in the default layout and 0x100000 in
// kC140Linear20. On the C219 each group bank adds 128 KB.
uint64_t ssC140::FormAddress(int type, uint32_t bank, uint32_t start, uint32_t group_bank) {
  const uint64_t o = uint64_t(bank) * 0x10000 + start;
  switch (type) {
    case kC140Linear20:
      return (o & 0x7FFFF) | ((o >> 1) & 0x180000);
    case kC140Swapped:
      return (o & 0x3FFFF) | ((o >> 2) & 0x40000)  // bit 20 -> 18
             | ((o << 1) & 0x80000)                 // bit 18 -> 19
             | ((o >> 1) & 0x100000);               // bit 21 -> 20
    case kC219:
      return o + 0x20000ull * (group_bank & 3);
    default:
      return (o & 0x7FFFF) | ((o >> 2) & 0x80000);
  }
}

uint64_t ssC140::SampleBase(int voice) const {
  const Voice& s = voice_[voice % kMaxVoices];
  // The group bank is read from the mirror for each block, not latched at key-on, so a change also
  // moves voices that are already playing. Voice 6 belongs to group 1 and uses register 0x1F1.
  const uint32_t group = type_ == kC219 ? mirror_[kC219GroupBank[(voice >> 2) & 3]] : 0;
  return FormAddress(type_, s.bank, uint32_t(s.start), group);
}

void ssC140::ShowVolumes(int v) {
  const uint8_t* r = mirror_ + 16 * v;
  const int right = r[kRegRightVolume], left = r[kRegLeftVolume];
  // The pan runs from 1 to 19 with 10 as centre. Left 64 and right 128 give 10 + 8 = 18.
  info_[v].pan = uint8_t(10 + std::clamp((right - left) / 8, -9, 9));
  info_[v].SetLevels(left, right);
  if (r[kRegMode] & kModeKeyOn) info_[v].KeyOn();
}

// Bank and addresses are latched here, so later writes to them take effect only at the next
// key-on. Clearing last and previous makes the voice start from silence instead of the old sample.
void ssC140::KeyOn(int v, uint8_t mode) {
  const uint8_t* r = mirror_ + 16 * v;
  auto word = [r](int at) { return int32_t(r[at] << 8 | r[at + 1]); };
  Voice& s = voice_[v];
  s.key = true;
  s.phase = 0;
  s.position = 0;
  s.last = s.previous = s.difference = 0;
  s.bank = r[kRegBank] & 0x3F;
  s.mode = mode;
  s.start = word(kRegStart);
  s.end = word(kRegEnd);
  s.loop = word(kRegLoop);
  if (type_ == kC219) {
    // The C219's address registers count 16-bit words.
    s.start *= 2;
    s.end *= 2;
    s.loop *= 2;
  }
  info_[v].KeyOn();
}

void ssC140::Write(uint32_t address, uint8_t data) {
  uint32_t a = address & 0x1FF;
  if (type_ == kC219) {
    // The last four group-bank bytes are reached 8 bytes higher, and the
    // left volume comes first.
    if (a >= 0x1F8) a -= 8;
    // Swapping the address here keeps the mirror in the C140's order, so the rest of the code
    // needs no C219 case for volumes.
    if (a < uint32_t(kVoiceRegisterEnd) && (a & 0xF) <= 1) a ^= 1;
  }
  mirror_[a] = data;
  // The registers above the voices need no action of their own; SampleBase looks up the group
  // banks when it needs them.
  if (a >= uint32_t(kVoiceRegisterEnd)) return;

  const int v = int(a >> 4);
  const uint8_t* r = mirror_ + 16 * v;
  switch (a & 0xF) {
    case kRegRightVolume:
    case kRegLeftVolume:
      ShowVolumes(v);
      break;
    case kRegFrequencyHigh:
    case kRegFrequencyLow:
      info_[v].note = namco_pcm_note(uint32_t(r[kRegFrequencyHigh] << 8 | r[kRegFrequencyLow]));
      break;
    case kRegMode:
      // Writing the mode with the key-on bit set restarts a voice that is already playing.
      if (data & kModeKeyOn) {
        KeyOn(v, data);
      } else {
        voice_[v].key = false;
        info_[v].KeyOff();
      }
      break;
    default:
      break;
  }
}

// One register serves all noise voices, so they draw from the same sequence. From the seed 0x1234
// the first step gives 0x091A, and its upper byte, 9, is the sample.
int8_t ssC140::NextNoise() {
  // 16-bit shift register: taps 0xFFF6 are fed in when bit 0 falls out.
  noise_ = (noise_ & 1) ? uint16_t((noise_ >> 1) ^ 0xFFF6) : uint16_t(noise_ >> 1);
  return int8_t(int16_t(noise_) >> 8);
}

// Adds one frame to the 16-bit phase fraction and returns in whole the bytes to move. The caller
// adds whole only after reading its sample, so the position checked here is the one about to be
// read. False means that the voice has ended and the caller must stop.
bool ssC140::StepFrame(int v, uint32_t increment, int32_t length, bool loops, int32_t& whole) {
  Voice& s = voice_[v];
  s.phase += increment;
  whole = int32_t((s.phase >> 16) & 0x7FFF);
  s.phase &= 0xFFFF;
  if (s.position < length) return true;
  if (!loops) {
    s.key = false;
    info_[v].KeyOff();
    return false;
  }
  // The position is relative to start, so the loop address is converted. Any overshoot past the
  // end is dropped.
  s.position = s.loop - s.start;
  return true;
}

void ssC140::RenderCompressed(int v, int32_t* out, unsigned frames, uint32_t increment, int lvol,
                              int rvol, bool muted) {
  Voice& s = voice_[v];
  const int64_t base = int64_t(SampleBase(v));
  const int32_t length = s.end - s.start;
  const bool loops = (s.mode & kModeLoop) != 0;
  for (unsigned i = 0; i < frames; ++i) {
    int32_t whole;
    if (!StepFrame(v, increment, length, loops, whole)) return;
    // Every frame reads a byte, whether the position moved or not.
    s.previous = s.last;
    s.last = ExpandCompressed(memory_.SignedAt(base + s.position));
    s.difference = s.last - s.previous;
    // A muted voice is still decoded and moved on, so it comes back at the right place when
    // unmuted.
    if (!muted) {
      const int32_t o = s.previous + int32_t((int64_t(s.difference) * s.phase) >> 16);
      out[2 * i] += (o * lvol) >> 7;
      out[2 * i + 1] += (o * rvol) >> 7;
    }
    s.position += whole;
  }
}

void ssC140::RenderLinear(int v, int32_t* out, unsigned frames, uint32_t increment, int lvol,
                          int rvol, bool muted) {
  Voice& s = voice_[v];
  const int64_t base = int64_t(SampleBase(v));
  const int32_t length = s.end - s.start;
  // In linear mode either bit makes the voice loop, so a noise voice doesn't stop at its end
  // address.
  const bool loops = (s.mode & (kModeLoop | kModeLoopOrNoise)) != 0;
  const bool c219 = type_ == kC219;
  const bool noise = c219 && (s.mode & kModeLoopOrNoise);
  const bool sign_magnitude = c219 && (s.mode & kModeSignMagnitude);
  const bool invert = c219 && (s.mode & kModeInvert);
  for (unsigned i = 0; i < frames; ++i) {
    int32_t whole;
    if (!StepFrame(v, increment, length, loops, whole)) return;
    // A new sample is fetched only when the position moves. Between fetches the output slides from
    // previous to last: from 10 to 30 at phase 0x8000 it is 20.
    if (whole) {
      int32_t sample;
      if (noise) {
        sample = NextNoise();
      } else if (c219) {
        // Bytes of a 16-bit word are swapped on the C219's bus.
        const int8_t b = memory_.SignedAt(base + (s.position ^ 1));
        // In sign-magnitude form 0x85 means -5, not -123.
        sample = (sign_magnitude && b < 0) ? -(b & 0x7F) : b;
      } else {
        sample = memory_.SignedAt(base + s.position);
      }
      if (invert) sample = -sample;
      s.previous = s.last;
      s.last = sample;
      s.difference = s.last - s.previous;
    }
    if (!muted) {
      const int32_t o = s.previous + ((s.difference * int32_t(s.phase)) >> 16);
      // The shift is five bits smaller than in the compressed loop, because these samples aren't
      // expanded beyond 8 bits.
      out[2 * i] += (o * lvol) >> 2;
      out[2 * i + 1] += (o * rvol) >> 2;
    }
    s.position += whole;
  }
}

void ssC140::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  // The voices add to the buffer, so it has to start at zero.
  std::fill(out, out + 2 * size_t(frames), 0);
  if (output_rate_ <= 0) return;
  // With a base rate of 22050 and an output rate of 44100 the step is 1, so a frequency value of
  // 0x8000 moves half a byte per frame.
  const float step = float(2 * base_rate_) / float(output_rate_);
  const uint64_t mute = GetMuteMask();
  for (int v = 0; v < voices_; ++v) {
    const Voice& s = voice_[v];
    const uint8_t* r = mirror_ + 16 * v;
    const uint32_t f = uint32_t(r[kRegFrequencyHigh] << 8 | r[kRegFrequencyLow]);
    // A keyed voice with frequency 0 is silent and keeps its position until a frequency is
    // written.
    if (!s.key || f == 0) continue;
    // The volume is raised by a third: 96 becomes 128, and 255 becomes 340.
    const int lvol = r[kRegLeftVolume] * 32 / 24;
    const int rvol = r[kRegRightVolume] * 32 / 24;
    const uint32_t increment = uint32_t(float(f) * step);
    const bool muted = (mute >> v) & 1;
    if (type_ != kC219 && (s.mode & kModeCompressed))
      RenderCompressed(v, out, frames, increment, lvol, rvol, muted);
    else
      RenderLinear(v, out, frames, increment, lvol, rvol, muted);
  }
}
