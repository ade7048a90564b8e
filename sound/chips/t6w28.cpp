/*
 * Decodes the latch and data bytes of two ports into registers and mixes three tones and one noise
 * into interleaved 32-bit stereo. Write picks the register, hands the byte to the period, noise or
 * attenuation handler, then copies the result to the dump image; the handlers leave behind the
 * periods and volumes that Render reads. One generator per channel feeds both sides, set 1's
 * volumes scaling the left and set 0's the right. Init has to come first, because it sets the step
 * and the tables the handlers look up.
 */
#include "sound/chips/t6w28.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

using namespace sn76496;

namespace {
constexpr int kNoiseControl = 6;
constexpr int kRightSide = 0;  // set 0: right attenuations, noise control
constexpr int kLeftSide = 1;   // set 1: heard tone periods, left attenuations
}  // namespace

bool ssT6W28::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  name_ = "T6W28";
  rate_ = output_rate;
  step_ = update_step(rate_, clock);
  zero_period_1024_ = 1;

  for (int s = 0; s < 2; ++s) {
    // Odd registers are attenuations and start at 15, in line with the zero volumes below; the
    // periods and noise controls start at 0.
    for (int r = 0; r < 8; ++r) regs_[s][r] = (r & 1) ? 15 : 0;
    last_register_[s] = 0;
    for (int c = 0; c < 4; ++c) {
      volume_[s][c] = 0;
      output_[s][c] = 0;
      period_[s][c] = step_;
      count_[s][c] = step_;
    }
    for (int r = 1; r < 8; r += 2) image_[2 * (8 * s + r) + 1] = 15;
  }
  noise_reg_ = kNoise.feedback_mask;
  output_[kRightSide][3] = noise_reg_ & 1;

  build_volume_table(volume_table_);
  for (int c = 0; c < 3; ++c) chip_init_channel(channels_[c], "T6W28", c, "%s #%d");
  chip_init_channel_label(channels_[3], "T6W28 NOISE");
  build_note_table(note_table_, clock);
  build_level_table(level_table_);
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssT6W28::GetChannelInfo(int channel) {
  return channel >= 0 && channel < 4 ? &channels_[channel] : nullptr;
}

int ssT6W28::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, int(sizeof(image_)), dest, max_len, start);
}

void ssT6W28::StoreImage(int side, int r) {
  // Two bytes per register, high byte first: set 1's register 3 lands in bytes 22 and 23.
  const int pos = 2 * (8 * side + r);
  image_[pos] = uint8_t(regs_[side][r] >> 8);
  image_[pos + 1] = uint8_t(regs_[side][r]);
}

void ssT6W28::Write(int side, int data) {
  const int s = side & 1;
  const bool latch = (data & 0x80) != 0;
  int r = last_register_[s];
  if (latch) {
    // A byte with bit 7 set names the register in bits 4-6 and carries its low four bits; a byte
    // without it goes to the register last named on the same port. On port 1, 0x8E stores 14 in
    // tone 0's low bits, and 0x0F after it completes the period 254.
    r = (data >> 4) & 7;
    last_register_[s] = uint16_t(r);
    regs_[s][r] = uint16_t((regs_[s][r] & 0x3F0) | (data & 0x0F));
  }
  if (r == kNoiseControl) {
    WriteNoiseControl(s, latch, data);
  } else if (r & 1) {
    WriteAttenuation(s, r, data);
  } else {
    WriteTonePeriod(s, r, latch, data);
  }
  // Done last, because the handlers may still change the register.
  StoreImage(s, r);
}

void ssT6W28::WriteTonePeriod(int s, int r, bool latch, int data) {
  const int c = r / 2;
  if (!latch) regs_[s][r] = uint16_t((regs_[s][r] & 0x0F) | ((data & 0x3F) << 4));
  const int n = regs_[s][r];
  int period = (n == 0 && zero_period_1024_) ? 1024 * step_ : n * step_;
  if (period == 0) period = step_;
  period_[s][c] = period;
  // Noise rate 3 follows tone 2 of the same set, so the noise period has to be refreshed whenever
  // that tone changes. Set 0's tone 2 is not heard itself, but it sets the noise rate this way.
  if (r == 4 && (regs_[s][kNoiseControl] & 3) == 3) period_[s][3] = 2 * period_[s][2];
  if (s == kLeftSide) channels_[c].note = note_table_[(4 * n) & 4095];
}

