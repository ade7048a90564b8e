// Output of fixed register recipes on the OPL family core (YM3526, YM3812,
// Y8950 without its ADPCM), compared by hash with the output the core gave
// when the recipes were recorded: nine voices of both connections with
// feedback, key scaling, vibrato and tremolo at both depths, the YM3812's
// waveforms, percussive tones, key-offs down to silence, the rhythm mode's
// five voices together and each alone from silence, mute masks and idle
// stretches, at the usual clock and rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "classic/sound/opl.h"
#include "tests/classic/sound/opl/opl_test_util.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/tone_set.h"
#include "tests/support/frame_hash.h"

namespace {

using opltest::Core;
using opltest::ModOffset;

class Recorder {
 public:
  explicit Recorder(Core& core) : core_(core) {}
  void Render(int frames) {
    for (int32_t v : core_.Render(frames)) hash_.Add(v);
  }
  uint64_t Hash() const { return hash_.Value(); }

 private:
  Core& core_;
  mirl_test::FrameHash hash_;
};

// Channel c: its own multiples, levels, rates, key scaling and LFO bits on
// both slots, connection and feedback, then keyed (block 2 + c % 5,
// F-number 120h + 3Bh c), written through w(register, data).
template <class W>
void Voice(W&& w, int c) {
  const int m = ModOffset(c);
  for (int k = 0; k < 2; ++k) {
    const int r = m + 3 * k;
    w(0x20 + r, (k ? 0x20 : 0) | (c % 2 ? 0x80 : 0) | (c % 3 == 0 ? 0x40 : 0) | (c % 4 == 1 ? 0x10 : 0) |
                    (1 + (c + k) % 15));
    w(0x40 + r, ((c + k) % 4) << 6 | (k ? 0x04 + c : 0x18 + 2 * c));
    w(0x60 + r, (0x0C + (c + k) % 4) << 4 | (0x03 + c % 5));
    w(0x80 + r, (0x02 + (c + k) % 6) << 4 | (0x04 + c % 7));
    w(0xE0 + r, (c + k) % 4);
  }
  w(0xC0 + c, ((c + 2) % 8) << 1 | (c % 3 == 2 ? 1 : 0));
  const int block = 2 + c % 5, fnum = 0x120 + 0x3B * c;
  w(0xA0 + c, fnum & 0xFF);
  w(0xB0 + c, 0x20 | block << 2 | fnum >> 8);
}

void Voice(Core& core, int c) {
  Voice([&core](int r, int d) { core.W(r, d); }, c);
}

uint64_t Recipe(uint8_t type) {
  Core core(type);
  Recorder out(core);
  core.W(0x01, 0x20);  // waveform select enable (YM3812)
  for (int c = 0; c < 9; ++c) Voice(core, c);
  for (int n : {1, 7, 333, 1024, 4000}) out.Render(n);
  // Both LFO depths.
  core.W(0xBD, 0xC0);
  out.Render(6000);
  core.W(0xBD, 0x00);
  out.Render(3000);
  // Some voices released to silence, others re-keyed at new pitches.
  for (int c : {1, 4, 7}) core.KeyOff(c);
  out.Render(9000);
  for (int c : {2, 5}) core.SetFrequency(c, 4, 0x2A0 + 0x11 * c, true);
  out.Render(3000);
  // Mute masks.
  for (uint32_t mask : {0x0AAu, 0x155u, 0u}) {
    opl_set_mute_mask(core.chip, mask);
    out.Render(1500);
  }
  // Rhythm mode: every voice keyed, channels 6-8 as the drums.
  core.W(0xBD, 0x20 | 0x1F);
  out.Render(5000);
  core.W(0xBD, 0x20 | 0x0A);
  out.Render(3000);
  opl_set_mute_mask(core.chip, OPL_MUTE_SD | OPL_MUTE_TC);
  out.Render(2000);
  opl_set_mute_mask(core.chip, 0);
  core.W(0xBD, 0x20 | 0x15);
  out.Render(3000);
  core.W(0xBD, 0x00);
  // Everything off: the release, then a long idle stretch, then one voice.
  for (int c = 0; c < 9; ++c) core.KeyOff(c);
  for (int i = 0; i < 20; ++i) out.Render(2500);
  Voice(core, 3);
  out.Render(6000);
  return out.Hash();
}

// The rhythm voices one at a time from silence: the snare and hi-hat take
// wave positions from the phases of the hi-hat and top cymbal slots, which
// move whether those slots sound or not.
uint64_t RhythmAloneRecipe(uint8_t type) {
  Core core(type);
  Recorder out(core);
  core.W(0x01, 0x20);  // waveform select enable (YM3812)
  for (int c : {6, 7, 8}) {
    const int m = ModOffset(c);
    for (int k = 0; k < 2; ++k) {
      core.W(0x20 + m + 3 * k, 0x20 | (c + k) % 4);
      core.W(0x40 + m + 3 * k, 0x04 * k + c);
      core.W(0x60 + m + 3 * k, 0xF4);
      core.W(0x80 + m + 3 * k, 0x27 + k);
      core.W(0xE0 + m + 3 * k, (c + 2 * k) % 4);
    }
    core.W(0xC0 + c, 0x02);
    core.SetFrequency(c, 3 + c % 3, 0x151 + 0x47 * c, false);
  }
  out.Render(777);
  // Each voice alone, then all released to silence before the next.
  for (int voice : {0x08, 0x01, 0x02, 0x04, 0x10, 0x08 | 0x02}) {
    core.W(0xBD, 0x20 | voice);
    out.Render(2500);
    core.W(0xBD, 0x20);
    for (int i = 0; i < 4; ++i) out.Render(1500);
  }
  return out.Hash();
}

TEST(OplGolden, RhythmVoicesAloneRenderAsRecorded) {
  const struct {
    uint8_t type;
    const char* name;
    uint64_t hash;
  } cases[] = {
      {OPL_TYPE_YM3526, "YM3526", 0x8B1DF9242E7C181Eull},
      {OPL_TYPE_YM3812, "YM3812", 0xF74AAC97E1BDBCF2ull},
  };
  for (const auto& c : cases) {
    const uint64_t hash = RhythmAloneRecipe(c.type);
    EXPECT_EQ(hash, c.hash) << c.name << std::hex << ": got 0x" << hash;
  }
}

TEST(OplGolden, RecipesRenderAsRecorded) {
  const struct {
    uint8_t type;
    const char* name;
    uint64_t hash;
  } cases[] = {
      {OPL_TYPE_YM3526, "YM3526", 0x7F147593839D3BEBull},
      {OPL_TYPE_YM3812, "YM3812", 0x5256C5B32393258Cull},
      {OPL_TYPE_Y8950, "Y8950", 0x7F147593839D3BEBull},
  };
  for (const auto& c : cases) {
    const uint64_t hash = Recipe(c.type);
    EXPECT_EQ(hash, c.hash) << c.name << std::hex << ": got 0x" << hash;
  }
}

// What the recipes play, so that a hash recorded again after a change
// cannot hide a wrong note. The OPL's tone (Y8950/YM3812 manuals):
// f = F-number x 2^(block - 1) x (clock / 72) / 2^19 x multiple, the
// multiple codes 0-15 giving 1/2, 1-10, 10, 12, 12, 15, 15; the total level
// 0.75 dB a step.
double OplHz(int block, int fnum, int mul_code) {
  static constexpr double kMul[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
  return fnum * std::exp2(block - 1) * (opltest::kClock / 72.0) / 524288.0 * kMul[mul_code];
}

constexpr size_t kHeardFrames = 32768;

std::vector<pitchtest::Heard> Hear(Core& core, const std::vector<double>& tones) {
  core.Render(2048);
  const std::vector<int32_t> out = core.Render(int(kHeardFrames));
  return pitchtest::HearTones(std::vector<double>(out.begin(), out.end()), opltest::kRate, kHeardFrames, tones);
}

// The nine voices of the recipe with their carriers alone (the modulator
// silent, no vibrato, tremolo, key scaling, decay or waveform), each at its
// F-number, block and carrier multiple 1 + (c + 1) % 15 within 0.05 % and
// at its carrier total level 4 + c against the same carrier at level 0,
// within 0.3 dB.
TEST(OplGolden, RecipeVoicesPlayTheirNotesAtTheirLevels) {
  std::vector<double> tones;
  for (int c = 0; c < 9; ++c) tones.push_back(OplHz(2 + c % 5, 0x120 + 0x3B * c, 1 + (c + 1) % 15));
  for (uint8_t type : {OPL_TYPE_YM3526, OPL_TYPE_YM3812, OPL_TYPE_Y8950}) {
    SCOPED_TRACE(int(type));
    auto run = [&tones](uint8_t t, bool tl0) {
      Core core(t);
      for (int c = 0; c < 9; ++c) {
        const int carrier = ModOffset(c) + 3;
        Voice(
            [&core, carrier, tl0](int r, int d) {
              const int slot = r & 0x1F;
              if (r >= 0x20 && r < 0xA0 && slot != carrier) {  // the modulator: silent
                if ((r & 0xE0) == 0x40) d = 0x3F;
                if ((r & 0xE0) == 0x60) d = 0x00;
              } else if ((r & 0xE0) == 0x20) {
                d &= 0x2F;  // EG-TYP and MUL
              } else if ((r & 0xE0) == 0x40) {
                d = tl0 ? 0 : d & 0x3F;
              } else if ((r & 0xE0) == 0x60) {
                d = 0xF0;
              } else if ((r & 0xE0) == 0x80) {
                d &= 0x0F;
              } else if ((r & 0xE0) == 0xE0 || (r & 0xF0) == 0xC0) {
                d = 0;
              }
              core.W(r, d);
            },
            c);
      }
      return Hear(core, tones);
    };
    const auto got = run(type, false), ref = run(type, true);
    for (int c = 0; c < 9; ++c) {
      SCOPED_TRACE(testing::Message() << "channel " << c);
      EXPECT_NEAR(got[size_t(c)].hz / tones[size_t(c)] - 1, 0.0, 0.0005) << got[size_t(c)].hz << " Hz";
      EXPECT_NEAR(sigtest::Db(got[size_t(c)].amplitude / ref[size_t(c)].amplitude), -0.75 * (4 + c), 0.3);
    }
  }
}

// The rhythm-alone recipe's two pitched drums: the bass drum (channel 6's
// carrier, block 3, F-number 3F7h, multiple 3) with its modulator silent
// and the tom-tom (channel 8's modulator, block 5, F-number 389h, multiple
// 1/2), each held at its level: 10 and 8 steps of 0.75 dB below the same
// drum at level 0.
TEST(OplGolden, RhythmAloneRecipeDrumsPlayTheirNotesAtTheirLevels) {
  const double bd = OplHz(3, 0x151 + 0x47 * 6, 3), tom = OplHz(5, 0x151 + 0x47 * 8, 0);
  auto run = [](int drum, int c, int slot, bool tl0, double hz) {
    Core core(OPL_TYPE_YM3812);
    const int m = ModOffset(c), r = m + 3 * slot;
    core.W(0x20 + m, 0x20 | c % 4);
    core.W(0x20 + m + 3, 0x20 | (c + 1) % 4);
    for (int k = 0; k < 2; ++k) {
      core.W(0x40 + m + 3 * k, 0x3F);
      core.W(0x60 + m + 3 * k, 0x00);
      core.W(0x80 + m + 3 * k, 0x0F);
    }
    core.W(0x40 + r, tl0 ? 0 : 0x04 * slot + c);
    core.W(0x60 + r, 0xF0);
    core.W(0xC0 + c, 0x00);
    core.SetFrequency(c, 3 + c % 3, 0x151 + 0x47 * c, false);
    core.W(0xBD, 0x20 | drum);
    return Hear(core, {hz})[0];
  };
  const struct {
    const char* name;
    int drum, channel, slot, tl;
    double hz;
  } drums[] = {{"bass drum", 0x10, 6, 1, 10, bd}, {"tom-tom", 0x04, 8, 0, 8, tom}};
  for (const auto& d : drums) {
    SCOPED_TRACE(d.name);
    const auto got = run(d.drum, d.channel, d.slot, false, d.hz), ref = run(d.drum, d.channel, d.slot, true, d.hz);
    EXPECT_NEAR(got.hz / d.hz - 1, 0.0, 0.0005) << got.hz << " Hz for " << d.hz;
    EXPECT_NEAR(sigtest::Db(got.amplitude / ref.amplitude), -0.75 * d.tl, 0.3);
  }
}

}  // namespace
