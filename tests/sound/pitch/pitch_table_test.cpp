// Every chip at its datasheet pitch: one table of (chip, engine, clock,
// output rate, registers) rows, each chip made through its own factory at a
// clock that a board, player or machine feeds it, a tone keyed through its
// ports, rendered for most of a second and its frequency measured from the
// output. The frequency must be the one the chip's formula gives for the
// registers, within 0.05 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k051649.h"
#include "sound/chips/nes_apu.h"
#include "sound/chips/pce_psg.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2413.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610b.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"
#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"

namespace {

using pitchtest::EngineName;
using pitchtest::Fm;
using pitchtest::SetCommonSettings;
using Writes = std::vector<std::pair<int, int>>;

// What a row keys and the frequency its registers give.
struct Tone {
  Writes writes;
  double hz;
};

// One chip kind: its factory for an engine and a clock, how a register is
// written, and the tone to key at a clock.
struct Kind {
  std::string chip;
  std::vector<int> engines;
  std::vector<double> clocks;
  std::function<std::unique_ptr<ssSoundChip>(int engine, uint32_t clock, int rate)> make;
  std::function<void(ssSoundChip&, int reg, int value)> write;
  std::function<Tone(double clock)> tone;
};

struct Row {
  const Kind* kind;
  int engine;
  double clock;
  int rate;
};

// ---- register recipes: the datasheet formulas ----------------------------------------

// OPN family FM: channel 0 on algorithm 7 with only operator 4 sounding (MUL
// 1), keyed at (block, F-number): F x 2^(block - 1) x (clock / divider) /
// 2^20 Hz, the divider 72 for the YM2203 (prescaler 1/6) and 144 for the
// YM2608, YM2610 and YM2612.
Tone OpnFm(double clock, double divider, int block, int fnum) {
  Writes w = {{0xB0, 0x07}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01}, {0x3C, 0x01}, {0x40, 0x7F},
              {0x44, 0x7F}, {0x48, 0x7F}, {0x4C, 0x00}, {0x5C, 0x1F}, {0x6C, 0x00}, {0x7C, 0x00},
              {0x8C, 0x0F}, {0xA4, (block << 3) | (fnum >> 8)}, {0xA0, fnum & 0xFF}, {0x28, 0xF0}};
  return {w, fnum * std::ldexp(1.0, block - 1) * clock / divider / 1048576.0};
}

// The SSG of an OPN chip (or an AY-3-8910): tone A alone at `period`,
// level 15: clock / (divider x period) Hz.
Tone SsgTone(double clock, double divider, int period) {
  return {{{0, period & 0xFF}, {1, period >> 8}, {7, 0x3E}, {8, 0x0F}}, clock / (divider * period)};
}
// The period that puts the SSG tone near 440 Hz.
int SsgPeriod(double clock, double divider) { return std::max(1, int(std::lround(clock / divider / 440.0))); }

// YM2151: channel 0 on algorithm 7 with only C2 sounding (MUL 1), key code
// 4Ah (octave 4, note A) with key fraction `kf`: A4 is 440 Hz at 3.579545
// MHz and the pitch scales with the clock; each key fraction step is 1/64 of
// a semitone.
Tone OpmTone(double clock, int kf) {
  Writes w = {{0x20, 0xC7}, {0x60, 0x7F}, {0x68, 0x7F}, {0x70, 0x7F}, {0x58, 0x01}, {0x78, 0x00},
              {0x98, 0x1F}, {0xF8, 0x0F}, {0x28, 0x4A}, {0x30, kf << 2}, {0x08, 0x78}};
  return {w, 440.0 * clock / 3579545.0 * std::exp2(kf / 768.0)};
}

