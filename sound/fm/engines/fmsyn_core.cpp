/*
 * Synthesizes four-operator FM voices, together with the lookup tables, envelopes and chip timers
 * they need. Slot setters store register values and mark the slot changed, and ApplyParameters
 * later turns them into phase steps, rates and levels. For each sample a Slot steps its envelope,
 * advances its phase and adds the sine's log value to its attenuation, and one table turns the sum
 * into a signed level. Voice4 chains four slots by algorithm, one slot's output shifting another's
 * phase. Slots and voices read the clock ratio and LFO state through a shared ChipParams, so
 * SetChip must come before keying or rendering.
 */
#include "sound/fm/engines/fmsyn_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace FM {

// These tables are shared by all chips and filled once by BuildTables. Rendering reads them
// without a lock, so they must stay unchanged afterwards.
int32_t cltable[kLogTableSize];
uint32_t sinetable[kSineSize];
int32_t kftable[64];
int32_t pmtable[2][8][kLfoEntries];
int32_t amtable[2][4][kLfoEntries];

namespace {

// ---- constant tables ------------------------------------------------------

using RateRow = std::array<int8_t, 8>;

// Level increment per envelope step: row = rate 0-63, column = step counter
// mod 8. Rates 8-47 repeat four patterns; rates 48-59 double the increment
// every four rates; 60-63 are the fastest.
constexpr std::array<RateRow, 64> kEGStep = [] {
  std::array<RateRow, 64> t{};
  constexpr RateRow patterns[4] = {{1, 0, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 0},
                                   {1, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}};
  for (int r = 0; r < 64; ++r) {
    RateRow row{};
    if (r < 2) {
      row = {0, 0, 0, 0, 0, 0, 0, 0};
    } else if (r < 6) {
      row = {1, 1, 1, 1, 1, 1, 1, 1};
    } else if (r < 8) {
      row = {1, 1, 1, 0, 1, 1, 1, 0};
    } else if (r < 48) {
      row = patterns[r & 3];
    } else if (r < 60) {
      // Example: rate 53 gives b = 1 << (5 / 4) = 2 and d = 4, and since 53 & 3 is 1 the row is 4,
      // 2, 2, 2, 4, 2, 2, 2.
      const int8_t b = int8_t(1 << ((r - 48) / 4)), d = int8_t(2 * b);
      switch (r & 3) {
        case 0: row = {b, b, b, b, b, b, b, b}; break;
        case 1: row = {d, b, b, b, d, b, b, b}; break;
        case 2: row = {d, b, d, b, d, b, d, b}; break;
        default: row = {d, d, d, b, d, d, d, b}; break;
      }
    } else {
      row = {16, 16, 16, 16, 16, 16, 16, 16};
    }
    t[size_t(r)] = row;
  }
  return t;
}();

// Attack: the level falls by 1 + level >> shift where the step table holds a
// non-zero increment (shift 4 - log2(increment)); -1 means no change.
constexpr std::array<RateRow, 64> kAttackShift = [] {
  std::array<RateRow, 64> t{};
  for (size_t r = 0; r < 64; ++r)
    for (size_t i = 0; i < 8; ++i) {
      const int v = kEGStep[r][i];
      int s = -1;
      if (v) {
        // Halving the increment down to 1 counts its log2: 1 gives shift 4, 2 gives 3 and 16 gives
        // 0. At shift 0 the attack finishes in a single step.
        s = 4;
        for (int x = v; x > 1; x >>= 1) --s;
      }
      t[r][i] = int8_t(s);
    }
  return t;
}();

// Envelope steps per countdown, by rate / 4.
constexpr int kEGSpeed[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2047, 2047, 2047,
                              2047, 2047};
// One envelope step is due every 2047 x 3 x 128 countdown units.
constexpr int kEGCountdown = 2047 * 3 * 128;

// Detune DT1: row = detune 0-7, column = block/note code 0-31 (rows 5-7 are
// the negatives of rows 1-3).
constexpr std::array<std::array<int8_t, 32>, 8> kDetune = [] {
  constexpr int8_t rows[3][32] = {
      {0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4,
       4, 6, 6, 6, 8, 8, 8, 10, 10, 12, 12, 14, 16, 16, 16, 16},
      {2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10,
       10, 12, 12, 14, 16, 16, 18, 20, 22, 24, 26, 28, 32, 32, 32, 32},
      {4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 12, 12, 14,
       16, 16, 18, 20, 22, 24, 26, 28, 32, 34, 38, 40, 44, 44, 44, 44}};
  std::array<std::array<int8_t, 32>, 8> t{};
  for (int i = 0; i < 32; ++i)
    for (int r = 0; r < 3; ++r) {
      // Rows 0 and 4 are not written and stay zero, so both mean no detune.
      t[size_t(r + 1)][size_t(i)] = rows[r][i];
      t[size_t(r + 5)][size_t(i)] = int8_t(-rows[r][i]);
    }
  return t;
}();

// Block/note code of an F-number's bits 7-13 (OPN family).
constexpr std::array<uint8_t, 128> kNoteTable = [] {
  // Indexed by the top four F-number bits; the block adds 4 per octave. For i = 42 the block is 2
  // and n[10] is 3, giving code 11.
  constexpr uint8_t n[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
  std::array<uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) t[size_t(i)] = uint8_t((i >> 4) * 4 + n[i & 15]);
  return t;
}();

// Second detune DT2 factors.
constexpr float kDt2[4] = {1.0f, 1.414f, 1.581f, 1.732f};

// Inputs and outputs of operators 2-4 in the voice's connection buffer, per
// algorithm: in1, out1, in2, out2, in3, out3.
constexpr uint8_t kConnection[8][6] = {
    {0, 1, 1, 2, 2, 3}, {1, 0, 0, 1, 1, 2}, {1, 1, 1, 0, 0, 2}, {0, 1, 2, 1, 1, 2},
    {0, 1, 2, 2, 2, 1}, {0, 1, 0, 1, 0, 1}, {0, 1, 2, 1, 2, 1}, {1, 0, 1, 0, 1, 0}};

// OPM key code note (KC bits 0-3) to the pitch base of octave 0.
constexpr int32_t kKeyCodeBase[16] = {5197, 5506, 5833, 6180, 6180, 6547, 6937, 7349,
                                      7349, 7786, 8249, 8740, 8740, 9259, 9810, 10394};

void BuildTablesOnce() {
  // Log-to-linear: 2^(13 - k / 256) in steps of 1/512 octave with the sign
  // in bit 0; every 512 entries halve the level.
  for (int k = 0; k < 256; ++k) {
    // Levels are rounded to multiples of 4. Each even entry is positive and the odd one after it
    // is its negative, so bit 0 of a log index carries the sign through the lookup.
    const int v = (int(std::floor(std::pow(2.0, 13.0 - k / 256.0))) + 2) & ~3;
    cltable[2 * k] = v;
    cltable[2 * k + 1] = -v;
  }
  // Division truncates toward zero for both signs, so each pair stays symmetric: 8192 and -8192
  // become 4096 and -4096 at entries 512 and 513.
  for (int i = 512; i < kLogTableSize; ++i) cltable[i] = cltable[i - 512] / 2;

  // Sine as a log index, the sign in bit 0.
  for (int i = 0; i < kSineSize / 2; ++i) {
    // Sampling at odd half steps avoids the zero crossing, where the logarithm would be infinite.
    const double s = std::sin((2 * i + 1) * std::numbers::pi / kSineSize);
    // The final + 1 keeps the index at 1 or more, so even the sine's peak reads slightly below the
    // top entry of cltable.
    const int q = int(std::floor(-256.0 * std::log2(s) + 0.5)) + 1;
    sinetable[i] = uint32_t(2 * q);
    sinetable[kSineSize / 2 + i] = uint32_t(2 * q + 1);
  }

  for (int i = 0; i < 64; ++i) kftable[i] = int32_t(65536.0 * std::pow(2.0, i / 768.0));

  // LFO pitch and amplitude depths of the two families.
  constexpr double depth[2][8] = {
      {0, 1 / 360.0, 2 / 360.0, 3 / 360.0, 4 / 360.0, 6 / 360.0, 12 / 360.0, 24 / 360.0},
      {0, 1 / 480.0, 2 / 480.0, 4 / 480.0, 10 / 480.0, 20 / 480.0, 80 / 480.0, 140 / 480.0}};
  // A shift of 31 marks the setting without tremolo, which the loop below turns into zeros.
  constexpr int amshift[2][4] = {{31, 6, 4, 3}, {31, 2, 1, 0}};
  for (int type = 0; type < 2; ++type) {
    for (int d = 0; d < 8; ++d)
      for (int j = 0; j < kLfoEntries; ++j) {
        // The entries are pitch ratios minus one in 16.16. The deepest setting of type 0 peaks at
        // 0.6 x 24 / 360 = 0.04, or about 2621.
        const double w = 0.6 * depth[type][d] * std::sin(2 * j * std::numbers::pi / kLfoEntries);
        pmtable[type][d][j] = int32_t((w + 1 - 1) * 65536);
      }
    for (int a = 0; a < 4; ++a)
      for (int j = 0; j < kLfoEntries; ++j)
        amtable[type][a][j] = amshift[type][a] < 31 ? ((4 * j) >> amshift[type][a]) * 8 : 0;
  }
}

}  // namespace

