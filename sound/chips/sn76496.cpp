/*
 * Decodes a stream of bytes into eight registers and turns those into the periods and volumes that
 * rendering reads. Write picks the register and passes the byte to the tone, noise or attenuation
 * handler, which also forwards it to a real chip if one is held and updates the channel display.
 * Render cuts a request into passes, and RenderPass runs the generators and mixes them to stereo;
 * with a real chip held, Render writes silence instead. Init has to come before Write and Render,
 * because it fills the tables and sets the step that the periods are multiples of.
 */
#include "sound/chips/sn76496.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hwout/direct_device.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

namespace sn76496 {

int update_step(int rate, uint32_t clock) {
  // A zero clock would divide by zero below, so it gets the largest step. The product needs 64
  // bits: at 44100 Hz it is about 46 billion, and a clock of 3579545 then gives a step of 12918.
  if (clock == 0) return kMaxStep;
  const int64_t step = int64_t(rate) * kUnitsPerSample * 16 / int64_t(clock);
  return int(std::clamp<int64_t>(step, 1, kMaxStep));
}

void build_volume_table(int table[16]) {
  constexpr double kFull = 10922.0;       // 32767 / 3
  constexpr double kTwoDb = 1.258925412;  // 10^(2/20)
  double v = kFull;
  // The entries run 10922, 8675 and so on down to 434 at attenuation 14. No audible setting rounds
  // to 0, so RenderPass can take a volume of 0 to mean a silent channel.
  for (int k = 0; k < 15; ++k) {
    table[k] = std::min(int(v), int(kFull));
    v /= kTwoDb;
  }
  table[15] = 0;
}

void build_note_table(uint8_t table[4096], uint32_t clock) {
  const double c = double(clock);
  // Register value N is looked up at entry 4 x N, which makes the divisor 32 x N: with a clock of
  // 3579545, N = 254 gives 440.4 Hz.
  build_period_note_table(table, 4096, [c](int i) { return c / (8.0 * i); });
}

void build_level_table(uint8_t table[16]) {
  for (int a = 0; a < 16; ++a) table[a] = uint8_t(120 - 8 * a);
}

}  // namespace sn76496

namespace {

using namespace sn76496;

struct VariantShape {
  const char* name;
  NoiseShape noise;
  bool negate, ncr, sega;
};

// Indexed by the Variant number, so the rows must keep the enum's order. The three Sega rows are
// equal; Game Gear differs only in WriteStereo, which tests variant_ itself.
constexpr VariantShape kVariants[7] = {
    {"SN76496", {0x10000, 0x04, 0x08, false}, false, false, false},
    {"SN76489", {0x4000, 0x01, 0x02, false}, true, false, false},
    {"SN76489A", {0x10000, 0x04, 0x08, false}, false, false, false},
    {"SEGA PSG", {0x8000, 0x01, 0x08, false}, true, false, true},
    {"SEGA PSG", {0x8000, 0x01, 0x08, false}, true, false, true},
    {"SEGA PSG", {0x8000, 0x01, 0x08, false}, true, false, true},
    {"NCR8496", {0x8000, 0x02, 0x20, true}, true, true, false},
};

// Direct-device kinds tried for a real chip, in order.
constexpr int kDeviceKinds[] = {SS_DEV_SN76496, SS_DEV_SN76489, SS_DEV_SN76489_ALT};

// The attenuation byte that silences channel c.
constexpr int full_attenuation(int c) { return (c << 5) | 0x9F; }

// Even registers below this one are tone periods and odd ones are attenuations. This one is even
// too, so Write has to test for it before it looks at bit 0.
constexpr int kNoiseControl = 6;

}  // namespace

ssSN76496::ssSN76496(int variant) {
  variant_ = (variant >= 1 && variant <= 6) ? variant : 0;
  const VariantShape& v = kVariants[variant_];
  noise_ = v.noise;
  negate_output_ = v.negate;
  ncr_style_ = v.ncr;
  sega_style_ = v.sega;
  name_ = v.name;
}

