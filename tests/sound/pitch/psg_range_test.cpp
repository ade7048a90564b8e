// Every PSG and wavetable chip over its period or frequency registers: for
// each register bit a value that sets it (with a higher or lower bit where
// the bit alone gives a tone out of hearing), the register full where that
// is still a tone, each on a channel of its own in turn, every engine the
// chip's factory offers. Each tone is rendered briefly and its frequency
// taken from the FFT peak; it must be the one the chip's datasheet formula
// gives for the registers, within 0.05 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "players/nesgb/nsf_engine.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/c30.h"
#include "sound/chips/k005289.h"
#include "sound/chips/k051649.h"
#include "sound/chips/nes_apu.h"
#include "sound/chips/pce_psg.h"
#include "sound/chips/pokey.h"
#include "sound/chips/saa1099.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/snkwave.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"
#include "tests/sound/pitch/nsf_writes.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTolerance = 0.0005;
// The tones measured: above a few periods in the window, below the point
// where an engine's step limit or the output filter takes over.
constexpr double kLowest = 25, kHighest = 10000;

// A register value and the frequency it gives.
struct Tone {
  int value;
  double hz;
};

// For each of `bits` bits a value that sets it and gives a tone of `hz`
// (value) in range: the bit alone, else the bit with the nearest power of
// two that brings it into range; then the register full when that is in
// range.
std::vector<Tone> BitSpread(int bits, const std::function<double(int)>& hz) {
  auto in_range = [&](int v) {
    const double f = hz(v);
    return f >= kLowest && f <= kHighest;
  };
  std::vector<Tone> tones;
  for (int k = 0; k < bits; ++k) {
    int v = 1 << k;
    for (int d = 1; !in_range(v) && d < bits; ++d)
      for (int t : {k + d, k - d})
        if (t >= 0 && t < bits && !in_range(v) && in_range(v | 1 << t)) v |= 1 << t;
    if (in_range(v)) tones.push_back({v, hz(v)});
  }
  if (in_range((1 << bits) - 1)) tones.push_back({(1 << bits) - 1, hz((1 << bits) - 1)});
  return tones;
}

// A frequency of the FFT peak of a short stretch of the chip's output, a
// longer one for the low tones.
double Measure(ssSoundChip& chip, double expected, double* rms) {
  pitchtest::RenderMono(chip, 2048);
  const unsigned n = expected < 100 ? 32768 : 16384;
  const std::vector<double> x = pitchtest::RenderMono(chip, n);
  *rms = sigtest::AcRms(x);
  return sigtest::PeakFrequency(x, kRate, n, 0.5 * kLowest, 0.45 * kRate);
}

// One chip: made fresh for each row, its tones keyed in turn through a
// channel of their own (the previous one silenced).
struct Row {
  std::string name;
  int bits;
  std::function<std::unique_ptr<ssSoundChip>()> make;
  std::function<double(int value)> hz;
  int channels;
  std::function<void(ssSoundChip&, int channel, int value)> key;
  std::function<void(ssSoundChip&, int channel)> silence;
  // How flat the engine's own arithmetic may put a tone of `hz` (ratio).
  std::function<double(double hz)> rounding = [](double) { return 0.0; };
};

// An engine whose phase step per output frame is kept whole, `units` of it
// a cycle of the tone, is flat by up to one unit of the step.
std::function<double(double)> WholeStep(double units) {
  return [units](double hz) { return kRate / (hz * units); };
}

class PsgRange : public ::testing::TestWithParam<Row> {};

