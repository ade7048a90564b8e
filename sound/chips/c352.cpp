/*
 * Voices play PCM bytes from 24-bit ROM addresses and are summed into a 32-bit interleaved stereo
 * buffer. Write stores a voice's words, and KeyTrigger copies bank, start and loop into the
 * running state that MixVoice advances. The flags word carries both commands and results: MixVoice
 * obeys a copy taken at the start of a block and records loops, direction and the end in the live
 * word, which Read returns. Init must come first, as it builds the mu-law table and the rates. The
 * noise sequence is shared, so the order in which voices are mixed decides which bits each one
 * gets.
 */
#include "sound/chips/c352.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/c140.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Word offsets inside a voice's eight words.
enum : int {
  kWordFrontVolume = 0,
  kWordRearVolume = 1,
  kWordPitch = 2,
  kWordFlags = 3,
  kWordBank = 4,
  kWordStart = 5,
  kWordEnd = 6,
  kWordLoop = 7,
};

// True when the 16-bit address a has run past the limit `to` of a sample
// that runs from `from` (both directions of a sample, and samples whose
// range wraps round the end of the bank).
bool passed_forward(uint32_t a, uint32_t to, uint32_t from) {
  // For a sample from 0x1000 to 0x2000, address 0x2001 has passed. For one that wraps, from 0xF000
  // to 0x1000, 0xF800 is above the limit but still in the first part, while 0x1001 has passed. The
  // limit itself still plays, and equal limits never count as passed.
  return a > to && ((a < from && from > to) || (a > from && from < to));
}
// The mirror image: from 0x2000 down to 0x1000, address 0x0FFF has passed. From 0x1000 down
// through 0 to 0xF000, 0x0800 has not, but 0xEFFF has.
bool passed_backward(uint32_t a, uint32_t to, uint32_t from) {
  return a < to && ((a < from && from > to) || (a > from && from < to));
}

}  // namespace

ssC352::ssC352() {
  name_ = "C352";
  register_area_size_ = 2 * kRegisterWords;
}

bool ssC352::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  clock_ = clock;
  clock_rate_ = float(clock) / 96.0f;
  output_rate_ = float(output_rate);
  rom_.Set(rom, rom_size);
  for (auto& s : voice_) s = Voice();
  std::memset(mirror_, 0, sizeof(mirror_));
  // Mu-law: 7-bit magnitude on an exponential curve up to 32752.
  for (int i = 0; i < 256; ++i) {
    const int y = i & 0x7F;
    // The exponential runs from 1 to 11 as y goes from 0 to 127, so taking off 1 and dividing by
    // 10 scales the curve to 0-1. Bit 7 is the sign.
    double x = (std::exp(y / 127.0 * std::log(11.0)) - 1.0) * 32752.0 / 10.0;
    if (i & 0x80) x = -x;
    mulaw_[i] = int16_t(x);
  }
  sequence_ = 0x12345678;
  for (int v = 0; v < kVoices; ++v) chip_init_channel(info_[v], "C352", v, "%s #%d", 1);
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssC352::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

int ssC352::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_words(mirror_, dest, max_len, start);
}

// Read addresses repeat every 32768 words, so 32771 also gives voice 0's flags. They come from the
// voice because the mirror keeps only what was written.
uint16_t ssC352::Read(uint32_t word_address) const {
  const uint32_t w = word_address % 32768;
  if (w < uint32_t(kRegisterWords) && w % 8 == kWordFlags) return voice_[w >> 3].flags;
  return 0;
}

void ssC352::ShowFrontVolumes(int v) {
  const Voice& s = voice_[v];
  ssChannelInfo& c = info_[v];
  c.pan = chip_pan_from_levels(s.front_left, s.front_right, 256);
  c.levels[0] = uint8_t(std::min<int>(s.front_left, 127));
  c.levels[1] = uint8_t(std::min<int>(s.front_right, 127));
}

// One trigger serves all voices, and those with neither key bit set keep running. Key-on wins over
// key-off, but the key-off bit survives: flags 0x6002 become 0xA002, and the next trigger then
// stops the voice.
void ssC352::KeyTrigger() {
  for (int v = 0; v < kVoices; ++v) {
    Voice& s = voice_[v];
    if (s.flags & kKeyOn) {
      // Start and loop are latched so that rewriting their registers, for example to prepare a
      // link, leaves the running sample's range alone. The end is not latched, so a new one
      // applies to the playing sample.
      s.latched_start = s.start;
      s.address = uint32_t(s.bank) << 16 | s.start;
      s.latched_loop = s.loop;
      s.phase = 0;
      s.accumulator = 0;
      s.count = 0;
      s.flags = uint16_t((s.flags & 0x37FF) | kBusy);  // key-on and loop history cleared
      info_[v].KeyOn();
    } else if (s.flags & kKeyOff) {
      s.flags &= uint16_t(~(kKeyOff | kBusy));
    }
    if (!(s.flags & kBusy)) info_[v].KeyOff();
  }
}