ssSN76496::~ssSN76496() {
  if (device_) ssReleaseDirectDevice(device_);
}

bool ssSN76496::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  rate_ = output_rate;
  step_ = update_step(rate_, clock);
  // A repeated Init keeps the chip it already holds. Otherwise the first kind available at this
  // clock is taken, and the destructor gives it back.
  if (!device_) {
    for (int kind : kDeviceKinds) {
      if (!ssHasDirectDevice(kind, clock)) continue;
      device_ = ssAcquireDirectDevice(kind, clock);
      break;
    }
  }

  std::fill(std::begin(regs_), std::end(regs_), 0);
  // Volumes start at 0, so a channel stays silent until its first attenuation write.
  std::fill(std::begin(volume_), std::end(volume_), 0);
  // Register that takes a data byte arriving before any latch byte: channel 1's attenuation on
  // Sega parts, tone 0's period on the others.
  last_register_ = sega_style_ ? 3 : 0;
  for (int c = 0; c < 4; ++c) {
    output_[c] = 0;
    period_[c] = step_;
    count_[c] = step_;
  }
  noise_reg_ = noise_.feedback_mask;
  output_[3] = noise_reg_ & 1;

  build_volume_table(volume_table_);
  const char* mark = device_ ? "*" : " ";
  char label[ssChannelInfo::kNameSize];
  for (int c = 0; c < 3; ++c) {
    std::snprintf(label, sizeof(label), "%s TONE %d%s", name_.c_str(), c + 1, mark);
    chip_init_channel_label(channels_[c], label);
  }
  std::snprintf(label, sizeof(label), "%s NOISE%s", name_.c_str(), mark);
  chip_init_channel_label(channels_[3], label);
  build_note_table(note_table_, clock);
  build_level_table(level_table_);
  // Nothing is sent to a real chip here, because SetMuteMask sends bytes only for channels that
  // become muted.
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssSN76496::GetChannelInfo(int channel) {
  return channel >= 0 && channel < 4 ? &channels_[channel] : nullptr;
}

int ssSN76496::DumpRegisters(uint8_t* dest, int max_len, int start) {
  constexpr int kSize = 32;
  if (!dest || max_len <= 0 || start < 0 || start >= kSize) return 0;
  uint8_t image[kSize];
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 4; ++b) image[4 * r + b] = uint8_t(uint32_t(regs_[r]) >> (8 * b));
  // Cut at the end of the image: start 28 with room for 16 bytes copies 4.
  const int n = std::min(max_len, kSize - start);
  std::memcpy(dest, image + start, size_t(n));
  return n;
}

void ssSN76496::SendDevice(int data) {
  if (device_) device_->SetRegister(0, data & 0xFF);
}

void ssSN76496::Write(int data) {
  const bool latch = (data & 0x80) != 0;
  int r = last_register_;
  if (latch) {
    // The white bit is compared while regs_ still holds the old value, so this test has to stay
    // ahead of the store below.
    r = (data >> 4) & 7;
    // The NCR 8496 restarts its noise only when the white/periodic bit
    // changes.
    if (ncr_style_ && r == kNoiseControl && ((data ^ regs_[kNoiseControl]) & 0x04))
      noise_reg_ = noise_.feedback_mask;
    last_register_ = r;
    // A latch byte replaces the low four bits and keeps the upper six. For example 0x8E sets
    // register 0 to 0x00E, and a following data byte 0x0F makes it 0x0FE, or 254.
    regs_[r] = (regs_[r] & 0x3F0) | (data & 0x0F);
  }
  if (r == kNoiseControl) {
    WriteNoiseControl(latch, data);
  } else if (r & 1) {
    WriteAttenuation(r, data);
  } else {
    WriteTonePeriod(r, latch, data);
  }
}

