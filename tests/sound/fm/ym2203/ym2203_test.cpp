/*
 * Drives the YM2203 through its registers and judges it by rendered samples, the channel view and,
 * where exposed, engine state. Tests meant for all three engines loop over kEngines, while those
 * that look inside a voice cast the chip to the fmsyn class. The fmsyn and stereo chips have two
 * engine slots each, so chips live in narrow scopes that give a slot back before it is needed
 * again. Settings are put in place before a chip is created. The timer tests install the chip in a
 * driver and let the sound task run it.
 */
#include "sound/fm/ym2203.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/ym2203_fmx.h"
#include "tests/sound/fm/fm_timer/timer_driver.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"
#include "tests/support/fresh_sound_task.h"

using namespace opntest;

namespace {

constexpr int kEngines[] = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_FMX};
std::string EngineName(int e) {
  return e == SS_ENGINE_FMSYN ? "fmsyn" : e == SS_ENGINE_CLASSIC ? "classic" : "fmx";
}

TEST(YM2203, AlgorithmSevenToneFollowsBlockAndFNumber) {
  struct Case {
    int block, fnum;
  } cases[] = {{4, 1038}, {2, 1200}, {5, 700}, {3, 1700}, {6, 900}};
  for (int engine : kEngines) {
    for (const Case& c : cases) {
      // A fresh chip for each case keeps the last note out of the spectrum, and leaving the scope
      // frees its engine slot for the next pass.
      auto chip = Make(engine);
      ASSERT_TRUE(chip->HasEngine()) << EngineName(engine);
      SineVoice(*chip, 0, c.block, c.fnum);
      const auto x = RenderFm(*chip, 65536);
      const double expected = OpnHz(c.block, c.fnum, kClock);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate), expected), 0.0, 5.0)
          << EngineName(engine) << " block " << c.block << " fnum " << c.fnum;
      // GetNote takes the block above an 11-bit F-number: block 4 with 1038 is 4 * 2048 + 1038 =
      // 9230.
      EXPECT_EQ(chip->GetChannelInfo(0)->note, chip->GetNote(c.block * 2048 + c.fnum));
      EXPECT_EQ(chip->GetChannelInfo(0)->status, 0xFF);
    }
  }
  // 1038 at block 4 is 440.1 Hz: note 57.
  EXPECT_EQ(Make(SS_ENGINE_FMSYN)->GetNote(4 * 2048 + 1038), 57);
}

TEST(YM2203, PrescalerSelectionSetsTicksSsgClockAndNotes) {
  auto chip = Make(SS_ENGINE_FMSYN);
  auto* engine = static_cast<ssym2203_fmsyn*>(chip.get())->GetEngine();
  const int note_default = chip->GetNote(4 * 2048 + 1038);
  // The steps run on one chip and their order matters: 0x2D keeps 36 clocks after 0x2E, yet gives
  // 72 after 0x2F. In each row a tick is 12 times the FM divider, as in 12 * 3 = 36.
  struct Step {
    int address;
    double tick_clocks;
    int ssg_divider;
    int fm_divider;
  } steps[] = {{0x2E, 36, 2, 3}, {0x2D, 36, 2, 3}, {0x2F, 24, 1, 2}, {0x2D, 72, 4, 6}};
  for (const Step& s : steps) {
    chip->Write(0, s.address);
    EXPECT_DOUBLE_EQ(chip->GetTick(), s.tick_clocks / kClock) << std::hex << s.address;
    EXPECT_EQ(chip->GetSsg()->GetToneClock(), int(kClock) / s.ssg_divider);
    EXPECT_EQ(chip->GetFmDivider(), s.fm_divider);
    EXPECT_EQ(FM::OPNBase::kFmDivider[engine->GetPrescaler()], s.fm_divider);
  }
  // Divider 3 doubles every frequency: one octave up in the note table.
  chip->Write(0, 0x2E);
  EXPECT_EQ(chip->GetNote(4 * 2048 + 1038), note_default + 12);
  SineVoice(*chip, 1, 4, 1038);
  EXPECT_NEAR(Cents(PeakFrequency(RenderFm(*chip, 65536), kRate), OpnHz(4, 1038, kClock, 36)), 0, 5);

  // Without prescaler handling the selection is only a latched address.
  auto plain = Make(SS_ENGINE_FMSYN, 0, false);
  // `chip` is still alive, so this one holds the second fmsyn slot; a third chip here would get no
  // engine.
  plain->Write(0, 0x2E);
  EXPECT_DOUBLE_EQ(plain->GetTick(), 72.0 / kClock);
  EXPECT_EQ(plain->GetFmDivider(), 6);
}