TEST_P(PsgRange, EveryPeriodBitGivesItsFormulaPitch) {
  const Row& row = GetParam();
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  pitchtest::SetCommonSettings();
  std::unique_ptr<ssSoundChip> chip = row.make();
  ASSERT_NE(chip, nullptr);
  const std::vector<Tone> tones = BitSpread(row.bits, row.hz);
  int all = 0;
  for (size_t i = 0; i < tones.size(); ++i) {
    const Tone& t = tones[i];
    const int ch = int(i) % row.channels;
    if (i > 0) row.silence(*chip, (ch + row.channels - 1) % row.channels);
    row.key(*chip, ch, t.value);
    all |= t.value;
    double rms = 0;
    const double hz = Measure(*chip, t.hz, &rms);
    std::ostringstream what;
    what << "value 0x" << std::hex << t.value << std::dec << " on channel " << ch;
    if (rms < 10) {
      ADD_FAILURE() << what.str() << ": silent";
      continue;
    }
    const double off = hz / t.hz - 1;
    EXPECT_TRUE(off <= kTolerance && off >= -(kTolerance + row.rounding(t.hz)))
        << what.str() << ": measured " << hz << " Hz, the formula gives " << t.hz << " Hz (" << 100 * off << " %)";
  }
  EXPECT_EQ(all, (1 << row.bits) - 1) << "some bit was never set";
}

// ---- the chips ----------------------------------------------------------------------

using pitchtest::PortReg;

