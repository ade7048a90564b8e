/*
 * Drives the YM2151 chip object through its two ports and checks what comes back: rendered
 * samples, channel records, register dumps and the writes passed on to fake real-chip devices.
 * Expected envelope times come from the rate arithmetic in the helpers below, then get compared
 * with block peaks of the rendered sound. The usual order is create, Init, voice registers,
 * key-on, render; rendering advances the chip, so successive renders of one chip measure
 * consecutive stretches of time. Settings, the Romeo stream and the direct device manager are
 * process-wide, and fmsyn engines are limited to two live at once, so tests depend on chips and
 * fakes being let go in time.
 */
#include "sound/fm/ym2151.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "hwout/recording_stream.h"
#include "sound/fm/engines/fmsyn_opm.h"
#include "sound/fm/ym2151_fmx.h"
#include "sound/fm/ym2151_x68opm.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

using namespace opmtest;

namespace {

// The last test uses these positions as array indices: 0 is fmsyn, 1 is classic, which serves
// there as the reference.
constexpr int kEngines[] = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC};
const char* EngineName(int e) { return e == SS_ENGINE_FMSYN ? "fmsyn" : "classic"; }

class YM2151 : public ::testing::Test {
 protected:
  // The fakes are locals of the test bodies, so the global pointers to them must be cleared before
  // another test creates a chip. This also runs when an ASSERT leaves a test early.
  void TearDown() override {
    ssRomeoStream::SetInstance(nullptr);
    ssSetDirectDeviceManager(nullptr);
  }
};

// One sine on channel 0: connection 7, only M1 sounding.
void SineVoice(ssYM2151& chip, int kc, int kf = 0, OpRecipe op = {}) {
  // Order matters: SetChannel puts all four operators at TL 127, so M1 gets its recipe afterwards,
  // and key-on comes last, when the voice is complete.
  SetChannel(chip, 0, 7, 0, kc, kf);
  SetOp(chip, 0, kM1, op);
  KeyOn(chip, 0, 0x08);
}

// ---- hardware timing of the envelope ------------------------------------------

// Envelope steps of rate R (below 44) come every 3 x 2^(11 - R/4) chip
// samples and add 4, 5, 6 or 7 levels per 8 steps for R mod 4 = 0..3.
double EnvelopeSeconds(int rate, double levels) {
  // Integer division groups the rates by four: rates 16 to 19 share an interval of 3 x 2^7 = 384
  // chip samples and differ in the levels per step alone.
  const double interval = 3.0 * std::pow(2.0, 11 - rate / 4);
  const double per_step = (4 + rate % 4) / 8.0;
  // Rate 16 over 256 levels: 0.5 level per step gives 512 steps of 384 samples, 196608 in all, or
  // about 3.52 s. This is the longest time the envelope test expects, and it must fit into the
  // lengths rendered there.
  return levels / per_step * interval / kChipRate;
}

// Attack: each step takes 1/16 of the attenuation plus one level off.
double AttackSeconds(int rate, int from, int to) {
  // Counts steps until the level is at or below the target. The extra one per step keeps the loop
  // moving once level >> 4 is 0. From 955 the levels run 895, 839, 786 and so on, reaching 64
  // after 40 steps.
  int level = from, steps = 0;
  while (level > to) level -= 1 + (level >> 4), ++steps;
  const double interval = 3.0 * std::pow(2.0, 11 - rate / 4);
  // The step count is divided by the share of intervals that take a step. At rate 18 that share is
  // 6/8, so 40 steps need about 53.3 intervals of 384 samples, or 0.37 s.
  return steps / ((4 + rate % 4) / 8.0) * interval / kChipRate;
}

// Key scaling with KS = 0 adds (KC >> 2 & 31) >> 3 to each rate: 2 for KC 0x4A.
constexpr int kKc = 0x4A;
constexpr int kKsr = ((kKc >> 2) & 31) >> 3;

