/*
 * Plays eight channels of 8-bit, 16-bit or differential samples from ROM into separate left and
 * right 32-bit buffers, each channel with its own echo line. regs_ is itself part of the playing
 * state: Render reads pitch, address, attenuation and pan from it on each frame, and stores the
 * moved address and the ended keys back unless control bit 7 forbids it. Channel holds what the
 * registers cannot, such as the fraction, the decoder and the echo position. Write looks after the
 * display, keys, timer and memory port. Init must come first, since it fills the gain tables and
 * the pitch ratio.
 */
#include "sound/chips/k054539.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

using namespace k054539;

namespace {

constexpr int kBlockSize = 0x20;
constexpr int kBlocksEnd = kChannels * kBlockSize;  // 0x100
// Offsets inside a channel block.
constexpr int kPitch = 0x00;
constexpr int kAttenuation = 0x03;
constexpr int kReverb = 0x04;
constexpr int kPan = 0x05;
constexpr int kDelay = 0x07;
constexpr int kLoopAddress = 0x08;
constexpr int kAddress = 0x0C;

constexpr int kTypeBase = 0x200;  // + 2c: type and reverse; + 2c + 1: loop
constexpr int kKeyOn = 0x214;
constexpr int kKeyOff = 0x215;
constexpr int kReverbSpeed = 0x224;
constexpr int kTimerRate = 0x227;
constexpr int kKeyStatus = 0x22C;
constexpr int kDataPort = 0x22D;
constexpr int kDataMemory = 0x22E;
constexpr int kControl = 0x22F;

constexpr uint8_t kControlOn = 0x01;
constexpr uint8_t kControlPanOff = 0x02;
constexpr uint8_t kControlPortRead = 0x10;
constexpr uint8_t kControlTimer = 0x20;
// While this bit is set, key on, key off and the end of a sample leave the key status alone, and
// Render does not store the address it reached.
constexpr uint8_t kControlNoWriteBack = 0x80;

constexpr uint8_t kType8Bit = 0x0, kType16Bit = 0x4, kTypeDpcm = 0x8;
constexpr uint8_t kReverse = 0x20;
constexpr uint8_t kRamSelect = 0x80;

constexpr int kCentre = 7;
constexpr int32_t kOne = 0x10000;
constexpr double kMaxGain = 1.8;

uint32_t read24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
void write24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}

// The external pan registers and the index the driver gets for each.
int external_pan_index(int reg) {
  switch (reg) {
    case 0x13F: return 1;
    case 0x17F: return 0;
    case 0x1BF: return 3;
    case 0x1FF: return 2;
    default: return -1;
  }
}

// One whole step of a 16.16 fraction toward zero.
inline int32_t toward_zero(int32_t fraction) { return fraction > 0 ? fraction - kOne : fraction + kOne; }

}  // namespace

ss054539::ss054539(int timer_id, int interrupt_rate)
    : reverb_(size_t(kChannels) * kReverbLength, 0) {
  name_ = "054539";
  register_area_size_ = kRegisters;
  if (timer_id) {
    timer_ = std::make_unique<ssTimer>(timer_id);
    if (interrupt_rate > 0) timer_->period = 1.0 / double(interrupt_rate);
    timer_->due = timer_->current + timer_->period;
  }
}

ss054539::~ss054539() { timer_.reset(); }

bool ss054539::Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size) {
  rate_ = uint32_t(output_rate);
  sample_rate_ = sample_rate;
  clock_ = sample_rate * 384;
  // Chip samples per output frame: 48000 against 44100 gives about 1.088, by which Render scales
  // each pitch.
  ratio_ = double(sample_rate) / double(rate_);
  for (int c = 0; c < kChannels; ++c) chip_init_channel(info_[c], "0054539", c, "%s #%d", 1, 0);
  // 36 dB are spread over 64 steps and the result is halved: step 0 gives 0.5 and step 64 about
  // 0.0079.
  for (int i = 0; i < kAttenuationSteps; ++i)
    attenuation_[i] = std::pow(10.0, -36.0 * i / 64.0 / 20.0) / 2.0;
  // Used in pairs, pan_[p] for the left and pan_[14 - p] for the right. Their squares add up to 1,
  // so the power stays the same across the range; the centre, 7, gives 0.707 on both sides.
  for (int i = 0; i < kPanSteps; ++i) pan_[i] = std::sqrt(double(14 - i) / 14.0);
  std::fill(std::begin(regs_), std::end(regs_), uint8_t(0));
  for (auto& p : pending_) std::fill(std::begin(p), std::end(p), uint8_t(0));
  std::fill(reverb_.begin(), reverb_.end(), int16_t(0));
  for (Channel& ch : channels_) {
    // The gain is set from outside through SetChannelGain, not by registers, so it survives a new
    // Init.
    const double gain = ch.gain;
    ch = Channel{};
    ch.gain = gain;
  }
  port_pointer_ = 0;
  port_ram_ = false;
  port_bank_ = 0;
  port_limit_ = kRomBankSize;
  rom_ = ssRomView(rom, rom_size);
  rom_mask_ = chip_rom_mask(rom_.size);
  SetMuteMask(0);
  return true;
}

