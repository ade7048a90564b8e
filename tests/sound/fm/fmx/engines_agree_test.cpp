// The YM2151 engines side by side: the same register recipes on fmx,
// fmsyn, the classic core and x68opm agree in pitch and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2151_fmx.h"
#include "sound/fm/ym2151_x68opm.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

namespace {

using namespace opmtest;

// fmsyn steps its chip at a ratio of chip rate to output rate rounded to
// 1/128: at 44,100 Hz that plays 3.8 cents flat, at 48,000 Hz 1.7 cents.
// The comparison runs at 48,000 Hz so that the engines' own pitch shows.
constexpr int kCompareRate = 48000;

struct Engine {
  const char* name;
  std::function<ssYM2151*()> make;
};

const std::vector<Engine>& Engines() {
  static const std::vector<Engine> engines = {
      {"fmsyn", [] { return new ssym2151_fmsyn(1, 2, 0, ssTaskChipSettings()); }},
      {"fmx", [] { return new ssym2151_fmx(1, 2, 0, ssTaskChipSettings()); }},
      {"classic", [] { return new ssym2151_classic(1, 2, 0, ssTaskChipSettings()); }},
      {"x68opm", [] { return new ssym2151_x68opm(1, 2, 0, ssTaskChipSettings()); }},
  };
  return engines;
}

std::unique_ptr<ssYM2151> MakeEngine(const Engine& e) {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = kCompareRate;
  s.ym2151_volume = 0;
  s.ym2151_interpolation = 1;
  std::unique_ptr<ssYM2151> chip(e.make());
  EXPECT_TRUE(chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) << e.name;
  return chip;
}

TEST(YM2151Engines, AgreeInPitchAndLevel) {
  struct Recipe {
    const char* name;
    int connection, feedback, kc, kf;
    OpRecipe m1, c1, m2, c2;  // TL 127 leaves an operator silent
    int keys;                 // register 0x08 bits
    double hz;                // expected pitch, 0: not checked against a value
  } recipes[] = {
      {"sine A4", 7, 0, 0x4A, 0, {1, 0}, {1, 127}, {1, 127}, {1, 127}, 0x08, 440.0},
      {"sine -15 dB, MUL 2", 7, 0, 0x3E, 0, {1, 127}, {1, 127}, {1, 127}, {2, 20}, 0x40, 0},
      {"fraction 0x80", 7, 0, 0x4A, 0x80, {1, 0}, {1, 127}, {1, 127}, {1, 127}, 0x08, 440.0 * 1.0293},
      {"two carriers", 4, 0, 0x2A, 0, {1, 127}, {1, 0}, {1, 127}, {1, 0}, 0x50, 0},
      {"silent modulators", 0, 0, 0x5A, 0, {1, 127}, {1, 127}, {1, 127}, {1, 8}, 0x78, 0},
      {"three carriers", 5, 0, 0x4A, 0, {1, 127}, {1, 10}, {1, 10}, {1, 10}, 0x78, 440.0},
      {"feedback 4", 7, 4, 0x4A, 0, {1, 0}, {1, 127}, {1, 127}, {1, 127}, 0x08, 440.0},
      {"modulator, MUL 3 over 1", 4, 0, 0x3A, 0, {3, 40}, {1, 0}, {1, 127}, {1, 127}, 0x18, 0},
      {"four carriers", 7, 0, 0x1A, 0, {1, 0}, {1, 0}, {1, 0}, {1, 0}, 0x78, 0},
  };
  const auto& engines = Engines();
  for (const Recipe& r : recipes) {
    std::vector<double> freq, level;
    for (const Engine& e : engines) {
      auto chip = MakeEngine(e);
      SetChannel(*chip, 0, r.connection, r.feedback, r.kc, r.kf);
      SetOp(*chip, 0, kM1, r.m1);
      SetOp(*chip, 0, kC1, r.c1);
      SetOp(*chip, 0, kM2, r.m2);
      SetOp(*chip, 0, kC2, r.c2);
      KeyOn(*chip, 0, r.keys);
      const auto x = Render(*chip, 32768);
      freq.push_back(PeakFrequency(x, kCompareRate, 32768));
      // The mixer scales each engine by its gain (256 = unity).
      level.push_back(sigtest::AcRms(std::vector<double>(x.begin() + 256, x.begin() + 4352)) *
                      chip->GetEngineGain() / 256.0);
    }
    for (size_t i = 0; i < engines.size(); ++i) {
      EXPECT_NEAR(Cents(freq[i], freq[0]), 0.0, 3.0) << r.name << ": " << engines[i].name;
      EXPECT_NEAR(sigtest::Db(level[i] / level[0]), 0.0, 1.5) << r.name << ": " << engines[i].name;
      if (r.hz > 0) {
        EXPECT_NEAR(Cents(freq[i], r.hz), 0.0, 3.0) << r.name << ": " << engines[i].name;
      }
    }
  }
}

// Envelope timing: the time to a level, relative to the fmsyn engine
// (times in blocks of frames at the same output rate on every engine).
TEST(YM2151Engines, AgreeOnEnvelopeTimes) {
  struct Recipe {
    const char* name;
    OpRecipe m1;
    bool release;  // key off after 2048 frames and time the fall from there
    double db;
    bool falling;
  } recipes[] = {
      {"decay D1R 12", {1, 0, 31, 12, 0, 15}, false, -12.0, true},
      {"attack AR 12", {1, 0, 12, 0, 0, 15}, false, -3.0, false},
      {"release RR 5", {1, 0, 31, 0, 0, 0, 5}, true, -12.0, true},
  };
  const auto& engines = Engines();
  for (const Recipe& r : recipes) {
    std::vector<double> times;
    for (const Engine& e : engines) {
      auto chip = MakeEngine(e);
      SetChannel(*chip, 0, 7, 0, 0x4A);
      SetOp(*chip, 0, kM1, r.m1);
      KeyOn(*chip, 0, 0x08);
      std::vector<double> x = Render(*chip, 2048);
      const double held = BlockPeaks(x).back();
      if (r.release) {
        KeyOff(*chip, 0);
        x = Render(*chip, 32768);
      } else {
        const auto rest = Render(*chip, 30720);
        x.insert(x.end(), rest.begin(), rest.end());
      }
      auto peaks = BlockPeaks(x);
      // Relative to the engine's own full level: the held level before the
      // key-off (release), else the loudest block; a decay is timed from
      // that block on (the first frames may still be silent).
      const auto loudest = std::max_element(peaks.begin(), peaks.end());
      const double reference = r.release ? held : *loudest;
      if (r.falling && !r.release) peaks.erase(peaks.begin(), loudest);
      times.push_back(TimeToLevel(peaks, reference, r.db, r.falling));
    }
    ASSERT_GT(times[0], 0) << r.name;
    for (size_t i = 0; i < engines.size(); ++i)
      EXPECT_NEAR(times[i], times[0], 0.1 * times[0]) << r.name << ": " << engines[i].name;
  }
}

// KC 0x4A (octave 4, note A) is 440 Hz on every engine, measured with the
// finest spectrum.
TEST(YM2151Engines, KeyCode4AIs440HzEverywhere) {
  for (const Engine& e : Engines()) {
    auto chip = MakeEngine(e);
    SetChannel(*chip, 0, 7, 0, 0x4A);
    SetOp(*chip, 0, kM1, {1, 0});
    KeyOn(*chip, 0, 0x08);
    const auto x = Render(*chip, 65536);
    EXPECT_NEAR(Cents(PeakFrequency(x, kCompareRate), 440.0), 0.0, 3.0) << e.name;
  }
}

}  // namespace