// Ties the audible pitch to the reported note for both engines. The 5 cent tolerance is for the
// measured frequency; the note number and the key-on status must match exactly.
TEST_F(YM2151, KeyCode4AIsA440AndNote57) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    ASSERT_TRUE(chip->HasEngine()) << EngineName(engine);
    SineVoice(*chip, kKc);
    const auto x = Render(*chip, 65536);
    EXPECT_NEAR(Cents(PeakFrequency(x, kRate), 440.0), 0.0, 5.0) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(0)->note, 57);
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 0xFF);
  }
}

// Measures one envelope phase per case as the time a block peak needs to cross a threshold. A
// fresh chip per case keeps phases from leaking into one another.
TEST_F(YM2151, EnvelopeTimesFollowTheRate) {
  struct Case {
    const char* phase;
    int reg;  // D1R, RR or AR register value
  } cases[] = {{"decay", 7},   {"decay", 9},   {"decay", 12},  {"decay", 14},
               {"release", 3}, {"release", 4}, {"release", 6},
               {"attack", 8},  {"attack", 10}, {"attack", 13}};
  for (const Case& c : cases) {
    auto chip = Make(SS_ENGINE_FMSYN);
    const std::string phase = c.phase;
    // At 3520 Hz a period is about 12.5 samples, so each 32-sample block holds whole periods and
    // its peak follows the envelope. At 440 Hz a period is 100 samples, and block peaks would
    // ripple with the waveform.
    OpRecipe op{8};  // 8 x 440 Hz
    double expected = 0, measured = 0;
    if (phase == "decay") {
      op.d1r = c.reg;
      // With the default D1L of 0 the first decay would end at once and D2R 0 would hold the
      // level; 15 lets it run well past the 24 dB measured.
      op.d1l = 15;
      SineVoice(*chip, kKc, 0, op);
      const auto peaks = BlockPeaks(Render(*chip, unsigned(4.5 * kRate)));
      measured = TimeToLevel(peaks, peaks[0], -24.0, true);  // 256 levels
      // D1R has five bits and counts double in the rate: D1R 7 gives 14 + 2 = 16. One level is 24
      // dB / 256 = 0.09375 dB.
      expected = EnvelopeSeconds(2 * c.reg + kKsr, 256);
    } else if (phase == "release") {
      op.rr = c.reg;
      SineVoice(*chip, kKc, 0, op);
      // Taken from the third block, while the note is still held. The next render starts at
      // key-off, so time zero of the measurement is the release itself.
      const double reference = BlockPeaks(Render(*chip, 320))[2];
      KeyOff(*chip, 0);
      const auto peaks = BlockPeaks(Render(*chip, unsigned(4 * kRate)));
      measured = TimeToLevel(peaks, reference, -24.0, true);
      // RR has four bits, hence the factor 4 and the fixed 2: RR 4 gives 16 + 2 + 2 = rate 20.
      expected = EnvelopeSeconds(4 * c.reg + 2 + kKsr, 256);
    } else {
      op.ar = c.reg;
      SineVoice(*chip, kKc, 0, op);
      const auto peaks = BlockPeaks(Render(*chip, unsigned(2 * kRate)));
      // From the silent level 955 to -6 dB (64 levels).
      measured = TimeToLevel(peaks, 8168.0, -6.0, false);
      // The search above is for a rising level, 8168 being the full-level peak: -6 dB puts the
      // threshold near 4094.
      expected = AttackSeconds(2 * c.reg + kKsr, 955, 64);
    }
    // The fixed 2 ms covers the time grid of the blocks, 32 samples or about 0.73 ms, which would
    // outweigh 5 percent on the short attacks.
    EXPECT_NEAR(measured, expected, 0.05 * expected + 0.002) << c.phase << " register " << c.reg;
  }
}