void ssC352::Write(uint32_t word_address, uint16_t data) {
  // The trigger word lies above the 256 register words, so it has to be tested before the range
  // check drops it.
  if (word_address == kKeyTrigger) {
    KeyTrigger();
    return;
  }
  if (word_address >= uint32_t(kRegisterWords)) return;
  const int v = int(word_address >> 3);
  Voice& s = voice_[v];
  mirror_[word_address] = data;
  switch (word_address & 7) {
    case kWordFrontVolume:
      s.front_left = uint8_t(data >> 8);
      s.front_right = uint8_t(data);
      ShowFrontVolumes(v);
      break;
    case kWordRearVolume:
      s.rear_left = uint8_t(data >> 8);
      s.rear_right = uint8_t(data);
      info_[v].levels[2] = uint8_t(std::min<int>(s.rear_left, 127));
      info_[v].levels[3] = uint8_t(std::min<int>(s.rear_right, 127));
      break;
    case kWordPitch:
      s.pitch = data;
      info_[v].note = namco_pcm_note(data);
      break;
    case kWordFlags:
      s.flags = data;  // nothing starts or stops before the key trigger
      break;
    case kWordBank:
      s.bank = uint8_t(data);
      break;
    case kWordStart:
      s.start = data;
      break;
    case kWordEnd:
      s.end = data;
      break;
    case kWordLoop:
      s.loop = data;
      break;
  }
}

int16_t ssC352::Sample(uint32_t address, bool mulaw) const {
  const uint8_t b = rom_.At(address);
  // A linear byte becomes the high half of a signed 16-bit sample: 0x80 gives -32768 and 0x7F
  // gives 32512.
  return mulaw ? mulaw_[b] : int16_t(uint16_t(b) << 8);
}

// One bit of the shared sequence enters the voice's own shift register, whose low 15 bits choose a
// mu-law entry. Most values are clamped to full level: 0x5000 gives index 0x7F, the positive peak,
// and 0x1000 gives 0xFF, the negative one. Only 0x4000-0x407F select levels between.
int16_t ssC352::NextNoise(Voice& s) {
  sequence_ = (sequence_ & 0x10000) ? ((sequence_ ^ 0x40) << 1) | 1 : sequence_ << 1;
  s.noise = int16_t(uint16_t(s.noise) << 1 | (sequence_ & 1));
  int n = (s.noise & 0x7FFF) - 0x4000;
  if (n > 0x7F) n = 0x7F;
  if (n < 0) n = 0xFF;
  return mulaw_[n];
}

// Key-off replaces busy, so a reader of the flags sees that the sample ran out.
void ssC352::EndVoice(int v) {
  voice_[v].flags = uint16_t((voice_[v].flags & 0x5FFF) | kKeyOff);
  info_[v].KeyOff();
}

