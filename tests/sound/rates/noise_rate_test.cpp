// The noise generators of the PSG and FM chips on every engine, over their
// period registers (a value setting each bit, as the tone tables do): the
// rate at which the shift register steps, measured from the runs of the
// rendered noise (each run lasts whole steps, half of them one), against
// the chip's formula within 3 %; where the chip has a periodic mode, the
// pitch of that period within 0.05 %. The AY family's envelope generator
// likewise over its 16-bit period: the pitch of its repeating saw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "players/nesgb/nsf_engine.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/nes_apu.h"
#include "sound/chips/sn76496.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"
#include "tests/sound/pitch/nsf_writes.h"

namespace {

constexpr int kRate = 44100;
// Steps of at least six output frames can be told apart; at least 3,000
// of them are measured.
constexpr double kFastest = kRate / 6.0, kSlowest = 100;
constexpr double kHoldTolerance = 0.03, kPitchTolerance = 0.0005;

enum class Measure { kStepRate, kPitch };

struct Row {
  std::string name;
  int bits;
  std::function<std::unique_ptr<ssSoundChip>()> make;
  std::function<void(ssSoundChip&, int value)> key;
  std::function<double(int value)> hz;  // step rate, or the periodic pitch
  Measure measure = Measure::kStepRate;
  // A pitch row's range of rates (0: the defaults) and the periods timed.
  double slowest = 0, fastest = 0, periods = 8;
  // How far flat the engine's own rounding of its step may put a value.
  std::function<double(int value)> flat = [](int) { return 0.0; };
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// For each bit a value that sets it with a rate in range (the bit alone,
// else with the nearest bit that brings it there), and the register full.
std::vector<int> Values(const Row& row) {
  // A periodic noise is timed by its pulses: slower ones will do.
  const double slowest = row.slowest ? row.slowest : row.measure == Measure::kPitch ? 10 : kSlowest;
  const double fastest = row.fastest ? row.fastest : kFastest;
  auto ok = [&](int v) {
    const double f = row.hz(v);
    return f >= slowest && f <= fastest;
  };
  std::vector<int> values;
  for (int k = 0; k < row.bits; ++k) {
    int v = 1 << k;
    for (int d = 1; !ok(v) && d < row.bits; ++d)
      for (int t : {k + d, k - d})
        if (t >= 0 && t < row.bits && !ok(v) && ok(v | 1 << t)) v |= 1 << t;
    if (ok(v)) values.push_back(v);
  }
  if (ok((1 << row.bits) - 1)) values.push_back((1 << row.bits) - 1);
  return values;
}

class NoiseRate : public ::testing::TestWithParam<Row> {};

TEST_P(NoiseRate, EveryPeriodBitStepsTheNoiseAtItsFormulaRate) {
  const Row& row = GetParam();
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  pitchtest::SetCommonSettings();
  int all = 0;
  for (int v : Values(row)) {
    all |= v;
    std::unique_ptr<ssSoundChip> chip = row.make();
    ASSERT_NE(chip, nullptr);
    row.key(*chip, v);
    pitchtest::RenderMono(*chip, 2048);
    const double expected = row.hz(v);
    std::ostringstream what;
    what << "value 0x" << std::hex << v;
    if (row.measure == Measure::kPitch) {
      // One pulse a period, harmonics nearly as strong as the fundamental:
      // the rising crossings give the period.
      const unsigned frames = unsigned(std::max(32768.0, row.periods * kRate / expected));
      const double hz = sigtest::Frequency(pitchtest::RenderMono(*chip, frames), kRate);
      EXPECT_LT(hz / expected - 1, kPitchTolerance)
          << what.str() << ": at " << hz << " Hz, the formula gives " << expected << " Hz";
      EXPECT_GT(hz / expected - 1, -kPitchTolerance - row.flat(v))
          << what.str() << ": at " << hz << " Hz, the formula gives " << expected << " Hz";
      continue;
    }
    const unsigned frames = unsigned(std::max(16384.0, 3000 * kRate / expected));
    const double period = sigtest::HoldPeriod(pitchtest::RenderMono(*chip, frames));
    ASSERT_GT(period, 0) << what.str() << ": no noise";
    const double hz = kRate / period;
    EXPECT_NEAR(hz / expected - 1, 0.0, kHoldTolerance)
        << what.str() << ": steps at " << hz << " Hz, the formula gives " << expected << " Hz";
  }
  EXPECT_EQ(all, (1 << row.bits) - 1) << "some bit was never set";
}

using pitchtest::PortReg;

// AY-3-8910 family: noise alone on channel A at level 15, period NP (5
// bits, 0 counting as 1): the shift register steps at clock / (16 NP). The
// classic core steps it at each count of its noise period, as it counts its
// tone half-periods: twice that rate (`speed` 2).
template <class C>
Row AyNoise(std::string name, double psg_clock, std::function<std::unique_ptr<ssSoundChip>()> make,
            double speed = 1) {
  return {std::move(name), 5, std::move(make),
          [](ssSoundChip& chip, int np) {
            PortReg<C>(chip, 7, 0x37);
            PortReg<C>(chip, 6, np);
            PortReg<C>(chip, 8, 0x0F);
          },
          [psg_clock, speed](int np) { return speed * psg_clock / (16.0 * std::max(np, 1)); }};
}

// AY-3-8910 family envelope: channel A with tone and noise off on the
// envelope, the repeating falling saw (shape 8), period EP (registers 11
// and 12, 16 bits, 0 counting as 1): one saw every 256 EP clocks, sixteen
// steps of 16 EP on the AY-3-8910, thirty-two of 8 EP on the YM2149. Slow
// saws are timed over two and a half. The fmsyn engine's step per
// sub-sample, trunc(trunc(clock / 2 x 2^20 / rate) / EP), may lose up to one
// part in its quotient.
template <class C>
Row AyEnvelope(std::string name, double psg_clock, std::function<std::unique_ptr<ssSoundChip>()> make,
               bool fmsyn = false) {
  Row row{std::move(name), 16, std::move(make),
          [](ssSoundChip& chip, int ep) {
            PortReg<C>(chip, 7, 0x3F);
            PortReg<C>(chip, 8, 0x10);
            PortReg<C>(chip, 11, ep & 0xFF);
            PortReg<C>(chip, 12, ep >> 8);
            PortReg<C>(chip, 13, 0x08);
          },
          [psg_clock](int ep) { return psg_clock / (256.0 * std::max(ep, 1)); }, Measure::kPitch};
  row.slowest = 0.1;
  row.fastest = 1000;
  row.periods = 2.5;
  if (fmsyn) {
    const double base = std::trunc(psg_clock / 2 * 1048576.0 / kRate);
    row.flat = [base](int ep) { return std::max(ep, 1) / base; };
  }
  return row;
}

// YM2151: channel 8's C2 as noise (register 0Fh bit 7, NFRQ in bits 0-4),
// full level: the noise steps at clock / (32 (32 - NFRQ)).
Row OpmNoise(int engine) {
  return {"YM2151_" + pitchtest::EngineName("YM2151", engine), 5,
          [engine]() { return pitchtest::MakeFm(pitchtest::Fm::kYM2151, engine, 3579545, kRate).chip; },
          [engine](ssSoundChip& chip, int nfrq) {
            auto& opm = static_cast<ssYM2151&>(chip);
            auto reg = [&](int r, int v) {
              opm.Write(0, r);
              opm.Write(1, v);
            };
            for (auto [r, v] : {std::pair{0x27, 0xC7}, {0x67, 0x7F}, {0x6F, 0x7F}, {0x77, 0x7F}, {0x7F, 0x00},
                                {0x9F, 0x1F}, {0xBF, 0x00}, {0xDF, 0x00}, {0xFF, 0x0F}, {0x2F, 0x4A}, {0x0F, 0x80 | nfrq},
                                {0x08, 0x7F}})
              reg(r, v);
          },
          [](int nfrq) { return 3579545 / (32.0 * (32 - nfrq)); }};
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const pitchtest::AyKind& k : pitchtest::AyKinds())
    rows.push_back(AyNoise<ssAY8910>(
        k.name, 1789772, [k]() { return pitchtest::MakeAy(k.type, k.engine, 1789772, kRate); },
        k.engine == SS_ENGINE_CLASSIC ? 2 : 1));
  rows.push_back(AyNoise<ssYM2203>("YM2203_SSG_fmx", 3993600 / 2.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2203, SS_ENGINE_FMX, 3993600, kRate).chip;
  }));
  rows.push_back(AyNoise<ssYM2608>("YM2608_SSG_fmx", 7987200 / 4.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2608, SS_ENGINE_FMX, 7987200, kRate).chip;
  }));
  for (const pitchtest::AyKind& k : pitchtest::AyKinds())
    rows.push_back(AyEnvelope<ssAY8910>(
        k.name + "_envelope", 1789772, [k]() { return pitchtest::MakeAy(k.type, k.engine, 1789772, kRate); },
        k.engine == SS_ENGINE_FMSYN));
  rows.push_back(AyEnvelope<ssYM2203>("YM2203_SSG_envelope_fmx", 3993600 / 2.0, []() {
    return pitchtest::MakeFm(pitchtest::Fm::kYM2203, SS_ENGINE_FMX, 3993600, kRate).chip;
  }));
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU, SS_ENGINE_FMX}) rows.push_back(OpmNoise(e));

  // SN76496 family, white noise (control bit 2) at the fixed rates: the
  // register steps at clock / 512, / 1024, / 2048 (NF 0-2).
  for (int variant : {0, 1, 3}) {
    auto make = [variant]() -> std::unique_ptr<ssSoundChip> {
      auto c = std::make_unique<ssSN76496>(variant);
      c->Init(3579545, kRate);
      for (int v : {0x9F, 0xBF, 0xDF, 0xFF}) c->Write(v);
      return c;
    };
    const std::string name = "SN76496_variant_" + std::to_string(variant);
    rows.push_back({name + "_white", 2, make,
                    [](ssSoundChip& chip, int nf) {
                      auto& sn = static_cast<ssSN76496&>(chip);
                      sn.Write(0xE4 | nf);
                      sn.Write(0xF0);
                    },
                    [](int nf) { return nf == 3 ? 0.0 : 3579545 / 512.0 / (1 << nf); }});
    // Periodic noise (bit 2 clear) stepped by tone 3 at period N (10 bits):
    // one pulse every 15 steps (16 on the Sega parts), a step per tone 3
    // cycle: clock / (32 N x 15).
    const double length = variant == 3 ? 16 : 15;
    rows.push_back({name + "_periodic_on_tone_3", 10, make,
                    [](ssSoundChip& chip, int n) {
                      auto& sn = static_cast<ssSN76496&>(chip);
                      sn.Write(0xC0 | (n & 0x0F));
                      sn.Write((n >> 4) & 0x3F);
                      sn.Write(0xE3);
                      sn.Write(0xF0);
                    },
                    [length](int n) { return 3579545 / (32.0 * n * length); }, Measure::kPitch});
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, NoiseRate, ::testing::ValuesIn(Rows()), RowName);