TEST(YM2203, KeyRegisterWithChannelBitsThreeKeysNothing) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    SineVoice(*chip, 0, 4, 1038, 0x00);
    SineVoice(*chip, 1, 4, 1038, 0x00);
    SineVoice(*chip, 2, 4, 1038, 0x00);
    // The high nibble asks for all four slots, but channel bits 3 name none of the channels 0 to
    // 2. The voices are set up and left unkeyed, so a wrong decode onto one of them would be
    // heard.
    Reg(*chip, 0x28, 0xF3);
    EXPECT_LT(Peak(RenderFm(*chip, 2048)), 1.0) << EngineName(engine);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(chip->GetChannelInfo(c)->status, 0);
  }
}

// CSM: timer A events key all four operators of channel 3, in CSM mode
// only.
TEST(YM2203, CsmKeysChannelThreeOnTimerA) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // The last argument 0x00 leaves the voices set up but unkeyed, so sound can come only from the
    // timer event.
    SineVoice(*chip, 2, 4, 1038, 0x00);
    SineVoice(*chip, 0, 4, 1038, 0x00);
    // In CSM mode operator 1 plays at the F-number of 0xAD/0xA9.
    Regs(*chip, {{0xAD, (4 << 3) | (1038 >> 8)}, {0xA9, 1038 & 0xFF}, {0x82, 0x02}});
    Reg(*chip, 0x27, 0x00);
    chip->OnTimerAExpired();
    EXPECT_LT(Peak(RenderFm(*chip, 1024)), 1.0) << EngineName(engine);
    Reg(*chip, 0x27, 0x80);
    chip->OnTimerAExpired();
    // Channel 1 carries the same voice as channel 3, which shows that the CSM key reaches channel
    // 3 alone.
    if (engine == SS_ENGINE_FMSYN) {
      auto* opn = static_cast<ssym2203_fmsyn*>(chip.get())->GetEngine();
      for (int op = 0; op < 4; ++op) {
        EXPECT_TRUE(opn->GetVoice(2).op[op].CsmKeyIsOn());
        EXPECT_FALSE(opn->GetVoice(0).op[op].CsmKeyIsOn());
      }
    }
    EXPECT_GT(Peak(RenderFm(*chip, 2048)), 1000.0) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(2)->status, 0);  // no key register write
  }
}

// ---- timers through the scheduler ---------------------------------------------

constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

using TimerDriver = fmtimertest::RecordingDriver<ssYM2203>;

// Runs a chip inside a driver on the sound task, so that timer events come from the scheduler.
// Each call of Start resets the settings and puts a new driver in place. The pointer it returns is
// set by the factory callback, so it relies on ChangeDriver calling that before it returns.
struct YM2203Timers : mirl_test::FreshSoundTask {
  TimerDriver* Start() {
    TimerDriver* d = nullptr;
    ResetSettings();
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          d = new TimerDriver;
          d->chip.reset(ssYM2203::Create(kTimerA, kTimerB, 0, true, false, SS_ENGINE_FMSYN, ssTaskChipSettings()));
          d->chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
          // The interrupt target gets a number distinct from both timers, because the recorded
          // times are looked up by number.
          d->chip->SetIrqTarget(d, kRelease);
          return d;
        },
        nullptr);
    return d;
  }
};