// Called from the constructors of ChipParams, Slot and Voice4, so whichever object is built first
// fills the tables. The once flag makes this sound across threads and cheap when repeated.
void BuildTables() {
  static std::once_flag once;
  std::call_once(once, BuildTablesOnce);
}

// Returns a linear gain with 16384 as unity. The cap of 20 half decibels gives 51810, and -192 or
// lower gives 0.
int VolumeFromHalfDb(int half_db) {
  half_db = std::min(half_db, 20);
  return half_db > -192 ? int(16384.0 * std::pow(10.0, half_db / 40.0)) : 0;
}

// ---- ChipParams -------------------------------------------------------------

ChipParams::ChipParams() { BuildTables(); }

// An exact ratio of zero or less is replaced by the fixed-point one. Slots hold phase and envelope
// steps worked out from the old ratio until they are marked changed and ApplyParameters runs
// again.
void ChipParams::SetRatio(uint32_t ratio, double exact) {
  if (exact <= 0) exact = double(ratio) / (1 << kRatioBits);
  if (ratio_ == ratio && exact_ == exact) return;
  ratio_ = ratio;
  exact_ = exact;
  const double scale = exact * double(1 << (kRatioBits + kMulExtraBits));
  for (int dt2 = 0; dt2 < 4; ++dt2)
    for (int mul = 0; mul < 16; ++mul) {
      const double m = mul ? 2.0 * mul : 1.0;  // MUL 0 is one half
      // Converting a double beyond the uint32_t range is undefined, so the product is limited
      // first. The multiples are stored doubled, which lets the half multiple be 1.
      multable_[dt2][mul] = uint32_t(std::min(m * double(kDt2[dt2]) * scale, 4294967295.0));
    }
}

