// What the fmx golden recipes play, so that a hash recorded again after a
// change cannot hide a wrong note: each recipe's voices played through the
// fmx chips with only their last operator (a carrier in every connection)
// heard, without detune, LFO or decay, on both sides; each voice at the
// pitch of its F-number, block and multiple (key code, key fraction,
// second detune and multiple on the YM2151) within 0.05 %, at the level of
// its total level (0.75 dB a step) within 0.3 dB, on the sides of its pan.
// And the SSG recipe's three tones at their periods.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sound/chips/chip_engine.h"
#include "tests/sound/fm/fmx_opn/golden_recipes.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"
#include "tests/sound/pitch/tone_set.h"

namespace {

using pitchtest::Fm;
using pitchtest::FmChip;

constexpr size_t kN = 32768;

// A recipe write with the other operators and the modulations taken out:
// `tl0` also sets the heard operator's total level to 0 (the reference).
using Sink = std::function<void(uint16_t, uint8_t)>;

Sink OpnCarrierOnly(const FmChip& c, bool tl0) {
  return [&c, tl0](uint16_t r, uint8_t d) {
    const int bank = r >> 8, reg = r & 0xFF, op = (reg >> 2) & 3;
    if (reg >= 0x30 && reg < 0xA0 && (reg & 3) == 3) return;
    switch (reg & 0xF0) {
      case 0x30: d &= 0x0F; break;                             // MUL, no detune
      case 0x40: d = op == 3 ? (tl0 ? 0 : d) : 0x7F; break;    // the carrier alone
      case 0x50: d |= 0x1F; break;                             // at once
      case 0x60: case 0x70: case 0x90: d = 0; break;           // held, no AM, no SSG-EG
      case 0x80: d &= 0x0F; break;                             // sustain at full level
      case 0xB0: d = reg < 0xB4 ? 0x07 : (d & 0xC0); break;    // connection 7; the pan, no LFO
      default: break;
    }
    c.Reg(bank, reg, d);
  };
}

// The note the recipe writes to a channel; pan bit 0 left, bit 1 right.
struct OpnNote {
  int block, fnum, mul, tl, pan;
};

struct Measured {
  double hz[2];
  double amplitude[2];
};

// Renders both sides (after a settling run) and hears the tones.
std::vector<Measured> Hear(ssSoundChip& chip, int rate, const std::vector<double>& tones) {
  pitchtest::RenderSides(chip, 4096);
  const auto x = pitchtest::RenderSides(chip, unsigned(kN));
  std::vector<Measured> m(tones.size());
  for (int side = 0; side < 2; ++side) {
    const auto heard = pitchtest::HearTones(x[size_t(side)], rate, kN, tones);
    for (size_t t = 0; t < tones.size(); ++t) {
      m[t].hz[side] = heard[t].hz;
      m[t].amplitude[side] = heard[t].amplitude;
    }
  }
  return m;
}

// Checks each heard voice against its note: pitch on the sides it plays
// on, level against the reference (its operator at total level 0),
// silence on the other side.
void ExpectVoices(const std::vector<double>& tones, const std::vector<int>& tls, const std::vector<int>& pans,
                  const std::vector<Measured>& got, const std::vector<Measured>& ref) {
  double loudest = 0;
  for (const Measured& r : ref) loudest = std::max({loudest, r.amplitude[0], r.amplitude[1]});
  for (size_t t = 0; t < tones.size(); ++t)
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(testing::Message() << "voice " << t << (side ? " right" : " left"));
      const bool on = pans[t] & (side ? 2 : 1);
      if (!on) {
        EXPECT_LT(sigtest::Db(got[t].amplitude[side] / loudest), -40.0) << "heard on a side its pan leaves out";
        continue;
      }
      EXPECT_NEAR(got[t].hz[side] / tones[t] - 1, 0.0, 0.0005) << got[t].hz[side] << " Hz for " << tones[t];
      EXPECT_NEAR(sigtest::Db(got[t].amplitude[side] / ref[t].amplitude[side]), -0.75 * tls[t], 0.3);
    }
}

struct OpnCase {
  const char* name;
  Fm chip;
  uint32_t clock;
  double divider;  // FM sample rate = clock / divider
  std::vector<int> channels;
  bool opn2;    // the YM2612 recipe's voices
  bool stereo;  // false: the YM2203, without pan, on both sides
};