void ssT6W28::WriteNoiseControl(int s, bool latch, int data) {
  if (!latch) regs_[s][kNoiseControl] = uint16_t((regs_[s][kNoiseControl] & 0x3F0) | (data & 0x0F));
  // Only set 0's noise control drives the noise generator.
  if (s != kRightSide) return;
  const int ctrl = regs_[kRightSide][kNoiseControl];
  const int rate = ctrl & 3;
  // Rates 0, 1 and 2 give periods of 32, 64 and 128 steps.
  period_[kRightSide][3] = rate == 3 ? 2 * period_[kRightSide][2] : step_ << (5 + rate);
  // A write here restarts the noise sequence, even when the value is unchanged.
  noise_reg_ = kNoise.feedback_mask;
  output_[kRightSide][3] = noise_reg_ & 1;
  channels_[3].note = note_table_[(4 * ctrl) & 4095];
}

void ssT6W28::WriteAttenuation(int s, int r, int data) {
  const int c = r / 2;
  volume_[s][c] = volume_table_[data & 0x0F];
  regs_[s][r] = uint16_t((regs_[s][r] & 0x3F0) | (data & 0x0F));
  ShowLevels(c, data & 0x0F);
}

void ssT6W28::ShowLevels(int channel, int attenuation) {
  ssChannelInfo& info = channels_[channel];
  const int r = 2 * channel + 1;
  const int a0 = regs_[kRightSide][r] & 0x0F;
  const int a1 = regs_[kLeftSide][r] & 0x0F;
  // Pan from the two attenuations: the less attenuated side wins.
  uint8_t pan;
  if (a0 == a1) {
    pan = 10;
  } else if (a1 == 0) {
    pan = 1;
  } else if (a0 == 0) {
    pan = 19;
  } else {
    // With 6 on the right and 3 on the left, 3 / 0.8 truncates to 3 and pan becomes 7, left of the
    // centre at 10. The clamp keeps pan within 1-19.
    const int m = std::clamp(int(std::trunc((a0 - a1) / 0.8)), -9, 9);
    pan = uint8_t(10 - m);
  }
  info.pan = pan;
  info.levels[0] = chip_clip_level(level_table_[a1]);
  info.levels[1] = chip_clip_level(level_table_[a0]);
  if (level_table_[attenuation & 0x0F]) {
    info.KeyOn();
  } else {
    info.KeyOff();
  }
}

void ssT6W28::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  while (frames > 0) {
    // RenderPass reads the volumes and the mute mask once, so they hold for a whole pass of at
    // most kMaxPassFrames frames.
    const unsigned n = std::min(frames, kMaxPassFrames);
    RenderPass(out, n);
    out += 2 * size_t(n);
    frames -= n;
  }
}

void ssT6W28::RenderPass(int32_t* out, unsigned frames) {
  for (int c = 0; c < 4; ++c) {
    // A channel is held only when it is silent on both sides, because its one audible generator
    // feeds both.
    if (volume_[0][c] != 0 || volume_[1][c] != 0) continue;
    hold_silent(count_[0][c], frames);
    hold_silent(count_[1][c], frames);
  }

  const uint64_t muted = GetMuteMask();
  int gain_left[4], gain_right[4];
  for (int c = 0; c < 4; ++c) {
    const bool off = (muted >> c) & 1;
    // A muted channel gets zero gain while its generator still runs, so it keeps its place in the
    // wave.
    gain_left[c] = off ? 0 : volume_[kLeftSide][c];
    gain_right[c] = off ? 0 : volume_[kRightSide][c];
  }
  const bool white = (regs_[kRightSide][kNoiseControl] & 0x04) != 0;
  int* noise_count = &count_[kRightSide][3];
  int* noise_out = &output_[kRightSide][3];
  const int noise_period = period_[kRightSide][3];

  for (unsigned i = 0; i < frames; ++i) {
    uint32_t left = 0, right = 0;
    for (int c = 0; c < 3; ++c) {
      // Set 0's tone generators run but are not heard.
      integrate_tone(count_[kRightSide][c], output_[kRightSide][c], period_[kRightSide][c]);
      const uint32_t high =
          uint32_t(integrate_tone(count_[kLeftSide][c], output_[kLeftSide][c], period_[kLeftSide][c]));
      left += high * uint32_t(gain_left[c]);
      right += high * uint32_t(gain_right[c]);
    }
    const uint32_t noise =
        uint32_t(integrate_noise(*noise_count, *noise_out, noise_reg_, noise_period, white, kNoise));
    left += noise * uint32_t(gain_left[3]);
    right += noise * uint32_t(gain_right[3]);
    out[2 * i] = clip_sum(left);
    out[2 * i + 1] = clip_sum(right);
  }
}
