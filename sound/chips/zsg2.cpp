/*
 * Plays voices from a ROM of 32-bit words, each packing four samples, and mixes them into several
 * send outputs. Register writes go to a mirror and are decoded at once into voice state; KeyOn
 * rewinds a voice, and Render then advances its phase. On each block crossing FetchBlock unpacks
 * and emphasises four samples, and VoiceOutput interpolates, filters and scales them. Volume and
 * cutoff ramp towards their targets on every second frame, so some registers read back live values
 * instead of what was written.
 */
#include "sound/chips/zsg2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"

namespace {

// Control registers (address - 768).
constexpr int kKeyOn = 0;       // 0-2
constexpr int kKeyOff = 4;      // 4-6
constexpr int kRomAddressLow = 28;
constexpr int kRomAddressHigh = 29;
// Control addresses that read something other than their mirror word.
constexpr int kReadZero = 788;
constexpr int kReadRomLow = 798;
constexpr int kReadRomHigh = 799;
constexpr int kReadEnd = 800;   // from here on reads give 0

// Send gains: 1.5 dB per step below full scale at 31, 0 off.
struct GainTable {
  // Each index scales by 10^(1/20), about 1.122: 31 gives 65535, 25 gives 32845 and 1 gives 2072.
  // Index 0 is set apart because the formula would not reach silence.
  uint16_t v[32];
  GainTable() {
    v[0] = 0;
    for (int i = 1; i < 32; ++i) v[i] = uint16_t(std::trunc(std::pow(10.0, (i - 31) / 20.0) * 65535.0));
  }
};
const GainTable kGain;

constexpr int kChunk = 256;  // frames summed on the stack at a time

}  // namespace

// Unpacks a ramp step from a byte: the low nibble is a signed mantissa, the high nibble a shift.
// 0x41 gives 9 << 4 >> 4 = 9, 0x48 gives -16, and 0x00 gives 0. The result is cut to 16 bits
// before the last shift, so from a shift of 12 on upper bits drop out: 0xC0 gives -2048.
int16_t ssZSG2::Expand(uint8_t n) {
  const int nibble = (n & 8) ? int(n & 15) - 16 : int(n & 15);
  const int m = nibble ^ 8;  // 8..15 for a non-negative nibble, -16..-9 for a negative one
  const int16_t shifted = int16_t(uint16_t(uint32_t(m) << (n >> 4)));
  return int16_t(shifted >> 4);
}

uint16_t ssZSG2::Gain(int index) { return kGain.v[index & 31]; }

ssZSG2::ssZSG2() { register_area_size_ = 2 * kRegisterWords; }

ssZSG2::~ssZSG2() = default;

bool ssZSG2::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  output_rate_ = uint32_t(output_rate);
  name_ = "ZSG2";
  clock_ = clock;
  rom_ = rom;
  // Counts whole 32-bit words, so up to three trailing bytes are ignored. Without a ROM the count
  // is 0, and the bounds checks in Read and DecodeBlock then prevent any access.
  blocks_ = rom ? uint32_t(std::min<size_t>(rom_size / 4, UINT32_MAX)) : 0;
  chip_rate_ = clock / kClockDivider;
  ratio_ = double(chip_rate_) / double(output_rate_);
  // Zero marks a word as not yet decoded. That is unambiguous because DecodeBlock answers zero
  // words before it looks at the cache.
  cache_.assign(blocks_, 0);
  // The four extra samples at the end are never written and serve as the silent block.
  decoded_.assign(size_t(blocks_) * 4 + 4, 0);
  for (Voice& v : voice_) v = Voice{};
  std::memset(mirror_, 0, sizeof(mirror_));
  rom_address_ = 0;
  for (int r = kKeyOff; r < kKeyOff + 3; ++r) Write(kControlBase + r, 0xFFFF);
  for (int v = 0; v < kVoices; ++v) chip_init_channel(info_[v], name_.c_str(), v, "%s #%d", 1, 0);
  // Going through Write sets the derived fields along with the mirror; the step, for one, becomes
  // 1 and not 0.
  for (int v = 0; v < kVoices; ++v)
    for (int r = 0; r < 16; ++r) Write(16 * v + r, 0);
  frame_ = 0;
  ssSoundChip::SetMuteMask(0);
  return true;
}

ssOutputFormat ssZSG2::GetOutputFormat(int output) {
  if (output < 0 || output >= kSends) return SS_OUTPUT_NONE;
  return (output & 1) ? SS_OUTPUT_MONO32_RIGHT : SS_OUTPUT_MONO32_LEFT;
}

