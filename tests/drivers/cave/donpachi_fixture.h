// The DonPachi board's synthetic game and sample ROMs, shared by the board
// test and the family tone table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace donpachitest {

using boardtest::Image;

inline constexpr uint32_t kRequestValue = 0x100000;  // D0 the routine at 0x37C0 got
inline constexpr uint32_t kRequestCount = 0x100002;
inline constexpr uint32_t kOtherValue = 0x100004;    // D0 the routine at 0x1578 got
inline constexpr uint32_t kOtherCount = 0x100006;
inline constexpr uint32_t kFrameCount = 0x100008;

// A synthetic game, built high byte first and stored low byte first:
//   vectors: SSP 110000h, PC 034260h (the idle loop), level 1 -> 000622h
//   394E  RTS                                   (sound initialisation)
//   15E6  ADDQ.W #1,100008h / RTS               (frame sound update)
//   37C0  MOVE.W D0,100000h / ADDQ.W #1,100002h / RTS
//   1578  MOVE.W D0,100004h / ADDQ.W #1,100006h / RTS
//   17B6  word table: entry n = 1000h + n
// With `phrase`, the request routine at 37C0 starts phrase 1 on voice 0 of
// the first MSM6295 instead: MOVE.W #81h,0B00000h / MOVE.W #10h,0B00000h /
// RTS.
inline std::vector<uint8_t> GameFile(bool phrase = false) {
  Image p(0x80000);
  auto be16 = [&](uint16_t v) { p.emit({uint8_t(v >> 8), uint8_t(v)}); };
  auto be32 = [&](uint32_t v) { be16(uint16_t(v >> 16)), be16(uint16_t(v)); };
  p.at(0x0);
  be32(0x00110000);
  be32(0x00034260);
  p.at(0x64);
  be32(0x00000622);
  p.at(0x394E).emit({0x4E, 0x75});
  p.at(0x15E6).emit({0x52, 0x79, 0x00, 0x10, 0x00, 0x08, 0x4E, 0x75});
  p.at(0x37C0).emit({0x33, 0xC0, 0x00, 0x10, 0x00, 0x00, 0x52, 0x79, 0x00, 0x10, 0x00, 0x02, 0x4E, 0x75});
  if (phrase)
    p.at(0x37C0).emit({0x33, 0xFC, 0x00, 0x81, 0x00, 0xB0, 0x00, 0x00, 0x33, 0xFC, 0x00, 0x10, 0x00, 0xB0, 0x00, 0x00,
                       0x4E, 0x75});
  p.at(0x1578).emit({0x33, 0xC0, 0x00, 0x10, 0x00, 0x04, 0x52, 0x79, 0x00, 0x10, 0x00, 0x06, 0x4E, 0x75});
  p.at(0x17B6);
  for (int n = 0; n < 0x70; ++n) be16(static_cast<uint16_t>(0x1000 + n));
  for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
  return p.bytes;
}

// Sample ROMs of 64 KB pages: page n of ROM 0 holds 0x01 + n, of ROM 1 0x41 + n.
inline std::vector<uint8_t> Pages(int pages, uint8_t base) {
  std::vector<uint8_t> rom(static_cast<size_t>(pages) * 0x10000);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(base + i / 0x10000);
  return rom;
}

// A sample ROM whose phrase 1 (400h to FFFFh) is ADPCM nibbles rising for
// eight samples and falling for eight: a 16-sample period.
inline std::vector<uint8_t> PhraseRom() {
  std::vector<uint8_t> rom(0x10000, 0x80);
  std::fill(rom.begin(), rom.begin() + 0x400, 0x00);
  const uint8_t entry[6] = {0x00, 0x04, 0x00, 0x00, 0xFF, 0xFF};  // 000400h to 00FFFFh
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 8);
  for (size_t i = 0x400; i < rom.size(); ++i) rom[i] = ((i - 0x400) & 4) ? 0xBB : 0x33;
  return rom;
}

}  // namespace donpachitest
