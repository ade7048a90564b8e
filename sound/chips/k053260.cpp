/*
 * Plays four channels from the sample ROM, as signed bytes or 4-bit deltas, into an interleaved
 * stereo 32-bit buffer. Init builds the table of steps for the output rate; Write stores each
 * accepted byte in image_ and then updates the channel it belongs to. Render runs one channel
 * after another over the whole block and adds it to the buffer. When a sample ends without a loop,
 * Render clears the playing flag that Read reports and usually the key bit in image_, which the
 * next key write is compared with.
 */
#include "sound/chips/k053260.h"

#include <algorithm>
#include <cmath>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

using namespace k053260;

namespace {

constexpr int kFirstChannelRegister = 0x08;
constexpr int kKeys = 0x28;
constexpr int kPlaying = 0x29;
constexpr int kLoopDifferential = 0x2A;
constexpr int kPan01 = 0x2C;
constexpr int kPan23 = 0x2D;
constexpr int kReadBack = 0x2E;
constexpr int kMode = 0x2F;
constexpr uint8_t kModeReadBackReset = 0x01;
constexpr uint8_t kModeSoundOn = 0x02;
constexpr uint8_t kModeReadBackOff = 0x04;
constexpr uint32_t kOneByte = 0x10000;

}  // namespace

ss053260::ss053260(int timer_id) {
  name_ = "053260";
  register_area_size_ = kRegisters;
  if (timer_id) {
    timer_ = std::make_unique<ssTimer>(timer_id);
    timer_->period = 0.1;
    timer_->due = timer_->current + timer_->period;
    timer_->enabled = false;
  }
}

ss053260::~ss053260() { timer_.reset(); }

bool ss053260::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  clock_ = clock;
  rate_ = uint32_t(output_rate);
  rom_ = ssRomView(rom, rom_size);
  for (int c = 0; c < kChannels; ++c) {
    chip_init_channel(info_[c], "0053260", c, "%s #%d", 1, 0);
    channels_[c] = Channel{};
  }
  mode_ = 0;
  std::fill(std::begin(image_), std::end(image_), uint8_t(0));
  // Bytes per output frame in 16.16 at rate register i: clock / (4096 - i)
  // bytes per second.
  for (int i = 0; i < kRates; ++i) {
    uint32_t step = 1;
    if (clock && rate_) {
      const double bytes_per_second = double(clock) / double(kRates - i);
      // At clock 4096000 and rate 32000, register 3968 gives 4096000 / 128 = 32000 bytes per
      // second, a step of 65536 or one byte per frame. The floor of 1 keeps a PCM channel moving
      // at very low rates.
      step = std::max<uint32_t>(1, uint32_t(std::trunc(65536.0 / (double(rate_) / bytes_per_second))));
    }
    step_table_[i] = step;
  }
  if (timer_ && clock) {
    timer_->period = 32.0 / double(clock);
    timer_->due = timer_->current + timer_->period;
  }
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ss053260::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

int ss053260::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kRegisters, dest, max_len, start);
}

void ss053260::ShowLevels(int channel) {
  const Channel& ch = channels_[channel];
  // The two sides share eight parts: pan 4 splits evenly, pan 0 is fully right, and pan 7 still
  // leaves one part on the right.
  info_[channel].SetLevels(ch.volume * ch.pan / 4, ch.volume * (8 - ch.pan) / 4);
}

void ss053260::WriteKeys(uint8_t old_keys, uint8_t keys) {
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channels_[c];
    ch.reverse = (keys >> (4 + c)) & 1;
    // Only a changed key bit starts or stops a channel, so writing the same keys again does not
    // restart a sample. The reverse flag above is taken on each write and can turn a playing
    // channel round.
    if (!((old_keys ^ keys) & (1 << c))) continue;
    if (keys & (1 << c)) {
      info_[c].KeyOn();
      ch.playing = true;
      ch.position = 0;
      ch.previous = 0;
      ch.value = 0;
      const uint64_t base = Base(ch);
      if (base >= rom_.size) {
        // Nothing of the sample lies in the ROM.
        ch.playing = false;
        info_[c].KeyOff();
      } else if (base + ch.size > rom_.size) {
        // Cut the sample at the end of the ROM: base 0x1FF00 and size 0x400 in a ROM of 0x20000
        // bytes leave 0x100. The cut size stays in the channel until its size registers are
        // written again, while image_ keeps the bytes as written.
        ch.size = uint16_t(rom_.size - base);
      }
    } else {
      info_[c].KeyOff();
      ch.playing = false;
    }
  }
}

