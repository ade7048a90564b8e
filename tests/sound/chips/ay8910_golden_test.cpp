// Output of a fixed register recipe on each AY-3-8910 engine, compared by
// hash with the output the engines gave when the recipe was recorded. The
// recipe runs tones, noise, every envelope shape, volume changes between
// slices of odd lengths, mute and gain changes and clock changes; any change
// to the render paths has to keep every sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/ay8910.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/tone_set.h"

namespace {

constexpr uint32_t kClock = 1789772;

struct Step {
  enum Kind { kWrite, kRender, kClock, kMute, kGain, kPan } kind;
  int a = 0, b = 0;
};

std::vector<Step> Recipe() {
  std::vector<Step> s;
  auto w = [&s](int r, int v) { s.push_back({Step::kWrite, r, v}); };
  auto render = [&s](int n) { s.push_back({Step::kRender, n}); };

  // Three tones, slices of odd lengths.
  for (auto [r, v] : {std::pair{7, 0x38}, {0, 253}, {1, 0}, {2, 190}, {3, 0}, {4, 0x7F}, {5, 1},
                      {8, 15}, {9, 12}, {10, 6}})
    w(r, v);
  for (int n : {1, 7, 333, 1411}) render(n);
  // Volume changes between short slices.
  for (int v = 0; v < 16; ++v) w(8, v), render(37);
  // Periods at the bottom of the range.
  for (int p : {1, 0, 5, 6, 253}) w(0, p), render(200);
  // Noise: alone, with tones, both sources off, both on.
  w(6, 0), w(7, 0x30), render(500);
  w(6, 7), render(500);
  w(6, 31), w(7, 0x07), render(500);
  w(7, 0x3F), render(300);
  w(7, 0x36), render(500);
  // Every envelope shape on two channels, then period 0 and a long period.
  w(11, 40), w(12, 0), w(8, 0x10), w(9, 0x1F), w(10, 9), w(7, 0x38);
  for (int shape = 0; shape < 16; ++shape) w(13, shape), render(900);
  w(11, 0), w(12, 0), w(13, 14), render(400);
  w(11, 0x34), w(12, 2), w(13, 10), render(2000);
  w(13, 8), render(150), w(9, 0x10), render(150), w(13, 12), render(300);
  // Mute masks with an envelope channel, engine gains.
  for (int m : {1, 6, 0}) s.push_back({Step::kMute, m}), render(500);
  for (int g : {12, -20, 0}) s.push_back({Step::kGain, g}), render(300);
  // Clock changes, before and after the registers are written again.
  s.push_back({Step::kClock, int(kClock)}), render(700);
  w(0, 100), w(6, 9), w(11, 30), render(700);
  s.push_back({Step::kClock, int(kClock / 4)}), render(700);
  w(1, 2), w(3, 0), w(7, 0x30), render(700);
  s.push_back({Step::kClock, int(kClock / 2)}), render(20000);
  s.push_back({Step::kPan}), render(400);
  // Silence, then one tone again.
  w(8, 0), w(9, 0), w(10, 0), w(7, 0x3F), render(300);
  w(7, 0x3E), w(8, 11), render(300);
  // The envelope on a channel with both sources off, with noise only, and
  // with a tone above the step limit.
  w(11, 3), w(12, 0), w(13, 12), w(8, 0x10), w(7, 0x3F), render(600);
  w(6, 3), w(7, 0x37), render(600);
  w(0, 2), w(1, 0), w(7, 0x3E), w(9, 13), render(600);
  return s;
}

// Register writes, slice lengths, mute masks, gains and clock changes from
// a fixed pseudo-random sequence (a 32-bit linear congruential generator,
// so that the recipe is the same everywhere).
std::vector<Step> RandomRecipe(uint32_t seed) {
  std::vector<Step> s;
  uint32_t x = seed;
  auto next = [&x](uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  };
  for (int i = 0; i < 600; ++i) {
    switch (next(16)) {
      case 0: s.push_back({Step::kMute, int(next(8))}); break;
      case 1: s.push_back({Step::kGain, int(next(41)) - 20}); break;
      case 2: s.push_back({Step::kClock, int(kClock / 4 + next(kClock))}); break;
      default: {
        const int reg = int(next(14));
        int data = int(next(256));
        if (reg == 1 || reg == 3 || reg == 5) data &= next(2) ? 0x0F : 0x00;
        if (reg == 12) data &= 0x03;
        s.push_back({Step::kWrite, reg, data});
        break;
      }
    }
    if (next(3) == 0) s.push_back({Step::kRender, int(1 + next(700))});
  }
  return s;
}

uint64_t Fnv1a(uint64_t h, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    h ^= (word >> (8 * i)) & 0xFF;
    h *= 0x100000001B3ull;
  }
  return h;
}