void ssSN76496::WriteTonePeriod(int r, bool latch, int data) {
  const int c = r / 2;
  // Write has already stored a latch byte's four bits; a data byte supplies the upper six. The
  // count is left alone, so the new period takes effect at the generator's next reload.
  if (!latch) regs_[r] = (regs_[r] & 0x0F) | ((data & 0x3F) << 4);
  const int n = regs_[r];
  // A zero period counts as 1024 on TI parts; the Sega PSG toggles every cycle.
  period_[c] = n ? n * step_ : (sega_style_ ? step_ : 1024 * step_);
  // In noise mode 3 the noise period is derived from tone 3, so it has to follow whenever that
  // tone changes.
  if (r == 4 && (regs_[kNoiseControl] & 3) == 3) period_[3] = 2 * period_[2];
  SendDevice(data);
  channels_[c].note = note_table_[(4 * n) & 4095];
}

void ssSN76496::UpdateNoisePeriod() {
  const int rate = regs_[kNoiseControl] & 3;
  // 32, 64 or 128 cycles per shift, or twice tone 3's period.
  period_[3] = rate == 3 ? 2 * period_[2] : step_ << (5 + rate);
}

void ssSN76496::WriteNoiseControl(bool latch, int data) {
  if (!latch) regs_[kNoiseControl] = (regs_[kNoiseControl] & 0x3F0) | (data & 0x0F);
  UpdateNoisePeriod();
  // Other parts restart the noise on every write to this register; the NCR case was settled in
  // Write. The output bit is then taken again from the register so that the two agree.
  if (!ncr_style_) noise_reg_ = noise_.feedback_mask;
  output_[3] = noise_reg_ & 1;
  SendDevice(data);
  channels_[3].note = note_table_[(4 * regs_[kNoiseControl]) & 4095];
}

void ssSN76496::WriteAttenuation(int r, int data) {
  const int c = r / 2;
  // The program's volume is kept even for a muted channel. In software the mute is applied as a
  // zero gain in RenderPass, so unmuting restores the sound without another write.
  volume_[c] = volume_table_[data & 0x0F];
  regs_[r] = (regs_[r] & 0x3F0) | (data & 0x0F);
  int sent = data;
  if (device_) {
    if (mute_mask_.load() & (uint64_t(1) << c)) sent = full_attenuation(c);
    SendDevice(sent);
  }
  // Uses the byte as sent, so a channel muted on a real chip shows level 0 and key off.
  ShowLevel(c, sent & 0x0F);
}

void ssSN76496::ShowLevel(int channel, int attenuation) {
  ssChannelInfo& info = channels_[channel];
  const uint8_t level = level_table_[attenuation & 0x0F];
  info.SetLevel(level);
  if (level) {
    info.KeyOn();
  } else {
    info.KeyOff();
  }
}

void ssSN76496::WriteStereo(int data) {
  uint8_t mask = uint8_t(data);
  // Without per-channel stereo a side is all or nothing: 0x01 becomes 0x0F, everything left and
  // nothing right.
  if (variant_ != kSegaPsgGameGear) {
    if (mask & 0x0F) mask |= 0x0F;
    if (mask & 0xF0) mask |= 0xF0;
  }
  stereo_mask_ = mask;
  for (int c = 0; c < 4; ++c) {
    const bool left = (data >> c) & 1;
    const bool right = (data >> (c + 4)) & 1;
    // A channel switched off on both sides keeps its last pan position.
    if (left || right) chip_set_pan_bits(channels_[c], left, right);
    channels_[c].SetLevel(level_table_[regs_[2 * c + 1] & 0x0F]);
  }
}

void ssSN76496::SetMuteMask(uint64_t mask) {
  // Read before the base class takes the new mask, so that only newly muted channels get a byte:
  // going from 0x1 to 0x3 sends just 0xBF, for channel 1.
  const uint64_t before = mute_mask_.load();
  ssSoundChip::SetMuteMask(mask);
  if (!device_) return;
  for (int c = 0; c < 4; ++c) {
    const uint64_t bit = uint64_t(1) << c;
    if ((mask & bit) && !(before & bit)) SendDevice(full_attenuation(c));
  }
}

void ssSN76496::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  // A real chip sounds instead; the passes write every frame.
  if (device_) {
    std::fill(out, out + 2 * size_t(frames), 0);
    return;
  }
  // For example, 20000 frames run as passes of 8192, 8192 and 3616.
  while (frames > 0) {
    const unsigned n = std::min(frames, kMaxPassFrames);
    RenderPass(out, n);
    out += 2 * size_t(n);
    frames -= n;
  }
}

