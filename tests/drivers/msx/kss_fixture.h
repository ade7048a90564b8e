// Hand-made KSS files for the KSS player's tests and benchmark.
//
// The tone program, loaded at 0x4000:
//
//   4000  init: LD (C000h),A / CP 1 / JR Z,scc / CP 2 / JR Z,fm
//         psg:  channel A period kPsgPeriod through WRTPSG (0093h), tone A
//               alone, level 15; RET
//         scc:  the square wave to 9800h (LDIR), period kSccPeriod, volume
//               15, key channel 1; RET
//         fm:   a YM2413 tone (ports 7Ch/7Dh, as the MSX test program); RET
//   40A8  play: the word at C002h counts the calls; RET
//   40B0  the SCC's square wave
//   40D0  a second init (kBothInit): the SCC and the YM2413 tones at once
//
// Song 0 plays the PSG, 1 the SCC, 2 the YM2413 (with the FM flag set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace ksstest {

constexpr uint16_t kLoad = 0x4000;
constexpr uint16_t kInit = 0x4000;
constexpr uint16_t kPlay = 0x40A8;
constexpr uint16_t kBothInit = 0x40D0;
constexpr uint16_t kSongAt = 0xC000;
constexpr uint16_t kCountAt = 0xC002;
constexpr int kPsgPeriod = 200;
constexpr int kSccPeriod = 253;
constexpr double kPsgHz = 1789772.0 / (16.0 * kPsgPeriod);
constexpr double kSccHz = 3579545.0 / (32.0 * (kSccPeriod + 1));
constexpr double kFmHz = 290.0 * (3579545.0 / 72.0) / 32768.0;

// The KSS header's fields.
struct Header {
  std::string magic = "KSCC";
  uint16_t load = kLoad;
  uint16_t load_size = 0;  // 0: the data's size
  uint16_t init = kInit;
  uint16_t play = kPlay;
  uint8_t first_bank = 0;
  uint8_t banks = 0;  // bit 7: 8 KB banks
  uint8_t flags = 0;
  // "KSSX": the extra header's size and its song range.
  uint8_t extra = 0;
  uint16_t first_song = 0;
  uint16_t last_song = 0;
};

inline std::vector<uint8_t> ToneProgram() {
  boardtest::Image p(0x100);
  auto wrtpsg = [&p](uint8_t reg, uint8_t value) { p.emit({0x1E, value, 0x3E, reg, 0xCD, 0x93, 0x00}); };
  p.emit({0x32, 0x00, 0xC0, 0xFE, 0x01, 0x28, 0x21, 0xFE, 0x02, 0x28, 0x3F});  // to scc at 0x28, fm at 0x4A
  wrtpsg(0, kPsgPeriod);
  wrtpsg(1, 0);
  wrtpsg(7, 0x3E);
  wrtpsg(8, 0x0F);
  p.emit({0xC9});
  // scc (0x28)
  p.emit({0x21, 0xB0, 0x40, 0x11, 0x00, 0x98, 0x01, 0x20, 0x00, 0xED, 0xB0});
  p.emit({0x3E, kSccPeriod, 0x32, 0x80, 0x98, 0xAF, 0x32, 0x81, 0x98});
  p.emit({0x3E, 0x0F, 0x32, 0x8A, 0x98, 0x3E, 0x01, 0x32, 0x8F, 0x98, 0xC9});
  // fm (0x4A)
  const uint8_t fm[][2] = {{0x00, 0x21}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0xF0}, {0x05, 0xF0},
                           {0x06, 0x0F}, {0x07, 0x0F}, {0x30, 0x00}, {0x10, 0x22}, {0x20, 0x19}};
  p.at(0x4A);
  for (const auto& w : fm) p.emit({0x3E, w[0], 0xD3, 0x7C, 0x3E, w[1], 0xD3, 0x7D});
  p.emit({0xC9});
  p.at(0xA8).emit({0x2A, 0x02, 0xC0, 0x23, 0x22, 0x02, 0xC0, 0xC9});
  p.at(0xB0);
  for (int i = 0; i < 32; ++i) p.emit({uint8_t(i < 16 ? 0x7F : 0x80)});
  p.emit({0x32, 0x00, 0xC0, 0xCD, 0x28, 0x40, 0xC3, 0x4A, 0x40});  // LD (C000h),A / CALL scc / JP fm
  return p.bytes;
}

// A KSS file: the header, the extra header, `data`, then `banks`.
inline std::vector<uint8_t> File(const Header& h, const std::vector<uint8_t>& data,
                                 const std::vector<uint8_t>& banks = {}) {
  std::vector<uint8_t> f(0x10 + h.extra, 0);
  for (size_t i = 0; i < 4 && i < h.magic.size(); ++i) f[i] = uint8_t(h.magic[i]);
  auto word = [&f](size_t at, uint16_t w) {
    f[at] = uint8_t(w);
    f[at + 1] = uint8_t(w >> 8);
  };
  word(0x04, h.load);
  word(0x06, h.load_size ? h.load_size : uint16_t(data.size()));
  word(0x08, h.init);
  word(0x0A, h.play);
  f[0x0C] = h.first_bank;
  f[0x0D] = h.banks;
  f[0x0E] = h.extra;
  f[0x0F] = h.flags;
  if (h.extra >= 0x0C) {
    word(0x18, h.first_song);
    word(0x1A, h.last_song);
  }
  f.insert(f.end(), data.begin(), data.end());
  f.insert(f.end(), banks.begin(), banks.end());
  return f;
}

inline std::vector<uint8_t> ToneFile(uint8_t flags = 0) {
  Header h;
  h.flags = flags;
  return File(h, ToneProgram());
}

}  // namespace ksstest
