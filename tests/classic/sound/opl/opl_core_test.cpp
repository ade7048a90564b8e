/*
 * Drives the OPL core through register writes and checks its timers, status reads, sound output,
 * envelopes, rhythm voices, Y8950 ADPCM and lookup tables. A test builds a Core, writes registers
 * with W or the Sine and KeyOff helpers, and then renders samples, reads a status port or looks
 * straight into the slot state. Timers do not run by themselves here: the tests call
 * opl_timer_over in place of an expiry, and the Core records what the chip reports in timer_calls
 * and irq_calls. Table-driven tests build a new Core per row, so no register state carries over
 * between rows.
 */
#include "classic/sound/opl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "classic/sound/opl_tables.h"
#include "tests/classic/sound/opl/opl_test_util.h"
#include "tests/support/deltat_encoder.h"

using namespace opltest;

namespace {

// Length of one timer tick in seconds, the unit in which timer periods are reported.
constexpr double kTick = 72.0 / kClock;

// ---- timers and status -----------------------------------------------------------

TEST(OplTimers, PeriodsFollowTheCountRegisters) {
  // Timer 1 counts 4 ticks per step, timer 2 16; a tick is 72 clocks.
  struct Case {
    // Expected ticks are (256 - value) times the step length: 0xC0 on timer 1 gives 64 x 4 = 256,
    // and 0x80 on timer 2 gives 128 x 16 = 2048.
    int reg, value, start, timer, ticks;
  } cases[] = {{0x02, 0xFF, 0x01, 0, 4},  {0x02, 0x00, 0x01, 0, 1024}, {0x02, 0xC0, 0x01, 0, 256},
               {0x03, 0xFF, 0x02, 1, 16}, {0x03, 0x00, 0x02, 1, 4096}, {0x03, 0x80, 0x02, 1, 2048}};
  for (const Case& c : cases) {
    Core core;
    core.W(c.reg, c.value);
    core.W(0x04, c.start);
    ASSERT_EQ(core.timer_calls.size(), 2u) << c.reg << " " << c.value;
    // Timers are numbered from 0 and reported in descending order, so the call for index 1 comes
    // first in the list and the one for index 0 second.
    const TimerCall& started = core.timer_calls[c.timer == 1 ? 0 : 1];
    EXPECT_EQ(started.timer, c.timer);
    EXPECT_DOUBLE_EQ(started.period, c.ticks * kTick) << c.reg << " " << c.value;
    EXPECT_EQ(core.timer_calls[c.timer == 1 ? 1 : 0].period, 0.0);  // the other one stops
  }
}

// The first control write counts as a change for both timers even though it starts neither. After
// that a timer is reported only when its start bit changes, which is why going from 0x03 to 0x02
// adds one call, not two.
TEST(OplTimers, FirstControlWriteAfterResetReportsTimerTwoThenOne) {
  Core core;
  core.W(0x04, 0x00);
  EXPECT_EQ(core.timer_calls, (std::vector<TimerCall>{{1, 0.0}, {0, 0.0}}));
  core.W(0x04, 0x00);  // no change: nothing reported
  EXPECT_EQ(core.timer_calls.size(), 2u);
  core.W(0x04, 0x03);
  EXPECT_EQ(core.timer_calls, (std::vector<TimerCall>{{1, 0.0}, {0, 0.0}, {1, 4096 * kTick}, {0, 1024 * kTick}}));
  core.W(0x04, 0x02);  // timer 1 stops alone
  EXPECT_EQ(core.timer_calls.back(), (TimerCall{0, 0.0}));
  EXPECT_EQ(core.timer_calls.size(), 5u);
}

TEST(OplTimers, ExpirySetsTheFlagRaisesTheLineAndRearms) {
  Core core;
  // 0xF0 leaves 16 steps before overflow: 16 x 4 = 64 ticks here and 16 x 16 = 256 for timer 2
  // below.
  core.W(0x02, 0xF0);  // 64 ticks
  core.W(0x03, 0xF0);  // 256 ticks
  core.W(0x04, 0x03);
  core.timer_calls.clear();

  // The result is the state of the interrupt line after the expiry: 1 here, 0 when the flag is
  // masked. The same call reports the period again, so an expired timer is re-armed without
  // another register write.
  EXPECT_EQ(opl_timer_over(core.chip, 0), 1);
  EXPECT_EQ(core.chip->status, OPL_STATUS_IRQ | OPL_STATUS_TIMER1);
  EXPECT_EQ(core.irq_calls, std::vector<int>{1});
  EXPECT_EQ(core.timer_calls, (std::vector<TimerCall>{{0, 64 * kTick}}));

  EXPECT_EQ(opl_timer_over(core.chip, 1), 1);
  EXPECT_EQ(core.chip->status, OPL_STATUS_IRQ | OPL_STATUS_TIMER1 | OPL_STATUS_TIMER2);
  EXPECT_EQ(core.irq_calls, std::vector<int>{1});  // already active
  EXPECT_EQ(core.timer_calls.back(), (TimerCall{1, 256 * kTick}));
  // The low bits 0x06 are added by the YM3526 read. The stored status does not hold them, as the
  // comparison above shows.
  EXPECT_EQ(ym3526_read(core.chip, 0), 0x80 | 0x40 | 0x20 | 0x06);

  // The flag reset releases the line once.
  core.W(0x04, 0x80);
  EXPECT_EQ(core.chip->status, 0);
  EXPECT_EQ(core.irq_calls, (std::vector<int>{1, 0}));
}

// A mask bit hides the flag from the status read and from the interrupt line but does not discard
// it, so unmasking later raises the line without a new expiry.
TEST(OplTimers, MaskedFlagIsSetButHiddenAndRaisesNothing) {
  Core core;
  core.W(0x04, 0x40 | 0x01);  // mask timer 1, start it
  EXPECT_EQ(opl_timer_over(core.chip, 0), 0);
  EXPECT_EQ(core.chip->status, OPL_STATUS_TIMER1);
  EXPECT_TRUE(core.irq_calls.empty());
  EXPECT_EQ(ym3526_read(core.chip, 0), 0x06);
  // Unmasking raises the line for the pending flag.
  core.W(0x04, 0x01);
  EXPECT_EQ(core.irq_calls, std::vector<int>{1});
  EXPECT_EQ(ym3526_read(core.chip, 0), 0xC6);
}

TEST(OplTimers, FlagResetKeepsBufferReadyAndLeavesTheTimersAlone) {
  Core core(OPL_TYPE_Y8950);
  core.W(0x04, 0x03);
  opl_timer_over(core.chip, 0);
  opl_timer_over(core.chip, 1);
  // BRDY (0x08) is already set after reset on the Y8950, so adding EOS to the two timer flags
  // completes the five status bits checked next.
  opl_set_status_flags(core.chip, OPL_STATUS_EOS);
  ASSERT_EQ(core.chip->status, 0x80 | 0x40 | 0x20 | 0x10 | 0x08);
  const size_t calls = core.timer_calls.size();
  // With bit 7 set the write is a flag reset and its other bits are ignored. The start bits are 0
  // in 0x80, yet neither timer stops.
  core.W(0x04, 0x80);
  EXPECT_EQ(core.chip->status, OPL_STATUS_IRQ | OPL_STATUS_BRDY);  // BRDY is still enabled
  EXPECT_EQ(core.timer_calls.size(), calls);
  EXPECT_EQ(core.chip->timer_running[0], 1);
  EXPECT_EQ(core.chip->timer_running[1], 1);
  // Masking BRDY releases the line.
  core.irq_calls.clear();
  // The start bits are repeated so that this write changes the BRDY mask and leaves both timers
  // running.
  core.W(0x04, 0x08 | 0x03);
  EXPECT_EQ(core.irq_calls, std::vector<int>{0});
}

// In CSM mode the expiry of timer 1 keys a slot on and off again within one call. An unkeyed slot
// therefore ends in release with its phase restarted, while one held by its channel key goes on
// undisturbed.
TEST(OplTimers, CsmKeysEveryUnkeyedSlotIntoRelease) {
  Core core;
  core.Sine(0, 4, 0x200);  // channel 0 keyed through its register
  // Lets channel 0 get through its attack, so that a wrongly restarted envelope would show as a
  // state other than sustain.
  core.Render(16);
  core.W(0x08, 0x80);
  // A nonzero phase makes the restart by the key-on visible.
  for (int c = 1; c < 9; ++c) core.Slot(c, 1).phase = 0x1234567;
  opl_timer_over(core.chip, 0);
  for (int c = 1; c < 9; ++c)
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(core.Slot(c, k).env_state, OPL_EG_RELEASE) << c;
      EXPECT_EQ(core.Slot(c, k).key_sources, 0u);
    }
  EXPECT_EQ(core.Slot(1, 1).phase, 0u);  // restarted
  EXPECT_EQ(core.Slot(0, 1).env_state, OPL_EG_SUSTAIN);
  EXPECT_EQ(core.Slot(0, 1).key_sources, OPL_KEY_CHANNEL);
  // Timer 2 never keys, nor does timer 1 outside CSM mode.
  core.W(0x08, 0x00);
  // A key from either timer would move the slot out of OFF, so an unchanged state proves that no
  // key came.
  core.Slot(1, 1).env_state = OPL_EG_OFF;
  opl_timer_over(core.chip, 0);
  opl_timer_over(core.chip, 1);
  EXPECT_EQ(core.Slot(1, 1).env_state, OPL_EG_OFF);
}