// The recipe's notes, by the same arithmetic as its writes.
std::vector<OpnNote> Notes(const OpnCase& c) {
  std::vector<OpnNote> notes;
  const uint8_t b4[6] = {0xC0 | 0x23, 0x80 | 0x17, 0x40 | 0x31, 0xC0, 0xC0 | 0x35, 0x80 | 0x02};
  const uint8_t pans[6] = {0xC0, 0x80, 0x40, 0xC0, 0x00, 0xC0};
  for (int ch : c.channels) {
    const int a4 = c.opn2 ? 0x18 + ch : 0x14 + 3 * ch, a0 = (c.opn2 ? 0x40 + 0x17 * ch : 0x31 + 0x29 * ch) & 0xFF;
    const int mul = c.opn2 ? (4 + ch) % 16 : (6 + ch) % 16;
    const int pan = (c.opn2 ? pans[ch] : b4[ch]) >> 6;
    // OPN pan bits: 7 left, 6 right.
    notes.push_back({a4 >> 3 & 7, (a4 & 7) << 8 | a0, mul, c.opn2 ? 0x04 : 0x02,
                     c.stereo ? (pan >> 1) | (pan & 1) << 1 : 3});
  }
  return notes;
}

class OpnRecipe : public ::testing::TestWithParam<OpnCase> {};

// The OPN chips play the voice recipe (fmx_test::opn_voice, or
// fmx_test::opn2_voice on the YM2612) at F x 2^(block - 1) x fs / 2^20 x MUL.
TEST_P(OpnRecipe, VoicesPlayTheirNotesAtTheirLevels) {
  const OpnCase& c = GetParam();
  auto run = [&c](bool tl0) {
    const FmChip fm = pitchtest::MakeFm(c.chip, SS_ENGINE_FMX, c.clock, 44100);
    const Sink w = OpnCarrierOnly(fm, tl0);
    if (c.chip == Fm::kYM2608) fm.Reg(0, 0x29, 0x80);
    if (c.opn2) {
      const uint8_t pans[6] = {0xC0, 0x80, 0x40, 0xC0, 0x00, 0xC0};
      for (uint32_t ch = 0; ch < 6; ++ch)
        fmx_test::opn2_voice(w, ch, uint8_t(ch + 1 + (ch == 5)), uint8_t(7 - ch), pans[ch], uint8_t(0x08 + ch));
      for (uint32_t ch = 0; ch < 6; ++ch) fmx_test::opn_key(w, ch, 0x0F);
    } else {
      fmx_test::opn_voices(w, uint32_t(c.channels.back() + 1));
    }
    std::vector<double> tones;
    for (const OpnNote& n : Notes(c))
      tones.push_back(n.fnum * std::exp2(n.block - 1) * c.clock / c.divider / 1048576.0 * (n.mul ? n.mul : 0.5));
    return std::pair{tones, Hear(*fm.chip, 44100, tones)};
  };
  const auto [tones, got] = run(false);
  const auto [tones0, ref] = run(true);
  std::vector<int> tls, pans;
  for (const OpnNote& n : Notes(c)) tls.push_back(n.tl), pans.push_back(n.pan);
  ExpectVoices(tones, tls, pans, got, ref);
}

INSTANTIATE_TEST_SUITE_P(
    Fmx, OpnRecipe,
    ::testing::Values(OpnCase{"YM2203", Fm::kYM2203, 3993600, 72, {0, 1, 2}, false, false},
                      OpnCase{"YM2608", Fm::kYM2608, 7987200, 144, {0, 1, 2, 3, 4, 5}, false, true},
                      OpnCase{"YM2610", Fm::kYM2610, 8000000, 144, {1, 2, 4, 5}, false, true},
                      OpnCase{"YM2612", Fm::kYM2612, 7670453, 144, {0, 1, 2, 3, 4, 5}, false, true},
                      OpnCase{"YM2612_recipe", Fm::kYM2612, 7670453, 144, {0, 1, 2, 3, 4, 5}, true, true}),
    [](const ::testing::TestParamInfo<OpnCase>& info) { return std::string(info.param.name); });