TEST_F(YM2151, FastestAttackStartsAtFullLevel) {
  auto chip = Make(SS_ENGINE_FMSYN);
  SineVoice(*chip, kKc);  // AR 31
  const auto peaks = BlockPeaks(Render(*chip, 64));
  // A quarter period of 440 Hz is about 25 samples, so the first block already contains a crest,
  // and an attack that ramped up audibly would miss this bound.
  EXPECT_GT(peaks[0], 7000);
}

// Timer A events in CSM mode key on operator 1 of every channel; clearing
// the CSM bit releases them.
TEST_F(YM2151, CsmKeysOperatorOneOnTimerA) {
  auto chip = Make(SS_ENGINE_FMSYN);
  // Channel 0 sounds only through M1, channel 1 only through C2.
  SetChannel(*chip, 0, 7, 0, kKc);
  // AR 16 gives rate 34: an interval of 24 chip samples with 6/8 level steps. The 1024 frames
  // rendered below are about 1299 chip samples, or some 40 steps, which brings 955 down to about
  // 64. The sound is then clearly audible, yet the operator is still in its attack for the phase
  // check at the end.
  SetOp(*chip, 0, kM1, OpRecipe{1, 0, 16, 0, 0, 0, 0});  // slow attack
  SetChannel(*chip, 1, 7, 0, 0x5A);
  SetOp(*chip, 1, kC2, {});
  // Sets the CSM bit without a timer load bit, so nothing sounds until the expiry is delivered by
  // hand below.
  Reg(*chip, 0x14, 0x80);
  EXPECT_LT(sigtest::AcRms(Render(*chip, 512)), 1.0);
  chip->OnTimerAExpired();  // CSM key-on, as the scheduler does at expiry
  // The cast holds because Make was asked for fmsyn. The chip keeps the engine, so this pointer
  // must not outlive it.
  auto* engine = static_cast<ssym2151_fmsyn*>(chip.get())->GetEngine();
  for (int c = 0; c < 8; ++c) {
    EXPECT_TRUE(engine->GetVoice(c).op[0].CsmKeyIsOn()) << c;
    for (int op = 1; op < 4; ++op) EXPECT_FALSE(engine->GetVoice(c).op[op].CsmKeyIsOn());
  }
  // Channel 0 rises through its attack; channel 1 (C2 only) stays silent.
  const auto peaks = BlockPeaks(Render(*chip, 1024));
  EXPECT_GT(peaks.back(), 4 * peaks[2]);
  EXPECT_GT(peaks.back(), 1000.0);
  EXPECT_EQ(engine->GetVoice(1).op[3].Phase(), FM::Slot::kOff);
  // The channel view never saw a key-on register write.
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0);
  // Clearing CSM during the attack releases the operator.
  ASSERT_EQ(engine->GetVoice(0).op[0].Phase(), FM::Slot::kAttack);
  Reg(*chip, 0x14, 0x00);
  EXPECT_EQ(engine->GetVoice(0).op[0].Phase(), FM::Slot::kRelease);
}