TEST(OplStatus, ReadsByChipAndAddress) {
  struct Case {
    uint8_t type;
    int address;
    uint8_t expected;
  } cases[] = {
      {OPL_TYPE_YM3526, 0x05, 0x06}, {OPL_TYPE_YM3526, 0x1A, 0x06}, {OPL_TYPE_YM3526, 0x20, 0xFF},
      {OPL_TYPE_YM3812, 0x0F, 0x06}, {OPL_TYPE_YM3812, 0xBD, 0xFF}, {OPL_TYPE_Y8950, 0x05, 0x00},
      {OPL_TYPE_Y8950, 0x19, 0x00},  {OPL_TYPE_Y8950, 0x1A, 0x80},  {OPL_TYPE_Y8950, 0x0F, 0x00},
      {OPL_TYPE_Y8950, 0x20, 0xFF},
  };
  for (const Case& c : cases) {
    Core core(c.type);
    // Port 0 latches the register address, and the read from port 1 below answers for that
    // address.
    opl_write(core.chip, 0, c.address);
    const uint8_t v = (c.type & OPL_TYPE_ADPCM) ? y8950_read(core.chip, 1) : ym3526_read(core.chip, 1);
    EXPECT_EQ(v, c.expected) << int(c.type) << " " << c.address;
  }
  Core opl, y8950(OPL_TYPE_Y8950);
  EXPECT_EQ(ym3526_read(opl.chip, 0), 0x06);  // no flags, bits 1 and 2 always set
  EXPECT_EQ(y8950_read(y8950.chip, 0), 0x88);  // buffer ready after reset, enabled
}