// AY-3-8910 and its kin (the SSG of the OPN chips): tone of channel c at
// period P (registers 2c, 2c + 1, 12 bits) alone in the mixer at level 15:
// clock / (16 P) Hz at the PSG's own clock.
template <class C>
Row SsgRow(std::string name, double psg_clock, std::function<std::unique_ptr<ssSoundChip>()> make) {
  return {std::move(name), 12, std::move(make), [psg_clock](int p) { return psg_clock / (16.0 * p); }, 3,
          [](ssSoundChip& chip, int c, int p) {
            PortReg<C>(chip, 7, 0x3F & ~(1 << c));
            PortReg<C>(chip, 2 * c, p & 0xFF);
            PortReg<C>(chip, 2 * c + 1, p >> 8);
            PortReg<C>(chip, 8 + c, 0x0F);
          },
          [](ssSoundChip& chip, int c) { PortReg<C>(chip, 8 + c, 0); }};
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const pitchtest::AyKind& k : pitchtest::AyKinds()) {
    rows.push_back(SsgRow<ssAY8910>(k.name, 1789772, [k]() {
      return pitchtest::MakeAy(k.type, k.engine, 1789772,
                               ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    }));
  }
  const char* engine_names[] = {"fmsyn", "classic", "emu"};
  const int engines[] = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU};
  for (int e = 0; e < 3; ++e) {
    const int engine = engines[e];
    // The SSG of the fmsyn YM2203 runs on the AY engine of the settings; the
    // chip gives it half its clock.
    rows.push_back(SsgRow<ssYM2203>(std::string("YM2203_SSG_") + engine_names[e], 3993600 / 2.0,
                                    [engine]() -> std::unique_ptr<ssSoundChip> {
                                      ssSoundTask::GetInstance().GetSettings().ay38910_type = engine;
                                      auto c = pitchtest::MakeFm(pitchtest::Fm::kYM2203, SS_ENGINE_FMSYN, 3993600,
                                                                 kRate).chip;
                                      ssSoundTask::GetInstance().GetSettings().ay38910_type = SS_ENGINE_FMSYN;
                                      return c;
                                    }));
  }
  // The fmx chips' own SSG: a quarter of the OPNA's and OPNB's clock.
  rows.push_back(SsgRow<ssYM2203>("YM2203_SSG_fmx", 3993600 / 2.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2203, SS_ENGINE_FMX, 3993600, kRate).chip;
  }));
  rows.push_back(SsgRow<ssYM2608>("YM2608_SSG_fmx", 7987200 / 4.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2608, SS_ENGINE_FMX, 7987200, kRate).chip;
  }));
  rows.push_back(SsgRow<ssYM2610>("YM2610_SSG_fmx", 8000000 / 4.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2610, SS_ENGINE_FMX, 8000000, kRate).chip;
  }));

  // SN76489: tone c at period N (10 bits: 4 in the latch byte, 6 in the
  // data byte), attenuation 0: clock / (32 N) Hz.
  rows.push_back({"SN76489", 10,
                  []() -> std::unique_ptr<ssSoundChip> {
                    auto c = std::make_unique<ssSN76496>(0);
                    c->Init(3579545, kRate);
                    for (int v : {0x9F, 0xBF, 0xDF, 0xFF}) c->Write(v);
                    return c;
                  },
                  [](int n) { return 3579545 / (32.0 * n); }, 3,
                  [](ssSoundChip& chip, int c, int n) {
                    auto& sn = static_cast<ssSN76496&>(chip);
                    sn.Write(0x80 | c << 5 | (n & 0x0F));
                    sn.Write((n >> 4) & 0x3F);
                    sn.Write(0x90 | c << 5);
                  },
                  [](ssSoundChip& chip, int c) { static_cast<ssSN76496&>(chip).Write(0x9F | c << 5); }});

  // SCC: channel c with a square waveform at period P (12 bits), volume 15,
  // keyed alone: chip clock / (32 (P + 1)) Hz; the class takes half the
  // chip's clock (1,789,772 Hz on the MSX).
  rows.push_back({"SCC", 12,
                  []() -> std::unique_ptr<ssSoundChip> {
                    auto c = std::make_unique<ss051649>(ss051649::kTypeSCC);
                    c->Init(1789772, kRate);
                    for (int i = 0; i < 128; ++i) c->Write(uint32_t(0x9800 + i), (i & 31) < 16 ? 0x7F : 0x80);
                    return c;
                  },
                  [](int p) { return p <= 8 ? 0.0 : 1789772 / (16.0 * (p + 1)); }, 5,
                  [](ssSoundChip& chip, int c, int p) {
                    auto& scc = static_cast<ss051649&>(chip);
                    scc.Write(uint32_t(0x9880 + 2 * c), uint8_t(p));
                    scc.Write(uint32_t(0x9881 + 2 * c), uint8_t(p >> 8));
                    scc.Write(uint32_t(0x988A + c), 0x0F);
                    scc.Write(0x988F, uint8_t(1 << c));
                  },
                  [](ssSoundChip& chip, int c) { static_cast<ss051649&>(chip).Write(uint32_t(0x988A + c), 0); },
                  WholeStep(32 * 65536.0)});

  // HuC6280: channel c with a square waveform at period P (12 bits), full
  // volume and balance: clock / (32 P) Hz.
  rows.push_back({"HuC6280", 12,
                  []() -> std::unique_ptr<ssSoundChip> {
                    auto c = std::make_unique<ssPCEPSG>();
                    c->Init(3579545, kRate);
                    c->Write(1, 0xFF);
                    for (int ch = 0; ch < 6; ++ch) {
                      c->Write(0, uint8_t(ch));
                      c->Write(4, 0x40);
                      c->Write(4, 0x00);
                      for (int i = 0; i < 32; ++i) c->Write(6, i < 16 ? 0x1F : 0x00);
                      c->Write(5, 0xFF);
                    }
                    return c;
                  },
                  [](int p) { return p < 2 ? 0.0 : 3579545 / (32.0 * p); }, 6,
                  [](ssSoundChip& chip, int c, int p) {
                    auto& pce = static_cast<ssPCEPSG&>(chip);
                    pce.Write(0, uint8_t(c));
                    pce.Write(2, uint8_t(p));
                    pce.Write(3, uint8_t(p >> 8));
                    pce.Write(4, 0x9F);
                  },
                  [](ssSoundChip& chip, int c) {
                    auto& pce = static_cast<ssPCEPSG&>(chip);
                    pce.Write(0, uint8_t(c));
                    pce.Write(4, 0x00);
                  }});

  // POKEY, pure tones (AUDC 0xAF). Channels 1-4 on the 64 kHz clock
  // (clock / 28): base / (2 (AUDF + 1)) Hz; channels 1 and 2 joined on the
  // 1.79 MHz clock (AUDCTL 0x50), 16 bits: clock / (2 (AUDF + 7)) Hz.
  constexpr double kPokeyClock = 1789772;
  auto pokey = [](int audctl) {
    return [audctl]() -> std::unique_ptr<ssSoundChip> {
      auto c = std::make_unique<ssPokey>(0, 0);
      c->Init(uint32_t(kPokeyClock), kRate);
      c->Write(POKEY_SKCTL, 0x03);
      c->Write(POKEY_AUDCTL, uint8_t(audctl));
      return c;
    };
  };
  rows.push_back({"POKEY_64kHz", 8, pokey(0x00), [](int f) { return kPokeyClock / 28 / (2.0 * (f + 1)); }, 4,
                  [](ssSoundChip& chip, int c, int f) {
                    auto& p = static_cast<ssPokey&>(chip);
                    p.Write(uint32_t(POKEY_AUDF1 + 2 * c), uint8_t(f));
                    p.Write(uint32_t(POKEY_AUDC1 + 2 * c), 0xAF);
                  },
                  [](ssSoundChip& chip, int c) { static_cast<ssPokey&>(chip).Write(uint32_t(POKEY_AUDC1 + 2 * c), 0xA0); }});
  rows.push_back({"POKEY_joined_1.79MHz", 16, pokey(0x50), [](int f) { return kPokeyClock / (2.0 * (f + 7)); }, 1,
                  [](ssSoundChip& chip, int, int f) {
                    auto& p = static_cast<ssPokey&>(chip);
                    p.Write(POKEY_AUDF1, uint8_t(f));
                    p.Write(POKEY_AUDF2, uint8_t(f >> 8));
                    p.Write(POKEY_AUDC1, 0xA0);
                    p.Write(POKEY_AUDC2, 0xAF);
                  },
                  [](ssSoundChip&, int) {}});

  // SAA1099 at 8 MHz: channel c at octave O and frequency F, the register
  // value O x 256 + F: (clock / 512) x 2^O / (511 - F) Hz.
  rows.push_back({"SAA1099", 11,
                  []() -> std::unique_ptr<ssSoundChip> {
                    auto c = std::make_unique<ssSAA1099>();
                    c->Init(8000000, kRate);
                    c->WriteAddress(0x1C);
                    c->WriteData(0x01);
                    return c;
                  },
                  [](int v) { return 15625.0 * (1 << (v >> 8)) / (511 - (v & 0xFF)); }, 6,
                  [](ssSoundChip& chip, int c, int v) {
                    auto& s = static_cast<ssSAA1099&>(chip);
                    auto reg = [&](int r, int d) {
                      s.WriteAddress(uint8_t(r));
                      s.WriteData(uint8_t(d));
                    };
                    reg(c, 0xFF);
                    reg(0x08 + c, v & 0xFF);
                    // An octave register holds two channels; the other is silent.
                    reg(0x10 + c / 2, c & 1 ? (v >> 8) << 4 : v >> 8);
                    reg(0x14, 1 << c);
                  },
                  [](ssSoundChip& chip, int c) {
                    auto& s = static_cast<ssSAA1099&>(chip);
                    s.WriteAddress(uint8_t(c));
                    s.WriteData(0);
                  }});

  // SNK wave generator: frequency F (12 bits; 6 in each register), clock /
  // (16 (4096 - F)) Hz.
  rows.push_back({"SNKWave", 12,
                  []() -> std::unique_ptr<ssSoundChip> {
                    auto c = std::make_unique<ssSNKWave>();
                    c->Init(8000000, kRate);
                    for (int k = 0; k < 4; ++k) c->Write(2 + k, uint8_t(((2 * k) << 3) | (2 * k + 1)));
                    return c;
                  },
                  [](int f) { return f == 4095 ? 0.0 : 8000000 / (16.0 * (4096 - f)); }, 1,
                  [](ssSoundChip& chip, int, int f) {
                    auto& s = static_cast<ssSNKWave&>(chip);
                    s.Write(0, uint8_t((f >> 6) << 2));
                    s.Write(1, uint8_t(f & 0x3F));
                  },
                  [](ssSoundChip&, int) {}});

  // Konami 005289: channel c's latched period P (12 bits) taken at the
  // trigger, a square waveform at volume 15: (clock + 1000) / (32 P) Hz (the
  // chip counts at its clock plus the board's 1 kHz trim).
  rows.push_back({"K005289", 12,
                  []() -> std::unique_ptr<ssSoundChip> {
                    static std::vector<uint8_t> rom = [] {
                      std::vector<uint8_t> r(256);
                      for (size_t i = 0; i < r.size(); ++i) r[i] = (i & 31) < 16 ? 15 : 0;
                      return r;
                    }();
                    auto c = std::make_unique<ss005289>();
                    c->Init(3579545, kRate, rom.data(), rom.size(), rom.data(), rom.size());
                    return c;
                  },
                  [](int p) { return (3579545 + 1000.0) / (32.0 * p); }, 2,
                  [](ssSoundChip& chip, int c, int p) {
                    auto& k = static_cast<ss005289&>(chip);
                    k.SetLatchedPeriod(c, p);
                    k.Trigger(c);
                    k.WriteControl(c, 0xEF);
                  },
                  [](ssSoundChip& chip, int c) { static_cast<ss005289&>(chip).WriteControl(c, 0xE0); }});

  // Namco C30 (mono): voice v at frequency F (20 bits), waveform 0 a
  // square, volume 15: F x clock / 2^21 Hz (32 steps of a 2^16 phase).
  rows.push_back({"C30", 20,
                  []() -> std::unique_ptr<ssSoundChip> {
                    static std::vector<uint8_t> ram = [] {
                      std::vector<uint8_t> r(256, 0x00);
                      for (int i = 0; i < 8; ++i) r[size_t(i)] = 0xFF;
                      return r;
                    }();
                    auto c = std::make_unique<ssC30>(ssC30::kC30Mono);
                    c->Init(24000, kRate, ram.data(), ram.size());
                    return c;
                  },
                  [](int f) { return f * 24000.0 / 2097152.0; }, 8,
                  [](ssSoundChip& chip, int v, int f) {
                    auto& c = static_cast<ssC30&>(chip);
                    c.Write(8 * v + 1, uint8_t(f >> 16));
                    c.Write(8 * v + 2, uint8_t(f >> 8));
                    c.Write(8 * v + 3, uint8_t(f));
                    c.Write(8 * v + 0, 0x0F);
                  },
                  [](ssSoundChip& chip, int v) { static_cast<ssC30&>(chip).Write(8 * v, 0x00); },
                  WholeStep(32 * 65536.0)});
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Rows show by name in failure messages.
void PrintTo(const Row& row, std::ostream* os) { *os << RowName(::testing::TestParamInfo<Row>(row, 0)); }