TEST_F(YM2151, FactoryPicksTheEngineAndNeverSubstitutes) {
  enum Kind { kFmsyn, kClassic, kX68opm, kLibrary, kFmx };
  // Identifies the concrete class by trying the casts in turn; a chip that matches none of the
  // first four has to be the fmx one, or the expectation fails.
  auto kind_of = [](ssYM2151* chip) {
    if (dynamic_cast<ssym2151_fmsyn*>(chip)) return kFmsyn;
    if (dynamic_cast<ssym2151_classic*>(chip)) return kClassic;
    if (dynamic_cast<ssym2151_x68opm*>(chip)) return kX68opm;
    if (dynamic_cast<ssym2151_x68opmdll*>(chip)) return kLibrary;
    EXPECT_NE(dynamic_cast<ssym2151_fmx*>(chip), nullptr);
    return kFmx;
  };
  struct Case {
    // An engine of -1 defers to the setting, while another value decides by itself: with setting
    // 1, engine -1 yields classic but engine 7 yields fmsyn.
    int engine, setting;
    Kind kind;
    // In 1/256 units: 256 leaves the level alone, 576 multiplies it by 2.25 and 544 by 2.125.
    int gain;
  } cases[] = {{0, 1, kFmsyn, 256},   {7, 1, kFmsyn, 256},   {-1, 7, kFmsyn, 256},
               {-1, 1, kClassic, 256}, {1, 0, kClassic, 256}, {2, 0, kX68opm, 576},
               {3, 0, kLibrary, 544},  {-1, 3, kLibrary, 544}, {4, 0, kFmx, 256}};
  auto& settings = ssSoundTask::GetInstance().GetSettings();
  // The settings object is shared by the whole process, so the path is kept here and put back at
  // the end; the fake path makes loading the library fail.
  const std::string library = settings.x68opm_dll;
  settings.x68opm_dll = "/nonexistent/X68Opm.dll";
  for (const Case& c : cases) {
    settings.ym2151_type = c.setting;
    // Lives for one pass of the loop, which frees its engine before the next case; three of the
    // cases need one of the two fmsyn slots.
    std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, 0, c.engine, ssTaskChipSettings()));
    EXPECT_EQ(kind_of(chip.get()), c.kind) << c.engine;
    EXPECT_EQ(chip->GetOutputCount(), 1);
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
    EXPECT_EQ(chip->GetEngineGain(), c.gain) << c.engine;
    // Every engine starts; without its library the outside one is silent.
    EXPECT_TRUE(chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) << c.engine;
    SineVoice(*chip, kKc);
    const auto x = Render(*chip, 2048);
    if (c.kind == kLibrary)
      EXPECT_EQ(sigtest::PeakToPeak(x), 0.0);
    else
      EXPECT_GT(sigtest::PeakToPeak(x), 0.0) << c.engine;
  }
  settings.ym2151_type = 0;
  settings.x68opm_dll = library;
}

TEST_F(YM2151, VolumeCarriesTheEngineGainForAnyOptionValue) {
  // The mixer's level is 16 bits: larger products saturate at its edges
  // (they used to keep their low 16 bits, so a loud level could be silence).
  struct Case {
    // The volume is level x gain / 256, clamped to -32768..32767: with gain 576, level 100 gives
    // 57600 / 256 = 225. INT32_MAX x 576 does not fit in 32 bits, so the product needs a wider
    // type before the clamp.
    int engine, level, volume;
  } cases[] = {{SS_ENGINE_FMSYN, 208, 208},        {SS_ENGINE_EMU, 256, 576},
               {SS_ENGINE_EMU, 100, 225},       {SS_ENGINE_EMU, -100, -225},
               {SS_ENGINE_EMU, 0x800000, 32767}, {SS_ENGINE_EMU, INT32_MAX, 32767},
               {SS_ENGINE_EMU, INT32_MIN, -32768}, {SS_ENGINE_FMSYN, 0x12345, 32767}};
  for (const Case& c : cases) {
    std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, 0, c.engine, ssTaskChipSettings()));
    chip->SetVolume(0, 0, c.level);
    EXPECT_EQ(chip->GetVolume(0, 0), c.volume) << c.engine << " " << c.level;
  }
}