// ---- sound -------------------------------------------------------------------------

TEST(OplSound, FullLevelSineCarrierPeaksAt4084) {
  for (uint8_t type : {OPL_TYPE_YM3526, OPL_TYPE_YM3812}) {
    Core core(type);
    core.Sine(0, 4, 0x200);
    const auto [lo, hi] = Extremes(core.Render(8192));
    // 4084 is the largest entry of the level table, so a single channel at full level reaches the
    // output unscaled.
    EXPECT_EQ(hi, 4084);
    EXPECT_EQ(lo, -4084);
  }
}

// Nine peaks add up to 9 x 4084 = 36756, beyond 16 bits, so the sum must clamp at both ends
// instead of wrapping.
TEST(OplSound, NineChannelsInPhaseSaturateTheMix) {
  Core core;
  for (int c = 0; c < 9; ++c) core.Sine(c, 4, 0x200);
  const auto [lo, hi] = Extremes(core.Render(4096));
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(lo, -32768);
}

TEST(OplSound, AdditiveConnectionSendsTheModulatorToTheOutput) {
  Core core;
  core.Sine(0, 4, 0x200, 0x3F);  // carrier at TL 63: -47 dB
  core.W(0x40, 0x00);            // modulator at full level, attacking at once
  core.W(0x60, 0xF0);
  core.W(0xC0, 0x01);            // connection 1
  const auto [lo, hi] = Extremes(core.Render(8192));
  EXPECT_GE(hi, 4084);
  // The carrier still adds a little: 47 dB below 4084 is about 18, well inside the allowance of
  // 40.
  EXPECT_LE(hi, 4084 + 40);
  EXPECT_LE(lo, -4084);
}