// YM2413: the user instrument as a sine (MUL 1), channel 0 at full volume,
// keyed at (block, F-number): F x 2^(block - 1) x (clock / 72) / 2^18 Hz.
Tone OpllTone(double clock, int block, int fnum) {
  Writes w = {{0x00, 0x21}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0xF0}, {0x05, 0xF0},
              {0x06, 0x0F}, {0x07, 0x0F}, {0x30, 0x00}, {0x10, fnum & 0xFF},
              {0x20, 0x10 | (block << 1) | (fnum >> 8)}};
  return {w, fnum * std::ldexp(1.0, block - 1) * clock / 72.0 / 262144.0};
}

// OPL family: channel 0's carrier at full level (MUL 1), the modulator at
// TL 63, keyed at (block, F-number): F x 2^(block - 1) x (clock / divider) /
// 2^19 Hz, the divider 72 (YM3526, YM3812, Y8950) or 288 (YMF262).
Tone OplTone(double clock, double divider, int block, int fnum) {
  Writes w = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
              {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x30}, {0xA0, fnum & 0xFF}, {0xB0, 0x20 | (block << 2) | (fnum >> 8)}};
  return {w, fnum * std::ldexp(1.0, block - 1) * clock / divider / 524288.0};
}

// SN76489: tone 0 at period N, full level: clock / (32 N) Hz. The writes
// are bytes (register -1).
Tone SnTone(double clock) {
  const int n = std::clamp(int(std::lround(clock / 32.0 / 440.0)), 1, 1023);
  return {{{-1, 0x80 | (n & 0x0F)}, {-1, (n >> 4) & 0x3F}, {-1, 0x90}}, clock / (32.0 * n)};
}

// Konami SCC: channel 0 with a square wave of 32 steps at period P, volume
// 15, keyed: chip clock / (32 (P + 1)) Hz. The class takes half the chip's
// clock.
Tone SccTone(double clock) {
  const int p = int(std::lround(clock / 16.0 / 440.0)) - 1;
  Writes w;
  for (int i = 0; i < 32; ++i) w.push_back({0x9800 + i, i < 16 ? 0x7F : 0x80});
  for (auto [r, v] : Writes{{0x9880, p & 0xFF}, {0x9881, p >> 8}, {0x988A, 0x0F}, {0x988F, 0x01}})
    w.push_back({r, v});
  return {w, clock / (16.0 * (p + 1))};
}

// HuC6280: channel 0 with a square of 32 steps at period P, full volume and
// balance: clock / (32 P) Hz.
Tone PceTone(double clock) {
  const int p = int(std::lround(clock / 32.0 / 440.0));
  Writes w = {{1, 0xFF}, {0, 0}, {4, 0x40}, {4, 0x00}};
  for (int i = 0; i < 32; ++i) w.push_back({6, i < 16 ? 0x1F : 0x00});
  for (auto [r, v] : Writes{{2, p & 0xFF}, {3, p >> 8}, {5, 0xFF}, {4, 0x9F}}) w.push_back({r, v});
  return {w, clock / (32.0 * p)};
}

// ---- the chips and the clocks their boards and machines give them --------------------

auto PortWrite(int port_offset = 0) {
  return [port_offset](ssSoundChip& chip, int reg, int value) {
    auto write = [&](int port, int data) {
      if (auto* c = dynamic_cast<ssYM2203*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYM2608*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYM2610*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYM2612*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYM2151*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYM2413*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssOPLChip*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssYMF262*>(&chip)) c->Write(port, data);
      else if (auto* c = dynamic_cast<ssAY8910*>(&chip)) c->Write(port, data);
      else ADD_FAILURE() << "no port writer";
    };
    write(port_offset, reg);
    write(port_offset + 1, value);
  };
}