ssOutputFormat ss054539::GetOutputFormat(int output) {
  if (output == 0) return SS_OUTPUT_MONO32_LEFT;
  if (output == 1) return SS_OUTPUT_MONO32_RIGHT;
  return SS_OUTPUT_NONE;
}

ssChannelInfo* ss054539::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

int ss054539::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(regs_, kRegisters, dest, max_len, start);
}

void ss054539::SetChannelGain(int channel, double gain) {
  if (channel >= 0 && channel < kChannels && gain >= 0.0) channels_[channel].gain = gain;
}

// ---- register writes -----------------------------------------------------

int ss054539::DecodePan(int value) const {
  if (regs_[kControl] & kControlPanOff) return kCentre;
  // Two ranges of codes give the same fifteen positions: 0x88 and 0x18 both become 7. Other values
  // fall to the centre.
  if (value >= 0x81 && value <= 0x8F) return value - 0x81;
  if (value >= 0x11 && value <= 0x1F) return value - 0x11;
  return kCentre;
}

void ss054539::ShowLevels(int c, int attenuation, int pan_value) {
  const int pan = DecodePan(pan_value);
  const double level = 127 - attenuation / 2;
  info_[c].pan = kPanDisplay[pan];
  info_[c].SetLevels(int(level * pan_[pan]), int(level * pan_[14 - pan]));
}

void ss054539::WriteChannelRegister(int c, int r, uint8_t value) {
  uint8_t* block = regs_ + c * kBlockSize;
  if (r >= kPitch && r < kPitch + 3) {
    // Write stores the byte in regs_ only after this call, so the new value is put into a copy of
    // the old bytes. Reading the block alone would show the pitch before the write.
    uint8_t p[3] = {block[0], block[1], block[2]};
    p[r - kPitch] = value;
    info_[c].note = note_from_frequency(double(read24(p)) * 440.0 / 38447.0);
  } else if (r == kAttenuation) {
    ShowLevels(c, value, block[kPan]);
  } else if (r == kPan) {
    ShowLevels(c, block[kAttenuation], value);
  } else if (r >= kLoopAddress && r < kLoopAddress + 3 && address_quirk_) {
    uint8_t loop[3] = {block[kLoopAddress], block[kLoopAddress + 1], block[kLoopAddress + 2]};
    loop[r - kLoopAddress] = value;
    // With the quirk on, completing this loop address also moves the play address there at once,
    // without a key on.
    if ((read24(loop) & rom_mask_) == 0x796A7) write24(block + kAddress, read24(loop));
  }
}

// The new period counts from the timer's next expiry. The toggle is
// cleared and flipped, so an enabled control bit always leaves the timer
// running.
void ss054539::RetimeTimer(uint8_t rate, uint8_t control) {
  if (!timer_) return;
  // The added 38 keeps the divisor above zero for rate 0. At 48000 Hz a rate of 62 gives 14400 /
  // (48000 x 100) = 0.003 s.
  timer_->period = 14400.0 / (double(sample_rate_) * (double(rate) + 38.0));
  timer_toggle_ = 0;
  timer_toggle_ ^= 1;
  if (control & kControlTimer) timer_->enabled = timer_toggle_ != 0;
}