TEST_F(YM2151, OnlyTwoFmsynEnginesAtATime) {
  // Both chips stay alive to occupy the two slots while the third one tries to start.
  auto a = Make(SS_ENGINE_FMSYN);
  auto b = Make(SS_ENGINE_FMSYN);
  // Created without Make, because Make drops the result of Init, which is what is checked here.
  std::unique_ptr<ssYM2151> c(ssYM2151::Create(1, 2, 0, SS_ENGINE_FMSYN, ssTaskChipSettings()));
  c->SetMuteMask(5);
  EXPECT_FALSE(c->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  EXPECT_FALSE(c->HasEngine());
  // The mask set before the failed Init reads back as 0, since there is no engine to mute.
  EXPECT_EQ(c->GetMuteMask(), 0u);
  SineVoice(*c, kKc);  // ignored by the missing engine
  EXPECT_EQ(sigtest::PeakToPeak(Render(*c, 256)), 0.0);
  // A freed slot serves the next chip.
  b.reset();
  std::unique_ptr<ssYM2151> d(ssYM2151::Create(1, 2, 0, SS_ENGINE_FMSYN, ssTaskChipSettings()));
  EXPECT_TRUE(d->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  // The first chip still holds slot 0, so the new one gets the slot just freed.
  EXPECT_EQ(static_cast<ssym2151_fmsyn*>(d.get())->GetSlot(), 1);
}

TEST_F(YM2151, NoteTableFollowsKeyCodeAndFraction) {
  struct Case {
    uint32_t clock;
    // KF uses its upper six bits, in 1/64 semitones. 0x80 is 32/64, which already rounds up from
    // 60 to 61, as does 0xFC with 63/64. Doubling the clock raises the pitch an octave, so 57
    // becomes 69.
    int kc, kf, note;
  } cases[] = {{kClock, 0x4A, 0x00, 57}, {kClock, 0x4E, 0x00, 60}, {kClock, 0x4E, 0x80, 61},
               {kClock, 0x4E, 0xFC, 61}, {kClock, 0x4D, 0x00, 59}, {kClock, 0x00, 0x00, 1},
               {kClock * 2, 0x4A, 0x00, 69}, {kClock, 0x7E, 0xFC, 97}};
  for (const Case& c : cases) {
    std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, 0, 9, ssTaskChipSettings()));
    chip->Init(c.clock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    Regs(*chip, {{0x2B, c.kc}, {0x33, c.kf}});
    EXPECT_EQ(chip->GetChannelInfo(3)->note, c.note) << std::hex << c.kc << " " << c.kf;
  }
}

TEST_F(YM2151, ChannelLevelIsCarrierMeanAndPan) {
  struct Case {
    int connection_reg;  // register 0x20 value
    int tl[4];           // M1, M2, C1, C2
    // A level is 127 minus the mean TL of the carriers: connection 4 with C1 at 20 and C2 at 40
    // gives 127 - 30 = 97. With one side enabled the other reads 0; with neither enabled both
    // levels stay and only the pan tells, being 0.
    int left, right, pan;
  } cases[] = {{0xC7, {0, 0, 0, 0}, 127, 127, 10},     {0xC0, {0, 0, 0, 127}, 0, 0, 10},
               {0xC4, {127, 127, 20, 40}, 97, 97, 10}, {0x40, {0, 0, 0, 27}, 100, 0, 1},
               {0x80, {0, 0, 0, 27}, 0, 100, 19},      {0x00, {0, 0, 0, 27}, 100, 100, 0}};
  for (const Case& c : cases) {
    auto chip = Make(SS_ENGINE_FMSYN);
    // Registers 0x65, 0x6D, 0x75 and 0x7D are the TLs of channel 5. The connection follows them,
    // so the levels must be worked out again when the set of carriers changes.
    for (int op = 0; op < 4; ++op) Reg(*chip, 0x65 + 8 * op, c.tl[op]);
    Reg(*chip, 0x25, c.connection_reg);
    const ssChannelInfo* info = chip->GetChannelInfo(5);
    EXPECT_EQ(info->levels[0], c.left) << std::hex << c.connection_reg;
    EXPECT_EQ(info->levels[1], c.right) << std::hex << c.connection_reg;
    EXPECT_EQ(info->pan, c.pan);
  }
}

TEST_F(YM2151, RecordsAndRegisterAccess) {
  auto chip = Make(SS_ENGINE_FMSYN);
  EXPECT_EQ(chip->GetName(), "YM2151");
  EXPECT_EQ(chip->GetClock(), kClock);
  EXPECT_STREQ(chip->GetChannelInfo(7)->name, "YM2151 Ch8");
  EXPECT_EQ(chip->GetChannelInfo(7)->decay, 1);
  EXPECT_EQ(chip->GetChannelInfo(8), nullptr);
  EXPECT_EQ(chip->GetChannelInfo(-1), nullptr);

  chip->Write(0, 0x30);  // address alone
  EXPECT_EQ(chip->GetRegister(0x30), 0);
  chip->Write(1, 0x55);
  EXPECT_EQ(chip->GetRegister(0x30), 0x55);
  Reg(*chip, 0xFF, 0xAB);
  uint8_t dump[16] = {};
  // Starting at 250, the 256 registers leave 6 to copy, 250 to 255, so dump[5] is register 0xFF. A
  // start of 256 copies nothing.
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 250), 6);
  EXPECT_EQ(dump[5], 0xAB);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 256), 0);

  // Key-on event then key-off keeps only the event bit.
  Reg(*chip, 0x08, 0x0A);
  EXPECT_EQ(chip->GetChannelInfo(2)->status, 0xFF);
  Reg(*chip, 0x08, 0x02);
  EXPECT_EQ(chip->GetChannelInfo(2)->status, 0x80);

  // Static so that the lambda can use it without a capture. The handler takes the data first and
  // the register second: 0xC2 | 0x1B << 8 is 0x1BC2.
  static int handled = -1;
  chip->SetPortWriteHandler([](uint8_t data, uint8_t reg) { handled = data | (reg << 8); });
  Reg(*chip, 0x1B, 0xC2);
  EXPECT_EQ(handled, 0x1BC2);

  EXPECT_EQ(chip->Read(0), 0);
  Regs(*chip, {{0x10, 0xFF}, {0x14, 0x01}});
  chip->OnTimerAExpired();
  EXPECT_EQ(chip->Read(1), 1);

  chip->SetVolume(0, 0, 300);
  EXPECT_EQ(chip->GetVolume(0, 0), 300);
}