INSTANTIATE_TEST_SUITE_P(Table, PsgRange, ::testing::ValuesIn(Rows()), RowName);

// ---- the NES chip class and its expansion devices ------------------------------------

constexpr double kNesCpu = 21477270.0 / 12;

// A device's tone: its writes for a timer value, the formula, the width of
// the timer.
struct NesRow {
  const char* name;
  int devices, bits;
  std::function<std::vector<std::pair<uint16_t, uint8_t>>(int t)> writes;
  std::function<double(int t)> hz;
};

class NesRange : public ::testing::TestWithParam<NesRow> {};

TEST_P(NesRange, EveryTimerBitGivesItsFormulaPitch) {
  const NesRow& row = GetParam();
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  int all = 0;
  for (const Tone& t : BitSpread(row.bits, row.hz)) {
    all |= t.value;
    const std::vector<uint8_t> bytes = pitchtest::NsfWriting(row.writes(t.value), row.devices);
    ssNESAPU chip;
    ASSERT_TRUE(chip.Init(bytes.data(), uint32_t(bytes.size()), kRate));
    chip.StartSong(1);
    double rms = 0;
    const double hz = Measure(chip, t.hz, &rms);
    if (rms < 10) {
      ADD_FAILURE() << "timer 0x" << std::hex << t.value << ": silent";
      continue;
    }
    EXPECT_NEAR(hz / t.hz - 1, 0.0, kTolerance)
        << "timer 0x" << std::hex << t.value << std::dec << ": measured " << hz << " Hz, the formula gives " << t.hz;
  }
  EXPECT_EQ(all, (1 << row.bits) - 1) << "some bit was never set";
}

