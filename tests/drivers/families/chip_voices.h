// Voices the tone table's rows add to a board's program so that each of its
// chips sounds through the board's own map, each at a pitch of its own (so
// that one recording holds them all, each in a band of its own): an
// MSM6295 phrase on its last voice, a 007232 square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/catalogue_play.h"

namespace chipvoice {

// An MSM6295 ROM of `size` bytes: phrase 1 from 400h to the end, ADPCM
// nibbles of magnitude 3 (the step stays at its smallest) rising for
// period / 2 samples and falling for as many, a triangle of `period`
// samples (a multiple of 4).
inline std::vector<uint8_t> OkiPhraseRom(size_t size = 0x10000, int period = 8) {
  std::vector<uint8_t> rom(size, 0x80);
  const uint32_t start = 0x400, end = uint32_t(size - 1);
  const uint8_t entry[6] = {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start),
                            uint8_t(end >> 16),   uint8_t(end >> 8),   uint8_t(end)};
  for (int i = 0; i < 6; ++i) rom[8 + i] = entry[i];
  const size_t bytes = size_t(period / 2);
  for (size_t i = start; i < rom.size(); ++i) rom[i] = ((i - start) % bytes) < bytes / 2 ? 0x33 : 0xBB;
  return rom;
}

// The command bytes that start phrase 1 on voice 4 (the chip's last) at
// full level.
inline std::vector<uint8_t> OkiStartBytes() { return {0x81, 0x80}; }
// Its pitch at `rate` samples a second.
inline double OkiHz(double rate, int period = 8) { return rate / period; }
// A tone check of it, in a band of its own. The chip steps through its
// samples at rate x 4096 / output rate, truncated: at 8 kHz and a 44.1 kHz
// output that is up to 0.14 % slow.
inline constexpr double kOkiPitchError = 0.002;
inline boardtest::ToneCheck OkiTone(double rate, int period = 8) {
  const double hz = OkiHz(rate, period);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.1, .error = kOkiPitchError};
}
// A tone check in a band (lo, hi) of the recording.
inline boardtest::ToneCheck Band(boardtest::ToneCheck c, double lo, double hi) {
  c.lo_hz = lo;
  c.hi_hz = hi;
  return c;
}

// Z80: LD A,byte / LD (address),A for each byte.
inline std::vector<uint8_t> Z80Store(const std::vector<uint8_t>& bytes, uint16_t address) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}
// Z80: LD A,byte / OUT (port),A for each byte.
inline std::vector<uint8_t> Z80Out(const std::vector<uint8_t>& bytes, uint8_t port) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0xD3, port});
  return code;
}

// `code` and a RET written into `program` at `at`: the end of a routine
// that a fixture program calls, so that it does more before it returns.
inline std::vector<uint8_t> Z80Extended(std::vector<uint8_t> program, size_t at, const std::vector<uint8_t>& code) {
  for (uint8_t b : code) program.at(at++) = b;
  program.at(at) = 0xC9;
  return program;
}

// A title's program member, the phrase ROM added as `region`.
inline boardtest::CatalogueTitle WithOkiRom(boardtest::CatalogueTitle t, const char* region = "pcm",
                                            size_t size = 0x10000, int period = 8) {
  t.members.push_back({"oki.bin", OkiPhraseRom(size, period)});
  t.roms.push_back({region, "oki.bin"});
  return t;
}

}  // namespace chipvoice
