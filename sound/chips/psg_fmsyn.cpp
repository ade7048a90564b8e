#include "sound/chips/psg_fmsyn.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sound/chips/chip_levels.h"

namespace {

constexpr double kFullScale = 5461.333333333333;  // one channel at 0 half-dB
constexpr uint32_t kToneBit = 1u << 26;
constexpr uint32_t kToneStepLimit = 1u << 24;  // faster tones count as tone off
constexpr uint64_t kEnvelopeEnd = 1ull << 30;  // two rows of 32 levels
constexpr uint64_t kEnvelopeSecondRow = 1ull << 29;

// Level curves: the AY-3-8910's 16 steps (each doubled) and the 32 steps of
// the other chip types.
constexpr std::array<uint8_t, 32> kCurveAY = {0,  0,  3,  3,  5,   5,   7,   7,   11,  11,  16,
                                              16, 22, 22, 32, 32,  43,  43,  67,  67,  98,  98,
                                              115, 115, 145, 145, 175, 175, 216, 216, 255, 255};
constexpr std::array<uint8_t, 32> kCurve32 = {0,  1,  1,  2,  2,  3,  3,   4,   5,   6,   7,
                                              9,  11, 13, 15, 18, 22, 26,  31,  37,  45,  53,
                                              63, 76, 90, 106, 127, 151, 180, 210, 235, 255};

struct Segment {
  int start, step;
};
constexpr Segment kLow{0, 0}, kUp{0, 1}, kDown{31, -1}, kHigh{31, 0};
// First and second row of each of the 16 envelope shapes.
constexpr Segment kShapes[16][2] = {
    {kDown, kLow}, {kDown, kLow}, {kDown, kLow}, {kDown, kLow},  // 0-3
    {kUp, kLow},   {kUp, kLow},   {kUp, kLow},   {kUp, kLow},    // 4-7
    {kDown, kDown}, {kDown, kLow}, {kDown, kUp}, {kDown, kHigh},  // 8-11
    {kUp, kUp},    {kUp, kHigh},  {kUp, kDown},  {kUp, kLow},    // 12-15
};

// 32 successive output bits of a 17-bit shift register per word, first bit
// in bit 31. Shared by every instance.
const std::array<uint32_t, 2048>& noise_table() {
  static const std::array<uint32_t, 2048> table = [] {
    std::array<uint32_t, 2048> t{};
    uint32_t state = 14321;
    for (auto& word : t) {
      uint32_t w = 0;
      for (int b = 31; b >= 0; --b) {
        uint32_t bit = state & 1;
        w |= bit << b;
        state = (state >> 1) | (((state ^ (state >> 2)) & 1) << 16);
      }
      word = w;
    }
    return t;
  }();
  return table;
}

uint32_t to_u32(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace

ssFmsynPsg::ssFmsynPsg(bool type_flag) : type_flag_(type_flag) {
  SetVolume(0);
  noise_table();
  Reset();
  enable_mask_ = 0x3F;
}

void ssFmsynPsg::Reset() {
  for (unsigned r = 0; r < 14; ++r) Write(r, 0);
  regs_[7] = 0xFF;
  regs_[14] = 0xFF;
  regs_[15] = 0xFF;
}

void ssFmsynPsg::SetClock(int clock, int rate) {
  if (rate <= 0) return;
  tone_base_ = to_u32(std::trunc(double(clock) * 4194304.0 / rate));
  envelope_base_ = to_u32(std::trunc(double(clock) * 1048576.0 / rate));
  noise_base_ = to_u32(std::trunc(double(clock) * 4096.0 / rate));
  for (int ch = 0; ch < 3; ++ch) UpdateToneStep(ch);
  UpdateEnvelopeStep();
  // Unlike a register 6 write, a clock change halves the noise step: the
  // noise runs at half its rate until register 6 is written again.
  unsigned n = regs_[6] & 0x1F;
  noise_step_ = (n ? noise_base_ / n : noise_base_) >> 1;
}

void ssFmsynPsg::UpdateToneStep(int ch) {
  unsigned p = (regs_[2 * ch + 1] & 0x0F) * 256u + regs_[2 * ch];
  tone_step_[ch] = p ? tone_base_ / p : tone_base_;
}

void ssFmsynPsg::UpdateEnvelopeStep() {
  unsigned e = regs_[12] * 256u + regs_[11];
  envelope_step_ = e ? envelope_base_ / e : uint32_t(std::min<uint64_t>(2ull * envelope_base_, 0xFFFFFFFFu));
}

void ssFmsynPsg::UpdateOutputLevel(int ch) {
  output_level_[ch] =
      (enable_mask_ & (1 << ch)) ? uint32_t(level_table_[(regs_[8 + ch] & 0x0F) * 2 + 1]) : 0;
}

void ssFmsynPsg::Write(unsigned reg, unsigned data) {
  if (reg >= 16) return;
  regs_[reg] = uint8_t(data);
  switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5:
      UpdateToneStep(int(reg / 2));
      break;
    case 6: {
      unsigned n = data & 0x1F;
      noise_step_ = n ? noise_base_ / n : noise_base_;
      break;
    }
    case 8: case 9: case 10:
      UpdateOutputLevel(int(reg - 8));
      break;
    case 11: case 12:
      UpdateEnvelopeStep();
      break;
    case 13:
      envelope_counter_ = 0;
      envelope_shape_ = envelope_table_[(data & 0x0F) * 2];
      break;
    default:
      break;
  }
}

void ssFmsynPsg::SetVolume(double half_db) {
  const double g = half_db_gain(half_db);
  const auto& curve = type_flag_ ? kCurve32 : kCurveAY;
  level_table_[0] = level_table_[1] = 0;
  for (int i = 2; i < 32; ++i)
    level_table_[i] = int32_t(std::trunc(curve[i] * kFullScale / 255.0 * g));
  BuildEnvelopeTable();
  for (int ch = 0; ch < 3; ++ch) UpdateOutputLevel(ch);
}

void ssFmsynPsg::BuildEnvelopeTable() {
  for (int k = 0; k < 32; ++k) {
    const Segment& s = kShapes[k / 2][k % 2];
    for (int j = 0; j < 32; ++j) envelope_table_[k][j] = level_table_[s.start + j * s.step];
  }
  envelope_shape_ = envelope_table_[(regs_[13] & 0x0F) * 2];
}

void ssFmsynPsg::SetChannelMask(uint64_t mute_mask) {
  enable_mask_ = int(~mute_mask) & 0x3F;
  for (int ch = 0; ch < 3; ++ch) UpdateOutputLevel(ch);
}

// Past the end of the second row, hold and one-shot shapes stay in their
// second row; the two-row triangles (10 and 14) start over.
uint32_t ssFmsynPsg::WrapEnvelope(uint64_t counter) const {
  if (counter >= kEnvelopeEnd) {
    if ((regs_[13] & 0x0B) != 0x0A) counter |= kEnvelopeSecondRow;
    counter &= kEnvelopeEnd - 1;
  }
  return uint32_t(counter);
}

template <bool kEnvelope, bool kNoise>
void ssFmsynPsg::MixLoop(int32_t* buffer, int frames) {
  const auto& noise = noise_table();
  const uint8_t mixer = regs_[7];
  int32_t tone_on[3], noise_on[3];
  bool use_env[3];
  for (int c = 0; c < 3; ++c) {
    tone_on[c] = !(mixer & (1 << c)) && tone_step_[c] <= kToneStepLimit;
    noise_on[c] = !(mixer & (8 << c));
    use_env[c] = UsesEnvelope(c);
  }
  int32_t level[3] = {int32_t(output_level_[0]), int32_t(output_level_[1]),
                      int32_t(output_level_[2])};
  uint32_t tc[3] = {tone_counter_[0], tone_counter_[1], tone_counter_[2]};
  const uint32_t ts[3] = {tone_step_[0], tone_step_[1], tone_step_[2]};
  uint32_t nc = noise_counter_;
  uint32_t ec = envelope_counter_;

  for (int i = 0; i < frames; ++i) {
    int32_t sum = 0;
    for (int sub = 0; sub < 4; ++sub) {
      if constexpr (kEnvelope) {
        int32_t env = envelope_shape_[ec >> 24];
        ec = WrapEnvelope(uint64_t(ec) + envelope_step_);
        for (int c = 0; c < 3; ++c)
          if (use_env[c]) level[c] = env;
      }
      int32_t nbit = 0;
      if constexpr (kEnvelope || kNoise) {
        nbit = int32_t((noise[nc >> 22] >> ((nc >> 17) & 31)) & 1);
        nc += noise_step_;
      }
      for (int c = 0; c < 3; ++c) {
        // The channel is high while its tone is high or its noise bit is
        // set; with neither source enabled it stays low (-level).
        int32_t bit = int32_t((tc[c] & kToneBit) != 0);
        int32_t x = ((bit & tone_on[c]) | (noise_on[c] & nbit)) - 1;
        sum += (level[c] + x) ^ x;
        tc[c] += ts[c];
      }
    }
    sum /= 4;
    buffer[2 * i] += sum;
    buffer[2 * i + 1] += sum;
  }

  for (int c = 0; c < 3; ++c) tone_counter_[c] = tc[c];
  noise_counter_ = nc;
  if constexpr (kEnvelope) {
    envelope_counter_ = ec;
  } else {
    // No channel listens to the envelope: move it on in one step.
    uint64_t e = (uint64_t(ec) >> 8) + uint64_t(envelope_step_ >> 6) * uint64_t(frames);
    if (e >= (1ull << 22)) {
      if ((regs_[13] & 0x0B) != 0x0A) e |= 1ull << 21;
      e &= (1ull << 22) - 1;
    }
    envelope_counter_ = uint32_t(e << 8);
  }
}

void ssFmsynPsg::Mix(int32_t* buffer, int frames) {
  if (frames <= 0) return;
  if (((regs_[8] | regs_[9] | regs_[10]) & 0x1F) == 0 && (~regs_[7] & 0x3F) == 0) return;
  const bool envelope = UsesEnvelope(0) || UsesEnvelope(1) || UsesEnvelope(2);
  const bool noise = (~regs_[7] & 0x38) != 0;
  if (envelope)
    MixLoop<true, true>(buffer, frames);
  else if (noise)
    MixLoop<false, true>(buffer, frames);
  else
    MixLoop<false, false>(buffer, frames);
}