void ss054539::Write(int reg, uint8_t value) {
  if (reg < 0 || reg >= kRegisters) return;
  // The control value from before this write; the handlers below work with it even when the write
  // is to the control register itself.
  const uint8_t control = regs_[kControl];
  if (reg < kBlocksEnd) {
    const int c = reg / kBlockSize, r = reg % kBlockSize;
    // While the chip is stopped, address bytes go straight into regs_, and key on then copies
    // nothing over them.
    if (r >= kAddress && r < kAddress + 3 && (control & kControlOn)) {
      // While the chip runs, the address goes to the start taken at key on.
      pending_[c][r - kAddress] = value;
      return;
    }
    WriteChannelRegister(c, r, value);
  } else if (const int index = external_pan_index(reg); index >= 0) {
    if (pan_callback_) {
      const int t = DecodePan(value);
      pan_callback_(index, pan_[t], pan_[14 - t], pan_driver_);
    }
  } else {
    switch (reg) {
      case kKeyOn:
        for (int c = 0; c < kChannels; ++c) {
          if (!(value & (1 << c))) continue;
          // pending_ is not cleared by the copy, so another key on starts from the same address
          // again.
          if (control & kControlOn)
            std::copy(pending_[c], pending_[c] + 3, regs_ + c * kBlockSize + kAddress);
          info_[c].KeyOn();
          if (!(control & kControlNoWriteBack)) regs_[kKeyStatus] |= uint8_t(1 << c);
          // Starts the wait before the decay in Render afresh.
          channels_[c].idle = 0;
        }
        break;
      case kKeyOff:
        for (int c = 0; c < kChannels; ++c) {
          if (!(value & (1 << c))) continue;
          info_[c].KeyOff();
          if (!(control & kControlNoWriteBack)) regs_[kKeyStatus] &= uint8_t(~(1 << c));
        }
        break;
      case kTimerRate:
        RetimeTimer(value, control);
        break;
      case kDataPort:
        if (regs_[kDataMemory] == kRamSelect)
          Ram()[port_pointer_] = value;
        // The pointer moves on even when ROM is selected and the byte is dropped, and it wraps at
        // the end of the selected bank or RAM.
        port_pointer_ = (port_pointer_ + 1) % port_limit_;
        break;
      case kDataMemory:
        port_ram_ = value == kRamSelect;
        port_bank_ = uint64_t(value) * kRomBankSize;
        port_limit_ = port_ram_ ? kRamSize : kRomBankSize;
        port_pointer_ = 0;
        break;
      case kControl:
        if (!(value & kControlTimer) && timer_) {
          // The enable follows the control value before this write.
          timer_toggle_ = 0;
          timer_toggle_ ^= 1;
          if (control & kControlTimer) timer_->enabled = timer_toggle_ != 0;
        }
        break;
      default:
        break;
    }
  }
  // Must stay last, because the code above compares or combines the new value with the old
  // registers.
  regs_[reg] = value;
}

uint8_t ss054539::Read(int reg) {
  if (reg < 0 || reg >= kRegisters) return 255;
  if (reg != kDataPort) return regs_[reg];
  // With port reading off the pointer stays where it is.
  if (!(regs_[kControl] & kControlPortRead)) return 0;
  // The ROM bank may lie past the image: such reads answer 0.
  const uint8_t b = port_ram_ ? Ram()[port_pointer_]
                              : rom_.At(port_bank_ + port_pointer_);
  port_pointer_ = (port_pointer_ + 1) % port_limit_;
  return b;
}

// ---- rendering -------------------------------------------------------------

void ss054539::StopChannel(int c) {
  info_[c].KeyOff();
  // Under control bit 7 the status bit stays set, so Render goes on calling the advance methods
  // for this channel.
  if (!(regs_[kControl] & kControlNoWriteBack)) regs_[kKeyStatus] &= uint8_t(~(1 << c));
}