// ---- Slot -------------------------------------------------------------------

Slot::Slot() { BuildTables(); }

void Slot::Reset() {
  tl_ = tl_latch_ = 127;
  eg_level_ = eg_level_on_next_phase_ = 955;
  UpdateEnvelopeOutput();
  eg_rate_ = 0;
  // A slot may be reset before it has a chip; its envelope countdown then stands still until a
  // later rate change.
  eg_count_diff_ = chip_ ? int(chip_->GetRatio()) : 0;
  eg_phase_ = kOff;
  eg_count_ = 0;
  eg_curve_count_ = 0;
  pg_count_ = 0;
  out_ = out2_ = 0;
  param_changed_ = true;
}

// Takes an 11-bit F-number with the block in bits 11-13. For f = 0x2269 the pitch is 617 << 4 =
// 9872 and the note code is 16, which drives detune and key scaling.
void Slot::SetFrequency(uint32_t f) {
  dp_ = (f & 0x7FF) << ((f >> 11) & 7);
  bn_ = kNoteTable[(f >> 7) & 127];
  param_changed_ = true;
}

// The mask keeps the note code inside the 32 columns of the detune table.
void Slot::SetKeyCodeValues(uint32_t dp, uint32_t bn) {
  dp_ = dp;
  bn_ = bn & 31;
  param_changed_ = true;
}

void Slot::SetTL(uint32_t tl, bool csm) {
  tl_latch_ = tl & 0x7F;
  // While CSM runs, a new level waits for the next key-on.
  if (!csm) tl_ = tl_latch_;
  param_changed_ = true;
}

// A register rate of 0 stays 0 whatever the key scaling, so the envelope holds its level. Release
// does not come through here and does get the scaling added to 0.
uint32_t Slot::RateFor(uint32_t value) const {
  return value ? std::min<uint32_t>(value + ksr_, 63) : 0;
}

// The rate must be 0-63, since it also indexes the step tables. Every four rates double the
// countdown speed until it levels off at 2047; rate 40, for instance, counts 1024 times the chip
// ratio.
void Slot::SetEGRate(uint32_t rate) {
  eg_rate_ = int(rate);
  eg_count_diff_ = kEGSpeed[rate / 4] * int(chip_->GetRatio());
}

