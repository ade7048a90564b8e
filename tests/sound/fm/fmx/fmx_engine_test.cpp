// The fmx FM engine and its register maps, driven directly through a host
// that records what the engine asks of it.
#include "sound/fm/engines/fmx/fmx_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/fm/engines/fmx/fmx_dac.h"

namespace {

using namespace fmx;

// A host that keeps the timer requests and interrupt changes.
struct RecordingHost : fmx_interface {
  struct Timer {
    uint32_t timer;
    int32_t clocks;
  };
  std::vector<Timer> timers;
  std::vector<bool> irqs;
  void SetTimer(uint32_t timer, int32_t clocks) override { timers.push_back({timer, clocks}); }
  void UpdateIrq(bool asserted) override { irqs.push_back(asserted); }
};

template <class Engine>
struct Rig {
  RecordingHost host;
  Engine engine{host};
  Rig() { engine.Reset(); }
  void W(uint16_t r, uint8_t d) { engine.Write(r, d); }
  // Clocks n FM samples; returns the summed output of the last one.
  fm_output Run(int n, uint32_t rshift = 0, int32_t clip = 32767) {
    fm_output out{};
    for (int i = 0; i < n; ++i) {
      engine.Clock(Engine::ALL_CHANNELS);
      out.Clear();
      engine.Output(out, rshift, clip, Engine::ALL_CHANNELS);
    }
    return out;
  }
};

// ---- shared tables ---------------------------------------------------------------

TEST(FmxTables, HoldTheDocumentedValues) {
  const fm_tables& t = tables();
  EXPECT_EQ(t.sine[0], 2137);
  EXPECT_EQ(t.sine[255], 0);
  EXPECT_EQ(t.power[0], 8168);
  EXPECT_EQ(t.power[255], 4096);
  for (int i = 1; i < 256; ++i) {
    EXPECT_LE(t.sine[i], t.sine[i - 1]);
    EXPECT_LT(t.power[i], t.power[i - 1]) << i;
  }
  // Envelope increments: rate, then the eight values for n = 0..7.
  struct {
    int rate;
    uint8_t inc[8];
  } cases[] = {{0, {0, 0, 0, 0, 0, 0, 0, 0}},  {3, {0, 1, 0, 1, 0, 1, 0, 1}},
               {7, {0, 1, 1, 1, 0, 1, 1, 1}},  {13, {0, 1, 0, 1, 1, 1, 0, 1}},
               {47, {0, 1, 1, 1, 1, 1, 1, 1}}, {49, {1, 1, 1, 2, 1, 1, 1, 2}},
               {55, {2, 4, 4, 4, 2, 4, 4, 4}}, {58, {4, 8, 4, 8, 4, 8, 4, 8}},
               {63, {8, 8, 8, 8, 8, 8, 8, 8}}};
  for (const auto& c : cases)
    for (int n = 0; n < 8; ++n) EXPECT_EQ((t.increments[c.rate] >> (4 * n)) & 0xF, c.inc[n]) << c.rate << " " << n;
  EXPECT_EQ(t.detune[0][3], 2);
  EXPECT_EQ(t.detune[16][3], 8);
  EXPECT_EQ(t.detune[31][2], 16);
}

TEST(FmxTables, WaveformIsASignedSineOfAttenuations) {
  uint16_t w[1024];
  build_waveform(w);
  // Peak at a quarter cycle, sign from the second half, mirror symmetry.
  EXPECT_EQ(w[255] & 0x7FFF, 0);
  EXPECT_EQ(w[256] & 0x7FFF, 0);
  EXPECT_EQ(w[0], tables().sine[0]);
  for (int i = 0; i < 512; ++i) {
    EXPECT_EQ(w[i] & 0x8000, 0);
    EXPECT_EQ(w[i + 512], w[i] | 0x8000);
    EXPECT_EQ(w[i], w[511 - i]);
  }
}

TEST(FmxTables, DacKeepsTenBitsNearFullScale) {
  struct {
    int32_t in, out;
  } cases[] = {{32767, 32704}, {40000, 32767},  {-32768, -32768}, {-50000, -32768},
               {100, 100},     {-1, -1},        {0x0FFF, 0x0FF8}, {0x2001, 0x2000},
               {0x7000, 0x7000}, {-0x7FFF, -0x7FFF & ~63}};
  for (const auto& c : cases) EXPECT_EQ(round_dac(c.in), c.out) << c.in;
}

// ---- OPM map -----------------------------------------------------------------------

TEST(FmxOpmMap, PhaseStepTableKeepsTheChipsEntries) {
  const uint32_t* t = opm_registers::PhaseStepTable();
  const uint32_t notes[12] = {41568, 44032, 46656, 49440, 52384, 55488,
                              58784, 62272, 65984, 69920, 74080, 78464};
  for (int n = 0; n < 12; ++n) EXPECT_EQ(t[64 * n], notes[n]);
  EXPECT_EQ(t[7], 41792u);
  EXPECT_EQ(t[767], 82976u);
  for (int i = 0; i < 768; ++i) {
    EXPECT_EQ(t[i] % 32, 0u) << i;
    const double ideal = 1048576.0 * 2217.46 * std::exp2(i / 768.0) / (3579545.0 / 64.0);
    EXPECT_NEAR(double(t[i]), ideal, 116.0) << i;
  }
}

// Phase step of channel 0's M1 for a key code, fraction and operator setup.
uint32_t OpmStep(int kc, int kf, int dt1_mul, int dt2 = 0, int pms = 0, int pmd = 0, int lfo_wave = 0,
                 int lfo_steps = 0) {
  RecordingHost host;
  opm_engine e(host);
  e.Reset();
  e.Write(0x28, uint8_t(kc));
  e.Write(0x30, uint8_t(kf));
  e.Write(0x40, uint8_t(dt1_mul));
  e.Write(0xC0, uint8_t(dt2 << 6));
  e.Write(0x38, uint8_t(pms << 4));
  e.Write(0x1B, uint8_t(lfo_wave));
  e.Write(0x19, uint8_t(0x80 | pmd));
  opm_registers& r = e.Regs();
  int32_t pm = 0;
  for (int i = 0; i < lfo_steps; ++i) pm = r.ClockNoiseAndLfo();
  slot_params c;
  r.CacheOperatorData(0, 0, c);
  return r.ComputePhaseStep(0, 0, c, pm);
}

TEST(FmxOpmMap, PhaseStepFollowsKeyCodeDetuneAndMultiple) {
  // A4 (KC 0x4A): the block-7 entry of note 8 (A) shifted down by 3.
  EXPECT_EQ(OpmStep(0x4A, 0, 0x01), 65984u >> 3);
  // MUL 0 halves, MUL 2 doubles.
  EXPECT_EQ(OpmStep(0x4A, 0, 0x00), (65984u >> 3) / 2);
  EXPECT_EQ(OpmStep(0x4A, 0, 0x02), (65984u >> 3) * 2);
  // DT1 3 adds the table value for KC >> 2 = 18 (9), DT1 7 subtracts it.
  EXPECT_EQ(OpmStep(0x4A, 0, 0x31), (65984u >> 3) + 9);
  EXPECT_EQ(OpmStep(0x4A, 0, 0x71), (65984u >> 3) - 9);
  // Note 15 bleeds into the next octave's first note.
  EXPECT_EQ(OpmStep(0x3F, 0, 0x01), OpmStep(0x40, 0, 0x01));
  // Block 7, top note, DT2 3: the fixed maximum.
  EXPECT_EQ(OpmStep(0x7E, 0xFC, 0x01, 3), 82976u);
  EXPECT_EQ(OpmStep(0x7E, 0xFC, 0x31, 3), 82976u + 22);
}

TEST(FmxOpmMap, BlockZeroWithNegativePitchSwingGivesTheMinimumStep) {
  // Square LFO at full PM depth, PMS 7: after half a cycle the swing is
  // -128 << 2, which takes the position below block 0.
  const uint32_t low = OpmStep(0x00, 0, 0x01, 0, 7, 127, 1, 0);
  EXPECT_EQ(low, 41568u >> 7);  // LFO not yet run: PM 0
  // Run the LFO (rate 0: 0x10 per clock) into the negative half of the
  // square: 2^31 / 16 clocks.
  RecordingHost host;
  opm_engine e(host);
  e.Reset();
  e.Write(0x18, 0xFF);  // fastest LFO
  e.Write(0x1B, 1);
  e.Write(0x19, 0x80 | 127);
  e.Write(0x38, 0x70);
  e.Write(0x40, 0x01);
  opm_registers& r = e.Regs();
  int32_t pm = 0;
  for (int i = 0; i < 2000 && pm >= 0; ++i) pm = r.ClockNoiseAndLfo();
  ASSERT_LT(pm, 0);
  slot_params c;
  r.CacheOperatorData(0, 0, c);
  EXPECT_EQ(c.phase_step, 1u);  // computed at every clock
  EXPECT_EQ(r.ComputePhaseStep(0, 0, c, pm), 324u);
}

TEST(FmxOpmMap, PmDepthSharesRegister19AndLfoWavesFollowTheTable) {
  RecordingHost host;
  opm_engine e(host);
  e.Reset();
  e.Write(0x19, 0x45);
  e.Write(0x19, 0x80 | 0x22);
  e.Write(0x1A, 0x11);  // ignored
  EXPECT_EQ(e.Regs().AmDepth(), 0x45u);
  EXPECT_EQ(e.Regs().PmDepth(), 0x22u);
  const opm_registers& r = e.Regs();
  struct {
    int wave, i, am, pm;
  } cases[] = {{0, 0, 255, 0},   {0, 200, 55, -56}, {1, 5, 255, 127}, {1, 130, 0, -128},
               {2, 0, 254, 1},   {2, 64, 126, 126}, {2, 128, 0, -1},  {2, 255, 254, -2}};
  for (const auto& c : cases) {
    const uint16_t w = r.LfoWave(c.wave, c.i);
    EXPECT_EQ(w & 0xFF, c.am) << c.wave << " " << c.i;
    EXPECT_EQ(int8_t(w >> 8), c.pm) << c.wave << " " << c.i;
  }
}

TEST(FmxOpmMap, TestBitHoldsTheLfoAndNoiseRuns) {
  RecordingHost host;
  opm_engine e(host);
  e.Reset();
  opm_registers& r = e.Regs();
  e.Write(0x18, 0xC0);
  for (int i = 0; i < 10; ++i) r.ClockNoiseAndLfo();
  EXPECT_NE(r.LfoCounter(), 0u);
  e.Write(0x01, 0x02);
  r.ClockNoiseAndLfo();
  EXPECT_EQ(r.LfoCounter(), 0u);
  // Noise at the highest frequency changes its output bit.
  e.Write(0x0F, 0x9F);
  int changes = 0;
  uint32_t last = r.NoiseOutput();
  for (int i = 0; i < 1000; ++i) {
    r.ClockNoiseAndLfo();
    changes += r.NoiseOutput() != last;
    last = r.NoiseOutput();
  }
  EXPECT_GT(changes, 100);
}

// ---- OPN maps ------------------------------------------------------------------------

TEST(FmxOpnMap, FrequencyHighByteWaitsForTheLowByte) {
  Rig<opna_engine> rig;
  const opna_registers& r = rig.engine.Regs();
  rig.W(0xA4, 0x22);
  EXPECT_EQ(r.Reg(0xA4), 0);  // only the latch
  rig.W(0xA0, 0x69);
  EXPECT_EQ(r.Reg(0xA4), 0x22);
  EXPECT_EQ(r.Reg(0xA0), 0x69);
  // A low-byte write alone reuses the last latch, even one for another
  // channel or the upper bank.
  rig.W(0x1A5, 0x13);
  rig.W(0xA1, 0x50);
  EXPECT_EQ(r.Reg(0xA5), 0x13);
  rig.W(0x1A2, 0x40);
  EXPECT_EQ(r.Reg(0x1A6), 0x13);
  // Channel 3's per-operator frequencies have their own latch.
  rig.W(0xAD, 0x1F);
  rig.W(0xA2, 0x01);
  EXPECT_EQ(r.Reg(0xA6), 0x13);
  rig.W(0xA9, 0x77);
  EXPECT_EQ(r.Reg(0xAD), 0x1F);
}

TEST(FmxOpnMap, IgnoredRegistersLeaveTheFileUnchanged) {
  Rig<opna_engine> rig;
  const opna_registers& r = rig.engine.Regs();
  uint8_t before[512];
  for (int i = 0; i < 512; ++i) before[i] = r.Reg(uint16_t(i));
  for (int reg : {0xA3, 0xA7, 0xAB, 0xAF, 0xB8, 0xB9, 0xBA, 0xBF, 0x1A3, 0x1BC}) rig.W(uint16_t(reg), 0x5A);
  for (int i = 0; i < 512; ++i) EXPECT_EQ(r.Reg(uint16_t(i)), before[i]) << std::hex << i;
  // Reset defaults: both outputs on for all six channels.
  for (int reg : {0xB4, 0xB5, 0xB6, 0x1B4, 0x1B5, 0x1B6}) EXPECT_EQ(r.Reg(uint16_t(reg)), 0xC0);
}

TEST(FmxOpnMap, KeyOnRegisterSelectsTheChannel) {
  struct {
    uint8_t data;
    int opna_channel, opn_channel;  // -1: ignored
  } cases[] = {{0xF0, 0, 0}, {0xF2, 2, 2}, {0xF3, -1, -1}, {0xF4, 3, 0}, {0xF6, 5, 2}, {0xF7, -1, -1}};
  for (const auto& c : cases) {
    Rig<opna_engine> a;
    Rig<opn_engine> b;
    a.W(0x28, c.data);
    b.W(0x28, c.data);
    for (uint32_t ch = 0; ch < 6; ++ch)
      EXPECT_EQ(a.engine.Voice(ch).Op(0)->LiveKeyOn(), int(ch) == c.opna_channel ? 1 : 0) << int(c.data);
    for (uint32_t ch = 0; ch < 3; ++ch)
      EXPECT_EQ(b.engine.Voice(ch).Op(0)->LiveKeyOn(), int(ch) == c.opn_channel ? 1 : 0) << int(c.data);
  }
  // Key bits 4-7 are slots 1-4: slot 2 is op2 at register offset +8.
  Rig<opna_engine> a;
  a.W(0x28, 0x21);
  EXPECT_EQ(a.engine.Voice(1).Op(1)->LiveKeyOn(), 1);
  EXPECT_EQ(a.engine.Voice(1).Op(1)->OperatorOffset(), 1u + 8);
  EXPECT_EQ(a.engine.Voice(4).Op(3)->OperatorOffset(), 0x100u + 1 + 12);
}

TEST(FmxOpnMap, PhaseStepFollowsFNumberBlockAndChannel3Mode) {
  Rig<opn_engine> rig;
  rig.W(0x30, 0x01);  // ch0 slot 1 MUL 1
  rig.W(0xA4, 0x22);  // block 4, F-number 0x269
  rig.W(0xA0, 0x69);
  slot_params c;
  rig.engine.Regs().CacheOperatorData(0, 0, c);
  // (F x 2 << block) >> 2, plus detune 0.
  EXPECT_EQ(c.phase_step, (0x269u * 2 << 4) >> 2);
  // Key code: block 4, F11 = 0, N3 = 0 (F-number bits 7-10 = 0100).
  EXPECT_EQ(c.block_freq, 0x2269u);
  // Channel-3 mode: slot 1 of channel 2 (offset 2) takes 0xAD/0xA9.
  rig.W(0xAD, 0x1A);
  rig.W(0xA9, 0x00);
  rig.W(0xA6, 0x22);
  rig.W(0xA2, 0x69);
  rig.W(0x27, 0x40);
  rig.engine.Regs().CacheOperatorData(2, 2, c);
  EXPECT_EQ(c.block_freq, 0x1A00u);
  rig.engine.Regs().CacheOperatorData(2, 14, c);  // slot 4 keeps the channel's
  EXPECT_EQ(c.block_freq, 0x2269u);
  rig.W(0x27, 0x00);
  rig.engine.Regs().CacheOperatorData(2, 2, c);
  EXPECT_EQ(c.block_freq, 0x2269u);
}

// OPNA vibrato: PMS 7 at the full swing moves the pitch by about 80 cents.
TEST(FmxOpnMap, PitchModulationFollowsTheShiftTable) {
  Rig<opna_engine> rig;
  rig.W(0x22, 0x08);  // LFO on
  rig.W(0x30, 0x01);
  rig.W(0xA4, 0x24);  // block 4, F-number 0x400
  rig.W(0xA0, 0x00);
  struct {
    int pms, pm;
    uint32_t step;
  } cases[] = {
      // F-number 0x400 x 2 = 2048, its top 7 bits 0x40; step = (f << 4) >> 2.
      {7, 0, 8192},   // no swing
      {7, 7, 8576},   // shifts 1, 0: (32 + 64) << 2 >> 2 = +96
      {7, -7, 7808},  // the same, downwards
      {1, 7, 8208},   // shifts 2, 7: (16 + 0) >> 2 = +4
      {6, 4, 8320},   // shifts 7, 0: (0 + 64) << 1 >> 2 = +32
      {0, 7, 8192},   // PMS 0: fixed step
  };
  for (const auto& c : cases) {
    rig.W(0xB4, uint8_t(0xC0 | c.pms));
    slot_params p;
    rig.engine.Regs().CacheOperatorData(0, 0, p);
    EXPECT_EQ(p.phase_step == 1, c.pms != 0) << c.pms;
    EXPECT_EQ(rig.engine.Regs().ComputePhaseStep(0, 0, p, c.pm), c.step) << c.pms << " " << c.pm;
  }
}

TEST(FmxOpnMap, LfoStepsEveryLimitMinusOneSamples) {
  Rig<opna_engine> rig;
  opna_registers& r = rig.engine.Regs();
  rig.W(0x22, 0x0F);  // enabled, rate 7 (limit 6)
  std::vector<uint32_t> values;
  for (int i = 0; i < 40; ++i) {
    r.ClockNoiseAndLfo();
    values.push_back(r.LfoCounter() >> 8);
  }
  // After the first step the value advances every 5 samples.
  std::vector<int> changes;
  for (int i = 1; i < 40; ++i)
    if (values[i] != values[i - 1]) changes.push_back(i);
  ASSERT_GE(changes.size(), 4u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 5);
  // Disabled: counter 0, AM value 63, no PM.
  rig.W(0x22, 0x00);
  EXPECT_EQ(r.ClockNoiseAndLfo(), 0);
  EXPECT_EQ(r.LfoAm(), 63u);
  EXPECT_EQ(r.LfoCounter(), 0u);
  // AM offset by AMS 0-3: 0, 63 / 4, 63, 126.
  const uint32_t expected[4] = {0, 15, 63, 126};
  for (int ams = 0; ams < 4; ++ams) {
    rig.W(0xB4, uint8_t(0xC0 | (ams << 4)));
    EXPECT_EQ(r.LfoAmOffset(0), expected[ams]) << ams;
  }
}

// With the LFO off the OPNA's AM value stays at 63: an operator with AM
// enabled (0x60 bit 7) is attenuated by 63 x 2 at AMS 3 and not at AMS 0.
TEST(FmxOpnMap, LfoOffStillAppliesFullAmToEnabledOperators) {
  struct {
    uint8_t am_enable, ams;
    int32_t peak;
  } cases[] = {
      {0x00, 3, 8168},
      {0x80, 0, 8168},
      // 126 x 4 = 504 in 4.8 format: power[504 AND 0xFF] >> 1.
      {0x80, 3, tables().power[504 & 0xFF] >> 1},
  };
  for (const auto& c : cases) {
    Rig<opna_engine> rig;
    rig.W(0xB0, 0x07);
    rig.W(0xB4, uint8_t(0xC0 | (c.ams << 4)));
    for (int o : {0, 4, 8, 12}) {
      rig.W(uint16_t(0x30 + o), 0x01);
      rig.W(uint16_t(0x40 + o), o == 0 ? 0 : 127);
      rig.W(uint16_t(0x50 + o), 0x1F);
      rig.W(uint16_t(0x60 + o), c.am_enable);
      rig.W(uint16_t(0x80 + o), 0x0F);
    }
    rig.W(0xA4, 0x22);
    rig.W(0xA0, 0x69);
    rig.W(0x28, 0xF0);
    int32_t peak = 0;
    for (int i = 0; i < 400; ++i) peak = std::max(peak, std::abs(rig.Run(1).data[0]));
    EXPECT_EQ(peak, c.peak) << int(c.am_enable) << " AMS " << int(c.ams);
  }
}

// ---- envelope and operators -------------------------------------------------------------

// OPM channel 0 with only op1 (M1) sounding as a carrier (algorithm 7).
void OpmSine(Rig<opm_engine>& rig, uint8_t ar, uint8_t d1r = 0, uint8_t d1l_rr = 0x0F, uint8_t tl = 0) {
  rig.W(0x20, 0xC7);
  rig.W(0x28, 0x4A);
  for (int op : {0x00, 0x08, 0x10, 0x18}) rig.W(uint16_t(0x60 + op), 127);
  rig.W(0x40, 0x01);
  rig.W(0x60, tl);
  rig.W(0x80, ar);
  rig.W(0xA0, d1r);
  rig.W(0xE0, d1l_rr);
}

TEST(FmxEnvelope, CounterSkipsValuesEndingInThree) {
  Rig<opm_engine> rig;
  uint32_t prev = rig.engine.EnvCounter();
  for (int i = 0; i < 100; ++i) {
    const uint32_t e = rig.engine.Clock(0xFF);
    EXPECT_NE(e & 3, 3u);
    EXPECT_EQ(e - prev, (prev & 3) == 2 ? 2u : 1u);
    prev = e;
  }
}

TEST(FmxEnvelope, FastestAttackStartsAtZeroAndStays) {
  Rig<opm_engine> rig;
  OpmSine(rig, 31, 0, 0xFF);  // AR 31 -> rate 62+; D1L 15, no decay
  rig.W(0x08, 0x08);
  rig.Run(1);
  fm_slot<opm_registers>& op = *rig.engine.Voice(0).Op(0);
  EXPECT_EQ(op.Attenuation(), 0u);
  rig.Run(300);
  EXPECT_EQ(op.Attenuation(), 0u);
}

TEST(FmxEnvelope, SustainLevelZeroGoesFromAttackStraightToSustain) {
  Rig<opm_engine> rig;
  OpmSine(rig, 31, 5, 0x0F);  // D1L 0
  rig.W(0x08, 0x08);
  rig.Run(1);
  fm_slot<opm_registers>& op = *rig.engine.Voice(0).Op(0);
  ASSERT_EQ(op.State(), uint32_t(EG_ATTACK));
  // The first envelope clock that sees attenuation 0 passes decay by.
  for (int i = 0; i < 6 && op.State() == EG_ATTACK; ++i) rig.Run(1);
  EXPECT_EQ(op.State(), uint32_t(EG_SUSTAIN));
}

TEST(FmxEnvelope, KeyOnResetsThePhaseOnlyAfterRelease) {
  Rig<opm_engine> rig;
  OpmSine(rig, 20);
  rig.W(0x08, 0x08);
  rig.Run(50);
  fm_slot<opm_registers>& op = *rig.engine.Voice(0).Op(0);
  ASSERT_EQ(op.State(), uint32_t(EG_ATTACK));
  const uint32_t phase = op.RawPhase();
  rig.W(0x08, 0x08);  // key-on again while in attack
  rig.Run(1);
  EXPECT_EQ(op.RawPhase(), phase + op.Cache().phase_step);
  rig.W(0x08, 0x00);
  rig.Run(5);
  EXPECT_EQ(op.State(), uint32_t(EG_RELEASE));
  rig.W(0x08, 0x08);
  rig.Run(1);
  EXPECT_EQ(op.State(), uint32_t(EG_ATTACK));
  EXPECT_EQ(op.RawPhase(), op.Cache().phase_step);  // from 0, then one step
}

TEST(FmxEnvelope, ReleaseAt896CountsAsSilentAtPrepare) {
  Rig<opm_engine> rig;
  OpmSine(rig, 31, 0, 0x00);  // RR 0: release rate 2 + ksr, very slow
  rig.W(0x08, 0x08);
  rig.Run(10);
  rig.W(0x08, 0x00);
  rig.Run(1);
  fm_slot<opm_registers>& op = *rig.engine.Voice(0).Op(0);
  op.SetEnvelope(EG_RELEASE, 896);
  rig.W(0x10, 0);  // any write makes the next clock prepare
  rig.Run(1);
  EXPECT_EQ(rig.engine.ActiveChannels() & 1, 0u);
  op.SetEnvelope(EG_RELEASE, 895);
  rig.W(0x10, 0);
  rig.Run(1);
  EXPECT_EQ(rig.engine.ActiveChannels() & 1, 1u);
  op.SetEnvelope(EG_RELEASE, 897);
  EXPECT_EQ(op.ComputeVolume(256, 0), 0);
}

TEST(FmxEnvelope, CarrierSumsClampAtTheClipLimit) {
  // YM2612 scaling: each operator >> 5 gives up to 255, four carriers more
  // than the 9-bit clip of 256.
  Rig<opna_engine> rig;
  rig.W(0xB0, 0x07);
  for (int o : {0, 4, 8, 12}) {
    rig.W(uint16_t(0x30 + o), 0x01);
    rig.W(uint16_t(0x40 + o), 0);
    rig.W(uint16_t(0x50 + o), 0x1F);
    rig.W(uint16_t(0x80 + o), 0x0F);
  }
  rig.W(0xA4, 0x22);
  rig.W(0xA0, 0x69);
  rig.W(0x28, 0xF0);
  int32_t hi = 0, lo = 0;
  for (int i = 0; i < 400; ++i) {
    const fm_output o = rig.Run(1, 5, 256);
    hi = std::max(hi, o.data[0]);
    lo = std::min(lo, o.data[0]);
  }
  EXPECT_EQ(hi, 256);
  EXPECT_EQ(lo, -257);
}

TEST(FmxEnvelope, SsgEgHoldModesKeepTheirEndLevel) {
  struct {
    uint8_t ssg;
    uint32_t held;  // attenuation after the first cycle
    bool inverted;
  } cases[] = {{0x09, 0x3FF, false}, {0x0B, 0x200, true}, {0x0D, 0x200, true}, {0x0F, 0x3FF, false}};
  for (const auto& c : cases) {
    Rig<opna_engine> rig;
    rig.W(0x30, 0x01);
    rig.W(0x40, 0);
    rig.W(0x50, 0x1F);
    rig.W(0x60, 0x1F);  // fast decay
    rig.W(0x70, 0x1F);
    rig.W(0x80, 0xFF);
    rig.W(0x90, c.ssg);
    rig.W(0x28, 0x10);
    rig.Run(3000);
    const fm_slot<opna_registers>& op = *rig.engine.Voice(0).Op(0);
    EXPECT_EQ(op.Attenuation(), c.held) << int(c.ssg);
    EXPECT_EQ(op.Inverted(), c.inverted) << int(c.ssg);
  }
}

// SSG-EG repeat modes: mode 0 restarts the attack with the phase at 0 each
// cycle, mode 2 alternates the direction and keeps the phase running.
TEST(FmxEnvelope, SsgEgRepeatModesRestartOrAlternate) {
  struct {
    uint8_t ssg;
    bool phase_reset, alternates;
  } cases[] = {{0x08, true, false}, {0x0A, false, true}};
  for (const auto& c : cases) {
    Rig<opna_engine> rig;
    rig.W(0x30, 0x01);
    rig.W(0x40, 0);
    rig.W(0x50, 0x1F);
    rig.W(0x60, 0x1F);
    rig.W(0x70, 0x1F);
    rig.W(0x80, 0xFF);
    rig.W(0xA4, 0x22);
    rig.W(0xA0, 0x69);
    rig.W(0x90, c.ssg);
    rig.W(0x28, 0x10);
    const fm_slot<opna_registers>& op = *rig.engine.Voice(0).Op(0);
    int restarts = 0, flips = 0, phase_resets = 0;
    bool inverted = op.Inverted();
    for (int i = 0; i < 3000; ++i) {
      const uint32_t state = op.State();
      const uint32_t phase = op.RawPhase();
      rig.Run(1);
      if (op.State() == EG_ATTACK && state != EG_ATTACK && i > 0) ++restarts;
      if (op.RawPhase() != phase + op.Cache().phase_step) ++phase_resets;
      if (op.Inverted() != inverted) ++flips, inverted = op.Inverted();
    }
    EXPECT_GT(restarts, 10) << int(c.ssg);
    if (c.phase_reset) {
      EXPECT_GT(phase_resets, 10) << int(c.ssg);
    } else {
      EXPECT_EQ(phase_resets, 0) << int(c.ssg);
    }
    if (c.alternates) {
      EXPECT_GT(flips, 10) << int(c.ssg);
    } else {
      EXPECT_EQ(flips, 0) << int(c.ssg);
    }
  }
}

// Key-off of an inverted operator mirrors its attenuation about 0x200 and
// ends the inversion; key-on with SSG-EG bits 3 and 2 starts inverted.
TEST(FmxEnvelope, KeyOffOfAnInvertedOperatorMirrorsTheAttenuation) {
  Rig<opna_engine> rig;
  rig.W(0x30, 0x01);
  rig.W(0x50, 0x1F);
  rig.W(0x60, 0x05);  // slow decay
  rig.W(0x80, 0xFF);
  rig.W(0x90, 0x0C);
  rig.W(0x28, 0x10);
  rig.Run(1);
  fm_slot<opna_registers>& op = *rig.engine.Voice(0).Op(0);
  ASSERT_TRUE(op.Inverted());
  op.SetEnvelope(EG_DECAY, 0x0A0);
  rig.W(0x28, 0x00);
  rig.Run(1);
  EXPECT_EQ(op.State(), uint32_t(EG_RELEASE));
  EXPECT_FALSE(op.Inverted());
  // 0x200 - 0xA0, then possibly one release step.
  EXPECT_GE(op.Attenuation(), 0x160u);
  EXPECT_LE(op.Attenuation(), 0x160u + 8);
}

// Which operators reach the output in each algorithm: only operator n
// sounds (the others at total level 127 are silent and modulate nothing).
TEST(FmxSound, AlgorithmsChooseTheCarriers) {
  const bool carrier[8][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                              {0, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
  // Channel 0's op1..op4 are M1, C1, M2, C2 at offsets 0, 16, 8, 24.
  const int offset[4] = {0x00, 0x10, 0x08, 0x18};
  for (int alg = 0; alg < 8; ++alg) {
    for (int n = 0; n < 4; ++n) {
      Rig<opm_engine> rig;
      rig.W(0x20, uint8_t(0xC0 | alg));
      rig.W(0x28, 0x4A);
      for (int o : offset) {
        rig.W(uint16_t(0x40 + o), 0x01);
        rig.W(uint16_t(0x60 + o), o == offset[n] ? 0 : 127);
        rig.W(uint16_t(0x80 + o), 0x1F);
        rig.W(uint16_t(0xE0 + o), 0x0F);
      }
      rig.W(0x08, 0x78);
      int32_t peak = 0;
      for (int i = 0; i < 300; ++i) peak = std::max(peak, std::abs(rig.Run(1).data[0]));
      if (carrier[alg][n]) {
        EXPECT_EQ(peak, 8168) << "algorithm " << alg << " op" << n + 1;
      } else {
        EXPECT_EQ(peak, 0) << "algorithm " << alg << " op" << n + 1;
      }
    }
  }
}

// ---- timers, status and CSM -----------------------------------------------------------------

TEST(FmxTimers, ModeWriteStartsAndStopsTheTimers) {
  Rig<opm_engine> rig;
  rig.host.timers.clear();
  rig.W(0x10, 0xFF);
  rig.W(0x11, 0x03);  // TA 1023
  rig.W(0x12, 0xF0);  // TB 240
  rig.W(0x14, 0x03);
  ASSERT_EQ(rig.host.timers.size(), 2u);
  EXPECT_EQ(rig.host.timers[0].timer, 1u);
  EXPECT_EQ(rig.host.timers[0].clocks, 16 * 16 * 64);  // total clocks 0
  EXPECT_EQ(rig.host.timers[1].timer, 0u);
  EXPECT_EQ(rig.host.timers[1].clocks, 1 * 64);
  EXPECT_EQ(rig.engine.Regs().Mode(), 0x03);
  // Loading again while running asks nothing; clearing stops (-1).
  rig.host.timers.clear();
  rig.W(0x14, 0x03);
  EXPECT_TRUE(rig.host.timers.empty());
  rig.W(0x14, 0x00);
  ASSERT_EQ(rig.host.timers.size(), 2u);
  EXPECT_EQ(rig.host.timers[0].clocks, -1);
  EXPECT_EQ(rig.host.timers[1].clocks, -1);
}

// Timer B counts in steps of 16 FM samples: a load starts it short by the
// samples already gone in the current step.
TEST(FmxTimers, TimerBLoadSubtractsTheCurrentSubStep) {
  Rig<opm_engine> rig;
  rig.Run(5);
  rig.host.timers.clear();
  rig.W(0x12, 0xFF);  // TB 255: one step of 16 samples
  rig.W(0x14, 0x02);
  ASSERT_EQ(rig.host.timers.size(), 2u);
  EXPECT_EQ(rig.host.timers[0].timer, 1u);
  EXPECT_EQ(rig.host.timers[0].clocks, (16 - 5) * 32 * 2);
  // An expiry restarts it with the full period.
  rig.host.timers.clear();
  rig.engine.TimerExpired(1);
  ASSERT_EQ(rig.host.timers.size(), 1u);
  EXPECT_EQ(rig.host.timers[0].clocks, 16 * 32 * 2);
}

TEST(FmxTimers, ExpiryRaisesTheInterruptOnlyWhenEnabled) {
  Rig<opn_engine> rig;
  rig.host.irqs.clear();
  rig.W(0x27, 0x01);  // load A, no enable
  rig.engine.TimerExpired(0);
  EXPECT_EQ(rig.engine.Status(), 0);
  EXPECT_TRUE(rig.host.irqs.empty());
  rig.W(0x27, 0x0F);  // load, enable A and B
  rig.engine.TimerExpired(0);
  EXPECT_EQ(rig.engine.Status(), 1);
  rig.engine.TimerExpired(1);
  EXPECT_EQ(rig.engine.Status(), 3);
  ASSERT_EQ(rig.host.irqs.size(), 1u);
  EXPECT_TRUE(rig.host.irqs[0]);
  // Resetting A keeps the line up; resetting B too releases it.
  rig.W(0x27, 0x1F);
  EXPECT_EQ(rig.engine.Status(), 2);
  EXPECT_EQ(rig.host.irqs.size(), 1u);
  rig.W(0x27, 0x2F);
  EXPECT_EQ(rig.engine.Status(), 0);
  ASSERT_EQ(rig.host.irqs.size(), 2u);
  EXPECT_FALSE(rig.host.irqs[1]);
  // An expiry restarts the timer with its full period (YM2203: 12 x 6).
  rig.host.timers.clear();
  rig.engine.TimerExpired(0);
  ASSERT_EQ(rig.host.timers.size(), 1u);
  EXPECT_EQ(rig.host.timers[0].clocks, 1024 * 12 * 6);
}

TEST(FmxTimers, CsmKeysOnForOnePrepare) {
  Rig<opm_engine> rig;
  OpmSine(rig, 31);
  rig.W(0x14, 0x80);
  rig.engine.TimerExpired(0);
  for (uint32_t ch = 0; ch < 8; ++ch) EXPECT_EQ(rig.engine.Voice(ch).Op(3)->LiveKeyOn(), 4) << ch;
  rig.Run(1);
  const fm_slot<opm_registers>& op = *rig.engine.Voice(0).Op(0);
  EXPECT_EQ(op.State(), uint32_t(EG_ATTACK));
  EXPECT_EQ(op.LiveKeyOn(), 0);
  // The next prepare sees no key-on bit: the operators release.
  rig.W(0x10, 0);
  rig.Run(1);
  EXPECT_EQ(op.State(), uint32_t(EG_RELEASE));
  // OPN: only the third channel, and only in CSM mode (0x27 bits 7-6 = 10).
  Rig<opna_engine> opn;
  opn.W(0x27, 0x80);
  opn.engine.TimerExpired(0);
  for (uint32_t ch = 0; ch < 6; ++ch) EXPECT_EQ(opn.engine.Voice(ch).Op(0)->LiveKeyOn(), ch == 2 ? 4 : 0) << ch;
}

// ---- sound ----------------------------------------------------------------------------------

TEST(FmxSound, SingleOperatorIsAFullScaleSineAtTheKeyCodesPitch) {
  Rig<opm_engine> rig;
  OpmSine(rig, 31, 0, 0x0F);
  rig.W(0x08, 0x08);
  std::vector<int32_t> x;
  for (int i = 0; i < 8192; ++i) x.push_back(rig.Run(1).data[0]);
  int32_t peak = 0;
  for (int32_t v : x) peak = std::max(peak, std::abs(v));
  EXPECT_EQ(peak, 8168);
  // Rising zero crossings over 8192 samples at 3,579,545 / 64 Hz: 440 Hz.
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) crossings += x[i - 1] < 0 && x[i] >= 0;
  const double hz = crossings * (3579545.0 / 64.0) / 8192.0;
  EXPECT_NEAR(hz, 440.0, 440.0 * 0.02);
  // Pan: right only.
  rig.W(0x20, 0x87);
  int32_t left = 0, right = 0;
  for (int i = 0; i < 200; ++i) {
    const fm_output o = rig.Run(1);
    left = std::max(left, std::abs(o.data[0]));
    right = std::max(right, std::abs(o.data[1]));
  }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 8000);
}


// A batch of OPNA samples with the LFO on (pitch and amplitude modulation on
// every channel, the algorithm and pan differing) is the samples made one by
// one, across a change of the LFO's rate, at the rates whose value holds
// longest and shortest, and with the LFO switched off.
TEST(FmxSound, OpnaBatchWithTheLfoIsSampleBySample) {
  const auto setup = [](Rig<opna_engine>& rig) {
    for (int ch = 0; ch < 6; ++ch) {
      const uint16_t bank = uint16_t(ch < 3 ? 0 : 0x100), c = uint16_t(ch % 3);
      rig.W(uint16_t(bank + 0xB0 + c), uint8_t((ch << 3 & 0x38) | ch));
      rig.W(uint16_t(bank + 0xB4 + c), uint8_t((ch & 1 ? 0x40 : 0xC0) | (ch & 3) << 4 | (ch + 2)));
      for (uint16_t o : {0, 4, 8, 12}) {
        rig.W(uint16_t(bank + 0x30 + o + c), uint8_t(0x11 + o / 4));
        rig.W(uint16_t(bank + 0x40 + o + c), uint8_t(8 + o));
        rig.W(uint16_t(bank + 0x50 + o + c), 0x1F);
        rig.W(uint16_t(bank + 0x60 + o + c), uint8_t(0x85 + ch));
        rig.W(uint16_t(bank + 0x80 + o + c), 0x3F);
      }
      rig.W(uint16_t(bank + 0xA4 + c), uint8_t(0x1A + ch));
      rig.W(uint16_t(bank + 0xA0 + c), 0x69);
      rig.W(0x28, uint8_t(0xF0 | c | (ch < 3 ? 0 : 4)));
    }
  };
  Rig<opna_engine> batch, single;
  setup(batch);
  setup(single);
  for (uint8_t lfo : {0x0B, 0x0F, 0x08, 0x0E, 0x00}) {
    batch.W(0x22, lfo);
    single.W(0x22, lfo);
    fm_output out[700];
    batch.engine.ClockAndOutput(out, 700, opna_engine::ALL_CHANNELS, 1, 32767, opna_engine::ALL_CHANNELS);
    for (int i = 0; i < 700; ++i) {
      const fm_output o = single.Run(1, 1);
      ASSERT_EQ(out[i].data[0], o.data[0]) << "LFO " << int(lfo) << " sample " << i;
      ASSERT_EQ(out[i].data[1], o.data[1]) << "LFO " << int(lfo) << " sample " << i;
    }
    EXPECT_EQ(batch.engine.Regs().LfoCounter(), single.engine.Regs().LfoCounter());
  }
}

}  // namespace