TEST_F(YM2203Timers, TimersFireAtThePrescalerTick) {
  struct Case {
    int select;  // 0: none
    double tick_clocks;
  } cases[] = {{0, 72}, {0x2E, 36}, {0x2F, 24}};
  for (const Case& c : cases) {
    TimerDriver* d = Start();
    ssYM2203& chip = *d->chip;
    if (c.select) chip.Write(0, c.select);
    // TA = 0x300 (256 steps), TB = 0xE0 (32 x 16 steps); load and enable both.
    Regs(chip, {{0x24, 0xC0}, {0x25, 0x00}, {0x26, 0xE0}, {0x27, 0x0F}});
    fmtimertest::Generate(44100 / 5);
    // At 72 clocks a step timer A takes 256 * 72 = 18432 clocks and timer B 512 * 72 = 36864, so B
    // fires half as often.
    const double period_a = 256 * c.tick_clocks / kClock;
    const double period_b = 32 * 16 * c.tick_clocks / kClock;
    const auto a = d->Times(kTimerA), b = d->Times(kTimerB);
    ASSERT_GE(a.size(), 10u) << c.select;
    ASSERT_GE(b.size(), 5u) << c.select;
    // Differences between neighbours drop the unknown start time. The tolerance is far below one
    // sample, so a period rounded to whole samples would fail.
    for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i] - a[i - 1], period_a, 1e-9) << c.select;
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i] - b[i - 1], period_b, 1e-9) << c.select;
    EXPECT_EQ(chip.Read(0) & 3, 3);
  }
}

// ---- factory and engine slots ---------------------------------------------------

TEST(YM2203, FactoryPicksTheEngineByNumberOrSetting) {
  enum Kind { kFmsyn, kClassic, kFmx };
  auto kind = [](ssYM2203* c) {
    if (dynamic_cast<ssym2203_classic*>(c)) return kClassic;
    if (dynamic_cast<ssym2203_fmx*>(c)) return kFmx;
    EXPECT_NE(dynamic_cast<ssym2203_fmsyn*>(c), nullptr);
    return kFmsyn;
  };
  // An engine number from 0 up decides alone, while -1 hands the choice to the ym2203_type
  // setting. Either way 1 is classic, 4 is fmx and the other values tried give fmsyn.
  struct Case {
    int engine, setting;
    Kind expected;
  } cases[] = {{0, 0, kFmsyn}, {1, 0, kClassic}, {2, 0, kFmsyn}, {3, 0, kFmsyn},
               {4, 0, kFmx},   {7, 0, kFmsyn},   {-1, 1, kClassic}, {-1, 4, kFmx},
               {-1, 3, kFmsyn}, {-1, 0, kFmsyn}};
  for (const Case& c : cases) {
    ResetSettings();
    ssSoundTask::GetInstance().GetSettings().ym2203_type = c.setting;
    std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, 0, true, false, c.engine, ssTaskChipSettings()));
    EXPECT_EQ(kind(chip.get()), c.expected) << c.engine << " / " << c.setting;
  }
}

// Renders output 0 and reports whether it holds only zeros.
bool RendersSilence(ssSoundChip& chip) {
  // Each call moves the chip on by 512 frames. The comparison with zero is exact, so the smallest
  // nonzero sample counts as sound.
  const auto x = RenderFm(chip, 512);
  return Peak(x) == 0.0;
}

