/*
 * Writes land in a register image, and the pitch, volume, loop and key-on registers also update
 * the channel state that Render plays from. Init builds the step and note tables for all 512
 * pitches, so it must run before pitch writes. Start addresses stay in the image until a key-on or
 * a loop fetches them. RenderChannel adds one channel to both outputs and ends or loops its sample
 * at the marker byte.
 */
#include "sound/chips/k007232.h"

#include <algorithm>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

using namespace k007232;

namespace {

// First register of each channel's block: pitch low, pitch high, start
// (three bytes), key on.
constexpr int kBlock[kChannels] = {0, 6};
constexpr int kExternalVolume = 12;
constexpr int kLoopFlags = 13;

// The pitch counter's base frequency: 28160 / (512 - pitch) Hz at the rate
// of 15600 the boards run it at.
constexpr double pitch_base(int pitch) { return 28160.0 / double(512 - pitch); }

}  // namespace

ss007232::ss007232() {
  name_ = "007232";
  register_area_size_ = kRegisters;
}

bool ss007232::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size, int volume_order) {
  clock_ = clock;
  rate_ = uint32_t(output_rate);
  rom_ = ssRomView(rom, rom_size);
  volume_order_ = volume_order;
  const double ratio = double(clock) / double(rate_);
  for (int i = 0; i < kPitches; ++i) {
    const double d = pitch_base(i);
    // Pitch 0 has a base of 55 Hz; with clock 15600 and output rate 44100 that gives step 162,
    // about 0.04 samples per frame. Pitch 511 gives about 20 samples per frame.
    step_table_[i] = uint32_t(d / 440.0 * ratio * 0.89488625 * kOneSample);
    note_table_[i] = note_from_frequency(d * double(clock) / 15600.0);
  }
  for (int c = 0; c < kChannels; ++c) {
    channels_[c] = Channel{};
    chip_init_channel(info_[c], "7232", c, "%s #%d", 1, 0);
  }
  SetMuteMask(0);
  return true;
}

ssOutputFormat ss007232::GetOutputFormat(int output) {
  if (output == 0) return SS_OUTPUT_MONO16_LEFT;
  if (output == 1) return SS_OUTPUT_MONO16_RIGHT;
  return SS_OUTPUT_NONE;
}

ssChannelInfo* ss007232::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

int ss007232::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kRegisters, dest, max_len, start);
}

void ss007232::SetBank(int channel, int bank) {
  if (channel >= 0 && channel < kChannels) channels_[channel].bank = uint32_t(bank) << kBankShift;
}

// Bank plus the 17-bit start address of the channel's registers.
uint64_t ss007232::StartAddress(int channel) const {
  // Only bit 0 of the third byte counts: bytes 0x34, 0x12, 0x01 in bank 1 give 0x31234.
  const uint8_t* s = image_ + kBlock[channel] + 2;
  return uint64_t(channels_[channel].bank) + (uint32_t(s[2] & 1) << 16) + (uint32_t(s[1]) << 8) + s[0];
}

void ss007232::KeyOn(int channel) {
  Channel& ch = channels_[channel];
  ch.start = StartAddress(channel);
  ch.playing = true;
  ch.phase = 0;
  info_[channel].KeyOn();
}

void ss007232::Write(int reg, uint8_t value) {
  if (reg < 0 || reg >= kRegisters) return;
  // Stored before decoding, because the pitch lookup and KeyOn read their bytes back from the
  // image.
  image_[reg] = value;
  if (reg == kExternalVolume) {
    const uint8_t high = value >> 4, low = value & 15;
    // For value 0x3C, order 1 gives A 12 and B 3; any other order gives A 3 and B 12.
    const uint8_t a = volume_order_ == 1 ? low : high;
    const uint8_t b = volume_order_ == 1 ? high : low;
    const uint8_t v[kChannels] = {a, b};
    for (int c = 0; c < kChannels; ++c) {
      channels_[c].left = channels_[c].right = v[c];
      info_[c].SetLevel(v[c] * 8);
    }
    return;
  }
  if (reg == kLoopFlags) {
    channels_[0].loop = value & 1;
    channels_[1].loop = (value >> 1) & 1;
    return;
  }
  // Registers 14 and 15 also fall to channel 1 here, with r 8 and 9, and are only stored, like the
  // start address bytes.
  const int c = reg < kBlock[1] ? 0 : 1;
  const int r = reg - kBlock[c];
  if (r <= 1) {
    // Either byte recomputes the pitch from both, so between the two writes the channel runs at a
    // mix of old and new.
    const int pitch = image_[kBlock[c]] | (image_[kBlock[c] + 1] & 1) << 8;
    channels_[c].step = step_table_[pitch];
    info_[c].note = note_table_[pitch];
  } else if (r == 5) {
    KeyOn(c);
  }
}