// Recomputes what the render path uses from the stored registers, and returns at once if nothing
// changed. Setters merely raise the flag, so several writes between samples cost one update.
void Slot::ApplyParameters() {
  if (!param_changed_) return;
  param_changed_ = false;

  // Phase step: detuned pitch times the multiple; a negative detuned pitch
  // wraps to the top of the 18-bit range.
  const int32_t detuned = int32_t(dp_) + kDetune[detune_ / 32][bn_];
  const uint32_t base = detuned < 0 ? 0x3FF80u : uint32_t(detuned);
  pg_diff_ = uint32_t((uint64_t(base) * chip_->GetMulValue(detune2_, multiple_)) >> kMulExtraBits);
  pg_diff_lfo_ = pg_diff_ >> 11;

  // Key scaling passes more of the note code as ks_ grows: code 20 with ks_ = 1 adds 20 >> 2 = 5
  // to the rates. It has to be set before the switch below, which uses it.
  ksr_ = bn_ >> (3 - ks_);
  tl_out_ = mute_ ? 1023 : int(tl_) * 8;

  // The running phase takes its new rate at once without moving the level. In decay the target
  // level follows a changed sustain level too.
  switch (eg_phase_) {
    case kAttack: SetEGRate(RateFor(ar_)); break;
    case kDecay:
      SetEGRate(RateFor(dr_));
      eg_level_on_next_phase_ = int(sl_) * 8;
      break;
    case kSustain: SetEGRate(RateFor(sr_)); break;
    case kRelease: SetEGRate(std::min<uint32_t>(rr_ + ksr_, 63)); break;
    default: break;
  }

  ams_ = amtable[type_][amon_ ? (ms_ >> 4) & 3 : 0];
  UpdateEnvelopeOutput();
}

// Outputs are attenuation scaled by 8 to match the log index, which also keeps bit 0 free for the
// sine's sign. An inverted SSG shape mirrors the level before the total level is added: level 200
// with tl_out_ 80 gives 1023 - 200 + 80 = 903.
void Slot::UpdateEnvelopeOutput() {
  if (SsgOn()) {
    const bool inverted = (ssg_type_ & kSsgInverted) != 0;
    ssg_vector_ = inverted ? -1 : 1;
    ssg_offset_ = inverted ? 1023 : 0;
    eg_out_ = std::clamp(ssg_offset_ + ssg_vector_ * eg_level_ + tl_out_, 0, 1023) * 8;
  } else {
    eg_out_ = std::min(eg_level_ + tl_out_, 1023) * 8;
  }
}

// The SSG-EG repeat at the end of a decay or release: hold, restart or
// alternate the shape.
void Slot::SsgRepeat() {
  const uint32_t shape = ssg_type_ & 7;
  // Plain alternation is left out here because it continues from level 0, set at the end.
  if ((shape & 3) != 2) eg_level_ = eg_level_on_next_phase_ = 955;
  if (shape & 1) {  // hold
    eg_phase_ = kSsgHold;
    eg_rate_ = 0;
    eg_count_diff_ = int(chip_->GetRatio());
  } else {
    eg_phase_ = kAttack;
    SetEGRate(RateFor(ar_));
  }
  if (shape & 2) {  // alternate
    // Flipping the inversion turns the quiet end of one pass into the loud start of the next, so
    // the alternating shape has no jump.
    ssg_type_ ^= kSsgInverted;
    if (!(shape & 1)) eg_level_ = eg_level_on_next_phase_ = 0;
  }
}

// Phases with nothing to do fall through to the next case, so the phase reached may lie beyond the
// one requested. The level, its target, the rate and the phase are set together, and callers
// should read eg_phase_ afterwards rather than assume it.
void Slot::EnterPhase(EGPhase next) {
  switch (next) {
    case kAttack:
      // A level held back by SetTL during CSM takes effect at this point.
      if (tl_ != tl_latch_) {
        tl_ = tl_latch_;
        if (!mute_) tl_out_ = int(tl_) * 8;
      }
      // From a combined rate of 62 the attack is instant and the slot goes straight to decay at
      // level 0, or to sustain when sl_ is 0.
      if (ar_ + ksr_ < 62) {
        SetEGRate(RateFor(ar_));
        eg_phase_ = kAttack;
        break;
      }
      [[fallthrough]];
    case kDecay:
      if (sl_) {
        eg_level_ = 0;
        eg_level_on_next_phase_ = int(sl_) * 8;
        SetEGRate(RateFor(dr_));
        eg_phase_ = kDecay;
        break;
      }
      [[fallthrough]];
    case kSustain:
      if (!(SsgOn() && sl_ >= 124)) {
        eg_level_ = int(sl_) * 8;
        eg_level_on_next_phase_ = 1024;
        SetEGRate(RateFor(sr_));
        eg_phase_ = kSustain;
        break;
      }
      // Level 1024 together with the release phase makes the test below fail, so control passes on
      // to SsgRepeat.
      eg_level_ = eg_level_on_next_phase_ = 1024;
      eg_phase_ = kRelease;
      [[fallthrough]];
    case kRelease:
      if (eg_phase_ == kAttack || eg_level_ < (SsgOn() ? 1024 : 955)) {
        // Release runs without inversion, so the level is mirrored as the flag is cleared, and the
        // attenuation heard stays the same.
        if (SsgOn() && (ssg_type_ & kSsgInverted)) {
          eg_level_ = 1023 - eg_level_;
          ssg_type_ &= ~kSsgInverted;
        }
        eg_level_on_next_phase_ = 1024;
        SetEGRate(std::min<uint32_t>(rr_ + ksr_, 63));
        eg_phase_ = kRelease;
        break;
      }
      if (SsgOn()) {
        SsgRepeat();
        break;
      }
      [[fallthrough]];
    case kOff:
    default:
      // At or above 955 the slot counts as finished, and this is also the level from which the
      // next attack falls.
      eg_level_ = eg_level_on_next_phase_ = 955;
      UpdateEnvelopeOutput();
      eg_rate_ = 0;
      eg_count_diff_ = int(chip_->GetRatio());
      eg_phase_ = kOff;
      break;
    case kSsgHold:
      eg_level_ = eg_level_on_next_phase_ = 955;
      break;
  }
}

