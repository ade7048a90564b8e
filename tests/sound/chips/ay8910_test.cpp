#include "sound/chips/ay8910.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "classic/sound/ay8910.h"
#include "core/sound_task.h"
#include "hwout/recording_stream.h"
#include "sound/chips/psg_fmsyn.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint32_t kClock = 1789772;
constexpr int kRate = 44100;
constexpr int kEngines[] = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU};

const char* EngineName(int e) {
  return e == SS_ENGINE_FMSYN ? "fmsyn" : e == SS_ENGINE_CLASSIC ? "classic" : "emu";
}

class AY8910 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = ssSoundTask::GetInstance().GetSettings();
    s.sampling_rate = kRate;
    s.ay38910_type = 0;
  }
  void TearDown() override {
    ssRomeoStream::SetInstance(nullptr);
    ssSetDirectDeviceManager(nullptr);
  }

  static std::unique_ptr<ssAY8910> Make(int engine, int type = ssAY8910::kAY8910,
                                        int real_chip = 0) {
    std::unique_ptr<ssAY8910> ay(ssAY8910::Create(type, engine, real_chip, ssTaskChipSettings()));
    ay->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0);  // no engine gain: each engine at its own start-up level
    return ay;
  }

  static void Regs(ssAY8910& ay, std::initializer_list<std::pair<int, int>> writes) {
    for (auto [r, v] : writes) {
      ay.Write(0, r);
      ay.Write(1, v);
    }
  }

  // The chip's output as one mono signal, whatever its engine's layout.
  static std::vector<double> Render(ssAY8910& ay, unsigned frames) {
    std::vector<double> x(frames, 0.0);
    const int n = ay.GetOutputCount();
    std::vector<std::vector<int32_t>> bufs(size_t(n), std::vector<int32_t>(2 * frames, 0));
    std::vector<void*> outs;
    for (auto& b : bufs) outs.push_back(b.data());
    ay.Render(outs.data(), frames, unsigned(n));
    for (int o = 0; o < n; ++o) {
      const auto format = ay.GetOutputFormat(o);
      for (unsigned i = 0; i < frames; ++i) {
        if (format == SS_OUTPUT_STEREO32) x[i] += bufs[o][2 * i];
        if (format == SS_OUTPUT_MONO32 || format == SS_OUTPUT_MONO32_LEFT) x[i] += bufs[o][i];
      }
    }
    return x;
  }
};

TEST_F(AY8910, FactoryPicksTheEngineByNumberOrSetting) {
  struct Case {
    int engine, setting;
    const char* expected;
  } cases[] = {{0, 0, "fmsyn"}, {1, 0, "classic"}, {2, 0, "emu"}, {7, 0, "fmsyn"},
               {-1, 1, "classic"}, {-1, 2, "emu"}, {-1, 0, "fmsyn"}};
  for (const Case& c : cases) {
    ssSoundTask::GetInstance().GetSettings().ay38910_type = c.setting;
    std::unique_ptr<ssAY8910> ay(ssAY8910::Create(0, c.engine, 0, ssTaskChipSettings()));
    const char* got = dynamic_cast<ssay8910_classic*>(ay.get()) ? "classic"
                      : dynamic_cast<ssay8910_emu*>(ay.get())   ? "emu"
                      : dynamic_cast<ssay8910_fmsyn*>(ay.get()) ? "fmsyn"
                                                                 : "?";
    EXPECT_STREQ(got, c.expected) << c.engine << "/" << c.setting;
  }
}