// The SSG tone divider of the OPN chips at the default prescaler.
constexpr double kOpnSsgDivider = 32, kOpnaSsgDivider = 64;

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = [] {
    const std::vector<int> opn_engines = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_FMX};
    // FM-7, Momoko 120 %, Commando and the 1.5 MHz boards, 3 MHz boards,
    // the colour-burst boards, PC-88 and PC-98, 4 MHz boards.
    const std::vector<double> opn_clocks = {1228800, 1250000, 1500000, 3000000, 3579545, 3993600, 4000000};
    std::vector<Kind> k;
    k.push_back({"YM2203 FM", opn_engines, opn_clocks,
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2203, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OpnFm(clock, 72, 5, 0x400); }});
    k.push_back({"YM2203 SSG", opn_engines, opn_clocks,
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2203, engine, clock, rate).chip; },
                 PortWrite(),
                 [](double clock) { return SsgTone(clock, kOpnSsgDivider, SsgPeriod(clock, kOpnSsgDivider)); }});
    // PC-88 / PC-98 sound boards and the 8 MHz boards.
    const std::vector<double> opna_clocks = {7987200, 8000000};
    for (const char* part : {"FM", "SSG"}) {
      const bool fm = part[0] == 'F';
      k.push_back({std::string("YM2608 ") + part, opn_engines, opna_clocks,
                   [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2608, engine, clock, rate).chip; },
                   PortWrite(), [fm](double clock) {
                     return fm ? OpnFm(clock, 144, 4, 0x400)
                               : SsgTone(clock, kOpnaSsgDivider, SsgPeriod(clock, kOpnaSsgDivider));
                   }});
      k.push_back({std::string("YM2610 ") + part, {SS_ENGINE_FMSYN, SS_ENGINE_FMX}, {8000000},
                   [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2610, engine, clock, rate).chip; },
                   PortWrite(), [fm](double clock) {
                     // Channel 0 of the YM2610 is silent: channel 1's registers.
                     Tone t = fm ? OpnFm(clock, 144, 4, 0x400)
                                 : SsgTone(clock, kOpnaSsgDivider, SsgPeriod(clock, kOpnaSsgDivider));
                     if (fm)
                       for (auto& [r, v] : t.writes) {
                         if (r == 0x28) v = 0xF1;
                         else if (r >= 0x30) r += 1;
                       }
                     return t;
                   }});
    }
    k.push_back({"YM2610B FM", {SS_ENGINE_FMSYN}, {8000000},
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2610B, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OpnFm(clock, 144, 4, 0x400); }});
    // Mega Drive (NTSC and PAL) and the 8 MHz boards.
    k.push_back({"YM2612 FM", opn_engines, {7670453, 7600489, 8000000},
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2612, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OpnFm(clock, 144, 4, 0x400); }});
    // The colour-burst boards and X68000, the 4 MHz boards, 3.58 MHz.
    for (int kf : {0, 32}) {
      k.push_back({std::string("YM2151 KF ") + std::to_string(kf),
                   {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU, SS_ENGINE_FMX}, {3579545, 3580000, 4000000},
                   [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2151, engine, clock, rate).chip; },
                   PortWrite(), [kf](double clock) { return OpmTone(clock, kf); }});
    }
    k.push_back({"YM2413", {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC}, {3579545, 3600000, 4000000},
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM2413, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OpllTone(clock, 4, 290); }});
    // PC-AT sound cards, the colour-burst and 3 and 4 MHz boards.
    const std::vector<double> opl_clocks = {3000000, 3579545, 4000000};
    k.push_back({"YM3526", {-1}, opl_clocks,
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM3526, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OplTone(clock, 72, 4, 512); }});
    k.push_back({"YM3812", {-1}, opl_clocks,
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYM3812, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OplTone(clock, 72, 4, 512); }});
    k.push_back({"Y8950", {-1}, {3579545, 4000000},
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kY8950, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OplTone(clock, 72, 4, 512); }});
    k.push_back({"YMF262", {-1}, {14318180, 16934400},
                 [](int engine, uint32_t clock, int rate) { return pitchtest::MakeFm(Fm::kYMF262, engine, clock, rate).chip; },
                 PortWrite(), [](double clock) { return OplTone(clock, 288, 4, 512); }});
    // The AY-3-8910 and YM2149 of the boards, MSX, PC-88's PSG clock.
    for (int type : {int(ssAY8910::kAY8910), int(ssAY8910::kYM2149)}) {
      k.push_back({type == ssAY8910::kAY8910 ? "AY-3-8910" : "YM2149",
                   {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU},
                   {1250000, 1500000, 1536000, 1789772, 1996800, 2000000, 3000000},
                   [type](int engine, uint32_t clock, int rate) { return pitchtest::MakeAy(type, engine, clock, rate); },
                   PortWrite(), [](double clock) { return SsgTone(clock, 16, SsgPeriod(clock, 16)); }});
    }
    // The colour-burst boards and Tandy, the 4 MHz boards and PS/1, 2 MHz.
    k.push_back({"SN76489", {-1}, {2000000, 3579545, 4000000},
                 [](int, uint32_t clock, int rate) -> std::unique_ptr<ssSoundChip> {
                   auto chip = std::make_unique<ssSN76496>(0);
                   chip->Init(clock, rate);
                   return chip;
                 },
                 [](ssSoundChip& chip, int, int value) { static_cast<ssSN76496&>(chip).Write(value); },
                 SnTone});
    // The SCC class takes half the chip's clock: MSX and the arcade boards.
    k.push_back({"SCC", {-1}, {1789772, 1500000},
                 [](int, uint32_t clock, int rate) -> std::unique_ptr<ssSoundChip> {
                   auto chip = std::make_unique<ss051649>(ss051649::kTypeSCC);
                   chip->Init(clock, rate);
                   return chip;
                 },
                 [](ssSoundChip& chip, int reg, int value) {
                   static_cast<ss051649&>(chip).Write(uint32_t(reg), uint8_t(value));
                 },
                 SccTone});
    k.push_back({"HuC6280", {-1}, {3579545},
                 [](int, uint32_t clock, int rate) -> std::unique_ptr<ssSoundChip> {
                   auto chip = std::make_unique<ssPCEPSG>();
                   chip->Init(clock, rate);
                   return chip;
                 },
                 [](ssSoundChip& chip, int reg, int value) {
                   static_cast<ssPCEPSG&>(chip).Write(reg, uint8_t(value));
                 },
                 PceTone});
    return k;
  }();
  return kinds;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const Kind& k : Kinds())
    for (int engine : k.engines)
      for (double clock : k.clocks)
        for (int rate : {44100, 48000}) rows.push_back({&k, engine, clock, rate});
  return rows;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.kind->chip << " on " << EngineName(r.kind->chip, r.engine) << " at " << r.clock << " Hz, output "
      << r.rate << " Hz";
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const Row& r = info.param;
  std::string name = r.kind->chip + "_" + EngineName(r.kind->chip, r.engine) + "_" +
                     std::to_string(int64_t(r.clock)) + "Hz_at_" + std::to_string(r.rate);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class ChipPitch : public ::testing::TestWithParam<Row> {};