TEST_F(YM2151, MutedChannelIsSilentAndKeepsRunning) {
  auto chip = Make(SS_ENGINE_FMSYN);
  SineVoice(*chip, kKc, 0, OpRecipe{1, 0, 31, 10, 0, 15});  // decaying
  chip->SetMuteMask(1);
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 22050)), 0.0);
  chip->SetMuteMask(0);
  const auto peaks = BlockPeaks(Render(*chip, 256));
  // The decay went on while muted: 0.5 s at rate 22 is about 10 dB.
  EXPECT_LT(peaks[0], 8168 * 0.5);
  // D1R 10 gives rate 22. Half a second is about 146 intervals of 192 chip samples at 0.75 level
  // each, or 109 levels, about 10.2 dB. That leaves roughly 0.31 of full level, and the wide
  // bounds allow for a 32-sample block that misses the crest of a 100-sample period.
  EXPECT_GT(peaks[0], 8168 * 0.1);
}

// ---- real chips ---------------------------------------------------------------

TEST_F(YM2151, DirectDeviceTakesKeyOnsAndTheEngineStaysSilent) {
  // Declared before the chip so that it outlives it: the chip's end reports back to the manager,
  // which the released count shows.
  ssFakeDirectDeviceManager devices;
  ssRecordingDirectDevice* dev = devices.AddDevice(SS_DEV_YM2151_ALT, kClock);
  ssSetDirectDeviceManager(&devices);
  {
    // The inner block ends the chip's life before the release is counted.
    auto chip = Make(SS_ENGINE_FMSYN);
    ASSERT_EQ(chip->GetDirectDevice(), dev);
    EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
    SineVoice(*chip, kKc);
    Reg(*chip, 0x14, 0x85);
    EXPECT_EQ(dev->writes.back(), (std::pair<int, int>{0x14, 0x85}));
    // The key-on is searched for rather than expected last, since the write to 0x14 has followed
    // it.
    bool key_on_sent = false;
    for (auto [r, v] : dev->writes) key_on_sent |= r == 0x08 && v == 0x08;
    EXPECT_TRUE(key_on_sent);
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 0xFF);
    // The engine got the CSM bit cleared and no key-on.
    auto* engine = static_cast<ssym2151_fmsyn*>(chip.get())->GetEngine();
    // The device received 0x85 unchanged, while the engine holds 0x85 without bit 7, which is
    // 0x05.
    EXPECT_EQ(engine->TimerControl(), 0x05);
    EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 512)), 0.0);
  }
  EXPECT_EQ(devices.released, 1);
}