// 8-bit samples end at the byte 0x80 and are scaled to 16 bits; 16-bit
// samples (little-endian) end at 0x8000 and also loop at two loop addresses
// with the address quirk on.
void ss054539::AdvancePcm(int c, uint32_t& address, int64_t delta, bool loop, bool wide) {
  Channel& ch = channels_[c];
  const uint32_t loop_address = read24(regs_ + c * kBlockSize + kLoopAddress) & rom_mask_;
  const int32_t dir = (delta < 0 ? -1 : 1) * (wide ? 2 : 1);
  auto sample = [&](uint32_t a) { return wide ? int32_t(rom_.Word(a)) : rom_.Signed(a) * 256; };
  const int32_t end_marker = wide ? -32768 : -128 * 256;
  const bool quirk_loop = wide && address_quirk_ && (loop_address == 0x376F1 || loop_address == 0x444A5);
  ch.fraction = int32_t(ch.fraction + delta);
  // Each round plays one whole step, forwards or backwards, as the division rounds toward zero.
  // From fraction 0, a delta of 0x18000 reads one sample and leaves 0x8000; the next frame reaches
  // 0x20000 and reads two. With no whole step the last value is held.
  while (ch.fraction / kOne != 0) {
    const int32_t v = sample(address);
    if (v == end_marker) {
      if (!loop && !quirk_loop) {
        // ch.value keeps the last sample here; Render later lets it sink to zero, which avoids a
        // sudden jump.
        StopChannel(c);
        return;
      }
      address = loop_address;
      // The sample at the loop address is taken without another marker test, so a loop address
      // that points at a marker cannot hang the loop.
      ch.value = sample(address);
    } else {
      ch.value = v;
    }
    // Going backwards adds a wrapped negative step, which the mask brings back into range.
    address = (address + uint32_t(dir)) & rom_mask_;
    ch.fraction = toward_zero(ch.fraction);
  }
}

int ss054539::DpcmNibble(uint32_t address, int nibble) const {
  const uint8_t b = rom_.At(address);
  return nibble ? b >> 4 : b & 15;
}

int32_t ss054539::DecodeDpcm(int32_t value, int nibble) const {
  // Nibble 8 does not use the step table but pulls the value toward zero: 1000 becomes 850.
  if (nibble == 8) return value * 85 / 100;
  return std::clamp(value + kDpcmStep[nibble], -32768, 32767);
}

// Nibbles count from the low one of each byte. The fraction runs at twice
// the pitch and at most one nibble is decoded per frame; between nibbles the
// value moves in a line toward the look-ahead.
void ss054539::AdvanceDpcm(int c, uint32_t& address, int64_t delta, bool loop) {
  Channel& ch = channels_[c];
  ch.fraction = int32_t(ch.fraction + 2 * delta);
  if (std::abs(ch.fraction) < kOne) {
    // With fraction 0x8000, current 100 and next 300 the value is 200. The absolute fraction
    // serves both directions, and the product needs 64 bits.
    ch.value = ch.current + int32_t(int64_t(std::abs(ch.fraction)) * (ch.next - ch.current) / kOne);
    return;
  }
  const bool backwards = delta < 0;
  // Only the part below one nibble is kept: a faster pitch gives no backlog.
  ch.fraction %= kOne;
  // The byte 0x88 marks the end. On a loop only the position changes: no nibble is decoded on this
  // frame, and ch.current carries over into the loop.
  if (rom_.At(address) == 0x88) {
    if (!loop) {
      StopChannel(c);
      return;
    }
    address = read24(regs_ + c * kBlockSize + kLoopAddress) & rom_mask_;
    ch.nibble = 0;
    return;
  }
  auto step = [&](uint32_t& a, uint8_t& n) {
    if (!backwards) {
      // Forwards the address moves after the high nibble; backwards it moves after the low one.
      if (n) a = (a + 1) & rom_mask_;
      n ^= 1;
    } else {
      if (!n) a = (a - 1) & rom_mask_;
      n ^= 1;
    }
  };
  const int32_t decoded = DecodeDpcm(ch.current, DpcmNibble(address, ch.nibble));
  uint32_t next_address = address;
  uint8_t next_nibble = ch.nibble;
  step(next_address, next_nibble);
  // The look-ahead is decoded from the new value but kept apart in ch.next, so it serves the line
  // between nibbles without moving the decoder itself twice.
  ch.next = DecodeDpcm(decoded, DpcmNibble(next_address, next_nibble));
  address = next_address;
  ch.nibble = next_nibble;
  ch.current = decoded;
  ch.value = decoded;
}

