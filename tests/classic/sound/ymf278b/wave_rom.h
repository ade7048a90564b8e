// A synthetic OPL4 wave ROM for the tests: 12-byte wave headers and sample
// bytes placed by address.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace opl4test {

struct WaveHeader {
  int format;      // 0 8-bit, 1 12-bit, 2 16-bit
  uint32_t start;  // byte address
  uint16_t loop;   // loop address (samples)
  uint16_t end;    // end address (samples), 1-0xFFFF
  uint8_t attack_decay1;    // byte 8
  uint8_t level_decay2;     // byte 9
  uint8_t correction_release;  // byte 10
};

struct WaveRom {
  std::vector<uint8_t> bytes;

  explicit WaveRom(size_t size = 0x100000) : bytes(size, 0) {}
  void Put(uint32_t at, std::initializer_list<uint8_t> data) {
    for (uint8_t b : data) bytes.at(at++) = b;
  }
  // The header at byte `at` (12 x wave for waves 0-383).
  void Header(uint32_t at, const WaveHeader& h) {
    const uint16_t e = uint16_t((h.end - 1) ^ 0xFFFF);
    Put(at, {uint8_t((h.format << 6) | ((h.start >> 16) & 0x3F)), uint8_t(h.start >> 8), uint8_t(h.start),
             uint8_t(h.loop >> 8), uint8_t(h.loop), uint8_t(e >> 8), uint8_t(e), 0, h.attack_decay1,
             h.level_decay2, h.correction_release, 0});
  }
  // A 16-bit big-endian sample n of a wave starting at `start`.
  void Sample16(uint32_t start, uint32_t n, int16_t v) {
    Put(start + 2 * n, {uint8_t(uint16_t(v) >> 8), uint8_t(v)});
  }
};

}  // namespace opl4test