uint8_t ss007232::Read(int reg) {
  if (reg < 0 || reg >= kRegisters) return 0;
  // Reading has a side effect: it restarts the sample. Use DumpRegisters to look at the image
  // without keying a channel.
  if (reg == kBlock[0] + 5) KeyOn(0);
  else if (reg == kBlock[1] + 5) KeyOn(1);
  return image_[reg];
}

void ss007232::ShowPan(int channel) {
  const Channel& ch = channels_[channel];
  ssChannelInfo& info = info_[channel];
  // 4-bit volumes: 20 pan steps over the full scale of 16.
  info.pan = chip_pan_from_levels(ch.left, ch.right, 16);
  info.SetLevels(ch.left * 8, ch.right * 8);
}

void ss007232::SetChannelVolume(int channel, int left, int right) {
  if (channel < 0 || channel >= kChannels) return;
  channels_[channel].left = uint16_t(left & 15);
  channels_[channel].right = uint16_t(right & 15);
  // Written straight to the image, since Write would give each channel one nibble for both of its
  // sides. The byte reflects the channel set last: left 5 and right 9 store 0x59.
  image_[kExternalVolume] = uint8_t((left << 4) | (right & 15));
  ShowPan(channel);
}

void ss007232::SetVolumeByte(int channel, uint8_t value) {
  SetChannelVolume(channel, value >> 4, value & 15);
}

void ss007232::RenderChannel(int c, int16_t* left, int16_t* right, unsigned frames) {
  Channel& ch = channels_[c];
  const bool muted = (GetMuteMask() >> c) & 1;
  const int lv = ch.left, rv = ch.right;
  for (unsigned f = 0; f < frames && ch.playing; ++f) {
    const uint64_t at = ch.start + (ch.phase >> 12);
    // A sample that runs off the ROM ends as if it met its end marker.
    bool end = !rom_.Contains(at);
    if (!end) {
      const uint8_t s0 = rom_.At(at);
      if (!muted) {
        // The range is -16384 to 16128, so two channels at volume 15 reach -32768 at the lowest
        // and still fit 16 bits.
        const int v = ((s0 & 0x7F) - 64) * 256;
        left[f] = int16_t(left[f] + lv * v / 15);
        right[f] = int16_t(right[f] + rv * v / 15);
      }
      end = (s0 & 0x80) != 0;
      // A step of one sample or more can jump over the next byte, so its marker is checked now:
      // step 6144 reads bytes 0, 1, 3.
      if (!end && ch.step >= kOneSample) end = !rom_.Contains(at + 1) || (rom_.At(at + 1) & 0x80);
    }
    // Muted channels advance and end too, so their timing and key-off do not depend on the mute
    // mask.
    ch.phase += ch.step;
    if (!end) continue;
    if (ch.loop) {
      // Fetching the address again lets start or bank changes made during play take effect at the
      // loop.
      ch.start = StartAddress(c);
      // Keeping the fraction preserves the pitch across the loop: phase 0x3400 becomes 0x400.
      ch.phase &= kOneSample - 1;
    } else {
      ch.playing = false;
      info_[c].KeyOff();
    }
  }
}

void ss007232::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  auto* left = static_cast<int16_t*>(outputs[0]);
  auto* right = static_cast<int16_t*>(outputs[1]);
  // RenderChannel adds to the buffers and stops early when a sample ends, so they must be cleared
  // first.
  std::fill(left, left + frames, int16_t(0));
  std::fill(right, right + frames, int16_t(0));
  for (int c = 0; c < kChannels; ++c) RenderChannel(c, left, right, frames);
}