void ss053260::WriteChannelRegister(int c, int r, uint8_t value) {
  Channel& ch = channels_[c];
  switch (r) {
    case 0:
      ch.rate = uint16_t((ch.rate & 0xF00) | value);
      break;
    case 1:
      ch.rate = uint16_t((ch.rate & 0x0FF) | (value & 0x0F) << 8);
      break;
    case 2:
      ch.size = uint16_t((ch.size & 0xFF00) | value);
      return;
    case 3:
      ch.size = uint16_t((ch.size & 0x00FF) | value << 8);
      return;
    case 4:
      ch.start = uint16_t((ch.start & 0xFF00) | value);
      return;
    case 5:
      ch.start = uint16_t((ch.start & 0x00FF) | value << 8);
      return;
    case 6:
      ch.bank = value;
      return;
    default:
      // Widens 7 bits to 8 by repeating the low bit, so that 127 becomes 255 and 0 stays 0; bit 7
      // of the value is lost in the cast.
      ch.volume = uint8_t((value << 1) | (value & 1));
      ShowLevels(c);
      return;
  }
  // A rate register: the channel plays 55880 / (4096 - rate) times per
  // second through a 32-sample cycle of the board's own clock.
  info_[c].note = note_from_frequency(55880.0 / double(kRates - ch.rate));
}

void ss053260::Write(int reg, uint8_t value) {
  if (reg < 0 || reg >= kRegisters) return;
  const uint8_t old = image_[reg];
  image_[reg] = value;
  if (reg >= kFirstChannelRegister && reg < kKeys) {
    // For example register 0x1A is 0x12 past the first block: channel 2, r = 2, its low size byte.
    const int r = reg - kFirstChannelRegister;
    WriteChannelRegister(r / 8, r & 7, value);
    return;
  }
  switch (reg) {
    case kKeys:
      WriteKeys(old, value);
      break;
    case kLoopDifferential:
      for (int c = 0; c < kChannels; ++c) {
        channels_[c].loop = (value >> c) & 1;
        channels_[c].differential = (value >> (4 + c)) & 1;
      }
      break;
    case kPan01:
    case kPan23: {
      const int first = reg == kPan01 ? 0 : 2;
      channels_[first].pan = value & 7;
      channels_[first + 1].pan = (value >> 3) & 7;
      for (int c = first; c < first + 2; ++c) {
        info_[c].pan = kPanDisplay[channels_[c].pan];
        ShowLevels(c);
      }
      break;
    }
    case kMode:
      mode_ = value & 7;
      // The read-back port has no counter of its own; it uses the position of channel 0.
      if (value & kModeReadBackReset) channels_[0].position = 0;
      break;
    default:
      break;
  }
}

uint8_t ss053260::Read(int reg) {
  if (reg < 0 || reg >= kRegisters) return 0;
  if (reg == kPlaying) {
    uint8_t bits = 0;
    for (int c = 0; c < kChannels; ++c)
      if (channels_[c].playing) bits |= uint8_t(1 << c);
    return bits;
  }
  if (reg == kReadBack) {
    if (image_[kMode] & kModeReadBackOff) return 0;
    Channel& ch = channels_[0];
    // Each read moves channel 0 on by one byte, so reading the port while that channel plays also
    // moves its playback.
    const uint8_t b = rom_.At(Base(ch) + (ch.position >> 16));
    ch.position += kOneByte;
    return b;
  }
  return image_[reg];
}

void ss053260::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t mute = GetMuteMask();
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channels_[c];
    if (!ch.playing) continue;
    // An inaudible channel still runs through the loop below, so it ends on time and the playing
    // flags stay right.
    const bool audible = (mode_ & kModeSoundOn) && !((mute >> c) & 1);
    const int left_gain = ch.pan * ch.volume, right_gain = (8 - ch.pan) * ch.volume;
    // A byte holds two differential samples, so the position moves at half speed: a step of 65536
    // becomes 32768, one nibble per frame.
    const uint32_t step = ch.differential ? step_table_[ch.rate] / 2 : step_table_[ch.rate];
    const uint64_t base = Base(ch);
    for (unsigned f = 0; f < frames; ++f) {
      if ((ch.position >> 16) >= ch.size) {
        ch.value = 0;
        if (ch.loop) {
          ch.position = 0;
        } else {
          ch.playing = false;
          info_[c].KeyOff();
          // With the key bit cleared, the next key on counts as a change in WriteKeys and starts
          // the sample again without a key off first.
          if (!(image_[kMode] & kModeReadBackOff)) image_[kKeys] &= uint8_t(~(1 << c));
          break;
        }
      }
      int sample;
      if (ch.differential) {
        // Two nibbles a byte, the low one first; a new one whenever bit 15
        // of the position turns over.
        if (ch.position == 0 || ((ch.position ^ ch.previous) & 0x8000)) {
          const uint8_t b = rom_.At(base + (ch.position >> 16));
          const int nibble = (ch.position & 0x8000) ? b >> 4 : b & 15;
          // The old value shrinks by 62/64 before the delta is added: value 100 and nibble 6 give
          // 96 + 32 = 128, clamped to 127.
          ch.value = int8_t(std::clamp(kDeltaTable[nibble] + ((ch.value * 62) >> 6), -128, 127));
        }
        ch.previous = ch.position;
        sample = ch.value;
      } else {
        const uint64_t offset = ch.position >> 16;
        // Backwards from the start; before the ROM's first byte reads 0.
        sample = ch.reverse ? (offset <= base ? rom_.Signed(base - offset) : 0)
                            : rom_.Signed(base + offset);
      }
      ch.position += step;
      if (audible) {
        out[2 * f] += (sample * left_gain) >> 2;
        out[2 * f + 1] += (sample * right_gain) >> 2;
      }
    }
  }
}