TEST_F(AY8910, OutputsNamesAndChannelRecords) {
  for (int engine : kEngines) {
    auto ay = Make(engine, ssAY8910::kYM2149);
    EXPECT_EQ(ay->GetName(), "YM2149");
    EXPECT_EQ(ay->GetChannelCount(), 3);
    EXPECT_STREQ(ay->GetChannelInfo(2)->name, "YM2149 ChC");
    EXPECT_EQ(ay->GetChannelInfo(3), nullptr);
    EXPECT_EQ(ay->GetChannelInfo(-1), nullptr);
    EXPECT_EQ(ay->GetClock(), kClock);
    EXPECT_EQ(ay->GetToneClock(), int(kClock / 2));
    EXPECT_EQ(ay->GetChannelInfo(0)->real_chip, 0);
  }
  EXPECT_EQ(Make(SS_ENGINE_FMSYN)->GetOutputFormat(0), SS_OUTPUT_STEREO32);
  auto classic = Make(SS_ENGINE_CLASSIC);
  EXPECT_EQ(classic->GetOutputCount(), 6);
  EXPECT_EQ(classic->GetOutputFormat(4), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(classic->GetOutputFormat(5), SS_OUTPUT_MONO32_RIGHT);
  EXPECT_EQ(Make(SS_ENGINE_EMU)->GetOutputFormat(0), SS_OUTPUT_MONO32);
}

TEST_F(AY8910, PeriodNotesFollowTheToneClock) {
  auto ay = Make(SS_ENGINE_FMSYN);
  EXPECT_EQ(ay->GetNoteForPeriod(253), 57);
  EXPECT_EQ(ay->GetNoteForPeriod(4095), 9);
  EXPECT_EQ(ay->GetNoteForPeriod(1), 127);  // 153, limited
  EXPECT_EQ(ay->GetNoteForPeriod(0), 127);
  ay->SetClock(kClock);  // twice the tone clock: an octave up
  EXPECT_EQ(ay->GetNoteForPeriod(253), 69);
}

TEST_F(AY8910, ToneOfPeriod253PlaysAt442HzOnEveryEngine) {
  double freq[3];
  for (int e = 0; e < 3; ++e) {
    auto ay = Make(kEngines[e]);
    Regs(*ay, {{0, 253}, {1, 0}, {7, 0x3E}, {8, 15}});
    auto x = Render(*ay, kRate);
    freq[e] = sigtest::Frequency(x, kRate);
    EXPECT_NEAR(freq[e], kClock / (16.0 * 253), 0.2) << EngineName(kEngines[e]);
    EXPECT_EQ(ay->GetChannelInfo(0)->note, 57);
    EXPECT_EQ(ay->GetChannelInfo(0)->status, 255);
    EXPECT_EQ(ay->GetChannelInfo(0)->levels[0], 120);
  }
}

TEST_F(AY8910, ChannelViewFollowsTheMirror) {
  auto ay = Make(SS_ENGINE_FMSYN);
  ssChannelInfo* a = ay->GetChannelInfo(0);
  Regs(*ay, {{7, 0x3E}, {8, 15}});  // period 0 with tone on: volume counts as 0
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(a->note, 127);
  Regs(*ay, {{0, 253}, {8, 15}});
  EXPECT_EQ(a->status, 255);
  a->status = 0x7F;  // the view took the event
  Regs(*ay, {{0, 200}});  // pitch change: new note, no new key-on
  EXPECT_EQ(a->note, ay->GetNoteForPeriod(200));
  EXPECT_EQ(a->status, 0x7F);
  Regs(*ay, {{8, 0x10}});  // volume rewrite re-issues the key-on, envelope at 127
  EXPECT_EQ(a->status, 255);
  EXPECT_EQ(a->levels[0], 127);
  Regs(*ay, {{6, 5}, {7, 0x37}, {8, 12}});  // noise only on A
  EXPECT_EQ(a->note, 67 - 5);
  Regs(*ay, {{7, 0x3F}});  // tone and noise off: released whatever the volume
  EXPECT_EQ(a->status & 0x7F, 0);
}

TEST_F(AY8910, RegisterMirrorLatchPortsAndDump) {
  static uint8_t written = 0;
  auto ay = Make(SS_ENGINE_EMU);
  ay->SetPortWriteHandler(0, [](uint8_t d) { written = d; });
  Regs(*ay, {{14, 0x5A}, {3, 0x21}});
  EXPECT_EQ(written, 0x5A);
  ay->Write(0, 14);
  EXPECT_EQ(ay->Read(), 0x5A);  // no read handler: the mirror
  ay->SetPortReadHandler(0, [] { return uint8_t(0xC3); });
  EXPECT_EQ(ay->Read(), 0xC3);
  ay->Write(0, 16);  // not a register: the latch stays
  EXPECT_EQ(ay->GetLatchedRegister(), 14);
  uint8_t dump[32] = {};
  EXPECT_EQ(ay->DumpRegisters(dump, 32, 0), 16);
  EXPECT_EQ(dump[3], 0x21);
  EXPECT_EQ(dump[14], 0x5A);
  EXPECT_EQ(ay->DumpRegisters(dump, 4, 14), 2);
  EXPECT_EQ(ay->DumpRegisters(dump, 4, 16), 0);
}

struct ShapeCase {
  int shape;
  bool repeats;
  bool ends_high;
};

class AYEnvelope : public AY8910,
                   public ::testing::WithParamInterface<std::tuple<int, ShapeCase>> {};

// Envelope period 10: a 32-step ramp every 256 x 10 clocks (1.4 ms). The
// channel's tone and noise are off, so the output is the envelope level;
// it is compared with the same channel at fixed volume 15 and at 0.
TEST_P(AYEnvelope, RepeatingShapesKeepMovingOthersHoldTheirEndLevel) {
  const auto [engine, c] = GetParam();
  auto full = Make(engine);
  Regs(*full, {{7, 0x3F}, {8, 15}});
  const double top = Render(*full, 64).back();
  auto silent = Make(engine);
  Regs(*silent, {{7, 0x3F}, {8, 0}});
  const double bottom = Render(*silent, 64).back();
  const double range = std::abs(top - bottom);
  ASSERT_GT(range, 5000);

  auto ay = Make(engine);
  Regs(*ay, {{7, 0x3F}, {8, 0x10}, {11, 10}, {12, 0}, {13, c.shape}});
  Render(*ay, 2000);
  auto tail = Render(*ay, 2000);
  if (c.repeats) {
    EXPECT_GT(sigtest::PeakToPeak(tail), 0.8 * range) << "shape " << c.shape;
  } else {
    EXPECT_LT(sigtest::PeakToPeak(tail), 0.01 * range) << "shape " << c.shape;
    EXPECT_NEAR(tail.back(), c.ends_high ? top : bottom, 0.1 * range) << "shape " << c.shape;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AYEnvelope,
    ::testing::Combine(::testing::ValuesIn(kEngines),
                       ::testing::Values(ShapeCase{0, false, false}, ShapeCase{3, false, false},
                                         ShapeCase{4, false, false}, ShapeCase{7, false, false},
                                         ShapeCase{8, true, false}, ShapeCase{9, false, false},
                                         ShapeCase{10, true, false}, ShapeCase{11, false, true},
                                         ShapeCase{12, true, false}, ShapeCase{13, false, true},
                                         ShapeCase{14, true, false}, ShapeCase{15, false, false})),
    [](const auto& info) {
      return std::string(EngineName(std::get<0>(info.param))) + "_shape" +
             std::to_string(std::get<1>(info.param).shape);
    });

TEST_F(AY8910, EnginesAgreeInPitch) {
  struct Recipe {
    const char* what;
    std::vector<std::pair<int, int>> regs;
    double hz;
  } recipes[] = {
      {"A 442 Hz", {{0, 253}, {7, 0x3E}, {8, 15}}, kClock / (16.0 * 253)},
      {"B 110 Hz", {{2, 0xF8}, {3, 0x03}, {7, 0x3D}, {9, 15}}, kClock / (16.0 * 0x3F8)},
      {"C 1.8 kHz", {{4, 62}, {7, 0x3B}, {10, 15}}, kClock / (16.0 * 62)},
      // A held envelope: the tone at the envelope's top after a short attack.
      {"held envelope on a tone", {{2, 50}, {7, 0x3D}, {9, 0x10}, {11, 1}, {13, 13}},
       kClock / (16.0 * 50)},
  };
  for (const Recipe& r : recipes) {
    for (int engine : kEngines) {
      auto ay = Make(engine);
      for (auto [reg, v] : r.regs) Regs(*ay, {{reg, v}});
      // The engines' fixed-point clock steps agree to 0.02 % (a third of a cent).
      EXPECT_NEAR(sigtest::Frequency(Render(*ay, kRate), kRate) / r.hz, 1.0, 2e-4)
          << r.what << ": " << EngineName(engine);
    }
  }
}

// Where the three engines differ by design: level scale and curve, the
// mixing of tone and noise, the level of a channel with both sources off,
// the noise rate and what a clock change does before the registers are
// written again. Each row gives the value each engine is built to give.
//
// Levels at 0 half-dB, volume v (1-15) of a channel:
//   fmsyn   a bipolar square of +-trunc(curve[2v + 1] x 5461.33 / 255);
//   classic 0 .. vol_table[2v + 1] of the 1.5 dB table with the core's
//           full scale 32767 (no engine gain is set at Init);
//   emu     0 .. (table[2v] - 1) x 1,398,101 / 32,640: a running output that
//           settles one below the table level.
// Mixing: fmsyn plays (tone AND tone enable) OR (noise enable AND noise),
// so with both sources off a channel sits at -level; the classic and emu
// engines gate (tone OR tone off) AND (noise OR noise off), so with both
// off it sits at +level.
TEST_F(AY8910, EachEngineKeepsItsOwnCharacter) {
  enum Measure { kPeakToPeak, kMean, kHighFraction, kTransitionRate, kFrequency };
  struct Row {
    const char* what;
    int type;
    std::vector<std::pair<int, int>> regs;
    bool double_clock;  // SetClock(twice the tone clock) after the writes
    std::vector<std::pair<int, int>> rewrite;  // written after the clock change
    Measure measure;
    double expected[3];  // fmsyn, classic, emu
    double tolerance;    // relative
  };
  const double tone = kClock / (16.0 * 253);
  const Row rows[] = {
      {"volume 15 square", 0, {{0, 253}, {7, 0x3E}, {8, 15}}, false, {}, kPeakToPeak,
       {2 * 5461, 32767, 254 * 1398101 / 32640}, 0.002},
      {"volume 8 square", 0, {{0, 253}, {7, 0x3E}, {8, 8}}, false, {}, kPeakToPeak,
       {2 * 920, 2920, 42 * 1398101 / 32640}, 0.005},
      // YM2149 curve: fmsyn reads entry 31, emu entry 30 (235).
      {"YM2149 volume 15 square", 1, {{0, 253}, {7, 0x3E}, {8, 15}}, false, {}, kPeakToPeak,
       {2 * 5461, 32767, 234 * 1398101 / 32640}, 0.002},
      {"tone and noise off, volume 15", 0, {{0, 100}, {6, 10}, {7, 0x3F}, {8, 15}}, false, {},
       kMean, {-5461, 32767, 254 * 1398101 / 32640}, 0.002},
      {"tone and noise on together", 0, {{0, 253}, {6, 31}, {7, 0x36}, {8, 15}}, false, {},
       kHighFraction, {0.75, 0.25, 0.25}, 0.2},
      // About half of the noise shifts change the output bit.
      {"noise only, N = 8", 0, {{6, 8}, {7, 0x37}, {8, 15}}, false, {}, kTransitionRate,
       {kClock / (32.0 * 8), kClock / (16.0 * 8), kClock / (32.0 * 8)}, 0.1},
      {"noise only, N = 31", 0, {{6, 31}, {7, 0x37}, {8, 15}}, false, {}, kTransitionRate,
       {kClock / (32.0 * 31), kClock / (16.0 * 31), kClock / (32.0 * 31)}, 0.1},
      // The classic core keeps latched periods on their old step; the fmsyn
      // engine halves its noise step at a clock change.
      {"tone after a clock change", 0, {{0, 253}, {7, 0x3E}, {8, 15}}, true, {}, kFrequency,
       {2 * tone, tone, 2 * tone}, 2e-4},
      {"tone rewritten after a clock change", 0, {{0, 253}, {7, 0x3E}, {8, 15}}, true, {{0, 253}},
       kFrequency, {2 * tone, 2 * tone, 2 * tone}, 2e-4},
      {"noise after a clock change", 0, {{6, 16}, {7, 0x37}, {8, 15}}, true, {}, kTransitionRate,
       {kClock / (32.0 * 16), kClock / (16.0 * 16), 2 * kClock / (32.0 * 16)}, 0.1},
      {"noise rewritten after a clock change", 0, {{6, 16}, {7, 0x37}, {8, 15}}, true, {{6, 16}},
       kTransitionRate,
       {2 * kClock / (32.0 * 16), 2 * kClock / (16.0 * 16), 2 * kClock / (32.0 * 16)}, 0.1},
  };
  for (const Row& r : rows) {
    for (int e = 0; e < 3; ++e) {
      auto ay = Make(kEngines[e], r.type);
      for (auto [reg, v] : r.regs) Regs(*ay, {{reg, v}});
      if (r.double_clock) ay->SetClock(int(kClock));
      for (auto [reg, v] : r.rewrite) Regs(*ay, {{reg, v}});
      Render(*ay, 64);  // past the first samples' settling
      const auto x = Render(*ay, kRate);
      double got = 0;
      switch (r.measure) {
        case kPeakToPeak: got = sigtest::PeakToPeak(x); break;
        case kMean:
          got = sigtest::Mean(x);
          EXPECT_LT(sigtest::AcRms(x), 1.0) << r.what << ": " << EngineName(kEngines[e]);
          break;
        case kHighFraction: {
          const double lo = *std::min_element(x.begin(), x.end());
          got = (sigtest::Mean(x) - lo) / sigtest::PeakToPeak(x);
          break;
        }
        case kTransitionRate: got = sigtest::TransitionRate(x, kRate); break;
        case kFrequency: got = sigtest::Frequency(x, kRate); break;
      }
      EXPECT_NEAR(got, r.expected[e], std::abs(r.expected[e]) * r.tolerance)
          << r.what << ": " << EngineName(kEngines[e]);
    }
  }
}

TEST_F(AY8910, EngineGainInHalfDecibels) {
  for (int engine : kEngines) {
    auto unity = Make(engine), loud = Make(engine), off = Make(engine);
    unity->SetEngineGain(0);
    loud->SetEngineGain(12);   // +6 dB
    off->SetEngineGain(-192);  // silent
    double rms[3];
    ssAY8910* chips[3] = {unity.get(), loud.get(), off.get()};
    for (int i = 0; i < 3; ++i) {
      Regs(*chips[i], {{0, 253}, {7, 0x3E}, {8, 15}});
      rms[i] = sigtest::AcRms(Render(*chips[i], 8192));
    }
    EXPECT_NEAR(sigtest::Db(rms[1] / rms[0]), 6.0, 0.1) << EngineName(engine);
    EXPECT_LT(rms[2], 1.0) << EngineName(engine);
  }
  // The classic core's gain 0 is a third of its start-up full scale.
  auto classic = Make(SS_ENGINE_CLASSIC);
  auto* core = static_cast<ssay8910_classic*>(classic.get())->GetCore();
  EXPECT_EQ(core->vol_table[31], 32767u);
  classic->SetEngineGain(0);
  EXPECT_EQ(core->vol_table[31], 10923u);
}

TEST_F(AY8910, MutingChannelBSilencesItInTheOutput) {
  for (int engine : kEngines) {
    auto ay = Make(engine);
    Regs(*ay, {{0, 253}, {2, 100}, {7, 0x3C}, {8, 15}, {9, 15}});
    ay->SetMuteMask(2);
    auto x = Render(*ay, kRate / 2);
    EXPECT_GT(sigtest::ToneAmplitude(x, kRate, kClock / (16.0 * 253)), 5000) << EngineName(engine);
    EXPECT_LT(sigtest::ToneAmplitude(x, kRate, kClock / (16.0 * 100)), 100) << EngineName(engine);
    ay->SetMuteMask(0);
    x = Render(*ay, kRate / 2);
    EXPECT_GT(sigtest::ToneAmplitude(x, kRate, kClock / (16.0 * 100)), 5000) << EngineName(engine);
  }
}

TEST_F(AY8910, DirectDeviceReceivesWritesWithTheMuteMaskApplied) {
  ssFakeDirectDeviceManager devices;
  ssRecordingDirectDevice* dev = devices.AddDevice(SS_DEV_AY8910_X2_B, 2 * kClock);
  ssSetDirectDeviceManager(&devices);
  for (int engine : kEngines) {
    dev->writes.clear();
    auto ay = Make(engine);
    ASSERT_EQ(ay->GetDirectDevice(), dev) << EngineName(engine);
    EXPECT_TRUE(ay->IsHardwareOnly());
    EXPECT_EQ(ay->GetChannelInfo(1)->real_chip, 1);
    Regs(*ay, {{7, 0x38}, {9, 12}});
    ay->SetMuteMask(2);
    Regs(*ay, {{9, 13}, {7, 0x38}});
    const std::vector<std::pair<int, int>> expected = {
        {7, 0x38}, {9, 12},                         // unmuted writes as written
        {7, 0x38 | 0x02 | 0x10}, {8, 0}, {9, 12}, {10, 0},  // the mask change
        {9, 0}, {7, 0x38 | 0x12}};                  // later writes muted
    EXPECT_EQ(dev->writes, expected) << EngineName(engine);
    // Only the hardware plays: the engine got none of these writes.
    if (auto* fm = dynamic_cast<ssay8910_fmsyn*>(ay.get())) {
      EXPECT_EQ(fm->GetEngine()->GetRegister(9), 0);
    }
    auto x = Render(*ay, 256);
    EXPECT_LT(sigtest::AcRms(x), 1.0) << EngineName(engine);
    ay.reset();
    EXPECT_EQ(devices.released, 1) << EngineName(engine);
    devices.released = 0;
  }
}

TEST_F(AY8910, StreamModuleMirrorsWritesWithItsPortCodes) {
  ssRecordingRomeoStream stream;
  stream.present_kinds = SS_REAL_PSG;
  ssRomeoStream::SetInstance(&stream);
  {
    auto ay = Make(SS_ENGINE_FMSYN, ssAY8910::kAY8910, 2);
    EXPECT_TRUE(ay->IsStreamEnabled());
    ASSERT_GE(stream.calls.size(), 1u);
    EXPECT_EQ(stream.calls[0].op, "open-chip");
    EXPECT_EQ(stream.calls[0].a, 128);
    EXPECT_EQ(stream.calls[0].b, 1);
    EXPECT_EQ(stream.Count("reset"), 1u);
    const size_t selects = stream.Count("select-clock");
    EXPECT_GE(selects, 1u);
    ay->SetClock(int(kClock / 2));  // unchanged: no new clock selection
    EXPECT_EQ(stream.Count("select-clock"), selects);
    stream.writes.clear();
    ay->SetMuteMask(1);
    Regs(*ay, {{8, 15}});
    const std::vector<std::pair<int, int>> expected = {
        {0x110, 7}, {0x111, 0x09}, {0x110, 8}, {0x111, 0}, {0x110, 9}, {0x111, 0},
        {0x110, 10},    {0x111, 0},    {0x110, 8}, {0x111, 0}};
    EXPECT_EQ(stream.writes, expected);
  }
  EXPECT_EQ(stream.Count("close-chip"), 1u);
  EXPECT_EQ(stream.Count("reset"), 2u);
}

TEST_F(AY8910, NoStreamModuleWithoutHardwareOrForTheSsgTypes) {
  ssRecordingRomeoStream stream;  // reports no chip
  ssRomeoStream::SetInstance(&stream);
  auto plain = Make(SS_ENGINE_EMU, ssAY8910::kAY8910, 1);
  EXPECT_FALSE(plain->IsStreamEnabled());
  // The clock still goes to the stream, for the chip's module.
  ASSERT_EQ(stream.Count("select-clock"), 1u);
  EXPECT_EQ(stream.calls.back().op, "select-clock");
  EXPECT_EQ(stream.calls.back().a, SS_CLOCK_AY8910);
  EXPECT_EQ(stream.calls.back().b, int64_t(kClock & ~1u));
  EXPECT_EQ(stream.calls.back().c, 0);
  stream.present_kinds = SS_REAL_PSG;
  auto ssg = Make(SS_ENGINE_EMU, ssAY8910::kSSG, 1);
  EXPECT_FALSE(ssg->IsStreamEnabled());
  ssg->SetClock(int(kClock));
  EXPECT_EQ(stream.Count("select-clock"), 1u);  // none for the SSG type
}

TEST_F(AY8910, ClassicPanSetsCorePanAndChannelView) {
  auto ay = Make(SS_ENGINE_CLASSIC);
  ay->SetPan(100, 0, 0, 100, 50, 50);
  EXPECT_EQ(ay->GetChannelInfo(0)->pan, 1);
  EXPECT_EQ(ay->GetChannelInfo(1)->pan, 19);
  EXPECT_EQ(ay->GetChannelInfo(2)->pan, 10);
  ay->SetPan(100, 60, 100, 100, 100, 100);
  EXPECT_EQ(ay->GetChannelInfo(0)->pan, 2);
  // The core scales the channel's two outputs by the percentages.
  Regs(*ay, {{7, 0x3F}, {8, 15}});
  std::vector<int32_t> b[6];
  void* outs[6];
  for (int i = 0; i < 6; ++i) b[i].assign(4, 0), outs[i] = b[i].data();
  ay->Render(outs, 4, 6);
  EXPECT_EQ(b[1][3], b[0][3] * 60 / 100);
}

TEST_F(AY8910, SixthEngineInstanceStaysSilentButKeepsItsView) {
  for (int engine : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC}) {
    std::vector<std::unique_ptr<ssAY8910>> chips;
    for (int i = 0; i < 5; ++i) {
      chips.emplace_back(ssAY8910::Create(0, engine, 0, ssTaskChipSettings()));
      EXPECT_TRUE(chips.back()->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0));
    }
    std::unique_ptr<ssAY8910> sixth(ssAY8910::Create(0, engine, 0, ssTaskChipSettings()));
    EXPECT_FALSE(sixth->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0)) << EngineName(engine);
    EXPECT_FALSE(sixth->HasEngine());
    Regs(*sixth, {{0, 253}, {7, 0x3E}, {8, 15}});
    EXPECT_EQ(sixth->GetChannelInfo(0)->status, 255);
    EXPECT_EQ(sixth->GetChannelInfo(0)->note, 57);
    for (double v : Render(*sixth, 64)) ASSERT_EQ(v, 0.0);
    // Freeing one instance lets the next chip play; the others keep playing.
    chips[2].reset();
    std::unique_ptr<ssAY8910> again(ssAY8910::Create(0, engine, 0, ssTaskChipSettings()));
    EXPECT_TRUE(again->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0));
    Regs(*chips[4], {{0, 253}, {7, 0x3E}, {8, 15}});
    EXPECT_NEAR(sigtest::Frequency(Render(*chips[4], kRate / 4), kRate), 442.1, 0.5);
  }
}

TEST_F(AY8910, SsgMirrorTypeMakesNoSound) {
  for (int engine : kEngines) {
    auto ay = Make(engine, ssAY8910::kSSGMirror);
    ay->SetDisplayName("YM2203 SSG");
    Regs(*ay, {{0, 253}, {7, 0x3E}, {8, 15}});
    EXPECT_EQ(ay->GetChannelInfo(0)->status, 255);
    EXPECT_EQ(ay->GetName(), "");
    std::vector<int32_t> b(12, 77);
    void* outs[6] = {b.data(), b.data(), b.data(), b.data(), b.data(), b.data()};
    ay->Render(outs, 2, unsigned(ay->GetOutputCount()));
    for (int32_t v : b) EXPECT_EQ(v, 77) << EngineName(engine);  // not touched
  }
}

}  // namespace
