#include "sound/chips/psg_fmsyn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "sound/chips/chip_levels.h"

namespace {

constexpr double kFullScale = 5461.333333333333;  // one channel at 0 half-dB
constexpr uint32_t kToneBit = 1u << 26;
constexpr uint32_t kToneStepLimit = 1u << 24;  // faster tones count as tone off
constexpr uint64_t kEnvelopeEnd = 1ull << 30;  // two rows of 32 levels
constexpr uint64_t kEnvelopeSecondRow = 1ull << 29;
constexpr uint64_t kEnvelopeEntry = 1ull << 24;  // counter units of one level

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

// The noise table as one byte per bit: bit (counter >> 17) of the stream is
// bit ((counter >> 17) AND 31) of word (counter >> 22).
const std::array<uint8_t, 32768>& noise_bits() {
  static const std::array<uint8_t, 32768> bits = [] {
    std::array<uint8_t, 32768> b{};
    const auto& words = noise_table();
    for (size_t p = 0; p < b.size(); ++p) b[p] = uint8_t((words[p >> 5] >> (p & 31)) & 1);
    return b;
  }();
  return bits;
}

uint32_t to_u32(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace

ssFmsynPsg::ssFmsynPsg(bool type_flag) : type_flag_(type_flag) {
  SetVolume(0);
  noise_bits();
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

namespace {

// Four 32-bit lanes (SSE2 on x86-64). The mix works on groups of four
// frames, lane i holding frame i of the group.
typedef int32_t v4i __attribute__((vector_size(16)));
typedef uint32_t v4u __attribute__((vector_size(16)));

inline v4i load4(const int32_t* p) {
  v4i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(int32_t* p, v4i v) { std::memcpy(p, &v, sizeof v); }
inline v4i splat(int32_t x) { return v4i{x, x, x, x}; }
inline v4u splat(uint32_t x) { return v4u{x, x, x, x}; }

// Transposes four frames of four sub-samples (m[i] = frame i) into four
// sub-samples of four frames (m[s] = sub-sample s of each frame).
inline void transpose(v4i m[4]) {
  const v4i a = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
  const v4i b = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
  const v4i c = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
  const v4i d = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
  m[0] = __builtin_shufflevector(a, c, 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(a, c, 2, 3, 6, 7);
  m[2] = __builtin_shufflevector(b, d, 0, 1, 4, 5);
  m[3] = __builtin_shufflevector(b, d, 2, 3, 6, 7);
}

// Frames per block of the per-sub-sample noise and envelope lists.
constexpr int kBlock = 64;
// Entries a run fill may write past the end of its list.
constexpr int kFillSlack = 16;

typedef uint8_t v16u8 __attribute__((vector_size(16)));

// The first n entries from out on take v; whole vectors are written, up
// to kFillSlack entries more (n is at least 1).
inline void fill_bytes(uint8_t* out, int n, const v16u8& v) {
  std::memcpy(out, &v, sizeof v);
  for (int j = 16; j < n; j += 16) std::memcpy(out + j, &v, sizeof v);
}
inline void fill_words(int32_t* out, int n, int32_t v) {
  const v4i x = splat(v);
  store4(out, x);
  store4(out + 4, x);
  for (int j = 8; j < n; j += 8) {
    store4(out + j, x);
    store4(out + j + 4, x);
  }
}

// A counter that gains `step` (at most `width`) per sub-sample moves
// through entries of `width` units, one entry per run of sub-samples. A run
// that has just reached an entry leaves the counter less than one step
// inside it, so the next run holds the most sub-samples an entry can (at
// `longest`) or one fewer: the runs and the offsets into their entries
// follow by one comparison each, with no division and without the counter
// itself.
struct EntryRuns {
  uint64_t step, width, longest, span;  // span: the sub-samples of a shorter run, in units
  EntryRuns(uint64_t step_, uint64_t width_)
      : step(step_), width(width_), longest((width_ + step_ - 1) / step_), span((longest - 1) * step_) {}
  // The run from `offset` units into an entry; `offset` becomes the next
  // entry's.
  uint64_t first(uint64_t& offset) const {
    const uint64_t run = (width - offset + step - 1) / step;
    offset = offset + run * step - width;
    return run;
  }
  // Without a branch: which of the two lengths comes is data.
  uint64_t next(uint64_t& offset) const {
    const uint64_t shorter = offset + span >= width;
    offset = offset + span + (step & (shorter - 1)) - width;
    return longest - shorter;
  }
};

// A noise bit per sub-sample, 0 or 1 (sub-sample s of frame i at byte
// 4i + s), for n frames; advances the counter. Bit (counter >> 17) of the
// stream holds for a run of sub-samples: for a slow noise (runs of four or
// more) each run is filled at once, a fast one is read per sub-sample.
constexpr uint32_t kNoiseBitWidth = 1u << 17;
constexpr uint32_t kNoiseBits = 32768;
void list_noise(uint8_t* out, int n, uint32_t& counter, uint32_t step) {
  static constexpr v16u8 kBitFill[2] = {v16u8{}, v16u8{} + 1};
  const uint8_t* bits = noise_bits().data();
  const uint32_t nc = counter;
  const int subs = 4 * n;
  counter = nc + uint32_t(subs) * step;
  if (step == 0) {
    fill_bytes(out, subs, kBitFill[bits[nc >> 17]]);
  } else if (step <= kNoiseBitWidth / 4) {
    const EntryRuns runs(step, kNoiseBitWidth);
    uint32_t bit = nc >> 17;
    uint64_t offset = nc & (kNoiseBitWidth - 1);
    uint64_t run = runs.first(offset);
    for (int k = 0; k < subs;) {
      fill_bytes(out + k, std::min(int(run), subs - k), kBitFill[bits[bit]]);
      k += int(run);
      bit = (bit + 1) & (kNoiseBits - 1);
      run = runs.next(offset);
    }
  } else {
    uint32_t c = nc;
    for (int i = 0; i < n; ++i) {
      const uint32_t b0 = bits[c >> 17], b1 = bits[(c + step) >> 17];
      const uint32_t b2 = bits[(c + 2 * step) >> 17], b3 = bits[(c + 3 * step) >> 17];
      const uint32_t word = b0 | b1 << 8 | b2 << 16 | b3 << 24;
      std::memcpy(out + 4 * i, &word, sizeof word);
      c += 4 * step;
    }
  }
}

}  // namespace

// Minus the envelope level of each sub-sample; advances the counter. A level
// holds while the counter's bits 24-29 stay, so each is listed for its whole
// run of sub-samples at once. Past the end of the second row, hold and
// one-shot shapes stay in their second row; the two-row triangles (10 and
// 14) start over.
void ssFmsynPsg::ListEnvelope(int32_t* out, int subs, uint32_t& counter) const {
  const uint64_t step = envelope_step_;
  const uint64_t second_row = (regs_[13] & 0x0B) != 0x0A ? kEnvelopeSecondRow : 0;
  uint64_t ec = counter;
  if (step == 0 || step > kEnvelopeEntry) {
    // A standing envelope, or one that passes an entry each sub-sample.
    for (int k = 0; k < subs;) {
      const uint64_t entry = ec >> 24;
      const int32_t minus_level = -envelope_shape_[entry];
      const uint64_t to_next = ((entry + 1) << 24) - ec;
      const uint64_t run = step ? (to_next + step - 1) / step : uint64_t(subs);
      const int r = int(std::min<uint64_t>(run, uint64_t(subs - k)));
      std::fill(out + k, out + k + r, minus_level);
      k += r;
      ec += uint64_t(r) * step;
      if (ec >= kEnvelopeEnd) ec = (ec | second_row) & (kEnvelopeEnd - 1);
    }
    counter = uint32_t(ec);
    return;
  }
  const EntryRuns runs(step, kEnvelopeEntry);
  uint64_t entry = ec >> 24;
  uint64_t start = ec & (kEnvelopeEntry - 1);  // offset into the entry at the run's start
  uint64_t offset = start;
  uint64_t run = runs.first(offset);
  for (int k = 0;;) {
    const int left = subs - k;
    const int32_t minus_level = -envelope_shape_[entry];
    if (run >= uint64_t(left)) {
      fill_words(out + k, left, minus_level);
      ec = (entry << 24) + start + uint64_t(left) * step;
      if (ec >= kEnvelopeEnd) ec = (ec | second_row) & (kEnvelopeEnd - 1);
      break;
    }
    fill_words(out + k, int(run), minus_level);
    k += int(run);
    // Past entry 63 the counter wraps into the second row or to the start.
    entry = entry + 1 < 64 ? entry + 1 : (second_row ? 32 : 0);
    start = offset;
    run = runs.next(offset);
  }
  counter = uint32_t(ec);
}

namespace {

// One channel's lanes for a call: the tone counters of the group's four
// frames, their offsets at each sub-sample and their step per group, all
// shifted left by 5 so that the tone bit (26) is the sign bit, and twice the
// channel's fixed level.
struct ChannelLanes {
  v4u tone;
  v4u sub_offset[4];
  v4u group_step;
  v4i twice_level;
};

// A channel's sub-sample term is +level while the tone or the enabled noise
// is high and -level while both are low (a channel with neither source stays
// at -level). That is -level + (high AND 2 * level), so the call's -level
// terms are summed once per group (the caller's base) and this returns the
// sum of the four (high AND 2 * level) terms of a group. high is all ones
// while high; the level is the fixed one or, for a channel on the envelope,
// the envelope level of each sub-sample (twice_env).
template <bool kTone, bool kNoise, bool kEnv>
inline v4i channel_terms(ChannelLanes& ch, const v4i noise_high[4], const v4i twice_env[4]) {
  v4i sum = splat(0);
  if constexpr (kTone || kNoise) {
    for (int s = 0; s < 4; ++s) {
      v4i high = splat(0);
      if constexpr (kTone) high = v4i(ch.tone + ch.sub_offset[s]) >> 31;
      if constexpr (kNoise) high |= noise_high[s];
      sum += high & (kEnv ? twice_env[s] : ch.twice_level);
    }
  }
  if constexpr (kTone) ch.tone += ch.group_step;
  return sum;
}

// Channel modes: bit 0 tone enabled, bit 1 noise enabled, bit 2 envelope.
inline v4i channel_group(int mode, ChannelLanes& ch, const v4i noise_high[4],
                         const v4i twice_env[4]) {
  switch (mode) {
    case 0: return channel_terms<false, false, false>(ch, noise_high, twice_env);
    case 1: return channel_terms<true, false, false>(ch, noise_high, twice_env);
    case 2: return channel_terms<false, true, false>(ch, noise_high, twice_env);
    case 3: return channel_terms<true, true, false>(ch, noise_high, twice_env);
    case 4: return channel_terms<false, false, true>(ch, noise_high, twice_env);
    case 5: return channel_terms<true, false, true>(ch, noise_high, twice_env);
    case 6: return channel_terms<false, true, true>(ch, noise_high, twice_env);
    default: return channel_terms<true, true, true>(ch, noise_high, twice_env);
  }
}

}  // namespace

// kEnvelope: some channel plays the envelope (the noise counter advances as
// well); kNoise: some channel has its noise enabled; kAdd: the output is
// added to the buffer rather than stored. What only a register write changes
// (each channel's mode, steps and level) is set up once per call; the groups
// of four frames then run without a data-dependent branch.
template <bool kEnvelope, bool kNoise, bool kAdd>
void ssFmsynPsg::MixLoop(int32_t* buffer, int frames) {
  const uint8_t mixer = regs_[7];
  ChannelLanes lanes[3];
  int mode[3];
  int32_t fixed_base = 0;  // four sub-samples of -level of every channel off the envelope
  int envelope_channels = 0;
  for (int c = 0; c < 3; ++c) {
    const bool tone_on = !(mixer & (1 << c)) && tone_step_[c] <= kToneStepLimit;
    const bool noise_on = !(mixer & (8 << c));
    const bool on_envelope = kEnvelope && UsesEnvelope(c);
    mode[c] = int(tone_on) | int(noise_on) << 1 | int(on_envelope) << 2;
    const uint32_t ts = tone_step_[c] << 5, tc = tone_counter_[c] << 5;
    lanes[c].tone = v4u{tc, tc + 4 * ts, tc + 8 * ts, tc + 12 * ts};
    for (int s = 0; s < 4; ++s) lanes[c].sub_offset[s] = splat(uint32_t(s) * ts);
    lanes[c].group_step = splat(16 * ts);
    lanes[c].twice_level = splat(int32_t(2 * output_level_[c]));
    if (on_envelope)
      ++envelope_channels;
    else
      fixed_base -= 4 * int32_t(output_level_[c]);
  }

  alignas(16) uint8_t noise_list[kBlock * 4 + kFillSlack] = {};
  alignas(16) int32_t env_list[kBlock * 4 + kFillSlack] = {};
  uint32_t nc = noise_counter_, ec = envelope_counter_;
  for (int done = 0; done < frames; done += kBlock) {
    const int n = std::min(kBlock, frames - done);
    if constexpr (kNoise) list_noise(noise_list, n, nc, noise_step_);
    if constexpr (kEnvelope) ListEnvelope(env_list, 4 * n, ec);
    for (int g = 0; 4 * g < n; ++g) {
      v4i noise_high[4] = {}, twice_env[4] = {};
      v4i base = splat(fixed_base);
      if constexpr (kNoise) {
        v4i noise;
        std::memcpy(&noise, noise_list + 16 * g, sizeof noise);
        for (int s = 0; s < 4; ++s) noise_high[s] = (noise << (31 - 8 * s)) >> 31;
      }
      if constexpr (kEnvelope) {
        v4i minus_env[4];
        for (int i = 0; i < 4; ++i) minus_env[i] = load4(env_list + 16 * g + 4 * i);
        transpose(minus_env);
        const v4i env_sum = minus_env[0] + minus_env[1] + minus_env[2] + minus_env[3];
        for (int c = 0; c < envelope_channels; ++c) base += env_sum;
        for (int s = 0; s < 4; ++s) twice_env[s] = -(minus_env[s] + minus_env[s]);
      }
      const v4i sum = base + channel_group(mode[0], lanes[0], noise_high, twice_env) +
                      channel_group(mode[1], lanes[1], noise_high, twice_env) +
                      channel_group(mode[2], lanes[2], noise_high, twice_env);
      // The twelve terms over 4, truncated toward zero, to both words.
      const v4i q = (sum + ((sum >> 31) & 3)) >> 2;
      int32_t* out = buffer + 2 * (done + 4 * g);
      if (n - 4 * g >= 4) {
        const v4i lo = __builtin_shufflevector(q, q, 0, 0, 1, 1);
        const v4i hi = __builtin_shufflevector(q, q, 2, 2, 3, 3);
        store4(out, kAdd ? load4(out) + lo : lo);
        store4(out + 4, kAdd ? load4(out + 4) + hi : hi);
      } else {
        for (int i = 0; i < n - 4 * g; ++i) {
          out[2 * i] = kAdd ? out[2 * i] + q[i] : q[i];
          out[2 * i + 1] = kAdd ? out[2 * i + 1] + q[i] : q[i];
        }
      }
    }
  }

  const uint32_t subs = 4 * uint32_t(frames);
  for (int c = 0; c < 3; ++c) tone_counter_[c] += subs * tone_step_[c];
  if constexpr (kEnvelope && !kNoise) nc += subs * noise_step_;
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

template <bool kAdd>
void ssFmsynPsg::Output(int32_t* buffer, int frames) {
  if (frames <= 0) return;
  if (((regs_[8] | regs_[9] | regs_[10]) & 0x1F) == 0 && (~regs_[7] & 0x3F) == 0) {
    if constexpr (!kAdd) std::fill(buffer, buffer + 2 * size_t(frames), 0);
    return;
  }
  const bool envelope = UsesEnvelope(0) || UsesEnvelope(1) || UsesEnvelope(2);
  const bool noise = (~regs_[7] & 0x38) != 0;
  if (envelope && noise)
    MixLoop<true, true, kAdd>(buffer, frames);
  else if (envelope)
    MixLoop<true, false, kAdd>(buffer, frames);
  else if (noise)
    MixLoop<false, true, kAdd>(buffer, frames);
  else
    MixLoop<false, false, kAdd>(buffer, frames);
}

void ssFmsynPsg::Mix(int32_t* buffer, int frames) { Output<true>(buffer, frames); }
void ssFmsynPsg::Render(int32_t* buffer, int frames) { Output<false>(buffer, frames); }
