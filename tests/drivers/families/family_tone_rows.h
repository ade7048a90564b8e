// The rows of the family tone table: for each, the registered family and
// subtype, the fixture its title is played from (the archive's members, file
// items, options and the code; the family, subtype and archive name come
// from the row) and the tone its registers give.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/families/tempo.h"

namespace tonetable {

struct Row {
  const char* family;
  const char* type;
  std::function<boardtest::CatalogueTitle()> fixture;
  boardtest::ToneCheck tone;
  // Tells two rows of one subtype apart (another code, another chip).
  const char* variant = "";
  // How long the code plays before the stop key; 0: as long as its check
  // listens (ListenMs of the longest tone).
  int play_ms = 0;
  // More tones the same code sounds at once, each from another chip of the
  // board (each in a band of its own: lo_hz to hi_hz).
  std::vector<boardtest::ToneCheck> also = {};
  // A tempo row's tick: its code plays a note, a rest and a note of
  // tempo.ticks ticks each (tempotest::Z80TempoProgram), and the onsets'
  // distance is held to the rate; none when rate_hz is 0.
  tempotest::Tempo tempo = {};
};

// A tempo row (variant "tempo"): the tone of `hz` checked within the first
// note (a short FFT from its start), played for the notes and a margin.
inline Row TempoRow(const char* family, const char* type, std::function<boardtest::CatalogueTitle()> fixture,
                    boardtest::ToneCheck tone, tempotest::Tempo tempo) {
  tone.skip = 0.01;
  tone.fft = 2048;
  const int play_ms = static_cast<int>(1000.0 * 3.5 * tempo.ticks / tempo.rate_hz) + 200;
  return {family, type, std::move(fixture), tone, "tempo", play_ms, {}, tempo};
}

// The play a tone check needs: `skip` seconds and the FFT's samples after
// the sound starts, at the highest rate the player records (48 kHz), in the
// milliseconds of 44,100 Hz frames the catalogue play waits for, and a
// margin.
inline int ListenMs(const boardtest::ToneCheck& c) {
  constexpr double kHighestRate = 48000.0;
  const double frames = c.skip * kHighestRate + double(c.fft);
  return static_cast<int>(frames * 1000.0 / 44100.0) + 60;
}

// The fixture of a board whose program is its only member (a "code" item),
// played with `code`.
inline boardtest::CatalogueTitle Z80Title(const std::vector<uint8_t>& program, int code = 0x10) {
  return {.members = {{"sound.bin", program}}, .roms = {{"code", "sound.bin"}}, .code = code};
}

// The row's test name: family_subtype, and _variant when it has one.
inline std::string RowName(const Row& r) {
  std::string name = std::string(r.family) + "_" + r.type;
  if (r.variant[0]) name += std::string("_") + r.variant;
  return name;
}
inline void PrintTo(const Row& r, std::ostream* os) { *os << RowName(r); }

// Every row, in the order the table plays them.
const std::vector<Row>& Rows();

// The rows by the folder of the board's driver, one file each group
// (tone_rows_*.cpp): a board registered under several families has its rows
// together.
std::vector<Row> RowsAToF();
std::vector<Row> RowsCapcomDataEast();
std::vector<Row> RowsDynaxVideoSystem();
// The rows that closed gaps of families k to z (tone_rows_gaps_k_z.cpp).
std::vector<Row> RowsGapsKToZ();
// The rows that sound what the first rows of the families allumer to jaleco
// left silent (tone_rows_gaps_a_j.cpp).
std::vector<Row> RowsGapsAToJ();
std::vector<Row> RowsGapsPc();
std::vector<Row> RowsGToM();
std::vector<Row> RowsKonami();
std::vector<Row> RowsMachines();
std::vector<Row> RowsNToS();
std::vector<Row> RowsPcConsoles();
std::vector<Row> RowsSega();
std::vector<Row> RowsTaito();
std::vector<Row> RowsTechnosMisc();
// The tempo table (tone_rows_tempo.cpp): one row per board whose tick is
// measured.
std::vector<Row> RowsTempo();
std::vector<Row> RowsTToZ();

}  // namespace tonetable