void Slot::StepEnvelope() {
  eg_count_ = kEGCountdown;
  const int step = eg_curve_count_ & 7;
  if (eg_phase_ == kAttack) {
    const int c = kAttackShift[size_t(eg_rate_)][size_t(step)];
    if (c >= 0) {
      // The drop is proportional to the level, which makes the attack exponential. From 955 with
      // shift 4 it is 1 + 59, leaving 895.
      eg_level_ -= 1 + (eg_level_ >> c);
      if (eg_level_ <= 0) {
        eg_level_ = 0;
        EnterPhase(kDecay);
      }
    }
  } else if (csm_keyon_) {
    // A CSM key-on lasts through the attack only.
    if (!keyon_) EnterPhase(kRelease);
    csm_keyon_ = false;
  } else if (SsgOn() && eg_phase_ != kRelease) {
    // With SSG-EG the level rises four times as fast. At the end of decay or sustain it repeats
    // the shape or moves on as the sustain level demands, while release takes the plain branch
    // below.
    eg_level_ += 4 * kEGStep[size_t(eg_rate_)][size_t(step)];
    if (eg_level_ >= eg_level_on_next_phase_) {
      if (eg_phase_ == kDecay) {
        if (sl_ < 124)
          EnterPhase(kSustain);
        else
          SsgRepeat();
      } else if (eg_phase_ == kSustain) {
        EnterPhase(kAttack);
      }
    }
  } else {
    eg_level_ += kEGStep[size_t(eg_rate_)][size_t(step)];
    // Adding 1 relies on the enum listing decay, sustain, release and off in that order.
    if (eg_level_ >= eg_level_on_next_phase_ && eg_phase_ < kOff)
      EnterPhase(EGPhase(eg_phase_ + 1));
  }
  UpdateEnvelopeOutput();
  ++eg_curve_count_;
}

// Restarts phase and outputs along with the envelope, so each note begins at the same point of the
// wave and without feedback from the last one.
void Slot::StartAttack() {
  if (SsgOn()) {
    // The inverted bit starts as the shape's attack bit.
    ssg_type_ = (ssg_type_ & ~kSsgInverted) | ((ssg_type_ & 4) ? kSsgInverted : 0);
  }
  EnterPhase(kAttack);
  UpdateEnvelopeOutput();
  in2_ = 0;
  pg_count_ = 0;
  out_ = out2_ = 0;
}

void Slot::KeyOn() {
  if (keyon_) return;
  // A slot already in the attack of a CSM key-on is not restarted; it merely becomes held by the
  // key.
  if (eg_phase_ == kOff || eg_phase_ == kRelease) StartAttack();
  keyon_ = true;
  csm_keyon_ = false;
}

void Slot::KeyOff() {
  if (!keyon_) return;
  keyon_ = false;
  EnterPhase(kRelease);
}

// Leaves keyon_ false, which is how StepEnvelope knows to release the slot once its attack is
// over. A key held normally takes precedence and makes this a no-op.
void Slot::KeyOnCsm() {
  if (keyon_) return;
  csm_keyon_ = true;
  StartAttack();
}

void Slot::KeyOffCsm() {
  if (keyon_ || !csm_keyon_) return;
  EnterPhase(kRelease);
  csm_keyon_ = false;
}

namespace {
inline int LogToLin(uint32_t index) {
  // Attenuation can push the index past the table's end, and this bound turns that into silence.
  return index < uint32_t(kLogTableSize) ? cltable[index] : 0;
}
// Phase input of the feedback: (out + previous out) scaled by the shift.
inline int FeedbackInput(int sum, int shift) {
  if (shift == 31) return 0;
  // Amounts to sum >> (shift + 2): a sum of 4096 with shift 3 gives 128. The left shift goes
  // through unsigned because shifting a negative int left was undefined before C++20.
  return (int32_t(uint32_t(sum) << 17) >> shift) >> 19;
}
}  // namespace