TEST(OplSound, MutedChannelIsSkippedAndTheOthersPlay) {
  Core core;
  core.Sine(0, 4, 0x200);
  core.Sine(3, 5, 0x200);
  opl_set_mute_mask(core.chip, 1u << 3);
  EXPECT_EQ(Extremes(core.Render(4096)).second, 4084);
  opl_set_mute_mask(core.chip, 1u << 0 | 1u << 3);
  const auto [lo, hi] = Extremes(core.Render(1024));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(OplSound, WaveformSelectNeedsTheYm3812AndItsEnableBit) {
  struct Case {
    uint8_t type;
    bool enable_first;
    // Start of the chosen wave in the wave table, at 1024 entries per wave.
    uint16_t wave_offset;
  } cases[] = {{OPL_TYPE_YM3526, true, 0}, {OPL_TYPE_YM3812, false, 0}, {OPL_TYPE_YM3812, true, 1024}};
  for (const Case& c : cases) {
    Core core(c.type);
    if (c.enable_first) core.W(0x01, 0x20);
    core.Sine(0, 4, 0x200);
    core.W(0xE3, 0x01);  // carrier of channel 0: half sine
    EXPECT_EQ(core.Slot(0, 1).wave_offset, c.wave_offset) << int(c.type);
    const auto [lo, hi] = Extremes(core.Render(4096));
    EXPECT_EQ(hi, 4084);
    EXPECT_EQ(lo, c.wave_offset ? 0 : -4084) << int(c.type);
  }
  // Clearing the enable keeps the waves already chosen and ignores new ones.
  Core core(OPL_TYPE_YM3812);
  core.W(0x01, 0x20);
  core.W(0xE3, 0x03);
  core.W(0x01, 0x00);
  core.W(0xE3, 0x02);
  EXPECT_EQ(core.Slot(0, 1).wave_offset, 3 * 1024);
}

// ---- envelope --------------------------------------------------------------------

TEST(OplEnvelope, AttackRate15IsInstantFromKeyScale2) {
  // KSR set: key scale = block x 2 + F-number bit 9; clear: that >> 2.
  struct Case {
    // KSR is bit 4 of register 0x20. For block 7 and F-number 0x3FF the unshifted key scale is 7 x
    // 2 + 1 = 15; with KSR clear it becomes 15 >> 2 = 3.
    bool ksr;
    int block, fnum;
    uint8_t key_scale;
    bool instant;
  } cases[] = {{true, 0, 0x100, 0, false}, {true, 0, 0x200, 1, false}, {true, 1, 0x100, 2, true},
               {false, 3, 0x200, 1, false}, {false, 4, 0x100, 2, true}, {false, 7, 0x3FF, 3, true}};
  for (const Case& c : cases) {
    Core core(OPL_TYPE_YM3812, kUnitClock, kUnitRate);
    core.Sine(0, c.block, c.fnum, 0, c.ksr ? 0x31 : 0x21);
    // A reference to the live slot, so the checks after each Render see the current state.
    const opl_slot_state& s = core.Slot(0, 1);
    EXPECT_EQ(s.key_scale, c.key_scale);
    // Key scales 0 and 1 leave attack rate 15 on row 12, while 2 and 3 move it to row 13, the
    // instant one. Rows are 8 entries long.
    EXPECT_EQ(s.attack_row, c.instant ? 13 * 8 : 12 * 8) << c.block << " " << c.fnum;
    // One envelope tick per sample: instant reaches 0 at once; row 12 takes
    // 511, 255, 127, ... 1, 0 in nine ticks.
    core.Render(1);
    EXPECT_EQ(s.attenuation, c.instant ? 0 : 255);
    core.Render(8);
    EXPECT_EQ(s.attenuation, 0);
  }
}

TEST(OplEnvelope, DecayTimeFollowsTheRate) {
  // Effective rate E (no key scaling) is due every 2^(12 - E) ticks and adds
  // 0, 1, 0, 1, ... (row 0): 64 units take 127 due steps, 127 x 2^(12 - E)
  // ticks from the end of the attack.
  for (int dr : {4, 6, 9, 12}) {
    Core core(OPL_TYPE_YM3812, kUnitClock, kUnitRate);
    core.Sine(0, 0, 0x100);
    core.W(0x63, 0xF0 | dr);
    // Sustain level 15 lies at 496 units, so the decay passes 64 units without reaching the
    // sustain state.
    core.W(0x83, 0xFF);  // SL 15, RR 15
    const opl_slot_state& s = core.Slot(0, 1);
    while (s.env_state == OPL_EG_ATTACK) core.Render(1);
    ASSERT_EQ(s.attenuation, 0);
    // The slowest case, DR 4, needs about 127 x 256 = 32512 ticks. The limit of 2^22 in the loop
    // ends the test if the level never gets there.
    int ticks = 0;
    while (s.attenuation < 64 && ticks < 1 << 22) core.Render(1), ++ticks;
    const int period = 1 << (12 - dr);
    EXPECT_NEAR(ticks, 127 * period, period / 2 + 16) << dr;
  }
}

TEST(OplEnvelope, ReleaseRateZeroHoldsTheLevel) {
  Core core(OPL_TYPE_YM3812, kUnitClock, kUnitRate);
  core.Sine(0, 4, 0x200);
  core.W(0x63, 0xF8);  // DR 8
  core.W(0x83, 0xF0);  // SL 15, RR 0
  core.Render(3000);
  const opl_slot_state& s = core.Slot(0, 1);
  ASSERT_EQ(s.env_state, OPL_EG_DECAY);
  core.KeyOff(0);
  // Taken after the key-off and before the next render, so any step made during release would show
  // as a difference.
  const int32_t held = s.attenuation;
  EXPECT_GT(held, 0);
  core.Render(20000);
  EXPECT_EQ(s.env_state, OPL_EG_RELEASE);
  EXPECT_EQ(s.attenuation, held);
}

TEST(OplEnvelope, PercussiveToneReleasesWhileKeyed) {
  for (int mode : {0x01, 0x21}) {  // EG-TYP clear, then set
    Core core;
    core.Sine(0, 4, 0x200, 0, mode);
    // With sustain level 0 the decay ends at once. The slot then stays in the sustain state in
    // both modes, but with EG-TYP clear the level keeps falling there at the release rate until it
    // reaches OPL_ENV_MAX.
    core.W(0x83, 0x08);  // SL 0, RR 8
    core.Render(20000);
    const opl_slot_state& s = core.Slot(0, 1);
    EXPECT_EQ(s.env_state, OPL_EG_SUSTAIN);
    EXPECT_EQ(s.attenuation, mode & 0x20 ? 0 : OPL_ENV_MAX) << mode;
  }
}

TEST(OplEnvelope, SustainLevelTable) {
  Core core;
  for (int sl = 0; sl < 16; ++sl) {
    // One sustain step is 16 units, or 3 dB at 0.1875 dB per unit. Level 15 breaks the sequence
    // and stands for 31 x 16 = 496 units, 93 dB.
    core.W(0x83, sl << 4);
    EXPECT_EQ(core.Slot(0, 1).sustain_level, sl == 15 ? 496u : 16u * uint32_t(sl)) << sl;
  }
}

TEST(OplEnvelope, KeyScaleLevelShiftsByField) {
  // Block 7 with the top F-number bits 1111: 224 units; 32 less per block.
  struct Case {
    int block, ksl;
    int32_t level;
  } cases[] = {{7, 0, 8}, {7, 1, 8 + 56}, {7, 2, 8 + 112}, {7, 3, 8 + 224}, {5, 3, 8 + 160}, {0, 3, 8}};
  for (const Case& c : cases) {
    Core core;
    core.W(0x43, (c.ksl << 6) | 2);  // TL 2: 8 units
    // The frequency is set after the KSL field, so this write has to recompute the level. Block 5
    // gives 224 - 2 x 32 = 160 units, and block 0 gives 224 - 7 x 32 = 0, leaving just the 8 units
    // of TL.
    core.SetFrequency(0, c.block, 0x3C0, false);
    EXPECT_EQ(core.Slot(0, 1).level_with_ksl, c.level) << c.block << " " << c.ksl;
  }
}

TEST(OplEnvelope, DeepTremoloDipsBy26Units) {
  // AM on the carrier: 0xBD bit 7 gives up to 26 units (4.9 dB), else 6.
  struct Case {
    int bd;
    double db;
  } cases[] = {{0x80, -26 * 0.1875}, {0x00, -6 * 0.1875}};
  for (const Case& c : cases) {
    Core core(OPL_TYPE_YM3812, kUnitClock, kUnitRate);
    // 0xA1 sets AM (0x80) and EG-TYP (0x20) with multiple 1, so the envelope holds steady and the
    // tremolo alone changes the level.
    core.Sine(0, 6, 0x200, 0, 0xA1);
    core.W(0xBD, c.bd);
    const auto x = core.Render(210 * 64);  // one LFO period
    double lowest = 1e9;
    // Takes the peak of each 64-sample window and keeps the smallest, which is the level at the
    // deepest point of the tremolo. A window must cover a whole carrier period; at block 6 and
    // F-number 0x200 a period is 32 samples.
    for (size_t i = 0; i + 64 <= x.size(); i += 64) {
      int32_t peak = 0;
      for (size_t j = i; j < i + 64; ++j) peak = std::max(peak, std::abs(x[j]));
      lowest = std::min(lowest, double(peak));
    }
    EXPECT_NEAR(20 * std::log10(lowest / 4084.0), c.db, 0.15) << c.bd;
  }
}

// ---- rhythm ------------------------------------------------------------------------

TEST(OplRhythm, RegisterBDKeysTheFiveVoices) {
  // (key bit, channel, slot): BD both operators of channel 6, HH and SD the
  // modulator and carrier of channel 7, TOM and TC those of channel 8.
  struct Case {
    int bit;
    std::vector<std::pair<int, int>> slots;
  } cases[] = {{0x10, {{6, 0}, {6, 1}}}, {0x08, {{7, 1}}}, {0x04, {{8, 0}}}, {0x02, {{8, 1}}}, {0x01, {{7, 0}}}};
  for (const Case& c : cases) {
    Core core;
    // Bit 5 turns rhythm mode on; the low five bits key the voices.
    core.W(0xBD, 0x20 | c.bit);
    for (int ch = 6; ch < 9; ++ch)
      for (int k = 0; k < 2; ++k) {
        const bool keyed = std::find(c.slots.begin(), c.slots.end(), std::pair{ch, k}) != c.slots.end();
        EXPECT_EQ(core.Slot(ch, k).key_sources, keyed ? OPL_KEY_RHYTHM : 0u) << c.bit << " " << ch << k;
      }
    // The same bits without rhythm mode key nothing.
    Core off;
    off.W(0xBD, c.bit);
    for (int ch = 6; ch < 9; ++ch) EXPECT_EQ(off.Slot(ch, 0).key_sources | off.Slot(ch, 1).key_sources, 0u);
  }
}

// key_sources is a set of bits, and a slot is released when the last one goes. Channel 6 is also
// held by its own key and so keeps its attack, while channels 7 and 8 had only the rhythm key.
TEST(OplRhythm, LeavingRhythmModeRemovesOnlyTheRhythmKey) {
  Core core;
  core.SetFrequency(6, 4, 0x200, true);
  core.W(0xBD, 0x3F);
  ASSERT_EQ(core.Slot(6, 0).key_sources, OPL_KEY_CHANNEL | OPL_KEY_RHYTHM);
  core.W(0xBD, 0x1F);  // rhythm mode off, key bits left set
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(core.Slot(6, k).key_sources, OPL_KEY_CHANNEL);
    EXPECT_EQ(core.Slot(6, k).env_state, OPL_EG_ATTACK);
    EXPECT_EQ(core.Slot(7, k).key_sources, 0u);
    EXPECT_EQ(core.Slot(7, k).env_state, OPL_EG_RELEASE);
    EXPECT_EQ(core.Slot(8, k).key_sources, 0u);
  }
}