TEST_F(YM2151, RealChipTotalLevelsCarryGainAndMute) {
  ssFakeDirectDeviceManager devices;
  ssRecordingDirectDevice* dev = devices.AddDevice(SS_DEV_YM2151, kClock);
  ssSetDirectDeviceManager(&devices);
  auto chip = Make(SS_ENGINE_FMSYN);
  Reg(*chip, 0x20, 0xC4);  // connection 4: C1 and C2 carry
  struct Case {
    // A carrier gets TL + gain clamped to 0..127: 120 + 10 sends 127 and 5 - 10 sends 0. M1 at
    // 0x60 is a modulator here, and its 20 goes out unchanged, because a shift would alter the
    // timbre instead of the loudness. The INT32 cases require a sum that cannot overflow.
    int gain, reg, tl, sent;
  } cases[] = {{10, 0x78, 120, 127}, {-10, 0x78, 5, 0},          {10, 0x70, 20, 30},
               {10, 0x60, 20, 20},   {INT32_MAX, 0x78, 1, 127}, {INT32_MIN, 0x78, 126, 0}};
  for (const Case& c : cases) {
    chip->SetRealChipFmGain(c.gain);
    Reg(*chip, c.reg, c.tl);
    EXPECT_EQ(dev->writes.back(), (std::pair<int, int>{c.reg, c.sent})) << c.gain << " " << c.reg;
  }
  chip->SetRealChipFmGain(0);
  Regs(*chip, {{0x60, 1}, {0x68, 2}, {0x70, 3}, {0x78, 4}});
  // Cleared so that the exact comparison below sees just what the mute change sends: all four TLs,
  // with the carriers at 127 and the modulators as written.
  dev->writes.clear();
  chip->SetMuteMask(1);
  EXPECT_EQ(dev->writes, (std::vector<std::pair<int, int>>{{0x60, 1}, {0x68, 2}, {0x70, 127}, {0x78, 127}}));
  dev->writes.clear();
  chip->SetMuteMask(0);
  EXPECT_EQ(dev->writes, (std::vector<std::pair<int, int>>{{0x60, 1}, {0x68, 2}, {0x70, 3}, {0x78, 4}}));
  // Connection 7 makes M1 and M2 carriers: their levels go first, then the
  // connection.
  dev->writes.clear();
  // The list below also shows that setting the gain sends nothing by itself. M1 and M2 go out as 1
  // + 5 and 2 + 5; C1 and C2 were carriers before and are not sent again. Were the connection sent
  // first, the new carriers would briefly sound at their old levels.
  chip->SetRealChipFmGain(5);
  Reg(*chip, 0x20, 0xC7);
  EXPECT_EQ(dev->writes, (std::vector<std::pair<int, int>>{{0x60, 6}, {0x68, 7}, {0x20, 0xC7}}));
}