TEST(YM2203, ThirdEngineOfAKindFailsSilentlyAndSlotsComeBack) {
  // fmsyn chips and stereo chips have two engines each, apart.
  auto make_fmsyn = []() -> std::unique_ptr<ssYM2203> {
    ResetSettings();
    return std::unique_ptr<ssYM2203>(ssYM2203::Create(1, 2, 0, true, false, SS_ENGINE_FMSYN, ssTaskChipSettings()));
  };
  auto make_stereo = []() -> std::unique_ptr<ssYM2203> {
    ResetSettings();
    return std::unique_ptr<ssYM2203>(new ssStereo2203(1, 2, 0, ssTaskChipSettings()));
  };
  // The unary plus turns each lambda into a plain function pointer; without it the two have
  // different types and cannot share the list.
  for (auto make : {+make_fmsyn, +make_stereo}) {
    auto a = make(), b = make(), c = make();
    ASSERT_TRUE(a->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    ASSERT_TRUE(b->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    // This chip is initialised while a and b hold both slots of their kind. It is destroyed at the
    // end of the pass, which leaves both stereo slots free for the second one.
    auto other = make_fmsyn == make ? make_stereo() : make_fmsyn();
    EXPECT_TRUE(other->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) << "the other kind keeps its own slots";
    // Running out of slots shows only in the return value; the chip still accepts writes and
    // renders, without sound.
    EXPECT_FALSE(c->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    EXPECT_FALSE(c->HasEngine());
    // The failed chip's writes reach no engine: a and b stay silent.
    SineVoice(*c, 0, 4, 1038);
    Regs(*c, {{0x08, 15}, {0x07, 0x3E}, {0x00, 100}});
    EXPECT_TRUE(RendersSilence(*c));
    EXPECT_TRUE(RendersSilence(*a));
    EXPECT_TRUE(RendersSilence(*b));
    // Deleting one frees its slot.
    a.reset();
    auto d = make();
    EXPECT_TRUE(d->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    SineVoice(*d, 0, 4, 1038);
    EXPECT_GT(Peak(RenderFm(*d, 1024)), 1000.0);
    EXPECT_TRUE(RendersSilence(*b));
  }
}

// ---- volumes ------------------------------------------------------------------

// Peak of the FM tone and of the SSG square (SSG A at full level) for a part
// volume; the fmx engine mixes both into output 0, the others render the
// SSG on the outputs after it.
struct Parts {
  double fm, ssg;
};
// Measures each part on a chip of its own with only that part playing, so neither peak contains
// the other. Part 0 is FM and part 1 the SSG.
Parts PartPeaks(int engine, int part, int level) {
  Parts p{};
  for (int which = 0; which < 2; ++which) {
    auto chip = Make(engine);
    chip->SetPartVolume(part, level);
    if (which == 0) {
      SineVoice(*chip, 0, 4, 1038);
    } else {
      Regs(*chip, {{0x00, 0x00}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}});
    }
    const unsigned n = unsigned(chip->GetOutputCount());
    std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(4 * 8192, 0));
    std::vector<void*> out(n);
    for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
    chip->Render(out.data(), 8192, n);
    double peak = 0;
    const unsigned from = which == 0 || engine == SS_ENGINE_FMX ? 0 : 1;
    // FM is sought in output 0 alone. The SSG scan covers outputs 1 to n - 1, or just output 0 for
    // fmx, whose output count is 1.
    for (unsigned o = from; o < (which == 0 ? 1 : n); ++o)
      for (int32_t v : bufs[o]) peak = std::max(peak, std::abs(double(v)));
    (which == 0 ? p.fm : p.ssg) = peak;
  }
  return p;
}

TEST(YM2203, PartVolumeSilencesAndLimitsOnEveryEngine) {
  for (int engine : kEngines) {
    const Parts unity_fm = PartPeaks(engine, 0, 0), unity_ssg = PartPeaks(engine, 1, 0);
    ASSERT_GT(unity_fm.fm, 1000.0) << EngineName(engine);
    ASSERT_GT(unity_ssg.ssg, 100.0) << EngineName(engine);
    EXPECT_EQ(PartPeaks(engine, 0, -192).fm, 0.0) << EngineName(engine);
    EXPECT_EQ(PartPeaks(engine, 1, -192).ssg, 0.0) << EngineName(engine);
    // A level step is half a decibel, so level 20 is 10 dB, a factor of 10^0.5 = 3.162. Level 40
    // is held to the same factor because the gain stops rising at 20.
    const double g = std::pow(10.0, 20.0 / 40.0);
    for (int level : {20, 40}) {
      EXPECT_NEAR(PartPeaks(engine, 0, level).fm / unity_fm.fm, g, 0.03 * g) << EngineName(engine);
      EXPECT_NEAR(PartPeaks(engine, 1, level).ssg / unity_ssg.ssg, g, 0.03 * g) << EngineName(engine);
    }
  }
}

// ---- ports and register area ----------------------------------------------------

TEST(YM2203, PortsAndRegisterDump) {
  auto chip = Make(SS_ENGINE_FMSYN);
  Reg(*chip, 0x40, 0x12);
  EXPECT_EQ(chip->ReadEngine(1), 0);  // an FM register latched
  EXPECT_EQ(chip->ReadEngine(2), 0xFF);
  EXPECT_EQ(chip->ReadEngine(3), 0xFF);
  Reg(*chip, 0x02, 0x5A);
  EXPECT_EQ(chip->ReadEngine(1), 0x5A);  // the SSG's register
  EXPECT_EQ(chip->Read(1), 0x5A);

  Reg(*chip, 0x28, 0x00);
  chip->Write(1, 0x77);  // a second byte to the latched key register
  EXPECT_EQ(chip->Read(1), 0x77);

  Reg(*chip, 0xFB, 0xAB);
  uint8_t dump[16] = {};
  // A dump from 250 ends before 256, so only 256 - 250 = 6 of the 16 bytes are filled, and dump[1]
  // is register 251 = 0xFB.
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 250), 6);
  EXPECT_EQ(dump[1], 0xAB);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 256), 0);
  EXPECT_EQ(chip->GetRegisterAreaSize(), 512);
  EXPECT_EQ(chip->GetChannelCount(), 6);
  EXPECT_EQ(std::string(chip->GetChannelInfo(3)->name), "YM2203 SSG ChA");
  EXPECT_EQ(std::string(chip->GetChannelInfo(2)->name), "YM2203 FM Ch3");
}