int Slot::Calc(int input) {
  StepEG();
  out2_ = out_;
  const uint32_t p = pg_count_;
  pg_count_ += pg_diff_;
  out_ = LogToLin(sinetable[(int(p >> 19) + (input >> 1)) & (kSineSize - 1)] + uint32_t(eg_out_));
  return out_;
}

// Returns the output of the previous sample, while out_ already holds the new one. Averaging the
// last two outputs in the feedback path damps oscillation between samples.
int Slot::CalcFeedback(int shift) {
  StepEG();
  const int sum = out_ + out2_;
  out2_ = out_;
  const uint32_t p = pg_count_;
  pg_count_ += pg_diff_;
  out_ = LogToLin(sinetable[(int(p >> 19) + FeedbackInput(sum, shift)) & (kSineSize - 1)] +
                  uint32_t(eg_out_));
  return out2_;
}

namespace {
inline uint32_t LfoPhaseStep(uint32_t diff, uint32_t diff_lfo, int32_t pmv) {
  // diff_lfo is the step divided by 2048, so the shift by 5 completes a division by 65536. A pmv
  // of 2621 raises the pitch by about 4 percent.
  return diff + uint32_t(int32_t((int64_t(diff_lfo) * pmv) >> 5));
}
}  // namespace

int Slot::CalcLfo(int input) {
  StepEG();
  const uint32_t p = pg_count_;
  pg_count_ += LfoPhaseStep(pg_diff_, pg_diff_lfo_, chip_->GetPMV());
  const uint32_t index = sinetable[(int(p >> 19) + (input >> 1)) & (kSineSize - 1)] +
                         uint32_t(eg_out_) + uint32_t(ams_[chip_->GetAML()]);
  out_ = LogToLin(index);
  return out_;
}

int Slot::CalcFeedbackLfo(int shift) {
  StepEG();
  const int sum = out_ + out2_;
  out2_ = out_;
  const uint32_t p = pg_count_;
  pg_count_ += LfoPhaseStep(pg_diff_, pg_diff_lfo_, chip_->GetPMV());
  const uint32_t index =
      sinetable[(int(p >> 19) + FeedbackInput(sum, shift)) & (kSineSize - 1)] +
      uint32_t(eg_out_) + uint32_t(ams_[chip_->GetAML()]);
  out_ = LogToLin(index);
  return out2_;
}

int Slot::CalcNoise(uint32_t noise) {
  StepEG();
  // Works on the linear level instead of the log table: tl_out_ 80 and level 200 give (1023 - 280)
  // x 2 = 1486. Bit 0 of the noise selects the sign.
  const int v = std::max(0, 1023 - (tl_out_ + eg_level_)) * 2;
  out_ = (noise & 1) ? v : -v;
  return out_;
}

// ---- Voice4 -----------------------------------------------------------------

Voice4::Voice4() {
  BuildTables();
  SetAlgorithm(0);
  pms_ = pmtable[0][0];
}

void Voice4::SetChip(ChipParams* chip) {
  chip_ = chip;
  for (Slot& s : op) s.SetChip(chip);
}

void Voice4::SetType(OpType type) {
  for (Slot& s : op) s.SetType(type);
}

void Voice4::SetAlgorithm(uint32_t algorithm) {
  algo_ = algorithm & 7;
  const uint8_t* c = kConnection[algo_];
  for (int i = 0; i < 3; ++i) {
    // These pointers serve the noise path, while CalcStep branches on algo_ itself. They aim into
    // the voice's own buffer, so a memberwise copy would keep pointing at the source voice.
    in_[i] = &buf_[c[2 * i]];
    out_[i] = &buf_[c[2 * i + 1]];
  }
  op[0].ClearOutputs();
}

void Voice4::SetFrequency(uint32_t fnum_block) {
  for (Slot& s : op) s.SetFrequency(fnum_block);
}

// OPM pitch: the key-code note's base times 2^(KF / 768), shifted by the
// octave; the block/note code is KC bits 2-6.
void Voice4::SetKeyCode(uint32_t kc, uint32_t kf) {
  // The base is rounded to a multiple of 4 first. For kc = 0x4A and kf = 0 it is 8248, octave 4
  // shifts right by 15 to give a step of 16496, and the note code is 18.
  const uint32_t base = uint32_t(kKeyCodeBase[kc & 15] + 2) & ~3u;
  const uint32_t scaled = (base * uint32_t(kftable[kf & 63])) & ~0x7FFFFu;
  const uint32_t dp = scaled >> (19 - ((kc >> 4) & 7));
  const uint32_t bn = (kc >> 2) & 31;
  for (Slot& s : op) s.SetKeyCodeValues(dp, bn);
}