// Channel by channel over blocks of the pass: each generator runs with its
// state in locals and adds its products into the block's sums, which are
// clipped once all four are in. A silent channel (attenuation 15) only has
// its held count run down. The sums are unsigned and wrap as the per-sample
// sum did, so the order of the channels changes nothing.
void ssSN76496::RenderPass(int32_t* out, unsigned frames) {
  // Tops up the count for the whole pass, so the per-block subtraction below cannot take it to
  // zero. A count of 100 over 512 frames gains 512 x 65536, loses it again in two blocks and ends
  // at 100.
  for (int c = 0; c < 4; ++c)
    if (volume_[c] == 0) hold_silent(count_[c], frames);

  // Read once, so one mask holds for the whole pass. A muted channel has zero gain but its
  // generator still runs, so its phase is right when it is unmuted; a channel at attenuation 15 is
  // held instead.
  const uint64_t muted = mute_mask_.load();
  uint32_t gain[4];
  for (int c = 0; c < 4; ++c) gain[c] = (muted >> c) & 1 ? 0 : uint32_t(volume_[c]);
  uint8_t to_left = 0x0F, to_right = 0x0F;
  if (stereo_mask_ != 0xFF) {
    to_left = stereo_mask_ & 0x0F;
    to_right = stereo_mask_ >> 4;
  }
  // When both sides carry the same channels, one sum is built in left and copied to the right at
  // the end.
  const bool split = to_left != to_right;
  const bool white = (regs_[kNoiseControl] & 0x04) != 0;

  constexpr unsigned kBlock = 256;
  uint32_t left[kBlock], right[kBlock];
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min(kBlock, frames - done);
    std::fill(left, left + n, 0u);
    if (split) std::fill(right, right + n, 0u);
    for (int c = 0; c < 4; ++c) {
      if (volume_[c] == 0) {
        count_[c] -= int(n) * kUnitsPerSample;
        continue;
      }
      const uint32_t g = gain[c];
      const bool l = (to_left >> c) & 1, r = split && ((to_right >> c) & 1);
      // first is the one buffer a channel feeds, or the left one if it feeds both; null means it
      // is heard on neither side.
      uint32_t* const first = l ? left : r ? right : nullptr;
      uint32_t* const second = l && r ? right : nullptr;
      int count = count_[c], output = output_[c];
      const int period = period_[c];
      if (c < 3) {
        if (g == 0 || !first) {
          for (unsigned i = 0; i < n; ++i) integrate_tone(count, output, period);
        } else if (!second) {
          for (unsigned i = 0; i < n; ++i) first[i] += uint32_t(integrate_tone(count, output, period)) * g;
        } else {
          for (unsigned i = 0; i < n; ++i) {
            const uint32_t v = uint32_t(integrate_tone(count, output, period)) * g;
            first[i] += v;
            second[i] += v;
          }
        }
      } else {
        int reg = noise_reg_;
        const NoiseShape shape = noise_;
        for (unsigned i = 0; i < n; ++i) {
          const uint32_t v = uint32_t(integrate_noise(count, output, reg, period, white, shape)) * g;
          if (first) first[i] += v;
          if (second) second[i] += v;
        }
        noise_reg_ = reg;
      }
      count_[c] = count;
      output_[c] = output;
    }
    for (unsigned i = 0; i < n; ++i) {
      // One channel high for a whole sample adds 65536 x 10922. Three of them come out as 32766,
      // while four pass the cap and clip to 32767. Negation comes after the clip because the sums
      // are unsigned.
      int32_t lv = clip_sum(left[i]);
      int32_t rv = split ? clip_sum(right[i]) : lv;
      if (negate_output_) lv = -lv, rv = -rv;
      out[2 * i] = lv;
      out[2 * i + 1] = rv;
    }
    out += 2 * size_t(n);
    done += n;
  }
}