TEST(OplRhythm, EachVoiceSoundsAloneAndItsMuteBitSilencesIt) {
  struct Case {
    const char* name;
    int key;
    uint32_t mute;
  } cases[] = {{"BD", 0x10, OPL_MUTE_BD}, {"SD", 0x08, OPL_MUTE_SD}, {"TOM", 0x04, OPL_MUTE_TOM},
               {"TC", 0x02, OPL_MUTE_TC}, {"HH", 0x01, OPL_MUTE_HH}};
  for (const Case& c : cases) {
    for (bool muted : {false, true}) {
      Core core;
      for (int ch = 6; ch < 9; ++ch) {
        core.Sine(ch, 4, 0x1C0 + 0x20 * ch);
        // The channel key is dropped so that register 0xBD alone makes a voice sound.
        core.KeyOff(ch);
        core.W(0x60 + ModOffset(ch), 0xF0);  // the modulators sound as voices too
        core.W(0x40 + ModOffset(ch), 0x00);
      }
      core.W(0xC6, 0x01);  // BD without modulation
      // 0x3E00 is the five rhythm mute bits, 9 to 13. The muted run silences the tested voice; the
      // other run silences the remaining four, so any sound heard must come from the voice under
      // test.
      opl_set_mute_mask(core.chip, muted ? c.mute : ~c.mute & 0x3E00);
      core.W(0xBD, 0x20 | c.key);
      const auto [lo, hi] = Extremes(core.Render(4096));
      if (muted) {
        EXPECT_EQ(hi - lo, 0) << c.name;
      } else {
        EXPECT_GT(hi - lo, 4000) << c.name;
        EXPECT_LE(hi, 2 * 4084) << c.name;  // at twice a channel's level
      }
    }
  }
}