// The mask is the full key state, so cleared bits release their operators. Operators whose key
// state does not change ignore the call.
void Voice4::SetKeyMask(uint32_t mask) {
  for (int i = 0; i < 4; ++i) {
    if (mask & (1u << i))
      op[i].KeyOn();
    else
      op[i].KeyOff();
  }
}

void Voice4::KeyOnCsm(uint32_t mask) {
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) op[i].KeyOnCsm();
}

void Voice4::KeyOffCsm(uint32_t mask) {
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) op[i].KeyOffCsm();
}

void Voice4::Mute(bool mute) {
  for (Slot& s : op) s.SetMute(mute);
}

void Voice4::Unmute() {
  for (Slot& s : op) {
    s.SetMute(false);
    s.MarkChanged();
  }
}

// Bit 0 of the result tells whether an operator is still on and bit 1 whether the LFO matters.
// Pitch depth (0x07) counts by itself, but tremolo depth (0x30) counts when at least one operator
// has AM enabled.
int Voice4::ApplyParameters() {
  for (Slot& s : op) s.ApplyParameters();
  pms_ = pmtable[op[0].Type()][op[0].MS() & 7];
  const bool any_am = op[0].AMON() || op[1].AMON() || op[2].AMON() || op[3].AMON();
  const int key = (op[0].IsOn() || op[1].IsOn() || op[2].IsOn() || op[3].IsOn()) ? 1 : 0;
  const int lfo = (op[0].MS() & (any_am ? 0x37u : 0x07u)) ? 2 : 0;
  return key | lfo;
}

void Voice4::Reset() {
  for (Slot& s : op) s.Reset();
}

// Operators 1-4 are op[0..3]; each argument reads the operator's output at
// the moment of the call, and operator 1 (with feedback) always runs last.
template <bool kLfo, uint32_t kAlgo>
inline int Voice4::CalcStep() {
  auto calc = [](Slot& s, int in) { return kLfo ? s.CalcLfo(in) : s.Calc(in); };
  auto feedback = [this]() { return kLfo ? op[0].CalcFeedbackLfo(int(fb_)) : op[0].CalcFeedback(int(fb_)); };
  int r = 0;
  if constexpr (kAlgo == 0) {
    // The order sets the delays: op[2] runs before op[1] and so hears its previous sample, while
    // op[3] runs after op[2] and hears the new one. Reordering these calls would change the sound.
    calc(op[2], op[1].Out());
    calc(op[1], op[0].Out());
    r = calc(op[3], op[2].Out());
    feedback();
  } else if constexpr (kAlgo == 1) {
    calc(op[2], op[0].Out() + op[1].Out());
    calc(op[1], 0);
    r = calc(op[3], op[2].Out());
    feedback();
  } else if constexpr (kAlgo == 2) {
    calc(op[2], op[1].Out());
    calc(op[1], 0);
    r = calc(op[3], op[0].Out() + op[2].Out());
    feedback();
  } else if constexpr (kAlgo == 3) {
    calc(op[2], 0);
    calc(op[1], op[0].Out());
    r = calc(op[3], op[1].Out() + op[2].Out());
    feedback();
  } else if constexpr (kAlgo == 4) {
    calc(op[2], 0);
    r = calc(op[1], op[0].Out());
    r += calc(op[3], op[2].Out());
    feedback();
  } else if constexpr (kAlgo == 5) {
    const int o1 = op[0].Out();
    r = calc(op[2], o1);
    r += calc(op[1], o1);
    r += calc(op[3], o1);
    feedback();
  } else if constexpr (kAlgo == 6) {
    r = calc(op[2], 0);
    r += calc(op[1], op[0].Out());
    r += calc(op[3], 0);
    feedback();
  } else {
    r = calc(op[2], 0);
    r += calc(op[1], 0);
    r += calc(op[3], 0);
    // Here operator 1 is heard directly, and its feedback call contributes the previous sample.
    r += feedback();
  }
  return r;
}

template <bool kLfo>
int Voice4::CalcAlgorithm() {
  switch (algo_) {
    case 0: return CalcStep<kLfo, 0>();
    case 1: return CalcStep<kLfo, 1>();
    case 2: return CalcStep<kLfo, 2>();
    case 3: return CalcStep<kLfo, 3>();
    case 4: return CalcStep<kLfo, 4>();
    case 5: return CalcStep<kLfo, 5>();
    case 6: return CalcStep<kLfo, 6>();
    default: return CalcStep<kLfo, 7>();
  }
}

