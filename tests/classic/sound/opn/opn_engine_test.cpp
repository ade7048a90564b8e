/*
 * Checks a software FM synthesis core for the YM2203, YM2608 and YM2612, from its lookup tables up
 * to rendered sound. Most tests build a chip, program a channel through register writes, set its
 * frequency, key it on and render; they then measure the samples or look straight into the slot
 * state. Envelope tests read volume as attenuation, where 0 is full level and 1023 is silence.
 * Timer tests render nothing: they record what the chip passes to its timer and interrupt
 * handlers, and report an overflow themselves by calling the chip's timer_over function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/classic/sound/opn/opn_test_util.h"
#include "tests/sound/chips/signal.h"

using namespace opntest;

namespace {

constexpr int kRate = 44100;
constexpr int kClock2203 = 3993600;
constexpr int kClock2608 = 7987200;
constexpr int kClock2612 = 7670453;

// The chip has no timer, interrupt or SSG handlers, so tests that watch callbacks build their own.
// The reset comes before any register is programmed.
Owned<ym2203_state> Make2203(int clock = kClock2203, int rate = kRate) {
  Owned<ym2203_state> c(ym2203_init(clock, rate, nullptr, nullptr, nullptr));
  ym2203_reset(c.get());
  return c;
}

// The level table stores each positive value at an even index with its negative right after it,
// and every 512 entries halve the level. At row 12, 8168 >> 12 leaves just 1. Sine entries are
// indices on the same scale, so their low bit selects the sign.
TEST(OpnTables, LevelSineAndPhaseModulationTables) {
  opn_init_tables();
  // 2^(-1/256 * 1/8 ...) of 65536, quantised to 13 bits and doubled twice.
  EXPECT_EQ(opn_tl_tab[0], 8168);
  EXPECT_EQ(opn_tl_tab[1], -8168);
  EXPECT_EQ(opn_tl_tab[512], 8168 >> 1);
  EXPECT_EQ(opn_tl_tab[512 * 12 + 1], -(8168 >> 12));
  EXPECT_EQ(opn_tl_tab[2 * 255], 4096);  // -6 dB at the end of the first octave

  EXPECT_EQ(opn_sin_tab[0], 4274u);  // sin(pi/1024): about -66.8 dB, positive
  EXPECT_EQ(opn_sin_tab[256], 0u);   // the peak
  EXPECT_EQ(opn_sin_tab[768], 1u);   // negative peak: sign bit only
  // The first half-wave has only even entries, so adding 1 for the second half sets the sign bit
  // without a carry and leaves the magnitude as it was.
  for (int i = 0; i < 512; ++i) {
    EXPECT_EQ(opn_sin_tab[i] & 1, 0u) << i;
    EXPECT_EQ(opn_sin_tab[i + 512], opn_sin_tab[i] + 1) << i;
  }

  // All seven F-number bits at depth 7, step 7: 1 + 3 + 6 + 12 + 24 + 48 + 96.
  const int base = 127 * 256 + 7 * 32;
  // An index is the seven F-number bits times 256, plus the depth times 32, plus one of 32 LFO
  // steps. The steps form four quarters of eight: rising, mirrored, then both again negated. The
  // seven bits are F-number bits 4 to 10, which is why 0x10 below stands for bit 8.
  EXPECT_EQ(opn_lfo_pm_table[base + 7], 190);
  EXPECT_EQ(opn_lfo_pm_table[base + 8 + 0], 190);  // mirrored quarter
  EXPECT_EQ(opn_lfo_pm_table[base + 16 + 7], -190);
  EXPECT_EQ(opn_lfo_pm_table[base + 24 + 0], -190);
  EXPECT_EQ(opn_lfo_pm_table[0x10 * 256 + 1 * 32 + 4], 1);  // bit 8 alone, depth 1
}

// An algorithm-7 carrier sounds at fnum * 2^block * clock / (P * 2^21),
// P = 72 on the YM2203 and 144 on the YM2608 and YM2612.
TEST(OpnPitch, CarrierFrequencyFollowsFnumAndBlock) {
  // For example, F-number 0x26A (618) in block 4 on the YM2203 gives 618 * 16 * 3993600 / (72 *
  // 2^21), about 261.5 Hz. The YM2608 runs at twice the clock with twice the divider, so it must
  // give the same pitches.
  struct Note { int fnum, block; };
  const Note notes[] = {{0x26A, 4}, {0x400, 2}, {0x7FF, 5}, {0x200, 7}, {0x11B, 3}};
  for (const Note& n : notes) {
    SCOPED_TRACE(testing::Message() << "fnum " << n.fnum << " block " << n.block);
    {
      auto c = Make2203();
      SetupCarriers(c.get(), 1);
      SetFrequency(c.get(), 1, n.fnum, n.block);
      KeyOn(c.get(), 1, 0x8);
      const double f = sigtest::Frequency(Tail(Render(c.get(), 24000), 2000), kRate);
      EXPECT_NEAR(f, ExpectedHz(n.fnum, n.block, kClock2203, 72), ExpectedHz(n.fnum, n.block, kClock2203, 72) * 0.002);
    }
    {
      Owned<ym2608_state> c(ym2608_init(kClock2608, kRate, nullptr, nullptr, 0, nullptr, nullptr, nullptr));
      ym2608_reset(c.get());
      // Bit 7 of register 0x29 enables the YM2608's channels 4 to 6. Channel index 4 used below is
      // one of them and needs this bit.
      Write(c.get(), 0x29, 0x80);
      SetupCarriers(c.get(), 4);
      SetFrequency(c.get(), 4, n.fnum, n.block);
      KeyOn(c.get(), 4, 0x8);
      const double want = ExpectedHz(n.fnum, n.block, kClock2608, 144);
      EXPECT_NEAR(sigtest::Frequency(Tail(Render(c.get(), 24000), 2000), kRate), want, want * 0.002);
    }
    {
      Owned<ym2612_state> c(ym2612_init(kClock2612, kRate, nullptr, nullptr));
      SetupCarriers(c.get(), 0);
      SetFrequency(c.get(), 0, n.fnum, n.block);
      KeyOn(c.get(), 0, 0x8);
      const double want = ExpectedHz(n.fnum, n.block, kClock2612, 144);
      EXPECT_NEAR(sigtest::Frequency(Tail(Render(c.get(), 24000), 2000), kRate), want, want * 0.002);
    }
  }
}

TEST(OpnPitch, MultipleScalesTheOperatorFrequency) {
  // Code 0 means one half, not zero. The base note is about 54.2 Hz, so the cases run from about
  // 27.1 Hz at code 0 to about 812 Hz at code 15.
  struct Case { int mul; double factor; };
  const Case cases[] = {{0, 0.5}, {1, 1}, {3, 3}, {15, 15}};
  for (const Case& k : cases) {
    auto c = Make2203();
    SetupCarriers(c.get(), 0, 8, k.mul);
    SetFrequency(c.get(), 0, 0x200, 2);
    KeyOn(c.get(), 0, 0x8);
    const double want = ExpectedHz(0x200, 2, kClock2203, 72) * k.factor;
    EXPECT_NEAR(sigtest::Frequency(Tail(Render(c.get(), 24000), 2000), kRate), want, want * 0.003)
        << "MUL " << k.mul;
  }
}

// Channel 3 in special mode takes a frequency per operator: S1 from
// 0xA9/0xAD, S2 from 0xAA/0xAE, S3 from 0xA8/0xAC and S4 from 0xA2/0xA6.
TEST(OpnChannel3, SpecialModeGivesEachOperatorItsOwnFrequency) {
  // All four operators are keyed in every case, so the one chosen by op_bit in the setup must be
  // the one heard. The four F-numbers differ, so a frequency routed to the wrong operator shows up
  // as a wrong pitch: S1 to S4 give about 162, 190, 108 and 135 Hz.
  struct Case { int op_bit; int fnum; };
  const Case cases[] = {{1, 0x300}, {2, 0x380}, {4, 0x200}, {8, 0x280}};
  for (const Case& k : cases) {
    auto c = Make2203();
    Write(c.get(), 0x27, 0x40);
    SetupCarriers(c.get(), 2, k.op_bit);
    const int blk = 3 << 3;
    // The high byte, holding block and upper F-number bits, goes first because the chip only
    // latches it; the low-byte write makes the pair take effect. In the opposite order the low
    // byte would be combined with whatever was latched earlier.
    Write(c.get(), 0xAC, blk | (0x200 >> 8)); Write(c.get(), 0xA8, 0x200 & 0xFF);
    Write(c.get(), 0xAD, blk | (0x300 >> 8)); Write(c.get(), 0xA9, 0x300 & 0xFF);
    Write(c.get(), 0xAE, blk | (0x380 >> 8)); Write(c.get(), 0xAA, 0x380 & 0xFF);
    SetFrequency(c.get(), 2, 0x280, 3);
    KeyOn(c.get(), 2, 0xF);
    const double want = ExpectedHz(k.fnum, 3, kClock2203, 72);
    EXPECT_NEAR(sigtest::Frequency(Tail(Render(c.get(), 24000), 2000), kRate), want, want * 0.002)
        << "operator bit " << k.op_bit;
  }
}

TEST(OpnEnvelope, InstantAttackAndZeroRate) {
  auto c = Make2203();
  SetupCarriers(c.get(), 0);
  Write(c.get(), 0x50 + 0xC, 0xDF);  // S4: KS 3, AR 31 -> rate >= 94: instant
  Write(c.get(), 0x50 + 0x4, 0x00);  // S2 (register +4 is S3) AR 0: never moves
  SetFrequency(c.get(), 0, 0x400, 4);
  KeyOn(c.get(), 0, 0xF);
  // The FM rate is 3993600 / 72, about 55467 Hz, or 1.26 FM samples per output sample. The
  // envelope advances once in three FM samples, and three output samples cover about 3.8.
  Render(c.get(), 3);  // freqbase 1.26: at least one envelope tick
  EXPECT_EQ(c->ch[0].slot[OPN_SLOT4].volume, 0);
  EXPECT_EQ(c->ch[0].slot[OPN_SLOT4].state, OPN_EG_DEC);
  Render(c.get(), 20000);
  // S3 was keyed like the others, so it has entered the attack state, but at rate 0 it stays there
  // at full attenuation however long the chip runs.
  EXPECT_EQ(c->ch[0].slot[OPN_SLOT3].volume, 1023);
  EXPECT_EQ(c->ch[0].slot[OPN_SLOT3].state, OPN_EG_ATT);
}

// Decay steps counted over whole envelope-counter cycles: rate 1 (34) uses
// row 0 with shift 11, rate 3 (38) row 2 with shift 10, rate 31 row 16 with
// shift 0, rate 0 never moves.
TEST(OpnEnvelope, DecayRatesFollowTheRateTables) {
  // A shift of n lets the envelope step once in 2^n ticks, and a row holds eight steps. Rate 1
  // therefore needs 8 * 2048 ticks for one pass of its row, which adds 4; rate 3 adds 6 in 8 *
  // 1024 ticks. Rate 31 adds 8 on each tick, so 10 ticks give 80.
  struct Case { int d1r; uint32_t ticks; int volume; };
  const Case cases[] = {{0, 20000, 0}, {1, 8 * 2048, 4}, {3, 8 * 1024, 6}, {31, 10, 80}};
  for (const Case& k : cases) {
    auto c = Make2203();
    SetupCarriers(c.get(), 0);
    Write(c.get(), 0x6C, k.d1r);
    Write(c.get(), 0x8C, 0xF0);  // SL 15
    SetFrequency(c.get(), 0, 0x100, 0);  // key code 0: no key scaling
    KeyOn(c.get(), 0, 0x8);
    Render(c.get(), 1);
    opn_state* opn = &c->opn;
    opn_slot* s4 = &c->ch[0].slot[OPN_SLOT4];
    // From here the test drives the envelope itself, setting the counter before each call, so that
    // it counts ticks and not output samples. Starting from 0 makes the loop below cover whole
    // table cycles; a counter left over from rendering would shift the steps.
    opn->eg_cnt = 0;
    opn_advance_eg_channel(opn, c->ch[0].slot);  // instant attack
    ASSERT_EQ(s4->state, OPN_EG_DEC);
    ASSERT_EQ(s4->volume, 0);
    for (uint32_t t = 1; t <= k.ticks; ++t) {
      opn->eg_cnt = t;
      opn_advance_eg_channel(opn, c->ch[0].slot);
    }
    EXPECT_EQ(s4->volume, k.volume) << "D1R " << k.d1r;
  }
}

TEST(OpnEnvelope, ReleaseFallsToSilence) {
  auto c = Make2203();
  SetupCarriers(c.get(), 0);
  SetFrequency(c.get(), 0, 0x400, 4);
  KeyOn(c.get(), 0, 0x8);
  // Sound is confirmed before the key-off, so the silence checked at the end cannot come from a
  // channel that never played.
  EXPECT_GT(sigtest::AcRms(Render(c.get(), 2000)), 1000);
  Write(c.get(), 0x28, 0x00);  // key off, RR 15
  Render(c.get(), 4000);
  EXPECT_EQ(c->ch[0].slot[OPN_SLOT4].state, OPN_EG_OFF);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 1000)), 0);
}

// SSG-EG shapes after a fast decay to the bottom: repeat keeps sounding,
// hold stays silent, hold with alternate stays at full level inverted.
TEST(OpnEnvelope, SsgEgShapes) {
  // In the SSG-EG value, 8 enables the shape, 1 is hold and 2 is alternate. A false steady only
  // means that the level is not compared; a shape that sounds without being steady is checked for
  // repeated attacks instead.
  struct Case { int ssg; bool sounding_late; bool steady; };
  const Case cases[] = {{0x00, false, true}, {0x08, true, false}, {0x09, false, true},
                        {0x0B, true, true}};
  for (const Case& k : cases) {
    auto c = Make2203();
    SetupCarriers(c.get(), 0);
    Write(c.get(), 0x6C, 0x1F);  // fast D1R
    Write(c.get(), 0x7C, 0x1F);  // fast D2R
    Write(c.get(), 0x8C, 0xFF);  // SL 15, RR 15
    Write(c.get(), 0x9C, k.ssg);
    SetFrequency(c.get(), 0, 0x400, 4);
    KeyOn(c.get(), 0, 0x8);
    Render(c.get(), 44100);
    const auto late = Render(c.get(), 4410);
    EXPECT_EQ(sigtest::AcRms(late) > 300, k.sounding_late) << "SSG " << k.ssg << " rms " << sigtest::AcRms(late);
    // A steady envelope gives a constant level across the window.
    std::vector<double> a(late.begin(), late.begin() + 2205), b(late.begin() + 2205, late.end());
    // The two halves of the window may differ by 2 % in RMS. The added 1 keeps the bound above
    // zero, so that complete silence counts as steady.
    const bool steady = std::fabs(sigtest::AcRms(a) - sigtest::AcRms(b)) < 0.02 * (sigtest::AcRms(a) + 1);
    if (k.steady) {
      EXPECT_TRUE(steady) << "SSG " << k.ssg;
    }
    if (k.sounding_late && !k.steady) {
      // the repeating shape passes through its whole range: attack restarts from 511
      int attacks = 0;
      // The state is sampled every 10 output samples over 4000. The count is of samples that found
      // S4 attacking, not of restarts, so only its being above zero matters.
      for (int i = 0; i < 400; ++i) {
        Render(c.get(), 10);
        attacks += c->ch[0].slot[OPN_SLOT4].state == OPN_EG_ATT;
      }
      EXPECT_GT(attacks, 0) << "SSG " << k.ssg;
    }
  }
}

TEST(OpnOperator, QuietOperatorLeavesNoFeedbackHistory) {
  auto c = Make2203();
  SetupCarriers(c.get(), 0, 1);
  Write(c.get(), 0xB0, 0x3F);  // feedback 7, algorithm 7
  SetFrequency(c.get(), 0, 0x400, 4);
  KeyOn(c.get(), 0, 0x1);
  Render(c.get(), 100);
  EXPECT_NE(c->ch[0].op1_out[1], 0);
  Write(c.get(), 0x40, 0x7F);  // TL 127: attenuation 1016 >= 832
  // op1_out keeps the last two outputs of S1 for its feedback. Two samples are enough to replace
  // both; a value left behind would keep feeding back into an operator that should be silent.
  Render(c.get(), 2);
  EXPECT_EQ(c->ch[0].op1_out[1], 0);
  EXPECT_EQ(c->ch[0].op1_out[0], 0);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 100)), 0);
}

TEST(OpnKeys, ChannelCodeThreeIsIgnoredAndCsmExitKeysOff) {
  auto c = Make2203();
  // The upper four bits of register 0x28 select operators and the low bits the channel. 0xF3 asks
  // for all four operators on code 3, which names no channel, so no slot anywhere may be keyed.
  Write(c.get(), 0x28, 0xF3);
  for (const opn_channel& ch : c->ch)
    for (const opn_slot& s : ch.slot) EXPECT_EQ(s.key, 0);

  Write(c.get(), 0x27, 0x80);  // CSM
  KeyOn(c.get(), 2, 0xF);
  for (const opn_slot& s : c->ch[2].slot) EXPECT_EQ(s.key, 1);
  Write(c.get(), 0x27, 0x40);  // leaving CSM for 3-slot mode keys channel 3 off
  for (const opn_slot& s : c->ch[2].slot) EXPECT_EQ(s.key, 0);
  // The previous mode change keyed the channel off, so it must be keyed again for the next one to
  // have something to release.
  KeyOn(c.get(), 2, 0xF);
  Write(c.get(), 0x27, 0x00);  // 3-slot to normal: keyed off too
  for (const opn_slot& s : c->ch[2].slot) EXPECT_EQ(s.key, 0);
}

TEST(OpnCsm, TimerATriggersAttackAndLatchesLevel) {
  auto c = Make2203();
  SetupCarriers(c.get(), 2);
  SetFrequency(c.get(), 2, 0x400, 4);
  Write(c.get(), 0x27, 0x80);
  // Register 0x4E is the level base 0x40, plus 0xC for S4, plus channel index 2. Levels are held
  // in steps of 8, so 0x20 is latched as 256 while the level in use stays 0 until an attack.
  Write(c.get(), 0x4E, 0x20);  // S4 TL in CSM: latched only
  EXPECT_EQ(c->ch[2].slot[OPN_SLOT4].tl, 0u);
  EXPECT_EQ(c->ch[2].slot[OPN_SLOT4].tl_latch, 0x20u * 8);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 100)), 0);
  ym2203_timer_over(c.get(), 0);  // key on all four operators
  for (const opn_slot& s : c->ch[2].slot) EXPECT_EQ(s.key, 1);
  Render(c.get(), 10);
  EXPECT_EQ(c->ch[2].slot[OPN_SLOT4].tl, 0x20u * 8);  // taken over in the attack
  EXPECT_GT(sigtest::AcRms(Render(c.get(), 1000)), 100);
}

// Holds only the latest timer call, so tests must check after each write that matters. The fields
// start at -1, which no expected value equals, so a handler that was never called is noticed. The
// pointer handed to the handlers is the chip's opn.st.param, which each test sets itself because
// the init functions take no such argument.
struct TimerLog {
  int timer = -1, count = -1, clock = -1;
  int irq_changes = 0, irq = 0;
  static void OnTimer(void* p, int t, int count, int clock) {
    auto* self = static_cast<TimerLog*>(p);
    self->timer = t;
    self->count = count;
    self->clock = clock;
  }
  static void OnIrq(void* p, int irq) {
    auto* self = static_cast<TimerLog*>(p);
    self->irq = irq;
    self->irq_changes++;
  }
};

// Timer A runs P * (1024 - TA) input clocks, timer B 16 * P * (256 - TB).
TEST(OpnTimers, PeriodsFollowRegistersAndPrescaler) {
  struct Case { int chip; int P; };
  const Case chips[] = {{2203, 72}, {2608, 144}, {2612, 144}};
  struct Regs { int ta, tb; };
  const Regs regs[] = {{0, 0}, {1023, 255}, {0x2A5, 0x80}};
  for (const Case& k : chips) {
    for (const Regs& r : regs) {
      TimerLog log;
      auto run = [&](auto* chip) {
        chip->opn.st.param = &log;
        // Timer A's ten bits are split, the upper eight in 0x24 and the lower two in 0x25. 0x2A5
        // (677) is written as 0xA9 and 1, and at P = 72 gives 72 * 347 = 24984 clocks.
        Write(chip, 0x24, r.ta >> 2);
        Write(chip, 0x25, r.ta & 3);
        Write(chip, 0x26, r.tb);
        Write(chip, 0x27, 0x01);
        EXPECT_EQ(log.timer, 0);
        EXPECT_EQ(log.count, k.P * (1024 - r.ta)) << k.chip << " TA " << r.ta;
        // Timer A is already running, so only B starts and the latest call recorded is B's.
        // Clearing B's bit afterwards is reported as a count of 0, which means stop.
        Write(chip, 0x27, 0x03);
        EXPECT_EQ(log.timer, 1);
        EXPECT_EQ(log.count, 16 * k.P * (256 - r.tb)) << k.chip << " TB " << r.tb;
        Write(chip, 0x27, 0x01);  // B stops
        EXPECT_EQ(log.timer, 1);
        EXPECT_EQ(log.count, 0);
      };
      if (k.chip == 2203) {
        Owned<ym2203_state> c(ym2203_init(kClock2203, kRate, TimerLog::OnTimer, TimerLog::OnIrq, nullptr));
        ym2203_reset(c.get());
        run(c.get());
        EXPECT_EQ(log.clock, kClock2203);
      } else if (k.chip == 2608) {
        Owned<ym2608_state> c(ym2608_init(kClock2608, kRate, nullptr, nullptr, 0, TimerLog::OnTimer, TimerLog::OnIrq, nullptr));
        ym2608_reset(c.get());
        run(c.get());
      } else {
        Owned<ym2612_state> c(ym2612_init(kClock2612, kRate, TimerLog::OnTimer, TimerLog::OnIrq));
        run(c.get());
      }
    }
  }
}

TEST(OpnTimers, PrescalerRegistersChangeTheYm2203Period) {
  TimerLog log;
  Owned<ym2203_state> c(ym2203_init(kClock2203, kRate, TimerLog::OnTimer, nullptr, nullptr));
  c->opn.st.param = &log;
  ym2203_reset(c.get());
  // The selector writes act through the address port alone, with no data byte. 0x2D and 0x2E only
  // set bits, so 0x2F must clear the selector first: it then goes 0, 2 and 3, and back to 0.
  ym2203_write(c.get(), 0, 0x2F);  // selector 0
  ym2203_write(c.get(), 0, 0x2D);  // selector |= 2: FM divider 72
  Write(c.get(), 0x27, 0x01);
  EXPECT_EQ(log.count, 72 * 1024);
  // The timer is stopped before each divider change so that the next 0x01 starts it afresh and
  // reports a count made with the new divider.
  Write(c.get(), 0x27, 0x00);
  ym2203_write(c.get(), 0, 0x2E);  // selector |= 1: FM divider 36
  Write(c.get(), 0x27, 0x01);
  EXPECT_EQ(log.count, 36 * 1024);
  Write(c.get(), 0x27, 0x00);
  ym2203_write(c.get(), 0, 0x2F);  // selector 0: FM divider 24
  Write(c.get(), 0x27, 0x01);
  EXPECT_EQ(log.count, 24 * 1024);
}

TEST(OpnTimers, OverflowSetsFlagsAndInterruptOnlyWhenEnabled) {
  TimerLog log;
  Owned<ym2203_state> c(ym2203_init(kClock2203, kRate, TimerLog::OnTimer, TimerLog::OnIrq, nullptr));
  c->opn.st.param = &log;
  ym2203_reset(c.get());
  Write(c.get(), 0x27, 0x03);  // both running, flags disabled
  EXPECT_EQ(ym2203_timer_over(c.get(), 0), 0);
  EXPECT_EQ(ym2203_read(c.get(), 0), 0);
  Write(c.get(), 0x27, 0x0F);  // flags enabled
  EXPECT_EQ(ym2203_timer_over(c.get(), 1), 1);
  EXPECT_EQ(ym2203_read(c.get(), 0), 0x02);
  EXPECT_EQ(log.irq, 1);
  // The line is already high from timer B, so this second overflow adds a flag without another
  // handler call. The line falls only when both flags are cleared, hence two changes in all.
  EXPECT_EQ(ym2203_timer_over(c.get(), 0), 1);
  EXPECT_EQ(ym2203_read(c.get(), 0), 0x03);
  Write(c.get(), 0x27, 0x2F);  // reset B
  EXPECT_EQ(ym2203_read(c.get(), 0), 0x01);
  EXPECT_EQ(log.irq, 1);
  Write(c.get(), 0x27, 0x1F);  // reset A: line falls
  EXPECT_EQ(ym2203_read(c.get(), 0), 0x00);
  EXPECT_EQ(log.irq, 0);
  EXPECT_EQ(log.irq_changes, 2);
}

TEST(Ym2203, OutputIsNotLimited) {
  auto c = Make2203();
  for (int ch = 0; ch < 3; ++ch) {
    SetupCarriers(c.get(), ch, 0xF);
    SetFrequency(c.get(), ch, 0x400, 4);
  }
  // Keying comes after all channels are set up, with no rendering in between, so the twelve
  // operators start together and their peaks add up, to about 98000.
  for (int ch = 0; ch < 3; ++ch) KeyOn(c.get(), ch, 0xF);
  const auto out = Render(c.get(), 4000);
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 32767.0);  // 12 operators in phase: about 12 x 8168
  ym2203_set_volume(c.get(), 128);
  ym2203_set_mute_mask(c.get(), 0x6);
  const auto half = Render(c.get(), 4000);
  double peak_half = 0;
  for (double v : half) peak_half = std::max(peak_half, std::fabs(v));
  // Mask 0x6 mutes channel indices 1 and 2, leaving a third of the sum, and volume 128 halves it,
  // which makes one sixth.
  EXPECT_NEAR(peak_half, peak / 6, peak * 0.02);
}

TEST(Ym2203, InstancesAtDifferentClocksRenderIndependently) {
  auto program = [](ym2203_state* c) {
    SetupCarriers(c, 0);
    SetFrequency(c, 0, 0x300, 4);
    KeyOn(c, 0, 0x8);
  };
  auto solo = Make2203(kClock2203);
  program(solo.get());
  const auto reference = Render(solo.get(), 8000);

  auto a = Make2203(kClock2203);
  auto b = Make2203(kClock2203 / 2);
  program(a.get());
  program(b.get());
  std::vector<double> ra, rb;
  for (int i = 0; i < 8; ++i) {  // interleaved renders
    auto x = Render(a.get(), 1000);
    auto y = Render(b.get(), 1000);
    ra.insert(ra.end(), x.begin(), x.end());
    rb.insert(rb.end(), y.begin(), y.end());
  }
  // The comparison is exact, so any state shared with the second chip would show. It also requires
  // eight renders of 1000 samples to equal one render of 8000.
  EXPECT_EQ(ra, reference);
  const double fa = sigtest::Frequency(Tail(ra, 1000), kRate);
  const double fb = sigtest::Frequency(Tail(rb, 1000), kRate);
  EXPECT_NEAR(fa / fb, 2.0, 0.01);
}

TEST(Ym2203, SsgReadGoesThroughTheCallbacks) {
  // The lambdas must convert to plain function pointers and so cannot capture; the clock they see
  // is kept in a static. The SSG is given half the chip clock, 1996800.
  static int clock_seen = 0;
  static const ssg_callbacks cb = {[](void*, int clock) { clock_seen = clock; }, nullptr,
                                   [](void*) { return 0x5A; }, nullptr};
  Owned<ym2203_state> c(ym2203_init(kClock2203, kRate, nullptr, nullptr, &cb));
  ym2203_reset(c.get());
  EXPECT_EQ(clock_seen, kClock2203 * 2 / 4);
  ym2203_write(c.get(), 0, 0x0E);
  EXPECT_EQ(ym2203_read(c.get(), 1), 0x5A);
  // Reading port 1 reaches the SSG callback only while an SSG register is addressed. With FM
  // register 0x30 selected it returns 0.
  ym2203_write(c.get(), 0, 0x30);
  EXPECT_EQ(ym2203_read(c.get(), 1), 0);
}

}  // namespace