ssChannelInfo* ssZSG2::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

int ssZSG2::DumpRegisters(uint8_t* dest, int max_len, int start) {
  const int size = 2 * kRegisterWords;
  if (!dest || max_len <= 0 || start < 0 || start >= size) return 0;
  const int n = std::min(max_len, size - start);
  for (int i = 0; i < n; ++i) {
    const int at = start + i;
    // Words are dumped low byte first: offset 5 is the upper byte of word 2. These are the written
    // values, not the ramped ones.
    dest[i] = uint8_t(mirror_[at >> 1] >> ((at & 1) * 8));
  }
  return n;
}

void ssZSG2::Write(int address, uint16_t data) {
  if (address < 0 || address >= kRegisterWords) return;
  mirror_[address] = data;
  if (address < kControlBase)
    WriteVoice(address >> 4, address & 15, data);
  else
    WriteControl(address - kControlBase, data);
}

void ssZSG2::WriteVoice(int v, int reg, uint16_t data) {
  Voice& voice = voice_[v];
  ssChannelInfo& info = info_[v];
  voice.regs[reg] = data;
  switch (reg) {
    case 0:
      // The start is spread over two registers: 0x3400 here and 0x0512 in register 1 give start
      // 0x1234 in bank 0x50000.
      voice.start = (voice.start & 0xFF00) | (data >> 8);
      break;
    case 1:
      voice.start = (voice.start & 0x00FF) | ((data & 0xFF) << 8);
      voice.bank = uint32_t(data >> 8) << 16;
      break;
    case 3:
      // The active flag is carried over, so a write here doesn't silence a sounding voice.
      voice.status = uint16_t((voice.status & kActive) | (data & 0x7FFF));
      break;
    case 4:
      // One sample is 0x4000 of phase, so a value of 0x3FFF plays one sample per chip frame, and 0
      // still moves forward.
      voice.step = uint32_t(data) + 1;
      info.note = uint8_t(data >> 9);
      break;
    case 5:
      // The loop block is split between the low bytes of registers 5 and 7, whose high bytes hold
      // sends 3 and 2.
      voice.loop = (voice.loop & 0xFF00) | (data & 0xFF);
      voice.send[3] = uint8_t(data >> 8);
      chip_set_pan_from_levels(info, voice.send[3], voice.send[2], 2);
      break;
    case 6:
      voice.end = data;
      break;
    case 7:
      voice.loop = (voice.loop & 0x00FF) | ((data & 0xFF) << 8);
      voice.send[2] = uint8_t(data >> 8);
      chip_set_pan_from_levels(info, voice.send[3], voice.send[2], 2);
      break;
    case 8:
      voice.cutoff_initial = data;
      break;
    case 9:
      voice.cutoff = data;
      break;
    case 10:
      voice.reg10 = data;
      break;
    case 11:
      voice.volume = data;
      break;
    case 12:
      voice.cutoff_target = data;
      break;
    case 13:
      voice.send[1] = uint8_t(data >> 8);
      voice.cutoff_delta = Expand(uint8_t(data));
      break;
    case 14:
      voice.volume_target = data;
      // The display takes the target, because the live volume starts at 0 after a key on and
      // ramps.
      info.SetLevel(data >> 8);
      break;
    case 15:
      voice.send[0] = uint8_t(data >> 8);
      voice.volume_delta = Expand(uint8_t(data));
      break;
    default:  // 2: kept only
      break;
  }
}

void ssZSG2::WriteControl(int reg, uint16_t data) {
  const bool key_on = reg >= kKeyOn && reg < kKeyOn + 3;
  if (key_on || (reg >= kKeyOff && reg < kKeyOff + 3)) {
    // Each register covers sixteen voices, one per bit: bit 3 of register 5 keys off voice 19.
    const int first = 16 * (reg - (key_on ? kKeyOn : kKeyOff));
    for (int b = 0; b < 16; ++b) {
      if (!(data & (1u << b))) continue;
      if (key_on)
        KeyOn(first + b);
      else
        KeyOff(first + b);
    }
  } else if (reg == kRomAddressLow) {
    // The two registers hold a byte address that is kept as a word index: 0x2340 here and 1 in the
    // high register give 0x48D0, which is 0x12340 / 4.
    rom_address_ = (rom_address_ & ~0x3FFFu) | (data >> 2);
  } else if (reg == kRomAddressHigh) {
    rom_address_ = (rom_address_ & 0x3FFFu) | (uint32_t(data) << 14);
  }
}