void ss054539::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  auto* left = static_cast<int32_t*>(outputs[0]);
  auto* right = static_cast<int32_t*>(outputs[1]);
  std::fill(left, left + frames, 0);
  std::fill(right, right + frames, 0);
  // With the chip off nothing advances: positions and echo lines wait as they are.
  if (!(regs_[kControl] & kControlOn)) return;

  const uint64_t mute = GetMuteMask();
  const uint32_t decay_after = rate_ / 100;
  // At double speed a delay passes in half as many frames.
  const uint32_t reverb_step = (regs_[kReverbSpeed] & 0x80) ? 2 : 1;
  for (unsigned f = 0; f < frames; ++f) {
    double left_sum = 0.0, right_sum = 0.0;
    const uint8_t control = regs_[kControl];
    for (int c = 0; c < kChannels; ++c) {
      Channel& ch = channels_[c];
      uint8_t* block = regs_ + c * kBlockSize;
      const uint8_t type = regs_[kTypeBase + 2 * c];
      const bool loop = regs_[kTypeBase + 2 * c + 1] & 1;
      int64_t delta = int64_t(double(read24(block + kPitch)) * ratio_);
      if (type & kReverse) delta = -delta;
      uint32_t address = read24(block + kAddress) & rom_mask_;
      // last_address is where the previous frame ended. When write-back is on, another address
      // here was stored by a write, so the old fraction and decoder state no longer belong to it.
      if (address != ch.last_address) {
        // The program moved the channel.
        ch.fraction = 0;
        ch.value = ch.current = ch.next = 0;
        ch.nibble = 0;
      }
      if (regs_[kKeyStatus] & (1 << c)) {
        switch (type & 0x0C) {
          case kType8Bit: AdvancePcm(c, address, delta, loop, false); break;
          case kType16Bit: AdvancePcm(c, address, delta, loop, true); break;
          case kTypeDpcm: AdvanceDpcm(c, address, delta, loop); break;
          default: break;
        }
      } else {
        ch.idle++;
      }
      // After a hundredth of a second without its key bit, a held value sinks by 2 per frame: 1000
      // takes 500 frames to reach zero.
      if (ch.idle > decay_after && ch.value != 0) {
        if (std::abs(ch.value) <= 2) {
          ch.value = 0;
          ch.idle = 0;
        } else {
          ch.value += ch.value > 0 ? -2 : 2;
        }
      }

      double lg = 0.0, rg = 0.0, send = 0.0;
      // Muting zeroes the direct sound and the echo send, but the channel still advances and
      // echoes already in its line fade out.
      if (!((mute >> c) & 1)) {
        const int att = block[kAttenuation];
        const int pan = DecodePan(block[kPan]);
        lg = std::min(kMaxGain, attenuation_[att] * pan_[pan] * ch.gain);
        rg = std::min(kMaxGain, attenuation_[att] * pan_[14 - pan] * ch.gain);
        // The index can reach 255 + 18 + 15 = 288, so the attenuation table must have more than
        // 288 entries.
        send = std::min(kMaxGain, ch.gain * attenuation_[att + 18 + (block[kReverb] >> 4)]);
      }
      const uint32_t delay = block[kDelay] ? uint32_t(block[kDelay]) * 16 : 0x2C00;
      uint32_t at = delay + ch.reverb_position;  // below twice the line's length
      if (at >= kReverbLength) at -= kReverbLength;
      int16_t& tap = Line(c)[at];
      tap = int16_t(tap + int32_t(ch.value * send));
      if (!(control & kControlNoWriteBack)) write24(block + kAddress, address);
      ch.last_address = address;
      left_sum += ch.value * lg;
      right_sum += ch.value * rg;
    }
    int32_t l = int32_t(left_sum), r = int32_t(right_sum);
    for (int c = 0; c < kChannels; ++c) {
      Channel& ch = channels_[c];
      int16_t& s = Line(c)[ch.reverb_position];
      // The echo goes equally to both sides, whatever the channel's pan.
      l += s;
      r += s;
      // What was just heard stays in the line, weakened, and returns after a full trip: with a low
      // nibble of 0 a value of 1000 becomes 437, and higher nibbles fade it faster.
      s = int16_t((112 - (regs_[c * kBlockSize + kReverb] & 15)) * s / 256);
      ch.reverb_position += reverb_step;
      if (ch.reverb_position >= kReverbLength) ch.reverb_position -= kReverbLength;
    }
    left[f] = l;
    right[f] = r;
  }
}