std::vector<NesRow> NesRows() {
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // Pulses below a timer of 8 are silent.
  auto pulse = [](int t) { return t < 8 ? 0.0 : kNesCpu / (16.0 * (t + 1)); };
  // The 5B: an AY-3-8910 at half the CPU clock, channel A.
  auto s5b = [](int p) {
    return W{{0xC000, 7}, {0xE000, 0x3E}, {0xC000, 8}, {0xE000, 0x0F}, {0xC000, 0}, {0xE000, uint8_t(p)},
             {0xC000, 1}, {0xE000, uint8_t(p >> 8)}};
  };
  return {
      // 2A03 pulses and triangle: 11-bit timers, CPU / (16 (t + 1)) and
      // CPU / (32 (t + 1)); the pulses' sweep set to subtract, as a sweep
      // that could carry past 7FFh mutes the pulse even when it is off.
      {"2A03_pulse_1", 0, 11,
       [](int t) { return W{{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x0F}, {0x4002, uint8_t(t)}, {0x4003, uint8_t(t >> 8)}}; },
       pulse},
      {"2A03_pulse_2", 0, 11,
       [](int t) { return W{{0x4015, 0x02}, {0x4004, 0xBF}, {0x4005, 0x0F}, {0x4006, uint8_t(t)}, {0x4007, uint8_t(t >> 8)}}; },
       pulse},
      {"2A03_triangle", 0, 11,
       [](int t) { return W{{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, uint8_t(t)}, {0x400B, uint8_t(t >> 8)}}; },
       [](int t) { return t < 2 ? 0.0 : kNesCpu / (32.0 * (t + 1)); }},
      // VRC6: 12-bit timers, pulse CPU / (16 (t + 1)), saw CPU / (14 (t + 1)).
      {"VRC6_pulse_1", NSF_DEVICE_VRC6, 12,
       [](int t) { return W{{0x9000, 0x7F}, {0x9001, uint8_t(t)}, {0x9002, uint8_t(0x80 | t >> 8)}}; },
       [](int t) { return kNesCpu / (16.0 * (t + 1)); }},
      {"VRC6_pulse_2", NSF_DEVICE_VRC6, 12,
       [](int t) { return W{{0xA000, 0x7F}, {0xA001, uint8_t(t)}, {0xA002, uint8_t(0x80 | t >> 8)}}; },
       [](int t) { return kNesCpu / (16.0 * (t + 1)); }},
      {"VRC6_saw", NSF_DEVICE_VRC6, 12,
       [](int t) { return W{{0xB000, 0x2A}, {0xB001, uint8_t(t)}, {0xB002, uint8_t(0x80 | t >> 8)}}; },
       [](int t) { return kNesCpu / (14.0 * (t + 1)); }},
      {"MMC5_pulse_1", NSF_DEVICE_MMC5, 11,
       [](int t) { return W{{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, uint8_t(t)}, {0x5003, uint8_t(t >> 8)}}; },
       pulse},
      {"Sunsoft_5B", NSF_DEVICE_SUNSOFT5B, 12, s5b, [](int p) { return kNesCpu / 2 / (16.0 * p); }},
  };
}

std::string NesRowName(const ::testing::TestParamInfo<NesRow>& info) { return info.param.name; }

// Rows show by name in failure messages.
void PrintTo(const NesRow& row, std::ostream* os) { *os << NesRowName(::testing::TestParamInfo<NesRow>(row, 0)); }

INSTANTIATE_TEST_SUITE_P(Table, NesRange, ::testing::ValuesIn(NesRows()), NesRowName);

}  // namespace
