// Every FM chip on every engine its factory offers, over its whole pitch
// range: each note of the scale in each octave (block) the chip has, keyed
// on a channel of its own in turn, rendered briefly and its frequency taken
// from the FFT peak of the output. Low notes are lifted into a measurable
// range by the operator's frequency multiple, so the multiples are checked
// with them. The frequency must be the one the chip's datasheet formula
// gives for the registers, within 0.05 %, or flat by no more than the chip
// itself loses where it shifts an increment down (the OPN's block 0 drops
// bit 0 of the F-number, the OPM's octaves 0 and 1 drop the low bits of its
// octave-2 increment) and an engine's stated rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sound/chips/signal.h"
#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"

namespace {

using pitchtest::Fm;
using pitchtest::FmChip;

struct Write {
  int bank, reg, data;
};

struct Note {
  std::string name;
  std::vector<Write> writes;
  double hz;
  double flat;  // how far below hz the chip's own truncation may put it (ratio)
  int fnum;  // the F-number (the OPM's key fraction) written, for the bit cover
};

// The factor of each MUL register value: the OPM and OPN take 1/2 for 0 and
// the value itself otherwise; the OPL and OPLL round 11, 13 and 14 down.
constexpr double kOpnMul[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr double kOplMul[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};

// The MUL register that puts a tone of `hz` between 300 Hz and a few kHz:
// the smallest multiple reaching 300 Hz, 1/2 for the top notes.
int PickMul(double hz, const double (&factor)[16]) {
  if (hz >= 3000) return 0;
  for (int m = 1; m < 16; ++m)
    if (hz * factor[m] >= 300) return m;
  return 15;
}

const char* const kScale[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The F-number of each note of the scale in block 4 at the chip's rate:
// F = f x 2^bits / (fs x 2^(4 - 1)), fs the chip's sample rate.
std::vector<int> ScaleFnums(double fs, int bits) {
  std::vector<int> f;
  for (int n = 0; n < 12; ++n)
    f.push_back(int(std::lround(261.6255653 * std::exp2(n / 12.0) * std::exp2(bits) / fs / 8)));
  return f;
}

// ---- YM2151: key code = octave (bits 4-6) and note (bits 0-3: C# D D# . E
// F F# . G G# A . A# B C), key fraction in 1/64 semitones. KC 4Ah KF 0 is
// A4, 440 Hz at 3.579545 MHz; the pitch scales with the clock. The chip's
// increments between the notes run in whole units, up to 0.13 % flat of
// the exponential: a key fraction may be 0.1 % flatter than a note.
constexpr int kOpmNoteCode[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
const char* const kOpmScale[12] = {"C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"};

void OpmSetup(const FmChip& c) {
  for (int ch = 0; ch < 8; ++ch) {
    // Algorithm 7, both sides; M1, M2 and C1 silent, C2 at full level with
    // the fastest attack and release and no decay.
    for (auto [r, v] : {std::pair{0x20, 0xC7}, {0x60, 0x7F}, {0x68, 0x7F}, {0x70, 0x7F}, {0x78, 0x00},
                        {0x98, 0x1F}, {0xB8, 0x00}, {0xD8, 0x00}, {0xF8, 0x0F}})
      c.Reg(0, r + ch, v);
  }
}

std::vector<Note> OpmNotes(double clock) {
  std::vector<Note> notes;
  auto add = [&](int oct, int n, int kf) {
    const int ch = int(notes.size()) % 8, prev = (ch + 7) % 8;
    const int kc = oct << 4 | kOpmNoteCode[n];
    const double base = 440.0 * clock / 3579545.0 * std::exp2(oct - 4 + (n - 8) / 12.0 + kf / 768.0);
    const int mul = PickMul(base, kOpnMul);
    std::ostringstream name;
    name << "octave " << oct << " " << kOpmScale[n] << " (KC " << std::hex << kc << "h, KF " << std::dec << kf
         << ", MUL " << mul << ", channel " << ch << ")";
    notes.push_back({name.str(),
                     {{0, 0x08, prev}, {0, 0x58 + ch, mul}, {0, 0x28 + ch, kc}, {0, 0x30 + ch, kf << 2},
                      {0, 0x08, 0x78 | ch}},
                     base * kOpnMul[mul], (oct < 2 ? ((1 << (2 - oct)) - 1) / 1299.0 : 0.0) + (kf ? 0.001 : 0.0),
                     kf});
  };
  for (int oct = 0; oct < 8; ++oct)
    for (int n = 0; n < 12; ++n) add(oct, n, 0);
  for (int kf : {1, 2, 4, 8, 16, 32, 63}) add(4, 8, kf);
  return notes;
}

// ---- OPN family: (block, F-number) gives F x 2^(block - 1) x fs / 2^20 Hz,
// fs = clock / 72 on the YM2203 (prescaler 1/6) and clock / 144 on the
// others. Channels 0-2 in bank 0, 3-5 in bank 1.
void OpnSetup(const FmChip& c, const std::vector<int>& channels) {
  // The YM2608 plays channels 3-5 in its six-channel mode (0x29 bit 7).
  c.Reg(0, 0x29, 0x80);
  for (int ch : channels) {
    const int b = ch / 3, o = ch % 3;
    for (auto [r, v] : {std::pair{0xB0, 0x07}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01}, {0x40, 0x7F},
                        {0x44, 0x7F}, {0x48, 0x7F}, {0x4C, 0x00}, {0x5C, 0x1F}, {0x6C, 0x00}, {0x7C, 0x00},
                        {0x8C, 0x0F}})
      c.Reg(b, r + o, v);
  }
}

std::vector<Note> OpnNotes(double clock, double divider, const std::vector<int>& channels) {
  const double fs = clock / divider;
  const std::vector<int> fnums = ScaleFnums(fs, 20);
  std::vector<Note> notes;
  for (int block = 0; block < 8; ++block)
    for (int n = 0; n < 12; ++n) {
      const size_t i = notes.size();
      const int ch = channels[i % channels.size()], prev = channels[(i + channels.size() - 1) % channels.size()];
      const int b = ch / 3, o = ch % 3, f = fnums[size_t(n)];
      const double base = f * std::exp2(block - 1) * fs / 1048576.0;
      const int mul = PickMul(base, kOpnMul);
      std::ostringstream name;
      name << "block " << block << " " << kScale[n] << " (F " << f << ", MUL " << mul << ", channel " << ch << ")";
      notes.push_back({name.str(),
                       {{0, 0x28, (prev / 3) << 2 | prev % 3}, {b, 0x3C + o, mul}, {b, 0xA4 + o, block << 3 | f >> 8},
                        {b, 0xA0 + o, f & 0xFF}, {0, 0x28, 0xF0 | b << 2 | o}},
                       base * kOpnMul[mul], block == 0 ? (f & 1) / double(f) : 0.0, f});
    }
  return notes;
}

// ---- OPL family: (block, F-number) gives F x 2^(block - 1) x fs / 2^19 Hz,
// fs = clock / 72 (YM3526, YM3812, Y8950) or clock / 288 (YMF262, whose
// channels 9-17 are in bank 1). Channel c's modulator is operator
// (c / 3) x 8 + c % 3, its carrier three further.
int OplModulator(int ch) { return (ch % 9) / 3 * 8 + ch % 3; }

void OplSetup(const FmChip& c, int channels) {
  for (int ch = 0; ch < channels; ++ch) {
    const int b = ch / 9, m = OplModulator(ch);
    for (auto [r, v] : {std::pair{0x40 + m, 0x3F}, {0x43 + m, 0x00}, {0x60 + m, 0xF0}, {0x63 + m, 0xF0},
                        {0x80 + m, 0x0F}, {0x83 + m, 0x0F}, {0xC0 + ch % 9, 0x30}})
      c.Reg(b, r, v);
  }
}

std::vector<Note> OplNotes(double clock, double divider, int channels) {
  const double fs = clock / divider;
  const std::vector<int> fnums = ScaleFnums(fs, 19);
  std::vector<Note> notes;
  for (int block = 0; block < 8; ++block)
    for (int n = 0; n < 12; ++n) {
      const int ch = int(notes.size()) % channels, prev = (ch + channels - 1) % channels;
      const int b = ch / 9, m = OplModulator(ch), f = fnums[size_t(n)];
      const double base = f * std::exp2(block - 1) * fs / 524288.0;
      const int mul = PickMul(base, kOplMul);
      std::ostringstream name;
      name << "block " << block << " " << kScale[n] << " (F " << f << ", MUL " << mul << ", channel " << ch << ")";
      notes.push_back({name.str(),
                       {{prev / 9, 0xB0 + prev % 9, 0x00}, {b, 0x20 + m, 0x20 | mul}, {b, 0x23 + m, 0x20 | mul},
                        {b, 0xA0 + ch % 9, f & 0xFF}, {b, 0xB0 + ch % 9, 0x20 | block << 2 | f >> 8}},
                       base * kOplMul[mul], 0.0, f});
    }
  return notes;
}

// ---- YM2413: (block, F-number) gives F x 2^(block - 1) x (clock / 72) /
// 2^18 Hz; the user instrument (registers 0-7) as a sine.
void OpllSetup(const FmChip& c) {
  for (auto [r, v] : {std::pair{0x02, 0x3F}, {0x03, 0x00}, {0x04, 0xF0}, {0x05, 0xF0}, {0x06, 0x0F}, {0x07, 0x0F}})
    c.Reg(0, r, v);
  for (int ch = 0; ch < 9; ++ch) c.Reg(0, 0x30 + ch, 0x00);
}

std::vector<Note> OpllNotes(double clock) {
  const double fs = clock / 72;
  const std::vector<int> fnums = ScaleFnums(fs, 18);
  std::vector<Note> notes;
  for (int block = 0; block < 8; ++block)
    for (int n = 0; n < 12; ++n) {
      const int ch = int(notes.size()) % 9, prev = (ch + 8) % 9, f = fnums[size_t(n)];
      const double base = f * std::exp2(block - 1) * fs / 262144.0;
      const int mul = PickMul(base, kOplMul);
      std::ostringstream name;
      name << "block " << block << " " << kScale[n] << " (F " << f << ", MUL " << mul << ", channel " << ch << ")";
      notes.push_back({name.str(),
                       {{0, 0x20 + prev, 0x00}, {0, 0x00, 0x20 | mul}, {0, 0x01, 0x20 | mul}, {0, 0x10 + ch, f & 0xFF},
                        {0, 0x20 + ch, 0x10 | block << 1 | f >> 8}},
                       base * kOplMul[mul], 0.0, f});
    }
  return notes;
}

// ---- the table ----------------------------------------------------------------------

struct Row {
  Fm chip;
  int engine;
  double clock;
  int fnum_bits;  // width of the F-number (key fraction) register
  std::function<void(const FmChip&)> setup;
  std::function<std::vector<Note>(double)> notes;
  double rounding = 0;  // how flat the engine's own rounding may put a note
};

std::vector<Row> Rows() {
  const std::vector<int> opn3 = {0, 1, 2}, opn6 = {0, 1, 2, 3, 4, 5}, opnb = {1, 2, 4, 5};
  auto opn = [](std::vector<int> ch, double divider) {
    return std::pair{[ch](const FmChip& c) { OpnSetup(c, ch); },
                     [ch, divider](double clock) { return OpnNotes(clock, divider, ch); }};
  };
  auto opl = [](int channels, double divider) {
    return std::pair{[channels](const FmChip& c) { OplSetup(c, channels); },
                     [channels, divider](double clock) { return OplNotes(clock, divider, channels); }};
  };
  std::vector<Row> rows;
  // The fmsyn OPM keeps each note's 14-bit step to a multiple of 8: up to
  // 7 / 5192 flat.
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU, SS_ENGINE_FMX})
    rows.push_back({Fm::kYM2151, e, 3579545, 6, OpmSetup, OpmNotes, e == SS_ENGINE_FMSYN ? 7 / 5192.0 : 0.0});
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_FMX}) {
    auto [s3, n3] = opn(opn3, 72);
    rows.push_back({Fm::kYM2203, e, 3993600, 11, s3, n3});
    auto [s6, n6] = opn(opn6, 144);
    rows.push_back({Fm::kYM2608, e, 7987200, 11, s6, n6});
    rows.push_back({Fm::kYM2612, e, 7670453, 11, s6, n6});
  }
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_FMX}) {
    auto [s, n] = opn(opnb, 144);
    rows.push_back({Fm::kYM2610, e, 8000000, 11, s, n});
  }
  {
    auto [s, n] = opn(opn6, 144);
    rows.push_back({Fm::kYM2610B, -1, 8000000, 11, s, n});
  }
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC}) rows.push_back({Fm::kYM2413, e, 3579545, 9, OpllSetup, OpllNotes});
  for (Fm f : {Fm::kYM3526, Fm::kYM3812, Fm::kY8950}) {
    auto [s, n] = opl(9, 72);
    rows.push_back({f, -1, 3579545, 10, s, n});
  }
  {
    auto [s, n] = opl(18, 288);
    rows.push_back({Fm::kYMF262, -1, 14318180, 10, s, n});
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const std::string chip = pitchtest::FmName(info.param.chip);
  return chip + "_" + pitchtest::EngineName(chip, info.param.engine);
}