// The 2A03 noise through the NES chip class: period index 0-15 of the NTSC
// table (4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016,
// 2034, 4068 CPU cycles), the register stepping once a period.
TEST(NesNoiseRate, EveryPeriodIndexBitStepsTheNoiseAtItsTableRate) {
  constexpr double kCpu = 21477270.0 / 12;
  constexpr int kPeriods[16] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  int all = 0;
  for (int index : {9, 10, 12, 15}) {
    all |= index;
    const std::vector<uint8_t> bytes =
        pitchtest::NsfWriting({{0x4015, 0x08}, {0x400C, 0x3F}, {0x400E, uint8_t(index)}, {0x400F, 0x00}});
    ssNESAPU chip;
    ASSERT_TRUE(chip.Init(bytes.data(), uint32_t(bytes.size()), kRate));
    chip.StartSong(1);
    pitchtest::RenderMono(chip, 2048);
    const double expected = kCpu / kPeriods[index];
    const double period = sigtest::HoldPeriod(pitchtest::RenderMono(chip, unsigned(3000 * kRate / expected)));
    ASSERT_GT(period, 0) << "index " << index << ": no noise";
    EXPECT_NEAR(kRate / period / expected - 1, 0.0, kHoldTolerance)
        << "index " << index << ": steps at " << kRate / period << " Hz, the table gives " << expected << " Hz";
  }
  EXPECT_EQ(all, 15);
}

}  // namespace