void ssC352::MixVoice(int v, int32_t* out, unsigned frames, bool muted) {
  Voice& s = voice_[v];
  const uint16_t flags = s.flags;  // the voice's own changes count from the next block
  if (!(flags & kBusy)) return;
  // A step of 65536 moves one sample. Pitch 0x8000 at equal chip and output rates gives 32768, so
  // the address moves on every second frame.
  const uint32_t increment = uint32_t(float(s.pitch) * clock_rate_ / output_rate_);
  const uint32_t bank_base = uint32_t(s.bank) << 16;
  const bool mulaw = flags & kMuLaw;
  const bool noise = flags & kNoise;
  const bool no_interpolation = flags & kNoInterpolation;
  const bool ping_pong = (flags & (kReverse | kLoop)) == (kReverse | kLoop);
  const bool reverse = flags & kReverse;
  const bool backwards = flags & kBackwards;
  uint32_t address = s.address, phase = s.phase;
  int16_t accumulator = s.accumulator;
  uint16_t count = s.count;

  for (unsigned i = 0; i < frames; ++i) {
    phase += increment;
    const uint32_t whole = (phase >> 16) & 0x7FFF;
    if (whole) phase &= 0xFFFF;
    // Returning here skips the write-back of address and phase at the end; key-on loads both
    // afresh.
    if (address > rom_.size) {
      s.flags &= uint16_t(~kBusy);
      info_[v].KeyOff();
      return;
    }
    int32_t s0 = Sample(address, mulaw);
    // While whole is 0 both reads give the same byte, so the interpolation leaves the held sample
    // unchanged.
    const int32_t s1 = Sample(address + whole, mulaw);
    if (noise) {
      const int16_t n = NextNoise(s);
      if (whole == 0) {
        ++count;
        accumulator = int16_t(accumulator + n);
        // A voice that stands still for 65536 frames wraps its count.
        s0 = count ? accumulator / count : accumulator;
      } else {
        // The frame that moves the address still outputs the average gathered so far, then starts
        // a new sum. If nothing was gathered, the positive peak stands in and avoids a division by
        // zero.
        s0 = count ? accumulator / count : mulaw_[0x7F];
        accumulator = 0;
        count = no_interpolation ? 0 : 1;
      }
    } else if (!no_interpolation) {
      s0 = int32_t(std::trunc(s0 + (s1 - s0) * double(phase & 0xFFFF) / 65536.0));
    }
    // Muting skips only the output, so a muted voice keeps its position and goes on drawing from
    // the shared noise sequence.
    if (!muted) {
      // A volume of 0x80 halves the sample. At 255 a voice stays within 32640 in size, so 32
      // voices fit easily in 32 bits.
      out[2 * i] += ((flags & kInvertFrontLeft) ? -s0 : s0) * s.front_left >> 8;
      out[2 * i + 1] += ((flags & kInvertFrontRight) ? -s0 : s0) * s.front_right >> 8;
    }

    if (ping_pong) {
      if (!backwards) {
        address += whole;
        // No 16-bit address exceeds an end of 0xFFFF, so that case is recognised by the full
        // address leaving the bank.
        if (passed_forward(address & 0xFFFF, s.end, s.latched_start) ||
            (address > bank_base + 0xFFFF && s.end == 0xFFFF))
          s.flags |= kBackwards | kLooped;
      } else {
        address -= whole;
        const uint32_t a = address & 0xFFFF;
        const uint32_t e = s.end, st = s.latched_start, l = s.latched_loop;
        // The way back turns at the loop point, not at the start.
        if ((a < l && ((a < e && e > st) || (a > e && e < st))) ||
            (address < bank_base && l == 0)) {
          s.flags = uint16_t((s.flags & ~kBackwards) | kLooped);
        }
      }
      continue;
    }
    bool ended;
    if (reverse) {
      address -= whole;
      ended = passed_backward(address & 0xFFFF, s.end, s.latched_start) ||
              (address < bank_base && s.end == 0);
    } else {
      address += whole;
      ended = passed_forward(address & 0xFFFF, s.end, s.latched_start) ||
              (address > bank_base + 0xFFFF && s.end == 0xFFFF);
    }
    if (!ended) continue;
    if ((flags & (kLink | kLoop)) == (kLink | kLoop)) {
      // Continue in the bank the start register names, from the loop point.
      s.bank = uint8_t(s.start);
      // The start register names the next bank, so the bank must be taken from it before this line
      // overwrites it. Start 0x0003 with loop 0x4000 continues at 0x034000.
      s.start = s.latched_start = s.latched_loop = s.loop;
      address = uint32_t(s.bank) << 16 | s.loop;
      s.flags |= kLooped;
    } else if (flags & kLoop) {
      address = (address & 0xFF0000) + s.latched_loop;
      s.flags |= kLooped;
    } else {
      EndVoice(v);
      return;
    }
  }
  s.count = count;
  s.accumulator = accumulator;
  s.phase = phase;
  s.address = address;
}

void ssC352::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t mute = GetMuteMask();
  for (unsigned done = 0; done < frames; done += kBlockFrames) {
    const unsigned n = std::min(kBlockFrames, frames - done);
    int32_t* block = out + 2 * size_t(done);
    // Each voice renders a whole block before the next one begins, so the block size also affects
    // how noise bits are shared out.
    for (int v = 0; v < kVoices; ++v) MixVoice(v, block, n, (mute >> v) & 1);
    // Halving waits until all voices are summed, so the rounding happens once and not per voice.
    for (unsigned i = 0; i < 2 * n; ++i) block[i] >>= 1;
  }
}
