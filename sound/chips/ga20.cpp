/*
 * Register writes are decoded at once into each voice's addresses, step and volume, and Render
 * walks the playing voices through the ROM, summing them into one interleaved stereo buffer with
 * both sides alike. Init must come first, since rate writes divide by the output rate it sets. A
 * play write copies the start address into the running position.
 */
#include "sound/chips/ga20.h"

#include <algorithm>
#include <cmath>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Unsigned samples: 0x80 is silence.
constexpr uint8_t kSilence = 0x80;

}  // namespace

ssGA20::ssGA20() {
  name_ = "GA20";
  register_area_size_ = 2 * kRegisters;
}

bool ssGA20::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  output_rate_ = output_rate;
  clock_ = clock;
  rom_.Set(rom, rom_size);
  std::fill(std::begin(regs_), std::end(regs_), 0);
  for (int v = 0; v < kVoices; ++v) {
    voice_[v] = Voice();
    chip_init_channel(info_[v], "GA20", v, "%s #%d", 1);
  }
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssGA20::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

int ssGA20::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_words(regs_, dest, max_len, start);
}

uint8_t ssGA20::Read(int reg) const {
  if (reg < 0 || reg >= kRegisters || (reg & 7) != kRegStatus) return 0;
  return voice_[reg >> 3].playing ? 1 : 0;
}

void ssGA20::Write(int reg, uint8_t data) {
  if (reg < 0 || reg >= kRegisters) return;
  regs_[reg] = data;
  const int v = reg >> 3;
  const uint16_t* r = regs_ + 8 * v;
  Voice& s = voice_[v];
  switch (reg & 7) {
    case kRegStartLow:
    case kRegStartHigh:
      // Low byte 0x34 and high byte 0x12 give 0x12340. A playing voice keeps its position; the new
      // start counts from the next play write.
      s.start = uint32_t(r[kRegStartHigh]) << 12 | uint32_t(r[kRegStartLow]) << 4;
      break;
    case kRegEndLow:
    case kRegEndHigh:
      s.end = uint32_t(r[kRegEndHigh]) << 12 | uint32_t(r[kRegEndLow]) << 4;
      break;
    case kRegRate: {
      // kTopRate x 2^20 / rate / (256 - data) in 1/2^20 samples per frame.
      const double scaled = kTopRate * double(1u << kRateFractionBits);
      // The divisor runs from 256 down to 1, so it is never zero. At 44100 Hz, byte 255 steps
      // about 20.12 samples per frame.
      s.rate = uint32_t(std::trunc(scaled / output_rate_ / (256 - data)));
      info_[v].note = uint8_t((s.rate >> 17) % 132);
      break;
    }
    case kRegVolume:
      // The curve flattens towards the top: 10 gives 128, 255 gives 246.
      s.volume = data * 256 / (data + 10);
      info_[v].SetLevel(std::min(data * 8, 127));
      break;
    case kRegPlay:
      s.position = s.start;
      s.fraction = 0;
      s.playing = data != 0;
      if (s.playing)
        info_[v].KeyOn();
      else
        info_[v].KeyOff();
      break;
    default:
      break;
  }
}

void ssGA20::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t mute = GetMuteMask();
  // A voice plays while its position lies before end - 32 and inside the ROM.
  int64_t limit[kVoices];
  // Signed 64-bit math keeps an end below 32 negative, which stops the voice after one frame
  // instead of wrapping to a huge limit.
  for (int v = 0; v < kVoices; ++v)
    limit[v] = std::min<int64_t>(int64_t(voice_[v].end) - kEndMargin, int64_t(rom_.size));
  for (unsigned i = 0; i < frames; ++i) {
    int32_t sum = 0;
    for (int v = 0; v < kVoices; ++v) {
      Voice& s = voice_[v];
      if (!s.playing) continue;
      // A muted voice still advances below, so unmuting picks it up where it would have been.
      if (!((mute >> v) & 1)) {
        const uint8_t b = rom_.Contains(s.position) ? rom_.data[s.position] : kSilence;
        sum += s.volume * (int(b) - 128);
      }
      const uint32_t advance = s.rate + s.fraction;
      s.position += advance >> kRateFractionBits;
      s.fraction = advance & ((1u << kRateFractionBits) - 1);
      s.playing = int64_t(s.position) < limit[v];
    }
    // Four voices at volume 246 on byte 0 sum to -125952; the shift brings that to -31488, within
    // 16 bits.
    out[2 * i] = out[2 * i + 1] = sum >> 2;
  }
}