TEST_F(YM2151, RomeoStreamGetsTheModulesPortCodes) {
  struct OpmStream : ssRecordingRomeoStream {
    // Accepts any clock, so binding depends on present_kinds alone.
    bool SupportsOpmClock(uint32_t) override { return true; }
  } stream;
  stream.present_kinds = SS_REAL_OPM;
  ssRomeoStream::SetInstance(&stream);
  {
    auto chip = Make(SS_ENGINE_FMSYN, 2);
    EXPECT_TRUE(chip->IsRomeoBound());
    Reg(*chip, 0x28, 0x4A);
    // Fatal on purpose: with fewer than two entries the size() - 2 index below would wrap around.
    ASSERT_GE(stream.writes.size(), 2u);
    // The register number goes out under code 0x100 and its value under 0x101, in that order.
    EXPECT_EQ(stream.writes[stream.writes.size() - 2], (std::pair<int, int>{0x100, 0x28}));
    EXPECT_EQ(stream.writes.back(), (std::pair<int, int>{0x101, 0x4A}));
  }
  EXPECT_EQ(stream.Count("close-chip"), 1u);
  // Without the chip on the stream nothing is sent.
  stream.present_kinds = 0;
  stream.writes.clear();
  auto chip = Make(SS_ENGINE_FMSYN, 1);
  EXPECT_FALSE(chip->IsRomeoBound());
  Reg(*chip, 0x28, 0x4A);
  EXPECT_TRUE(stream.writes.empty());
}

// ---- the two engines side by side -----------------------------------------------

// The same register recipes on fmsyn and the classic core: pitch, level and
// the shape of the envelope agree.
TEST_F(YM2151, EnginesAgreeOnPitchLevelAndEnvelope) {
  struct Recipe {
    const char* name;
    int connection, kc;
    // Listed as M1, C1, M2, C2, unlike the register order M1, M2, C1, C2, so a recipe must keep to
    // the positions given here.
    OpRecipe m1, c1, m2, c2;  // TL 127 leaves an operator silent
    // 0x08 keys M1, 0x40 C2, 0x50 C1 and C2, and 0x78 all four.
    int keys;                 // register 0x08 bits
  } recipes[] = {
      {"sine A4", 7, 0x4A, {1, 0}, {1, 127}, {1, 127}, {1, 127}, 0x08},
      {"sine -15 dB", 7, 0x3E, {1, 127}, {1, 127}, {1, 127}, {2, 20}, 0x40},
      {"two carriers", 4, 0x2A, {1, 127}, {1, 0}, {1, 127}, {1, 0}, 0x50},
      {"silent modulators", 0, 0x5A, {1, 127}, {1, 127}, {1, 127}, {1, 8}, 0x78},
      {"decay", 7, 0x4A, {4, 0, 31, 12, 0, 15}, {1, 127}, {1, 127}, {1, 127}, 0x08},
  };
  for (const Recipe& r : recipes) {
    double freq[2], level[2], half_time[2];
    for (int e = 0; e < 2; ++e) {
      auto chip = Make(kEngines[e]);
      SetChannel(*chip, 0, r.connection, 0, r.kc);
      SetOp(*chip, 0, kM1, r.m1);
      SetOp(*chip, 0, kC1, r.c1);
      SetOp(*chip, 0, kM2, r.m2);
      SetOp(*chip, 0, kC2, r.c2);
      KeyOn(*chip, 0, r.keys);
      const auto x = Render(*chip, 32768);
      freq[e] = PeakFrequency(x, kRate, 32768);
      // The level is taken from the first 46 ms, so that for the decaying recipe it reflects the
      // start of the note rather than its tail.
      level[e] = sigtest::AcRms(std::vector<double>(x.begin(), x.begin() + 2048));
      const auto peaks = BlockPeaks(x);
      // For the decay recipe, D1R 12 gives rate 26: 128 levels at 0.75 per 96 chip samples take
      // about 0.29 s, well inside the 0.74 s rendered.
      half_time[e] = TimeToLevel(peaks, peaks[0], -12.0, true);
    }
    EXPECT_NEAR(Cents(freq[0], freq[1]), 0.0, 5.0) << r.name;
    EXPECT_NEAR(sigtest::Db(level[0] / level[1]), 0.0, 1.5) << r.name;
    // A time of -1 means the classic engine did not drop by 12 dB; fmsyn must then not drop
    // either, as a relative tolerance would be meaningless.
    if (half_time[1] > 0)
      EXPECT_NEAR(half_time[0], half_time[1], 0.1 * half_time[1]) << r.name;
    else
      EXPECT_LT(half_time[0], 0) << r.name;
  }
}

}  // namespace
