// Output of fixed register recipes on the OPL family core (YM3526, YM3812,
// Y8950 without its ADPCM), compared by hash with the output the core gave
// when the recipes were recorded: nine voices of both connections with
// feedback, key scaling, vibrato and tremolo at both depths, the YM3812's
// waveforms, percussive tones, key-offs down to silence, the rhythm mode's
// five voices together and each alone from silence, mute masks and idle
// stretches, at the usual clock and rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "classic/sound/opl.h"
#include "tests/classic/sound/opl/opl_test_util.h"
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
// both slots, connection and feedback, then keyed.
void Voice(Core& core, int c) {
  const int m = ModOffset(c);
  for (int k = 0; k < 2; ++k) {
    const int r = m + 3 * k;
    core.W(0x20 + r, (k ? 0x20 : 0) | (c % 2 ? 0x80 : 0) | (c % 3 == 0 ? 0x40 : 0) | (c % 4 == 1 ? 0x10 : 0) |
                         (1 + (c + k) % 15));
    core.W(0x40 + r, ((c + k) % 4) << 6 | (k ? 0x04 + c : 0x18 + 2 * c));
    core.W(0x60 + r, (0x0C + (c + k) % 4) << 4 | (0x03 + c % 5));
    core.W(0x80 + r, (0x02 + (c + k) % 6) << 4 | (0x04 + c % 7));
    core.W(0xE0 + r, (c + k) % 4);
  }
  core.W(0xC0 + c, ((c + 2) % 8) << 1 | (c % 3 == 2 ? 1 : 0));
  core.SetFrequency(c, 2 + c % 5, 0x120 + 0x3B * c, true);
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

}  // namespace