uint64_t RenderRecipe(int engine, int type, int rate, const std::vector<Step>& recipe) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
  std::unique_ptr<ssAY8910> ay(ssAY8910::Create(type, engine, 0, ssTaskChipSettings()));
  ay->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0);
  const int outputs = ay->GetOutputCount();
  uint64_t h = 0xCBF29CE484222325ull;
  for (const Step& st : recipe) {
    switch (st.kind) {
      case Step::kWrite:
        ay->Write(0, st.a);
        ay->Write(1, st.b);
        break;
      case Step::kClock: ay->SetClock(st.a); break;
      case Step::kMute: ay->SetMuteMask(uint64_t(st.a)); break;
      case Step::kGain: ay->SetEngineGain(int16_t(st.a)); break;
      case Step::kPan: ay->SetPan(100, 0, 30, 70, 0, 100); break;
      case Step::kRender: {
        const size_t frames = size_t(st.a);
        std::vector<std::vector<int32_t>> bufs(size_t(outputs),
                                               std::vector<int32_t>(2 * frames, 0x5A5A5A5A));
        std::vector<void*> outs;
        for (auto& b : bufs) outs.push_back(b.data());
        ay->Render(outs.data(), unsigned(frames), unsigned(outputs));
        for (int o = 0; o < outputs; ++o) {
          const size_t words = ay->GetOutputFormat(o) == SS_OUTPUT_STEREO32 ? 2 * frames : frames;
          for (size_t i = 0; i < words; ++i) h = Fnv1a(h, uint32_t(bufs[size_t(o)][i]));
        }
        break;
      }
    }
  }
  return h;
}

// Seed 0 is the fixed recipe, other seeds random recipes.
TEST(AY8910Golden, EveryEngineRendersItsRecipesAsRecorded) {
  struct Case {
    int engine, type, rate;
    uint32_t seed;
    uint64_t hash;
  } cases[] = {
      {SS_ENGINE_FMSYN, ssAY8910::kAY8910, 44100, 0, 0x73FD3994B012AF71ull},
      {SS_ENGINE_FMSYN, ssAY8910::kYM2149, 44100, 0, 0xE073176CF3CABCD1ull},
      {SS_ENGINE_FMSYN, ssAY8910::kAY8910, 22050, 0, 0xCD096D993C7D0EA1ull},
      {SS_ENGINE_CLASSIC, ssAY8910::kAY8910, 44100, 0, 0x7DC658BBC26DAC6Bull},
      {SS_ENGINE_CLASSIC, ssAY8910::kAY8910, 22050, 0, 0xE9239EC9710A818Bull},
      {SS_ENGINE_EMU, ssAY8910::kAY8910, 44100, 0, 0xFB8B561A6423D58Eull},
      {SS_ENGINE_EMU, ssAY8910::kYM2149, 44100, 0, 0x14E8C42529861A83ull},
      {SS_ENGINE_EMU, ssAY8910::kAY8910, 22050, 0, 0x7722ACEB19FD9589ull},
      {SS_ENGINE_FMSYN, ssAY8910::kAY8910, 44100, 1, 0xD48C488B28E14BE5ull},
      {SS_ENGINE_FMSYN, ssAY8910::kYM2149, 44100, 2, 0xCE99C4A432772585ull},
      {SS_ENGINE_CLASSIC, ssAY8910::kAY8910, 44100, 3, 0xABF48EEE7E51AAFDull},
      {SS_ENGINE_CLASSIC, ssAY8910::kAY8910, 44100, 4, 0x57F727A19EDC0F95ull},
      {SS_ENGINE_EMU, ssAY8910::kAY8910, 44100, 5, 0xC6FCB96DC9BAE9ECull},
      {SS_ENGINE_EMU, ssAY8910::kYM2149, 44100, 6, 0x4A7B1CD524CE2B88ull},
  };
  for (const Case& c : cases) {
    const uint64_t got =
        RenderRecipe(c.engine, c.type, c.rate, c.seed ? RandomRecipe(c.seed) : Recipe());
    EXPECT_EQ(got, c.hash) << "engine " << c.engine << " type " << c.type << " rate " << c.rate
                           << " seed " << c.seed << std::hex << " got 0x" << got;
  }
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
}

// What the recipe's opening plays, on every engine and type: tone A at
// period 253, B at 190, C at 383 (clock / (16 P) each, within 0.05 %), at
// levels 15, 12 and 6. The AY-3-8910's own curve puts 12 about 5 dB and 6
// about 21 dB below 15, the YM2149's 3 dB steps 9 and 27 dB: each level
// within the band that holds both curves.
TEST(AY8910Golden, RecipeOpeningPlaysItsTonesAtTheirLevels) {
  const std::vector<double> tones = {kClock / (16.0 * 253), kClock / (16.0 * 190), kClock / (16.0 * 383)};
  for (int engine : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU})
    for (int type : {int(ssAY8910::kAY8910), int(ssAY8910::kYM2149)}) {
      SCOPED_TRACE(testing::Message() << "engine " << engine << " type " << type);
      ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
      std::unique_ptr<ssAY8910> ay(ssAY8910::Create(type, engine, 0, ssTaskChipSettings()));
      ay->Init(kClock, 44100, 0, 0);
      const std::vector<Step> recipe = Recipe();
      for (size_t i = 0; recipe[i].kind == Step::kWrite; ++i) {
        ay->Write(0, recipe[i].a);
        ay->Write(1, recipe[i].b);
      }
      pitchtest::RenderMono(*ay, 2048);
      const auto heard = pitchtest::HearTones(pitchtest::RenderMono(*ay, 32768), 44100, 32768, tones);
      for (size_t t = 0; t < tones.size(); ++t)
        EXPECT_NEAR(heard[t].hz / tones[t] - 1, 0.0, 0.0005) << "tone " << t << ": " << heard[t].hz << " Hz";
      const double b = sigtest::Db(heard[1].amplitude / heard[0].amplitude);
      const double c = sigtest::Db(heard[2].amplitude / heard[0].amplitude);
      EXPECT_TRUE(b > -10.5 && b < -3.5) << "level 12 at " << b << " dB";
      EXPECT_TRUE(c > -30.0 && c < -19.0) << "level 6 at " << c << " dB";
    }
}

}  // namespace