uint16_t ssZSG2::Read(int address) const {
  if (address < 0 || address >= kReadEnd) return 0;
  if (address < kControlBase) {
    const Voice& voice = voice_[address >> 4];
    // Status, cutoff and volume change while a voice plays, so they come from the live state and
    // the rest from the last write.
    switch (address & 15) {
      case 3: return voice.status;
      case 9: return voice.cutoff;
      case 11: return voice.volume;
      default: return voice.regs[address & 15];
    }
  }
  if (address == kReadZero) return 0;
  if (address == kReadRomLow || address == kReadRomHigh) {
    if (rom_address_ >= blocks_) return 0;
    const uint32_t w = RomWord(rom_address_);
    return address == kReadRomLow ? uint16_t(w) : uint16_t(w >> 16);
  }
  return mirror_[address];
}

void ssZSG2::KeyOn(int v) {
  Voice& voice = voice_[v];
  voice.status |= kActive;
  voice.block = voice.start;
  voice.cutoff = voice.cutoff_initial;
  voice.phase = kBlockPhase;  // the first frame fetches the block after the start
  voice.volume = 0;
  // Replaces the ramp step from register 15 with a quick attack: from 0 to a target of 65535 takes
  // 64 ramp steps, or 128 frames. A write to register 15 after the key on overrides it.
  voice.volume_delta = 1024;
  voice.filter = 0;
  info_[v].KeyOn();
}

// There is no release phase; the voice drops out at once.
void ssZSG2::KeyOff(int v) {
  Voice& voice = voice_[v];
  voice.volume = 0;
  voice.status &= uint16_t(~kActive);
  info_[v].KeyOff();
}