// The algorithm is fixed for the whole block, so the switch in Render runs once instead of per
// sample. Results are added to out, which the caller must have initialized.
template <uint32_t kAlgo>
void Voice4::RenderAlgorithm(int* __restrict out, int frames) {
  for (int i = 0; i < frames; ++i) out[i] += CalcStep<false, kAlgo>();
}

void Voice4::Render(int* out, int frames) {
  switch (algo_) {
    case 0: RenderAlgorithm<0>(out, frames); break;
    case 1: RenderAlgorithm<1>(out, frames); break;
    case 2: RenderAlgorithm<2>(out, frames); break;
    case 3: RenderAlgorithm<3>(out, frames); break;
    case 4: RenderAlgorithm<4>(out, frames); break;
    case 5: RenderAlgorithm<5>(out, frames); break;
    case 6: RenderAlgorithm<6>(out, frames); break;
    default: RenderAlgorithm<7>(out, frames); break;
  }
}

int Voice4::Calc() { return CalcAlgorithm<false>(); }

int Voice4::CalcLfo() {
  // The pitch value lives in the shared ChipParams, so each voice has to set its own immediately
  // before its operators read it.
  chip_->SetPMV(pms_[chip_->GetPML()]);
  return CalcAlgorithm<true>();
}

// The noise channel: operator 4 plays the noise, the others run through the
// connection buffer.
template <bool kLfo>
int Voice4::CalcNoiseVoice(uint32_t noise) {
  buf_[1] = buf_[2] = buf_[3] = 0;
  // Taken before operator 1 runs, so the others hear its previous output. With algorithm 4,
  // operator 2 adds to buf_[1], which is what out_[2] returns, while operator 3 stays in buf_[2].
  buf_[0] = op[0].Out();
  if (kLfo) {
    op[0].CalcFeedbackLfo(int(fb_));
    *out_[0] += op[1].CalcLfo(*in_[0]);
    *out_[1] += op[2].CalcLfo(*in_[1]);
  } else {
    op[0].CalcFeedback(int(fb_));
    *out_[0] += op[1].Calc(*in_[0]);
    *out_[1] += op[2].Calc(*in_[1]);
  }
  // Read before the new noise value is made, so the noise is heard one sample late, in line with
  // the other delayed outputs.
  const int o = op[3].Out();
  op[3].CalcNoise(noise);
  return *out_[2] + o;
}

int Voice4::CalcNoise(uint32_t noise) { return CalcNoiseVoice<false>(noise); }

int Voice4::CalcLfoNoise(uint32_t noise) {
  chip_->SetPMV(pms_[chip_->GetPML()]);
  return CalcNoiseVoice<true>(noise);
}

// ---- Timer ------------------------------------------------------------------

void Timer::SetTimerClock(uint32_t clock) {
  // With the clock in hertz this is the length of one count in microseconds, scaled by 65536:
  // 1000000 gives 65536. A clock of 0 gives 0 instead of a division by zero.
  timer_step_ = clock ? int32_t(65536000000.0 / clock) : 0;
}

void Timer::WriteTimerA(uint32_t reg, uint32_t data) {
  regta_[reg & 1] = uint8_t(data);
  // The ten-bit value comes from eight high bits and two low ones, and the timer counts up from
  // it: 0 gives 1024 counts and 1023 gives 1. A running countdown is left alone.
  const int64_t count = 1024 - (regta_[0] * 4 + (regta_[1] & 3));
  timera_ = int32_t(count * timer_step_);
}

void Timer::WriteTimerB(uint32_t data) {
  timerb_ = int32_t(int64_t(256 - int(data & 0xFF)) * timer_step_);
}

void Timer::WriteTimerControl(uint32_t data) {
  // Start bits act on change, so writing the same value again does not reload a running timer.
  // Bits 4 and 5 clear the two status flags on each write, whatever they were before.
  const uint32_t changed = regtc_ ^ data;
  regtc_ = uint8_t(data);
  if (data & 0x10) ClearStatus(1);
  if (data & 0x20) ClearStatus(2);
  if (changed & 0x01) timera_count_ = (data & 0x01) ? timera_ : 0;
  if (changed & 0x02) timerb_count_ = (data & 0x02) ? timerb_ : 0;
}

// The step from SetTimerClock is kept, so the timers can be programmed again without setting the
// clock.
void Timer::ResetTimers() {
  status_ = 0;
  regtc_ = 0;
  regta_[0] = regta_[1] = 0;
  timera_ = timera_count_ = 0;
  timerb_ = timerb_count_ = 0;
}

}  // namespace FM