class FmRange : public ::testing::TestWithParam<Row> {};

constexpr int kRate = 44100;
constexpr unsigned kSettle = 1024, kMeasure = 4096;
constexpr double kTolerance = 0.0005;

TEST_P(FmRange, EveryNoteOfEveryOctaveIsAtItsFormulaPitch) {
  const Row& row = GetParam();
  const FmChip fm = pitchtest::MakeFm(row.chip, row.engine, uint32_t(row.clock), kRate);
  ASSERT_NE(fm.chip, nullptr);
  row.setup(fm);
  const std::vector<Note> notes = row.notes(row.clock);
  int all = 0, none = ~0;
  for (const Note& note : notes) {
    all |= note.fnum;
    none &= note.fnum;
    for (const Write& w : note.writes) fm.Reg(w.bank, w.reg, w.data);
    pitchtest::RenderMono(*fm.chip, kSettle);
    const std::vector<double> x = pitchtest::RenderMono(*fm.chip, kMeasure);
    if (sigtest::AcRms(x) < 10.0) {
      ADD_FAILURE() << note.name << ": silent";
      continue;
    }
    const double hz = sigtest::PeakFrequency(x, kRate, kMeasure, 100.0, 0.45 * kRate);
    const double off = hz / note.hz - 1.0;
    EXPECT_TRUE(off <= kTolerance && off >= -(kTolerance + note.flat + row.rounding))
        << note.name << ": measured " << hz << " Hz, the formula gives " << note.hz << " Hz ("
        << 100 * off << " %)";
  }
  // The notes between them set and clear every bit of the F-number.
  if (row.fnum_bits) {
    EXPECT_EQ(all, (1 << row.fnum_bits) - 1);
    EXPECT_EQ(none, 0);
  }
}

// Rows show by name in failure messages.
void PrintTo(const Row& row, std::ostream* os) { *os << RowName(::testing::TestParamInfo<Row>(row, 0)); }

INSTANTIATE_TEST_SUITE_P(Table, FmRange, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