uint32_t ssZSG2::RomWord(uint32_t block) const {
  const uint8_t* p = rom_ + size_t(block) * 4;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Samples 0-2 are bits 8-14, 16-22 and 24-30; sample 3 gathers bits 15, 23,
// 31 and 0-3. Each is placed at the top of 16 bits and shifted down
// arithmetically by bits 4-7.
const int16_t* ssZSG2::DecodeBlock(uint32_t a) {
  // Addresses past the ROM and zero words share this silent block.
  const int16_t* empty = decoded_.data() + size_t(blocks_) * 4;
  if (a >= blocks_) return empty;
  const uint32_t w = RomWord(a);
  if (w == 0) return empty;
  int16_t* out = decoded_.data() + size_t(a) * 4;
  if (w != cache_[a]) {
    cache_[a] = w;
    const uint32_t raw[4] = {(w >> 8) & 0x7F, (w >> 16) & 0x7F, (w >> 24) & 0x7F,
                             (((w >> 15) & 1) << 6) | (((w >> 23) & 1) << 5) | (((w >> 31) & 1) << 4) | (w & 15)};
    const int shift = (w >> 4) & 15;
    // Shifting left by 9 puts the 7-bit sample's sign in bit 15, so the right shift extends it:
    // 0x3F with shift 4 gives 32256 >> 4 = 2016, and 0x40 gives -2048.
    for (int i = 0; i < 4; ++i) out[i] = int16_t(int16_t(uint16_t(raw[i] << 9)) >> shift);
  }
  return out;
}

// The emphasis filter runs over the decoded samples; the first of the five
// is the previous block's last, for the interpolation across the boundary.
void ssZSG2::FetchBlock(Voice& voice) {
  // The bank supplies the address bits from 16 up.
  const int16_t* x = DecodeBlock(voice.bank | voice.block);
  voice.samples[0] = voice.samples[4];
  for (int i = 0; i < 4; ++i) {
    // A leaky sum that loses 1/64 of itself per sample. A steady input of 100 settles near 6400
    // and leaves here as about 3200. The sum carries over from block to block, so blocks have to
    // be fetched in playing order.
    voice.emphasis += x[i] - ((voice.emphasis + 32) >> 6);
    voice.samples[1 + i] = int16_t(std::clamp(voice.emphasis >> 1, -32768, 32767));
  }
}

// Interpolated sample through the one-pole low-pass, times the volume. The
// filter accumulator is 32 bits wide and wraps.
int32_t ssZSG2::VoiceOutput(Voice& voice, bool muted) {
  // A muted voice's filter stands still, while Render keeps moving its phase, blocks and ramps.
  if (muted) return 0;
  const int i = (voice.phase >> 14) & 3;
  // The top two of the sixteen phase bits choose the sample pair and the rest give the fraction:
  // phase 0x6000 lies halfway between samples 1 and 2.
  const int32_t f = int32_t((voice.phase << 2) & 0xFFFF);
  const int16_t d = int16_t(voice.samples[i + 1] - voice.samples[i]);
  const int32_t x = voice.samples[i] + ((d * f) >> 16);
  voice.filter = int32_t(uint32_t(voice.filter) + uint32_t((x - (voice.filter >> 16)) * int64_t(voice.cutoff)));
  const int32_t sample = voice.filter >> 16;
  // With cutoff 0 the input adds nothing and the accumulator would hold its value for good;
  // halving it each frame lets it fade.
  if (voice.cutoff == 0) voice.filter >>= 1;
  return (sample * int32_t(voice.volume)) >> 16;
}

// Works in int so that a step past 0 or 65535 is clamped to the target and doesn't wrap. A value
// already beyond the target in the ramp's direction jumps to it: 5000 rising towards 1000 becomes
// 1000. A delta of 0 holds the value.
void ssZSG2::Ramp(uint16_t& value, int16_t delta, uint16_t target) {
  const int v = int(value) + delta;
  if (delta > 0)
    value = uint16_t(std::min<int>(v, target));
  else if (delta < 0)
    value = uint16_t(std::max<int>(v, target));
}

void ssZSG2::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs) return;
  int32_t* out[kSends] = {};
  for (unsigned k = 0; k < kSends && k < output_count; ++k) out[k] = static_cast<int32_t*>(outputs[k]);
  const uint64_t mute = GetMuteMask();
  int32_t acc[kSends][kChunk];
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min<unsigned>(kChunk, frames - done);
    // Only the frames of this piece: a board stepping every few frames
    // renders a few at a time.
    for (auto& send : acc) std::memset(send, 0, n * sizeof send[0]);
    for (int v = 0; v < kVoices; ++v) {
      Voice& voice = voice_[v];
      if (!(voice.status & kActive)) continue;
      const bool muted = (mute >> v) & 1;
      const uint32_t advance = uint32_t(voice.step * ratio_);
      int32_t gain[kSends];
      for (int k = 0; k < kSends; ++k) {
        // The low five bits of a send select the gain and bit 7 inverts the signal: 0x9F gives
        // -65535.
        gain[k] = kGain.v[voice.send[k] & 0x1F];
        if (voice.send[k] & 0x80) gain[k] = -gain[k];
      }
      for (unsigned i = 0; i < n; ++i) {
        voice.phase += advance;
        if (voice.phase >= uint32_t(kBlockPhase)) {
          ++voice.block;
          // The end block itself isn't played; the loop block takes its place. The test is for
          // equality, so it triggers only on arriving exactly at the end.
          if (voice.block == voice.end) {
            voice.block = voice.loop;
            // A loop block directly before the end, or later, means no loop: with end 0x120, loop
            // 0x11F stops the voice while 0x11E goes on.
            if (voice.loop + 1 >= voice.end) {
              voice.volume = 0;
              voice.status &= uint16_t(~kActive);
              info_[v].KeyOff();
              break;
            }
          }
          // Back at the start block the emphasis sum is cleared, so what built up during the last
          // pass doesn't carry into the next.
          if (voice.block == voice.start) voice.emphasis = 0;
          voice.phase &= 0xFFFF;
          FetchBlock(voice);
        }
        const int32_t o = VoiceOutput(voice, muted);
        for (int k = 0; k < kSends; ++k) acc[k][i] += int32_t((int64_t(o) * gain[k]) >> 16);
        // The count runs on across chunks and calls, so the ramp speed doesn't depend on how many
        // frames are rendered at a time.
        if ((frame_ + done + i) & 1) {
          Ramp(voice.volume, voice.volume_delta, voice.volume_target);
          Ramp(voice.cutoff, voice.cutoff_delta, voice.cutoff_target);
        }
      }
    }
    for (int k = 0; k < kSends; ++k) {
      if (!out[k]) continue;
      // Clamped after the voices are summed, so that loud voices of opposite sign can still
      // cancel.
      for (unsigned i = 0; i < n; ++i) out[k][done + i] = std::clamp(acc[k][i], -32768, 32767);
    }
    done += n;
  }
  frame_ += frames;
}