// The YM2151 voice recipe (fmx_test::opm_voice): C2 of channel c at key
// code ((2 + c % 5) << 4) | (5c + 1) % 15, key fraction 29c AND 63, second
// detune (c + 3) % 4 (+0, +600, +781, +950 cents), MUL (9 + c) % 16, TL 4 +
// c; A4 (KC 4Ah) is 440 Hz at 3.579545 MHz. Note codes 3, 7, 11 sound as
// the next code. A note above the chip's own Nyquist frequency (clock /
// 128) is heard folded back below it.
TEST(OpmRecipe, VoicesPlayTheirNotesAtTheirLevels) {
  constexpr double kClock = 3579545, kFs = kClock / 64;
  constexpr int kRate = 96000;
  auto run = [](bool tl0, std::vector<double>* tones) {
    const FmChip fm = pitchtest::MakeFm(Fm::kYM2151, SS_ENGINE_FMX, uint32_t(kClock), kRate);
    const Sink w = [&fm, tl0](uint16_t r, uint8_t d) {
      const int op = (r >> 3) & 3;
      if (r >= 0x20 && r < 0x28) d = (d & 0xC0) | 0x07;
      else if (r >= 0x38 && r < 0x40) d = 0;
      else if (r >= 0x40 && r < 0x60) d &= 0x0F;
      else if (r >= 0x60 && r < 0x80) d = op == 3 ? (tl0 ? 0 : d) : 0x7F;
      else if (r >= 0x80 && r < 0xA0) d |= 0x1F;
      else if (r >= 0xA0 && r < 0xC0) d = 0;
      else if (r >= 0xC0 && r < 0xE0) d &= 0xC0;
      else if (r >= 0xE0) d &= 0x0F;
      fm.Reg(0, r, d);
    };
    for (uint8_t c = 0; c < 8; ++c) fmx_test::opm_voice(w, c);
    for (uint8_t c = 0; c < 8; ++c) w(0x08, 0x78 | c);
    tones->clear();
    constexpr double kDt2Cents[4] = {0, 600, 781, 950};
    for (int c = 0; c < 8; ++c) {
      const int oct = 2 + c % 5, code = (c * 5 + 1) % 15, kf = (c * 29) & 63, mul = (9 + c) % 16;
      const int note = code - (code >> 2);
      double f = 440.0 * kClock / 3579545.0 *
                 std::exp2(oct - 4 + (note - 8) / 12.0 + kf / 768.0 + kDt2Cents[(c + 3) % 4] / 1200.0) *
                 (mul ? mul : 0.5);
      if (f > kFs / 2) f = kFs - f;
      tones->push_back(f);
    }
    return Hear(*fm.chip, kRate, *tones);
  };
  std::vector<double> tones, tones0;
  const auto got = run(false, &tones);
  const auto ref = run(true, &tones0);
  // OPM pan bits: 6 left, 7 right.
  const uint8_t pans[8] = {0xC0, 0x80, 0x40, 0xC0, 0xC0, 0x00, 0x80, 0xC0};
  std::vector<int> tls, sides;  // sides: bit 0 left, bit 1 right
  for (int c = 0; c < 8; ++c) tls.push_back(4 + c), sides.push_back(pans[c] >> 6);
  ExpectVoices(tones, tls, sides, got, ref);
}

// The SSG recipe (fmx_test::ssg_tones) with all three tones mixed in and B
// at level 15 instead of the envelope: A at period 123h, B at 45h and C at
// 2E7h, clock / (16 P) at the SSG's clock; C's level 9 some 18 dB below
// A's 15 (the 3 dB steps of the YM2149 curve, within 4 dB).
TEST(SsgRecipe, TonesPlayAtTheirPeriodsAndLevels) {
  const struct {
    Fm chip;
    uint32_t clock;
    double ssg_clock;
  } cases[] = {{Fm::kYM2203, 3993600, 3993600 / 2.0}, {Fm::kYM2608, 7987200, 7987200 / 4.0},
               {Fm::kYM2610, 8000000, 8000000 / 4.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(pitchtest::FmName(k.chip));
    const FmChip fm = pitchtest::MakeFm(k.chip, SS_ENGINE_FMX, k.clock, 44100);
    fmx_test::ssg_tones([&fm](uint16_t r, uint8_t d) {
      if (r == 7) d = 0x38;
      if (r == 9) d = 0x0F;
      fm.Reg(0, r, d);
    });
    const std::vector<double> tones = {k.ssg_clock / (16 * 0x123), k.ssg_clock / (16 * 0x045),
                                       k.ssg_clock / (16 * 0x2E7)};
    const auto got = Hear(*fm.chip, 44100, tones);
    for (size_t t = 0; t < tones.size(); ++t)
      EXPECT_NEAR(got[t].hz[0] / tones[t] - 1, 0.0, 0.0005) << "tone " << t << ": " << got[t].hz[0] << " Hz";
    EXPECT_NEAR(sigtest::Db(got[2].amplitude[0] / got[0].amplitude[0]), -18.0, 4.0);
  }
}

}  // namespace