TEST_P(ChipPitch, ToneIsAtTheFrequencyItsRegistersGive) {
  const Row& row = GetParam();
  ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = row.rate;
  SetCommonSettings();
  std::unique_ptr<ssSoundChip> chip = row.kind->make(row.engine, uint32_t(row.clock), row.rate);
  ASSERT_NE(chip, nullptr);
  const Tone tone = row.kind->tone(row.clock);
  for (const auto& [reg, value] : tone.writes) row.kind->write(*chip, reg, value);
  // A fifth of a second for the attack, then the measured stretch.
  pitchtest::RenderMono(*chip, unsigned(row.rate / 5));
  const std::vector<double> x = pitchtest::RenderMono(*chip, 32768);
  ASSERT_GT(sigtest::AcRms(x), 10.0) << "silent";
  const double hz = sigtest::PeakFrequency(x, row.rate, 32768, 20.0, 0.45 * row.rate);
  EXPECT_NEAR(hz / tone.hz - 1.0, 0.0, 0.0005) << "measured " << hz << " Hz, the registers give " << tone.hz;
}

INSTANTIATE_TEST_SUITE_P(Table, ChipPitch, ::testing::ValuesIn(Rows()), RowName);

// ---- the NES chip class and its expansion devices ------------------------------------

// The NES devices through the chip class the player plays them with: an
// NSF image whose init routine writes the registers in the row's order.
struct NesRow {
  const char* name;
  int devices;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  double hz;
  int rate;
};