// ---- Y8950 ADPCM --------------------------------------------------------------------

// One nibble per sample: rate_scale 2 with delta-N 0x8000.
constexpr uint32_t kAdpcmClock = 3600000, kAdpcmRate = 25000;

TEST(OplAdpcm, EncodedStreamPlaysAsTheDeltaTRuleGives) {
  Core core(OPL_TYPE_Y8950, kAdpcmClock, kAdpcmRate);
  const auto pcm = deltat_test::TwoTones(256, 12000, 37.0, 5000, 11.3);
  const deltat_test::Encoded e = deltat_test::Encode(pcm);
  // Checks the test encoder against its own decoder first, so that a mismatch further down points
  // to the chip.
  ASSERT_EQ(deltat_test::Decode(e.bytes), e.decoded);
  std::vector<uint8_t> memory(1024, 0);
  std::copy(e.bytes.begin(), e.bytes.end(), memory.begin());
  y8950_set_delta_t_memory(core.chip, memory.data(), uint32_t(memory.size()));

  core.W(0x08, 0x00);  // ROM-type memory: addresses in 4-byte units
  core.W(0x09, 0x00);
  core.W(0x0A, 0x00);
  core.W(0x0B, 32);    // stop after the 128 bytes of data and one unit more
  core.W(0x0C, 0x00);
  // Delta-N 0x8000 is half of 65536: 3600000 / 72 = 50000 steps per second, halved to 25000
  // nibbles per second, which equals the output rate.
  core.W(0x10, 0x00);
  core.W(0x11, 0x80);
  core.W(0x12, 0xFF);
  // Written last, because the start needs the addresses, delta-N and level already in place.
  core.W(0x07, 0xA0);  // start from memory
  EXPECT_EQ(y8950_read(core.chip, 0) & 0x01, 1);  // busy

  // Sample n is the value before nibble n, at level 255, over 2^11.
  const auto out = core.Render(256);
  int32_t before = 0;
  for (size_t n = 0; n < out.size(); ++n) {
    // The output lags the decoder by one nibble, so the first sample is 0. A decoded value of 1000
    // gives 255000 >> 11 = 124, and -1000 gives -125 because the shift rounds down.
    ASSERT_EQ(out[n], (before * 255) >> 11) << n;
    before = e.decoded[n];
  }
  // Units 0 to 32 hold 33 x 4 = 132 bytes, or 264 nibbles. After 256 samples 8 are left, and the
  // 16 samples rendered next run past the end.
  EXPECT_EQ(core.chip->status & OPL_STATUS_EOS, 0);
  core.Render(16);
  const uint8_t status = y8950_read(core.chip, 0);
  EXPECT_EQ(status & (OPL_STATUS_EOS | OPL_STATUS_BRDY), OPL_STATUS_EOS | OPL_STATUS_BRDY);
  EXPECT_EQ(status & 0x01, 0);
  const auto [lo, hi] = Extremes(core.Render(64));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(OplAdpcm, MuteBit14SilencesOnlyTheAdpcm) {
  for (bool muted : {false, true}) {
    Core core(OPL_TYPE_Y8950, kAdpcmClock, kAdpcmRate);
    std::vector<uint8_t> memory(256, 0x77);  // ever-rising codes
    y8950_set_delta_t_memory(core.chip, memory.data(), uint32_t(memory.size()));
    core.W(0x0B, 0x3F);
    core.W(0x11, 0x80);
    core.W(0x12, 0xFF);
    core.W(0x07, 0xA0);
    // 0x1FF mutes the nine FM channels and leaves the ADPCM audible, the opposite of the muted
    // run.
    opl_set_mute_mask(core.chip, muted ? uint32_t(OPL_MUTE_ADPCM) : 0x1FFu);
    const auto [lo, hi] = Extremes(core.Render(200));
    EXPECT_EQ(hi > 1000, !muted);
    EXPECT_EQ(lo, 0);
  }
}

// The first two reads of register 0x0F return 0 and do not skip any data: the third read yields
// the first byte of memory.
TEST(OplAdpcm, DataRegisterReadsMemoryAfterTwoDummyReads) {
  Core core(OPL_TYPE_Y8950);
  std::vector<uint8_t> memory = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  y8950_set_delta_t_memory(core.chip, memory.data(), uint32_t(memory.size()));
  core.W(0x0B, 0x01);
  core.W(0x07, 0x20);  // memory read
  opl_write(core.chip, 0, 0x0F);
  std::vector<uint8_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(y8950_read(core.chip, 1));
  EXPECT_EQ(got, (std::vector<uint8_t>{0x00, 0x00, 0x11, 0x22, 0x33}));
}

TEST(OplTables, LevelAndWaveTablesFollowTheirRules) {
  opl_init_tables();
  // Even entries are positive and odd ones negative, in rows of 512 entries. Each row down halves
  // the level, so row 11 holds 4084 >> 11 = 1.
  EXPECT_EQ(opl_level_table[0], 4084);
  EXPECT_EQ(opl_level_table[1], -4084);
  EXPECT_EQ(opl_level_table[512], 2042);  // one row down: 6 dB
  EXPECT_EQ(opl_level_table[11 * 512], 4084 >> 11);
  // Wave entries are indices into the level table with the sign in bit 0: 0 selects +4084 and 1
  // selects -4084. OPL_LEVEL_TAB_LEN marks silence.
  EXPECT_EQ(opl_wave_table[255], 0u);  // the sine's peak
  EXPECT_EQ(opl_wave_table[767], 1u);  // its negative peak
  EXPECT_EQ(opl_wave_table[1024 + 600], uint32_t(OPL_LEVEL_TAB_LEN));  // half sine: silent half
  // Wave 2 repeats the positive half of the sine: 700 & 0x1FF = 188, so entry 700 equals sine
  // entry 188.
  EXPECT_EQ(opl_wave_table[2048 + 700], opl_wave_table[700 & 0x1FF]);
  // Wave 3 is silent in the second quarter of the period, where 0x1F0 = 496 lies.
  EXPECT_EQ(opl_wave_table[3072 + 0x1F0], uint32_t(OPL_LEVEL_TAB_LEN));
}

}  // namespace
