#include "sound/chips/ay8910.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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
    std::unique_ptr<ssAY8910> ay(ssAY8910::Create(type, engine, real_chip));
    ay->Init(kClock, 0, 0);  // every engine starts at 0 half-dB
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
    std::unique_ptr<ssAY8910> ay(ssAY8910::Create(0, c.engine, 0));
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

TEST_F(AY8910, NoiseShiftsAtClockOverSixteenNOnEveryEngine) {
  for (int engine : kEngines) {
    for (int n : {8, 31}) {
      auto ay = Make(engine);
      Regs(*ay, {{6, n}, {7, 0x37}, {8, 15}});
      auto x = Render(*ay, kRate);
      // About half of the shifts change the output bit.
      const double expected = kClock / (16.0 * n) / 2;
      EXPECT_NEAR(sigtest::TransitionRate(x, kRate), expected, expected * 0.1)
          << EngineName(engine) << " N=" << n;
    }
  }
}

TEST_F(AY8910, MixerBitsGateToneAndNoiseAsTheDatasheetSays) {
  for (int engine : kEngines) {
    // Both sources off: the channel is a constant.
    auto off = Make(engine);
    Regs(*off, {{0, 100}, {6, 10}, {7, 0x3F}, {8, 15}});
    Render(*off, 64);  // past the settling of the first samples
    EXPECT_LT(sigtest::AcRms(Render(*off, 4096)), 1.0) << EngineName(engine);
    // Tone and noise on: (tone) AND (noise), high about a quarter of the time.
    auto both = Make(engine);
    Regs(*both, {{0, 253}, {6, 31}, {7, 0x36}, {8, 15}});
    auto x = Render(*both, kRate);
    double lo = x[0], hi = x[0], sum = 0;
    for (double v : x) lo = std::min(lo, v), hi = std::max(hi, v), sum += v;
    EXPECT_NEAR((sum / x.size() - lo) / (hi - lo), 0.25, 0.05) << EngineName(engine);
  }
}

TEST_F(AY8910, EnginesAgreeInPitchAndLevel) {
  struct Recipe {
    const char* what;
    std::vector<std::pair<int, int>> regs;
    double hz;  // 0: no single pitch to compare
  } recipes[] = {
      {"A 442 Hz", {{0, 253}, {7, 0x3E}, {8, 15}}, kClock / (16.0 * 253)},
      {"B 110 Hz", {{2, 0xF8}, {3, 0x03}, {7, 0x3D}, {9, 15}}, kClock / (16.0 * 0x3F8)},
      {"C 1.8 kHz", {{4, 62}, {7, 0x3B}, {10, 15}}, kClock / (16.0 * 62)},
      {"A and C", {{0, 253}, {4, 127}, {7, 0x3A}, {8, 15}, {10, 15}}, 0},
      {"noise on B", {{6, 12}, {7, 0x2F}, {9, 15}}, 0},
      // A moving envelope also moves the mean of the unipolar engines, so
      // the recipe holds the envelope at its top after a short attack.
      {"held envelope on a tone", {{2, 50}, {7, 0x3D}, {9, 0x10}, {11, 1}, {13, 13}},
       kClock / (16.0 * 50)},
  };
  for (const Recipe& r : recipes) {
    double rms[3], hz[3];
    for (int e = 0; e < 3; ++e) {
      auto ay = Make(kEngines[e]);
      for (auto [reg, v] : r.regs) Regs(*ay, {{reg, v}});
      auto x = Render(*ay, kRate);
      rms[e] = sigtest::AcRms(x);
      hz[e] = sigtest::Frequency(x, kRate);
    }
    for (int e = 1; e < 3; ++e) {
      EXPECT_NEAR(sigtest::Db(rms[e] / rms[0]), 0.0, 1.5)
          << r.what << ": " << EngineName(kEngines[e]) << " vs fmsyn";
      if (r.hz > 0) {
        // The engines' fixed-point clock steps agree to 0.02 % (a third of a cent).
        EXPECT_NEAR(hz[e] / hz[0], 1.0, 2e-4) << r.what << ": " << EngineName(kEngines[e]);
      }
    }
    if (r.hz > 0) {
      EXPECT_NEAR(hz[0] / r.hz, 1.0, 2e-4) << r.what;
    }
  }
}

TEST_F(AY8910, EngineGainInHalfDecibels) {
  for (int engine : kEngines) {
    auto unity = Make(engine), loud = Make(engine), off = Make(engine);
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
}

TEST_F(AY8910, NoiseRateSurvivesAClockChange) {
  for (int engine : kEngines) {
    auto ay = Make(engine);
    Regs(*ay, {{6, 16}, {7, 0x37}, {8, 15}});
    ay->SetClock(int(kClock));  // twice the tone clock
    const double expected = 2 * kClock / (16.0 * 16) / 2;
    auto x = Render(*ay, kRate);
    EXPECT_NEAR(sigtest::TransitionRate(x, kRate), expected, expected * 0.1) << EngineName(engine);
  }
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
  stream.present_kinds = SS_REAL_PSG;
  auto ssg = Make(SS_ENGINE_EMU, ssAY8910::kSSG, 1);
  EXPECT_FALSE(ssg->IsStreamEnabled());
  EXPECT_EQ(stream.Count("select-clock"), 0u);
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
      chips.emplace_back(ssAY8910::Create(0, engine, 0));
      EXPECT_TRUE(chips.back()->Init(kClock, 0, 0));
    }
    std::unique_ptr<ssAY8910> sixth(ssAY8910::Create(0, engine, 0));
    EXPECT_FALSE(sixth->Init(kClock, 0, 0)) << EngineName(engine);
    EXPECT_FALSE(sixth->HasEngine());
    Regs(*sixth, {{0, 253}, {7, 0x3E}, {8, 15}});
    EXPECT_EQ(sixth->GetChannelInfo(0)->status, 255);
    EXPECT_EQ(sixth->GetChannelInfo(0)->note, 57);
    for (double v : Render(*sixth, 64)) ASSERT_EQ(v, 0.0);
    // Freeing one instance lets the next chip play; the others keep playing.
    chips[2].reset();
    std::unique_ptr<ssAY8910> again(ssAY8910::Create(0, engine, 0));
    EXPECT_TRUE(again->Init(kClock, 0, 0));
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
