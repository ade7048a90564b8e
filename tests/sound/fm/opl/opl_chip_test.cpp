/*
 * Drives the YM3526 and YM3812 chip classes through register writes and checks the three places
 * where a write shows up. The timer tests make a driver that owns a chip current in the sound
 * task, generate output so that scheduled time passes, and compare the times the driver logged per
 * timer id. The sound tests render samples and measure their pitch and amplitude. The view tests
 * render nothing: they write registers and read back the per-channel records, which hold status,
 * note, pan, flags and levels for nine FM channels followed by five rhythm voices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classic/sound/opl.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "tests/sound/fm/opl/opl_fixture.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"
#include "tests/support/fresh_sound_task.h"

using namespace opltest;

namespace {

// Init is checked with EXPECT because a fatal ASSERT needs a function returning void; after a
// failure the chip is still returned and the test goes on.
std::unique_ptr<ssYM3526> MakeOpl() {
  UseOutputRate();
  auto chip = std::make_unique<ssYM3526>(kTimerA, kTimerB);
  EXPECT_TRUE(chip->Init(kClock, kRate));
  return chip;
}

// Side 0 selects output on both sides, the same as the other values that name neither left nor
// right.
std::unique_ptr<ssYM3812> MakeOpl2(int side = 0) {
  UseOutputRate();
  auto chip = std::make_unique<ssYM3812>(kTimerA, kTimerB, side);
  EXPECT_TRUE(chip->Init(kClock, kRate, 0));
  return chip;
}

// ---- timers through the scheduler --------------------------------------------------

struct OplTimers : mirl_test::FreshSoundTask {
  // A driver owning a YM3812 at 3,579,545 Hz, made current.
  static TimerDriver* Start() {
    TimerDriver* d = nullptr;
    // The factory stores the driver in d as well as returning it, so the test can inspect the
    // driver once it is current.
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          d = new TimerDriver;
          auto* chip = new ssYM3812(kTimerA, kTimerB, 0);
          chip->Init(kClock, kRate, 0);
          // The driver is both the owner of the chip and the target of its interrupt release,
          // which it logs under kRelease beside the timer ids.
          chip->SetIrqTarget(d, kRelease);
          d->chip.reset(chip);
          return d;
        },
        nullptr);
    return d;
  }
};

// Due equals period for both timers, so they are armed from time zero by construction alone,
// before Init or any register write.
TEST_F(OplTimers, ConstructorArmsBothTimersAtTheirInitialPeriods) {
  ssYM3526 chip(kTimerA, kTimerB);
  EXPECT_DOUBLE_EQ(chip.GetTimerA()->period, 0.0125);
  EXPECT_DOUBLE_EQ(chip.GetTimerA()->due, 0.0125);
  EXPECT_DOUBLE_EQ(chip.GetTimerB()->period, 0.003125);
  EXPECT_DOUBLE_EQ(chip.GetTimerB()->due, 0.003125);
  EXPECT_TRUE(chip.GetTimerA()->enabled);
  EXPECT_TRUE(chip.GetTimerB()->enabled);
  // Init leaves them running; the first control write reports both stopped.
  ASSERT_TRUE(chip.Init(kClock, kRate));
  EXPECT_TRUE(chip.GetTimerA()->enabled);
  Reg(chip, 0x04, 0x00);
  EXPECT_FALSE(chip.GetTimerA()->enabled);
  EXPECT_FALSE(chip.GetTimerB()->enabled);
}

// The period runs from the register value up to 256: 0xFF leaves one step, so timer 1 takes 4
// ticks or 288 clocks, about 80 microseconds, while 0x00 gives all 256 steps, 1024 ticks.
TEST_F(OplTimers, ExpiriesComeAtTheProgrammedPeriodAndSetTheFlag) {
  // Timer 1: 4 ticks per step of register 0x02; timer 2: 16 per step of
  // 0x03; one tick is 72 clocks.
  struct Case {
    int reg, value, start, id, ticks;
    uint8_t flag;
  } cases[] = {{0x02, 0xFF, 0x01, kTimerA, 4, 0x40},     {0x02, 0x00, 0x01, kTimerA, 1024, 0x40},
               {0x03, 0xFF, 0x02, kTimerB, 16, 0x20},    {0x03, 0x00, 0x02, kTimerB, 4096, 0x20}};
  for (const Case& c : cases) {
    // Each case starts from a new task, so that time begins at zero again and no expiry of the
    // last case is counted. The driver pointer of the previous case must not be used after this.
    ssSoundTask::DestroyInstance();
    TimerDriver* d = Start();
    ssOPLChip& chip = *d->chip;
    Reg(chip, c.reg, c.value);
    Reg(chip, 0x04, c.start);
    // A third of a second is enough for the slowest case: 4096 ticks of 72 clocks last about 82
    // ms, which gives four expiries where three are required.
    Generate(kRate / 3);
    const double period = c.ticks * 72.0 / kClock;
    const std::vector<double> t = d->Times(c.id);
    ASSERT_GE(t.size(), 3u) << c.reg << " " << c.value;
    EXPECT_NEAR(t[0], period, 1e-9);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], period, 1e-9) << c.reg << " " << c.value;
    EXPECT_TRUE(d->Times(c.id == kTimerA ? kTimerB : kTimerA).empty());  // the other one is stopped
    // The mask keeps the two timer flags only, so the interrupt bit and the fixed low bits do not
    // matter here.
    EXPECT_EQ(chip.Read(0) & 0x60, c.flag);
    EXPECT_TRUE(d->Times(kRelease).empty());
  }
}

TEST_F(OplTimers, OnlyTheFallingInterruptLineReachesTheDriver) {
  TimerDriver* d = Start();
  ssOPLChip& chip = *d->chip;
  Reg(chip, 0x02, 0xFF);
  Reg(chip, 0x04, 0x01);
  Generate(100);
  ASSERT_FALSE(d->Times(kTimerA).empty());
  // 0x80 is the interrupt bit, 0x40 the flag of timer 1, and 0x06 the bits that read as set even
  // when idle.
  EXPECT_EQ(chip.Read(0), 0x80 | 0x40 | 0x06);
  EXPECT_TRUE(d->Times(kRelease).empty());  // the rising line calls nothing
  EXPECT_EQ(chip.OnTimerA(), 1);
  Reg(chip, 0x04, 0x80);  // flag reset: the line falls
  EXPECT_EQ(d->Times(kRelease).size(), 1u);
  EXPECT_EQ(chip.Read(0), 0x06);
  // The line is already low, so a second flag reset has no falling edge to report and the count
  // stays at one.
  Reg(chip, 0x04, 0x80);
  EXPECT_EQ(d->Times(kRelease).size(), 1u);
}

// Calls the timer handler directly instead of waiting for the scheduler. With bit 7 of register
// 0x08 set, one call must reach all nine channels and leave slot 1 of each in release, while the
// channel records, which follow register writes, stay unkeyed.
TEST_F(OplTimers, CsmKeysTheCoreOnTimerA) {
  auto owned = MakeOpl2();
  ssYM3812& chip = *owned;
  Reg(chip, 0x08, 0x80);
  EXPECT_EQ(chip.OnTimerA(), 1);  // flags enabled after reset
  for (int c = 0; c < 9; ++c) EXPECT_EQ(chip.GetCore()->channels[c].slots[1].env_state, OPL_EG_RELEASE) << c;
  // The view saw no key-on write.
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0);
}

// ---- sound ------------------------------------------------------------------------------

TEST(OplChipSound, ToneFollowsBlockAndFNumberAndShowsItsNote) {
  // clock / 72 x F x 2^(block - 1) / 2^19 Hz and its note (57 = A4 at 440 Hz).
  struct Case {
    int block, fnum;
    uint8_t note;
  } cases[] = {{2, 0x2D0, 37}, {3, 0x3FF, 55}, {4, 0x244, 57}, {5, 0x1C8, 65}, {6, 0x155, 72}, {7, 0x200, 91}};
  UseOutputRate();
  for (const Case& c : cases) {
    auto owned = MakeOpl2();
    ssYM3812& chip = *owned;
    Sine(chip, 0, c.block, c.fnum);
    // For block 4 and F-number 0x244 (580) this is 49715.9 x 580 x 8 / 524288, about 440 Hz, hence
    // note 57 in the table.
    const double hz = kClock / 72.0 * c.fnum * std::pow(2.0, c.block - 1) / 524288.0;
    // The render is long because the spectral peak has to be placed within 5 cents, which at the
    // lowest tone, near 137 Hz, is only about 0.4 Hz.
    const auto x = Render(chip, 65536);
    EXPECT_NEAR(opmtest::Cents(opmtest::PeakFrequency(x, kRate), hz), 0.0, 5.0) << c.block << " " << c.fnum;
    EXPECT_EQ(chip.GetChannelInfo(0)->note, c.note) << c.block << " " << c.fnum;
    EXPECT_EQ(*std::max_element(x.begin(), x.end()), 4084);
  }
}

// Bit n of the mask silences channel n, counted from zero. The tone is not keyed again after the
// mask is cleared, so its return shows that muting leaves the note running.
TEST(OplChipSound, MuteMaskReachesTheCore) {
  auto owned = MakeOpl();
  ssYM3526& chip = *owned;
  Sine(chip, 2, 4, 0x244);
  chip.SetMuteMask(1u << 2);
  EXPECT_EQ(sigtest::PeakToPeak(Render(chip, 2048)), 0.0);
  chip.SetMuteMask(0);
  EXPECT_GT(sigtest::PeakToPeak(Render(chip, 2048)), 8000.0);
}

TEST(OplChipSound, StatusReadsAlwaysHaveBitsOneAndTwo) {
  auto opl = MakeOpl();
  auto opl2 = MakeOpl2();
  for (ssOPLChip* chip : {static_cast<ssOPLChip*>(opl.get()), static_cast<ssOPLChip*>(opl2.get())}) {
    EXPECT_EQ(chip->Read(0), 0x06);
    chip->Write(0, 0x20);
    EXPECT_EQ(chip->Read(1), 0xFF);
  }
}

// ---- channel view -------------------------------------------------------------------------

TEST(OplChipView, OutputSideSetsFormatPanAndFlags) {
  struct Case {
    int side;
    uint16_t format;
    uint8_t pan;
    uint32_t flags;
  } cases[] = {{4, 0x200, 1, 0x8080},   {0x200, 0x200, 1, 0x8080}, {8, 0x400, 19, 0x8008},
               {0x400, 0x400, 19, 0x8008}, {3, 0x100, 10, 0x8088}, {0, 0x100, 10, 0x8088}};
  UseOutputRate();
  for (const Case& c : cases) {
    auto owned = MakeOpl2(c.side);
    ssYM3812& chip = *owned;
    EXPECT_EQ(chip.GetOutputFormat(0), c.format) << c.side;
    for (int i = 0; i < chip.GetChannelCount(); ++i) {
      EXPECT_EQ(chip.GetChannelInfo(i)->pan, c.pan) << c.side << " " << i;
      EXPECT_EQ(chip.GetChannelInfo(i)->flags, c.flags) << c.side << " " << i;
    }
  }
  ssYM3526 opl(kTimerA, kTimerB);
  EXPECT_EQ(opl.GetOutputFormat(0), SS_OUTPUT_MONO32);
}

TEST(OplChipView, RecordsAreNamedAndRhythmStartsAtFullLevel) {
  auto opl = MakeOpl();
  auto opl2 = MakeOpl2();
  EXPECT_EQ(opl->GetName(), "YM3526");
  EXPECT_EQ(opl2->GetName(), "YM3812");
  EXPECT_EQ(opl2->GetClock(), kClock);
  EXPECT_EQ(opl2->GetChannelCount(), 14);
  // Valid records are 0 to 13, so the index equal to the count yields null rather than a record.
  EXPECT_EQ(opl2->GetChannelInfo(14), nullptr);
  const char* names[] = {"YM3812 Ch1", "YM3812 Ch9", "YM3812 RHY-BD", "YM3812 RHY-SD",
                         "YM3812 RHY-TOM", "YM3812 RHY-TC", "YM3812 RHY-HH"};
  const int records[] = {0, 8, 9, 10, 11, 12, 13};
  for (int k = 0; k < 7; ++k) {
    const ssChannelInfo* info = opl2->GetChannelInfo(records[k]);
    EXPECT_STREQ(info->name, names[k]);
    EXPECT_EQ(info->note, 57);
    EXPECT_EQ(info->decay, 1);
    EXPECT_EQ(info->real_chip, 0);
    const uint8_t full = records[k] >= 9 ? 127 : 0;
    EXPECT_EQ(info->levels[0], full);
    EXPECT_EQ(info->levels[1], full);
    EXPECT_EQ(info->levels[2], 0);
  }
  EXPECT_STREQ(opl->GetChannelInfo(0)->name, "YM3526 Ch1");
  EXPECT_STREQ(opl->GetChannelInfo(13)->name, "YM3526 RHY-HH");
}

// Snare and hi-hat take their note from channel 7, tom and cymbal from channel 8. Bit 7 of the
// status marks a new key-on for the view to take, and it is set again only when the key bit goes
// from off to on.
TEST(OplChipView, KeysAndNotesFollowTheChannelRegisters) {
  auto owned = MakeOpl2();
  ssYM3812& chip = *owned;
  Reg(chip, 0xA7, 0x44);
  Reg(chip, 0xB7, 0x30 | 0x02);  // key on, block 4, F-number 0x244: A4
  EXPECT_EQ(chip.GetChannelInfo(7)->status, 255);
  for (int r : {7, int(ssOPLChip::kSD), int(ssOPLChip::kHH)}) EXPECT_EQ(chip.GetChannelInfo(r)->note, 57) << r;
  EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kTOM)->note, 57);  // untouched default
  chip.GetChannelInfo(7)->status = 0x7F;  // the view took the event
  Reg(chip, 0xB7, 0x32);                  // still keyed: no new event
  EXPECT_EQ(chip.GetChannelInfo(7)->status, 0x7F);
  Reg(chip, 0xB7, 0x12);
  EXPECT_EQ(chip.GetChannelInfo(7)->status, 0);
  Reg(chip, 0xA8, 0x00);
  Reg(chip, 0xB8, 0x20 | (3 << 2) | 0x03);  // block 3, F-number 0x300
  // The note lookup takes block and F-number packed as block x 1024 + F, here 3 x 1024 + 768 =
  // 3840.
  EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kTC)->note, chip.GetNote(3 * 1024 + 0x300));
  EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kTOM)->note, chip.GetNote(3 * 1024 + 0x300));
}

TEST(OplChipView, RhythmRegisterKeysTheRhythmRecords) {
  auto owned = MakeOpl();
  ssYM3526& chip = *owned;
  Reg(chip, 0xB6, 0x20);
  Reg(chip, 0xBD, 0x11);  // rhythm keys without rhythm mode: nothing in the view
  EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kBD)->status, 0);
  EXPECT_EQ(chip.GetChannelInfo(6)->status, 255);
  // Bit 0x20 turns rhythm mode on; only then do the low five bits key the rhythm records, from BD
  // at 0x10 down to HH at 0x01.
  Reg(chip, 0xBD, 0x20 | 0x11);  // BD and HH
  EXPECT_EQ(chip.GetChannelInfo(6)->status, 0x80);  // FM 7-9 keep only the event bit
  const uint8_t expected[5] = {255, 0, 0, 0, 255};  // BD, SD, TOM, TC, HH
  for (int v = 0; v < 5; ++v) EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kBD + v)->status, expected[v]) << v;
  Reg(chip, 0xBD, 0x20 | 0x01);
  // Release clears the low seven bits but keeps an event that has not been taken, so 255 becomes
  // 0x80 and a short hit is still visible.
  EXPECT_EQ(chip.GetChannelInfo(ssOPLChip::kBD)->status, 0x80);
}

TEST(OplChipView, CarrierLevelsMoveTheMetersAndModulatorsDoNot) {
  // (register, records): a carrier sets its channel and the rhythm voices
  // that follow the channel.
  struct Case {
    int reg;
    std::vector<int> records;
  } cases[] = {{0x43, {0}}, {0x4D, {5}}, {0x53, {6, 9}}, {0x54, {7, 10, 13}}, {0x55, {8, 11, 12}},
               {0x40, {}},  {0x4A, {}},  {0x51, {}}};
  UseOutputRate();
  for (const Case& c : cases) {
    ssYM3812 chip(kTimerA, kTimerB, 4);  // left side only
    ASSERT_TRUE(chip.Init(kClock, kRate, 0));
    std::vector<uint8_t> before;
    for (int i = 0; i < 14; ++i) before.push_back(chip.GetChannelInfo(i)->levels[0]);
    // The low six bits hold the attenuation and each step costs two levels: 127 - 2 x 16 = 95.
    Reg(chip, c.reg, 0x90 | 0x10);  // KSL bits ignored, TL 16: level 127 - 32
    for (int i = 0; i < 14; ++i) {
      const bool moved = std::find(c.records.begin(), c.records.end(), i) != c.records.end();
      EXPECT_EQ(chip.GetChannelInfo(i)->levels[0], moved ? 95 : before[size_t(i)]) << c.reg << " " << i;
      // On a left-only chip a moved rhythm record drops to 0 on the right, while one that was not
      // written keeps its initial 127 there.
      EXPECT_EQ(chip.GetChannelInfo(i)->levels[1], i >= 9 && !moved ? 127 : 0) << c.reg << " " << i;
    }
  }
}

TEST(OplChipView, RegisterDumpComesFromTheMirror) {
  auto owned = MakeOpl2();
  ssYM3812& chip = *owned;
  for (int r = 0xF0; r < 0x100; ++r) Reg(chip, r, r ^ 0x5A);
  uint8_t buf[16] = {};
  // The copy stops at the end of the 256 registers, so 16 bytes requested from 250 yield 6, and a
  // start at 256 yields none.
  EXPECT_EQ(chip.DumpRegisters(buf, 16, 250), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buf[i], (250 + i) ^ 0x5A);
  EXPECT_EQ(chip.DumpRegisters(buf, 16, 256), 0);
  EXPECT_EQ(chip.GetRegisterAreaSize(), 256);
}

}  // namespace