void PrintTo(const NesRow& r, std::ostream* os) { *os << r.name << ", output " << r.rate << " Hz"; }

constexpr double kNesCpu = 21477270.0 / 12;
constexpr double kSunsoft5bClock = 21477270.0 / 24;

std::vector<NesRow> NesRows() {
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // Sunsoft 5B channel A at period 127: clock / (16 x 127), whichever of
  // its registers come first.
  const W period = {{0xC000, 0}, {0xE000, 0x7F}, {0xC000, 1}, {0xE000, 0x00}};
  const W coarse_first = {{0xC000, 1}, {0xE000, 0x00}, {0xC000, 0}, {0xE000, 0x7F}};
  const W mixer = {{0xC000, 7}, {0xE000, 0x3E}}, level = {{0xC000, 8}, {0xE000, 0x0F}};
  auto cat = [](std::initializer_list<W> parts) {
    W w;
    for (const W& p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
  };
  const double s5b = kSunsoft5bClock / (16.0 * 127);
  const struct {
    const char* name;
    int devices;
    W writes;
    double hz;
  } tones[] = {
      {"2A03 pulse", 0, {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}}, kNesCpu / (16.0 * 254)},
      {"VRC6 pulse", NSF_DEVICE_VRC6, {{0x9000, 0x7F}, {0x9001, 0x8F}, {0x9002, 0x81}}, kNesCpu / (16.0 * 400)},
      {"Sunsoft 5B, period first", NSF_DEVICE_SUNSOFT5B, cat({period, mixer, level}), s5b},
      {"Sunsoft 5B, period last", NSF_DEVICE_SUNSOFT5B, cat({level, mixer, period}), s5b},
      {"Sunsoft 5B, coarse first, between", NSF_DEVICE_SUNSOFT5B, cat({mixer, coarse_first, level}), s5b},
  };
  std::vector<NesRow> rows;
  for (const auto& t : tones)
    for (int rate : {44100, 48000}) rows.push_back({t.name, t.devices, t.writes, t.hz, rate});
  return rows;
}

class NesPitch : public ::testing::TestWithParam<NesRow> {};

TEST_P(NesPitch, ToneIsAtTheFrequencyItsRegistersGive) {
  const NesRow& row = GetParam();
  ssSoundTask::GetInstance().GetSettings().sampling_rate = row.rate;
  nsftest::NsfImage image;
  image.devices = uint8_t(row.devices);
  image.at(0x8000, nsftest::Writes(row.writes));
  image.at(0x8400, {nsftest::RTS});
  image.play = 0x8400;
  const std::vector<uint8_t> bytes = image.bytes();
  ssNESAPU chip;
  ASSERT_TRUE(chip.Init(bytes.data(), uint32_t(bytes.size()), row.rate));
  chip.StartSong(1);
  pitchtest::RenderMono(chip, unsigned(row.rate / 5));
  const std::vector<double> x = pitchtest::RenderMono(chip, 32768);
  ASSERT_GT(sigtest::AcRms(x), 10.0) << "silent";
  const double hz = sigtest::PeakFrequency(x, row.rate, 32768, 20.0, 0.45 * row.rate);
  EXPECT_NEAR(hz / row.hz - 1.0, 0.0, 0.0005) << "measured " << hz << " Hz, the registers give " << row.hz;
}

std::string NesRowName(const ::testing::TestParamInfo<NesRow>& info) {
  std::string name = std::string(info.param.name) + "_at_" + std::to_string(info.param.rate);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, NesPitch, ::testing::ValuesIn(NesRows()), NesRowName);

}  // namespace