TEST(YM2203, SlotViewShowsChannelThreeSlots) {
  auto chip = Make(SS_ENGINE_FMSYN, 0, true, true);
  // The four slots of channel 3 replace its single entry: 2 + 4 + 3 = 9. Indexes 2 to 5 are slots
  // 1 to 4 and the SSG starts at 6; mute mask bits follow the same numbering.
  EXPECT_EQ(chip->GetChannelCount(), 9);
  EXPECT_EQ(std::string(chip->GetChannelInfo(4)->name), "YM2203 FM Ch3 SLOT3");
  EXPECT_EQ(std::string(chip->GetChannelInfo(6)->name), "YM2203 SSG ChA");
  // Special mode: 0xA9 is slot 1's F-number, 0xA2 slot 4's.
  Reg(*chip, 0x27, 0x40);
  // The high byte goes first, since it is held until the low byte is written. 0x24 with 0x0E makes
  // block 4, F-number 0x40E; 0x18 with 0x00 makes block 3, F-number 0.
  Regs(*chip, {{0xAD, 0x20 | 4}, {0xA9, 0x0E}, {0xA6, 0x18}, {0xA2, 0x00}});
  EXPECT_EQ(chip->GetChannelInfo(2)->note, chip->GetNote(4 * 2048 + 0x40E));
  EXPECT_EQ(chip->GetChannelInfo(5)->note, chip->GetNote(3 * 2048 + 0));
  // A muted slot is never keyed in the engine.
  chip->SetMuteMask(1u << 3);  // slot 2
  Reg(*chip, 0x28, 0xF2);
  auto* opn = static_cast<ssym2203_fmsyn*>(chip.get())->GetEngine();
  EXPECT_TRUE(opn->GetVoice(2).op[0].KeyIsOn());
  EXPECT_FALSE(opn->GetVoice(2).op[1].KeyIsOn());
  EXPECT_TRUE(opn->GetVoice(2).op[2].KeyIsOn());
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 0xFF);  // the view still shows it
}

// ---- fmx ------------------------------------------------------------------------

TEST(YM2203, FmxRunsAtAQuarterOfTheClock) {
  auto chip = Make(SS_ENGINE_FMX);
  auto* fmx = static_cast<ssym2203_fmx*>(chip.get());
  EXPECT_EQ(fmx->GetChipRate(), 1000000u);
  EXPECT_EQ(fmx->GetStep(), 2890u);
  EXPECT_EQ(chip->GetOutputCount(), 1);
}

// A fast SSG square: held samples take only its two levels, averaged ones
// fall between them.
TEST(YM2203, FmxInterpolationHoldsOrAverages) {
  for (int interpolation : {0, 1}) {
    ResetSettings();
    // This has to follow ResetSettings, which would undo it, and come before the chip is created
    // and initialised.
    ssSoundTask::GetInstance().GetSettings().ym2203_interpolation = interpolation;
    std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, 0, true, false, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    EXPECT_EQ(static_cast<ssym2203_fmx*>(chip.get())->GetInterpolation(), interpolation > 0);
    Regs(*chip, {{0x00, 0x07}, {0x01, 0x00}, {0x07, 0x3E}, {0x08, 0x0F}});
    const auto x = RenderFm(*chip, 4096);
    // The first 64 samples are skipped to leave out the start. A set holds each value once, so its
    // size is the number of distinct levels.
    std::set<double> values(x.begin() + 64, x.end());
    if (interpolation == 0)
      EXPECT_LE(values.size(), 2u);
    else
      EXPECT_GT(values.size(), 4u);
  }
}

}  // namespace
